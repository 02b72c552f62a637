#pragma once
// The spool folder during a capture, opened once: its spool files are
// listed, taken, put back and deleted relative to the open folder, so that
// a capture of many thousand files walks the folder's path once, not for
// every file, and asks the file system nothing per file that a plain copy
// of the files would not ask, but for the rename that takes each one.
//
// A spool file is taken by renaming it to a working name, so that a file is
// never read twice nor half: a capture cut short leaves the working names,
// which no later capture reads again.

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

    // The names of the spool files ("*.SPL", any case), in name order;
    // folders, pipes and devices are left out.
    std::vector<QByteArray> spoolFileNames() const;

    struct Taken {
        int fd = -1;    // open for reading, at the start of the file
        int error = 0;  // why not: 0 when the file was passed by (not yet
                        // settled, not a regular file, taken meanwhile)
    };
    // Opens the spool file `name`, and takes it (renames it to its working
    // name) when it is a regular file that has settled.
    Taken take(const QByteArray& name) const;
    // Gives a taken file its own name back.
    void putBack(const QByteArray& name) const;
    // Deletes a taken file; the error number when it could not be.
    int remove(const QByteArray& name) const;

    // Full paths, for messages and for the runtime's error numbers.
    QString pathOf(const QByteArray& name) const;
    QString workingPathOf(const QByteArray& name) const;

private:
    QString path_;
    int fd_ = -1;
};

} // namespace zeltwin
