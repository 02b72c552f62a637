#include "claims_request.h"

#include "common/append_file.h"
#include "common/claim_scrambler.h"
#include "common/extract_dates.h"
#include "common/report_line.h"
#include "platform/clock.h"
#include "platform/whole_file.h"
#include "qddata/claim_page_fill.h"
#include "qddata/claim_queries.h"
#include "qddata/status_writeback.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <deque>
#include <optional>
#include <ctime>
#include <sys/stat.h>

namespace qddata {

using namespace markers;

namespace {

// Longest Submit ID taken from select.txt; longer runs of digits are no key.
constexpr int kMaxKeyDigits = 18;

// How many claims of select.txt are read from the database at once.
constexpr std::size_t kReadAheadClaims = 100;

// A batch of claims is made durable with one sync and marked sent in one
// transaction. Its bounds (this age, and a count the context gives) keep the
// practice database's write lock short.
constexpr qint64 kBatchMilliseconds = 1000;

// Reads select.txt one line at a time: the digits of the line, in order,
// everything else skipped. A line of too many digits gives an invalid key.
class SelectionReader {
public:
    explicit SelectionReader(QFile& file) : file_(file) {}

    // nullopt at the end of the file; an empty text for a line without digits.
    std::optional<QString> nextId()
    {
        char c = 0;
        if (!file_.getChar(&c)) return std::nullopt;
        QString digits;
        bool tooLong = false;
        do {
            if (c == '\n') break;
            if (c >= '0' && c <= '9') {
                if (digits.size() < kMaxKeyDigits) digits.append(QLatin1Char(c));
                else tooLong = true;
            }
        } while (file_.getChar(&c));
        return tooLong ? QStringLiteral("too long: ") + digits : digits;
    }

private:
    QFile& file_;
};

// The Submit IDs of select.txt, a stretch at a time, each stretch read
// ahead from the database. An empty line ends the selection.
class ClaimQueue {
public:
    ClaimQueue(QFile& selection, ClaimReader& reader, const ExtractorContext& context)
        : selection_(selection), reader_(reader), context_(context)
    {
    }

    std::optional<QString> next()
    {
        if (ahead_.empty()) readAhead();
        if (ahead_.empty()) return std::nullopt;
        QString id = ahead_.front();
        ahead_.pop_front();
        return id;
    }

private:
    void readAhead()
    {
        QList<qint64> keys;
        while (!ended_ && ahead_.size() < kReadAheadClaims) {
            const auto id = selection_.nextId();
            if (!id || id->isEmpty()) {
                ended_ = true;
                break;
            }
            ahead_.push_back(*id);
            if (const auto key = wholeNumber(*id)) keys << *key;
        }
        try {
            reader_.readAhead(keys);
        } catch (const DatabaseError& error) {
            context_.fail(
                QStringLiteral("Claims from %1 on were not sent: %2").arg(ahead_.front(), error.description()));
            throw;
        }
    }

    SelectionReader selection_;
    ClaimReader& reader_;
    const ExtractorContext& context_;
    std::deque<QString> ahead_;
    bool ended_ = false;
};

// Whether cancel.txt has turned up. The folder is listed again only when
// its modification time moved, so a claim costs one stat, not a listing.
// A file system stamps times coarsely: a change made just after a listing
// may carry the same stamp as the one before it, so a listing made within
// a moment of the folder's stamp does not count.
class CancelWatch {
public:
    explicit CancelWatch(const MarkerFolder& folder) : folder_(folder) {}

    bool cancelled()
    {
        struct stat info {};
        if (::stat(QFile::encodeName(folder_.path()).constData(), &info) != 0) return folder_.exists(kCancel);
        const qint64 changed = nanoseconds(info.st_mtim);
        if (changed != seenChange_ || listedAt_ - changed < kStampMoment) {
            timespec now {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            listedAt_ = nanoseconds(now);
            seenChange_ = changed;
            present_ = folder_.exists(kCancel);
        }
        return present_;
    }

private:
    static constexpr qint64 kStampMoment = 100'000'000; // 0.1 s
    static qint64 nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

    const MarkerFolder& folder_;
    qint64 seenChange_ = -1;
    qint64 listedAt_ = 0;
    bool present_ = false;
};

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

class ClaimsRequest {
public:
    explicit ClaimsRequest(const ExtractorContext& context)
        : context_(context), claimFile_(common::HeaderStyle::Masked), cancel_(context.folder)
    {
        if (context.syncCall) {
            claimFile_.setSyncCall(context.syncCall);
            report_.setSyncCall(context.syncCall);
        }
    }

    bool run(const std::function<void()>& beforeHandOver);

private:
    bool openFiles();
    bool keepUnfinishedClaimFile();
    bool cancelled();
    // False when the request must stop.
    bool processClaims(PracticeDatabase& db);
    bool processClaim(ClaimReader& reader, const QString& id);
    bool startClaimFile();
    bool append(const ClaimData& data);
    bool commitBatch(PracticeDatabase& db);
    void takeBatchBackOut();
    bool handOver(const std::function<void()>& beforeHandOver);
    void keepOlderClaimFile();
    bool fail(const QString& line);

    const ExtractorContext& context_;
    QFile select_;
    common::AppendFile report_;
    common::ScrambledClaimFile claimFile_;
    CancelWatch cancel_;
    common::ClaimPage page_;
    QByteArray today_;
    Batch batch_;
};

bool ClaimsRequest::fail(const QString& line)
{
    context_.fail(line);
    return false;
}

QString stamp(const platform::Clock& clock)
{
    return clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// An esclaim.txt left by a request that crashed or could not hand it over
// holds claims already marked sent: it is kept, not truncated.
bool ClaimsRequest::keepUnfinishedClaimFile()
{
    const MarkerFolder& folder = context_.folder;
    const QString existing = folder.existing(kClaimsWorking);
    if (existing.isEmpty() || QFileInfo(existing).size() == 0) return true;
    const QString kept = folder.freeNameBeside(kClaimsWorking, stamp(context_.clock));
    if (!folder.rename(kClaimsWorking, kept)) return false;
    context_.say(QStringLiteral("Kept the unfinished esclaim.txt of an earlier request as ") + kept);
    return true;
}

bool ClaimsRequest::openFiles()
{
    const MarkerFolder& folder = context_.folder;
    select_.setFileName(folder.existing(kSelect));
    if (folder.existing(kSelect).isEmpty() || !select_.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Unable to open select.txt in read only mode"));
    if (!keepUnfinishedClaimFile() || !claimFile_.create(folder.pathFor(kClaimsWorking)))
        return fail(QStringLiteral("Unable to open esclaim.txt in read write mode"));
    today_ = common::todayText(context_.clock).date;
    if (!report_.create(folder.pathFor(kReport)))
        return fail(QStringLiteral("Unable to open report.zlt in read write mode"));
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

// The report line first, then the page: a page that does not fit takes its
// report line back out with it.
bool ClaimsRequest::append(const ClaimData& data)
{
    const qint64 reportBefore = report_.length();
    if (!report_.append(common::formatReportLine(claimReportLine(data))))
        return fail(QStringLiteral("Unable to write report.zlt: ") + report_.errorString());
    if (startClaimFile() && claimFile_.appendClaim(page_)) return true;
    const QString why = claimFile_.errorString();
    if (!report_.cutBackTo(reportBefore))
        fail(QStringLiteral("report.zlt could not be cut back: it lists a claim too many"));
    return fail(QStringLiteral("Unable to write esclaim.txt: ") + why);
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
        if (!append(data)) {
            context_.fail(QStringLiteral("Claim %1 and the claims after it were not sent").arg(id));
            return false;
        }
        batch_.claims.push_back(data.claim);
        batch_.ids << id;
    } catch (const DatabaseError& error) {
        context_.fail(QStringLiteral("Claim %1 was not sent: %2").arg(id, error.description()));
        throw;
    }
    return true;
}

void ClaimsRequest::takeBatchBackOut()
{
    if (!claimFile_.cutBackTo(batch_.claimFileStart) || !report_.cutBackTo(batch_.reportStart))
        context_.fail(QStringLiteral("esclaim.txt could not be cut back: it holds claims that are not marked sent"));
}

// Makes the batch durable in the claim file, then marks it sent in one
// transaction. A batch that cannot be made durable is marked not at all;
// one that cannot be marked is taken back out of the files.
bool ClaimsRequest::commitBatch(PracticeDatabase& db)
{
    if (batch_.claims.empty()) {
        batch_ = {};
        return true;
    }
    const QString notSent = batch_.notSent();
    if (!claimFile_.sync()) {
        const QString why = claimFile_.errorString();
        takeBatchBackOut();
        batch_ = {};
        return fail(QStringLiteral("Unable to write esclaim.txt: %1. %2").arg(why, notSent));
    }
    // The marks of the whole batch are one short transaction.
    try {
        db.begin();
        markClaimsSent(db, batch_.claims, context_.clock.now().date());
        db.commit();
    } catch (const DatabaseError& error) {
        db.rollback();
        takeBatchBackOut();
        batch_ = {};
        context_.fail(QStringLiteral("%1: they could not be marked sent: %2").arg(notSent, error.description()));
        throw;
    }
    batch_ = {};
    return true;
}

bool ClaimsRequest::cancelled()
{
    if (!cancel_.cancelled()) return false;
    if (context_.folder.remove(kCancel)) context_.say(QStringLiteral("cancel.txt removed successfully."));
    return true;
}

bool ClaimsRequest::processClaims(PracticeDatabase& db)
{
    ClaimReader reader(db);
    ClaimQueue queue(select_, reader, context_);
    bool going = true;
    try {
        while (const auto id = queue.next()) {
            going = processClaim(reader, *id);
            const bool cancelled = going && this->cancelled();
            if (!going || cancelled || batch_.full(context_.claimsPerBatch)) going = commitBatch(db) && going;
            if (!going || cancelled) break;
        }
        return commitBatch(db) && going;
    } catch (const DatabaseError&) {
        // The claims written before the failing one are still marked sent
        // and handed over.
        const bool committed = commitBatch(db);
        (void)committed;
        throw;
    }
}

void ClaimsRequest::keepOlderClaimFile()
{
    const MarkerFolder& folder = context_.folder;
    if (!folder.exists(kClaims)) return;
    const QString kept = folder.freeNameBeside(kClaims, stamp(context_.clock));
    if (folder.rename(kClaims, kept)) context_.say(QStringLiteral("Kept the older ecsfile.txt as ") + kept);
}

bool ClaimsRequest::handOver(const std::function<void()>& beforeHandOver)
{
    select_.close();
    context_.folder.remove(kSelect);
    // The report lines only list what the claim file carries: one sync
    // before the hand-over is enough for them.
    if (!report_.sync()) fail(QStringLiteral("Unable to write report.zlt: ") + report_.errorString());
    const bool reportClosed = report_.close();
    const bool claimsClosed = claimFile_.close();
    if (claimFile_.damaged() || !reportClosed || !claimsClosed)
        return fail(
            QStringLiteral("Unable to Encrypt claims: esclaim.txt may be incomplete and stays under its working name"));
    beforeHandOver();
    keepOlderClaimFile();
    if (!context_.folder.rename(kClaimsWorking, kClaims))
        return fail(QStringLiteral("Unable to Encrypt claims"));
    // The claims are marked sent already: the command and selection taken
    // and the hand-over must not come undone after a power loss, or the
    // request would be run again.
    platform::syncFolderOf(context_.folder.pathFor(kClaims));
    context_.say(QStringLiteral("Encrypted claims"));
    return true;
}

bool ClaimsRequest::run(const std::function<void()>& beforeHandOver)
{
    context_.say(QStringLiteral("Get claims selected"));
    if (!openFiles()) return false;
    PracticeDatabase db;
    bool complete = false;
    try {
        db.open(context_.connectionString);
    } catch (const DatabaseError& error) {
        context_.fail(QStringLiteral("Unable to open the data source: ") + error.description());
        context_.showError(error);
        handOver(beforeHandOver);
        return false;
    }
    try {
        complete = processClaims(db);
        db.close();
    } catch (const DatabaseError& error) {
        // What failed is already said, naming the claims.
        context_.showError(error);
    }
    return handOver(beforeHandOver) && complete;
}

} // namespace

bool runClaimsRequest(const ExtractorContext& context, const std::function<void()>& beforeHandOver)
{
    return ClaimsRequest(context).run(beforeHandOver);
}

} // namespace qddata
