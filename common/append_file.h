#pragma once
// A file written straight to its descriptor (no buffer that could still
// fail at close), only ever at its end. A write that did not go in whole is
// cut back out, so the file never ends in a torn record; sync() makes what
// was appended durable and, when it fails, cuts the file back to what the
// last good sync made durable. Every truncate is checked: when a cut-back
// fails the file is damaged() and must not be handed over.

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

namespace common {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Creates the file empty (truncating an older one).
    bool create(const QString& path);
    // Opens an existing file to go on appending after its first `length`
    // bytes; what stands after them is cut off durably. Fails when the file
    // is shorter.
    bool openAt(const QString& path, qint64 length);
    bool isOpen() const { return fd_ >= 0; }

    // The call that makes appended bytes durable (fdatasync by default). A
    // call that fails (-1 with errno) cuts the file back to what the last
    // good one made durable.
    void setSyncCall(std::function<int(int fd)> syncCall) { syncCall_ = std::move(syncCall); }
    // How the descriptor is closed (close by default); tests put in one
    // that fails.
    void setCloseCall(std::function<int(int fd)> closeCall) { closeCall_ = std::move(closeCall); }
    // How bytes are written (all of them, or the error number); tests put
    // in one that fails.
    using WriteCall = std::function<std::optional<int>(int fd, QByteArrayView bytes)>;
    void setWriteCall(WriteCall writeCall) { writeCall_ = std::move(writeCall); }

    // Appends all of `bytes` or, failing that, nothing.
    bool append(QByteArrayView bytes);

    // Makes everything appended so far durable. On failure the bytes
    // appended since the last good sync are cut back out.
    bool sync();

    // Starts writing what is not yet durable to the disk without waiting,
    // so that the next sync has little left to do.
    void startWriteBack();

    // Takes everything after `length` back out, durably.
    bool cutBackTo(qint64 length);

    qint64 length() const { return length_; }
    qint64 durableLength() const { return durableLength_; }
    bool damaged() const { return damaged_; }

    // Closes the file; false when closing reported an error.
    bool close();
    QString errorString() const { return error_; }

private:
    bool truncateTo(qint64 length);
    int syncNow() const;
    bool fail(int error);

    int fd_ = -1;
    qint64 length_ = 0;
    qint64 durableLength_ = 0;
    bool damaged_ = false;
    QString error_;
    std::function<int(int)> syncCall_;
    std::function<int(int)> closeCall_;
    WriteCall writeCall_;
};

} // namespace common
