#pragma once
// Where a claim file lies and who has it, in words the office can act on:
// the clearing changes a file only where the system can keep every other
// writer out meanwhile, and says what stands in its way otherwise.

#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

namespace zeltwin {

// What the open file lies on when that is not a file system of this
// computer's own disks ("a FUSE share", "an NFS share", ...): there a write
// lease does not keep out a program that writes through another computer
// or through the program behind the share. nullopt on a local one.
std::optional<QString> shareOf(int fd);

// The programs other than this one that have the file `device`/`inode`
// open, as "name (process N)"; only those whose open files this account
// may see.
QStringList programsHolding(quint64 device, quint64 inode);

// An account's name by its number; the number when it has no name.
QString accountName(uid_t uid);

} // namespace zeltwin
