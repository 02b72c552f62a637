/*
 * Formats amounts, trims page rows and converts between a day number and an MM/DD/YYYY date for
 * the claim pages. formatMoney tries the fast plainMoney path first and falls back to parseDecimal
 * and twoDecimals, right-aligned to seven places. Dates count four-year cycles of 1461 days from
 * 01/01/2000, whose first year has 366 days; writeDayNumberDate and dateToDayNumber use the same
 * leap rule and the same kFirstDatedDay cut.
 */
#include "extract_dates.h"

#include "platform/clock.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace common {

namespace {

// Seven places hold "   0.00" and amounts up to 9999.99 without a sign.
constexpr int kMoneyWidth = 7;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

QByteArray rightAligned(QByteArray text)
{
    // A longer text is kept whole, never cut.
    if (text.size() < kMoneyWidth) text.prepend(QByteArray(kMoneyWidth - text.size(), ' '));
    return text;
}

// [-]digits[.digits] with at least one digit; blanks around are allowed.
struct DecimalText {
    bool negative = false;
    QByteArray whole;
    QByteArray fraction;
};

std::optional<DecimalText> parseDecimal(QByteArrayView text)
{
    text = text.trimmed();
    DecimalText result;
    if (!text.isEmpty() && text.front() == '-') {
        result.negative = true;
        text = text.sliced(1);
    }
    const qsizetype point = text.indexOf('.');
    // Only the first '.' splits; a second one lands in the fraction and fails the digit check.
    result.whole = text.first(point < 0 ? text.size() : point).toByteArray();
    if (point >= 0) result.fraction = text.sliced(point + 1).toByteArray();
    // Example: "-.5" gives whole "" and fraction "5" and is accepted; "." or "-" alone is
    // rejected.
    if (result.whole.isEmpty() && result.fraction.isEmpty()) return std::nullopt;
    for (const char c : result.whole + result.fraction)
        if (!isDigit(c)) return std::nullopt;
    return result;
}

// Adds one to a run of decimal digits ("199" -> "200", "99" -> "100").
QByteArray incremented(QByteArray digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return digits.prepend('1');
}

QByteArray twoDecimals(const DecimalText& number)
{
    QByteArray whole = number.whole.isEmpty() ? QByteArray("0") : number.whole;
    QByteArray cents = (number.fraction + "00").left(2);
    // Rounds half up on the third decimal only. Example: "0.995" gives cents "99", the '5' makes
    // them "100", so cents become "00" and the whole part "1", giving "1.00".
    if (number.fraction.size() > 2 && number.fraction[2] >= '5') {
        cents = incremented(cents);
        if (cents.size() > 2) {
            cents = "00";
            whole = incremented(whole);
        }
    }
    while (whole.size() > 1 && whole.front() == '0') whole.remove(0, 1);
    // A value that rounds to zero drops its sign: "-0.001" gives "0.00".
    const bool zero = whole == "0" && cents == "00";
    return (number.negative && !zero ? "-" : "") + whole + '.' + cents;
}

constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysPerCycle = 4 * 365 + 1;
// 01/01/2000 starts a four-year cycle whose first year is the leap year.
constexpr qint64 kDayOf2000 = kDayOf2002 - 366 - 365;

bool isLeap(qint64 year)
{
    return year % 4 == 0;
}

int daysInMonth(int month, qint64 year)
{
    return kMonthDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward minus infinity where C++ division truncates: floorDiv(-1, 4) is -1, not 0, so
    // days before 2000 fall into the cycle before.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

std::optional<int> numberOf(QByteArrayView digits)
{
    int value = 0;
    for (const char c : digits) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The usual form of an amount, "[-]digits[.d[d]]" without a leading zero
// or blanks, needs no rounding: it is written at once (the page of every
// claim holds a dozen amounts). Anything else takes the general path.
std::optional<QByteArray> plainMoney(QByteArrayView text)
{
    const bool negative = text.startsWith('-');
    qsizetype at = negative ? 1 : 0;
    const qsizetype wholeStart = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    const QByteArrayView whole = text.sliced(wholeStart, at - wholeStart);
    // A leading zero such as "012" or an empty whole part leaves the fast path; so does a third
    // decimal, through the end check below, since it needs rounding.
    if (whole.isEmpty() || (whole.size() > 1 && whole.front() == '0')) return std::nullopt;
    char cents[2] = {'0', '0'};
    if (at < text.size()) {
        if (text[at++] != '.') return std::nullopt;
        for (int digit = 0; digit < 2 && at < text.size() && isDigit(text[at]); ++digit) cents[digit] = text[at++];
        if (at != text.size()) return std::nullopt;
    }
    const bool zero = whole == "0" && cents[0] == '0' && cents[1] == '0';
    QByteArray money;
    money.reserve(std::max<qsizetype>(kMoneyWidth, whole.size() + 4));
    // Example: "5.1" has length 1 + 3 = 4, so three blanks go in front: "   5.10".
    const qsizetype length = whole.size() + 3 + (negative && !zero ? 1 : 0);
    if (length < kMoneyWidth) money.append(kMoneyWidth - length, ' ');
    if (negative && !zero) money.append('-');
    money.append(whole);
    money.append('.');
    money.append(cents, 2);
    return money;
}

} // namespace

QByteArray formatMoney(QByteArrayView text)
{
    if (text.isEmpty()) return "   0.00";
    if (auto plain = plainMoney(text)) return *std::move(plain);
    const auto number = parseDecimal(text);
    // Text that is no decimal is written as it stands, right-aligned.
    return rightAligned(number ? twoDecimals(*number) : text.toByteArray());
}

int trimmedLineLength(QByteArrayView row)
{
    // Page rows are mostly blanks: skip them eight at a time.
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
    qsizetype length = row.size();
    // Eight blanks read as the same word in either byte order. Example: a 140-byte row holding
    // only "AB" steps back in blocks to length 4, then byte by byte to 2.
    for (std::uint64_t eight = 0; length >= 8; length -= 8) {
        std::memcpy(&eight, row.data() + length - 8, 8);
        if (eight != kEightBlanks) break;
    }
    while (length > 0 && row[length - 1] == ' ') --length;
    return int(length);
}

QByteArray dayNumberToDate(qint64 dayNumber)
{
    char text[kDateTextBytes];
    return writeDayNumberDate(dayNumber, text) ? QByteArray(text, sizeof text) : QByteArray();
}

bool writeDayNumberDate(qint64 dayNumber, char* text)
{
    if (dayNumber < kFirstDatedDay) return false;
    const qint64 offset = dayNumber - kDayOf2000;
    const qint64 cycles = floorDiv(offset, kDaysPerCycle);
    qint64 dayInCycle = offset - cycles * kDaysPerCycle;
    // Example: dayInCycle 741 is past the leap year's 366, leaving 375, so year += 1 + 375 / 365 =
    // 2 and the day index is 10, giving 01/11 of the cycle's third year.
    qint64 year = 2000 + 4 * cycles;
    if (dayInCycle >= 366) {
        dayInCycle -= 366;
        year += 1 + dayInCycle / 365;
        dayInCycle %= 365;
    }
    // The text holds only four year digits.
    if (year > 9999) return false;
    int month = 1;
    while (dayInCycle >= daysInMonth(month, year)) dayInCycle -= daysInMonth(month++, year);
    // Written into place: the extractors format a date for most fields of
    // every claim.
    const int day = int(dayInCycle) + 1;
    // No terminator is written; dayNumberToDate copies exactly the array's size.
    const char digits[kDateTextBytes] = {char('0' + month / 10), char('0' + month % 10), '/', char('0' + day / 10),
                                         char('0' + day % 10), '/', char('0' + year / 1000),
                                         char('0' + year / 100 % 10), char('0' + year / 10 % 10), char('0' + year % 10)};
    std::memcpy(text, digits, sizeof digits);
    return true;
}

std::optional<qint64> dateToDayNumber(QByteArrayView date)
{
    if (date.size() != 10 || date[2] != '/' || date[5] != '/') return std::nullopt;
    const auto month = numberOf(date.sliced(0, 2));
    const auto day = numberOf(date.sliced(3, 2));
    const auto year = numberOf(date.sliced(6, 4));
    if (!month || !day || !year || *month < 1 || *month > 12 || *day < 1
        || *day > daysInMonth(*month, *year))
        return std::nullopt;

    const qint64 yearsFrom2000 = *year - 2000;
    const qint64 cycles = floorDiv(yearsFrom2000, 4);
    const qint64 yearInCycle = yearsFrom2000 - cycles * 4;
    // Example: 03/15/2002 has yearInCycle 2, adding 366 + 365 = 731, then 31 + 28 for January and
    // February and 14 for the day: 804 days after 01/01/2000.
    qint64 dayNumber = kDayOf2000 + cycles * kDaysPerCycle + (yearInCycle > 0 ? 366 + (yearInCycle - 1) * 365 : 0);
    for (int m = 1; m < *month; ++m) dayNumber += daysInMonth(m, *year);
    dayNumber += *day - 1;
    if (dayNumber < kFirstDatedDay) return std::nullopt;
    return dayNumber;
}

TodayText todayText(const QDateTime& now)
{
    // The date is Latin-1 text in MM/dd/yyyy; the second of the time travels with it.
    return {now.date().toString(QStringLiteral("MM/dd/yyyy")).toLatin1(), now.time().second()};
}

TodayText todayText(const platform::Clock& clock)
{
    return todayText(clock.now());
}

} // namespace common
