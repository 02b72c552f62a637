// The claim file after a good upload is cleared in place: practice software
// that keeps it open and appends to it all day must find its later claims
// in the same file, and a folder that may not be written must not matter.

#include "listing_fixture.h"
#include "support/read_only_folder.h"
#include "zeltwin/listing/listings.h"
#include "zeltwin/listing/sent_part.h"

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
        state.ClaimUploadPath = claimFile;
        state.SentBatch = sentContent(folder.read("shared/claims.txt"));
        state.UploadSucceeded = true;
        settings.setZeroByte(zeroByte);
        settings.setClaimDelete(claimDelete);
        settings.setRepMethod("NONE");
        inode = inodeOf(claimFile);
    }
    void afterSession() { Listings(services).afterSession("SEND"); }
    QString claimFile;
    ino_t inode = 0;
};

} // namespace

TEST(AfterSession, TheClaimFileStaysTheFileThePracticeSoftwareHoldsOpen)
{
    struct Case {
        const char* what;
        const char* zeroByte;
        const char* claimDelete;
        QByteArray addedDuringSession;
        const char* terminal; // what is said, nullptr: nothing
    } cases[] = {
        {"emptied", "1", "0", "", nullptr},
        {"emptied, added claims kept", "1", "0", "ADDED\r\n", "(7 bytes) were kept for the next send"},
        {"delete asked, added claims kept", "0", "1", "ADDED\r\n", "(7 bytes) were kept for the next send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SentClaimFile f(c.zeroByte, c.claimDelete);
        OpenWriter writer(f.claimFile);
        ASSERT_TRUE(writer.append(c.addedDuringSession));
        f.afterSession();
        ASSERT_TRUE(writer.append("NEXT\r\n"));
        EXPECT_EQ(f.folder.read("shared/claims.txt"), c.addedDuringSession + "NEXT\r\n");
        EXPECT_EQ(inodeOf(f.claimFile), f.inode);
        EXPECT_TRUE(f.prompter.messages.empty());
        if (c.terminal) {
            ASSERT_EQ(f.terminalLines.size(), 1);
            EXPECT_TRUE(f.terminalLines[0].contains(c.terminal)) << qPrintable(f.terminalLines[0]);
        } else {
            EXPECT_TRUE(f.terminalLines.isEmpty());
        }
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
        {"emptied", "1", "0", "", "", nullptr},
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

// Many after-session steps while another thread appends a claim through one
// open handle every millisecond: what every step cleared, followed by what
// the file holds at the end, is exactly what the writer wrote, in order.
// The writer locks each append: a writer that does not can lose a claim
// that lands between the clearing's last length check and its truncate.
TEST(SentPart, AWriterAppendingEveryMillisecondLosesAndRepeatsNothing)
{
    testing_support::TempFolder folder;
    const QString path = folder.write("claims.txt", "");
    const ino_t inode = inodeOf(path);
    std::atomic<bool> stop{false};
    QByteArray written;
    std::thread writerThread([&] {
        OpenWriter writer(path);
        for (int n = 0; !stop; ++n) {
            const QByteArray claim = QByteArray("CLAIM ") + QByteArray::number(n).rightJustified(6, '0') + "\r\n";
            if (!writer.appendLocked(claim)) break;
            written += claim;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QByteArray cleared;
    std::mt19937 random(7);
    for (int run = 0; run < 300; ++run) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray sent = file.readAll();
        file.close();
        const SentPartRemoval removal = removeSentPart(path, sentContent(sent), false);
        ASSERT_EQ(removal.outcome, SentPartRemoval::Outcome::Cleared) << qPrintable(removal.error);
        cleared += sent;
    }
    stop = true;
    writerThread.join();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray left = file.readAll();
    EXPECT_GT(written.size(), 100 * 14);
    EXPECT_TRUE(cleared + left == written) << "cleared " << cleared.size() << " + left " << left.size()
                                           << " bytes, written " << written.size() << "; first difference at "
                                           << std::mismatch(written.begin(), written.end(), (cleared + left).begin(),
                                                            (cleared + left).end()).first - written.begin();
    EXPECT_EQ(inodeOf(path), inode);
}

TEST(SentPart, LeavesAFileThatNoLongerBeginsWithWhatWasSent)
{
    testing_support::TempFolder folder;
    const QString path = folder.write("claims.txt", "CHANGED\r\nMORE\r\n");
    const struct {
        SentContent sent;
        SentPartRemoval::Outcome outcome;
    } cases[] = {
        {sentContent("SENT 1\r\n"), SentPartRemoval::Outcome::StartChanged},
        {sentContent("CHANGED\r\nMORE\r\nAND MORE\r\n"), SentPartRemoval::Outcome::StartChanged}, // longer
        {SentContent{}, SentPartRemoval::Outcome::StartChanged},                                 // nothing sent
    };
    for (const auto& c : cases) {
        EXPECT_EQ(removeSentPart(path, c.sent, true).outcome, c.outcome);
        EXPECT_EQ(folder.read("claims.txt"), "CHANGED\r\nMORE\r\n");
    }
    const SentPartRemoval missing = removeSentPart(folder.file("gone.txt"), sentContent("X"), true);
    EXPECT_EQ(missing.outcome, SentPartRemoval::Outcome::Unchanged);
    EXPECT_FALSE(missing.error.isEmpty());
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
