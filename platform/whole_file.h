#pragma once
// Files that are replaced whole: the new content is written beside the
// target under a temporary name, synced, and only then renamed over the
// target; the folder is synced after the rename. Every step's result is
// checked, so a success means the new content is on the disk as surely as
// the disk's sync says so.
// On any failure the target keeps its old content (or stays absent) and
// the temporary file is removed.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

class QCryptographicHash;
class QFile;

namespace platform {

// What went wrong: the system's error number and a text naming the file.
struct FileError {
    int code = 0;   // errno (ENOSPC for a full disk)
    QString path;   // the file the failing step worked on
    QString text;   // the system's description of `code`
};

// nullopt on success.
using FileResult = std::optional<FileError>;

// A file error in words, for a message: "<path>: <description>".
QString describe(const FileError& error);

// Who may read a new file: the user alone (a file that holds a password),
// or anyone the user's file-creation mask lets. A file that exists keeps
// its own permissions.
enum class NewFileAccess { Shared, OwnerOnly };

// Whether a file written whole must survive a power cut: a working copy
// that the program reads and removes again within the run need not be
// synced (the rename still puts it in place whole).
enum class Durability { Synced, WorkingCopy };

// Writes a file's new content in pieces, then puts it in place whole.
class WholeFileWriter {
public:
    explicit WholeFileWriter(QString target, NewFileAccess access = NewFileAccess::Shared,
                             Durability durability = Durability::Synced);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Creates the temporary file beside the target.
    FileResult open();
    // Appends bytes; after a failure every later call fails with it.
    FileResult write(QByteArrayView bytes);
    // Appends what is left of the open file `from` (`fromPath` names it in
    // errors). Without `digest` the kernel copies it where the file systems
    // let it, without passing it through the program; with one, every byte
    // passes the digest on its way.
    FileResult append(int from, const QString& fromPath, QCryptographicHash* digest = nullptr);
    // Syncs the temporary file, renames it over the target and syncs the
    // folder.
    FileResult commit();
    // Removes the temporary file; the target is untouched.
    void discard();

    // The path written to: the target, or what a symbolic link there names.
    const QString& target() const { return target_; }

private:
    FileResult fail(int code, const QString& path);

    QString target_;
    QString temporary_;
    NewFileAccess access_;
    Durability durability_;
    int fd_ = -1;
    std::optional<FileError> failed_;
};

// Replaces the whole content of `path` with `bytes`.
FileResult writeWholeFile(const QString& path, QByteArrayView bytes, NewFileAccess access = NewFileAccess::Shared);

// Copies `from` over `to` as a file replaced whole; with `offset`, only
// what follows it. `sourceDigest`, when given, receives every byte copied
// as it passes (the digest of what the copy holds, without reading
// anything twice).
FileResult copyWholeFile(const QString& from, const QString& to, QCryptographicHash* sourceDigest = nullptr,
                         qint64 offset = 0, Durability durability = Durability::Synced);

// A file as it stands: which file it is, its size and when it was last
// written. A file with the same stamp has not been replaced or written
// since (the clock's resolution is the file system's, nanoseconds here).
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = -1;  // -1: no such file
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const QString& path);

// Opens `path` for reading only when it is a regular file, in a way that
// cannot block (a FIFO or device under a file's name is refused, not
// waited on). The error number when it could not be opened or is not a
// regular file (EINVAL).
std::optional<int> openRegularFile(QFile& file, const QString& path);

// Syncs the folder that holds `path`, so that a rename, creation or
// removal in it is on the disk. `syncCall` syncs the folder's descriptor
// (fsync when empty; tests put in one that fails).
FileResult syncFolderOf(const QString& path, const std::function<int(int fd)>& syncCall = {});

// Writes all of `bytes` to an open descriptor, resuming after partial
// writes; the error number when the whole could not be written.
std::optional<int> writeAllTo(int fd, QByteArrayView bytes);

} // namespace platform
