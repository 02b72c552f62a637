#pragma once
// Listings of record-format claim files: ZELT files (two-character record
// identifiers) and ECF files (one-character identifiers). One row per
// claim (patient, primary payer, date of the first service line, claim
// amount) under the claims page header, and a total line. Given the
// working copy of the sent file; the file is never changed.

#include "listing_services.h"

namespace zeltwin::listing {

void PrintZeltListing(const ListingServices& s, const QString& path);
void PrintEcfListing(const ListingServices& s, const QString& path);

} // namespace zeltwin::listing
