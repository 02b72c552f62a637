// The claim list window's logic, driven tick by tick while the test plays
// the extractor: it answers the marker files by writing and deleting them
// in the working folder.
#include "front_end_fixture.h"
#include "qdecp/system_formats.h"
#include "support/small_disk.h"

#include <QDir>
#include <gtest/gtest.h>

using qdecp::ClaimListController;
using qdecp::Control;
using qdecp::Timer;
namespace status = qdecp::status;

namespace {

// Three list lines, each holding a date, a description, a third field and the claim key. The
// second line has a fifth field. After import the third field shows as Unprocessed, and selection
// writes out the keys 101, 102 and 103.
const QByteArray kBatch = "03/01/2026\tPrim Dent Ins. Smith, Ann ( Delta )\t1\t101\r\n"
                          "03/02/2026\tPre-estimate   Jones, Bob ( Aetna )\t1\t102\textra\r\n"
                          "03/02/2026\tPrim Dent Ins. Lee, Cy ( Cigna )\t1\t103\r\n";

// Builds one FrontEnd and one controller on it. It counts every closeRequested signal so that
// tests can check the window asked to close exactly once.
class ClaimList : public testing::Test {
protected:
    ClaimList()
    {
        QObject::connect(&controller, &ClaimListController::closeRequested, [this] { ++closeRequests; });
    }

    // Configured, extractor present, list requested.
    void startRequesting(const QString& retrieve = QString())
    {
        // The extractor is installed before formLoad, because a load that finds none stops at
        // kNoExtractor without asking for the list.
        fe.configure(fe.workFolder, retrieve);
        fe.installExtractor();
        controller.formLoad();
    }

    // Through the list request to the choosing state with kBatch.
    void startChoosing()
    {
        startRequesting();
        fe.putWork(QStringLiteral("batch.txt"), kBatch);
        controller.timerTick(Timer::tmrGetClaims);
        // actfile.txt is removed after the tick, so later checks of it see only what the
        // controller writes next.
        QFile::remove(fe.workFolder + QStringLiteral("/actfile.txt")); // the extractor is done with it
    }

    // The enabled controls, in a fixed order, for compact comparisons.
    std::vector<Control> enabledControls() const
    {
        std::vector<Control> on;
        // Walks every Control index below kControlCount, so the result lists the enabled controls
        // in enum order and compares as a whole vector.
        for (int i = 0; i < qdecp::kControlCount; ++i)
            if (controller.isEnabled(static_cast<Control>(i))) on.push_back(static_cast<Control>(i));
        return on;
    }

    std::vector<Timer> runningTimers() const
    {
        std::vector<Timer> on;
        for (int i = 0; i < qdecp::kTimerCount; ++i)
            if (controller.isRunning(static_cast<Timer>(i))) on.push_back(static_cast<Timer>(i));
        return on;
    }

    // Status lines stamp the fixture clock's time in the system format, so the expected text is
    // built the same way.
    QString timeNow() const { return qdecp::systemTime(fe.clock.now().time()); }
    // What every wait adds: the program it waits for and where.
    QString waitingForExtractor() const { return QStringLiteral("  Waiting for qddata in ") + fe.workFolder + "."; }

    qdecp_test::FrontEnd fe;
    // Declared after fe, so fe is built first and its state, settings, reporter and clock exist
    // when the controller takes them.
    ClaimListController controller{fe.state, fe.settings, fe.reporter, fe.clock};
    int closeRequests = 0;
};

// ---------------------------------------------------------------- load

TEST_F(ClaimList, LoadWithExtractorAsksForTheList)
{
    fe.putWork(QStringLiteral("cancel.txt"), "x\r\n"); // stale
    // formLoad removes a cancel.txt left from before and writes the list request as "r" with CRLF,
    // directly and not through acttemp.txt.
    startRequesting();
    EXPECT_FALSE(fe.workHas(QStringLiteral("cancel.txt")));
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n"));
    EXPECT_FALSE(fe.workHas(QStringLiteral("acttemp.txt")));
    EXPECT_EQ(controller.statusText(), status::kGettingList);
    // While the list is awaited, Cancel is the only enabled control and the list timer is the only
    // one running.
    EXPECT_EQ(enabledControls(), std::vector<Control>{Control::cmdCancel});
    EXPECT_EQ(runningTimers(), std::vector<Timer>{Timer::tmrGetClaims});
    EXPECT_TRUE(fe.prompter.messages.empty());
}

TEST_F(ClaimList, LoadIsBlockedByWhatIsMissingOrWaiting)
{
    struct Case {
        const char* what;
        bool configured;
        bool extractor;
        QByteArray previousBatch; // null: none in the program folder
        QString expectedStatus; // how the status begins
        const char* then;       // what it says after that: where it looked, what to do
        bool asks;
    };
    // previousBatch is written as ECSFILE.TXT in the program folder. Non-empty text blocks the
    // request, an empty file does not, and a null array writes no file at all.
    const Case cases[] = {
        {"batch waiting to be sent", true, true, "claims", status::kPreviousBatch, "", false},
        {"emptied batch is no batch", true, true, "", status::kGettingList, "", true},
        {"no extractor", true, false, QByteArray(), status::kNoExtractor,
         " qddata was not found in WORK: put qddata there, or choose the folder where it runs under Configuration.",
         false},
        {"not configured", false, true, QByteArray(), status::kNoExtractor,
         " No working folder is set: choose the folder where qddata runs under Configuration.", false},
    };
    for (const Case& c : cases) {
        // Each case builds its own FrontEnd and controller, so folders and settings do not carry
        // over from one case to the next.
        qdecp_test::FrontEnd env;
        ClaimListController load(env.state, env.settings, env.reporter, env.clock);
        if (c.configured) env.configure(env.workFolder);
        if (c.extractor) env.installExtractor();
        if (!c.previousBatch.isNull()) env.putProg(QStringLiteral("ECSFILE.TXT"), c.previousBatch);
        load.formLoad();
        EXPECT_EQ(load.statusText().toStdString(),
                  (c.expectedStatus + QString::fromLatin1(c.then).replace(QStringLiteral("WORK"), env.workFolder))
                      .toStdString())
            << c.what;
        EXPECT_EQ(env.workHas(QStringLiteral("actfile.txt")), c.asks) << c.what;
        // When no request is made, Configuration and Quit stay usable, but Get Claims and its
        // timer stay off.
        if (!c.asks) {
            EXPECT_TRUE(load.isEnabled(Control::cmdConfig) && load.isEnabled(Control::cmdQuit)) << c.what;
            EXPECT_FALSE(load.isEnabled(Control::cmdGetClaims)) << c.what;
            EXPECT_FALSE(load.isRunning(Timer::tmrGetClaims)) << c.what;
        }
    }
}

TEST_F(ClaimList, EmptyWorkingFolderWritesNoMarkerAnywhere)
{
    // An empty setting would otherwise name files relative to wherever the
    // program runs (the root folder, on the old system).
    const QString saved = QDir::currentPath();
    testing_support::TempFolder elsewhere;
    // The current directory is moved to an empty temporary folder, so any marker written relative
    // to it would show up there. It is restored before that folder is checked.
    QDir::setCurrent(elsewhere.path());
    fe.configure(QString());
    controller.formLoad();
    EXPECT_TRUE(controller.statusText().startsWith(status::kNoExtractor));
    // Quit normally leaves cancel.txt. With no folder set it must write nowhere, yet still ask to
    // close the window.
    controller.cmdQuitClick();
    QDir::setCurrent(saved);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(closeRequests, 1);
}

// ---------------------------------------------------------------- claim list

TEST_F(ClaimList, WorkingFolderIsFoundWhateverTheCaseItIsTypedIn)
{
    // The folder is configured in upper case. The request must still land in the real lower-case
    // folder.
    fe.configure(fe.workFolder.toUpper());
    fe.installExtractor();
    controller.formLoad();
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n"));
}

// The README writes the folder as a shell would: "~" is the home folder.
TEST_F(ClaimList, WorkingFolderTypedWithATildeIsFoundInTheHomeFolder)
{
    const QByteArray home = qgetenv("HOME");
    // HOME is pointed at the fixture root and restored before the last check. Only a leading "~"
    // is expanded, so a tilde in the middle of a path stays as typed.
    qputenv("HOME", fe.root.path().toUtf8());
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("~/work"), fe.workFolder},
        {QStringLiteral("~"), fe.root.path()},
        {QStringLiteral("/x/~/work"), QStringLiteral("/x/~/work")},
    };
    for (const auto& [typed, folder] : cases) {
        qdecp_test::FrontEnd env;
        ClaimListController c(env.state, env.settings, env.reporter, env.clock);
        env.configure(typed);
        c.formLoad();
        // After formLoad, sWorkDir holds the resolved folder.
        EXPECT_EQ(env.state.sWorkDir.toStdString(), folder.toStdString()) << typed.toStdString();
    }
    fe.configure(QStringLiteral("~/work"));
    fe.installExtractor();
    controller.formLoad();
    qputenv("HOME", home);
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n"));
}

TEST_F(ClaimList, RetrieveOneAloneAsksForEstimates)
{
    // Only a value that reads 1 once spaces are trimmed asks for estimates ("p"). 0, 2, empty and
    // 01 all ask for the list ("r").
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("1"), "p\r\n"}, {QStringLiteral("0"), "r\r\n"}, {QStringLiteral("2"), "r\r\n"},
        {QString(), "r\r\n"},           {QStringLiteral(" 1"), "p\r\n"}, {QStringLiteral("01"), "r\r\n"},
    };
    for (const auto& [retrieve, command] : cases) {
        qdecp_test::FrontEnd env;
        ClaimListController c(env.state, env.settings, env.reporter, env.clock);
        env.configure(env.workFolder, retrieve);
        env.installExtractor();
        c.formLoad();
        EXPECT_EQ(env.work(QStringLiteral("actfile.txt")), command) << retrieve.toStdString();
    }
}

TEST_F(ClaimList, StaleListIsRemovedBeforeAsking)
{
    // An old batch.txt is deleted at load. The first tick therefore finds no list, shows no rows,
    // and keeps the timer running.
    fe.putWork(QStringLiteral("batch.txt"), "01/01/2020\told\t1\t999\r\n");
    startRequesting();
    EXPECT_FALSE(fe.workHas(QStringLiteral("batch.txt")));
    controller.timerTick(Timer::tmrGetClaims);
    EXPECT_TRUE(controller.rows().empty());
    EXPECT_TRUE(controller.isRunning(Timer::tmrGetClaims));
}

TEST_F(ClaimList, WaitsForTheListShowingTheTime)
{
    startRequesting();
    // Each second of waiting rewrites the status with the current time and the folder being waited
    // on.
    for (int second = 0; second < 3; ++second) {
        fe.clock.advance(1);
        controller.timerTick(Timer::tmrGetClaims);
        EXPECT_EQ(controller.statusText(), status::kWaitingList + timeNow() + waitingForExtractor());
    }
    EXPECT_EQ(runningTimers(), std::vector<Timer>{Timer::tmrGetClaims});
    EXPECT_EQ(enabledControls(), std::vector<Control>{Control::cmdCancel});
}

TEST_F(ClaimList, ImportShowsFourColumnsAndSkipsShortLines)
{
    startRequesting();
    // Four lines: five fields, three fields, empty, and four fields with no line end. Lines with
    // at least four fields are kept, shown as fields 1, 2, Unprocessed and 4. The other two each
    // raise a report that is not fatal.
    fe.putWork(QStringLiteral("batch.txt"), "a\tb\tc\td\te\r\nx\ty\tz\r\n\r\n1\t2\t3\t4");
    controller.timerTick(Timer::tmrGetClaims);
    ASSERT_EQ(controller.rows().size(), 2u);
    EXPECT_EQ(controller.rows()[0].text, QStringLiteral("a\tb\tUnprocessed\td"));
    EXPECT_EQ(controller.rows()[1].text, QStringLiteral("1\t2\tUnprocessed\t4"));
    // The short line and the empty line each give one report; none is fatal.
    ASSERT_EQ(fe.prompter.messages.size(), 2u);
    EXPECT_EQ(fe.prompter.messages[0].title, QStringLiteral("Error 9"));
    EXPECT_EQ(fe.prompter.messages[0].text,
              QStringLiteral("An error has occurred\r\n\r\nSubscript out of range\r\nSub: ClaimListImport\r\n"
                             "sFSOFile=") + fe.workFolder + QStringLiteral("/batch.txt"));
    // After the first report the context names the error log, as the
    // shared path then holds it.
    EXPECT_TRUE(fe.prompter.messages[1].text.endsWith(QStringLiteral("sFSOFile=") + fe.programFolder +
                                                      QStringLiteral("/errlog.txt")));
    // Once imported, batch.txt is deleted and the window moves to choosing, with every timer
    // stopped.
    EXPECT_FALSE(fe.workHas(QStringLiteral("batch.txt")));
    EXPECT_EQ(controller.statusText(), status::kChoose);
    EXPECT_EQ(enabledControls(), (std::vector<Control>{Control::cmdGetClaims, Control::cmdSelect, Control::cmdDeselect,
                                                       Control::cmdQuit, Control::lbClaimList, Control::cmdConfig}));
    EXPECT_TRUE(runningTimers().empty());
    EXPECT_EQ(closeRequests, 0);
}

TEST_F(ClaimList, EmptyListSaysSoAndStillOffersSelection)
{
    startRequesting();
    // An empty list, even under an upper-case name, still ends the wait with kNoClaims and allows
    // Select.
    fe.putWork(QStringLiteral("BATCH.TXT"), "");
    controller.timerTick(Timer::tmrGetClaims);
    EXPECT_EQ(controller.statusText(), status::kNoClaims);
    EXPECT_TRUE(controller.isEnabled(Control::cmdSelect));
    controller.cmdSelectClick();
    EXPECT_TRUE(controller.isEnabled(Control::cmdProcess));
}

TEST_F(ClaimList, UnreadableListEndsTheImportWithOneReport)
{
    startRequesting();
    // A folder where the list should be cannot be opened as a file.
    QDir().mkpath(fe.workFolder + QStringLiteral("/batch.txt"));
    // The second tick shows that the import, once stopped, raises no further report.
    controller.timerTick(Timer::tmrGetClaims);
    controller.timerTick(Timer::tmrGetClaims);
    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    EXPECT_EQ(fe.prompter.messages[0].title, QStringLiteral("Error 75"));
    EXPECT_TRUE(runningTimers().empty());
    EXPECT_TRUE(controller.isEnabled(Control::cmdGetClaims)) << "the user can ask again";
    EXPECT_EQ(closeRequests, 0);
}

// ---------------------------------------------------------------- selection

TEST_F(ClaimList, SelectionDecidesWhetherProcessingIsOffered)
{
    // Select and Deselect set or clear every row, and a list click passes one flag per row.
    // Process is enabled only while at least one row is selected.
    startChoosing();
    ASSERT_EQ(controller.rows().size(), 3u);
    EXPECT_FALSE(controller.isEnabled(Control::cmdProcess));
    controller.cmdSelectClick();
    EXPECT_TRUE(controller.isEnabled(Control::cmdProcess));
    for (const auto& row : controller.rows()) EXPECT_TRUE(row.selected);
    controller.cmdDeselectClick();
    EXPECT_FALSE(controller.isEnabled(Control::cmdProcess));
    for (const auto& row : controller.rows()) EXPECT_FALSE(row.selected);
    controller.lbClaimListClick({false, true, false});
    EXPECT_TRUE(controller.isEnabled(Control::cmdProcess));
    controller.lbClaimListClick({false, false, false});
    EXPECT_FALSE(controller.isEnabled(Control::cmdProcess));
}

// ---------------------------------------------------------------- processing

TEST_F(ClaimList, ProcessWritesSelectionBeforeTheCommand)
{
    startChoosing();
    // Rows 1 and 3 are picked. select.txt gets their keys, 101 and 103, one per CRLF line, and
    // actfile.txt gets "c".
    controller.lbClaimListClick({true, false, true});
    controller.cmdProcessClick();
    EXPECT_EQ(fe.work(QStringLiteral("select.txt")), QByteArray("101\r\n103\r\n"));
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("c\r\n"));
    EXPECT_EQ(controller.statusText(), status::kProcessing);
    EXPECT_EQ(enabledControls(), std::vector<Control>{Control::cmdCancel});
    // Processing stops the list timer and runs the batch timer instead.
    EXPECT_EQ(runningTimers(), std::vector<Timer>{Timer::tmrWaitEcsfile});
    fe.clock.advance(1);
    controller.timerTick(Timer::tmrWaitEcsfile);
    EXPECT_EQ(controller.statusText(), status::kWaitingBatch + timeNow() + waitingForExtractor());
}

TEST_F(ClaimList, ProcessIsRefusedWhileABatchWaits)
{
    startChoosing();
    controller.cmdSelectClick();
    // A non-empty ecsfile.txt in the program folder counts as an unsent batch. Process then only
    // shows kPreviousBatch and writes no marker.
    fe.putProg(QStringLiteral("ecsfile.txt"), "unsent");
    const auto before = enabledControls();
    controller.cmdProcessClick();
    EXPECT_EQ(controller.statusText(), status::kPreviousBatch);
    EXPECT_EQ(enabledControls(), before);
    EXPECT_FALSE(fe.workHas(QStringLiteral("select.txt")));
    EXPECT_FALSE(fe.workHas(QStringLiteral("actfile.txt")));

    // Once the communication program has sent and emptied it, it is no
    // batch any more.
    fe.putProg(QStringLiteral("ecsfile.txt"), "");
    controller.cmdProcessClick();
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("c\r\n"));
}

TEST_F(ClaimList, FinishedBatchMovesIntoTheProgramFolderAndTheListIsAskedAgain)
{
    startChoosing();
    controller.cmdSelectClick();
    controller.cmdProcessClick();
    QFile::remove(fe.workFolder + QStringLiteral("/actfile.txt"));
    fe.putProg(QStringLiteral("ECSFILE.TXT"), ""); // the emptied previous batch
    // With actfile.txt gone but nothing yet in the working folder, the tick keeps waiting. The
    // empty ECSFILE.TXT in the program folder does not count as an answer.
    controller.timerTick(Timer::tmrWaitEcsfile);
    EXPECT_TRUE(controller.isRunning(Timer::tmrWaitEcsfile));

    fe.putWork(QStringLiteral("report.zlt"), "Smith, Ann|Delta|03/01/2026|100.00\r\n");
    // The answer is a report plus a claim file in the working folder. The claim bytes must be
    // moved unchanged, including bytes that are not text.
    fe.putWork(QStringLiteral("ecsfile.txt"), QByteArray("\x01\x02scrambled", 11));
    controller.timerTick(Timer::tmrWaitEcsfile);

    EXPECT_EQ(fe.prog(QStringLiteral("ECSFILE.TXT")), QByteArray("\x01\x02scrambled", 11))
        << "the existing spelling is overwritten, not doubled";
    // QDir name filters ignore case by default, so a count of 1 shows the upper-case file was
    // overwritten rather than joined by a second spelling.
    EXPECT_EQ(QDir(fe.programFolder).entryList({QStringLiteral("ecsfile.txt")}, QDir::Files).size(), 1);
    EXPECT_EQ(fe.prog(QStringLiteral("report.zlt")), QByteArray("Smith, Ann|Delta|03/01/2026|100.00\r\n"));
    EXPECT_FALSE(fe.workHas(QStringLiteral("ecsfile.txt")));
    EXPECT_FALSE(fe.workHas(QStringLiteral("report.zlt")));
    // After the move, the list is asked for again and the list timer runs.
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n"));
    EXPECT_EQ(runningTimers(), std::vector<Timer>{Timer::tmrGetClaims});
    EXPECT_TRUE(fe.prompter.messages.empty());

    // The list that follows says that the batch waits for the communication program.
    fe.putWork(QStringLiteral("batch.txt"), "");
    // An empty list after the move gives kNoClaims followed by a note that a one-claim batch waits
    // in the program folder.
    controller.timerTick(Timer::tmrGetClaims);
    EXPECT_EQ(controller.statusText().toStdString(),
              (status::kNoClaims + QStringLiteral(" A batch of 1 claim is ready for ZeltWin in ") + fe.programFolder
               + QStringLiteral(": send it from ZeltWin."))
                  .toStdString());
}

// The picker opens in the program folder, where qddata also stands: a
// working folder that is the program folder, named directly or through a
// link, already holds the batch where the communication program takes it.
TEST_F(ClaimList, WorkingFolderThatIsTheProgramFolderKeepsTheBatchInPlace)
{
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "the same path");
        qdecp_test::FrontEnd same;
        ClaimListController picker{same.state, same.settings, same.reporter, same.clock};
        ASSERT_TRUE(QDir(same.workFolder).removeRecursively());
        // The working folder is replaced by a link to the program folder. Each round configures
        // either the link or the program folder itself, and both must lead to the same place.
        ASSERT_TRUE(QFile::link(same.programFolder, same.workFolder));
        same.configure(throughLink ? same.workFolder : same.programFolder);
        same.installExtractor();
        picker.formLoad();
        same.putProg(QStringLiteral("batch.txt"), kBatch);
        picker.timerTick(Timer::tmrGetClaims);
        picker.cmdSelectClick();
        picker.cmdProcessClick();
        QFile::remove(same.programFolder + QStringLiteral("/actfile.txt"));
        same.putProg(QStringLiteral("report.zlt"), "Smith, Ann|Delta|03/01/2026|100.00\r\n");
        same.putProg(QStringLiteral("ecsfile.txt"), "scrambled");
        // The answer is written straight into the program folder. With source and destination the
        // same, the tick must leave both files in place and ask for the list again.
        picker.timerTick(Timer::tmrWaitEcsfile);

        EXPECT_EQ(same.prog(QStringLiteral("ecsfile.txt")), QByteArray("scrambled"));
        EXPECT_EQ(same.prog(QStringLiteral("report.zlt")), QByteArray("Smith, Ann|Delta|03/01/2026|100.00\r\n"));
        EXPECT_TRUE(same.prompter.messages.empty());
        EXPECT_EQ(same.prog(QStringLiteral("actfile.txt")), QByteArray("r\r\n")) << "the list is asked again";
        picker.cmdQuitClick();
    }
}

TEST_F(ClaimList, MissingReportKeepsTheBatchInTheWorkingFolder)
{
    startChoosing();
    controller.cmdSelectClick();
    controller.cmdProcessClick();
    // Only ecsfile.txt arrives, with no report.zlt. The tick raises fatal Error 53, writes
    // cancel.txt, closes the window, and leaves the claims in the working folder.
    fe.putWork(QStringLiteral("ecsfile.txt"), "claims");
    controller.timerTick(Timer::tmrWaitEcsfile);

    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    EXPECT_EQ(fe.prompter.messages[0].title, QStringLiteral("Error 53"));
    EXPECT_EQ(fe.prompter.messages[0].text,
              QStringLiteral("A fatal error has occurred\r\n\r\nFile not found\r\nSub: tmrWaitEcsfile_Timer\r\n"
                             "sFSOFile=") + fe.workFolder + QStringLiteral("/ecsfile.txt"));
    EXPECT_EQ(fe.work(QStringLiteral("ecsfile.txt")), QByteArray("claims"));
    EXPECT_FALSE(fe.progHas(QStringLiteral("ecsfile.txt")));
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(controller.isClosed());
    EXPECT_EQ(fe.work(QStringLiteral("cancel.txt")), QByteArray("x\r\n"));
}

TEST_F(ClaimList, FailedCopyKeepsBothWorkingCopiesAndGoesOn)
{
    startChoosing();
    controller.cmdSelectClick();
    controller.cmdProcessClick();
    // A folder at report.zlt in the program folder blocks the copy. That error is not fatal: both
    // working files stay, nothing reaches the program folder, and the list is asked for again.
    QDir().mkpath(fe.programFolder + QStringLiteral("/report.zlt")); // cannot be replaced
    fe.putWork(QStringLiteral("report.zlt"), "line\r\n");
    fe.putWork(QStringLiteral("ecsfile.txt"), "claims");
    controller.timerTick(Timer::tmrWaitEcsfile);

    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    EXPECT_EQ(fe.prompter.messages[0].title, QStringLiteral("Error 75"));
    EXPECT_EQ(fe.work(QStringLiteral("ecsfile.txt")), QByteArray("claims"));
    EXPECT_EQ(fe.work(QStringLiteral("report.zlt")), QByteArray("line\r\n"));
    EXPECT_FALSE(fe.progHas(QStringLiteral("ecsfile.txt")));
    EXPECT_EQ(closeRequests, 0);
    EXPECT_TRUE(controller.isRunning(Timer::tmrGetClaims));
}

// The program folder's disk fills part-way through the copy of the claim
// file: nothing counts as handed over, the working copies stay for the
// next try and the user is told the disk is full.
TEST_F(ClaimList, FullProgramFolderDiskKeepsTheWorkingCopies)
{
    // A 256 KiB disk is set up at the program folder. The test is skipped where that cannot be
    // done.
    testing_support::SmallDisk disk(256 * 1024, fe.programFolder);
    SKIP_WITHOUT_SMALL_DISK(disk);
    startChoosing();
    controller.cmdSelectClick();
    controller.cmdProcessClick();
    // The claim file is three pages long and the disk is filled to leave two, so the copy runs out
    // of space part-way.
    const QByteArray claims(3 * testing_support::SmallDisk::kPage, 'c');
    fe.putWork(QStringLiteral("report.zlt"), "Smith, Ann|Delta|03/01/2026|100.00\r\n");
    fe.putWork(QStringLiteral("ecsfile.txt"), claims);
    disk.fillLeaving(2);
    controller.timerTick(Timer::tmrWaitEcsfile);

    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    EXPECT_EQ(fe.prompter.messages[0].title, QStringLiteral("Error 61"));
    EXPECT_TRUE(fe.prompter.messages[0].text.contains(QStringLiteral("Disk full")));
    EXPECT_EQ(fe.work(QStringLiteral("ecsfile.txt")), claims);
    EXPECT_TRUE(fe.workHas(QStringLiteral("report.zlt")));
    EXPECT_FALSE(fe.progHas(QStringLiteral("ecsfile.txt")));
    EXPECT_EQ(closeRequests, 0);
}

// ---------------------------------------------------------------- cancel

TEST_F(ClaimList, CancelWaitsUntilTheExtractorTakesTheMarker)
{
    startChoosing();
    controller.cmdSelectClick();
    controller.cmdProcessClick();
    // Cancel during processing writes cancel.txt and stops the batch timer, leaving only the
    // cancel timer running.
    controller.cmdCancelClick();
    EXPECT_EQ(fe.work(QStringLiteral("cancel.txt")), QByteArray("x\r\n"));
    EXPECT_EQ(runningTimers(), std::vector<Timer>{Timer::tmrCancel});
    EXPECT_EQ(enabledControls(), std::vector<Control>{Control::cmdCancel});

    fe.clock.advance(1);
    controller.timerTick(Timer::tmrCancel);
    controller.timerTick(Timer::tmrWaitEcsfile); // a late tick of a stopped wait does nothing
    EXPECT_EQ(controller.statusText(), status::kWaitingCancel + timeNow() + waitingForExtractor());
    // select.txt stays until the extractor has taken cancel.txt.
    EXPECT_TRUE(fe.workHas(QStringLiteral("select.txt")));

    // Removing cancel.txt plays the extractor taking it. The next tick clears select.txt and
    // actfile.txt, empties the list, and leaves only Quit and Configuration enabled.
    QFile::remove(fe.workFolder + QStringLiteral("/cancel.txt"));
    controller.timerTick(Timer::tmrCancel);
    EXPECT_EQ(controller.statusText(), status::kCancelled);
    EXPECT_FALSE(fe.workHas(QStringLiteral("select.txt")));
    EXPECT_FALSE(fe.workHas(QStringLiteral("actfile.txt")));
    EXPECT_EQ(enabledControls(), (std::vector<Control>{Control::cmdQuit, Control::cmdConfig}));
    EXPECT_TRUE(controller.rows().empty());
    EXPECT_TRUE(runningTimers().empty());
}

TEST_F(ClaimList, CancelDuringTheListWaitStopsIt)
{
    startRequesting();
    controller.cmdCancelClick();
    EXPECT_EQ(runningTimers(), std::vector<Timer>{Timer::tmrCancel});
    controller.cmdCancelClick(); // pressing again rewrites the marker
    EXPECT_EQ(fe.work(QStringLiteral("cancel.txt")), QByteArray("x\r\n"));
}

// An extractor that is not running never writes the working file of its
// answer: after 30 s the wait says so, naming the program and the folder.
// One that is busy writing it is not called absent however long it takes.
struct SilentCase {
    const char* what;
    Timer wait;
    const char* workingFile; // nullptr: the extractor stays silent
    // Whether the note that the extractor is not running is expected. It is expected only when no
    // working file shows the extractor is busy.
    bool notRunningNote;
};

// Reuses the ClaimList fixture, so each parameter case starts from the same FrontEnd and
// controller.
class SilentExtractor : public ClaimList, public testing::WithParamInterface<SilentCase> {};

TEST_P(SilentExtractor, WaitSaysAfterThirtySecondsThatNothingAnswers)
{
    const SilentCase& c = GetParam();
    const QString text = c.wait == Timer::tmrGetClaims ? status::kWaitingList : status::kWaitingBatch;
    // Every case starts from choosing. The batch wait comes from Process, and the list wait from
    // asking for the claims again.
    startChoosing();
    if (c.wait == Timer::tmrWaitEcsfile) {
        controller.cmdSelectClick();
        controller.cmdProcessClick();
    } else {
        controller.cmdGetClaimsClick();
    }
    // An empty batchtmp.txt or esclaim.txt is enough to show that the extractor is writing its
    // answer.
    if (c.workingFile) fe.putWork(QString::fromLatin1(c.workingFile), "");
    // At 29 seconds no note is shown. One second more reaches 30, where the note appears only when
    // no working file was written.
    fe.clock.advance(29);
    controller.timerTick(c.wait);
    EXPECT_EQ(controller.statusText(), text + timeNow() + waitingForExtractor());
    fe.clock.advance(1);
    controller.timerTick(c.wait);
    EXPECT_EQ(controller.statusText(),
              text + timeNow() + waitingForExtractor() +
                  (c.notRunningNote ? QStringLiteral(" qddata does not seem to be running in that folder.") : QString()));
    EXPECT_EQ(enabledControls(), std::vector<Control>{Control::cmdCancel});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentExtractor,
    testing::Values(SilentCase{"list, nobody", Timer::tmrGetClaims, nullptr, true},
                    SilentCase{"list, list being written", Timer::tmrGetClaims, "batchtmp.txt", false},
                    SilentCase{"batch, nobody", Timer::tmrWaitEcsfile, nullptr, true},
                    SilentCase{"batch, claims being written", Timer::tmrWaitEcsfile, "esclaim.txt", false}),
    [](const testing::TestParamInfo<SilentCase>& testInfo) { return "Case" + std::to_string(testInfo.index); });

TEST_F(ClaimList, CancelNobodyAnswersLetsDoneCloseTheWindow)
{
    startChoosing();
    controller.cmdSelectClick();
    controller.cmdProcessClick();
    controller.cmdCancelClick();
    fe.clock.advance(29);
    controller.timerTick(Timer::tmrCancel);
    // Before 30 seconds, Done stays disabled while the cancel wait runs. At 30 seconds it is
    // enabled beside Cancel so the window can be closed.
    EXPECT_FALSE(controller.isEnabled(Control::cmdQuit));
    fe.clock.advance(1);
    controller.timerTick(Timer::tmrCancel);
    EXPECT_EQ(controller.statusText(), status::kWaitingCancel + timeNow() + waitingForExtractor() +
                                           QStringLiteral(" qddata does not seem to be running in that folder."
                                                          " Click Done to close this window."));
    EXPECT_EQ(enabledControls(), (std::vector<Control>{Control::cmdQuit, Control::cmdCancel}));

    controller.cmdQuitClick();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(fe.work(QStringLiteral("cancel.txt")), QByteArray("x\r\n")) << "a later extractor still stops";
    // Done also withdraws the pending command.
    EXPECT_FALSE(fe.workHas(QStringLiteral("actfile.txt")));
}

// ---------------------------------------------------------------- closing and configuration

TEST_F(ClaimList, DoneAlwaysLeavesTheCancelMarker)
{
    startChoosing();
    // A select.txt is placed so that Done is seen to remove it along with actfile.txt, while still
    // writing cancel.txt.
    fe.putWork(QStringLiteral("select.txt"), "1\r\n");
    controller.cmdQuitClick();
    EXPECT_EQ(fe.work(QStringLiteral("cancel.txt")), QByteArray("x\r\n"));
    EXPECT_FALSE(fe.workHas(QStringLiteral("select.txt")));
    EXPECT_FALSE(fe.workHas(QStringLiteral("actfile.txt")));
    // After Done every control is disabled.
    EXPECT_TRUE(enabledControls().empty());
    EXPECT_EQ(closeRequests, 1);
    controller.formUnload(); // the window's own close runs it again: once is enough
    EXPECT_EQ(closeRequests, 1);
}

TEST_F(ClaimList, ConfigurationOpensTheDialogAndChangesNothingElse)
{
    startChoosing();
    int opened = 0;
    controller.setConfigDialogOpener([&] {
        ++opened;
        fe.state.sWorkDir = fe.root.path() + QStringLiteral("/other");
        // The opener changes sWorkDir the way the dialog re-reads settings, then reports that Save
        // was not pressed. The enabled controls must not change.
        return false; // closed without Save
    });
    const auto before = enabledControls();
    controller.cmdConfigClick();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(enabledControls(), before);
    // The folder re-read by the dialog is the one used from now on.
    QDir().mkpath(fe.root.path() + QStringLiteral("/other"));
    // Get Claims now writes its request into the other folder.
    controller.cmdGetClaimsClick();
    EXPECT_TRUE(fe.root.exists(QStringLiteral("other/actfile.txt")));
}

// Save in the settings dialog takes effect at once, as a new start would:
// a folder that now holds the extractor is asked for the list, and one that
// does not blocks the window and drops the list of the old folder.
TEST_F(ClaimList, SavedSettingsTakeEffectAtOnce)
{
    fe.configure(fe.workFolder);
    controller.formLoad();
    ASSERT_TRUE(controller.statusText().startsWith(status::kNoExtractor));
    const QString other = fe.root.path() + QStringLiteral("/other");
    QDir().mkpath(other);
    fe.root.write(QStringLiteral("other/qddata"), "#!/bin/sh\n");
    // The new folder gets a file named qddata, which counts as the extractor, and a cancel.txt
    // from before that the reload must clear.
    fe.root.write(QStringLiteral("other/cancel.txt"), "x\r\n"); // left by an earlier cancel
    controller.setConfigDialogOpener([&] {
        fe.configure(other);
        return true;
    });
    // Save returns true, so the controller reloads as at start and asks for the list in the new
    // folder.
    controller.cmdConfigClick();
    EXPECT_EQ(fe.root.read(QStringLiteral("other/actfile.txt")), QByteArray("r\r\n"));
    EXPECT_FALSE(fe.root.exists(QStringLiteral("other/cancel.txt")));
    EXPECT_EQ(controller.statusText(), status::kGettingList);
    fe.root.write(QStringLiteral("other/batch.txt"), kBatch);
    controller.timerTick(Timer::tmrGetClaims);
    EXPECT_TRUE(controller.isEnabled(Control::cmdGetClaims));
    EXPECT_EQ(controller.rows().size(), 3u);

    controller.cmdSelectClick();
    controller.setConfigDialogOpener([&] {
        fe.configure(fe.root.path() + QStringLiteral("/empty"));
        return true;
    });
    // Saving a folder without the extractor blocks the window and drops the three rows. Only Quit,
    // the list box and Configuration stay enabled.
    controller.cmdConfigClick();
    EXPECT_TRUE(controller.statusText().startsWith(status::kNoExtractor + QStringLiteral(" qddata was not found in ")
                                                   + fe.root.path() + QStringLiteral("/empty:")));
    EXPECT_TRUE(controller.rows().empty());
    EXPECT_EQ(enabledControls(), (std::vector<Control>{Control::cmdQuit, Control::lbClaimList, Control::cmdConfig}));
}

} // namespace
