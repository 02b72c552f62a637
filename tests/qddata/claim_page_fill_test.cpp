/*
 * Checks fillClaimPage, which lays one claim's data onto a fixed character grid read back by
 * at(row, column) and text(row, column, width), and claimReportLine. Each test starts from
 * quietClaim, changes only the columns it looks at, fills a fresh page dated kToday and compares
 * characters at fixed positions. An unset switch column counts as not zero, so a 'no' mark appears
 * only where a column holds '0'.
 */
#include "qddata/claim_page_fill.h"

#include <gtest/gtest.h>

using common::ClaimPage;
using qddata::ClaimData;

namespace {

const QByteArray kToday = "03/07/2009";

// A claim whose every switch column says "no" ("0"), so that each test
// turns on only what it looks at.
ClaimData quietClaim()
{
    ClaimData d;
    for (const char* column : {"Second Ins person ID", "Num of X-rays submit", "Ortho treatment", "Work related injury",
                               "Automobile injury", "Other accident", "Initial proth plcmnt", "Submission type"})
        d.claim.set(column, "0");
    // The loop also sets Submission type to 0, so it is set again to 1, an ordinary claim; 2 would
    // make a pre-estimate.
    d.claim.set("Submission type", "1");
    for (const char* column : {"Print sig on file", "Accept assignment"}) d.plan.set(column, "0");
    d.patient.set("Full time Student", "0");
    return d;
}

ClaimPage filled(const ClaimData& d)
{
    ClaimPage page;
    qddata::fillClaimPage(d, kToday, page);
    return page;
}

} // namespace

TEST(ClaimPageFill, FixedMarksDatesAndTotalOnEveryPage)
{
    const ClaimPage page = filled(quietClaim());
    // Type 1 marks row 1 and leaves row 0 blank; row 62 starts with a form feed.
    EXPECT_EQ(page.at(1, 0), 'X');
    EXPECT_EQ(page.at(0, 0), ' ');
    EXPECT_EQ(page.at(22, 0), 'X');
    EXPECT_EQ(page.at(62, 0), '\f');
    for (const auto& [row, column] : {std::pair{16, 20}, {16, 80}, {59, 50}})
        EXPECT_EQ(page.text(row, column, 10), kToday) << row << "," << column;
    EXPECT_EQ(page.text(52, 88, 7), "   0.00");
}

TEST(ClaimPageFill, EmptySwitchesCountAsNotZero)
{
    ClaimData d;
    d.claim.set("Second Ins person ID", "0");
    const ClaimPage page = filled(d);
    // Every switch but the second-insured id is unset, so the 'yes' marks and both signature texts
    // appear, and the matching 'no' positions stay blank.
    for (const auto& [row, column] : {std::pair{14, 70}, {21, 50}, {20, 100}, {23, 5}, {23, 62}, {23, 70}})
        EXPECT_EQ(page.at(row, column), 'X') << row << "," << column;
    for (const auto& [row, column] : {std::pair{21, 65}, {20, 107}, {23, 0}, {23, 80}})
        EXPECT_EQ(page.at(row, column), ' ') << row << "," << column;
    EXPECT_EQ(page.text(16, 0, 17), "SIGNATURE ON FILE");
    EXPECT_EQ(page.text(16, 60, 17), "SIGNATURE ON FILE");
}

TEST(ClaimPageFill, ZeroSwitchesGiveTheirNoMarks)
{
    const ClaimPage page = filled(quietClaim());
    for (const auto& [row, column] : {std::pair{21, 65}, {20, 107}, {23, 0}, {23, 80}, {9, 74}})
        EXPECT_EQ(page.at(row, column), 'X') << row << "," << column;
    EXPECT_EQ(page.text(16, 0, 17), QByteArray(17, ' '));
}

TEST(ClaimPageFill, PreEstimateMarksTheFirstRow)
{
    ClaimData d = quietClaim();
    d.claim.set("Submission type", "2");
    const ClaimPage page = filled(d);
    EXPECT_EQ(page.at(0, 0), 'X');
    EXPECT_EQ(page.at(1, 0), ' ');
}

TEST(ClaimPageFill, FieldsAreCutAtTheirWidth)
{
    ClaimData d = quietClaim();
    d.carrier.set("Company Name", QString(40, 'C'));
    d.carrier.set("Company State", "ILX");
    const ClaimPage page = filled(d);
    // The company name is cut at 32 characters, leaving the 33rd blank; the state keeps two
    // letters of 'ILX'.
    EXPECT_EQ(page.text(1, 50, 33), QByteArray(32, 'C') + ' ');
    EXPECT_EQ(page.text(4, 90, 3), "IL ");
}

TEST(ClaimPageFill, NamesAndPhones)
{
    struct Case {
        QString last, first, legal, mid;
        QByteArray name;
    };
    // A non-empty legal name replaces the first name; with no last name the line starts with ', ',
    // and an empty middle initial still leaves its blank.
    const Case names[] = {{"Doe", "Jane", "", "Q", "Doe, Jane Q"},
                          {"Doe", "Jane", "Janet", "Q", "Doe, Janet Q"},
                          {"", "Jane", "", "", ", Jane "}};
    for (const auto& c : names) {
        ClaimData d = quietClaim();
        d.patient.set("Last name", c.last);
        d.patient.set("First name", c.first);
        d.patient.set("LegalName", c.legal);
        d.patient.set("Mid init", c.mid);
        EXPECT_EQ(filled(d).text(6, 0, int(c.name.size()) + 1), c.name + ' ');
    }

    ClaimData d = quietClaim();
    d.patient.set("Work phone 1", "555-01");
    d.patient.set("Daytime phone", "555-0123");
    // With work phone 1 and the daytime phone set, the daytime phone shows; once work phone 2 is
    // set, it shows instead, in a field 13 wide.
    EXPECT_EQ(filled(d).text(7, 60, 13), "555-0123     ");
    d.patient.set("Work phone 2", "5550000");
    EXPECT_EQ(filled(d).text(7, 60, 13), "5550000      ");
}

TEST(ClaimPageFill, CheckMarksFollowCodes)
{
    struct Case {
        const char* column;
        QString value;
        int row, col;
    };
    const Case cases[] = {{"Sex", "0", 7, 50},         {"Sex", "1", 7, 55},
                          {"Prim relship to ins", "1", 8, 0}, {"Prim relship to ins", "4", 8, 12},
                          {"Place of service", "0", 19, 80},  {"Place of service", "3", 19, 105}};
    for (const auto& c : cases) {
        ClaimData d = quietClaim();
        if (QString(c.column) == "Place of service")
            d.claim.set(c.column, c.value);
        else
            d.patient.set(c.column, c.value);
        EXPECT_EQ(filled(d).at(c.row, c.col), 'X') << c.column << "=" << c.value.toStdString();
    }
}

TEST(ClaimPageFill, SecondInsuredWithoutRowStillMarked)
{
    ClaimData d = quietClaim();
    d.claim.set("Second Ins person ID", "77");
    const ClaimPage page = filled(d);
    EXPECT_EQ(page.at(9, 83), 'X');
    EXPECT_EQ(page.at(9, 74), ' ');
    // A nonzero id gives the yes mark even with no second-insured row, the no mark stays blank,
    // and the name field holds only ', '.
    EXPECT_EQ(page.text(10, 60, 3), ",  ");
}

TEST(ClaimPageFill, TreatmentLinesSkipUnusableCodesAndPrefixD)
{
    ClaimData d = quietClaim();
    // At 1, a 'D' precedes a code lacking one, so 02140 prints as D2140; a code that already reads
    // D2140 stays as is.
    d.carrier.set("PrecedeADACode", "1");
    d.lines[0] = {"02140", "02/20/2009", "Amalgam", "3", "MO", "UR", "95.5"};
    d.lines[1] = {"", "02/21/2009", "no code", "", "", "", "1"};
    // The empty code and the 20-digit code are skipped, so the fourth line takes row 32 and row 33
    // stays blank.
    d.lines[2] = {QString(20, '9'), "02/21/2009", "code too long", "", "", "", "1"};
    d.lines[3] = {"D2140", "02/22/2009", QString(50, 'd'), "", "", "LL", "1234.5"};
    const ClaimPage page = filled(d);
    QByteArray first(95, ' ');
    first.replace(0, 10, "02/20/2009").replace(12, 1, "3").replace(18, 2, "MO").replace(34, 5, "D2140");
    // Row 31 holds the date at 0, '3' at 12, 'MO' at 18, the code at 34, the description at 45 and
    // the fee right-aligned in seven at 88, with 'UR' nowhere in it.
    first.replace(45, 7, "Amalgam").replace(88, 7, "  95.50");
    EXPECT_EQ(page.text(31, 0, 95), first);
    EXPECT_EQ(page.text(32, 0, 10), "02/22/2009");
    EXPECT_EQ(page.text(32, 18, 2), "LL");
    EXPECT_EQ(page.text(32, 34, 5), "D2140");
    EXPECT_EQ(page.text(32, 45, 43), QByteArray(41, 'd') + "  ");
    EXPECT_EQ(page.text(32, 88, 7), "1234.50");
    EXPECT_EQ(page.text(33, 0, 10), QByteArray(10, ' '));

    d.carrier.set("PrecedeADACode", "0");
    EXPECT_EQ(filled(d).text(31, 34, 5), "02140");
}

TEST(ClaimPageFill, AtMostTwentyLines)
{
    ClaimData d = quietClaim();
    for (int i = 0; i < 25; ++i) d.lines[i] = {QString("C%1").arg(i), "", "", "", "", "", "1"};
    const ClaimPage page = filled(d);
    // Lines fill from row 31, so C19, the twentieth line, lands on row 50 and row 51 stays blank.
    EXPECT_EQ(page.text(50, 34, 3), "C19");
    EXPECT_EQ(page.text(51, 34, 3), "   ");
}

TEST(ClaimPageFill, LongNarrativeRunsIntoTheNextRowAndLineBreaksBecomeBlanks)
{
    ClaimData d = quietClaim();
    d.claim.set("Narrative", QString(138, 'n') + "\r\nxyz");
    const ClaimPage page = filled(d);
    // The 138 'n's fill row 54 through column 137, CR and LF become the blanks at 138 and 139, and
    // 'xyz' continues at the start of row 55.
    EXPECT_EQ(page.text(54, 136, 4), "nn  ");
    EXPECT_EQ(page.text(55, 0, 4), "xyz ");
}

TEST(ClaimReportLine, ClaimAndEstimate)
{
    ClaimData d = quietClaim();
    d.patient.set("Last name", "Doe");
    d.patient.set("First name", "Jane");
    d.carrier.set("Company Name", "Delta|Mutual");
    d.claim.set("Total submitted", "45.5");
    d.lines[0].serviceDate = "02/20/2009";
    // The '|' in the carrier name becomes a blank, since '|' separates the fields; a pre-estimate
    // leaves the service date empty.
    EXPECT_EQ(common::formatReportLine(qddata::claimReportLine(d)), "Doe, Jane |Delta Mutual|02/20/2009|  45.50\r\n");
    d.claim.set("Submission type", "2");
    EXPECT_EQ(common::formatReportLine(qddata::claimReportLine(d)), "Doe, Jane |Delta Mutual||  45.50\r\n");
}
