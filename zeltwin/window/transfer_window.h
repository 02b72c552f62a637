#pragma once
// The small window that shows a running file transfer: protocol,
// direction, the file and its size, how much of it has moved (bytes,
// percent and a bar) and at what speed.
//
// It belongs to the main window (given as parent): it stays above it, and
// a question the main window asks opens above both.

#include "zeltwin/line/transfer_progress.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace zeltwin {

class TransferWindow : public QWidget, public TransferProgress {
    Q_OBJECT
public:
    explicit TransferWindow(QWidget* parent = nullptr);
    void showTransfer(const QString& protocol, bool receiving) override;
    void showFile(const QString& name) override;
    void showFileSize(qint64 bytes) override;
    void showBytes(qint64 fileBytes, qint64 totalBytes, qint64 elapsedMilliseconds) override;
    void showStatus(const QString& text) override;
    void open(QPoint topLeft, int width) override;
    void finish() override;
    bool isOpen() const override;

private:
    QLabel* heading_;
    QLabel* file_;
    QLabel* size_;
    QProgressBar* bar_;
    QLabel* bytes_;
    QLabel* rate_;
    QLabel* status_;
    qint64 fileSize_ = -1;
};

} // namespace zeltwin
