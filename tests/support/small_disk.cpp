/*
 * Mounts a tmpfs of the given size inside a temporary folder. If the mount fails, mounted_ stays
 * false and whyNot_ holds the errno text. leaveFree fills the disk with a ballast file until a
 * chosen number of bytes remains free, and emptyBallast removes it. The destructor detaches the
 * mount.
 */
#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testing_support {

namespace {

const char* const kBallast = ".ballast";

} // namespace

SmallDisk::SmallDisk(qint64 bytes)
{
    path_ = dir_.path() + QStringLiteral("/disk");
    QDir().mkpath(path_);
    // mode=0777 lets a user other than the one that mounted it write there.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) == 0) {
        mounted_ = true;
        return;
    }
    whyNot_ = QStringLiteral("cannot mount a small tmpfs to fill (needs root): ")
              + QString::fromLocal8Bit(std::strerror(errno));
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH lets the unmount go through even while files on the disk are still open.
    if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

QString SmallDisk::file(const QString& name) const
{
    return path_ + QLatin1Char('/') + name;
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path_).constData(), &info) != 0) return -1;
    // f_bavail times f_frsize is the room an unprivileged writer actually has.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool SmallDisk::leaveFree(qint64 leftBytes) const
{
    // The old ballast goes first, so its space counts as free before the new fill is measured.
    emptyBallast();
    // With 262144 bytes free and 8192 to leave, 253952 bytes are written, in 62 blocks of 4096.
    const qint64 toFill = freeBytes() - leftBytes;
    if (toFill <= 0) return true;
    const int fd = ::open(QFile::encodeName(file(QString::fromLatin1(kBallast))).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'b');
    qint64 written = 0;
    while (written < toFill) {
        const qint64 chunk = std::min<qint64>(block.size(), toFill - written);
        const ssize_t n = ::write(fd, block.constData(), size_t(chunk));
        // A full disk or a write error ends the fill early; the call still returns true.
        if (n <= 0) break;
        written += n;
    }
    ::close(fd);
    return true;
}

void SmallDisk::emptyBallast() const
{
    QFile::remove(file(QString::fromLatin1(kBallast)));
}

} // namespace testing_support
