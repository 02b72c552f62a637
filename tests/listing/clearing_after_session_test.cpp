// The claim file after a good upload is cleared in place: practice software
// that keeps it open and appends to it all day must find its later claims
// in the same file, and a folder that may not be written must not matter.

#include "listing_fixture.h"
#include "support/read_only_folder.h"
#include "zeltwin/listing/listings.h"
#include "zeltwin/claimfile/clearing.h"
#include "zeltwin/claimfile/sent_record.h"
#include "zeltwin/claimfile/upload_mark.h"
#include "zeltwin/send/capture_journal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zeltwin::listing;
using listing_tests::ListingFixture;

namespace {

SentContent sentContent(const QByteArray& bytes)
{
    return {bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A writer that holds the file open for appending, as practice software does.
class OpenWriter {
public:
    explicit OpenWriter(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC))
    {
    }
    ~OpenWriter() { ::close(fd_); }
    bool append(const QByteArray& bytes) const
    {
        return ::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // An append under a lock of the whole file, as programs do that lock
    // what they write.
    bool appendLocked(const QByteArray& bytes) const
    {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd_, F_OFD_SETLKW, &whole) != 0) return false;
        const bool written = append(bytes);
        whole.l_type = F_UNLCK;
        return ::fcntl(fd_, F_OFD_SETLK, &whole) == 0 && written;
    }

private:
    int fd_;
};

// A claim file in a folder of its own beside the program folder, sent whole.
struct SentClaimFile : ListingFixture {
    explicit SentClaimFile(const char* zeroByte, const char* claimDelete)
    {
        claimFile = folder.write("shared/claims.txt", "SENT 1\r\nSENT 2\r\n");
        batch.claimUploadPath = claimFile;
        batch.sent = sentContent(folder.read("shared/claims.txt"));
        outcome.uploadSucceeded = true;
        settings.setZeroByte(zeroByte);
        settings.setClaimDelete(claimDelete);
        settings.setRepMethod("NONE");
        inode = inodeOf(claimFile);
    }
    void afterSession() { Listings(services).afterSession("SEND", batch, outcome); }
    QString claimFile;
    PreparedBatch batch;
    SessionOutcome outcome;
    ino_t inode = 0;
};

} // namespace

// Claims added during the session stay, at the front of the same file; the
// terminal says what was removed and what was kept.
TEST(AfterSession, ClearsOnlyTheSentClaimsAndSaysWhatWasKept)
{
    struct Case {
        const char* what;
        const char* zeroByte;
        const char* claimDelete;
        QByteArray addedDuringSession;
        const char* terminal;
    } cases[] = {
        {"emptied", "1", "0", "", "The sent claims (16 bytes) were removed from "},
        {"emptied, added claims kept", "1", "0", "ADDED\r\n", "(7 bytes) were kept for the next send"},
        {"deleted", "0", "1", "", "held only the sent claims (16 bytes) and was deleted"},
        {"delete asked, added claims kept", "0", "1", "ADDED\r\n", "(7 bytes) were kept for the next send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SentClaimFile f(c.zeroByte, c.claimDelete);
        ASSERT_TRUE(OpenWriter(f.claimFile).append(c.addedDuringSession));
        f.afterSession();
        if (QByteArray(c.what) == "deleted") {
            EXPECT_FALSE(QFile::exists(f.claimFile));
        } else {
            EXPECT_EQ(f.folder.read("shared/claims.txt"), c.addedDuringSession);
            EXPECT_EQ(inodeOf(f.claimFile), f.inode);
        }
        EXPECT_TRUE(f.prompter.messages.empty());
        ASSERT_EQ(f.terminalLines.size(), 1);
        EXPECT_TRUE(f.terminalLines[0].contains(c.terminal)) << qPrintable(f.terminalLines[0]);
        EXPECT_FALSE(f.folder.exists("Backup/ClaimsSent.rec")) << "the record goes once the file is cleared";
    }
}

// Practice software that keeps the file open may write to it at any moment:
// the sent claims stay in it (never deleted under it, never cut while it
// writes), are not sent again, and go once the file is free.
TEST(AfterSession, AFileHeldOpenKeepsItsSentPartUntilItIsFree)
{
    for (const char* claimDelete : {"0", "1"}) {
        SCOPED_TRACE(claimDelete);
        SentClaimFile f(claimDelete[0] == '1' ? "0" : "1", claimDelete);
        auto writer = std::make_unique<OpenWriter>(f.claimFile);
        ASSERT_TRUE(writer->append("ADDED\r\n"));
        f.afterSession();
        EXPECT_EQ(f.folder.read("shared/claims.txt"), "SENT 1\r\nSENT 2\r\nADDED\r\n");
        ASSERT_EQ(f.terminalLines.size(), 1);
        EXPECT_TRUE(f.terminalLines[0].contains("The sent claims (16 bytes) stay in ")) << qPrintable(f.terminalLines[0]);
        EXPECT_TRUE(f.terminalLines[0].contains("another program has it open")) << qPrintable(f.terminalLines[0]);
        EXPECT_EQ(zeltwin::unsentOffset(f.claimFile, f.folder.file("Backup/ClaimsSent.rec")), 16)
            << "the next send starts after them";

        ASSERT_TRUE(writer->append("NEXT\r\n"));
        writer.reset();
        Listings(f.services).finishEarlierClearings();
        EXPECT_EQ(f.folder.read("shared/claims.txt"), "ADDED\r\nNEXT\r\n");
        EXPECT_EQ(inodeOf(f.claimFile), f.inode);
        ASSERT_EQ(f.terminalLines.size(), 2);
        EXPECT_TRUE(f.terminalLines[1].contains("(13 bytes) were kept for the next send")) << qPrintable(f.terminalLines[1]);
    }
}

// The session could not record the confirmed batch, so the note of the
// upload under way stayed; once the step after the session has recorded
// it, the record takes over and the next send no longer asks.
TEST(AfterSession, TheRecordTakesOverFromTheNoteOfTheUpload)
{
    SentClaimFile f("1", "0");
    const QString mark = zeltwin::uploadMarkPath(f.folder.file("Backup"), false);
    ASSERT_FALSE(zeltwin::writeUploadMark(mark, {f.claimFile, 16, {}}));
    f.afterSession();
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_EQ(f.folder.read("shared/claims.txt"), "");
}

// A print-spool capture into the claim file was cut short: the next capture
// cuts what it added back out at the size the file had when it began, so no
// clearing may move the file's content before then. A committed capture, or
// one into another file, does not hold the clearing up.
TEST(AfterSession, AClearingWaitsForACaptureCutShortOnTheFile)
{
    struct Case {
        const char* what;
        bool committed;
        bool intoThisFile;
        QByteArray left;  // the file after the clearing
    } cases[] = {
        {"cut short", false, true, "SENT 1\r\nSENT 2\r\nCAPTURED\r\n"},
        {"committed", true, true, "CAPTURED\r\n"},
        {"into another file", false, false, "CAPTURED\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SentClaimFile f("1", "0");
        ASSERT_FALSE(zeltwin::recordBatch(f.folder.file("Backup/ClaimsSent.rec"), f.claimFile, false, 0,
                                          {16, f.batch.sent.sha256}));
        zeltwin::CaptureJournal journal;
        journal.claimPath = c.intoThisFile ? f.claimFile : f.folder.write("other/claims.txt", "");
        journal.claimSize = 16;
        journal.reportPath = f.folder.write("shared/Report.ZLT", "");
        journal.spoolFolder = f.folder.file("Spool");
        zeltwin::JournalFile file(zeltwin::captureJournalPath(f.services.programFolder));
        ASSERT_FALSE(file.start(journal));
        if (c.committed) {
            ASSERT_FALSE(file.commit({}));
        }
        ASSERT_TRUE(OpenWriter(f.claimFile).append("CAPTURED\r\n"));
        Listings(f.services).finishEarlierClearings();
        EXPECT_EQ(f.folder.read("shared/claims.txt"), c.left);
        EXPECT_EQ(f.folder.exists("Backup/ClaimsSent.rec"), c.left.startsWith("SENT"));
    }
}

// A shared practice folder: the claim file may be written, its folder not.
TEST(AfterSession, ClearsTheClaimFileInAFolderThatMayNotBeWritten)
{
    struct Case {
        const char* what;
        const char* zeroByte;
        const char* claimDelete;
        QByteArray addedDuringSession;
        QByteArray expected;
        const char* terminal;
    } cases[] = {
        {"emptied", "1", "0", "", "", "were removed from"},
        {"emptied, added claims kept", "1", "0", "ADDED\r\n", "ADDED\r\n", "were kept for the next send"},
        {"delete refused, emptied instead", "0", "1", "", "", "could not be deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SentClaimFile f(c.zeroByte, c.claimDelete);
        OpenWriter(f.claimFile).append(c.addedDuringSession);
        {
            testing_support::ReadOnlyFolder readOnly(f.folder.file("shared"));
            ASSERT_FALSE(QFile(f.folder.file("shared/probe")).open(QIODevice::WriteOnly));
            f.afterSession();
        }
        EXPECT_EQ(f.folder.read("shared/claims.txt"), c.expected);
        EXPECT_EQ(inodeOf(f.claimFile), f.inode);
        EXPECT_TRUE(f.prompter.messages.empty()) << qPrintable(f.prompter.messageTexts().join('|'));
        if (c.terminal) {
            ASSERT_EQ(f.terminalLines.size(), 1);
            EXPECT_TRUE(f.terminalLines[0].contains(c.terminal)) << qPrintable(f.terminalLines[0]);
            // A refusal is said in the system's own words, in the user's language.
            if (QByteArray(c.terminal).contains("could not be deleted")) {
                EXPECT_TRUE(f.terminalLines[0].contains(QString::fromLocal8Bit(std::strerror(EACCES))))
                    << qPrintable(f.terminalLines[0]);
            }
        } else {
            EXPECT_TRUE(f.terminalLines.isEmpty()) << qPrintable(f.terminalLines.join('|'));
        }
    }
}

// The listing after a send is printed from a copy of the sent file; when
// that copy cannot be made, the terminal says so instead of nothing.
TEST(AfterSession, AReportCopyThatCannotBeMadeIsSaid)
{
    SentClaimFile f("1", "0");
    f.settings.setRepMethod("LIST");
    QDir(f.folder.path()).mkdir("RptFile.TMP"); // a folder where the copy goes
    f.afterSession();
    EXPECT_TRUE(f.printer.documents.empty());
    ASSERT_GE(f.terminalLines.size(), 1);
    EXPECT_TRUE(f.terminalLines[0].startsWith("The listing of the sent claims was not printed: the copy "))
        << qPrintable(f.terminalLines[0]);
    EXPECT_TRUE(f.terminalLines[0].contains("RptFile.TMP"));
    EXPECT_EQ(f.folder.read("shared/claims.txt"), "");
}
