#include "hand_over.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace common {

QString HandOverError::text() const
{
    return QString::fromLocal8Bit(std::strerror(code));
}

namespace {

std::optional<int> syncFolder(const QString& path, const std::function<int(int)>& syncCall)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int synced = (syncCall ? syncCall(fd) : ::fsync(fd)) == 0 ? 0 : errno;
    ::close(fd);
    // A file system that cannot sync folders keeps its renames anyway.
    if (synced != 0 && synced != EINVAL && synced != ENOTSUP) return synced;
    return std::nullopt;
}

} // namespace

std::optional<HandOverError> handOverFile(const QString& from, const QString& to,
                                          const std::function<int(int fd)>& syncCall)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return HandOverError{HandOverError::Step::Rename, errno};
    if (const auto error = syncFolder(to, syncCall)) return HandOverError{HandOverError::Step::FolderSync, *error};
    return std::nullopt;
}

} // namespace common
