/*
 * Hands each entry point to the listing functions with the shared services and adds the guards the
 * send relies on. Downloaded reports print only after a successful download outside an unattended
 * run. A recorded clearing is finished before a send only for the modes SEND and SENDSTATE, the
 * flag being true for SENDSTATE.
 */
#include "listings.h"

#include "after_session.h"
#include "downloaded_reports.h"
#include "listing_dispatch.h"

namespace zeltwin::listing {

bool Listings::afterSession(const QString& mode, const PreparedBatch& batch, const SessionOutcome& outcome)
{
    return AfterSession(s_, mode, batch, outcome);
}

void Listings::printDownloadedReports(const SessionOutcome& outcome)
{
    if (outcome.downloadSucceeded && !s_.state.Unattended) DoPrintReports(s_, true);
}

void Listings::beforeSend(const QString& mode)
{
    if (mode == QLatin1String("SEND") || mode == QLatin1String("SENDSTATE"))
        finishRecordedClearing(s_, mode == QLatin1String("SENDSTATE"));
}

void Listings::finishEarlierClearings()
{
    // The SEND clearing (false) first, then the SENDSTATE clearing (true).
    finishRecordedClearing(s_, false);
    finishRecordedClearing(s_, true);
}

void Listings::printReports()
{
    // The busy pointer frames only this menu print; printDownloadedReports calls DoPrintReports
    // without it.
    s_.busy(true);
    DoPrintReports(s_, false);
    s_.busy(false);
}

void Listings::reprint(int index) { ReprintListing(s_, index); }

} // namespace zeltwin::listing
