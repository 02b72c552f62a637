#pragma once
// The small window that shows a running file transfer: protocol,
// direction, file and bytes.

#include <QWidget>

class QLabel;

namespace zeltwin {

class TransferWindow : public QWidget {
    Q_OBJECT
public:
    explicit TransferWindow(QWidget* parent = nullptr);
    void showTransfer(const QString& protocol, bool receiving);
    void showFile(const QString& name);
    void showBytes(qint64 fileBytes, qint64 totalBytes);
    void showStatus(const QString& text);

private:
    QLabel* heading_;
    QLabel* file_;
    QLabel* bytes_;
    QLabel* status_;
};

} // namespace zeltwin
