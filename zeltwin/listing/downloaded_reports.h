#pragma once
// Printing the reports the host left for the site: the files in the
// download folder named by the site ID, "R" and anything without an
// extension. Each is printed (or handed to the printer-port batch file),
// then the user is asked whether they printed and, on yes, they are deleted.

#include "listing_services.h"

#include <QStringList>

namespace zeltwin::listing {

// The report files of the site in `folder`, by name. Empty files are
// deleted on the way (they are no reports). A site ID is taken literally.
QStringList findReportFiles(const QString& folder, const QString& siteId);

// DoPrintReports. `afterSession` is true when the send procedure calls
// after a session (then nothing happens unless printing reports is allowed,
// and an empty folder says nothing); false from the Tools menu.
void DoPrintReports(const ListingServices& s, bool afterSession);

} // namespace zeltwin::listing
