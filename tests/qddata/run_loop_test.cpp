/*
 * Drives qddata::Extractor::run through the fixture's working folder. Each test lays down marker
 * files (actfile.txt, cancel.txt, continue.txt, select.txt), runs the extractor, and then checks
 * three things: which markers remain, what complete.txt and outcome.txt say, and what reached the
 * console and error streams. Waits between passes happen on the fixture's clock, and an onPump
 * callback runs during each wait. That lets a test drop a new command or remove continue.txt
 * part-way through the loop, and the next pass sees it.
 */
#include "extractor_harness.h"
#include "common/request_outcome.h"

#include <QDir>

using testing_support::ExtractorTest;

using RunLoop = ExtractorTest;

// With cancel.txt present but no actfile.txt, the run prints only the banner and explains on the
// error stream where requests are expected. cancel.txt is left in place here, unlike the polling
// test below, where a pass removes it.
TEST_F(RunLoop, NothingToDoPrintsTheBannerAndTouchesNothing)
{
    folder.write("cancel.txt", "");
    qddata::Extractor(context()).run();
    EXPECT_EQ(consoleLines(), QStringList({"QDDATA Beta Version 1.0 Build 8"}));
    EXPECT_EQ(errorLines(), QStringList({"No actfile.txt in " + QDir::toNativeSeparators(folder.path())
                                         + ": qddata answers the requests of QDECP in the working folder that Path in"
                                           " qdecp.ini names; continue.txt there keeps it waiting for them."}));
    EXPECT_TRUE(folder.exists("cancel.txt"));
    EXPECT_FALSE(folder.exists("complete.txt"));
}

TEST_F(RunLoop, UnknownOrEmptyCommandIsDeleted)
{
    // An unknown letter and an empty actfile.txt are handled the same way. Each is deleted and
    // answered in complete.txt as a success that did nothing, and neither prints to the console.
    for (const QByteArray command : {"x", ""}) {
        run(command);
        EXPECT_FALSE(folder.exists("actfile.txt"));
        EXPECT_TRUE(folder.exists("complete.txt"));
        EXPECT_EQ(folder.read("complete.txt"), "Completed Action Successfully\r\n"
                                               "actfile.txt held no request qddata knows (r, p or c): nothing was done\r\n");
        EXPECT_TRUE(consoleLines().isEmpty());
    }
}

// A command that is there but cannot be taken is no success: the picker,
// complete.txt and the exit status say so.
TEST_F(RunLoop, ACommandThatCannotBeTakenIsAFailure)
{
    // A non-empty folder occupies the path qddata-command.txt, so the command in actfile.txt
    // cannot be taken. run() must then return false.
    QDir().mkpath(folder.path() + "/qddata-command.txt/in the way");
    folder.write("actfile.txt", "r");
    EXPECT_FALSE(qddata::Extractor(context()).run());
    const QByteArray complete = folder.read("complete.txt");
    EXPECT_TRUE(complete.startsWith("Action Failed\r\nUnable to take actfile.txt: ")) << complete.constData();
    // outcome.txt must parse with common::parseOutcome. It must carry no request letter and no
    // answer, and list exactly one failure with the same text that complete.txt starts with.
    const auto outcome = common::parseOutcome(folder.read("outcome.txt"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->request, '\0') << "the command could not be read";
    EXPECT_TRUE(outcome->answer.isEmpty());
    ASSERT_EQ(outcome->failures.size(), 1);
    EXPECT_TRUE(outcome->failures[0].startsWith("Unable to take actfile.txt: ")) << outcome->failures[0].toStdString();
    EXPECT_TRUE(folder.exists("actfile.txt")) << "the command stays";
}

TEST_F(RunLoop, ContinueKeepsPollingAndSleepsBetweenPasses)
{
    folder.write("continue.txt", "");
    folder.write("cancel.txt", "");
    int pumps = 0;
    // Each pump is one wait between passes. On the eighth, an unknown command is dropped in and
    // continue.txt is removed, so the pass that follows handles it and the loop ends.
    clock.onPump([&](const QDateTime&) {
        ++pumps;
        EXPECT_FALSE(folder.exists("cancel.txt")); // a stale cancel never survives a pass
        if (pumps == 8) {
            // The last command: with continue.txt gone, its pass ends the loop.
            folder.write("actfile.txt", "x");
            QFile::remove(folder.file("continue.txt"));
        }
    });
    // The start time is read before run(), so the clock time the waits used can be measured once
    // the loop ends.
    const QDateTime start = clock.now();
    qddata::Extractor(context()).run();
    EXPECT_FALSE(folder.exists("actfile.txt"));
    EXPECT_TRUE(folder.exists("complete.txt"));
    EXPECT_GE(start.secsTo(clock.now()), 2); // the waits passed on the clock, not in a busy loop
    EXPECT_TRUE(consoleLines().isEmpty());
    // A console that stays silent while it waits looks hung: it says so, once.
    EXPECT_EQ(errorLines().filter("waiting"), QStringList({"qddata is waiting for the requests of QDECP in "
                                                           + QDir::toNativeSeparators(folder.path())
                                                           + ". To stop it, delete continue.txt there."}));
}

TEST_F(RunLoop, CancelAfterAListEndsTheLoopEvenWithContinue)
{
    folder.write("continue.txt", "");
    folder.write("cancel.txt", "");
    // cancel.txt is written before the list request. The pass that answers "r" consumes it, and
    // the loop ends without a single pump even though continue.txt is present.
    run("r");
    EXPECT_TRUE(folder.exists("batch.txt"));
    EXPECT_FALSE(folder.exists("cancel.txt"));
    EXPECT_TRUE(folder.exists("complete.txt"));
    EXPECT_EQ(clock.pumps(), 0);
}

// Markers written in upper case are still found and removed, and the claims request still produces
// a lower-case ecsfile.txt.
TEST_F(RunLoop, MarkerNamesIgnoreCase)
{
    db().addStandardClaim();
    folder.write("SELECT.TXT", "123\r\n");
    folder.write("ACTFILE.TXT", "c");
    qddata::Extractor(context()).run();
    EXPECT_FALSE(folder.exists("ACTFILE.TXT"));
    EXPECT_FALSE(folder.exists("SELECT.TXT"));
    EXPECT_TRUE(folder.exists("ecsfile.txt"));
}

TEST_F(RunLoop, CompleteTxtTellsTheOutcomeOfTheLastRequestOnly)
{
    folder.write("continue.txt", "");
    int pumps = 0;
    // The first pump follows the claims request that failed for want of select.txt. It queues a
    // list request and removes continue.txt, so the final pass's success is what complete.txt
    // holds.
    clock.onPump([&](const QDateTime&) {
        if (++pumps != 1) return;
        // After a claims request that failed, a list that goes well.
        folder.write("actfile.txt", "r");
        QFile::remove(folder.file("continue.txt"));
    });
    run("c"); // no select.txt
    EXPECT_TRUE(folder.exists("batch.txt"));
    EXPECT_EQ(folder.read("complete.txt"), "Completed Action Successfully\r\n");
}
