#pragma once
// The entry points of the listings and report printing, for the main
// window and the send procedure:
//
//   afterSession(mode, batch, outcome)
//                             the send's step after the host session
//                             (listing, emptying the sent file, clean-up);
//                             false: leave the send at once (window closing)
//   printDownloadedReports(outcome)
//                             the send's next step: prints the downloaded
//                             reports when the download succeeded and the
//                             run is not unattended
//   printReports()            Tools menu "Print Reports"
//   reprint(index)            Tools menu "Re-print Today's Report":
//                             0 claims, 1 statements
//
// The individual listings (PrintClaimListing, DoOutKWPrint ...) are in
// image_listings.h, record_listings.h and report_listings.h, the printer
// choice FindPrinter in listing_output.h.

#include "listing_services.h"
#include "zeltwin/send/send_interfaces.h"

namespace zeltwin::listing {

// The send procedure reaches the first two through SessionFollowUp.
class Listings final : public zeltwin::SessionFollowUp {
public:
    explicit Listings(ListingServices services) : s_(std::move(services)) {}

    bool afterSession(const QString& mode, const PreparedBatch& batch, const SessionOutcome& outcome) override;
    void printDownloadedReports(const SessionOutcome& outcome) override;
    void beforeSend(const QString& mode) override;
    // At start: the clearings that an earlier run left unfinished.
    void finishEarlierClearings();
    void printReports();
    void reprint(int index);

    const ListingServices& services() const { return s_; }

private:
    ListingServices s_;
};

} // namespace zeltwin::listing
