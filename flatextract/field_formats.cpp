/*
 * Turns raw values from the practice data files into the text printed on the claim page: amounts
 * in cents, phone numbers, tooth codes and day-number dates, the last of which are converted by
 * the common date code.
 */
#include "field_formats.h"

#include "common/extract_dates.h"

namespace flat {

QByteArray format_cents(qint64 cents)
{
    // Written from the last digit backwards: cents, the point, then the
    // whole units (at least "0").
    const bool negative = cents < 0;
    // The sign is removed in unsigned arithmetic, so the most negative qint64 also gets its
    // magnitude without signed overflow.
    quint64 rest = negative ? 0 - quint64(cents) : quint64(cents);
    // The 24 bytes hold at most 19 digits, the point and a sign; for -50, the text reads "50",
    // ".", "0", "-", which gives "-0.50".
    char text[24];
    char* const end = text + sizeof text;
    char* start = end;
    for (int i = 0; i < 2; ++i, rest /= 10) *--start = char('0' + rest % 10);
    *--start = '.';
    do {
        *--start = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) *--start = '-';
    return QByteArray(start, end - start);
}

QByteArray format_phone_number(const QByteArray& phone)
{
    QByteArray digits;
    // Only the first ten characters are scanned, so "555 123 4567" yields eight digits, and the
    // text is returned unchanged.
    for (char c : phone.left(10))
        if (c >= '0' && c <= '9') digits.append(c);
    if (digits.size() == 7) return digits.left(3) + '-' + digits.mid(3);
    if (digits.size() == 10) return '(' + digits.left(3) + ')' + digits.mid(3, 3) + '-' + digits.mid(6);
    return phone;
}

QByteArray toothText(int code)
{
    if (code >= 1 && code <= 32) return QByteArray::number(code);
    // 33 + 32 = 65 ('A') through 52 + 32 = 84 ('T').
    if (code >= 33 && code <= 52) return QByteArray(1, char(code + 32));
    if (code >= 53 && code <= 60) return QByteArray::number(code - 20);
    return {};
}

QByteArray dateText(qint32 dayNumber) { return common::dayNumberToDate(dayNumber); }

} // namespace flat
