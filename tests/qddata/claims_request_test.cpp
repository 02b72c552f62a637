/*
 * Tests the claims request of qddata ("c" or "C") end to end against a test database and a scratch
 * folder. Each test puts claims in the database, writes select.txt and actfile.txt, runs the
 * extractor through the fixture, and reads back the pages of ecsfile.txt, report.zlt,
 * complete.txt, outcome.txt, the console and error lines, and which claims the database marks
 * sent. Hooks in the extractor context can fail a sync, rename or close, write a file mid-run, or
 * stop the run at a named RequestStep as a kill would. The end-to-end cases then start the program
 * again and check that no marked claim is lost and none goes out twice.
 */
#include "claims_fixture.h"
#include "common/request_outcome.h"
#include "qddata/claims_request.h"
#include "support/small_disk.h"

#include <QDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using common::ClaimPage;
using testing_support::failingSyncOf;
using testing_support::sameFile;

namespace {
// The system's own words for EIO, in the user's language.
QString ioError() { return QString::fromLocal8Bit(std::strerror(EIO)); }

} // namespace
using testing_support::ExtractorTest;

using ClaimsRequest = testing_support::ClaimsFixture;

// The page is checked cell by cell against the standard claim, and the same claim's report line is
// checked too.
TEST_F(ClaimsRequest, PageCarriesTheClaimAtItsRowsAndColumns)
{
    db().addStandardClaim();
    run("c", "123\r\n");
    // Success shows exactly these two console lines and no prompter message; the streamed text
    // shows any message that did appear.
    EXPECT_EQ(consoleLines(), QStringList({"Get claims selected", "Encrypted claims"}));
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messageTexts().join("\n").toStdString();
    const auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 1u);
    const ClaimPage& page = pages[0];
    // One expected run of text on the page: its row, its first column and the exact bytes found
    // there.
    struct Cell {
        int row, column;
        QByteArray text;
    };
    // Trailing spaces in an entry, as in "X    ", are part of what is checked, because the loop
    // reads exactly as many bytes as the entry holds.
    const Cell cells[] = {
        {1, 0, "X"},
        {3, 25, "PA77"},
        {1, 50, "Delta Mutual"},
        {4, 50, "Springfield"},
        {4, 90, "IL 62701"},
        {5, 50, "5 Elm St"},
        {6, 0, "Doe, Jane Q"},
        {7, 0, "05/04/1970"},
        {7, 55, "X"},
        {7, 60, "217-555-0199"},
        {8, 0, "X"},
        {9, 0, "XJ-1001"},
        {9, 16, "Acme Tools"},
        {9, 50, "GRP-5"},
        {9, 74, "X"},
        {10, 0, "Doe, Jane Q"},
        {15, 94, "Peoria, IL 61602"},
        {16, 0, "SIGNATURE ON FILE   03/07/2009"},
        {17, 0, "Dr. Ada Smile DDS"},
        {17, 70, "217-555-0100"},
        {17, 90, "1234567890      12-3456789"},
        {18, 0, "1 Main St"},
        {19, 50, "LIC-42"},
        {19, 68, "02/20/2009  X"},
        {21, 0, "Springfield"},
        {21, 34, "IL    62702"},
        {21, 50, "X       2"},
        // Cleared flags (a server hands a flag over as one byte) tick "no".
        {20, 100, " "},
        {20, 107, "X"},
        {23, 0, "X    "},
        {23, 62, " "},
        {23, 70, " "},
        {23, 80, "X"},
        {31, 0, "02/20/2009  3     MO"},
        {31, 34, "D2140      Amalgam one surface"},
        {31, 88, "  95.50"},
        {32, 0, "02/21/2009        UR"},
        {32, 34, "D0150      Comprehensive exam"},
        {32, 88, "  50.00"},
        {52, 88, " 145.50"},
        {54, 0, "Tooth fractured"},
        {57, 65, "1 Main St"},
        {59, 50, "03/07/2009"},
        {59, 65, "Springfield"},
        {62, 0, "\f"},
    };
    // Row and column go into the failure message, so a wrong cell can be found among the many
    // entries.
    for (const auto& c : cells)
        EXPECT_EQ(page.text(c.row, c.column, int(c.text.size())), c.text) << c.row << "," << c.column;
    // The standard claim has two service lines, on rows 31 and 32, so row 33 is blank across all
    // 140 columns read.
    EXPECT_EQ(page.text(33, 0, 140), QByteArray(140, ' '));
    // One report line per claim: name, carrier, first service date and total, split by '|' and
    // ended by CR LF. The total 145.50 is 95.50 plus 50.00 from the two lines on rows 31 and 32.
    EXPECT_EQ(folder.read("report.zlt"), "Doe, Jane Q|Delta Mutual|02/20/2009| 145.50\r\n");
}

TEST_F(ClaimsRequest, PreEstimateTakesItsLinesFromTheTreatmentPlan)
{
    db().addStandardClaim();
    // With "Submission type" set to 2, the service lines come from "Tx Plan Details" instead of
    // the ledger.
    db().exec(R"(update "Ins Claim Info" set "Submission type" = 2)");
    db().insert("Tx Plan Details", {{"Prim Submit ID", 123}, {"Tx Code ID", 140}, {"Tooth number", "14"},
                                    {"Tooth surfaces", "DO"}, {"Amount", "120"}});
    // Code ID 999 has no code row, so this plan line never reaches the page; row 32 stays blank.
    db().insert("Tx Plan Details", {{"Prim Submit ID", 123}, {"Tx Code ID", 999}, {"Amount", "5"}}); // no code row
    run("c", "123\r\n");
    const auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 1u);
    // The tick sits at row 0, column 0 here, where the standard claim had its tick at row 1.
    EXPECT_EQ(pages[0].at(0, 0), 'X');
    // A plan line has no service date, so the first 12 columns are blank before tooth 14 and
    // surfaces DO.
    EXPECT_EQ(pages[0].text(31, 0, 20), "            14    DO");
    EXPECT_EQ(pages[0].text(31, 88, 7), " 120.00");
    EXPECT_EQ(pages[0].text(32, 0, 95), QByteArray(95, ' '));
    // The report's date field is empty, and the total is still the claim's 145.50, not the plan
    // line's 120.
    EXPECT_EQ(folder.read("report.zlt"), "Doe, Jane Q|Delta Mutual|| 145.50\r\n");
}

TEST_F(ClaimsRequest, SecondInsuredCarrierAndPlan)
{
    db().addStandardClaim();
    // Claim 123 gets a second insured person, carrier and plan, and each new row below backs these
    // IDs.
    db().exec(R"(update "Ins Claim Info" set "Second Ins person ID" = 600, "Second Ins co ID" = 11, "Second Ins Plan ID" = 21)");
    db().insert("Person File", {{"Person ID", 600}, {"Last name", "Doe"}, {"First name", "John"}, {"SSN", "123-45-6789"},
                                {"Birthdate", "1968-01-02"}, {"Sex", 0}});
    db().insert("Ins Co Info", {{"Insurance Co ID", 11}, {"Company Name", "Second Carrier"}});
    db().insert("Ins Plan Info", {{"Ins Plan ID", 21}, {"Ins Co ID", 11}, {"Employer Name", "Beta Works"},
                                  {"Group Name", "G2"}, {"Employer City", ""}, {"Employer State", "MO"}});
    run("c", "123\r\n");
    const auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 1u);
    const ClaimPage& page = pages[0];
    // With a second carrier, the "no" box on row 9 is cleared and the tick moves to column 83.
    EXPECT_EQ(page.at(9, 74), ' ');
    EXPECT_EQ(page.at(9, 83), 'X');
    EXPECT_EQ(page.text(9, 106, 11), "123-45-6789");
    EXPECT_EQ(page.text(9, 124, 2), "G2");
    EXPECT_EQ(page.text(10, 60, 10), "Doe, John ");
    // The stored birthdate 1968-01-02 is printed month first, as 01/02/1968.
    EXPECT_EQ(page.text(12, 60, 10), "01/02/1968");
    EXPECT_EQ(page.at(12, 85), 'X');
    EXPECT_EQ(page.text(12, 94, 14), "Second Carrier");
    EXPECT_EQ(page.text(13, 60, 10), "Beta Works");
    // An empty employer city leaves only the state, padded with spaces to the four columns read.
    EXPECT_EQ(page.text(13, 94, 4), "MO  ");
}

TEST_F(ClaimsRequest, SelectionLinesDigitsOnlyAndAnEmptyLineEnds)
{
    db().addStandardClaim();
    // Only digits count on a line, so "12a3" names claim 123. The empty line ends the list, so 456
    // never yields a page. Upper-case "C" is taken like "c".
    run("C", "12a3\r\n\r\n456\r\n");
    EXPECT_EQ(decodedPages().size(), 1u);
    EXPECT_FALSE(folder.exists("select.txt"));
    // A sent claim gets "Claim status" 2, the value a claim marked sent has elsewhere in these
    // tests.
    EXPECT_EQ(db().column(R"(select "Claim status" from "Ins Claim Info")"), QStringList({"2"}));
}

// An empty claim file would be taken for a batch: none is handed over,
// and the picker is told that no batch was made.
TEST_F(ClaimsRequest, EmptySelectionHandsNoBatchOver)
{
    // select.txt exists but is empty, so no claim is named.
    run("c", "");
    EXPECT_EQ(consoleLines(), QStringList({"Get claims selected"}));
    // actfile.txt is in this list too, so the command is taken even though no batch was made.
    for (const char* name : {"ecsfile.txt", "esclaim.txt", "esclaim.log", "report.zlt", "select.txt", "actfile.txt"})
        EXPECT_FALSE(folder.exists(name)) << name;
    const auto outcome = common::parseOutcome(folder.read("outcome.txt"));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->answer.isEmpty());
    EXPECT_FALSE(outcome->failed());
    EXPECT_EQ(outcome->notes, QStringList({"No claim was extracted, so no claim batch was made"}));
}

// What the picker reads in outcome.txt for each kind of request: which
// answer file follows, and what failed.
TEST_F(ClaimsRequest, EveryRequestLeavesItsOutcomeForThePicker)
{
    // One request kind and what outcome.txt must say after it.
    struct Case {
        const char* name;
        QByteArray command;
        QByteArray selection; // null: no select.txt
        QString answer;
        QString failure; // how the first failure begins; empty: none
    };
    const Case cases[] = {
        {"list", "r", {}, "batch.txt", ""},
        {"list with estimates", "P", {}, "batch.txt", ""},
        {"claims", "c", "123\r\n", "ecsfile.txt", ""},
        {"no select.txt", "C", {}, "", "Unable to open select.txt in read only mode"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same database and removes the last case's outcome.txt and
        // ecsfile.txt, so a file left over cannot pass the checks or stand in the way of the next
        // batch.
        db().reset();
        db().addStandardClaim();
        QFile::remove(folder.path() + "/outcome.txt");
        QFile::remove(folder.path() + "/ecsfile.txt");
        run(c.command, c.selection);
        const auto outcome = common::parseOutcome(folder.read("outcome.txt"));
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(outcome->program, QStringLiteral("qddata")) << c.name;
        // The request is recorded as the first character of the command, such as 'c' or 'P'.
        EXPECT_EQ(outcome->request, c.command.front()) << c.name;
        EXPECT_EQ(outcome->answer, c.answer) << c.name;
        EXPECT_EQ(outcome->failed(), !c.failure.isEmpty()) << c.name;
        if (!c.failure.isEmpty()) {
            // Only the start of the first failure is compared, because the system's reason may
            // follow it.
            EXPECT_TRUE(outcome->failures.first().startsWith(c.failure)) << c.name;
        }
    }
}

// The picker takes ecsfile.txt as soon as it is there: what is to be said
// about it must already be in place.
TEST_F(ClaimsRequest, TheOutcomeIsInPlaceBeforeTheBatch)
{
    db().addStandardClaim();
    std::optional<common::RequestOutcome> seen;
    qddata::ExtractorContext ctx = context();
    // The rename hook reads outcome.txt at the moment esclaim.txt becomes ecsfile.txt, and then
    // does the real rename. The outcome seen there must already name ecsfile.txt as the answer.
    ctx.renameCall = [&](const char* from, const char* to) {
        seen = common::parseOutcome(folder.read("outcome.txt"));
        return ::rename(from, to);
    };
    folder.write("select.txt", "123\r\n");
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->answer, QStringLiteral("ecsfile.txt"));
    EXPECT_TRUE(folder.exists("ecsfile.txt"));
}

TEST_F(ClaimsRequest, MissingSelectionFile)
{
    // With no selection argument, no select.txt is written.
    run("c");
    EXPECT_EQ(consoleLines(), QStringList({"Get claims selected", "Unable to open select.txt in read only mode"}));
    EXPECT_FALSE(folder.exists("ecsfile.txt"));
    // actfile.txt is gone even though the request failed, so the same failing command does not run
    // again.
    EXPECT_FALSE(folder.exists("actfile.txt"));
}

TEST_F(ClaimsRequest, AClaimThatIsNotInTheDatabaseIsLeftOutAndNamed)
{
    // Claims 123 and 124 exist; 999, between them in select.txt, does not.
    addClaims(123, 124);
    run("c", "123\r\n999\r\n124\r\n");
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messageTexts().join("\n").toStdString();
    EXPECT_EQ(decodedPages().size(), 2u);
    EXPECT_EQ(markedSent(), QStringList({"123", "124"}));
    // A claim that is not found does not change the console's success line; it is reported in the
    // error lines and in complete.txt.
    EXPECT_EQ(consoleLines().last(), "Encrypted claims");
    EXPECT_FALSE(folder.exists("select.txt"));
    EXPECT_TRUE(errorLines().contains("Claim 999 was not sent: no claim has this Submit ID")) << errors.str();
    EXPECT_TRUE(folder.read("complete.txt").contains("Claim 999 was not sent: no claim has this Submit ID"));
}

// A value of one claim that qddata cannot use leaves that claim out, first
// or in the middle: the claims before and after it go and are marked, it is
// named and stays unmarked.
TEST_F(ClaimsRequest, AClaimWithAnUnusableValueIsLeftOutAndTheOthersGo)
{
    // column is the claim column to spoil, value is what it gets (null writes NULL), said is the
    // reason expected in the message, and textInNumberColumn marks a text value placed in a number
    // column.
    struct Case {
        const char* column;
        QVariant value;
        const char* said;
        bool textInNumberColumn;
    };
    const Case cases[] = {
        {"Main Ins Co ID", QVariant(), R"("Main Ins Co ID" "" is not a whole number)", false},
        {"Billing Dr Emp ID", QVariant(), R"("Billing Dr Emp ID" "" is not a whole number)", false},
        {"RespPersonID", QVariant(), R"("RespPersonID" "" is not a whole number)", false},
        {"Patient person ID", QVariant("5x"), R"("Patient person ID" "5x" is not a whole number)", true},
        {"Second Ins person ID", QVariant("5x"), R"("Second Ins person ID" "5x" is not a whole number)", true},
    };
    for (const Case& c : cases) {
        // Only SQLite keeps a text where a number belongs.
        if (c.textInNumberColumn && !db().isSqlite()) continue;
        // Claim 1 is spoiled to cover the first claim, and claim 2 to cover one in the middle.
        for (const int bad : {1, 2}) {
            const std::string what = std::string(c.column) + " of claim " + std::to_string(bad);
            startAfresh();
            addClaims(1, 3);
            // For instance "Patient person ID" with "5x" and bad 2 runs: update "Ins Claim Info"
            // set "Patient person ID" = '5x' where "Submit ID" = 2.
            db().exec(QStringLiteral(R"(update "Ins Claim Info" set "%1" = %2 where "Submit ID" = %3)")
                          .arg(QLatin1String(c.column),
                               c.value.isNull() ? QStringLiteral("NULL") : "'" + c.value.toString() + "'")
                          .arg(bad));
            run("c", selection(1, 3));
            // handedOver is read only after takeBatch.
            takeBatch(what.c_str());
            // The claims expected to go are 1 to 3 less the spoiled one; for bad 2 that is "1" and
            // "3".
            QStringList sent = ids(1, 3);
            sent.removeAll(QString::number(bad));
            EXPECT_EQ(handedOver, sent) << what;
            EXPECT_EQ(markedSent(), sent) << what;
            const QString line = QStringLiteral("Claim %1 was not sent: %2").arg(bad).arg(QLatin1String(c.said));
            EXPECT_TRUE(errorLines().contains(line)) << what << ": " << errors.str();
            EXPECT_TRUE(folder.read("complete.txt").contains(line.toUtf8())) << what;
            EXPECT_TRUE(prompter.messages.empty()) << what;
        }
    }
}

TEST_F(ClaimsRequest, CancelAfterTheFirstClaim)
{
    db().addStandardClaim();
    // cancel.txt is there before the run starts, so the request stops after its first claim and
    // removes the file. The console says so between the two usual lines.
    folder.write("cancel.txt", "");
    run("c", "123\r\n123\r\n");
    EXPECT_EQ(consoleLines(), QStringList({"Get claims selected", "cancel.txt removed successfully.", "Encrypted claims"}));
    EXPECT_EQ(decodedPages().size(), 1u);
    EXPECT_FALSE(folder.exists("cancel.txt"));
}

TEST_F(ClaimsRequest, AnOlderClaimFileWaitsForQdecpToTakeItAndIsNeverReplaced)
{
    struct Case {
        const char* name;
        int takenAfterPumps; // 0: QDECP never takes it
    };
    // Two cases: QDECP takes the older batch at the fourth clock pump, or never takes it.
    for (const Case& c : {Case{"taken at QDECP's first tick", 4}, Case{"never taken", 0}}) {
        db().reset();
        db().addStandardClaim();
        // The error stream is cleared so the message check below sees only this case's lines.
        errors.str({});
        for (const char* name : {"ecsfile.txt", "report.zlt"}) QFile::remove(folder.file(name));
        // The older batch is written under the upper-case name, after both spellings were removed
        // above.
        folder.write("ECSFILE.TXT", "earlier claims");
        folder.write("report.zlt", "earlier report");
        int pumps = 0;
        clock.onPump([&](const QDateTime&) {
            // ++pumps is 1 at the first pump, so a takenAfterPumps of 0 never matches and the
            // older files stay.
            if (++pumps != c.takenAfterPumps) return;
            // As QDECP takes a batch: the report, then the claim file.
            QFile::remove(folder.file("ECSFILE.TXT"));
            QFile::remove(folder.file("report.zlt"));
        });
        run("c", "123\r\n");
        if (c.takenAfterPumps) {
            EXPECT_EQ(decodedPages().size(), 1u) << c.name;
            EXPECT_EQ(reportLines(folder.read("report.zlt")), 1) << c.name;
            EXPECT_EQ(markedSent(), QStringList({"123"})) << c.name;
        } else {
            // When the older batch is never taken, it and its report stay byte for byte, no claim
            // is marked, and claim 123 is named as not extracted.
            EXPECT_EQ(folder.read("ECSFILE.TXT"), "earlier claims") << c.name;
            EXPECT_EQ(folder.read("report.zlt"), "earlier report") << c.name;
            EXPECT_TRUE(markedSent().isEmpty()) << c.name;
            EXPECT_TRUE(errorLines().join("\n").contains("no claim was extracted. Not extracted: 123")) << errors.str();
            EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\n")) << c.name;
        }
    }
}

TEST_F(ClaimsRequest, TheCommandIsTakenOnlyOnceTheClaimsAreHandedOver)
{
    db().addStandardClaim();
    folder.write("select.txt", "123\r\n");
    folder.write("actfile.txt", "c");
    bool called = false;
    // The callback runs when the request takes its command. By then report.zlt and ecsfile.txt are
    // complete, esclaim.txt, esclaim.log and select.txt are gone, and actfile.txt still holds the
    // command.
    qddata::runClaimsRequest(context(), [&] {
        called = true;
        EXPECT_EQ(folder.read("report.zlt"), "Doe, Jane Q|Delta Mutual|02/20/2009| 145.50\r\n");
        EXPECT_EQ(decodedPages().size(), 1u);
        EXPECT_FALSE(folder.exists("esclaim.txt"));
        EXPECT_FALSE(folder.exists("esclaim.log"));
        EXPECT_FALSE(folder.exists("select.txt"));
        EXPECT_TRUE(folder.exists("actfile.txt"));
    });
    EXPECT_TRUE(called);
}

TEST_F(ClaimsRequest, ACommandTheFrontEndWritesOnSeeingTheAnswerStays)
{
    db().addStandardClaim();
    auto ctx = context();
    // At HandedOver the front end already sees the answer and may write its next command. That new
    // actfile.txt holding "r" must survive the end of this request.
    ctx.reached = [&](qddata::RequestStep step) {
        if (step != qddata::RequestStep::HandedOver) return;
        // As the front end does: a new file renamed over the old command.
        folder.write("acttemp.txt", "r");
        // A failed ASSERT here leaves only the lambda, and the test still fails.
        ASSERT_TRUE(::rename(folder.file("acttemp.txt").toLocal8Bit(), folder.file("actfile.txt").toLocal8Bit()) == 0);
    };
    folder.write("select.txt", "123\r\n");
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    EXPECT_EQ(decodedPages().size(), 1u);
    EXPECT_EQ(folder.read("actfile.txt"), "r");
}

TEST_F(ClaimsRequest, AFullDiskHandsOverOnlyWholeClaimsAndMarksOnlyThose)
{
    // A small file system of 96 KiB; SKIP_WITHOUT_SMALL_DISK skips the test where one cannot be
    // made.
    testing_support::SmallDisk disk(96 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    addClaims(1, 60);
    auto ctx = context();
    // All working files go to the small disk instead of the usual test folder.
    ctx.folder = qddata::MarkerFolder(disk.path());
    ctx.claimsPerBatch = 7;
    {
        QFile selectFile(disk.file("select.txt"));
        ASSERT_TRUE(selectFile.open(QIODevice::WriteOnly));
        selectFile.write(selection(1, 60));
    }
    {
        QFile action(disk.file("actfile.txt"));
        ASSERT_TRUE(action.open(QIODevice::WriteOnly));
        action.write("c");
    }
    // Room for some claims (about 1.7 KB each) but not for sixty.
    disk.fillLeaving(40 * 1024 / testing_support::SmallDisk::kPage);
    qddata::Extractor(ctx).run();

    QFile handedOverFile(disk.file("ecsfile.txt"));
    ASSERT_TRUE(handedOverFile.open(QIODevice::ReadOnly));
    const auto pages = decodedPages(handedOverFile.readAll());
    // Some claims fit and not all sixty do, so the run stopped partway through.
    ASSERT_GT(pages.size(), 0u);
    ASSERT_LT(pages.size(), 60u);
    // Marks, pages and report lines agree in count: for 21 pages, claims 1 to 21 are marked and
    // listed.
    EXPECT_EQ(markedSent(), ids(1, int(pages.size())));
    QFile report(disk.file("report.zlt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(reportLines(report.readAll()), int(pages.size()));
    EXPECT_TRUE(errorLines().join("\n").contains("Unable to write esclaim.txt")) << errors.str();
    // The message names the first claim not handed over; after 21 pages it says "Claim 22 and the
    // claims after it were not sent".
    EXPECT_TRUE(errorLines().contains(QStringLiteral("Claim %1 and the claims after it were not sent").arg(pages.size() + 1)))
        << errors.str();
    QFile complete(disk.file("complete.txt"));
    ASSERT_TRUE(complete.open(QIODevice::ReadOnly));
    EXPECT_TRUE(complete.readAll().startsWith("Action Failed\r\n"));
}

TEST_F(ClaimsRequest, AFailedSyncMarksNoneOfItsBatchAndKeepsTheBatchesBefore)
{
    addClaims(1, 9);
    auto ctx = context();
    // Nine claims in batches of four make batches 1–4, 5–8 and 9; the second sync of esclaim.txt,
    // the one for batch 5–8, fails.
    ctx.claimsPerBatch = 4;
    ctx.syncCall = failingSyncOf(folder.file("esclaim.txt"), 2); // the second batch
    folder.write("select.txt", selection(1, 9));
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    EXPECT_EQ(markedSent(), ids(1, 4));
    // Four pages only: claim 9 is not handed over after the failed batch either.
    EXPECT_EQ(decodedPages().size(), 4u);
    EXPECT_EQ(reportLines(folder.read("report.zlt")), 4);
    // The expected text uses ioError() so it matches the locale's wording of EIO.
    EXPECT_TRUE(errorLines().contains("Unable to write esclaim.txt: " + ioError() + ". Claims 5 to 8 were not sent"))
        << errors.str();
    EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\n"));
}

TEST_F(ClaimsRequest, AClaimThatCannotBeMarkedNeverReachesTheClaimFile)
{
    addClaims(1, 3);
    // A NULL "RespPersonID" spoils claim 2. Claims 1 and 3 still go and are marked, yet
    // complete.txt reports the action as failed.
    db().exec(R"(update "Ins Claim Info" set "RespPersonID" = NULL where "Submit ID" = 2)");
    run("c", selection(1, 3));
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(errorLines().contains(QStringLiteral("Claim 2 was not sent: \"RespPersonID\" \"\" is not a whole number")))
        << errors.str();
    EXPECT_EQ(markedSent(), QStringList({"1", "3"}));
    EXPECT_EQ(decodedPages().size(), 2u);
    EXPECT_EQ(reportLines(folder.read("report.zlt")), 2);
    EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\n"));
}

TEST_F(ClaimsRequest, ABatchTheDatabaseRefusesToMarkIsTakenBackOut)
{
    addClaims(1, 5);
    // Updates of claim 4 are refused. In batches of three, claims 4 and 5 share the second batch,
    // so both are left unmarked and out of ecsfile.txt.
    db().refuseUpdatesOf(4);
    auto ctx = context();
    ctx.claimsPerBatch = 3;
    folder.write("select.txt", selection(1, 5));
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    // Updates are allowed again before the marks are read.
    db().allowUpdates();
    EXPECT_EQ(markedSent(), ids(1, 3));
    EXPECT_EQ(decodedPages().size(), 3u);
    EXPECT_EQ(reportLines(folder.read("report.zlt")), 3);
    // A refused mark gives exactly one prompter message, as well as the error line below.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(errorLines().join("\n").contains("Claims 4 to 5 were not sent: they could not be marked sent"))
        << errors.str();
}

TEST_F(ClaimsRequest, AnUnfinishedClaimFileOfAnEarlierRequestIsKept)
{
    // A crash or a failed rename left claims that are already marked sent.
    expectKeptBeside("esclaim.txt", "esclaim-20090307-140509.txt",
                     "Kept the unfinished esclaim.txt of an earlier request as ");
}

TEST_F(ClaimsRequest, UnreachableDataSourceNeverReportsSuccess)
{
    auto ctx = context();
    // No data source has this name, so the database cannot be opened.
    ctx.dataSource = "NoSuchSource";
    folder.write("select.txt", "123\r\n");
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(errorLines().join("\n").contains("Unable to open the data source: ")) << errors.str();
    // complete.txt carries the failure line right after "Action Failed".
    EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\nUnable to open the data source: "));
}

// Letters beyond ASCII reach the page in the claim file's character set,
// whichever form the engine's driver hands text over in.
TEST_F(ClaimsRequest, LettersBeyondAsciiReachThePageAsTheyAreStored)
{
    db().addStandardClaim();
    db().exec(QStringLiteral("update \"Person File\" set \"Last name\" = 'M\u00fcller-Cr\u00e8me'"));
    run("c", "123\r\n");
    const auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 1u);
    // The expected page holds one byte for each of ü and è, so the claim file's character set is
    // single-byte, not UTF-8. The name fills 20 columns: 12 for the last name, 2 for ", " and 6
    // for "Jane Q".
    EXPECT_EQ(pages[0].text(6, 0, 20), "M\xfcller-Cr\xe8me, Jane Q");
    EXPECT_TRUE(folder.read("report.zlt").startsWith("M\xfcller-Cr\xe8me, Jane Q|")) << folder.read("report.zlt").toStdString();
}

TEST_F(ClaimsRequest, AValueFarLongerThanItsColumnIsReadOnlyAsFarAsAValueHolds)
{
    db().addStandardClaim();
    // A middle initial of 100 KiB and a narrative of 300 characters, both far longer than any
    // field on the page.
    db().exec(R"(update "Person File" set "Mid init" = ')" + QString(100 * 1024, 'Q') + "'");
    db().exec(R"(update "Ins Claim Info" set "Narrative" = ')" + QString(300, 'N') + "'");
    run("c", "123\r\n");
    const auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 1u);
    // The name field ends after 38 columns: "Doe, Jane " takes 10 and the initial fills the other
    // 28.
    EXPECT_EQ(pages[0].text(6, 0, 38), "Doe, Jane " + QByteArray(28, 'Q'));
    // The narrative fills all 140 columns of row 54 and is cut there.
    EXPECT_EQ(pages[0].text(54, 0, 140), QByteArray(140, 'N'));
    // The report line holds the first 255 characters of the initial, which is as far as the value
    // is read.
    EXPECT_EQ(folder.read("report.zlt"), "Doe, Jane " + QByteArray(255, 'Q') + "|Delta Mutual|02/20/2009| 145.50\r\n");
}

TEST_F(ClaimsRequest, ClaimsReadTogetherEachGetTheirOwnLinesInTheirOrder)
{
    addClaims(123, 124);
    // Claim 124's line is also claim 123's second line; another patient's
    // line of claim 123 belongs to neither page; claim 123 has 30 more lines
    // of which the page takes those up to its 25th entry and prints 20.
    db().insert("Ledger History", {{"Prim Submit ID", 124}, {"Secd Submit ID", 123}, {"Patient Persion ID", 456},
                                   {"Tx Code ID", 150}, {"Service date", "2009-02-25"}, {"Total amount", "7"}});
    db().insert("Ledger History", {{"Prim Submit ID", 123}, {"Patient Persion ID", 999}, {"Tx Code ID", 140},
                                   {"Service date", "2009-02-26"}, {"Total amount", "9"}});
    // Thirty more lines for claim 123, with totals 10 to 39 in order.
    for (int i = 0; i < 30; ++i)
        db().insert("Ledger History", {{"Prim Submit ID", 123}, {"Patient Persion ID", 456}, {"Tx Code ID", 140},
                                       {"Service date", "2009-03-01"}, {"Total amount", QString::number(10 + i)}});
    run("c", "123\r\n124\r\n");
    const auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].text(31, 0, 10), "02/20/2009");
    EXPECT_EQ(pages[0].text(32, 0, 10), "02/21/2009");
    // Row 33 holds claim 124's line, which is also claim 123's; the 02/26 line of patient 999
    // appears on neither page.
    EXPECT_EQ(pages[0].text(33, 0, 10), "02/25/2009");
    EXPECT_EQ(pages[0].text(34, 88, 7), "  10.00");
    // Row 50 is the 20th printed line; it holds the 17th extra line, whose total is 10 + 16 = 26.
    EXPECT_EQ(pages[0].text(50, 88, 7), "  26.00");
    EXPECT_EQ(pages[1].text(31, 0, 10), "02/25/2009");
    // Claim 124's page holds only its own line, so row 32 is blank.
    EXPECT_EQ(pages[1].text(32, 0, 95), QByteArray(95, ' '));
}

TEST_F(ClaimsRequest, ACancelWrittenDuringTheRequestEndsItAfterTheNextClaim)
{
    addClaims(1, 6);
    auto ctx = context();
    // Six claims in batches of two.
    ctx.claimsPerBatch = 2;
    // The front end asks to cancel while the first batch is made durable.
    ctx.syncCall = [&](int fd) {
        // The hook writes cancel.txt only when the fd it syncs is esclaim.txt, and then does the
        // real fdatasync. The request ends after claim 3, the next claim it takes up, so three
        // claims go and are marked.
        if (sameFile(fd, folder.file("esclaim.txt"))) folder.write("cancel.txt", "");
        return ::fdatasync(fd);
    };
    folder.write("select.txt", selection(1, 6));
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    EXPECT_EQ(decodedPages().size(), 3u);
    EXPECT_EQ(markedSent(), ids(1, 3));
    EXPECT_TRUE(consoleLines().contains("cancel.txt removed successfully.")) << console.str();
}

namespace {

// Thrown where the program is stopped as a kill would stop it: nothing
// after that point runs, the files and the database stay as they are.
struct Killed {};

// Adds a run that is stopped at a chosen step and then started again, and a check that the restart
// leaves every claim handed over once.
class ClaimsEndToEnd : public ClaimsRequest {
protected:
    // Claims 1 to 5 in batches of two, stopped at the `nth` time `step` is
    // reached; then the program is started again, as a polling loop would.
    void killAndRestart(qddata::RequestStep step, int nth)
    {
        addClaims(1, 5);
        folder.write("select.txt", selection(1, 5));
        folder.write("actfile.txt", "c");
        auto ctx = context();
        ctx.claimsPerBatch = 2;
        int seen = 0;
        ctx.reached = [&](qddata::RequestStep s) {
            // Throwing Killed out of the hook ends the run at that point, without any of the steps
            // that would follow it.
            if (s == step && ++seen == nth) throw Killed{};
        };
        EXPECT_THROW(qddata::Extractor(ctx).run(), Killed);
        // The restart uses a fresh context, with no hook and the default batch size, and finds
        // select.txt, actfile.txt and whatever the killed run left.
        qddata::Extractor(context()).run();
    }
    // Every claim marked sent is handed over, once, with its report line.
    void expectEveryClaimHandedOverOnce(const char* what)
    {
        EXPECT_EQ(markedSent(), ids(1, 5)) << what;
        EXPECT_EQ(decodedPages().size(), 5u) << what;
        EXPECT_EQ(reportLines(folder.read("report.zlt")), 5) << what;
        // After the restart none of the working files and neither the selection nor the command is
        // left.
        for (const char* gone : {"esclaim.txt", "esclaim.log", "select.txt", "actfile.txt"})
            EXPECT_FALSE(folder.exists(gone)) << what << ": " << gone;
    }
};

} // namespace

TEST_F(ClaimsEndToEnd, AKillAnywhereLosesNoMarkedClaimAndSendsNoneTwice)
{
    using Step = qddata::RequestStep;
    struct Case {
        const char* name;
        Step step;
        int nth;
    };
    // Each case names a step and which time it is reached; with five claims in pairs there are
    // three batches, so "last batch marked" is the third BatchMarked.
    const Case cases[] = {
        {"first claim written", Step::ClaimWritten, 1},
        {"first batch durable, not marked", Step::BatchDurable, 1},
        {"second batch durable, first marked", Step::BatchDurable, 2},
        {"first batch marked", Step::BatchMarked, 1},
        {"last batch marked", Step::BatchMarked, 3},
        {"files closed", Step::FilesClosed, 1},
        {"select.txt taken, not renamed", Step::SelectionTaken, 1},
        {"renamed, log still there", Step::HandedOver, 1},
        {"log removed, command still there", Step::LogRemoved, 1},
    };
    for (const Case& c : cases) {
        // Each case clears the database and every file in the folder, so the kill happens on a
        // clean start.
        db().reset();
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) QFile::remove(folder.file(name));
        killAndRestart(c.step, c.nth);
        expectEveryClaimHandedOverOnce(c.name);
    }
}

TEST_F(ClaimsEndToEnd, TheRestartSaysWhatItTookOverAndWhatItCutOff)
{
    // Killed at the second BatchDurable, batch 1–2 is marked and batch 3–4 is durable but
    // unmarked. The restart hands over 1 and 2 and cuts off 3 and 4, as the message says.
    killAndRestart(qddata::RequestStep::BatchDurable, 2);
    EXPECT_TRUE(errorLines().contains("The unfinished esclaim.txt of an earlier request held 2 claims marked sent; they"
                                      " are handed over with this request: 1, 2. 2 claims after them were not marked"
                                      " sent and were cut off: 3, 4"))
        << errors.str();
}

TEST_F(ClaimsEndToEnd, AFailedRenameIsAFailureAndTheNextRequestHandsTheClaimsOver)
{
    addClaims(1, 5);
    // A directory with something inside it stands where ecsfile.txt must go, so the rename fails
    // with EISDIR.
    QDir().mkpath(folder.file("ecsfile.txt/in the way"));
    run("c", selection(1, 3));
    EXPECT_EQ(consoleLines(), QStringList({"Get claims selected", "Unable to Encrypt claims"}));
    EXPECT_TRUE(errorLines().join("\n").contains("esclaim.txt could not be renamed to ecsfile.txt: "
                                                  + QString::fromLocal8Bit(std::strerror(EISDIR))))
        << errors.str();
    EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\n"));
    // Claims 1 to 3 are marked sent and stay in esclaim.txt for the next request.
    EXPECT_TRUE(folder.exists("esclaim.txt"));
    EXPECT_EQ(markedSent(), ids(1, 3));

    // Once the directory is gone, a request for claims 4 and 5 hands over all five and clears
    // esclaim.txt.
    QDir(folder.file("ecsfile.txt")).removeRecursively();
    run("c", selection(4, 5));
    EXPECT_EQ(markedSent(), ids(1, 5));
    EXPECT_EQ(decodedPages().size(), 5u);
    EXPECT_EQ(reportLines(folder.read("report.zlt")), 5);
    EXPECT_FALSE(folder.exists("esclaim.txt"));
}

TEST_F(ClaimsEndToEnd, AFailingCloseStillHandsTheDurableClaimsOver)
{
    addClaims(1, 3);
    auto ctx = context();
    // The descriptor is really closed, yet the call reports EIO. The data was synced before the
    // close, so the claims still go and the console shows success.
    ctx.closeCall = [](int fd) {
        ::close(fd);
        errno = EIO;
        return -1;
    };
    folder.write("select.txt", selection(1, 3));
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    EXPECT_EQ(markedSent(), ids(1, 3));
    EXPECT_EQ(decodedPages().size(), 3u);
    EXPECT_EQ(reportLines(folder.read("report.zlt")), 3);
    EXPECT_TRUE(consoleLines().contains("Encrypted claims"));
    EXPECT_TRUE(errorLines().contains("Closing esclaim.txt reported an error (" + ioError() + "); its content was made"
                                      " durable before"))
        << errors.str();
}

TEST_F(ClaimsEndToEnd, AFailedReportSyncKeepsTheListingWholeAndMarksOnlyWhatItLists)
{
    addClaims(1, 5);
    auto ctx = context();
    ctx.claimsPerBatch = 2;
    // Five claims in batches of two; the second sync of report.zlt, for batch 3–4, fails.
    ctx.syncCall = failingSyncOf(folder.file("report.zlt"), 2); // the second batch
    folder.write("select.txt", selection(1, 5));
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    // Only batch 1–2 is marked, on the pages and in the report; the report is not left holding
    // lines of the failed batch.
    EXPECT_EQ(markedSent(), ids(1, 2));
    EXPECT_EQ(decodedPages().size(), 2u);
    EXPECT_EQ(reportLines(folder.read("report.zlt")), 2);
    EXPECT_TRUE(errorLines().contains("Unable to write report.zlt: " + ioError() + ". Claims 3 to 4 were not sent"))
        << errors.str();
    EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\n"));
}

TEST_F(ClaimsEndToEnd, AFailedFolderSyncAfterTheHandOverIsSaid)
{
    addClaims(1, 2);
    auto ctx = context();
    // The folder is synced once its working files are created, and again
    // after the hand-over.
    ctx.syncCall = failingSyncOf(folder.path(), 2);
    folder.write("select.txt", selection(1, 2));
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    EXPECT_EQ(decodedPages().size(), 2u);
    EXPECT_TRUE(errorLines().join("\n").contains("ecsfile.txt is in place, but syncing its folder failed ("
                                                 + ioError() + ")"))
        << errors.str();
    EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\n"));
}

TEST_F(ClaimsEndToEnd, AClaimMarkedSentAlreadyIsSkippedAndSaid)
{
    addClaims(1, 3);
    // Claim 2 is marked sent already before the run.
    db().exec(R"(update "Ins Claim Info" set "Claim status" = 2 where "Submit ID" = 2)");
    run("c", selection(1, 3));
    EXPECT_EQ(decodedPages().size(), 2u);
    EXPECT_EQ(reportLines(folder.read("report.zlt")), 2);
    const QString line = "Claims already marked sent were skipped, not extracted again: 2";
    EXPECT_TRUE(errorLines().contains(line)) << errors.str();
    EXPECT_EQ(consoleLines(), QStringList({"Get claims selected", "Encrypted claims"}));
    // A skipped claim does not fail the request: complete.txt reports success and carries the note
    // line, each line ended by CR LF.
    EXPECT_EQ(folder.read("complete.txt"), "Completed Action Successfully\r\n" + line.toLatin1() + "\r\n");
}

TEST_F(ClaimsEndToEnd, AClaimNamedTwiceIsExtractedOnceWhateverTheBatches)
{
    std::vector<std::vector<ClaimPage>> results;
    // Batch sizes of 1, 2 and 1000 cover a batch per claim, batches split across the duplicates,
    // and one batch for all.
    for (const std::size_t perBatch : {std::size_t(1), std::size_t(2), std::size_t(1000)}) {
        db().reset();
        addClaims(1, 3);
        auto ctx = context();
        ctx.claimsPerBatch = perBatch;
        errors.str({});
        // An ecsfile.txt left by the last case would make this request wait for QDECP, as in the
        // test of the older claim file.
        QFile::remove(folder.file("ecsfile.txt")); // QDECP took the batch before
        // Claims 1 and 2 are named twice each, and each must give only one page.
        folder.write("select.txt", "1\r\n2\r\n1\r\n3\r\n2\r\n");
        folder.write("actfile.txt", "c");
        qddata::Extractor(ctx).run();
        results.push_back(decodedPages());
        EXPECT_EQ(results.back().size(), 3u) << perBatch;
        EXPECT_EQ(reportLines(folder.read("report.zlt")), 3) << perBatch;
        EXPECT_TRUE(errorLines().contains("Claims named more than once in select.txt were extracted once: 1, 2"))
            << perBatch << ": " << errors.str();
    }
    // Flattens every row of every page, so the runs are compared byte for byte.
    const auto rows = [](const std::vector<ClaimPage>& pages) {
        QByteArrayList all;
        for (const ClaimPage& page : pages)
            for (int row = 0; row < ClaimPage::kRows; ++row) all << page.row(row).toByteArray();
        return all;
    };
    // Every batch size must give the same pages as a batch per claim.
    for (std::size_t i = 1; i < results.size(); ++i) EXPECT_EQ(rows(results[i]), rows(results[0])) << i;
}
