/*
 * Checks the string, number and date helpers of platform::basic against fixed inputs and the exact
 * text or number each must give. Positions in Mid and InStr count from 1, and arguments out of
 * range are clipped instead of failing. Val reads the longest numeric prefix it can. CInt and CLng
 * round halves to even and give an empty result outside their range. Str puts a blank before a
 * number that is not negative. The last test runs each case through both UCaseContains and a
 * search in UCase's result, so the two must always agree.
 */
#include "platform/basic_runtime.h"

#include <gtest/gtest.h>

using namespace platform::basic;

TEST(BasicRuntime, MidLeftRight)
{
    // Mid counts from 1, so start 2 with length 3 on "ABCDEF" takes B, C and D. A start past the
    // end gives an empty string, and a length past the end stops at the end.
    EXPECT_EQ(Mid("ABCDEF", 2, 3), "BCD");
    EXPECT_EQ(Mid("ABCDEF", 5), "EF");
    EXPECT_EQ(Mid("ABC", 4, 2), "");
    EXPECT_EQ(Mid("ABC", 2, 10), "BC");
    // A start of 0 still yields the first character, and a negative Left count yields nothing.
    EXPECT_EQ(Mid("ABC", 0, 1), "A");
    EXPECT_EQ(Left("ABC", 5), "ABC");
    EXPECT_EQ(Left("ABC", -1), "");
    EXPECT_EQ(Right("ABC", 2), "BC");
    // InStr returns a position counted from 1, and 0 when the key is absent. The optional third
    // argument is where the search begins, so from 4 the second C, at 6, is found.
    EXPECT_EQ(InStr("ABCABC", "C"), 3);
    EXPECT_EQ(InStr("ABCABC", "C", 4), 6);
    EXPECT_EQ(InStr("ABC", "X"), 0);
}

TEST(BasicRuntime, TrimRemovesBlanksOnly)
{
    EXPECT_EQ(Trim("  a b  "), "a b");
    // Only spaces count as blanks, so tabs at either end stay.
    EXPECT_EQ(Trim("\ta\t"), "\ta\t");
    EXPECT_EQ(LTrim("  a "), "a ");
    EXPECT_EQ(RTrim("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
}

TEST(BasicRuntime, Val)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"123", 123},      {"  12 34", 1234}, {"-5.5abc", -5.5}, {"abc", 0},
        {"", 0},           {"1e3", 1000},     {"1.2.3", 1.2},    {"&HFF", 255},
        {"&O17", 15},      {"+7", 7},         {".5", 0.5},       {"12,5", 12},
        {"3E", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Val skips spaces inside the digits ("  12 34" gives 1234). It stops at the first
        // character that cannot continue a number: "1.2.3" gives 1.2, "12,5" gives 12, and "3E"
        // with no exponent digits gives 3. It reads &H and &O as hexadecimal and octal, and gives
        // 0 when there are no digits.
        EXPECT_DOUBLE_EQ(Val(c.text), c.value);
    }
}

TEST(BasicRuntime, CIntRoundsHalvesToEven)
{
    struct Case {
        double in;
        int out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.6, 3}, {32767.4, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2, and -1.5 gives
        // -2. The ASSERT stops the case before the dereference can meet an empty result.
        ASSERT_TRUE(CInt(c.in));
        EXPECT_EQ(*CInt(c.in), c.out);
    }
    // 32768 and -32769 lie just outside the 16-bit range, so CInt gives no value. CLng accepts
    // 100000.5 and rounds it to the even 100000.
    EXPECT_FALSE(CInt(32768));
    EXPECT_FALSE(CInt(-32769));
    EXPECT_TRUE(CLng(100000.5));
    EXPECT_EQ(*CLng(100000.5), 100000);
}

TEST(BasicRuntime, StrAndCStr)
{
    // Str puts a blank where a minus sign would go and drops the zero before a fraction. CStr does
    // neither.
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(-5), "-5");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(Str(0.5), " .5");
    EXPECT_EQ(Str(-0.25), "-.25");
    EXPECT_EQ(CStr(12.5), "12.5");
    EXPECT_EQ(CStr(900), "900");
}

TEST(BasicRuntime, FormatNumberMasks)
{
    struct Case {
        double value;
        const char* mask;
        const char* text;
    } cases[] = {
        {1234.5, "#,##0.00", "1,234.50"},
        {0, "#,##0.00", "0.00"},
        {0.05, "#,##0.00", "0.05"},
        {1234567.891, "$ #,##0.00", "$ 1,234,567.89"},
        {-12.5, "$ #,##0.00", "-$ 12.50"},
        {42, "00000000000", "00000000042"},
        {7, "000", "007"},
        {2.675, "0.00", "2.68"},
        {999.999, "#,##0.00", "1,000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.value));
        // In a mask, 0 is a digit always shown and # one shown only when needed. A comma groups
        // thousands, other text is copied, and a negative value puts its minus before all of it. A
        // rounding carry runs through the groups, so 999.999 becomes 1,000.00, and 2.675 must come
        // out as 2.68 even though that double lies just below 2.675.
        EXPECT_EQ(FormatNumber(c.value, c.mask), c.text);
    }
}

TEST(BasicRuntime, FormatDate)
{
    const QDateTime when(QDate(2026, 3, 2), QTime(9, 5, 7));
    // In these masks mm is the month, dd the day, hh the hour and nn the minutes. "mmddhhnn"
    // therefore gives 03 02 09 05, while a single m or d drops the leading zero.
    EXPECT_EQ(FormatDate(when, "mmddhhnn"), "03020905");
    EXPECT_EQ(FormatDate(when, "mm/dd/yyyy"), "03/02/2026");
    EXPECT_EQ(FormatDate(when, "yymmdd"), "260302");
    EXPECT_EQ(FormatDate(when, "m-d hh:nn:ss"), "3-2 09:05:07");
}

TEST(BasicRuntime, CaseChangeKeepsLength)
{
    // UCase maps each character to exactly one character, so ß stays ß and the text keeps its
    // length.
    EXPECT_EQ(UCase(QString::fromUtf8("straße é")), QString::fromUtf8("STRAßE É"));
    EXPECT_EQ(LCase("ABC"), "abc");
}

// The search that spares the upper-cased copy finds what a search in the
// copy finds.
TEST(BasicRuntime, UpperCaseSearchWithoutACopy)
{
    struct Case {
        const char* text;
        const char* upper;
        bool found;
    } const cases[] = {
        {"100 200 m (smith) show", " M ", true},
        {"100 200 M (SMITH) show", " M ", true},
        {"100 200 moveto", " M ", false},
        {"a m", " M ", false},            // the key would run past the end
        {"x m ", " M ", true},            // at the very end
        {"ende é", "É", true},
        {"kıt", "KIT", true},             // a dotless i is an I once upper-cased
        {"straße", "SS", false},          // one character stays one character
        {"claim end", "end", false},      // a key that is not upper case is never found
        {"", " M ", false},
        {"anything", "", true},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString upper = QString::fromUtf8(c.upper);
        // A key holding lower-case letters never matches upper-cased text, and an empty key always
        // matches.
        EXPECT_EQ(platform::basic::UCaseContains(text, upper), c.found) << c.text;
        EXPECT_EQ(UCase(text).contains(upper), c.found) << c.text;
    }
}
