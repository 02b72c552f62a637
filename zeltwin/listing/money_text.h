#pragma once
// Money in the listings is whole cents, shown with a point before the last
// two digits; an amount too wide for its column shows ">$99,999"; totals
// use the mask "$ #,##0.00".

#include <QString>
#include <limits>

namespace zeltwin::listing {

inline constexpr const char* kAmountTooWide = ">$99,999";

// Digits read as cents. Leading zeros are dropped; more digits than a
// currency value holds throw ListingError (overflow).
qint64 digitsToCents(const QString& digits);

// `a` + `b` as the currency totals of the page-image listings add them: a
// sum beyond what a currency value holds throws ListingError (overflow).
qint64 addCurrency(qint64 a, qint64 b);

// The claim amounts and batch totals of the record and report listings are
// a 32-bit count of cents. A value beyond it is kept at kTooLargeCents (or
// its negative), which every text below shows as ">$99,999".
inline constexpr qint64 kTooLargeCents = qint64(std::numeric_limits<qint32>::max()) + 1;

// Digits read as cents, kept at kTooLargeCents when beyond 32 bits.
qint64 centsWithin32Bits(const QString& digits);

// A number read with Val as whole cents (rounded half to even), bounded
// before it is converted: "1e19" is too large, not undefined.
qint64 valueAsCents(double value);

// `a` + `b` kept within [-kTooLargeCents, kTooLargeCents].
qint64 addCents(qint64 a, qint64 b);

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

// The total of a 32-bit batch: as totalText, or ">$99,999" when it went
// beyond the 32-bit count of cents.
QString batchTotalText(qint64 cents);

} // namespace zeltwin::listing
