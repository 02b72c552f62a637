#include "spool_folder.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltwin {

namespace {

constexpr char kWorkingSuffix[] = ".capturing";

constexpr size_t kSuffixLength = sizeof kWorkingSuffix - 1;

bool isSpoolFileName(const char* name, size_t length)
{
    return length >= 4 && ::strncasecmp(name + length - 4, ".SPL", 4) == 0;
}

// The spool file's own name when `name` is a working name; empty otherwise.
QByteArray takenName(const char* name, size_t length)
{
    if (length <= kSuffixLength || std::memcmp(name + length - kSuffixLength, kWorkingSuffix, kSuffixLength) != 0)
        return {};
    const size_t own = length - kSuffixLength;
    return isSpoolFileName(name, own) ? QByteArray(name, qsizetype(own)) : QByteArray();
}

QByteArray workingName(const QByteArray& name) { return name + kWorkingSuffix; }

qint64 millisecondsOf(const timespec& t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }

// A file modified within the last kSpoolSettleSeconds may still be being
// written.
bool hasSettled(const struct stat& info)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (millisecondsOf(now) - millisecondsOf(info.st_mtim)) / 1000 >= kSpoolSettleSeconds;
}

// Renames within the folder unless the new name is taken (by a working
// file an earlier capture left, or a spool file). 0, or the error number
// (EEXIST: the name is taken).
int renameWithoutReplacing(int folder, const char* from, const char* to)
{
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot refuse to replace: look first.
    struct stat info {};
    if (::fstatat(folder, to, &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
}

// "<stem>~<n><extension>" for the spool file name `name`.
QByteArray numberedName(const QByteArray& name, int n)
{
    const qsizetype stem = name.size() - 4;
    return name.left(stem) + '~' + QByteArray::number(n) + name.mid(stem);
}

// How many other names a file put back may try.
constexpr int kOtherNames = 999;

} // namespace

SpoolFolder::SpoolFolder(const QString& path)
    : path_(path), fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

SpoolFolder::~SpoolFolder()
{
    if (fd_ >= 0) ::close(fd_);
}

SpoolFolder::Contents SpoolFolder::contents() const
{
    Contents found;
    const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) ::close(listing);
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        QByteArray taken = takenName(entry->d_name, length);
        if (taken.isEmpty() && !isSpoolFileName(entry->d_name, length)) continue;
        // The type the listing gives spares a look at each file; where it
        // gives none (or a link), the file itself is looked at.
        if (entry->d_type != DT_REG) {
            if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
            struct stat info {};
            if (::fstatat(fd_, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
        }
        if (taken.isEmpty()) found.spoolFiles.emplace_back(entry->d_name);
        else found.takenFiles.push_back(std::move(taken));
    }
    ::closedir(dir);
    std::sort(found.spoolFiles.begin(), found.spoolFiles.end());
    std::sort(found.takenFiles.begin(), found.takenFiles.end());
    return found;
}

SpoolFolder::Taken SpoolFolder::take(const QByteArray& name) const
{
    // Never waits: a pipe put under the name meanwhile is opened, seen and
    // closed, not waited on.
    const int fd = ::openat(fd_, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {.error = errno == ENOENT ? 0 : errno};
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && hasSettled(info) &&
        renameWithoutReplacing(fd_, name.constData(), workingName(name).constData()) == 0)
        return {.fd = fd}; // O_NONBLOCK has no effect on a regular file: reads wait for the disk
    ::close(fd);
    return {};
}

QByteArray SpoolFolder::putBack(const QByteArray& name) const
{
    const QByteArray working = workingName(name);
    for (int n = 0; n <= kOtherNames; ++n) {
        const QByteArray back = n == 0 ? name : numberedName(name, n);
        const int error = renameWithoutReplacing(fd_, working.constData(), back.constData());
        if (error == 0) return back;
        if (error != EEXIST) {
            errno = error;
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

int SpoolFolder::remove(const QByteArray& name) const
{
    return ::unlinkat(fd_, workingName(name).constData(), 0) == 0 ? 0 : errno;
}

int SpoolFolder::sync() const
{
    if (::fsync(fd_) == 0) return 0;
    // A file system that cannot sync folders keeps its renames anyway.
    return errno == EINVAL || errno == ENOTSUP ? 0 : errno;
}

QString SpoolFolder::pathOf(const QByteArray& name) const
{
    return path_ + QLatin1Char('/') + QFile::decodeName(name);
}

QString SpoolFolder::workingPathOf(const QByteArray& name) const { return pathOf(workingName(name)); }

} // namespace zeltwin
