/*
 * Implements AppendFile on a raw POSIX descriptor. create or openAt sets fd_ and the two lengths;
 * append advances length_, sync raises durableLength_ to it, and each failure path calls
 * truncateTo to take the file back to a known length. fail records the error text and answers
 * false, so call sites can return it directly.
 */
#include "append_file.h"

#include "platform/system_error.h"
#include "platform/whole_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

AppendFile::~AppendFile()
{
    // The destructor drops close's result; call close() first to learn whether closing failed.
    close();
}

bool AppendFile::fail(int error)
{
    error_ = platform::systemErrorText(error);
    return false;
}

bool AppendFile::create(const QString& path)
{
    close();
    damaged_ = false;
    length_ = 0;
    durableLength_ = 0;
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd_ >= 0 || fail(errno);
}

bool AppendFile::openAt(const QString& path, qint64 length)
{
    close();
    damaged_ = false;
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    struct stat info {};
    const bool stated = ::fstat(fd_, &info) == 0;
    // The file's own size is checked before anything is cut: a file shorter than `length` fails
    // with ENODATA, a failed stat with its errno.
    if (!stated || info.st_size < length) {
        const int error = stated ? ENODATA : errno;
        close();
        return fail(error);
    }
    length_ = info.st_size;
    durableLength_ = length_;
    // When the file already ends at `length`, only the write position is set; otherwise cutBackTo
    // truncates and syncs, so bytes beyond `length` stay gone after a crash.
    if (length_ == length && ::lseek(fd_, length, SEEK_SET) == length) return true;
    if (cutBackTo(length)) return true;
    close();
    return false;
}

int AppendFile::syncNow() const
{
    return syncCall_ ? syncCall_(fd_) : ::fdatasync(fd_);
}

bool AppendFile::truncateTo(qint64 length)
{
    int result = 0;
    do {
        result = ::ftruncate(fd_, length);
    } while (result != 0 && errno == EINTR);
    if (result != 0 || ::lseek(fd_, length, SEEK_SET) != length) {
        damaged_ = true;
        return false;
    }
    length_ = length;
    return true;
}

bool AppendFile::append(QByteArrayView bytes)
{
    if (fd_ < 0 || damaged_) return false;
    if (const auto error = writeCall_ ? writeCall_(fd_, bytes) : platform::writeAllTo(fd_, bytes)) {
        // Take back whatever part of the bytes did go in.
        fail(*error);
        // length_ still holds the size before this write; if the truncate fails, truncateTo marks
        // the file damaged and later appends refuse.
        truncateTo(length_);
        return false;
    }
    length_ += bytes.size();
    return true;
}

void AppendFile::startWriteBack()
{
    // Only the range past durableLength_ is queued and the result is ignored: this only starts
    // write-back, and sync() still decides what is durable.
    if (fd_ >= 0 && length_ > durableLength_)
        ::sync_file_range(fd_, durableLength_, length_ - durableLength_, SYNC_FILE_RANGE_WRITE);
}

bool AppendFile::sync()
{
    if (fd_ < 0 || damaged_) return false;
    if (syncNow() == 0) {
        durableLength_ = length_;
        return true;
    }
    // errno is read here, before truncateTo can overwrite it.
    fail(errno);
    // What the failed sync left on disk is unknown: keep only what an
    // earlier sync made durable, and make that cut itself durable.
    if (truncateTo(durableLength_) && syncNow() != 0) damaged_ = true;
    return false;
}

bool AppendFile::cutBackTo(qint64 length)
{
    if (fd_ < 0 || damaged_ || length > length_) return false;
    if (!truncateTo(length)) return fail(errno);
    if (syncNow() != 0) {
        damaged_ = true;
        return fail(errno);
    }
    durableLength_ = length;
    return true;
}

bool AppendFile::close()
{
    if (fd_ < 0) return true;
    const int result = closeCall_ ? closeCall_(fd_) : ::close(fd_);
    // fd_ is cleared before the result is checked, so a failed close is never retried on the same
    // descriptor.
    fd_ = -1;
    return result == 0 || fail(errno);
}

} // namespace common
