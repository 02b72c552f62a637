/*
 * Builds the two start-up windows from their generated forms: the wait window shows itself as soon
 * as it is constructed, and the upload question runs a new dialog modally, then reads the answer
 * its button stored.
 */
#include "start_up_windows.h"

#include "ui_frm_batch_upload.h"
#include "ui_frm_wait.h"
#include "zeltwin/shell/info_boxes.h"
#include "zeltwin/shell/small_window.h"

#include <QApplication>
#include <QPushButton>

namespace zeltwin::app {

frmWait::frmWait() : ui_(std::make_unique<Ui::frmWait>())
{
    ui_->setupUi(this);
    makeSmallWindow(*this, Qt::Dialog, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    adjustSize();
    centreOnScreen(*this);
    show();
    // Lets the pending paint run now, so the window appears before the caller goes on to its long
    // work.
    QApplication::processEvents();
}

frmWait::~frmWait() = default;

frmBatchUpload::frmBatchUpload(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::frmBatchUpload>())
{
    ui_->setupUi(this);
    makeSmallWindow(*this, Qt::Dialog);
    connect(ui_->cmdUploadSuccessful, &QPushButton::clicked, this, [this] { answerWith(true); });
    connect(ui_->cmdUploadUnsuccessful, &QPushButton::clicked, this, [this] { answerWith(false); });
}

frmBatchUpload::~frmBatchUpload() = default;

void frmBatchUpload::answerWith(bool yes)
{
    answer_ = yes;
    // `answer_` is set before `accept()` ends `exec()`, so `uploadSucceeded` reads the clicked
    // answer.
    accept();
}

bool BatchUploadDialogQuestion::uploadSucceeded()
{
    frmBatchUpload dialog;
    centreOnScreen(dialog);
    dialog.exec();
    return dialog.answer();
}

} // namespace zeltwin::app
