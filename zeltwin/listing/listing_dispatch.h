#pragma once
// Which listing a batch gets, by report method and format keyword, and
// the reprint of the last claim or statement listing from its backup.

#include "listing_services.h"

#include <vector>

namespace zeltwin::listing {

enum class ListingKind {
    ClaimListing,      // PrintClaimListing
    ClaimImages,       // PrintImageListing
    StatementListing,  // PrintStateListing
    StatementImages,   // PrintStateImageListing
    ZeltListing,       // PrintZeltListing
    EcfListing,        // PrintEcfListing
    ClaimReport,       // DoOutKWPrint of Report.ZLT
    StatementReport,   // DoOutKWPrintState of SReport.ZLT
};

// The reprint and the listing after a send differ in a few cells: after a
// send "CONNEX" lists nothing, the pages method with a report format says
// nothing, and an unknown method is refused with a message.
enum class ListingOccasion { Reprint, AfterSend };

struct ListingPlan {
    std::vector<ListingKind> listings; // printed in this order
    QString message;                   // shown instead, when not empty
};

// Method and format are compared upper-cased.
ListingPlan planListings(ListingOccasion occasion, bool statements, const QString& method, const QString& format);

// Prints one listing: the page-image and record listings read `copyPath`,
// the report listings the report beside the claim or statement file.
void printListing(const ListingServices& s, ListingKind kind, const QString& copyPath);

// Shows the plan's message or prints its listings.
void runPlan(const ListingServices& s, const ListingPlan& plan, const QString& copyPath);

// The claim report beside the claim file (Report.ZLT in the folder of
// UploadPath), or the statement report beside the statement file.
QString claimReportPath(const ListingServices& s);
QString statementReportPath(const ListingServices& s);

// mnuReprint_Click: index 0 reprints the claims listing from Claims.BAK,
// index 1 the statements listing from Statement.BAK; others do nothing.
void ReprintListing(const ListingServices& s, int index);

} // namespace zeltwin::listing
