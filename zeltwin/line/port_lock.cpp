#include "port_lock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltwin {

namespace {

constexpr int kLockFileLimit = 64;
constexpr int kClaimAttempts = 3;

QByteArray lockContent(qint64 pid) { return QByteArray::number(pid).rightJustified(10, ' ') + '\n'; }

// The process id a lock file names: nullopt when there is no file, 0 when
// its content is no process id.
std::optional<qint64> pidInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path)) return std::nullopt;
        return 0;
    }
    const QByteArray text = file.read(kLockFileLimit).trimmed();
    bool ok = false;
    const qint64 pid = text.toLongLong(&ok);
    return ok && pid > 0 && pid <= INT_MAX ? pid : 0;
}

bool processAlive(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

QString programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLocal8Bit(comm.read(kLockFileLimit).trimmed());
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) done += n;
        else if (!(n < 0 && errno == EINTR)) return false;
    }
    return true;
}

bool writableFolder(const char* path)
{
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

} // namespace

QString PortHolder::describe(const QString& lockFile) const
{
    if (pid <= 0) return lockFile;
    if (program.isEmpty()) return QStringLiteral("process %1").arg(pid);
    return QStringLiteral("%1 (process %2)").arg(program).arg(pid);
}

PortLock::PortLock(QString folder) : folder_(std::move(folder)) {}

PortLock::~PortLock() { release(); }

QString PortLock::systemFolder()
{
    for (const char* folder : {"/var/lock", "/run/lock"})
        if (writableFolder(folder)) return QString::fromLatin1(folder);
    return QString();
}

PortLock::Claim PortLock::claim(const QString& devicePath)
{
    release();
    holder_ = {};
    if (folder_.isEmpty()) {
        path_.clear();
        return Claim::Taken;
    }
    const QString device = QFileInfo(devicePath).canonicalFilePath();
    path_ = folder_ + QStringLiteral("/LCK..") + QFileInfo(device.isEmpty() ? devicePath : device).fileName();
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        const Create created = createOurs();
        // Where no lock file can be written, the port is claimed by its
        // exclusive mode alone.
        if (created != Create::Exists) return Claim::Taken;
        const std::optional<qint64> pid = pidInFile(path_);
        if (!pid) continue; // gone meanwhile
        if (*pid > 0 && !processAlive(*pid)) {
            // Stale: its process is gone. One that cannot be replaced is no
            // claim on the port either.
            const TakeOver taken = takeOverStale();
            if (taken == TakeOver::Won || taken == TakeOver::Impossible) return Claim::Taken;
            continue; // another program was quicker, or the file changed
        }
        // A file that names no process may be one being written right now:
        // it is not ours to take.
        holder_ = PortHolder{*pid, *pid > 0 ? programOf(*pid) : QString()};
        return Claim::Held;
    }
    return Claim::Held;
}

// Of several programs that find the same stale lock file at once, one gets
// the port: each holds an flock on the file it found while it looks at it
// again and puts its own file in its place by one rename. One that then
// finds the name leading to another file lost the race and looks again.
PortLock::TakeOver PortLock::takeOverStale()
{
    const QByteArray path = QFile::encodeName(path_);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? TakeOver::Again : TakeOver::Impossible;
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    struct stat held {};
    struct stat named {};
    const bool same = locked == 0 && ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0
                      && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    TakeOver result = TakeOver::Again;
    if (same) {
        const std::optional<qint64> pid = pidInFile(path_);
        if (pid && *pid > 0 && !processAlive(*pid)) result = replaceWithOurs();
    }
    ::close(fd); // and with it the flock
    return result;
}

PortLock::TakeOver PortLock::replaceWithOurs()
{
    const QByteArray temporary = writeTemporary();
    if (temporary.isEmpty()) return TakeOver::Impossible;
    if (::rename(temporary.constData(), QFile::encodeName(path_).constData()) != 0) {
        ::unlink(temporary.constData());
        return TakeOver::Impossible;
    }
    // A program that honours no flock may have put its own file there
    // since: the file read back says who holds the port.
    if (pidInFile(path_) != ::getpid()) return TakeOver::Again;
    ownsFile_ = true;
    return TakeOver::Won;
}

// Our lock file, written whole under a name of its own; empty when it
// cannot be written.
QByteArray PortLock::writeTemporary() const
{
    const QByteArray temporary = QFile::encodeName(folder_ + QStringLiteral("/.LTMP.%1").arg(::getpid()));
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return QByteArray();
    const bool written = writeAll(fd, lockContent(::getpid())) && ::fchmod(fd, 0644) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed) return temporary;
    ::unlink(temporary.constData());
    return QByteArray();
}

// Linked into place: nobody ever reads a half-written lock file of ours.
PortLock::Create PortLock::createOurs()
{
    const QByteArray temporary = writeTemporary();
    if (temporary.isEmpty()) return Create::CannotWrite;
    const int linked = ::link(temporary.constData(), QFile::encodeName(path_).constData());
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (linked == 0) {
        ownsFile_ = true;
        return Create::Created;
    }
    return linkError == EEXIST ? Create::Exists : Create::CannotWrite;
}

void PortLock::release()
{
    if (!ownsFile_) return;
    ownsFile_ = false;
    if (pidInFile(path_) == ::getpid()) QFile::remove(path_);
}

} // namespace zeltwin
