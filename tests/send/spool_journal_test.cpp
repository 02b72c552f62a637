// A capture of print-spool files cut short and the capture after it: the
// program is killed (a child process here, killed at each moment a kill
// could fall), and the next capture must leave every claim in the batch
// exactly once and whole, and tell the user what it put in order. A journal
// that cannot be written stops the capture without losing anything.

#include "spool_fixture.h"
#include "support/small_disk.h"
#include "zeltwin/send/capture_journal.h"
#include "zeltwin/send/spool_capture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace send_test;
using zeltwin::CaptureMoment;

namespace {

const QByteArray kEarlierClaims = "~~NEW CLAIM~~\r\n100 200\r\n(EARLIER)\r\n";
const QByteArray kEarlierReport = "EARLIER|||\r\n";

// The capture step alone, on the harness's settings, in `programFolder`.
void captureStep(CaptureHarness& h, const QString& programFolder, const zeltwin::CaptureWatcher& watcher = {})
{
    zeltwin::SendServices services{h.settings,  h.state,    h.window,
                                   h.calls,     h.prompter, h.clock,
                                   h.launcher,  platform::ProgramFolder(programFolder), h.commandLine};
    zeltwin::SendRun run(services);
    run.mode = QStringLiteral("SEND");
    run.listing = true;
    zeltwin::captureSpoolFiles(run, zeltwin::claimBatch(h.settings), watcher);
}

// Runs the capture step in a child process that is killed the `nth` time
// the capture reaches `moment`; true when it was killed there.
bool captureKilledAt(CaptureHarness& h, CaptureMoment moment, int nth)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int reached = 0;
        try {
            captureStep(h, h.folder.path(), [&](CaptureMoment now) {
                if (now == moment && ++reached == nth) ::kill(::getpid(), SIGKILL);
            });
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Spool files "000.SPL" on, one claim each (the total is the file's
// number). The first `large` carry so many lines that they are written as
// one block before the next file is taken.
void fillSpoolFolder(const CaptureHarness& h, int files, int large = 0)
{
    const QByteArray detail = "100 600 M (" + QByteArray(100, 'D') + ") show\r\n";
    for (int i = 0; i < files; ++i) {
        QByteArray page = claimPage("PATIENT", "ACME", "08/13/1999", QByteArray::number(i).constData());
        if (i < large) page += detail.repeated(1000);
        h.writeOld(QStringLiteral("Spool/%1.SPL").arg(i, 3, 10, QLatin1Char('0')), page);
    }
}

// A batch that holds an earlier claim, and the spool files.
void prepare(CaptureHarness& h, int files, int large = 0)
{
    h.folder.write("ECSFILE.TXT", kEarlierClaims);
    h.folder.write("Report.ZLT", kEarlierReport);
    fillSpoolFolder(h, files, large);
}

// What one capture of the same spool files, never cut short, makes of them.
struct CleanBatch {
    QByteArray claims, report;
};
CleanBatch cleanBatch(int files, int large = 0)
{
    CaptureHarness h;
    prepare(h, files, large);
    captureStep(h, h.folder.path());
    return {h.folder.read("ECSFILE.TXT"), h.folder.read("Report.ZLT")};
}

QStringList toldAfterCutShort(const CaptureHarness& h)
{
    QStringList texts;
    for (const QString& text : h.prompter.messageTexts())
        if (text.contains("cut short")) texts << text;
    return texts;
}

qint64 journalSize(const QString& programFolder)
{
    return QFileInfo(zeltwin::captureJournalPath(platform::ProgramFolder(programFolder))).size();
}

// The batch holds every claim once, as a capture never cut short makes it;
// only the other program's file is left in the spool folder.
void expectEveryClaimOnce(const CaptureHarness& h, const CleanBatch& clean)
{
    EXPECT_EQ(h.folder.read("ECSFILE.TXT"), clean.claims);
    EXPECT_EQ(h.folder.read("Report.ZLT"), clean.report);
    EXPECT_EQ(h.files("Spool"), QStringList{"OTHER.SPL.capturing"});
    EXPECT_EQ(journalSize(h.folder.path()), 0);
}

TEST(SpoolCaptureJournal, ACaptureKilledAnywhereLeavesEveryClaimOnceAfterTheNext)
{
    constexpr int kFiles = 7, kLarge = 3;
    struct Case {
        const char* name;
        CaptureMoment moment;
        int nth;
        // What the next capture tells it did.
        bool cutBack;
        int putBack;
        int deleted;
    };
    const Case cases[] = {
        {"once the journal is written", CaptureMoment::JournalWritten, 1, false, 0, 0},
        {"after taking the first file", CaptureMoment::FileTaken, 1, false, 1, 0},
        {"after a block of lines is written", CaptureMoment::LinesWritten, 1, true, kLarge, 0},
        {"after taking files past the block", CaptureMoment::FileTaken, 5, true, 5, 0},
        {"after the last lines are written", CaptureMoment::LinesWritten, 2, true, kFiles, 0},
        {"after the batch is synced", CaptureMoment::BatchSynced, 1, true, kFiles, 0},
        {"after the commit mark", CaptureMoment::Committed, 1, false, 0, kFiles},
        {"amid the deletions", CaptureMoment::FileDeleted, 3, false, 0, kFiles - 3},
        {"after the last deletion", CaptureMoment::FileDeleted, kFiles, false, 0, 0},
    };
    const CleanBatch clean = cleanBatch(kFiles, kLarge);
    ASSERT_EQ(clean.report.count('\n'), kFiles + 1);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureHarness h;
        prepare(h, kFiles, kLarge);
        // Another program's file under a working name: no journal is about it.
        h.writeOld("Spool/OTHER.SPL.capturing", claimPage("OTHER", "ACME", "08/13/1999", "9.99"));
        ASSERT_TRUE(captureKilledAt(h, c.moment, c.nth)) << "the capture never got there";

        captureStep(h, h.folder.path());
        expectEveryClaimOnce(h, clean);

        const QStringList told = toldAfterCutShort(h);
        if (!c.cutBack && c.putBack == 0 && c.deleted == 0) {
            EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join("\n"));
            continue;
        }
        ASSERT_EQ(told.size(), 1);
        const QString& text = told[0];
        EXPECT_EQ(text.contains("taken out again"), c.cutBack) << qPrintable(text);
        EXPECT_EQ(text.contains(QString("to be captured now: %1.").arg(c.putBack)), c.putBack > 0) << qPrintable(text);
        EXPECT_EQ(text.contains(QString("deleted now: %1.").arg(c.deleted)), c.deleted > 0) << qPrintable(text);
        EXPECT_FALSE(text.contains("captured now") && c.putBack == 0) << qPrintable(text);
    }
}

// The capture that puts in order what a killed one left is killed in turn,
// amid the files left: the one after it finishes the work.
TEST(SpoolCaptureJournal, APuttingInOrderKilledInTurnIsFinishedByTheNext)
{
    constexpr int kFiles = 7;
    struct Case {
        const char* name;
        CaptureMoment firstKill;
        int nth;
    };
    const Case cases[] = {
        {"putting back", CaptureMoment::LinesWritten, 1},
        {"deleting", CaptureMoment::Committed, 1},
    };
    const CleanBatch clean = cleanBatch(kFiles);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureHarness h;
        prepare(h, kFiles);
        h.writeOld("Spool/OTHER.SPL.capturing", claimPage("OTHER", "ACME", "08/13/1999", "9.99"));
        ASSERT_TRUE(captureKilledAt(h, c.firstKill, c.nth));
        ASSERT_TRUE(captureKilledAt(h, CaptureMoment::LeftFileDone, 3));

        captureStep(h, h.folder.path());
        expectEveryClaimOnce(h, clean);
    }
}

// A new spool file has taken the name of one the killed capture had taken:
// neither replaces the other, and both claims go once.
TEST(SpoolCaptureJournal, AFileTakenComesBackUnderANewNameWhenItsOwnIsTaken)
{
    CaptureHarness h;
    prepare(h, 3);
    ASSERT_TRUE(captureKilledAt(h, CaptureMoment::FileTaken, 2));
    h.writeOld("Spool/000.SPL", claimPage("NEW", "ACME", "08/13/1999", "99"));

    captureStep(h, h.folder.path());
    EXPECT_EQ(h.folder.read("Report.ZLT"), kEarlierReport + "NEW|ACME|08/13/1999|99\r\n"
                                                            "PATIENT|ACME|08/13/1999|0\r\n"
                                                            "PATIENT|ACME|08/13/1999|1\r\n"
                                                            "PATIENT|ACME|08/13/1999|2\r\n");
    EXPECT_TRUE(h.files("Spool").isEmpty());
    const QStringList told = toldAfterCutShort(h);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("000.SPL as 000~1.SPL")) << qPrintable(told[0]);
}

// The program folder's disk is full when the journal is started, or when
// it is to be marked committed: the capture stops with the disk's error,
// the batch is as it was and every spool file keeps its name; once there is
// room the next capture takes them all, once.
TEST(SpoolCaptureJournal, AJournalThatCannotBeWrittenLosesNothing)
{
    struct Case {
        const char* name;
        qint64 pagesLeft;
        int files; // enough for a commit mark longer than the page left
    };
    const Case cases[] = {
        {"start", 0, 3},
        {"commit mark", 1, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureHarness h;
        const QString programFolder = h.folder.file("Program");
        QDir().mkpath(programFolder);
        testing_support::SmallDisk disk(64 * 1024, programFolder);
        SKIP_WITHOUT_SMALL_DISK(disk);
        prepare(h, c.files);
        const QStringList spoolFiles = h.files("Spool");
        disk.fillLeaving(c.pagesLeft);

        try {
            captureStep(h, programFolder);
            ADD_FAILURE() << "the capture went on without its journal";
        } catch (const zeltwin::SendFault& fault) {
            EXPECT_EQ(fault.error.number, 61) << qPrintable(fault.error.description);
            EXPECT_TRUE(fault.context.contains("SpoolCapture.jnl")) << qPrintable(fault.context);
        }
        EXPECT_EQ(h.folder.read("ECSFILE.TXT"), kEarlierClaims);
        EXPECT_EQ(h.folder.read("Report.ZLT"), kEarlierReport);
        EXPECT_EQ(h.files("Spool"), spoolFiles);

        disk.makeRoom();
        captureStep(h, programFolder);
        const CleanBatch clean = cleanBatch(c.files);
        EXPECT_EQ(h.folder.read("ECSFILE.TXT"), clean.claims);
        EXPECT_EQ(h.folder.read("Report.ZLT"), clean.report);
        EXPECT_TRUE(h.files("Spool").isEmpty());
        EXPECT_TRUE(toldAfterCutShort(h).isEmpty());
    }
}

// A journal that is not what a capture writes: one whose start record never
// reached the disk whole means nothing was taken, and the capture goes on;
// anything else stops the capture with a message, touching nothing (a name
// in it that would reach outside the spool folder included).
TEST(SpoolCaptureJournal, AJournalThatMakesNoSenseTouchesNothing)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool captures;
    };
    const Case cases[] = {
        {"start record cut short", "ZeltWin spool capture journal 1\nclaims 0 %2Ftmp%2Fx\nrep", true},
        {"empty", "", true},
        {"unknown first line", "some other file\nstarted\n", false},
        {"size not a number", "ZeltWin spool capture journal 1\nclaims x %2Fa\nreport 0 %2Fb\nspool %2Fc\nstarted\n", false},
        {"name that is a path",
         "ZeltWin spool capture journal 1\nclaims 0 %2Fa\nreport 0 %2Fb\nspool %2Fc\nearlier ..%2FX.SPL\nstarted\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureHarness h;
        prepare(h, 2);
        const QString journal = zeltwin::captureJournalPath(platform::ProgramFolder(h.folder.path()));
        h.folder.write(QFileInfo(journal).fileName(), c.text);

        captureStep(h, h.folder.path());
        if (c.captures) {
            EXPECT_TRUE(h.files("Spool").isEmpty());
            EXPECT_TRUE(h.prompter.messageTexts().isEmpty()) << qPrintable(h.prompter.messageTexts().join("\n"));
            continue;
        }
        EXPECT_EQ(h.files("Spool"), (QStringList{"000.SPL", "001.SPL"}));
        EXPECT_EQ(h.folder.read("ECSFILE.TXT"), kEarlierClaims);
        EXPECT_EQ(h.folder.read(QFileInfo(journal).fileName()), c.text);
        ASSERT_EQ(h.prompter.messages.size(), 1u);
        EXPECT_TRUE(h.prompter.messages[0].text.contains(journal)) << qPrintable(h.prompter.messages[0].text);
    }
}

} // namespace
