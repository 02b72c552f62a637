/*
 * Tests the pipe-separated report line. formatReportLine writes four fields joined by '|' and
 * ended by CR LF in Windows-1252, turning separators and line breaks inside values into blanks.
 * parseReportLine reads a line back into patient, carrier, date and total with blanks trimmed and
 * the total's digits gathered. Empty lines, and lines of one repeated character, are expected to
 * yield nothing.
 */
#include "common/report_line.h"

#include <gtest/gtest.h>

using common::formatReportLine;
using common::parseReportLine;
using common::ReportLine;

TEST(ReportLine, WritesFourFieldsWithCrLf)
{
    EXPECT_EQ(formatReportLine({"SMITH, JOHN A", "ACME DENTAL", "03/02/2026", "125.00"}),
              QByteArray("SMITH, JOHN A|ACME DENTAL|03/02/2026|125.00\r\n"));
    EXPECT_EQ(formatReportLine({"DOE, JANE", "PAYER", "", "10.00"}), QByteArray("DOE, JANE|PAYER||10.00\r\n"));
}

TEST(ReportLine, SeparatorsAndLineBreaksInsideValuesBecomeBlanks)
{
    // CR and LF each become their own blank, so C, CR, LF, D comes out as C, two blanks, D.
    EXPECT_EQ(formatReportLine({"A|B", "C\r\nD", "E", "1.00"}), QByteArray("A B|C  D|E|1.00\r\n"));
}

TEST(ReportLine, WritesWindows1252Bytes)
{
    EXPECT_EQ(formatReportLine({QString::fromUtf8("MÜLLER"), "X", "", "0.00"}), QByteArray("M\xDCLLER|X||0.00\r\n"));
}

// Fields past the fourth are ignored and a missing total reads empty. totalDigits keeps only the
// digits, leading zeros included: "$1,234.50" gives 123450 and "0012.34" gives 001234.
TEST(ReportLine, ReadsAsTheListingsDo)
{
    struct Case {
        const char* line;
        const char* patient;
        const char* carrier;
        const char* date;
        const char* total;
        const char* digits;
    } cases[] = {
        {" SMITH, JOHN | ACME |03/02/2026 | $1,234.50 ", "SMITH, JOHN", "ACME", "03/02/2026", "$1,234.50", "123450"},
        {"DOE||| 10.00", "DOE", "", "", "10.00", "1000"},
        {"A|B|030226|5.00|extra|fields", "A", "B", "030226", "5.00", "500"},
        {"A|B|01/01/2002", "A", "B", "01/01/2002", "", ""},
        {"A|B|01/01/2002|no digits", "A", "B", "01/01/2002", "no digits", ""},
        {"A|B|01/01/2002|0012.34\r\n", "A", "B", "01/01/2002", "0012.34", "001234"},
        {" | | | ", "", "", "", "", ""}, // carries a claim; the listing drops it as empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = parseReportLine(QString::fromLatin1(c.line));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->patient, c.patient);
        EXPECT_EQ(parsed->carrier, c.carrier);
        EXPECT_EQ(parsed->date, c.date);
        EXPECT_EQ(parsed->total, c.total);
        EXPECT_EQ(parsed->totalDigits, c.digits);
    }
}

// "|||" and "    " each repeat one character, while " | | | " in the previous test mixes blanks
// and bars and still parses.
TEST(ReportLine, LinesOfOneRepeatedCharacterCarryNoClaim)
{
    for (const char* line : {"", "|||", "|", "    ", "xxxx", "\r\n"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseReportLine(QString::fromLatin1(line)));
    }
}
