#pragma once
// A small RAM disk (tmpfs) mounted for one test, to see what a full disk
// does: writes stop part-way, as on a real disk, unlike /dev/full. Needs
// root; where the mount fails the test skips with the reason (under CI, which
// runs as root, it fails instead):
//
//     SmallDisk disk;
//     SKIP_WITHOUT_SMALL_DISK(disk);

#include "support/test_outcome.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class SmallDisk {
public:
    static constexpr qint64 kPage = 4096;

    explicit SmallDisk(qint64 bytes = 256 * 1024);
    // Mounted over an existing folder of the test (whose files it hides).
    SmallDisk(qint64 bytes, const QString& mountPoint);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& whyNot() const { return whyNot_; }
    const QString& path() const { return path_; }
    QString file(const QString& name) const;
    // Writes a file on the disk (the test's own set-up; throws on failure).
    QString write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

    // Fills the disk with a filler file until only `pages` pages are free.
    void fillLeaving(qint64 pages) const;
    // Removes the filler.
    void makeRoom() const;
    qint64 freeBytes() const;

private:
    QTemporaryDir dir_;
    QString path_;
    bool mounted_ = false;
    QString whyNot_;
};

} // namespace testing_support

// Skips the current test, saying why, when the disk could not be mounted.
#define SKIP_WITHOUT_SMALL_DISK(disk)                                                              \
    do {                                                                                           \
        if (!(disk).mounted()) SKIP_UNLESS_REQUIRED((disk).whyNot().toStdString());                \
    } while (0)
