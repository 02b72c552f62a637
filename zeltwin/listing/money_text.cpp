/*
 * Turns digit strings and Val results into whole cents, adds them under one of two bounds, and
 * formats them for the amount columns and total lines. digitsToCents and addCurrency throw
 * ListingError on overflow. The 32-bit family (centsWithin32Bits, valueAsCents, addCents) instead
 * clamps at kTooLargeCents, so an oversized amount or total prints as ">$99,999" rather than
 * ending the listing.
 */
#include "money_text.h"

#include "listing_error.h"
#include "platform/basic_runtime.h"

#include <cmath>

namespace zeltwin::listing {

qint64 digitsToCents(const QString& digits)
{
    // Zeros are skipped before the length check, so a long run of leading zeros before "123" still
    // reads as 123 cents.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == QLatin1Char('0')) ++first;
    const QString significant = digits.mid(first);
    // Fifteen significant digits are at most 999,999,999,999,999, which fits in qint64 and stays
    // below the currency bound.
    if (significant.size() > 15) throw makeListingError(listing_errors::kOverflow);
    return significant.isEmpty() ? 0 : significant.toLongLong();
}

qint64 addCurrency(qint64 a, qint64 b)
{
    // The old currency type: 922,337,203,685,477.58 dollars at most.
    constexpr qint64 kCurrencyCents = 92233720368547758;
    const qint64 sum = a + b; // both within the bound, so no 64-bit overflow
    if (sum > kCurrencyCents || sum < -kCurrencyCents) throw makeListingError(listing_errors::kOverflow);
    return sum;
}

qint64 centsWithin32Bits(const QString& digits)
{
    qint64 cents = 0;
    for (QChar c : digits) {
        // The loop stops as soon as the value reaches kTooLargeCents, so a long string never
        // overflows; eleven 9s stop at the tenth digit, since 9,999,999,999 is already past
        // 2,147,483,648.
        cents = cents * 10 + (c.unicode() - '0');
        if (cents >= kTooLargeCents) return kTooLargeCents;
    }
    return cents;
}

qint64 valueAsCents(double value)
{
    constexpr double kLimit = double(kTooLargeCents);
    // NaN is treated as too large; the bounds are checked before the conversion, because
    // converting an out-of-range double to qint64 is undefined.
    if (std::isnan(value) || value >= kLimit) return kTooLargeCents;
    if (value <= -kLimit) return -kTooLargeCents;
    return qint64(std::nearbyint(value)); // the default rounding: halves to even
}

QString plainAmountText(const QString& digits)
{
    // For example "5" gives "0.00", "12345" gives "123.45" and "12345678" gives ">$99,999".
    if (digits.size() < 2) return QStringLiteral("0.00");
    if (digits.size() >= 8) return QString::fromLatin1(kAmountTooWide);
    return digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2);
}

QString groupedAmountText(const QString& digits)
{
    if (digits.isEmpty()) return QString();
    if (digits.size() >= 8) return QString::fromLatin1(kAmountTooWide);
    // The leading zeros are counted in the width test above, so "0000123" gives 1.23 but
    // "00000123" gives ">$99,999".
    return platform::basic::FormatNumber(double(digitsToCents(digits)) / 100.0, QStringLiteral("#,##0.00"));
}

QString totalText(qint64 cents)
{
    const QString text = platform::basic::FormatNumber(double(cents) / 100.0, QStringLiteral("$ #,##0.00"));
    return text.size() > 20 ? QString() : text;
}

qint64 addCents(qint64 a, qint64 b)
{
    // The sum is formed first and then clamped; inputs that are themselves within ±kTooLargeCents
    // keep it far from 64-bit overflow.
    return qBound(-kTooLargeCents, a + b, kTooLargeCents);
}

QString batchTotalText(qint64 cents)
{
    // The bound is tested here because a total clamped to exactly 2,147,483,648 cents would
    // otherwise print as "$ 21,474,836.48".
    if (cents >= kTooLargeCents || cents <= -kTooLargeCents) return QString::fromLatin1(kAmountTooWide);
    return totalText(cents);
}

} // namespace zeltwin::listing
