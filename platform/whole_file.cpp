/*
 * Replaces files whole, through WholeFileWriter. It creates a temporary file beside the target (a
 * symbolic link is followed), gives it the target's or a new mode, and gathers bytes through write
 * or append. commit then syncs, closes, renames the file over the target and syncs the folder.
 * Calls go open, then any number of write or append, then commit; one made without an open file
 * fails with EBADF. fail keeps the first error in failed_ and removes the temporary file, and
 * every later call returns that error. writeWholeFile and copyWholeFile run this sequence for a
 * buffer or a source file.
 */
#include "whole_file.h"
#include "platform/system_error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A copy is read and written in pieces of this size: few system calls,
// and the same small memory for a file of any size.
constexpr qsizetype kCopyChunkBytes = 256 * 1024;


FileError errorOf(int code, const QString& path) { return FileError{code, path, platform::systemErrorText(code)}; }

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// The file a write to `path` lands in: a symbolic link is followed, so the
// link stays and its target gets the new content.
QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    // For a dangling link canonicalFilePath is empty, so the link path itself is kept and the
    // rename replaces the link.
    if (info.isSymLink()) {
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty()) return real;
    }
    return path;
}

int closeChecked(int fd)
{
    // A failed close can carry a delayed write error, so its errno is passed back instead of
    // ignored.
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace

QString describe(const FileError& error) { return error.path + QStringLiteral(": ") + error.text; }

std::optional<int> writeAllTo(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A partial write moves data and left on by n, and the loop writes the rest.
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write of nothing for a nonempty request counts as a full disk, so the loop cannot
        // spin.
        if (n == 0) return ENOSPC;
        data += n;
        left -= n;
    }
    return std::nullopt;
}

std::optional<int> openRegularFile(QFile& file, const QString& path)
{
    // O_NONBLOCK lets a FIFO under the name open without waiting for a writer; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat info {};
    // fstat checks the file actually opened, not the name a second time.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the QFile owns fd and closes it; on failure it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EIO;
    }
    return std::nullopt;
}

FileResult syncFolderOf(const QString& path, const std::function<int(int fd)>& syncCall)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errorOf(errno, folder);
    const int synced = (syncCall ? syncCall(fd) : ::fsync(fd)) == 0 ? 0 : errno;
    ::close(fd);
    // A file system that cannot sync folders keeps its renames anyway.
    if (synced != 0 && synced != EINVAL && synced != ENOTSUP) return errorOf(synced, folder);
    return std::nullopt;
}

WholeFileWriter::WholeFileWriter(QString target, NewFileAccess access, Durability durability)
    : target_(resolvedTarget(target)), access_(access), durability_(durability)
{
}

WholeFileWriter::~WholeFileWriter() { discard(); }

FileResult WholeFileWriter::fail(int code, const QString& path)
{
    // Only the first error is kept: after a write fails with ENOSPC, commit returns that same
    // ENOSPC.
    if (!failed_) failed_ = errorOf(code, path);
    discard();
    return failed_;
}

FileResult WholeFileWriter::open()
{
    if (failed_) return failed_;
    // The temporary file sits beside the target, e.g. "data.ini.~XXXXXX", so the rename stays on
    // the same file system.
    QByteArray pattern = encoded(target_) + ".~XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return fail(errno, target_);
    // temporary_ is set only after mkostemp succeeds, so discard unlinks only a file made here.
    temporary_ = QFile::decodeName(pattern);
    struct stat old {};
    mode_t mode = 0600;
    if (::stat(encoded(target_).constData(), &old) == 0) {
        // An existing target keeps its mode, including the setuid, setgid and sticky bits (07777).
        mode = old.st_mode & 07777;
    } else if (access_ == NewFileAccess::Shared) {
        // umask has no read-only form: it is set to 0 and put back, so with umask 022 a new shared
        // file gets 0644; OwnerOnly keeps 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The final mode is set before any content exists under the target's name.
    if (::fchmod(fd_, mode) != 0) return fail(errno, temporary_);
    return std::nullopt;
}

FileResult WholeFileWriter::write(QByteArrayView bytes)
{
    if (failed_) return failed_;
    if (fd_ < 0) return fail(EBADF, target_);
    if (const auto code = writeAllTo(fd_, bytes)) return fail(*code, target_);
    return std::nullopt;
}

FileResult WholeFileWriter::append(int from, const QString& fromPath, QCryptographicHash* digest)
{
    if (failed_) return failed_;
    if (fd_ < 0) return fail(EBADF, target_);
    // This loop runs only without a digest; `first` marks the first call, so the plain copy below
    // takes over only when nothing has been copied yet. Each call asks for up to 16 × 256 KiB = 4
    // MiB, and a return of 0 means the source has ended.
    for (bool first = true; !digest; first = false) {
        const ssize_t n = ::copy_file_range(from, nullptr, fd_, nullptr, size_t(kCopyChunkBytes) * 16, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return std::nullopt;
        if (n > 0) continue;
        // File systems that cannot copy between them take the plain way.
        if (first && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) break;
        // A full disk, an exceeded quota or a file too large is reported against the target; any
        // other error is reported against the source.
        return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? fail(errno, target_) : fail(errno, fromPath);
    }
    // One buffer for the whole copy, freed on every return.
    const std::unique_ptr<char[]> chunk(new char[kCopyChunkBytes]);
    for (;;) {
        const ssize_t n = ::read(from, chunk.get(), size_t(kCopyChunkBytes));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno, fromPath);
        if (n == 0) return std::nullopt;
        const QByteArrayView bytes(chunk.get(), n);
        // The digest is taken from the bytes as they pass, never read again.
        if (digest) digest->addData(bytes);
        // write handles partial writes and records a failure.
        if (auto error = write(bytes)) return error;
    }
}

FileResult WholeFileWriter::commit()
{
    if (failed_) return failed_;
    if (fd_ < 0) return fail(EBADF, target_);
    // Once the disk says the data is there, it is: reading it back would
    // only read the page cache just written.
    const bool synced = durability_ == Durability::Synced;
    // The data is on the disk before the rename makes it the target; WorkingCopy skips this sync
    // and the folder sync.
    if (synced && ::fdatasync(fd_) != 0) return fail(errno, target_);
    const int closed = closeChecked(fd_);
    // fd_ is cleared before the result is checked, so discard never closes it a second time.
    fd_ = -1;
    if (closed != 0) return fail(closed, target_);
    if (::rename(encoded(temporary_).constData(), encoded(target_).constData()) != 0)
        return fail(errno, target_);
    // After the rename the temporary name no longer exists, so discard must not unlink it.
    temporary_.clear();
    if (!synced) return std::nullopt;
    // The rename has already happened, so the error is recorded without a discard.
    if (auto folder = syncFolderOf(target_)) {
        failed_ = folder;
        return failed_;
    }
    return std::nullopt;
}

void WholeFileWriter::discard()
{
    // Safe to call again, after commit or after a failure.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty()) ::unlink(encoded(temporary_).constData());
    temporary_.clear();
}

FileResult writeWholeFile(const QString& path, QByteArrayView bytes, NewFileAccess access)
{
    WholeFileWriter writer(path, access);
    if (auto error = writer.open()) return error;
    if (auto error = writer.write(bytes)) return error;
    return writer.commit();
}

FileResult copyWholeFile(const QString& from, const QString& to, QCryptographicHash* sourceDigest, qint64 offset,
                         Durability durability)
{
    QFile source;
    if (const auto code = openRegularFile(source, from)) return errorOf(*code, from);
    // The source position moves to offset, so both the copy and the digest cover only the bytes
    // after it.
    if (offset > 0 && ::lseek(source.handle(), off_t(offset), SEEK_SET) < 0) return errorOf(errno, from);
    // A new copy target gets Shared access; an existing one keeps its mode.
    WholeFileWriter writer(to, NewFileAccess::Shared, durability);
    if (auto error = writer.open()) return error;
    if (auto error = writer.append(source.handle(), from, sourceDigest)) return error;
    return writer.commit();
}

FileStamp stampOf(const QString& path)
{
    struct stat info {};
    // A missing file gives the default stamp, with size -1.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    // Nanoseconds from seconds and their remainder: 2 s and 5 ns give 2000000005.
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace platform
