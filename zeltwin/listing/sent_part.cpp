#include "sent_part.h"

#include "platform/whole_file.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltwin::listing {

namespace {

using Outcome = SentPartRemoval::Outcome;

constexpr qint64 kChunkBytes = 64 * 1024;

QString systemText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

SentPartRemoval failed(Outcome outcome, int code)
{
    SentPartRemoval r;
    r.outcome = outcome;
    r.error = systemText(code);
    return r;
}

std::optional<qint64> lengthOf(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return qint64(info.st_size);
}

// Reads exactly `n` bytes at `at`; the error number otherwise (EIO when
// the file ended before).
std::optional<int> readAt(int fd, char* into, qint64 n, qint64 at)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, into, size_t(n), off_t(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return EIO;
        into += got;
        n -= got;
        at += got;
    }
    return std::nullopt;
}

std::optional<int> writeAt(int fd, const char* from, qint64 n, qint64 at)
{
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, from, size_t(n), off_t(at));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return ENOSPC;
        from += put;
        n -= put;
        at += put;
    }
    return std::nullopt;
}

// Whether the file begins with the bytes that were sent; the error number
// when it could not be read.
std::optional<int> startMatches(int fd, const SentContent& sent, bool& matches)
{
    matches = false;
    const auto length = lengthOf(fd);
    if (!length) return errno;
    if (*length < sent.size) return std::nullopt;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    for (qint64 at = 0; at < sent.size;) {
        const qint64 n = qMin(kChunkBytes, sent.size - at);
        if (const auto error = readAt(fd, chunk.data(), n, at)) return error;
        digest.addData(QByteArrayView(chunk.constData(), n));
        at += n;
    }
    matches = digest.result() == sent.sha256;
    return std::nullopt;
}

// Moves everything from `from` to the end to the front and cuts the file
// after it. The length is read again after the move and just before the
// truncate: what was appended meanwhile is moved as well.
SentPartRemoval moveRestToFront(int fd, qint64 from)
{
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    qint64 to = 0;
    bool changed = false;
    const auto fail = [&changed](int code) { return failed(changed ? Outcome::Damaged : Outcome::Unchanged, code); };
    for (;;) {
        const auto end = lengthOf(fd);
        if (!end) return fail(errno);
        if (*end < from) return fail(ESTALE); // someone else cut the file meanwhile
        while (from < *end) {
            const qint64 n = qMin(kChunkBytes, *end - from);
            if (const auto error = readAt(fd, chunk.data(), n, from)) return fail(*error);
            changed = true;
            if (const auto error = writeAt(fd, chunk.constData(), n, to)) return fail(*error);
            from += n;
            to += n;
        }
        if (changed && ::fdatasync(fd) != 0) return fail(errno);
        const auto now = lengthOf(fd);
        if (!now) return fail(errno);
        if (*now != *end) continue;
        if (::ftruncate(fd, off_t(to)) != 0) return fail(errno);
        changed = true;
        if (::fsync(fd) != 0) return fail(errno);
        SentPartRemoval r;
        r.outcome = Outcome::Cleared;
        r.kept = to;
        return r;
    }
}

// Writes what was appended to the deleted file (from `from` on) back under
// its name, as a new file with the old one's permissions.
SentPartRemoval writeBackAppended(int fd, const QString& path, qint64 from, qint64 end, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    const int out = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode & 07777);
    if (out < 0) return failed(Outcome::Damaged, errno);
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    std::optional<int> error;
    for (qint64 at = from; at < end && !error;) {
        const qint64 n = qMin(kChunkBytes, end - at);
        error = readAt(fd, chunk.data(), n, at);
        if (!error) error = writeAt(out, chunk.constData(), n, at - from);
        at += n;
    }
    if (!error && ::fsync(out) != 0) error = errno;
    if (::close(out) != 0 && !error) error = errno;
    if (!error) {
        if (const auto folder = platform::syncFolderOf(path)) error = folder->code;
    }
    if (error) return failed(Outcome::Damaged, *error);
    SentPartRemoval r;
    r.outcome = Outcome::Cleared;
    r.kept = end - from;
    return r;
}

SentPartRemoval deleteSentFile(int fd, const QString& path, qint64 sentSize, mode_t mode)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        const int refused = errno;
        SentPartRemoval r = moveRestToFront(fd, sentSize);
        if (r.outcome == Outcome::Cleared) {
            r.emptiedInsteadOfDeleted = true;
            r.error = systemText(refused);
        }
        return r;
    }
    if (const auto folder = platform::syncFolderOf(path)) return failed(Outcome::Damaged, folder->code);
    // A claim appended in the moment between the length check and the
    // deletion went into the deleted file: it is written back.
    const auto end = lengthOf(fd);
    if (!end) return failed(Outcome::Damaged, errno);
    if (*end > sentSize) return writeBackAppended(fd, path, sentSize, *end, mode);
    SentPartRemoval r;
    r.outcome = Outcome::Deleted;
    return r;
}

SentPartRemoval removeFromOpenFile(int fd, const QString& path, const SentContent& sent, bool deleteWhenOnlySent)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failed(Outcome::Unchanged, errno);
    if (!S_ISREG(info.st_mode)) return failed(Outcome::Unchanged, EINVAL);
    bool matches = false;
    if (const auto error = startMatches(fd, sent, matches)) return failed(Outcome::Unchanged, *error);
    if (!matches) {
        SentPartRemoval r;
        r.outcome = Outcome::StartChanged;
        return r;
    }
    if (deleteWhenOnlySent && qint64(info.st_size) == sent.size)
        return deleteSentFile(fd, path, sent.size, info.st_mode);
    return moveRestToFront(fd, sent.size);
}

// Holds off writers that lock the file for their appends (as programs do
// that lock a file region while they write it) for the few moments of the
// clearing. A writer that keeps a lock for long is not waited for beyond a
// second: the clearing then goes on unlocked, as it must for writers that
// never lock.
void lockAgainstLockingWriters(int fd)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return;
        ::usleep(1000);
    }
}

} // namespace

SentPartRemoval removeSentPart(const QString& path, const SentContent& sent, bool deleteWhenOnlySent)
{
    if (sent.size < 0) {
        SentPartRemoval r;
        r.outcome = Outcome::StartChanged;
        return r;
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failed(Outcome::Unchanged, errno);
    lockAgainstLockingWriters(fd); // released with the close
    SentPartRemoval r = removeFromOpenFile(fd, path, sent, deleteWhenOnlySent);
    if (::close(fd) != 0 && r.error.isEmpty()) {
        const int code = errno;
        r = failed(Outcome::Damaged, code);
    }
    return r;
}

} // namespace zeltwin::listing
