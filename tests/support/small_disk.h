#pragma once
// A disk that really fills: a tmpfs of a few kilobytes mounted for one test.
// Unlike /dev/full, which refuses every byte, it takes writes until it is
// full and then stops part-way through one, the way a real disk does.
// Mounting needs root; where it is not possible the test skips and says why.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why the disk could not be mounted (for GTEST_SKIP).
    const QString& whyNot() const { return whyNot_; }
    const QString& path() const { return path_; }
    QString file(const QString& name) const;

    // Fills the disk with a ballast file until only about `leftBytes` are free.
    bool leaveFree(qint64 leftBytes) const;
    // Frees the ballast again.
    void emptyBallast() const;
    qint64 freeBytes() const;

private:
    QTemporaryDir dir_;
    QString path_;
    bool mounted_ = false;
    QString whyNot_;
};

} // namespace testing_support

// Skips the current test when the disk is not there.
#define SKIP_WITHOUT_SMALL_DISK(disk)                                                              \
    do {                                                                                           \
        if (!(disk).mounted()) GTEST_SKIP() << (disk).whyNot().toStdString();                      \
    } while (0)
