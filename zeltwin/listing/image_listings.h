#pragma once
// Listings of a claim or statement file captured from the practice
// program's printer output: a stream of page images of a fixed number of
// lines, one per claim or statement.
//
// PrintClaimListing / PrintStateListing print one row per page image (name,
// payer, date, amount cut from the positions in the settings) under the
// page header, with a total line. PrintImageListing /
// PrintStateImageListing print the page images themselves, one page each.
// Each is given the working copy of the sent file; a missing or empty file
// prints nothing. A failure shows the printing error, deletes the working
// copy and hangs up.

#include "listing_services.h"

namespace zeltwin::listing {

void PrintClaimListing(const ListingServices& s, const QString& path);
void PrintStateListing(const ListingServices& s, const QString& path);
void PrintImageListing(const ListingServices& s, const QString& path);
void PrintStateImageListing(const ListingServices& s, const QString& path);

// A position on a page image: "line,column,length".
struct PagePosition {
    int line = 0;
    int column = 0;
    int length = 0;

    static PagePosition parse(const QString& setting);
    // Read only when all three are non-zero.
    bool configured() const { return line != 0 && column != 0 && length != 0; }
};

} // namespace zeltwin::listing
