#include "money_text.h"

#include "listing_error.h"
#include "platform/basic_runtime.h"

#include <limits>

namespace zeltwin::listing {

qint64 digitsToCents(const QString& digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == QLatin1Char('0')) ++first;
    const QString significant = digits.mid(first);
    if (significant.size() > 15) throw makeListingError(listing_errors::kOverflow);
    return significant.isEmpty() ? 0 : significant.toLongLong();
}

qint64 centsWithin32Bits(const QString& digits)
{
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    qint64 cents = 0;
    for (QChar c : digits) {
        cents = cents * 10 + (c.unicode() - '0');
        if (cents > kMax) return kMax;
    }
    return cents;
}

QString plainAmountText(const QString& digits)
{
    if (digits.size() < 2) return QStringLiteral("0.00");
    if (digits.size() >= 8) return QString::fromLatin1(kAmountTooWide);
    return digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2);
}

QString groupedAmountText(const QString& digits)
{
    if (digits.isEmpty()) return QString();
    if (digits.size() >= 8) return QString::fromLatin1(kAmountTooWide);
    return platform::basic::FormatNumber(double(digitsToCents(digits)) / 100.0, QStringLiteral("#,##0.00"));
}

QString totalText(qint64 cents)
{
    const QString text = platform::basic::FormatNumber(double(cents) / 100.0, QStringLiteral("$ #,##0.00"));
    return text.size() > 20 ? QString() : text;
}

qint64 addCents(qint64 a, qint64 b)
{
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    constexpr qint64 kMin = std::numeric_limits<qint32>::min();
    return qBound(kMin, a + b, kMax);
}

} // namespace zeltwin::listing
