#pragma once
// The small window that shows a running file transfer: protocol,
// direction, the file and its size, how much of it has moved (bytes,
// percent and a bar) and at what speed.
//
// It belongs to the main window (given as parent): it stays above it, and
// a question the main window asks opens above both.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace zeltwin {

class TransferWindow : public QWidget {
    Q_OBJECT
public:
    explicit TransferWindow(QWidget* parent = nullptr);
    void showTransfer(const QString& protocol, bool receiving);
    void showFile(const QString& name);
    // The size of the file under way; -1 while it is not known.
    void showFileSize(qint64 bytes);
    // `fileBytes` of the file under way have moved, `totalBytes` in the
    // whole transfer, `elapsedMilliseconds` after it began.
    void showBytes(qint64 fileBytes, qint64 totalBytes, qint64 elapsedMilliseconds);
    void showStatus(const QString& text);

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
