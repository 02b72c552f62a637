#pragma once
// Dates and times as the user's locale shows them (the system short date
// and the system time formats).

#include <QDateTime>
#include <QString>

namespace qdecp {

QString systemShortDate(const QDate& date);

// The time of day with seconds, without a time zone.
QString systemTime(const QTime& time);

} // namespace qdecp
