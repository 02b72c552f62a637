/*
 * Mounts a temporary backing folder onto a sibling share folder with bindfs for the life of one
 * object. It then confirms the mount by the file system type of the share. Any failure leaves
 * mounted() false and the reason in whyNot(). Only a confirmed mount is undone on destruction.
 */
#include "fuse_share.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/mount.h>
#include <sys/vfs.h>

namespace testing_support {

namespace {

constexpr long kFuseMagic = 0x65735546;

bool onFuse(const QString& path)
{
    struct statfs info {};
    // A failed statfs counts as no FUSE mount, the same as a different file system type.
    return ::statfs(QFile::encodeName(path).constData(), &info) == 0 && info.f_type == kFuseMagic;
}

} // namespace

FuseShare::FuseShare()
{
    QDir(dir_.path()).mkpath(QStringLiteral("backing"));
    QDir(dir_.path()).mkpath(QStringLiteral("share"));
    QProcess bindfs;
    bindfs.setProcessChannelMode(QProcess::MergedChannels);
    bindfs.start(QStringLiteral("bindfs"), {backing(), shared()});
    // bindfs is given up to 30 seconds to finish. A timeout, crash or nonzero exit all count as
    // failure, and its merged output goes into the reason.
    if (!bindfs.waitForFinished(30000) || bindfs.exitStatus() != QProcess::NormalExit || bindfs.exitCode() != 0) {
        whyNot_ = QStringLiteral("cannot mount a FUSE share with bindfs (%1): %2")
                      .arg(bindfs.errorString(), QString::fromLocal8Bit(bindfs.readAll()).trimmed());
        return;
    }
    mounted_ = onFuse(shared());
    if (!mounted_) whyNot_ = QStringLiteral("bindfs ran, but %1 is no FUSE mount").arg(shared());
}

FuseShare::~FuseShare()
{
    if (!mounted_) return;
    // A lazy unmount lets the share go even while files under it are open. The direct system call
    // is tried only when fusermount3 fails.
    if (QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), shared()}) != 0)
        ::umount2(QFile::encodeName(shared()).constData(), MNT_DETACH);
}

QString FuseShare::backing(const QString& name) const
{
    // An empty name gives the folder itself. For example, backing("x") gives
    // <temporary>/backing/x.
    return dir_.path() + QStringLiteral("/backing") + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
}

QString FuseShare::shared(const QString& name) const
{
    return dir_.path() + QStringLiteral("/share") + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
}

} // namespace testing_support
