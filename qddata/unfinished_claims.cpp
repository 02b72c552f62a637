/*
 * Recovers an esclaim.txt that an earlier request left behind. readBackUnfinished reads
 * esclaim.log, asks the database which Submit IDs are marked sent, and counts the marked entries
 * from the start. handOverUnfinished does this on a connection of its own and cuts esclaim.txt and
 * report.zlt back to the end offsets of the last marked entry. It then removes both files when
 * none are marked, leaves them waiting when ecsfile.txt already exists, or renames esclaim.txt to
 * ecsfile.txt and removes the log. Each failure is reported through context.fail and leaves the
 * files as they are.
 */
#include "unfinished_claims.h"

#include "common/append_file.h"
#include "common/hand_over.h"
#include "platform/clock.h"
#include "qddata/status_writeback.h"

#include <QFileInfo>

namespace qddata {

using namespace markers;

namespace {

QString stamp(const platform::Clock& clock)
{
    // A timestamp to the second, passed to freeNameBeside for the name of the kept file.
    return clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QStringList idsOf(const std::vector<JournalEntry>& entries, std::size_t from, std::size_t to)
{
    QStringList ids;
    // The range is half-open: from is included and to is not.
    for (std::size_t i = from; i < to; ++i) ids << QString::number(entries[i].submitId);
    return ids;
}

bool setAside(const ExtractorContext& context)
{
    const MarkerFolder& folder = context.folder;
    const QString kept = folder.freeNameBeside(kClaimsWorking, stamp(context.clock));
    if (folder.rename(kClaimsWorking, kept)) return false;
    context.fail(QStringLiteral("Kept the unfinished esclaim.txt of an earlier request as ") + kept
                 + QStringLiteral(": it has no esclaim.log, so which of its claims are marked sent is unknown"));
    return true;
}

// Cuts esclaim.txt and report.zlt back to the marked claims, durably.
bool cutToMarked(const ExtractorContext& context, const UnfinishedClaims& claims)
{
    const MarkerFolder& folder = context.folder;
    const JournalEntry end = claims.end();
    common::AppendFile claimFile;
    common::AppendFile report;
    // A report that is already there is reused; otherwise the path it would have is used.
    const QString reportPath = folder.exists(kReport) ? folder.existing(kReport) : folder.pathFor(kReport);
    // Opening at the recorded end offset is how everything after the last marked claim is cut off.
    if (!claimFile.openAt(folder.existing(kClaimsWorking), end.claimFileEnd)) {
        context.fail(QStringLiteral("Unable to cut the unfinished esclaim.txt back to its claims marked sent: ")
                     + claimFile.errorString());
        return false;
    }
    // A recorded report end of zero creates the report anew instead of opening it at offset zero.
    if (end.reportEnd == 0 ? !report.create(reportPath) : !report.openAt(reportPath, end.reportEnd)) {
        context.fail(QStringLiteral("report.zlt does not hold the lines of the claims of the unfinished esclaim.txt: ")
                     + report.errorString());
        return false;
    }
    return claimFile.close() && report.close();
}

} // namespace

QStringList UnfinishedClaims::markedIds() const
{
    return idsOf(entries, 0, marked);
}

QStringList UnfinishedClaims::cutIds() const
{
    return idsOf(entries, marked, entries.size());
}

bool hasUnfinishedClaimFile(const MarkerFolder& folder)
{
    const QString existing = folder.existing(kClaimsWorking);
    // A missing or empty file counts as no unfinished claims.
    return !existing.isEmpty() && QFileInfo(existing).size() > 0;
}

UnfinishedClaims readBackUnfinished(const ExtractorContext& context, PracticeDatabase& db)
{
    UnfinishedClaims claims;
    const MarkerFolder& folder = context.folder;
    if (!hasUnfinishedClaimFile(folder)) return claims;
    const auto entries = readJournal(folder.existing(kClaimLog));
    if (!entries) {
        if (!setAside(context)) claims.state = UnfinishedClaims::State::Stuck;
        return claims;
    }
    QList<qint64> keys;
    for (const JournalEntry& entry : *entries) keys << entry.submitId;
    std::set<qint64> marked;
    try {
        // If this query fails, nothing is known of the marks, so the state is set to Stuck and the
        // files stay.
        marked = claimsMarkedSent(db, keys);
    } catch (const DatabaseError& error) {
        context.fail(QStringLiteral("The unfinished esclaim.txt of an earlier request stays: ") + error.description());
        context.showError(error);
        claims.state = UnfinishedClaims::State::Stuck;
        return claims;
    }
    claims.state = UnfinishedClaims::State::Found;
    claims.entries = *entries;
    claims.marked = entries->size();
    while (claims.marked > 0 && !marked.contains((*entries)[claims.marked - 1].submitId)) --claims.marked;
    return claims;
}

void handOverUnfinished(const ExtractorContext& context)
{
    const MarkerFolder& folder = context.folder;
    if (!hasUnfinishedClaimFile(folder)) return;
    PracticeDatabase db;
    try {
        db.open(context.dataSource);
    } catch (const DatabaseError& error) {
        context.fail(QStringLiteral("The unfinished esclaim.txt of an earlier request stays: unable to open the data"
                                    " source: ")
                     + error.description());
        return;
    }
    const UnfinishedClaims claims = readBackUnfinished(context, db);
    // The connection is closed before any file is changed.
    db.close();
    // A state of None or Stuck, or a failed cut, leaves everything for a later request.
    if (claims.state != UnfinishedClaims::State::Found || !cutToMarked(context, claims)) return;
    if (claims.marked < claims.entries.size())
        context.note(QStringLiteral("Claims of the unfinished esclaim.txt of an earlier request that were not marked"
                                    " sent were cut off and can be picked again: ")
                     + claims.cutIds().join(QStringLiteral(", ")));
    // With no marked claim, the cut files hold nothing to send, so they and the log are removed.
    if (claims.marked == 0) {
        folder.remove(kClaimsWorking);
        folder.remove(kClaimLog);
        return;
    }
    const QString ids = claims.markedIds().join(QStringLiteral(", "));
    // An ecsfile.txt that has not been taken yet is never replaced; the marked claims wait in
    // esclaim.txt.
    if (folder.exists(kClaims)) {
        context.note(QStringLiteral("Claims marked sent wait in esclaim.txt until QDECP takes the ecsfile.txt in the"
                                    " working folder; the next request hands them over: ")
                     + ids);
        return;
    }
    const common::HandOverCalls calls{context.renameCall, context.syncCall};
    const auto error = common::handOverFile(folder.existing(kClaimsWorking), folder.pathFor(kClaims), calls);
    // Only a failed rename stops the hand-over; a failed folder sync still counts as handed over.
    if (error && error->step == common::HandOverError::Step::Rename) {
        context.fail(QStringLiteral("esclaim.txt could not be renamed to ecsfile.txt: %1. The next request hands over"
                                    " its claims marked sent: %2")
                         .arg(error->text(), ids));
        return;
    }
    // After a failed folder sync the log stays, so that a power loss that
    // undoes the rename leaves a claim file the next request can read back.
    if (!error) folder.remove(kClaimLog);
    context.note(QStringLiteral("Claims marked sent in an earlier request that was not finished are handed over now"
                                " as ecsfile.txt with report.zlt: ")
                 + ids);
    if (error)
        context.fail(QStringLiteral("ecsfile.txt is in place, but syncing its folder failed (%1)").arg(error->text()));
}

} // namespace qddata
