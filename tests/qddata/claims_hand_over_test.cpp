// Every selected claim is marked sent exactly when it is handed over once,
// whatever fails, whoever else starts, and whatever comes next; the rest are
// named with the reason.
#include "claims_fixture.h"
#include "platform/whole_file.h"
#include "qddata/claims_request.h"

#include <QDir>
#include <cstring>
#include <map>

using testing_support::ClaimsFixture;
using testing_support::sameFile;

namespace {

using ClaimsHandOver = ClaimsFixture;

// A write call that fails with `error` at the `nth` write to the file at
// `path`, whatever else is written in between.
common::AppendFile::WriteCall failingWriteOf(const QString& path, int nth, int error)
{
    // The count lives in a shared_ptr so that every copy of the returned lambda, however the
    // context copies it, advances one counter. Only writes whose descriptor is the file at `path`
    // are counted, because `sameFile` compares device and inode before the increment runs.
    auto seen = std::make_shared<int>(0);
    // The nth counted write writes nothing and gives back `error`. Every other write is passed to
    // platform::writeAllTo, and its result is returned.
    return [=](int fd, QByteArrayView bytes) -> std::optional<int> {
        if (sameFile(fd, path) && ++*seen == nth) return error;
        return platform::writeAllTo(fd, bytes);
    };
}

// Every file of the folder with its bytes.
std::map<QString, QByteArray> snapshot(const testing_support::TempFolder& folder)
{
    std::map<QString, QByteArray> files;
    // QDir::Files lists only plain files. Because the map is keyed and ordered by name, two
    // snapshots compare equal only when they hold the same names with the same bytes.
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) files[name] = folder.read(name);
    return files;
}

} // namespace

TEST_F(ClaimsHandOver, AFailedLogWriteCutsItsClaimOutAndNamesItAndTheRest)
{
    struct Case {
        const char* name;
        int failingClaim; // the nth line of esclaim.log fails
        int error;
    };
    // Six claims in batches of four.
    const Case cases[] = {
        {"first claim, disk full", 1, ENOSPC},      {"first claim, I/O error", 1, EIO},
        {"a middle claim, disk full", 3, ENOSPC},  {"a middle claim, I/O error", 3, EIO},
        {"second batch, disk full", 5, ENOSPC},    {"second batch, I/O error", 5, EIO},
        {"last claim, disk full", 6, ENOSPC},      {"last claim, I/O error", 6, EIO},
    };
    // Each case starts afresh, so marks, handed-over ids and files from the case before cannot
    // count toward this one.
    for (const Case& c : cases) {
        startAfresh();
        addClaims(1, 6);
        auto ctx = context();
        // With four claims a batch, cases 5 and 6 fail inside the second batch, after claims 1 to
        // 4 were batched.
        ctx.claimsPerBatch = 4;
        // Here the nth write to esclaim.log is the nth claim's log line. For failingClaim 3, the
        // writes for claims 1 and 2 succeed and claim 3's fails.
        ctx.writeCall = failingWriteOf(folder.file("esclaim.log"), c.failingClaim, c.error);
        folder.write("select.txt", selection(1, 6));
        folder.write("actfile.txt", "c");
        qddata::Extractor(ctx).run();
        takeBatch(c.name);
        // Only the claims before the failing one go. For failingClaim 5 that is ids(1, 4); for
        // failingClaim 1, ids(1, 0) is an empty list.
        EXPECT_EQ(handedOver, ids(1, c.failingClaim - 1)) << c.name;
        expectMarkedExactlyWhenHandedOverOnce(ids(1, 6), c.name);
        // strerror gives the platform's text for the error, so ENOSPC and EIO are each checked by
        // their own message.
        EXPECT_TRUE(errors.str().find("Unable to write esclaim.log: " + std::string(std::strerror(c.error)))
                    != std::string::npos)
            << c.name << ": " << errors.str();
        EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\n")) << c.name;
    }
}

TEST_F(ClaimsHandOver, AFailedRenameIsHandedOverByTheNextRequestOfAnyKind)
{
    struct Next {
        const char* name;
        QByteArray command; // empty: qddata is started with no command
        int first, last;    // the claims it selects
    };
    // A first of 0 means the next request selects nothing: `run` then gets an empty QByteArray,
    // and last is never used.
    const Next nexts[] = {
        {"claim list", "r", 0, -1},
        {"list with estimates", "p", 0, -1},
        {"unknown command", "x", 0, -1},
        {"empty command", "\n", 0, -1},
        {"start with no command", "", 0, -1},
        {"claims: the same and 20 new", "c", 1, 130},
        {"claims: only new ones", "c", 111, 130},
    };
    for (const int error : {EIO, ENOSPC}) {
        for (const Next& next : nexts) {
            const std::string what = std::string(next.name) + ", " + std::strerror(error);
            startAfresh();
            // There are 130 claims but only 1 to 110 are selected, so "only new ones" (111 to 130)
            // adds claims that the failed request never held.
            addClaims(1, 130);
            auto ctx = context();
            // Only a rename into ecsfile.txt fails with the chosen errno; every other rename goes
            // through to the system call. The first request therefore ends with its batch never in
            // place.
            ctx.renameCall = [error](const char* from, const char* to) {
                if (QByteArray(to).endsWith("ecsfile.txt")) {
                    errno = error;
                    return -1;
                }
                return ::rename(from, to);
            };
            folder.write("select.txt", selection(1, 110));
            folder.write("actfile.txt", "c");
            qddata::Extractor(ctx).run();
            EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\n")) << what;
            takeBatch(what.c_str());
            EXPECT_TRUE(handedOver.isEmpty()) << what;

            // An empty command is written as an empty actfile.txt. For the case of no command,
            // nothing is written and the extractor is simply started at 412.
            if (next.command == "\n") folder.write("actfile.txt", "");
            else if (!next.command.isEmpty()) run(next.command, next.first ? selection(next.first, next.last) : QByteArray());
            if (next.command.isEmpty() || next.command == "\n") qddata::Extractor(context()).run();
            takeBatch(what.c_str());
            // A claims request expects ids(1, last) because the 110 claims of the failed request
            // must go with its own. For example, "only new ones" expects 1 to 130, not 111 to 130.
            const QStringList selected = next.first ? ids(1, next.last) : ids(1, 110);
            EXPECT_EQ(handedOver.size(), selected.size()) << what;
            expectMarkedExactlyWhenHandedOverOnce(selected, what.c_str());
            EXPECT_FALSE(folder.exists("esclaim.txt")) << what;
        }
    }
}

TEST_F(ClaimsHandOver, TheQueueReadsOnPastAnyRunOfClaimsMarkedSentAlready)
{
    constexpr int kOthers = 10;
    // Runs shorter than, as long as and longer than the claims read at once.
    const int readAtOnce = int(claimsReadAtOnce());
    for (const int length : {readAtOnce - 1, readAtOnce, 2 * readAtOnce + 50}) {
        for (const char* where : {"front", "middle", "end"}) {
            const std::string what = std::to_string(length) + " at the " + where;
            startAfresh();
            const int last = length + kOthers;
            addClaims(1, last);
            // The premarked run starts at 1, 6 or 11. For example, with length readAtOnce at the
            // end, claims 11 to readAtOnce + 10 are premarked and 1 to 10 remain.
            const int first = where == std::string("front") ? 1 : where == std::string("middle") ? kOthers / 2 + 1
                                                                                                   : kOthers + 1;
            db().exec(QStringLiteral(R"(update "Ins Claim Info" set "Claim status" = 2 where "Submit ID" between %1 and %2)")
                          .arg(first)
                          .arg(first + length - 1));
            const QStringList premarked = ids(first, first + length - 1);
            run("c", selection(1, last));
            takeBatch(what.c_str());
            // Only the kOthers claims that were never marked can be handed over, however long the
            // marked run.
            EXPECT_EQ(handedOver.size(), kOthers) << what;
            // `premarked` keeps the run marked before this request out of the claims that must be
            // newly marked.
            expectMarkedExactlyWhenHandedOverOnce(ids(1, last), what.c_str(), premarked);
            EXPECT_TRUE(folder.read("complete.txt").startsWith("Completed Action Successfully\r\n")) << what;
        }
    }
}

// The claims are read a stretch at a time, and on a server the stretches
// after the one being written are read on a connection of their own. A read
// that fails there stops the request at its stretch: the claims before it
// still go, every claim after it is named.
TEST_F(ClaimsHandOver, AReadThatFailsAheadStopsAtItsStretchAndTheClaimsBeforeItGo)
{
    const int readAtOnce = int(claimsReadAtOnce());
    // Three full stretches and one of five claims, so there are stretches both before and after
    // the one that fails.
    const int last = 3 * readAtOnce + 5;
    addClaims(1, last);
    // Only an estimate reads the treatment plan: the second stretch's read
    // fails, the first one's does not.
    const int estimate = readAtOnce + 3;
    db().exec(QStringLiteral(R"(update "Ins Claim Info" set "Submission type" = 2 where "Submit ID" = %1)")
                  .arg(estimate));
    // With the table renamed away, reading the estimate's treatment plan fails. It is renamed back
    // at 464 so that markedSent and later tests find the database whole.
    db().exec(R"(alter table "Tx Plan Details" rename to "Tx Plan Details Away")");
    run("c", selection(1, last));
    db().exec(R"(alter table "Tx Plan Details Away" rename to "Tx Plan Details")");
    takeBatch("failed read");
    EXPECT_EQ(handedOver, ids(1, readAtOnce));
    EXPECT_EQ(markedSent(), ids(1, readAtOnce));
    EXPECT_EQ(errorLines().filter(QStringLiteral("Claims from %1 on were not sent: ").arg(readAtOnce + 1)).size(), 1)
        << errors.str();
    // The claims listed as not extracted start at 2 * readAtOnce + 1. The second stretch is
    // reported only through the "from … on" line checked above.
    EXPECT_TRUE(errorLines().contains("Claims of select.txt not extracted: "
                                      + ids(2 * readAtOnce + 1, last).join(QStringLiteral(", "))))
        << errors.str();
    EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\n"));
}

// A cancel ends the request with stretches still being read ahead: their
// claims are named with the rest of select.txt as not extracted.
TEST_F(ClaimsHandOver, ACancelNamesTheClaimsReadAheadWithTheRest)
{
    const int last = 3 * int(claimsReadAtOnce()) + 5;
    addClaims(1, last);
    auto ctx = context();
    ctx.claimsPerBatch = 2;
    int written = 0;
    ctx.reached = [&](qddata::RequestStep step) {
        // The cancel marker appears once the third claim is written, which is in the middle of the
        // second two-claim batch.
        if (step == qddata::RequestStep::ClaimWritten && ++written == 3) folder.write("cancel.txt", "");
    };
    folder.write("select.txt", selection(1, last));
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    takeBatch("cancelled");
    // This assertion requires the cancel to have cut the request short; otherwise the check of the
    // rest below would test nothing.
    ASSERT_LT(handedOver.size(), last);
    expectMarkedExactlyWhenHandedOverOnce(ids(1, last), "cancelled");
    // This assumes the handed-over claims are 1 to n. For example, if four went, the rest are 5 to
    // last.
    const QStringList rest = ids(int(handedOver.size()) + 1, last);
    EXPECT_TRUE(errorLines().contains("Claims of select.txt not extracted: " + rest.join(QStringLiteral(", "))))
        << errors.str().substr(0, 2000);
}

// An administrator may allow the front desk's user few connections: the
// request then reads every stretch on its own one.
TEST_F(ClaimsHandOver, AServerThatAllowsOneConnectionGetsEveryClaimReadOnIt)
{
    if (db().isSqlite()) return; // SQLite has no such limit
    const int last = 2 * int(claimsReadAtOnce()) + 5;
    addClaims(1, last);
    // This lets the front desk's user only one more connection, and is undone at 508 before the
    // checks so that a failed expectation cannot leave the server limited.
    db().allowOneConnectionMore();
    run("c", selection(1, last));
    db().allowOneConnectionMore(false);
    takeBatch("one connection");
    EXPECT_EQ(handedOver, ids(1, last));
    EXPECT_EQ(markedSent(), ids(1, last));
    EXPECT_TRUE(folder.read("complete.txt").startsWith("Completed Action Successfully\r\n")) << errors.str();
}

TEST_F(ClaimsHandOver, ASecondQddataInTheFolderEndsAndTouchesNothing)
{
    using Step = qddata::RequestStep;
    const std::pair<const char*, Step> points[] = {
        {"a claim written", Step::ClaimWritten},     {"a batch durable", Step::BatchDurable},
        {"a batch committed", Step::BatchCommitted}, {"a batch marked", Step::BatchMarked},
        {"files closed", Step::FilesClosed},         {"select.txt taken", Step::SelectionTaken},
        {"handed over", Step::HandedOver},           {"log removed", Step::LogRemoved},
    };
    for (const auto& [name, point] : points) {
        startAfresh();
        addClaims(1, 5);
        folder.write("select.txt", selection(1, 5));
        folder.write("actfile.txt", "c");
        auto ctx = context();
        ctx.claimsPerBatch = 2;
        bool started = false;
        // `started` makes the second extractor run at most once, although with two claims a batch
        // the step is reached by each of the three batches.
        ctx.reached = [&, point = point, name = name](Step step) {
            if (step != point || started) return;
            started = true;
            // The folder is captured before the second run, so any file it creates, removes or
            // changes fails the comparison at 540.
            const auto before = snapshot(folder);
            std::ostringstream secondConsole, secondErrors;
            // The second context shares the folder, clock and prompter but has its own console and
            // error streams, so its output can be checked apart from the first.
            qddata::ExtractorContext second{qddata::MarkerFolder(folder.path()), clock, prompter, secondConsole};
            second.errors = &secondErrors;
            qddata::Extractor(second).run();
            EXPECT_TRUE(snapshot(folder) == before) << name;
            EXPECT_TRUE(secondConsole.str().empty()) << name << ": " << secondConsole.str();
            EXPECT_TRUE(QString::fromStdString(secondErrors.str())
                            .startsWith("Another extractor (qddata or flatextract) is already working in "))
                << name << ": " << secondErrors.str();
        };
        qddata::Extractor(ctx).run();
        EXPECT_TRUE(started) << name;
        takeBatch(name);
        // The first qddata still hands over all five claims, showing the second run disturbed
        // nothing.
        EXPECT_EQ(handedOver.size(), 5) << name;
        expectMarkedExactlyWhenHandedOverOnce(ids(1, 5), name);
    }
    // Between two passes of a qddata that keeps polling.
    startAfresh();
    folder.write("continue.txt", "");
    std::ostringstream secondErrors;
    // Each pump runs the second extractor only while continue.txt exists, then removes the file,
    // so it starts exactly once, while the first keeps polling.
    clock.onPump([&](const QDateTime&) {
        if (!folder.exists("continue.txt")) return;
        std::ostringstream secondConsole;
        qddata::ExtractorContext second{qddata::MarkerFolder(folder.path()), clock, prompter, secondConsole};
        second.errors = &secondErrors;
        qddata::Extractor(second).run();
        QFile::remove(folder.file("continue.txt"));
    });
    qddata::Extractor(context()).run();
    EXPECT_TRUE(QString::fromStdString(secondErrors.str())
                    .startsWith("Another extractor (qddata or flatextract) is already working in "))
        << secondErrors.str();
    // Clearing the callback keeps later runs in this test from starting a second extractor.
    clock.onPump({});

    // The lock ends with the qddata that held it.
    startAfresh();
    // After startAfresh, a new request must still get the lock and hand its claim over.
    addClaims(1, 1);
    run("c", selection(1, 1));
    takeBatch("after");
    EXPECT_EQ(handedOver, ids(1, 1));
}

TEST_F(ClaimsHandOver, QdecpsNextCommandIsNeverDeleted)
{
    using Step = qddata::RequestStep;
    for (const Step point : {Step::ClaimWritten, Step::BatchMarked, Step::HandedOver, Step::LogRemoved}) {
        startAfresh();
        addClaims(1, 3);
        auto ctx = context();
        ctx.reached = [&](Step step) {
            if (step != point) return;
            // QDECP's own sequence: the old command goes, the new one is
            // written beside it and renamed into place. ext4 may give it the
            // old file's inode number.
            QFile::remove(folder.file("actfile.txt"));
            folder.write("acttemp.txt", "r");
            // ASSERT_EQ inside the lambda returns only from the lambda, not from the test.
            ASSERT_EQ(::rename(QFile::encodeName(folder.file("acttemp.txt")).constData(),
                               QFile::encodeName(folder.file("actfile.txt")).constData()),
                      0);
        };
        folder.write("select.txt", selection(1, 3));
        folder.write("actfile.txt", "c");
        qddata::Extractor(ctx).run();
        // The command written after the extractor started must survive it, even if the new file
        // took the old one's inode number.
        EXPECT_EQ(folder.read("actfile.txt"), "r") << int(point);
        takeBatch("command");
        expectMarkedExactlyWhenHandedOverOnce(ids(1, 3), "command");
        // The next start answers it.
        qddata::Extractor(context()).run();
        EXPECT_FALSE(folder.exists("actfile.txt")) << int(point);
        EXPECT_TRUE(folder.exists("batch.txt")) << int(point);
    }
}

TEST_F(ClaimsHandOver, ACommitThatReportsAnErrorButLandedIsHandedOver)
{
    addClaims(1, 5);
    auto ctx = context();
    ctx.claimsPerBatch = 2;
    int commits = 0;
    ctx.reached = [&](qddata::RequestStep step) {
        // The throw happens on the second batch's commit, after its marks have landed, so claims 3
        // and 4 are in the database although the commit reported failure.
        if (step == qddata::RequestStep::BatchCommitted && ++commits == 2)
            throw qddata::DatabaseError(-1, "connection lost", "the answer to the commit was lost", "ODBC");
    };
    folder.write("select.txt", selection(1, 5));
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    takeBatch("commit");
    EXPECT_EQ(handedOver, ids(1, 5));
    expectMarkedExactlyWhenHandedOverOnce(ids(1, 5), "commit");
    // With two claims a batch, the second batch holds claims 3 and 4, and the message names that
    // range.
    EXPECT_TRUE(errors.str().find("Marking claims 3 to 4 sent reported an error (the answer to the commit was lost),"
                                  " but the marks are in the database") != std::string::npos)
        << errors.str();
}

TEST_F(ClaimsHandOver, AFolderThatCannotBeSyncedAfterTheFilesAreCreatedMarksNothing)
{
    addClaims(1, 3);
    auto ctx = context();
    // failingSyncOf(folder.path(), 1) fails only the first sync of the folder itself; syncs of the
    // files inside it are not counted.
    ctx.syncCall = testing_support::failingSyncOf(folder.path(), 1);
    folder.write("select.txt", selection(1, 3));
    folder.write("actfile.txt", "c");
    qddata::Extractor(ctx).run();
    // takeBatch returns at once when no ecsfile.txt was left, so nothing counts as handed over.
    takeBatch("folder sync");
    EXPECT_TRUE(markedSent().isEmpty());
    EXPECT_TRUE(errors.str().find("Unable to sync the working folder after creating esclaim.txt") != std::string::npos)
        << errors.str();
    EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\n"));
}
