#pragma once
// One working program per folder: an exclusive fcntl lock on an
// open-file description (F_OFD_SETLK) of a lock file in the folder. The
// lock belongs to the open file, not to the process, so a second opener in
// the same process is refused as well; the kernel drops it when the holder
// ends, however it ends, and a network share (NFS, SMB) passes it to the
// server, so programs on other machines that work in the same folder see
// it too. The lock file stays in the folder: deleting it would let a later
// start lock a new file while the holder still works. It is created
// writable for whoever the file-creation mask lets write, so that another
// user working in the same folder can take the lock after this one.

#include <QString>

namespace platform {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on `lockFile` (created when missing). False when
    // another holds it or the file cannot be opened: errorCode() tells
    // which (EAGAIN: held by another).
    bool tryLock(const QString& lockFile);
    bool held() const { return fd_ >= 0; }
    int errorCode() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

} // namespace platform
