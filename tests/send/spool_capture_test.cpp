// Print-spool capture over small fixture spool files: one claim per file
// and several, the claim markers at the beginning and the end, the
// statements' variant, the report lines, and the taking of each spool file.

#include "spool_fixture.h"
#include "support/small_disk.h"
#include "zeltwin/send/spool_capture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace send_test;

namespace {

TEST(SpoolCapture, OneClaimPerSpoolFile)
{
    CaptureHarness h;
    h.writeOld("Spool/A.SPL", claimPage("SMITH, JOHN", "ACME INSURANCE", "08/13/1999", "123.45"));
    h.writeOld("Spool/b.spl", claimPage("Doe, Jane", "Delta", "01/02/2003", "1,000.00"));
    h.writeOld("Spool/notes.txt", "not a spool file");
    h.folder.write("Report.ZLT", "an older batch|||\r\n");
    h.send();

    EXPECT_EQ(h.folder.read("ECSFILE.TXT"), "~~NEW CLAIM~~\r\n" + claimItems("SMITH, JOHN", "ACME INSURANCE", "08/13/1999", "123.45") +
                                                "~~NEW CLAIM~~\r\n" + claimItems("DOE, JANE", "DELTA", "01/02/2003", "1,000.00"));
    EXPECT_EQ(h.folder.read("Report.ZLT"),
              "SMITH, JOHN|ACME INSURANCE|08/13/1999|123.45\r\nDOE, JANE|DELTA|01/02/2003|1,000.00\r\n");
    EXPECT_EQ(h.files("Spool"), QStringList{"notes.txt"});
    EXPECT_EQ(h.window.statuses.first(), "Preparing claim file...");
    EXPECT_TRUE(h.batch.found);
    EXPECT_EQ(h.folder.read("12081427.ABC"), h.folder.read("ECSFILE.TXT"));
}

TEST(SpoolCapture, AppendsToAClaimFileThatHoldsClaims)
{
    CaptureHarness h;
    h.folder.write("ECSFILE.TXT", "~~NEW CLAIM~~\r\nearlier\r\n");
    h.folder.write("Report.ZLT", "EARLIER|P|D|1\r\n");
    h.settings.setRepMethod("NONE");
    h.writeOld("Spool/A.SPL", claimPage("SMITH", "ACME", "08/13/1999", "1.00"));
    h.send();
    EXPECT_TRUE(h.folder.read("ECSFILE.TXT").startsWith("~~NEW CLAIM~~\r\nearlier\r\n~~NEW CLAIM~~\r\n100 200\r\n"));
    EXPECT_EQ(h.folder.read("Report.ZLT"), "EARLIER|P|D|1\r\n|||\r\n") << "with no listing only the bars";
}

TEST(SpoolCapture, ClaimMarkerAtTheEndStopsTheFile)
{
    CaptureHarness h;
    h.settings.setSpoolFolder(h.folder.file("Spool") + "| M |0| M |0|end of claim|END|");
    h.writeOld("Spool/A.SPL", claimPage("FIRST", "ACME", "08/13/1999", "1.00") + crlf({"% END OF CLAIM"}) +
                                  claimPage("SECOND", "OTHER", "09/09/1999", "2.00"));
    h.send();
    EXPECT_EQ(h.folder.read("ECSFILE.TXT"), "~~NEW CLAIM~~\r\n" + claimItems("FIRST", "ACME", "08/13/1999", "1.00"));
    EXPECT_EQ(h.folder.read("Report.ZLT"), "FIRST|ACME|08/13/1999|1.00\r\n");
    EXPECT_TRUE(h.files("Spool").isEmpty());
}

TEST(SpoolCapture, SeveralClaimsPerFileWithMarkersAtTheBeginning)
{
    CaptureHarness h;
    h.settings.setSpoolClaimQty("0");
    h.settings.setSpoolFolder(h.folder.file("Spool") + "| M |0| M |0|%%Claim|BEG|");
    h.writeOld("Spool/A.SPL", crlf({"100 200 M (BEFORE ANY CLAIM) show", "%%CLAIM 1"}) +
                                  claimPage("FIRST", "ACME", "08/13/1999", "1.00") + crlf({"%%CLAIM 2"}) +
                                  claimPage("SECOND", "OTHER", "09/09/1999", "2.00"));
    h.send();
    EXPECT_EQ(h.folder.read("ECSFILE.TXT"), "~~NEW CLAIM~~\r\n" + claimItems("FIRST", "ACME", "08/13/1999", "1.00") +
                                                "~~NEW CLAIM~~\r\n" + claimItems("SECOND", "OTHER", "09/09/1999", "2.00"));
    EXPECT_EQ(h.folder.read("Report.ZLT"), "FIRST|ACME|08/13/1999|1.00\r\nSECOND|OTHER|09/09/1999|2.00\r\n");
}

TEST(SpoolCapture, StatementsTakeRoundBracketsOnly)
{
    CaptureHarness h;
    h.writeOld("Spool/S.SPL", claimPage("SMITH, JOHN", "ACME", "08/13/1999", "55.00"));
    h.send("SENDSTATE");
    EXPECT_EQ(h.folder.read("STATE.TXT"), crlf({"~~NEW CLAIM~~", "100 200", "(SMITH, JOHN)", "300 200", "(ACME)", "100 400",
                                               "(08/13/1999)"}));
    EXPECT_EQ(h.folder.read("SReport.ZLT"), "SMITH, JOHN||08/13/1999|\r\n");
    EXPECT_EQ(h.window.statuses.first(), "Preparing statement file...");
    EXPECT_EQ(h.folder.read("Backup/Statement.BAK"), h.folder.read("STATE.TXT"));
    EXPECT_FALSE(h.folder.exists("Report.ZLT"));
}

TEST(SpoolCapture, APendingLineDoesNotCarryIntoTheNextFile)
{
    CaptureHarness h;
    // The last line of A holds the index key and ends a text collection;
    // its item is taken, and nothing of A reaches B's claim.
    h.writeOld("Spool/A.SPL", crlf({"100 200 M (SMITH) show", "300 200 M (ACME) show"}));
    h.writeOld("Spool/B.SPL", crlf({"100 200 M (DOE) show", "showpage"}));
    h.send();
    EXPECT_EQ(h.folder.read("ECSFILE.TXT"),
              crlf({"~~NEW CLAIM~~", "100 200", "(SMITH)", "300 200", "(ACME)", "~~NEW CLAIM~~", "100 200", "(DOE)"}));
    EXPECT_EQ(h.folder.read("Report.ZLT"), "SMITH|ACME||\r\nDOE|||\r\n");
}

TEST(SpoolCapture, AFileStillBeingWrittenIsLeftForTheNextSend)
{
    CaptureHarness h;
    h.writeOld("Spool/A.SPL", claimPage("SMITH", "ACME", "08/13/1999", "1.00"));
    h.folder.write("Spool/B.SPL", claimPage("DOE", "DELTA", "01/02/2003", "2.00"));
    h.send();
    EXPECT_EQ(h.files("Spool"), QStringList{"B.SPL"});
    EXPECT_EQ(h.folder.read("Report.ZLT"), "SMITH|ACME|08/13/1999|1.00\r\n");
}

// A file under its working name that no capture's journal accounts for
// (another program's) is never read nor touched; a spool file whose working
// name is taken waits.
TEST(SpoolCapture, WorkingFilesNoJournalAccountsForAreLeftAlone)
{
    CaptureHarness h;
    h.writeOld("Spool/A.SPL.capturing", claimPage("EARLIER", "ACME", "08/13/1999", "1.00"));
    h.writeOld("Spool/A.SPL", claimPage("WAITING", "ACME", "08/13/1999", "2.00"));
    h.writeOld("Spool/B.SPL", claimPage("DOE", "DELTA", "01/02/2003", "3.00"));
    h.send();
    EXPECT_EQ(h.folder.read("Report.ZLT"), "DOE|DELTA|01/02/2003|3.00\r\n");
    EXPECT_EQ(h.files("Spool"), (QStringList{"A.SPL", "A.SPL.capturing"}));
}

// Closing the window during a long capture ends it between two spool
// files: what was taken is in the claim file and gone from the folder,
// the rest keeps its names for the next send. The window's events run
// now and then, not for every file.
TEST(SpoolCapture, ClosingTheWindowStopsBetweenFiles)
{
    const int spoolFiles = 300;
    const auto fill = [](CaptureHarness& h) {
        for (int i = 0; i < spoolFiles; ++i)
            h.writeOld(QStringLiteral("Spool/%1.SPL").arg(i, 3, 10, QLatin1Char('0')),
                       claimPage("PATIENT", "ACME", "08/13/1999", QByteArray::number(i).constData()));
    };
    {
        CaptureHarness h;
        fill(h);
        const long long before = h.clock.pumps();
        h.send();
        EXPECT_LT(h.clock.pumps() - before, spoolFiles / 10) << "events were let run for every file";
        EXPECT_TRUE(h.files("Spool").isEmpty());
    }
    CaptureHarness h;
    fill(h);
    h.clock.onPump([&](const QDateTime&) {
        if (QDir(h.folder.file("Spool")).entryList({"*.SPL"}, QDir::Files).size() < spoolFiles) h.state.Unloading = true;
    });
    h.send();

    const QStringList left = h.files("Spool");
    const int captured = spoolFiles - int(left.size());
    ASSERT_GT(captured, 0);
    ASSERT_LT(captured, spoolFiles);
    QByteArray report;
    for (int i = 0; i < captured; ++i) report += "PATIENT|ACME|08/13/1999|" + QByteArray::number(i) + "\r\n";
    EXPECT_EQ(h.folder.read("Report.ZLT"), report);
    EXPECT_EQ(h.folder.read("ECSFILE.TXT").count("~~NEW CLAIM~~"), captured);
    for (const QString& name : left) EXPECT_TRUE(name.endsWith(".SPL")) << qPrintable(name);
    EXPECT_TRUE(h.calls.dialled.isEmpty());
}

TEST(SpoolCapture, MissingSpoolFolderAndNoSpoolFiles)
{
    {
        CaptureHarness h;
        h.settings.setStateSpoolFolder(h.folder.file("Nowhere") + "/");
        h.send("SENDSTATE");
        EXPECT_EQ(h.prompter.messageTexts(),
                  QStringList{"The spooler folder does not exist. Please change this setting in the \"Statements\" setup options."});
        EXPECT_EQ(h.prompter.messages[0].icon, platform::Icon::None);
        EXPECT_EQ(h.window.lastStatus(), "Preparing statement file...");
        EXPECT_FALSE(h.folder.exists("STATE.TXT"));
    }
    {
        CaptureHarness h;
        h.send();
        EXPECT_EQ(h.prompter.messageTexts(), QStringList{"There are no claims to send."});
        EXPECT_FALSE(h.folder.exists("ECSFILE.TXT")) << "an empty claim file is deleted";
    }
}

// A pipe named like a spool file would hold the send for ever if it were
// opened; it is left alone and the regular spool files are captured. (A
// watchdog writes to the pipe after a while, so that a capture that did
// open it ends and the test fails instead of hanging.)
TEST(SpoolCapture, OnlyRegularSpoolFilesAreTaken)
{
    CaptureHarness h;
    h.writeOld("Spool/A.SPL", claimPage("SMITH", "ACME", "08/13/1999", "1.00"));
    const QString pipe = h.folder.file("Spool/B.SPL");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimes(QFile::encodeName(pipe).constData(), old);
    QDir().mkpath(h.folder.file("Spool/C.SPL"));

    std::atomic<bool> done = false, rescued = false;
    std::thread watchdog([&] {
        for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done) return;
        rescued = true;
        for (const QString& name : {pipe, pipe + ".capturing"}) {
            const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    });
    h.send();
    done = true;
    watchdog.join();

    EXPECT_FALSE(rescued) << "the capture waited on the pipe";
    EXPECT_EQ(h.folder.read("Report.ZLT"), "SMITH|ACME|08/13/1999|1.00\r\n");
    EXPECT_TRUE(QFileInfo(pipe).exists());
    EXPECT_TRUE(QFileInfo(h.folder.file("Spool/C.SPL")).isDir());
}

// The claim file's disk fills part-way through a claim: the claim file
// ends after the last whole claim, the report has a line for each of them
// and nothing else, the spool files not captured stay for the next send,
// and the send stops with the disk's error.
TEST(SpoolCapture, FullDiskNeverLeavesATornClaim)
{
    testing_support::SmallDisk disk;
    SKIP_WITHOUT_SMALL_DISK(disk);
    CaptureHarness h;
    h.settings.setUploadPath(disk.file("ECSFILE.TXT"));
    const int spoolFiles = 40;
    const QByteArray patient(80, 'P');
    for (int i = 0; i < spoolFiles; ++i)
        h.writeOld(QStringLiteral("Spool/%1.SPL").arg(i, 3, 10, QLatin1Char('0')),
                   claimPage(patient.constData(), "ACME", "08/13/1999", QByteArray::number(i).constData()));
    disk.fillLeaving(2); // a page for each file: the claims fill theirs first
    h.send();

    ASSERT_EQ(h.prompter.messages.size(), 1u);
    EXPECT_TRUE(h.prompter.messages[0].text.contains("Disk full")) << qPrintable(h.prompter.messages[0].text);
    const QByteArray claims = disk.read("ECSFILE.TXT");
    const QList<QByteArray> lines = disk.read("Report.ZLT").split('\n');
    const int captured = int(lines.size()) - 1;
    ASSERT_GT(captured, 0);
    ASSERT_LT(captured, spoolFiles);
    QByteArray whole;
    for (int i = 0; i < captured; ++i)
        whole += "~~NEW CLAIM~~\r\n" + claimItems(patient.constData(), "ACME", "08/13/1999", QByteArray::number(i).constData());
    EXPECT_EQ(claims, whole);
    EXPECT_EQ(h.files("Spool").size(), spoolFiles - captured);
    EXPECT_TRUE(h.calls.dialled.isEmpty());
}

// The line-level rules, on one spool file in memory.
zeltwin::SpoolFileOutput capture(const QByteArray& spool, const QString& endOfLine = "\r\n", int dataOffset = 0)
{
    zeltwin::SpoolCaptureConfig config;
    config.endOfLine = endOfLine;
    config.dataOffset = dataOffset;
    config.patient = {200, 50, 150};
    config.payer = config.date = config.total = {-1, -1, -1};
    QByteArray bytes = spool;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return zeltwin::captureSpoolFile(buffer, config);
}

TEST(SpoolCapture, TextItems)
{
    struct Case {
        const char* name;
        QByteArray spool;
        QByteArray claimLines;
        QByteArray reportLines;
    };
    const Case cases[] = {
        {"round brackets then another word", crlf({"100 200 M (SMITH) show", "end"}), crlf({"~~NEW CLAIM~~", "100 200", "(SMITH)"}),
         "SMITH|||\r\n"},
        {"two closed texts on two lines", crlf({"100 200 M (JOHN)", "(SMITH) show", "end"}),
         crlf({"~~NEW CLAIM~~", "100 200", "(JOHNSMITH)"}), "JOHNSMITH|||\r\n"},
        {"text over two lines", crlf({"100 200 M (SMITH,", "JOHN) show", "end"}), crlf({"~~NEW CLAIM~~", "100 200", "(SMITH,"}),
         "SMITH|||\r\n"},
        {"no digits before the key", crlf({"X M (SMITH) show", "end"}), crlf({"~~NEW CLAIM~~"}), "|||\r\n"},
        {"key without blank after it", crlf({"100 200 M", "(SMITH) show", "end"}), crlf({"~~NEW CLAIM~~"}), "|||\r\n"},
        {"outside the patient's place", crlf({"151 200 M (SMITH) show", "end"}), crlf({"~~NEW CLAIM~~", "151 200", "(SMITH)"}),
         "|||\r\n"},
        {"report separators in the text", crlf({"100 200 M (A|B) show", "end"}), crlf({"~~NEW CLAIM~~", "100 200", "(A|B)"}),
         "A B|||\r\n"},
    };
    for (const auto& c : cases) {
        const auto out = capture(c.spool);
        EXPECT_EQ(out.claimLines, c.claimLines) << c.name;
        EXPECT_EQ(out.reportLines, c.reportLines) << c.name;
    }
    const auto lf = capture("100 200 M (SMITH) show\nend\n", QStringLiteral("\n"));
    EXPECT_EQ(lf.claimLines, crlf({"~~NEW CLAIM~~", "100 200", "(SMITH)"}));
}

// The spool file is read in blocks of 64 KB: a line end split between two
// blocks is still one line end. The item's text is on the line after its
// position (data offset 1) and is the file's last line: an empty line made
// up between them leaves it uncollected.
TEST(SpoolCapture, LineEndsInAndAcrossBlocks)
{
    // Ends the position line's CR at the last byte of the first block.
    const QByteArray filler = QByteArray(65536 - 2 - 11 - 1, 'x') + "\r\n";
    const std::pair<const char*, QByteArray> cases[] = {
        {"CR LF", "100 200 M x\r\n(SMITH)\r\n"},
        {"CR", "100 200 M x\r(SMITH)\r"},
        {"LF", "100 200 M x\n(SMITH)\n"},
        {"CR LF across the blocks", filler + "100 200 M x\r\n(SMITH)\r\n"},
        {"CR at the end of a block", filler + "100 200 M x\r(SMITH)"},
        {"no line end at the end of the file", "100 200 M x\r\n(SMITH)"},
    };
    for (const auto& [name, spool] : cases)
        EXPECT_EQ(capture(spool, "\r\n", 1).claimLines, crlf({"~~NEW CLAIM~~", "100 200", "(SMITH)"})) << name;
}

TEST(SpoolCapture, EndOfLineSetting)
{
    const std::pair<const char*, QString> cases[] = {
        {"13 10", "\r\n"}, {"10", "\n"}, {"13  10", "\r"}, {"", "\r\n"}, {"32", "\r\n"}, {"300 10", "\n"}, {"126 126", "~~"},
    };
    for (const auto& [codes, expected] : cases) EXPECT_EQ(zeltwin::spoolEndOfLine(codes), expected) << codes;
}

} // namespace
