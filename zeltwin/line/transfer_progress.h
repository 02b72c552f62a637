#pragma once
// Where the serial terminal shows a running file transfer. The main window
// gives it one (its File Transfer window); without one nothing is shown.

#include <QPoint>
#include <QString>

namespace zeltwin {

class TransferProgress {
public:
    virtual ~TransferProgress() = default;
    // A transfer begins: what shows of an earlier one is cleared.
    virtual void showTransfer(const QString& protocol, bool receiving) = 0;
    virtual void showFile(const QString& name) = 0;
    // The size of the file under way; -1 while it is not known.
    virtual void showFileSize(qint64 bytes) = 0;
    // `fileBytes` of the file under way have moved, `totalBytes` in the
    // whole transfer, `elapsedMilliseconds` after it began.
    virtual void showBytes(qint64 fileBytes, qint64 totalBytes, qint64 elapsedMilliseconds) = 0;
    virtual void showStatus(const QString& text) = 0;
    // Shown at `topLeft` (pixels, screen coordinates), `width` wide.
    virtual void open(QPoint topLeft, int width) = 0;
    virtual void finish() = 0;
    virtual bool isOpen() const = 0;
};

} // namespace zeltwin
