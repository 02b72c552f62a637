#pragma once
// The host logon password is never stored: it is derived from the site ID
// (the logon ID) each time the host or the office setup asks for it.

#include <QString>

namespace zeltwin {

// Six characters derived from the site ID; site IDs that differ only in
// case or surrounding blanks give the same password. A site ID of fewer
// than two characters has no password (the empty text).
QString MakeHostPassword(const QString& siteId);

} // namespace zeltwin
