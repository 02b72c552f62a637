#pragma once
// Money in the listings is whole cents, shown with a point before the last
// two digits; an amount too wide for its column shows ">$99,999"; totals
// use the mask "$ #,##0.00".

#include <QString>

namespace zeltwin::listing {

inline constexpr const char* kAmountTooWide = ">$99,999";

// Digits read as cents. Leading zeros are dropped; more digits than a
// currency value holds throw ListingError (overflow).
qint64 digitsToCents(const QString& digits);

// The same, but a value beyond the 32-bit count of cents is kept at its
// largest value instead of failing.
qint64 centsWithin32Bits(const QString& digits);

// The row amount of the page-image and record listings, from the cents as
// digits without leading zeros: fewer than 2 digits "0.00", 8 or more
// ">$99,999", else the digits with "." before the last two.
QString plainAmountText(const QString& digits);

// The row amount of the claim report listings, from the digits as found
// (leading zeros count): 8 or more ">$99,999"; none ""; else the cents
// formatted "#,##0.00" (the single digit 5 gives 0.05).
QString groupedAmountText(const QString& digits);

// "$ 1,234.56"; empty when longer than 20 characters.
QString totalText(qint64 cents);

// `a` + `b` kept within the 32-bit count of cents the totals have always
// used, instead of overflowing.
qint64 addCents(qint64 a, qint64 b);

} // namespace zeltwin::listing
