/*
 * Builds the transfer window's labels and fills them as a transfer reports: showTransfer sets the
 * heading and clears the file, byte and status lines left from an earlier transfer, and each later
 * show call sets one label.
 */
#include "transfer_window.h"

#include "zeltwin/shell/small_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zeltwin {

TransferWindow::TransferWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      heading_(new QLabel(this)), file_(new QLabel(this)), bytes_(new QLabel(this)), status_(new QLabel(this))
{
    // Fixed object names let each label be found by name.
    setObjectName(QStringLiteral("frmTransfer"));
    setWindowTitle(QStringLiteral("File Transfer"));
    makeSmallWindow(*this, Qt::Tool, false);
    auto* layout = new QVBoxLayout(this);
    for (QLabel* label : {heading_, file_, bytes_, status_}) layout->addWidget(label);
    heading_->setObjectName(QStringLiteral("lblProtocol"));
    file_->setObjectName(QStringLiteral("lblFile"));
    bytes_->setObjectName(QStringLiteral("lblBytes"));
    status_->setObjectName(QStringLiteral("lblStatus"));
}

void TransferWindow::showTransfer(const QString& protocol, bool receiving)
{
    // For example, protocol "ZModem" with receiving true gives the heading "ZModem receive".
    heading_->setText(protocol + (receiving ? QStringLiteral(" receive") : QStringLiteral(" send")));
    file_->clear();
    bytes_->clear();
    status_->clear();
}

void TransferWindow::showFile(const QString& name) { file_->setText(name); }

void TransferWindow::showBytes(qint64 fileBytes, qint64 totalBytes)
{
    // For example, 1024 and 4096 show as "1024 bytes (4096 in all)".
    bytes_->setText(QStringLiteral("%1 bytes (%2 in all)").arg(fileBytes).arg(totalBytes));
}

void TransferWindow::showStatus(const QString& text) { status_->setText(text); }

} // namespace zeltwin
