#include "claims_request.h"

#include "common/append_file.h"
#include "common/cancel_watch.h"
#include "common/claim_scrambler.h"
#include "common/hand_over.h"
#include "common/extract_dates.h"
#include "common/report_line.h"
#include "platform/clock.h"
#include "platform/whole_file.h"
#include "qddata/claim_journal.h"
#include "qddata/claim_page_fill.h"
#include "qddata/claim_queue.h"
#include "qddata/claim_queries.h"
#include "qddata/status_writeback.h"
#include "qddata/unfinished_claims.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <set>

namespace qddata {

using namespace markers;

namespace {

// A batch of claims is made durable with one sync and marked sent in one
// transaction. Its bounds (this age, and a count the context gives) keep the
// practice database's write lock short.
constexpr qint64 kBatchMilliseconds = 1000;

// How long a request waits for QDECP to take the ecsfile.txt of an earlier
// request (it looks once a second while it waits for an answer), and then
// for it to remove the report.zlt that belongs to it.
constexpr double kPickerTakesSeconds = 10;
constexpr double kPickerRemovesReportSeconds = 2;

// The claims written since the last sync, waiting to be marked sent.
struct Batch {
    std::vector<TextRecord> claims;
    QStringList ids;
    common::ScrambledClaimFile::Mark claimFileStart;
    qint64 reportStart = 0;
    QElapsedTimer age;

    bool full(std::size_t claimsPerBatch) const
    {
        return claims.size() >= claimsPerBatch || age.elapsed() >= kBatchMilliseconds;
    }
    QString notSent() const
    {
        return ids.size() == 1 ? QStringLiteral("Claim %1 was not sent").arg(ids.first())
                               : QStringLiteral("Claims %1 to %2 were not sent").arg(ids.first(), ids.last());
    }
};

QString idList(const QStringList& ids)
{
    return ids.join(QStringLiteral(", "));
}

class ClaimsRequest {
public:
    explicit ClaimsRequest(const ExtractorContext& context)
        : context_(context), claimFile_(common::HeaderStyle::Masked), cancel_(context.folder.path())
    {
        if (context.syncCall) {
            claimFile_.setSyncCall(context.syncCall);
            report_.setSyncCall(context.syncCall);
            journal_.setSyncCall(context.syncCall);
        }
        if (context.writeCall) {
            claimFile_.setWriteCall(context.writeCall);
            report_.setWriteCall(context.writeCall);
            journal_.setWriteCall(context.writeCall);
        }
        if (context.closeCall) {
            claimFile_.setCloseCall(context.closeCall);
            report_.setCloseCall(context.closeCall);
        }
    }

    bool run(const std::function<void()>& takeCommand);

private:
    enum class Earlier { None, TakenOver, Stuck };

    void reach(RequestStep step) const
    {
        if (context_.reached) context_.reached(step);
    }
    bool openDatabase(PracticeDatabase& db);
    Earlier takeOverUnfinished(PracticeDatabase& db);
    bool resumeAt(const JournalEntry& end);
    bool earlierAnswerTaken();
    bool openSelection();
    bool createFiles();
    bool cancelled();
    // False when the request must stop.
    bool processClaims(PracticeDatabase& db);
    bool processClaim(ClaimReader& reader, const QString& id);
    bool startClaimFile();
    bool append(const ClaimData& data, const QString& id);
    bool makeBatchDurable();
    bool commitBatch(PracticeDatabase& db);
    bool batchMarkedAfterAll(PracticeDatabase& db, const DatabaseError& error);
    void takeBatchBackOut();
    void sayPassedOver(ClaimQueue& queue) const;
    void closeFiles();
    bool handOver(const std::function<void()>& takeCommand);
    bool handOverNothing(const std::function<void()>& takeCommand);
    bool fail(const QString& line);

    const ExtractorContext& context_;
    QFile select_;
    common::AppendFile report_;
    common::ScrambledClaimFile claimFile_;
    ClaimJournal journal_;
    common::CancelWatch cancel_;
    common::ClaimPage page_;
    QByteArray today_;
    Batch batch_;
    // Claims of an unfinished claim file of an earlier request, marked
    // sent, that this request hands over with its own.
    std::set<qint64> carriedOver_;
    bool filesOpen_ = false;
    // Whether the marks of a batch are unknown after a failed commit: the
    // claim file then stays for the next request to read them back.
    bool marksUnknown_ = false;
};

bool ClaimsRequest::fail(const QString& line)
{
    context_.fail(line);
    return false;
}

bool ClaimsRequest::openDatabase(PracticeDatabase& db)
{
    try {
        db.open(context_.dataSource);
        return true;
    } catch (const DatabaseError& error) {
        context_.fail(QStringLiteral("Unable to open the data source: ") + error.description());
        context_.showError(error);
        return false;
    }
}

// Opens the three files to go on after the claims that end at `end`.
bool ClaimsRequest::resumeAt(const JournalEntry& end)
{
    const MarkerFolder& folder = context_.folder;
    const QString claimPath = folder.existing(kClaimsWorking);
    if (!claimFile_.resume(claimPath, end.claimFileEnd))
        return fail(QStringLiteral("Unable to take up the unfinished esclaim.txt of an earlier request: ")
                    + claimFile_.errorString());
    if (!journal_.openAt(folder.pathFor(kClaimLog), end.journalEnd))
        return fail(QStringLiteral("Unable to take up esclaim.log: ") + journal_.errorString());
    const QString reportPath = folder.exists(kReport) ? folder.existing(kReport) : folder.pathFor(kReport);
    if (end.reportEnd == 0 ? report_.create(reportPath) : report_.openAt(reportPath, end.reportEnd)) return true;
    return fail(QStringLiteral("report.zlt does not hold the lines of the claims of the unfinished esclaim.txt: ")
                + report_.errorString());
}

// The claims marked sent of an unfinished esclaim.txt go out with this
// request's claims, in the same file.
ClaimsRequest::Earlier ClaimsRequest::takeOverUnfinished(PracticeDatabase& db)
{
    const UnfinishedClaims claims = readBackUnfinished(context_, db);
    if (claims.state == UnfinishedClaims::State::Stuck) return Earlier::Stuck;
    if (claims.state == UnfinishedClaims::State::None) return Earlier::None;
    if (!resumeAt(claims.end())) return Earlier::Stuck;
    filesOpen_ = true;
    for (std::size_t i = 0; i < claims.marked; ++i) carriedOver_.insert(claims.entries[i].submitId);
    QString line = QStringLiteral("The unfinished esclaim.txt of an earlier request held %1 claims marked sent;"
                                  " they are handed over with this request")
                       .arg(claims.marked);
    if (claims.marked > 0) line += QStringLiteral(": ") + claims.markedIds().join(QStringLiteral(", "));
    if (claims.marked < claims.entries.size())
        line += QStringLiteral(". %1 claims after them were not marked sent and were cut off: %2")
                    .arg(claims.entries.size() - claims.marked)
                    .arg(claims.cutIds().join(QStringLiteral(", ")));
    context_.note(line);
    return Earlier::TakenOver;
}

// QDECP takes a waiting ecsfile.txt, and the report.zlt beside it, as the
// answer to the request it has just made: this request's files must not
// take their place until it has. False when it did not take them.
bool ClaimsRequest::earlierAnswerTaken()
{
    const MarkerFolder& folder = context_.folder;
    if (!folder.exists(kClaims)) return true;
    if (!platform::waitUntil(context_.clock, kPickerTakesSeconds, [&] { return !folder.exists(kClaims); }, 250))
        return false;
    platform::waitUntil(context_.clock, kPickerRemovesReportSeconds, [&] { return !folder.exists(kReport); }, 250);
    return true;
}

bool ClaimsRequest::openSelection()
{
    const QString path = context_.folder.existing(kSelect);
    select_.setFileName(path);
    if (!path.isEmpty() && select_.open(QIODevice::ReadOnly)) return true;
    context_.sayFailure(QStringLiteral("Unable to open select.txt in read only mode"));
    return false;
}

bool ClaimsRequest::createFiles()
{
    const MarkerFolder& folder = context_.folder;
    if (!journal_.create(folder.pathFor(kClaimLog)) || !claimFile_.create(folder.pathFor(kClaimsWorking))) {
        context_.sayFailure(QStringLiteral("Unable to open esclaim.txt in read write mode"));
        return false;
    }
    if (!report_.create(folder.pathFor(kReport))) {
        context_.sayFailure(QStringLiteral("Unable to open report.zlt in read write mode"));
        return false;
    }
    // The new names must be on the disk before any claim is marked sent:
    // after a power loss the marked claims are found through them.
    if (const auto error = platform::syncFolderOf(folder.pathFor(kClaimsWorking), context_.syncCall)) {
        return fail(QStringLiteral("Unable to sync the working folder after creating esclaim.txt: ")
                    + error->text);
    }
    filesOpen_ = true;
    return true;
}

bool ClaimsRequest::startClaimFile()
{
    if (claimFile_.started()) return true;
    // The row order is drawn from the clock's seconds just before the first
    // claim is written; later pages carry this reading's date.
    const common::TodayText fresh = common::todayText(context_.clock);
    today_ = fresh.date;
    return claimFile_.start(std::uint32_t(fresh.seconds));
}

// The report line first, then the page, then the log's line: a page that
// does not fit takes its report line back out with it.
bool ClaimsRequest::append(const ClaimData& data, const QString& id)
{
    const qint64 reportBefore = report_.length();
    const common::ScrambledClaimFile::Mark claimFileBefore = claimFile_.mark();
    if (!report_.append(common::formatReportLine(claimReportLine(data))))
        return fail(QStringLiteral("Unable to write report.zlt: ") + report_.errorString());
    QString why;
    if (startClaimFile() && claimFile_.appendClaim(page_)) {
        if (journal_.record(wholeNumberKey(id, QStringLiteral("Submit ID of select.txt")), claimFile_.length(),
                            report_.length()))
            return true;
        // A claim the log does not name would go out unmarked: it comes
        // back out of both files.
        why = QStringLiteral("Unable to write esclaim.log: ") + journal_.errorString();
        if (!claimFile_.cutBackTo(claimFileBefore))
            fail(QStringLiteral("esclaim.txt could not be cut back: it holds a claim that is not marked sent"));
    } else {
        why = QStringLiteral("Unable to write esclaim.txt: ") + claimFile_.errorString();
    }
    if (!report_.cutBackTo(reportBefore))
        fail(QStringLiteral("report.zlt could not be cut back: it lists a claim too many"));
    return fail(why);
}

bool ClaimsRequest::processClaim(ClaimReader& reader, const QString& id)
{
    if (batch_.claims.empty()) {
        batch_.claimFileStart = claimFile_.mark();
        batch_.reportStart = report_.length();
        batch_.age.start();
    }
    try {
        const ClaimData data = reader.load(wholeNumberKey(id, QStringLiteral("Submit ID of select.txt")));
        checkWriteBackKeys(data.claim);
        fillClaimPage(data, today_, page_);
        if (!append(data, id)) {
            context_.fail(QStringLiteral("Claim %1 and the claims after it were not sent").arg(id));
            return false;
        }
        batch_.claims.push_back(data.claim);
        batch_.ids << id;
    } catch (const UnusableValue& error) {
        // Only this claim is left out: nothing of it is in the files.
        context_.fail(QStringLiteral("Claim %1 was not sent: %2").arg(id, error.description()));
        return true;
    } catch (const DatabaseError& error) {
        context_.fail(QStringLiteral("Claim %1 was not sent: %2").arg(id, error.description()));
        throw;
    }
    reach(RequestStep::ClaimWritten);
    return true;
}

void ClaimsRequest::takeBatchBackOut()
{
    if (!claimFile_.cutBackTo(batch_.claimFileStart) || !report_.cutBackTo(batch_.reportStart))
        context_.fail(QStringLiteral("esclaim.txt could not be cut back: it holds claims that are not marked sent"));
}

// The claim file, its report lines and the log's lines for them, durable
// together; a failure leaves none of the batch in the files.
bool ClaimsRequest::makeBatchDurable()
{
    // The three files go to the disk together; each is then waited for.
    claimFile_.startWriteBack();
    report_.startWriteBack();
    journal_.startWriteBack();
    QString failed;
    if (!claimFile_.sync()) failed = QStringLiteral("Unable to write esclaim.txt: ") + claimFile_.errorString();
    else if (!report_.sync()) failed = QStringLiteral("Unable to write report.zlt: ") + report_.errorString();
    else if (!journal_.sync()) failed = QStringLiteral("Unable to write esclaim.log: ") + journal_.errorString();
    if (failed.isEmpty()) return true;
    const QString notSent = batch_.notSent();
    takeBatchBackOut();
    batch_ = {};
    return fail(QStringLiteral("%1. %2").arg(failed, notSent));
}

// Makes the batch durable, then marks it sent in one transaction. A batch
// that cannot be made durable is marked not at all; one that cannot be
// marked is taken back out of the files.
bool ClaimsRequest::commitBatch(PracticeDatabase& db)
{
    if (batch_.claims.empty()) {
        batch_ = {};
        return true;
    }
    if (!makeBatchDurable()) return false;
    reach(RequestStep::BatchDurable);
    const QString notSent = batch_.notSent();
    // The marks of the whole batch are one short transaction.
    try {
        db.begin();
        markClaimsSent(db, batch_.claims, context_.clock.now().date());
        db.commit();
        reach(RequestStep::BatchCommitted);
    } catch (const DatabaseError& error) {
        if (!batchMarkedAfterAll(db, error)) {
            if (!marksUnknown_) takeBatchBackOut();
            batch_ = {};
            throw;
        }
    }
    batch_ = {};
    reach(RequestStep::BatchMarked);
    return true;
}

// A failed commit may still have landed: the marks are read back before
// anything is cut. True when the whole batch is marked sent after all.
bool ClaimsRequest::batchMarkedAfterAll(PracticeDatabase& db, const DatabaseError& error)
{
    const QString notSent = batch_.notSent();
    QList<qint64> keys;
    for (const QString& id : batch_.ids) keys << wholeNumberKey(id, QStringLiteral("Submit ID of select.txt"));
    std::set<qint64> marked;
    try {
        db.rollback();
        marked = claimsMarkedSent(db, keys);
    } catch (const DatabaseError& readBack) {
        marksUnknown_ = true;
        context_.fail(QStringLiteral("%1 as far as is known: marking them sent reported %2, and the marks could not be"
                                     " read back (%3). esclaim.txt stays; the next request reads them back and hands"
                                     " over those marked sent")
                          .arg(notSent, error.description(), readBack.description()));
        return false;
    }
    if (marked.size() == std::size_t(keys.size())) {
        context_.note(QStringLiteral("Marking claims %1 to %2 sent reported an error (%3), but the marks are in the"
                                     " database: they are sent")
                          .arg(batch_.ids.first(), batch_.ids.last(), error.description()));
        return true;
    }
    if (!marked.empty()) {
        marksUnknown_ = true;
        context_.fail(QStringLiteral("%1 as far as is known: only some of them are marked sent after %2. esclaim.txt"
                                     " stays; the next request reads the marks back")
                          .arg(notSent, error.description()));
        return false;
    }
    context_.fail(QStringLiteral("%1: they could not be marked sent: %2").arg(notSent, error.description()));
    return false;
}

bool ClaimsRequest::cancelled()
{
    if (!cancel_.cancelled()) return false;
    if (context_.folder.remove(kCancel)) context_.say(QStringLiteral("cancel.txt removed successfully."));
    return true;
}

void ClaimsRequest::sayPassedOver(ClaimQueue& queue) const
{
    if (!queue.inEarlierFile().isEmpty())
        context_.note(QStringLiteral("Claims already in the unfinished esclaim.txt of an earlier request go out with"
                                     " it, not extracted again: ")
                      + idList(queue.inEarlierFile()));
    const QStringList rest = queue.rest();
    if (!rest.isEmpty())
        context_.note(QStringLiteral("Claims of select.txt not extracted: ") + idList(rest));
    if (!queue.alreadySent().isEmpty())
        context_.note(QStringLiteral("Claims already marked sent were skipped, not extracted again: ")
                      + idList(queue.alreadySent()));
    if (!queue.namedTwice().isEmpty())
        context_.note(QStringLiteral("Claims named more than once in select.txt were extracted once: ")
                      + idList(queue.namedTwice()));
}

// A batch's marks take a few statements per key list: a batch of whole key
// lists takes no statements for a short rest.
std::size_t claimsPerBatch(std::size_t most, const PracticeDatabase& db)
{
    const auto perList = std::size_t(db.keysPerStatement());
    return most < perList ? most : most - most % perList;
}

bool ClaimsRequest::processClaims(PracticeDatabase& db)
{
    ClaimReader reader(db);
    // The claims ahead are read (by the server, or by SQLite on another
    // core) while the claims read before are written and marked. SQLite's
    // driver waits for a lock the other connection holds, as it does for
    // the practice's own program.
    StretchPrefetch prefetch(context_.dataSource);
    ClaimQueue queue(select_, reader, context_, carriedOver_, &prefetch);
    const std::size_t perBatch = claimsPerBatch(context_.claimsPerBatch, db);
    bool going = true;
    try {
        while (const auto id = queue.next()) {
            going = processClaim(reader, *id);
            const bool cancelled = going && this->cancelled();
            if (!going || cancelled || batch_.full(perBatch)) going = commitBatch(db) && going;
            if (!going || cancelled) break;
        }
        going = commitBatch(db) && going;
        sayPassedOver(queue);
        return going;
    } catch (const DatabaseError&) {
        // The claims written before the failing one are still marked sent
        // and handed over.
        const bool committed = commitBatch(db);
        (void)committed;
        sayPassedOver(queue);
        throw;
    }
}

// Every claim in the files was made durable with its batch: a failing close
// loses nothing, and the claims still go out.
void ClaimsRequest::closeFiles()
{
    const auto close = [&](auto& file, const QString& name) {
        if (!file.close())
            context_.note(QStringLiteral("Closing %1 reported an error (%2); its content was made durable before")
                              .arg(name, file.errorString()));
    };
    close(report_, kReport);
    close(claimFile_, kClaimsWorking);
    journal_.close();
    reach(RequestStep::FilesClosed);
}

// The claims marked sent go out before anything else is cleaned up: until
// esclaim.txt is renamed, the command, the log and the claim file stay, so
// that whatever stops the program here, the next request finds them and
// hands the marked claims over. Only select.txt goes just before the
// rename: a request that finds no select.txt still hands them over.
bool ClaimsRequest::handOver(const std::function<void()>& takeCommand)
{
    const MarkerFolder& folder = context_.folder;
    closeFiles();
    const bool damaged = claimFile_.damaged() || report_.damaged();
    if (select_.isOpen() && !damaged && !marksUnknown_) {
        select_.close();
        folder.remove(kSelect);
    }
    if (damaged || marksUnknown_) {
        takeCommand();
        context_.sayFailure(QStringLiteral("Unable to Encrypt claims"));
        if (marksUnknown_) return false;
        return fail(QStringLiteral("esclaim.txt could not be cut back after a failed write and stays under its working"
                                   " name; the next request hands over its claims that are marked sent"));
    }
    reach(RequestStep::SelectionTaken);
    if (claimFile_.length() <= common::ClaimPage::kRows) return handOverNothing(takeCommand);
    // An ecsfile.txt is never replaced: QDECP may not have taken it yet.
    std::optional<common::HandOverError> error;
    if (folder.exists(kClaims)) {
        error = common::HandOverError{common::HandOverError::Step::Rename, EEXIST};
    } else {
        context_.announceAnswer(kClaims);
        error = common::handOverFile(folder.existing(kClaimsWorking), folder.pathFor(kClaims),
                                     {context_.renameCall, context_.syncCall});
    }
    if (error && error->step == common::HandOverError::Step::Rename) {
        context_.answerNotGiven();
        takeCommand();
        context_.sayFailure(QStringLiteral("Unable to Encrypt claims"));
        return fail(QStringLiteral("esclaim.txt could not be renamed to ecsfile.txt: %1. Its claims are marked sent;"
                                   " the next request hands them over")
                        .arg(error->text()));
    }
    context_.say(QStringLiteral("Encrypted claims"));
    // The claims are marked sent already: the hand-over must not come
    // undone after a power loss.
    if (error) fail(QStringLiteral("ecsfile.txt is in place, but syncing its folder failed (%1): after a power loss it"
                                   " may be esclaim.txt again, which the next request then hands over")
                        .arg(error->text()));
    reach(RequestStep::HandedOver);
    folder.remove(kClaimLog);
    reach(RequestStep::LogRemoved);
    takeCommand();
    return !error;
}

// A claim file without a claim is no batch: handed over, it would be taken
// for one. The empty working files go; what was not extracted has been said.
bool ClaimsRequest::handOverNothing(const std::function<void()>& takeCommand)
{
    const MarkerFolder& folder = context_.folder;
    folder.remove(kClaimsWorking);
    folder.remove(kReport);
    folder.remove(kClaimLog);
    takeCommand();
    context_.note(QStringLiteral("No claim was extracted, so no claim batch was made"));
    return true;
}

bool ClaimsRequest::run(const std::function<void()>& takeCommand)
{
    context_.say(QStringLiteral("Get claims selected"));
    if (context_.folder.exists(kSelect) && !earlierAnswerTaken()) {
        QFile selection(context_.folder.existing(kSelect));
        const QStringList ids = selection.open(QIODevice::ReadOnly) ? remainingIds(selection) : QStringList();
        return fail(QStringLiteral("QDECP has not taken the ecsfile.txt of an earlier request from the working folder:"
                                   " it stays, and no claim was extracted")
                    + (ids.isEmpty() ? QString() : QStringLiteral(". Not extracted: ") + idList(ids)));
    }
    PracticeDatabase db;
    bool connected = false;
    if (hasUnfinishedClaimFile(context_.folder)) {
        connected = openDatabase(db);
        if (!connected) return false;
        if (takeOverUnfinished(db) == Earlier::Stuck) return false;
    }
    const bool selection = openSelection();
    if (!selection && !filesOpen_) return false;
    today_ = common::todayText(context_.clock).date;
    if (!filesOpen_ && !createFiles()) return false;
    if (!selection) {
        // The claims taken over still go out.
        handOver(takeCommand);
        return false;
    }
    if (!connected && !openDatabase(db)) {
        handOver(takeCommand);
        return false;
    }
    bool complete = false;
    try {
        complete = processClaims(db);
        db.close();
    } catch (const DatabaseError& error) {
        // What failed is already said, naming the claims.
        context_.showError(error);
    }
    return handOver(takeCommand) && complete;
}

} // namespace

bool runClaimsRequest(const ExtractorContext& context, const std::function<void()>& takeCommand)
{
    return ClaimsRequest(context).run(takeCommand);
}

} // namespace qddata
