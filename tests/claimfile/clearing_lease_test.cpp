// The clearing when its lease does not last: the system lets a waiting
// opener in once the lease-break time is over (a stalled disk, a stopped
// process), and a program opens the file just as it is deleted.

#include "support/temp_folder.h"
#include "support/test_outcome.h"
#include "zeltwin/claimfile/clearing.h"
#include "zeltwin/claimfile/sent_record.h"

#include <QCryptographicHash>
#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace zeltwin;

namespace {

const QByteArray kSent = "CLAIM 1 SMITH\r\nCLAIM 2 JONES\r\n";
const QByteArray kAdded = "CLAIM 3 BROWN\r\n";
const QByteArray kLetIn = "CLAIM 4 MILLER\r\n";  // written by the program let in

void record(const QString& recordPath, const QString& path, bool deleteMode)
{
    ASSERT_FALSE(recordBatch(recordPath, path, deleteMode, 0,
                             {kSent.size(), QCryptographicHash::hash(kSent, QCryptographicHash::Sha256)}));
}

// The system's lease-break time, shortened for the test and put back after.
class ShortLeaseBreak {
public:
    explicit ShortLeaseBreak(int seconds)
    {
        QFile setting(kSetting);
        if (!setting.open(QIODevice::ReadWrite)) return;
        old_ = setting.readAll().trimmed();
        setting.seek(0);
        set_ = setting.write(QByteArray::number(seconds) + '\n') > 0 && setting.flush();
    }
    ~ShortLeaseBreak()
    {
        QFile setting(kSetting);
        if (set_ && setting.open(QIODevice::WriteOnly)) setting.write(old_ + '\n');
    }
    bool set() const { return set_; }

private:
    static constexpr const char* kSetting = "/proc/sys/fs/lease-break-time";
    QByteArray old_;
    bool set_ = false;
};

// Appends as practice software does: opens (waiting for any lease), writes, closes.
void appendWhenLetIn(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

} // namespace

// Stalled at each step of a change for longer than the lease-break time, a
// program waiting to append is let in. Its claim must survive: the file is
// not cut after it, and the next clearing puts it after the claims kept.
TEST(SentPart, ALeaseLostDuringAChangeLosesNoClaim)
{
    ShortLeaseBreak shortBreak(1);
    if (!shortBreak.set()) SKIP_UNLESS_REQUIRED("cannot shorten /proc/sys/fs/lease-break-time (needs root)");
    for (const char* stalledAt : {"record", "write", "zeros", "cut"}) {
        SCOPED_TRACE(stalledAt);
        testing_support::TempFolder folder;
        const QString path = folder.write("claims.txt", kSent + kAdded);
        const QString recordPath = folder.file("Backup/ClaimsSent.rec");
        record(recordPath, path, false);
        std::thread opener;
        ClearingOptions options;
        options.beforeStep = [&](const char* step) {
            if (QByteArray(step) != stalledAt || opener.joinable()) return;
            opener = std::thread(appendWhenLetIn, path, kLetIn);
            std::this_thread::sleep_for(std::chrono::milliseconds(1800));
        };
        const Clearing stalled = finishClearing(recordPath, options);
        opener.join();
        EXPECT_EQ(stalled.outcome, Clearing::Outcome::Failed) << qPrintable(stalled.why);
        EXPECT_TRUE(folder.read("claims.txt").endsWith(kLetIn)) << "the claim written meanwhile is not cut";

        const Clearing finished = finishClearing(recordPath);
        EXPECT_EQ(finished.outcome, Clearing::Outcome::Cleared) << qPrintable(finished.why);
        EXPECT_EQ(folder.read("claims.txt"), kAdded + kLetIn);
        EXPECT_FALSE(QFile::exists(recordPath));
    }
}

// A program that looked the file up just before it was deleted writes to
// the deleted file. What it wrote is put back under the name; one that
// still keeps the deleted file open when the wait is over is named, and
// what it wrote until then is put back too.
TEST(SentPart, AProgramOpeningTheFileAsItIsDeletedIsRescuedAndNamed)
{
    struct Case {
        const char* what;
        int holdsMs;       // how long it keeps the deleted file open after its claim
        int waitMs;        // how long the clearing waits for it
        bool stillOpen;    // the clearing says it still has the file open
    } cases[] = {
        {"lets go soon", 50, 3000, false},
        {"keeps it open past the wait", 1500, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempFolder folder;
        const QString path = folder.write("claims.txt", kSent);
        const QString recordPath = folder.file("Backup/ClaimsSent.rec");
        record(recordPath, path, true);
        std::thread opener;
        ClearingOptions options;
        options.lateOpenerWaitMs = c.waitMs;
        options.beforeStep = [&](const char* step) {
            if (QByteArray(step) != "unlink") return;
            // Looks the name up now, and waits at the lease for the release.
            opener = std::thread([&path, holdsMs = c.holdsMs] {
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                if (fd < 0) return;
                (void)!::write(fd, kLetIn.constData(), size_t(kLetIn.size()));
                std::this_thread::sleep_for(std::chrono::milliseconds(holdsMs));
                ::close(fd);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        const Clearing c2 = finishClearing(recordPath, options);
        opener.join();
        EXPECT_EQ(c2.outcome, Clearing::Outcome::Deleted) << qPrintable(c2.why);
        EXPECT_EQ(folder.read("claims.txt"), kLetIn) << "put back under the name";
        EXPECT_TRUE(c2.lateOpener.contains("were put back under its name")) << qPrintable(c2.lateOpener);
        EXPECT_EQ(c2.lateOpener.contains("still has the deleted file open"), c.stillOpen) << qPrintable(c2.lateOpener);
    }
}
