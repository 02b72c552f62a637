/*
 * Checks four things: money text padded to seven with two decimals, row length without trailing
 * blanks, day numbers converted both ways with MM/DD/YYYY dates from 07/26/1802 on, and today's
 * date and seconds taken from one clock reading.
 */
#include "common/extract_dates.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace common;

TEST(FormatMoney, AlwaysTwoDecimalsRightAlignedInSeven)
{
    // Numbers get exactly two rounded decimals, and a negative zero shows as 0.00. Anything that
    // is not a number is only right-aligned, and seven is a minimum width, not a cap.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", "   0.00"},
        {"5", "   5.00"},
        {"12.5", "  12.50"},
        {"12.", "  12.00"},
        {"1234.56", "1234.56"},
        {"3.456", "   3.46"},  // a third decimal is rounded away
        {"3.454", "   3.45"},
        {"9.995", "  10.00"},
        {".5", "   0.50"},    // a bare point gets its leading zero
        {"0", "   0.00"},
        {"-1.5", "  -1.50"},
        {"-0.001", "   0.00"},
        {"007.1", "   7.10"},
        {" 12.5 ", "  12.50"},
        {"12345.678", "12345.68"}, // longer than seven stays longer
        {"abc", "    abc"},          // not a number: only aligned
        {"1.2.3", "  1.2.3"},
        {"-0.00", "   0.00"},
        {"-12", " -12.00"},
        {"0.5", "   0.50"},
        {"5.1x", "   5.1x"},
        {"-", "      -"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(formatMoney(input), expected) << input.constData();
}

TEST(TrimmedLineLength, CountsUpToLastNonBlank)
{
    QByteArray row(140, ' ');
    EXPECT_EQ(trimmedLineLength(row), 0);
    row[0] = 'x';
    EXPECT_EQ(trimmedLineLength(row), 1);
    row[139] = 'y';
    EXPECT_EQ(trimmedLineLength(row), 140);
    QByteArray special(140, ' ');
    special[3] = '\0';
    // Only blanks are trimmed; a zero byte or a form feed counts as text.
    EXPECT_EQ(trimmedLineLength(special), 4); // a zero byte counts as text
    special[70] = '\f';
    EXPECT_EQ(trimmedLineLength(special), 71);
    // Every length and every place of the last non-blank, blanks on both sides.
    for (int size = 0; size <= 20; ++size) {
        for (int last = -1; last < size; ++last) {
            QByteArray text(size, ' ');
            if (last >= 0) text[last] = 'z';
            EXPECT_EQ(trimmedLineLength(text), last + 1) << size << " " << last;
        }
    }
}

TEST(DayNumbers, ConvertBothWays)
{
    // 110245 is 01/01/2002, and the other days are offsets from it; for example, +59 is 03/01
    // because 2002 has no Feb 29. 110245 - 731 - 36525 is 01/01/1900, and 59 days later is
    // 02/29/1900, which exists only because this calendar counts 1900 as a leap year.
    const std::pair<qint64, QByteArray> cases[] = {
        {37401, "07/26/1802"},
        {110245 - 1, "12/31/2001"},
        {110245, "01/01/2002"},
        {110245 + 59, "03/01/2002"},
        {110245 + 365, "01/01/2003"},
        {110245 + 1095, "12/31/2004"},
        {110378, "05/14/2002"},
        {110245 + 365 * 5, "12/31/2006"},
        {110245 - 731 - 36525 + 1, "01/02/1900"}, // 1900 is a leap year in this calendar
        {110245 - 731 - 36525 + 59, "02/29/1900"},
    };
    for (const auto& [day, date] : cases) {
        EXPECT_EQ(dayNumberToDate(day), date) << day;
        EXPECT_EQ(dateToDayNumber(date), day) << date.constData();
    }
}

TEST(DayNumbers, EveryDayRoundTripsAndFollowsTheDayBefore)
{
    QByteArray previous;
    // Covers 90000 days from the first convertible one. Each gives a 10-character date that
    // converts back and differs from the date before it.
    for (qint64 day = 37401; day < 37401 + 90000; ++day) {
        const QByteArray date = dayNumberToDate(day);
        ASSERT_EQ(date.size(), 10) << day;
        ASSERT_EQ(dateToDayNumber(date), day) << date.constData();
        ASSERT_NE(date, previous);
        previous = date;
    }
}

TEST(DayNumbers, OutOfRangeAndMalformed)
{
    // Days before 37401, negative days and days far out of range give an empty date.
    EXPECT_EQ(dayNumberToDate(37400), "");
    EXPECT_EQ(dayNumberToDate(-5), "");
    EXPECT_EQ(dayNumberToDate(std::numeric_limits<qint32>::max()), "");
    // Rejected inputs: a day before the first date, month 13 or 00, February days that do not
    // exist, single digits, other separators, letters and a trailing blank.
    for (const QByteArray bad : {"", "07/25/1802", "13/01/2002", "02/30/2003", "02/29/2003", "00/10/2002",
                                 "1/1/2002", "01-01-2002", "01/01/20x2", "01/01/2002 "})
        EXPECT_EQ(dateToDayNumber(bad), std::nullopt) << bad.constData();
    // 2002 and 2003 add 730 days, then 31 + 28 more days reach Feb 29.
    EXPECT_EQ(dateToDayNumber("02/29/2004"), 110245 + 365 * 2 + 31 + 28);
}

TEST(TodayText, DateAndSecondsFromOneReading)
{
    platform::FakeClock clock(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)));
    // date and seconds come from the same clock reading.
    const TodayText today = todayText(clock);
    EXPECT_EQ(today.date, "03/07/2009");
    EXPECT_EQ(today.seconds, 9);
}
