/*
 * Tells where an open file lies and which other processes hold it, so the clearing can decide
 * whether a lease can guard it and whom to name when it cannot. shareOf matches the file system's
 * type number from fstatfs against a list of local file systems and a list of known shares;
 * programsHolding scans each process's open descriptors under /proc for the same device and inode;
 * accountName turns a user id into a login name. None of them keeps state between calls.
 */
#include "file_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace zeltwin {

namespace {

// File systems of this computer's own disks (and memory), where the kernel
// sees every writer and a lease holds them all off.
constexpr unsigned long kLocalFileSystems[] = {
    EXT4_SUPER_MAGIC,   XFS_SUPER_MAGIC,   BTRFS_SUPER_MAGIC, TMPFS_MAGIC, RAMFS_MAGIC,
    F2FS_SUPER_MAGIC,   0x3153464a /*jfs*/, REISERFS_SUPER_MAGIC, 0x794c7630 /*overlay*/,
    0xca451a4e /*bcachefs*/, 0x2fc12fc1 /*zfs*/, NILFS_SUPER_MAGIC, MSDOS_SUPER_MAGIC,
    EXFAT_SUPER_MAGIC,  0x5346544e /*ntfs*/, 0x7366746e /*ntfs3*/, ECRYPTFS_SUPER_MAGIC,
};

// Pairs a file system's type number with the phrase put into the deferral message.
struct Share {
    unsigned long magic;
    const char* name;
};
constexpr Share kShares[] = {
    {0x65735546, "a FUSE share"},       {NFS_SUPER_MAGIC, "an NFS share"},   {SMB_SUPER_MAGIC, "an SMB share"},
    {0xFE534D42, "an SMB share"},       {0xFF534D42, "a CIFS share"},       {V9FS_MAGIC, "a 9p share"},
    {CEPH_SUPER_MAGIC, "a Ceph share"}, {AFS_SUPER_MAGIC, "an AFS share"},  {CODA_SUPER_MAGIC, "a Coda share"},
};

} // namespace

// Returns nothing only for a type in kLocalFileSystems; an unknown type or a failed fstatfs also
// gives a description, so the caller defers as if on a share. A type of 0x1234 would read "a file
// system of type 0x1234, …".
std::optional<QString> shareOf(int fd)
{
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return QStringLiteral("a file system that does not say what it is");
    const auto magic = static_cast<unsigned long>(info.f_type);
    for (unsigned long local : kLocalFileSystems)
        if (magic == local) return std::nullopt;
    for (const Share& share : kShares)
        if (magic == share.magic) return QString::fromLatin1(share.name);
    return QStringLiteral("a file system of type 0x%1, not known to be of this computer's own disks")
        .arg(magic, 0, 16);
}

QStringList programsHolding(quint64 device, quint64 inode)
{
    QStringList programs;
    const QString self = QString::number(::getpid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : processes) {
        bool numeric = false;
        pid.toInt(&numeric);
        // Skips non-numeric entries and this process, which holds the file open itself while it
        // clears it.
        if (!numeric || pid == self) continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat info {};
            // stat follows the descriptor's link to the open file; a process that exited
            // meanwhile, or whose descriptors may not be read, fails here and is skipped.
            if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &info) != 0) continue;
            if (quint64(info.st_dev) != device || quint64(info.st_ino) != inode) continue;
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed())
                                                                : QStringLiteral("a program");
            programs << QStringLiteral("%1 (process %2)").arg(name, pid);
            // Names each process once, however many descriptors it has on the file.
            break;
        }
    }
    return programs;
}

QString accountName(uid_t uid)
{
    const struct passwd* account = ::getpwuid(uid);
    // Falls back to the numeric id when no account has it.
    return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(uid);
}

} // namespace zeltwin
