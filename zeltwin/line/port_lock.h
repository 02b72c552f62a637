#pragma once
// The lock file that serial programs on Linux look for before they open a
// port: "LCK..<device name>" in the system's lock folder, holding the
// owner's process id as ten characters right-aligned and a newline. A file
// whose process is gone is stale and taken over; of programs that take the
// same stale file over at once, one gets the port. A process that runs
// under another account is alive, though we may not signal it.

#include <QByteArray>
#include <QString>

namespace zeltwin {

// Who holds a port's lock file, as far as the file tells.
struct PortHolder {
    qint64 pid = 0;  // 0: the file names no process
    QString program; // empty when the process's name cannot be read
    // "minicom (process 812)", "process 812", or the lock file's path when
    // it names no process.
    QString describe(const QString& lockFile) const;
};

class PortLock {
public:
    enum class Claim {
        Taken, // ours now (or no lock file can be written here)
        Held,  // a live process, or a file we cannot read as a pid, holds it
    };

    // `folder` is where lock files live; empty: no lock files at all.
    explicit PortLock(QString folder = systemFolder());
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // /var/lock or /run/lock, whichever exists and this user may write;
    // empty when neither.
    static QString systemFolder();
    // Takes effect at the next claim.
    void setFolder(const QString& folder) { folder_ = folder; }

    // A device named by a link (/dev/serial/by-id/...) is locked under the
    // name of the device it leads to, as every other program locks it.
    Claim claim(const QString& devicePath);
    // Removes our lock file; one that another process has put in its place
    // is left alone.
    void release();

    // After Held: who holds the port.
    const PortHolder& holder() const { return holder_; }
    // The lock file for the last device claimed.
    const QString& path() const { return path_; }

private:
    enum class Create { Created, Exists, CannotWrite };
    enum class TakeOver {
        Won,        // our file replaced the stale one
        Again,      // the file changed or another program took it: look again
        Impossible, // it cannot be replaced here (no claim on the port either)
    };
    Create createOurs();
    TakeOver takeOverStale();
    TakeOver replaceWithOurs();
    QByteArray writeTemporary() const;

    QString folder_;
    QString path_;
    PortHolder holder_;
    bool ownsFile_ = false;
};

} // namespace zeltwin
