#include "claims_request.h"

#include "common/claim_scrambler.h"
#include "common/extract_dates.h"
#include "common/report_line.h"
#include "platform/clock.h"
#include "qddata/claim_page_fill.h"
#include "qddata/claim_queries.h"
#include "qddata/status_writeback.h"

#include <QFile>
#include <optional>

namespace qddata {

using namespace markers;

namespace {

// Longest Submit ID taken from select.txt; longer runs of digits are no key.
constexpr int kMaxKeyDigits = 18;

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

class ClaimsRequest {
public:
    explicit ClaimsRequest(const ExtractorContext& context) : context_(context), claimFile_(common::HeaderStyle::Masked)
    {
    }

    void run(const std::function<void()>& beforeHandOver);

private:
    bool openFiles();
    void processClaims(PracticeDatabase& db);
    // False when the request must stop after this claim.
    bool processClaim(PracticeDatabase& db, qint64 submitId);
    bool writeReportLine(const ClaimData& data);
    bool cancelled() const;
    void handOver(const std::function<void()>& beforeHandOver);
    void keepOlderClaimFile();

    const ExtractorContext& context_;
    QFile select_;
    QFile report_;
    common::ScrambledClaimFile claimFile_;
    common::ClaimPage page_;
    QByteArray today_;
};

bool ClaimsRequest::openFiles()
{
    const MarkerFolder& folder = context_.folder;
    select_.setFileName(folder.existing(kSelect));
    if (folder.existing(kSelect).isEmpty() || !select_.open(QIODevice::ReadOnly)) {
        context_.say(QStringLiteral("Unable to open select.txt in read only mode"));
        return false;
    }
    if (!claimFile_.create(folder.pathFor(kClaimsWorking))) {
        context_.say(QStringLiteral("Unable to open esclaim.txt in read write mode"));
        return false;
    }
    today_ = common::todayText(context_.clock).date;
    report_.setFileName(folder.pathFor(kReport));
    if (!report_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        context_.say(QStringLiteral("Unable to open report.zlt in read write mode"));
        return false;
    }
    return true;
}

bool ClaimsRequest::cancelled() const
{
    if (!context_.folder.exists(kCancel)) return false;
    if (context_.folder.remove(kCancel)) context_.say(QStringLiteral("cancel.txt removed successfully."));
    return true;
}

bool ClaimsRequest::writeReportLine(const ClaimData& data)
{
    const QByteArray line = common::formatReportLine(claimReportLine(data));
    return report_.write(line) == line.size() && report_.flush();
}

bool ClaimsRequest::processClaim(PracticeDatabase& db, qint64 submitId)
{
    const ClaimData data = loadClaim(db, submitId);
    fillClaimPage(data, today_, page_);
    if (!claimFile_.started()) {
        // The row order is drawn from the clock's seconds just before the
        // first claim is written; later pages carry this reading's date.
        const common::TodayText fresh = common::todayText(context_.clock);
        today_ = fresh.date;
        if (!claimFile_.start(std::uint32_t(fresh.seconds))) {
            context_.say(QStringLiteral("Unable to write esclaim.txt: ") + claimFile_.errorString());
            return false;
        }
    }
    if (!claimFile_.writeClaim(page_)) {
        context_.say(QStringLiteral("Unable to write esclaim.txt: ") + claimFile_.errorString());
        return false;
    }
    // The claim's bytes are in the claim file, so it will be sent: mark it.
    const bool reported = writeReportLine(data);
    markClaimSent(db, data.claim, context_.clock.now().date());
    if (!reported) context_.say(QStringLiteral("Unable to write report.zlt: ") + report_.errorString());
    return reported;
}

void ClaimsRequest::processClaims(PracticeDatabase& db)
{
    SelectionReader reader(select_);
    while (const auto id = reader.nextId()) {
        if (id->isEmpty()) break;
        if (!processClaim(db, wholeNumberKey(*id, QStringLiteral("Submit ID of select.txt")))) break;
        if (cancelled()) break;
    }
}

void ClaimsRequest::keepOlderClaimFile()
{
    const MarkerFolder& folder = context_.folder;
    if (!folder.exists(kClaims)) return;
    const QString kept = folder.freeNameBeside(kClaims, context_.clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (folder.rename(kClaims, kept))
        context_.say(QStringLiteral("Kept the older ecsfile.txt as ") + kept);
}

void ClaimsRequest::handOver(const std::function<void()>& beforeHandOver)
{
    select_.close();
    context_.folder.remove(kSelect);
    report_.close();
    claimFile_.close();
    beforeHandOver();
    keepOlderClaimFile();
    if (context_.folder.rename(kClaimsWorking, kClaims))
        context_.say(QStringLiteral("Encrypted claims"));
    else
        context_.say(QStringLiteral("Unable to Encrypt claims"));
}

void ClaimsRequest::run(const std::function<void()>& beforeHandOver)
{
    context_.say(QStringLiteral("Get claims selected"));
    if (!openFiles()) return;
    PracticeDatabase db;
    try {
        db.open(context_.connectionString);
        processClaims(db);
        db.close();
    } catch (const DatabaseError& error) {
        context_.showError(error);
    }
    handOver(beforeHandOver);
}

} // namespace

void runClaimsRequest(const ExtractorContext& context, const std::function<void()>& beforeHandOver)
{
    ClaimsRequest(context).run(beforeHandOver);
}

} // namespace qddata
