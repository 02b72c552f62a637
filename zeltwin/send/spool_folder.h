#pragma once
// The spool folder during a capture, opened once: its spool files are
// listed, taken, put back and deleted relative to the open folder, so that
// a capture of many thousand files walks the folder's path once, not for
// every file, and asks the file system nothing per file that a plain copy
// of the files would not ask, but for the rename that takes each one.
//
// A spool file is taken by renaming it to a working name, so that a file is
// never read twice nor half: a working name is never read again. A capture
// cut short leaves its working names; the capture's journal tells the next
// one what to do with them.

#include <QByteArray>
#include <QString>
#include <vector>

namespace zeltwin {

// Seconds a spool file must have been left alone before it is taken.
inline constexpr int kSpoolSettleSeconds = 2;

class SpoolFolder {
public:
    explicit SpoolFolder(const QString& path);
    ~SpoolFolder();
    SpoolFolder(const SpoolFolder&) = delete;
    SpoolFolder& operator=(const SpoolFolder&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

    struct Contents {
        // The spool files ("*.SPL", any case), in name order; folders,
        // pipes and devices are left out.
        std::vector<QByteArray> spoolFiles;
        // The spool files taken (under their working names), by their own
        // names, in name order.
        std::vector<QByteArray> takenFiles;
    };
    Contents contents() const;

    struct Taken {
        int fd = -1;    // open for reading, at the start of the file
        int error = 0;  // why not: 0 when the file was passed by (not yet
                        // settled, not a regular file, taken meanwhile)
    };
    // Opens the spool file `name`, and takes it (renames it to its working
    // name) when it is a regular file that has settled.
    Taken take(const QByteArray& name) const;
    // Gives a taken file a spool file's name back, never over another file:
    // its own, or when a new spool file has that meanwhile, the first free
    // "<name>~<n>.SPL". The name it has now; empty when it could not be
    // given one (it keeps its working name; errno tells why).
    QByteArray putBack(const QByteArray& name) const;
    // Deletes a taken file; the error number when it could not be.
    int remove(const QByteArray& name) const;
    // Puts the names given and taken on the disk; the error number when the
    // folder could not be synced.
    int sync() const;

    // Full paths, for messages and for the runtime's error numbers.
    QString pathOf(const QByteArray& name) const;
    QString workingPathOf(const QByteArray& name) const;

private:
    QString path_;
    int fd_ = -1;
};

} // namespace zeltwin
