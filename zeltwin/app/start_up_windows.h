#pragma once
// The two small windows of an unattended start: the wait window shown while
// a claim-selection program runs, and the question after the browser has
// taken the batch to the clearinghouse web site.

#include <QDialog>
#include <QWidget>
#include <memory>

namespace Ui {
class frmBatchUpload;
class frmWait;
} // namespace Ui

namespace zeltwin::app {

// "Please wait..." centred on the screen, shown without waiting.
class frmWait : public QWidget {
    Q_OBJECT
public:
    frmWait();
    ~frmWait() override;

private:
    std::unique_ptr<Ui::frmWait> ui_;
};

// "Was upload successful?": "Yes" and "No" store their answer and close the
// dialog; closing it any other way counts as "No".
class frmBatchUpload : public QDialog {
    Q_OBJECT
public:
    explicit frmBatchUpload(QWidget* parent = nullptr);
    ~frmBatchUpload() override;

    bool answer() const { return answer_; }

private:
    void answerWith(bool yes);

    std::unique_ptr<Ui::frmBatchUpload> ui_;
    bool answer_ = false;
};

// How the start-up asks the upload question; tests answer it themselves.
class UploadQuestion {
public:
    virtual ~UploadQuestion() = default;
    // Shows the question modally; true for "Yes".
    virtual bool uploadSucceeded() = 0;
};

class BatchUploadDialogQuestion final : public UploadQuestion {
public:
    bool uploadSucceeded() override;
};

} // namespace zeltwin::app
