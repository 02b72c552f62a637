#pragma once
// The clearinghouse's own fixed values that the settings start from, and
// the forms in which a number of the office's own replaces its dial-in
// numbers.

#include <QString>

namespace zeltwin::clearinghouse {

// The host's dial-in numbers, as digits: toll-free (also the `Number`
// setting's default) and local.
inline constexpr const char* kTollFreeNumber = "18005550100";
inline constexpr const char* kLocalNumber = "5550100";

// The host name of the clearinghouse web site (`WebSite`).
inline constexpr const char* kWebHost = "claims.zelt.example";

// The office's own number (`Phone`) is dialled as typed only as 7 digits
// (a local number) or 11 digits (1, the area code and the number); any
// other text dials one of the numbers above instead.
inline bool dialsAsTyped(const QString& phone)
{
    if (phone.size() != 7 && phone.size() != 11) return false;
    for (const QChar c : phone)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace zeltwin::clearinghouse
