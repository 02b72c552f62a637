#pragma once
// Listings printed from a claim report (Report.ZLT) or statement report
// (SReport.ZLT) rather than from the claim file: one row per report line
// (name, payer, date, amount) under the page header, and a total line.
// Given the report's full path; the report is never changed.

#include "listing_services.h"

namespace zeltwin::listing {

void DoOutKWPrint(const ListingServices& s, const QString& reportPath);
void DoOutKWPrintState(const ListingServices& s, const QString& reportPath);

// The date column of a report line: month, day and year (with or without
// "/") as MM/DD/YY; "Pre-auth" for a named patient without a usable date.
QString reportDateText(const QString& field, bool hasName);

} // namespace zeltwin::listing
