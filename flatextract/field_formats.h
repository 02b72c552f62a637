#pragma once
// How the values of the practice data files are shown on the claim page.

#include <QByteArray>
#include <QtGlobal>

namespace flat {

// An amount in cents with two decimals: 12345 gives "123.45", 5 gives
// "0.05", -50 gives "-0.50".
QByteArray format_cents(qint64 cents);

// Seven digits among the first ten characters give "555-1234", ten give
// "(800)555-1234"; any other count leaves the text as it is.
QByteArray format_phone_number(const QByteArray& phone);

// A tooth code as the practice shows it: 1 to 32 as the number, 33 to 52 as
// the letters A to T, 53 to 60 as 33 to 40; any other code has no text.
QByteArray toothText(int code);

// MM/DD/YYYY of a practice day number; empty for days without a date.
QByteArray dateText(qint32 dayNumber);

} // namespace flat
