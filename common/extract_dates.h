#pragma once
// The date and money texts of the claim extractors.
// Practice day numbers: day 110245 is 01/01/2002; the calendar has a leap
// year every fourth year without the century rule (it agrees with the
// Gregorian calendar from 1901 to 2099); day 37401 (07/26/1802) is the first
// day that has a date. Dates are shown as MM/DD/YYYY.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <optional>

namespace platform {
class Clock;
}

namespace common {

inline constexpr int kFirstDatedDay = 37401;
inline constexpr int kDayOf2002 = 110245;

// A money text as the page and the report show it: always two decimals
// (rounded half away from zero when the source has more), a leading "0"
// before a bare point, right-aligned in 7 characters (longer texts stay
// longer). The empty text gives "   0.00". A text that is not a number is
// only right-aligned.
QByteArray formatMoney(QByteArrayView text);

// The length of an image row without its trailing blanks (byte 32 only).
int trimmedLineLength(QByteArrayView row);

// MM/DD/YYYY of a day number; the empty text before day 37401 and after
// 12/31/9999.
QByteArray dayNumberToDate(qint64 dayNumber);

// The same written into `text`, for a caller that builds its line in place;
// false (nothing written) where dayNumberToDate gives the empty text.
inline constexpr qsizetype kDateTextBytes = 10;
bool writeDayNumberDate(qint64 dayNumber, char* text);

// The day number of an MM/DD/YYYY text; nullopt for a text that is not a
// date of this calendar from 07/26/1802 on.
std::optional<qint64> dateToDayNumber(QByteArrayView date);

// Today's date and the seconds of the clock, taken from one reading.
struct TodayText {
    QByteArray date; // MM/DD/YYYY
    int seconds = 0; // 0 to 59
};

TodayText todayText(const QDateTime& now);
TodayText todayText(const platform::Clock& clock);

} // namespace common
