/*
 * Takes an exclusive lock on a whole lock file and holds it for as long as the object lives; the
 * descriptor kept in fd_ is the lock itself.
 */
#include "folder_lock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

FolderLock::~FolderLock()
{
    if (fd_ >= 0) ::close(fd_);
}

bool FolderLock::tryLock(const QString& lockFile)
{
    if (fd_ >= 0) return true;
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        // A lock held elsewhere may be reported as EACCES or EAGAIN; both become EAGAIN.
        error_ = (errno == EACCES) ? EAGAIN : errno;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    error_ = 0;
    return true;
}

} // namespace platform
