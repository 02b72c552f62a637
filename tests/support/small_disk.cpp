#include "small_disk.h"

#include <QFile>
#include <stdexcept>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testing_support {

SmallDisk::SmallDisk(qint64 bytes) : SmallDisk(bytes, QString()) {}

SmallDisk::SmallDisk(qint64 bytes, const QString& mountPoint)
    : path_(mountPoint.isEmpty() ? dir_.path() : mountPoint)
{
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) == 0) {
        mounted_ = true;
    } else {
        whyNot_ = QStringLiteral("cannot mount a small tmpfs to fill (needs root): ")
                  + QString::fromLocal8Bit(std::strerror(errno));
    }
}

SmallDisk::~SmallDisk()
{
    if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

QString SmallDisk::file(const QString& name) const { return path_ + QLatin1Char('/') + name; }

QString SmallDisk::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error("cannot write the test's file on the small disk");
    return f.fileName();
}

QByteArray SmallDisk::read(const QString& name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(path_).constData(), &s) != 0) return 0;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

void SmallDisk::fillLeaving(qint64 pages) const
{
    QFile filler(file(QStringLiteral(".filler")));
    if (!filler.open(QIODevice::Append | QIODevice::Unbuffered))
        throw std::runtime_error("cannot open the filler file");
    const QByteArray page(kPage, 'F');
    while (freeBytes() > pages * kPage)
        if (filler.write(page) != page.size()) break;
}

void SmallDisk::makeRoom() const { QFile::remove(file(QStringLiteral(".filler"))); }

} // namespace testing_support
