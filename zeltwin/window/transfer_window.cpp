/*
 * Shows a running file transfer in a small tool window of labels and a progress bar. showTransfer
 * clears everything for a new send or receive, and showFile and showFileSize start each file.
 * showBytes updates the byte count, percent and rate, while open and finish show and hide the
 * window. fileSize_ links showFileSize to showBytes: only a positive size gives a percentage.
 */
#include "transfer_window.h"

#include "zeltwin/shell/small_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace zeltwin {

TransferWindow::TransferWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool),
      heading_(new QLabel(this)), file_(new QLabel(this)), size_(new QLabel(this)), bar_(new QProgressBar(this)),
      bytes_(new QLabel(this)), rate_(new QLabel(this)), status_(new QLabel(this))
{
    setObjectName(QStringLiteral("frmTransfer"));
    setWindowTitle(QStringLiteral("File Transfer"));
    makeSmallWindow(*this, Qt::Tool, false);
    auto* layout = new QVBoxLayout(this);
    // The list order is the top-to-bottom order of the rows.
    for (QWidget* w : std::initializer_list<QWidget*>{heading_, file_, size_, bar_, bytes_, rate_, status_})
        layout->addWidget(w);
    heading_->setObjectName(QStringLiteral("lblProtocol"));
    file_->setObjectName(QStringLiteral("lblFile"));
    size_->setObjectName(QStringLiteral("lblSize"));
    bar_->setObjectName(QStringLiteral("prgTransfer"));
    bar_->setAccessibleName(QStringLiteral("Transfer progress"));
    bytes_->setObjectName(QStringLiteral("lblBytes"));
    rate_->setObjectName(QStringLiteral("lblRate"));
    status_->setObjectName(QStringLiteral("lblStatus"));
}

void TransferWindow::showTransfer(const QString& protocol, bool receiving)
{
    heading_->setText(protocol + (receiving ? QStringLiteral(" receive") : QStringLiteral(" send")));
    file_->clear();
    status_->clear();
    // A size of -1 means unknown: it blanks the size label and puts the bar into its busy mode.
    showFileSize(-1);
    bytes_->clear();
    rate_->clear();
}

void TransferWindow::showFile(const QString& name)
{
    file_->setText(name);
    showFileSize(-1);
    bytes_->clear();
}

void TransferWindow::showFileSize(qint64 bytes)
{
    // Kept for showBytes; a negative value means the size is not known.
    fileSize_ = bytes;
    size_->setText(bytes < 0 ? QString() : QStringLiteral("Size: %1 bytes").arg(bytes));
    // Without a size the bar only shows that something moves.
    bar_->setRange(0, bytes < 0 ? 0 : 100);
    bar_->setValue(0);
}

// Percent uses the current file's bytes, but the rate uses totalBytes: 30000 bytes in 2500 ms
// gives 12000 bytes/s. Before one second has passed, the previous rate text stays.
void TransferWindow::showBytes(qint64 fileBytes, qint64 totalBytes, qint64 elapsedMilliseconds)
{
    // A size of zero also takes the else branch, so the division below never divides by zero.
    if (fileSize_ > 0) {
        // For example, 2500 of 10000 bytes gives 25; clamp keeps a count that overruns the size at
        // 100.
        const int percent = static_cast<int>(std::clamp<qint64>(fileBytes * 100 / fileSize_, 0, 100));
        bar_->setValue(percent);
        bytes_->setText(QStringLiteral("%1 of %2 bytes (%3%)").arg(fileBytes).arg(fileSize_).arg(percent));
    } else {
        bytes_->setText(QStringLiteral("%1 bytes").arg(fileBytes));
    }
    // Whole seconds or less tell nothing yet.
    if (elapsedMilliseconds >= 1000)
        rate_->setText(QStringLiteral("%1 bytes/s").arg(totalBytes * 1000 / elapsedMilliseconds));
}

void TransferWindow::showStatus(const QString& text) { status_->setText(text); }

void TransferWindow::open(QPoint topLeft, int width)
{
    // The caller sets the width; the height comes from sizeHint, so every row fits.
    setGeometry(QRect(topLeft, QSize(width, sizeHint().height())));
    show();
}

void TransferWindow::finish() { hide(); }

bool TransferWindow::isOpen() const { return isVisible(); }

} // namespace zeltwin
