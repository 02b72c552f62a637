#pragma once
// A FUSE share for one test: a folder of the test (the share's other side,
// where a program on another computer would write) seen through bindfs at
// a mount point, as a practice's claim file on a shared folder is. Needs
// bindfs and /dev/fuse; where the mount fails the test skips with the
// reason (under CI it fails instead):
//
//     FuseShare share;
//     SKIP_WITHOUT_FUSE_SHARE(share);

#include "support/test_outcome.h"

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class FuseShare {
public:
    FuseShare();
    ~FuseShare();
    FuseShare(const FuseShare&) = delete;
    FuseShare& operator=(const FuseShare&) = delete;

    bool mounted() const { return mounted_; }
    const QString& whyNot() const { return whyNot_; }
    // The folder behind the share, and the share itself.
    QString backing(const QString& name = {}) const;
    QString shared(const QString& name = {}) const;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString whyNot_;
};

} // namespace testing_support

#define SKIP_WITHOUT_FUSE_SHARE(share)                                                             \
    do {                                                                                           \
        if (!(share).mounted()) SKIP_UNLESS_REQUIRED((share).whyNot().toStdString());              \
    } while (0)
