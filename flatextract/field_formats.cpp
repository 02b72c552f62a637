#include "field_formats.h"

#include "common/extract_dates.h"

namespace flat {

QByteArray format_cents(qint64 cents)
{
    const bool negative = cents < 0;
    const qint64 magnitude = negative ? -cents : cents;
    QByteArray fraction = QByteArray::number(magnitude % 100);
    if (fraction.size() < 2) fraction.prepend('0');
    return (negative ? "-" : "") + QByteArray::number(magnitude / 100) + '.' + fraction;
}

QByteArray format_phone_number(const QByteArray& phone)
{
    QByteArray digits;
    for (char c : phone.left(10))
        if (c >= '0' && c <= '9') digits.append(c);
    if (digits.size() == 7) return digits.left(3) + '-' + digits.mid(3);
    if (digits.size() == 10) return '(' + digits.left(3) + ')' + digits.mid(3, 3) + '-' + digits.mid(6);
    return phone;
}

QByteArray toothText(int code)
{
    if (code >= 1 && code <= 32) return QByteArray::number(code);
    if (code >= 33 && code <= 52) return QByteArray(1, char(code + 32));
    if (code >= 53 && code <= 60) return QByteArray::number(code - 20);
    return {};
}

QByteArray dateText(qint32 dayNumber) { return common::dayNumberToDate(dayNumber); }

} // namespace flat
