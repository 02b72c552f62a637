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

bool isSpoolFileName(const char* name)
{
    const size_t length = std::strlen(name);
    return length >= 4 && ::strncasecmp(name + length - 4, ".SPL", 4) == 0;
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
// file an earlier capture left).
bool renameWithoutReplacing(int folder, const char* from, const char* to)
{
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot refuse to replace: look first.
    struct stat info {};
    return ::fstatat(folder, to, &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
           ::renameat(folder, from, folder, to) == 0;
}

} // namespace

SpoolFolder::SpoolFolder(const QString& path)
    : path_(path), fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

SpoolFolder::~SpoolFolder()
{
    if (fd_ >= 0) ::close(fd_);
}

std::vector<QByteArray> SpoolFolder::spoolFileNames() const
{
    std::vector<QByteArray> names;
    const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!isSpoolFileName(entry->d_name)) continue;
        // The type the listing gives spares a look at each file; where it
        // gives none (or a link), the file itself is looked at.
        if (entry->d_type != DT_REG) {
            if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) continue;
            struct stat info {};
            if (::fstatat(fd_, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
        }
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

SpoolFolder::Taken SpoolFolder::take(const QByteArray& name) const
{
    // Never waits: a pipe put under the name meanwhile is opened, seen and
    // closed, not waited on.
    const int fd = ::openat(fd_, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {.error = errno == ENOENT ? 0 : errno};
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && hasSettled(info) &&
        renameWithoutReplacing(fd_, name.constData(), workingName(name).constData()))
        return {.fd = fd}; // O_NONBLOCK has no effect on a regular file: reads wait for the disk
    ::close(fd);
    return {};
}

void SpoolFolder::putBack(const QByteArray& name) const
{
    ::renameat(fd_, workingName(name).constData(), fd_, name.constData());
}

int SpoolFolder::remove(const QByteArray& name) const
{
    return ::unlinkat(fd_, workingName(name).constData(), 0) == 0 ? 0 : errno;
}

QString SpoolFolder::pathOf(const QByteArray& name) const
{
    return path_ + QLatin1Char('/') + QFile::decodeName(name);
}

QString SpoolFolder::workingPathOf(const QByteArray& name) const { return pathOf(workingName(name)); }

} // namespace zeltwin
