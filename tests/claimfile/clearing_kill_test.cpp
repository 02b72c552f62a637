// The program killed at each step that changes a file while it clears a
// confirmed batch, inside its rewrite of the file too, and between the
// host's confirmation and the clearing: the next send carries exactly the
// claims not sent yet, none twice, none torn, none lost, whatever the
// practice software appended meanwhile (the very claims just sent too).

#include "claim_file_access.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"
#include "zeltwin/claimfile/clearing.h"
#include "zeltwin/claimfile/sent_record.h"

#include <QCryptographicHash>
#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeltwin;
using namespace claimfile_tests;


namespace {

constexpr int kKilled = 77;

const QByteArray kSent = "CLAIM 1 SMITH\r\nCLAIM 2 JONES\r\n";
const QByteArray kAdded = "CLAIM 3 BROWN\r\n";  // appended during the session
const QByteArray kLater = "CLAIM 4 MILLER\r\n"; // appended after the kill

// Claims enough for a rewrite of several pieces.
QByteArray manyClaims()
{
    QByteArray claims;
    for (int n = 0; claims.size() < 150 * 1024; ++n)
        claims += "CLAIM " + QByteArray::number(100000 + n) + " ADDED DURING THE SESSION\r\n";
    return claims;
}

struct KillCase {
    const char* what;
    QByteArray added;
    bool deleteMode;
    const char* killAt;       // nullptr: killed after the confirmation, before any clearing
    const char* killAgainAt;  // a second kill in the clearing that the next start resumes
    QByteArray later = kLater;
};

// Runs the clearing in a child process that ends itself just before
// `step` ("write#2": before the second time it comes); false when the step
// was never reached.
bool clearAndDieAt(const QString& recordPath, const char* step)
{
    const QByteArray spec(step);
    const qsizetype mark = spec.indexOf('#');
    const QByteArray name = mark < 0 ? spec : spec.left(mark);
    const int nth = mark < 0 ? 1 : spec.mid(mark + 1).toInt();
    const pid_t child = ::fork();
    if (child == 0) {
        ClearingOptions options;
        int seen = 0;
        options.beforeStep = [&](const char* now) {
            if (name == now && ++seen == nth) ::_exit(kKilled);
        };
        finishClearing(recordPath, options);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
}

} // namespace

TEST(SentPart, AKillAtAnyStepLeavesTheNextSendExactlyTheUnsentClaims)
{
    const QByteArray many = manyClaims();
    const KillCase cases[] = {
        {"after the confirmation, claims added", kAdded, false, nullptr, nullptr},
        {"after the confirmation, delete mode", "", true, nullptr, nullptr},
        {"keeping the added claims in the record", kAdded, false, "record", nullptr},
        {"writing the added claims over the front", kAdded, false, "write", nullptr},
        {"inside the rewrite, after its first piece", many, false, "write#2", nullptr},
        {"inside the rewrite, after its second piece", many, false, "write#3", nullptr},
        {"zeroing the rest of the old length", kAdded, false, "zeros", nullptr},
        {"noting the zeros in the record", kAdded, false, "record#2", nullptr},
        {"cutting the file", kAdded, false, "cut", nullptr},
        {"dropping the record after the cut", kAdded, false, "drop record", nullptr},
        {"zeroing a file of sent claims only", "", false, "zeros", nullptr},
        {"cutting a file of sent claims only", "", false, "cut", nullptr},
        {"dropping the record after emptying", "", false, "drop record", nullptr},
        {"cutting before the deletion", "", true, "cut", nullptr},
        {"deleting", "", true, "unlink", nullptr},
        {"dropping the record after the deletion", "", true, "drop record", nullptr},
        {"added claims kept in delete mode, writing", kAdded, true, "write", nullptr},
        // The practice software exports the very claims just sent again.
        {"re-export after the cut", kAdded, false, "drop record", nullptr, kSent},
        {"re-export into the emptied file", "", false, "drop record", nullptr, kSent},
        {"re-export before the cut", kAdded, false, "cut", nullptr, kSent},
        {"re-export while the front is rewritten", kAdded, false, "write", nullptr, kSent},
        // The next start is killed as well while it finishes the clearing.
        {"rewrite, then its resumption killed keeping", kAdded, false, "write", "record"},
        {"rewrite, then its resumption killed writing", kAdded, false, "write", "write"},
        {"inside the rewrite, then its resumption inside it", many, false, "write#2", "write#2"},
        {"zeros, then the resumption killed cutting", kAdded, false, "zeros", "cut"},
        {"noting the zeros, then the resumption killed at its own", kAdded, false, "record#2", "zeros"},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempFolder folder;
        const QString path = folder.write("claims.txt", kSent + c.added);
        const QString recordPath = folder.file("Backup/ClaimsSent.rec");
        ASSERT_FALSE(recordBatch(recordPath, path, c.deleteMode, 0,
                                 {kSent.size(), QCryptographicHash::hash(kSent, QCryptographicHash::Sha256)}));
        if (c.killAt) {
            ASSERT_TRUE(clearAndDieAt(recordPath, c.killAt)) << "never reached " << c.killAt;
        }
        appendAsThePracticeDoes(path, c.later);
        if (c.killAgainAt) {
            ASSERT_TRUE(clearAndDieAt(recordPath, c.killAgainAt)) << "never reached " << c.killAgainAt;
        }

        // The next start (or the next send) finishes the clearing; the send
        // then takes what the file holds after any recorded part.
        const Clearing finished = finishClearing(recordPath);
        EXPECT_NE(finished.outcome, Clearing::Outcome::Failed) << qPrintable(finished.why);
        const QByteArray nextSend = readFrom(path, unsentOffset(path, recordPath));
        EXPECT_EQ(nextSend, c.added + c.later);
        EXPECT_EQ(readFrom(path, 0), c.added + c.later) << "the file holds the unsent claims alone";
        EXPECT_FALSE(QFile::exists(recordPath));
    }
}

// The rewrite resumed after a kill must keep the claims appended since in
// the record first: on a full disk (the record's too) that fails, the file
// stays as it was, and once there is room again the next try leaves the
// next send exactly the unsent claims.
TEST(SentPart, AFullDiskDuringTheWriteBackLosesNothing)
{
    testing_support::SmallDisk disk(1024 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    QByteArray added;
    for (int n = 0; added.size() < 4 * testing_support::SmallDisk::kPage; ++n)
        added += "CLAIM " + QByteArray::number(1000 + n) + " ADDED DURING THE SESSION\r\n";
    const QString path = disk.write("claims.txt", kSent + added);
    const QString recordPath = disk.file("Backup/ClaimsSent.rec");
    ASSERT_FALSE(recordBatch(recordPath, path, false, 0,
                             {kSent.size(), QCryptographicHash::hash(kSent, QCryptographicHash::Sha256)}));
    ASSERT_TRUE(clearAndDieAt(recordPath, "write"));
    appendAsThePracticeDoes(path, kLater);

    disk.fillLeaving(1);
    const Clearing full = finishClearing(recordPath);
    EXPECT_EQ(full.outcome, Clearing::Outcome::Failed);
    EXPECT_EQ(disk.read("claims.txt"), kSent + added + kLater) << "left as it was";
    EXPECT_TRUE(writeBackPending(path, recordPath)) << "no send is made from the file meanwhile";

    disk.makeRoom();
    EXPECT_EQ(finishClearing(recordPath).outcome, Clearing::Outcome::Cleared);
    EXPECT_EQ(disk.read("claims.txt"), added + kLater);
    EXPECT_FALSE(QFile::exists(recordPath));
}

// Killed while the added claims went back, and the file is then deleted or
// replaced by the practice software: those claims are nowhere else, so they
// are kept beside the record and the terminal is told where.
TEST(SentPart, ClaimsWaitingForAFileThatIsGoneAreKept)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "deleted");
        testing_support::TempFolder folder;
        const QString path = folder.write("claims.txt", kSent + kAdded);
        const QString recordPath = folder.file("Backup/ClaimsSent.rec");
        ASSERT_FALSE(recordBatch(recordPath, path, false, 0,
                                 {kSent.size(), QCryptographicHash::hash(kSent, QCryptographicHash::Sha256)}));
        ASSERT_TRUE(clearAndDieAt(recordPath, "write"));
        if (replaced) folder.write("other.txt", kLater); // made while the old file still holds its number
        QFile::remove(path);
        if (replaced) QFile::rename(folder.file("other.txt"), path);
        const Clearing c = finishClearing(recordPath);
        EXPECT_EQ(c.outcome, Clearing::Outcome::Dropped);
        EXPECT_TRUE(c.why.contains(folder.file("Backup/ClaimsSentKept.txt"))) << qPrintable(c.why);
        EXPECT_EQ(folder.read("Backup/ClaimsSentKept.txt"), kAdded);
        EXPECT_FALSE(QFile::exists(recordPath));
        if (replaced) {
            EXPECT_EQ(folder.read("claims.txt"), kLater) << "the new file is left as it is";
        }
    }
}

// A record left by an earlier version cut short in its clearing holds a
// copy of the added claims but not how far it got: a file that still
// begins with the sent part is cleared afresh; one already emptied gets
// the copy kept aside, where the terminal names it.
TEST(SentPart, ARecordOfAnEarlierVersionLosesNothing)
{
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "the file already emptied" : "the file as it was");
        testing_support::TempFolder folder;
        const QString path = folder.write("claims.txt", emptied ? kLater : kSent + kAdded + kLater);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        const QByteArray record = "zeltwin sent batches 1\nfile " + QFile::encodeName(path).toHex() + "\nidentity "
                                  + QByteArray::number(quint64(info.st_dev)) + ' ' + QByteArray::number(quint64(info.st_ino))
                                  + "\nclear empty\nsent " + QByteArray::number(kSent.size()) + ' '
                                  + QCryptographicHash::hash(kSent, QCryptographicHash::Sha256).toHex() + "\nkept\n" + kAdded;
        folder.write("Backup/ClaimsSent.rec", record);
        const Clearing c = finishClearing(folder.file("Backup/ClaimsSent.rec"));
        if (emptied) {
            EXPECT_EQ(c.outcome, Clearing::Outcome::Dropped);
            EXPECT_TRUE(c.why.contains("ClaimsSentKept.txt")) << qPrintable(c.why);
            EXPECT_EQ(folder.read("Backup/ClaimsSentKept.txt"), kAdded);
            EXPECT_EQ(folder.read("claims.txt"), kLater);
        } else {
            EXPECT_EQ(c.outcome, Clearing::Outcome::Cleared) << qPrintable(c.why);
            EXPECT_EQ(folder.read("claims.txt"), kAdded + kLater);
        }
        EXPECT_FALSE(folder.exists("Backup/ClaimsSent.rec"));
    }
}
