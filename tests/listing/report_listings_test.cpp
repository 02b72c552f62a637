/*
 * Tests the report-file listings. DoOutKWPrint prints claims from lines of bar-separated fields
 * (name, payer, date and amount in cents), and DoOutKWPrintState prints statements the same way
 * without the payer. Each printed listing is 18 header lines, one row per non-empty record, then
 * two closing lines with the total. reportDateText is checked on its own for how date fields are
 * shown.
 */
#include "listing_fixture.h"
#include "zeltwin/listing/report_listings.h"

#include <gtest/gtest.h>

using namespace zeltwin::listing;
using listing_tests::blanks;
using listing_tests::crlf;
using listing_tests::listingRow;
using listing_tests::ListingFixture;

TEST(ClaimReportListing, ListsEachReportLineAndDropsEmptyRecords)
{
    ListingFixture f;
    const QString report = f.folder.write("Report.ZLT", crlf({
        "SMITH, JOHN A|ACME DENTAL PLAN|1/5/2024|12345",
        "DOE JANE|DELTA|20240501|1234567",
        "",
        "CHER||   |5",
        "   |   |   |   ", // counted on page 1, dropped as empty
        "|||",
        "X|Y|Z|12345678",
    }));
    DoOutKWPrint(f.services, report);
    const QStringList printed = f.printedLines();
    // Seven lines give four rows: the empty line and "|||" are not counted, while the all-blank
    // record is counted in the header's 5 but prints no row.
    ASSERT_EQ(printed.size(), 18 + 4 + 2);
    EXPECT_EQ(printed[12], blanks(20) + "Total number of claims =  5");
    EXPECT_EQ(printed[18].toStdString(), listingRow("SMITH, JOHN", "ACME DENTAL PLAN", "01/05/24", "123.45"));
    EXPECT_EQ(printed[19].toStdString(), listingRow("DOE, JANE", "DELTA", "20/24/01", "12,345.67"));
    EXPECT_EQ(printed[20].toStdString(), listingRow("CHER", "", "Pre-auth", "0.05"));
    EXPECT_EQ(printed[21].toStdString(), listingRow("X", "Y", "Pre-auth", ">$99,999"));
    // 135,925.95 is 123.45 + 12,345.67 + 0.05 + 123,456.78; the last amount shows capped in its
    // row but counts in full.
    EXPECT_EQ(printed[23], blanks(20) + "Total number of claims =  4" + blanks(16) + "$ 135,925.95");
    EXPECT_TRUE(f.printer.documents[0].ended);
}

TEST(ClaimReportListing, DateAndAmountTexts)
{
    struct Case {
        const char* field;
        bool named;
        const char* shown;
    } dates[] = {
        {"1/5/2024", true, "01/05/24"}, {"12/31/99", true, "12/31/99"}, {"20240501", true, "20/24/01"},
        {"", true, "Pre-auth"},         {"", false, ""},                {"1/5", true, "Pre-auth"},
        {"123", false, "123"},          {"1/5/2024 X", true, "01/05/24"},
    };
    // With the second argument false, the field comes back unchanged, even when empty. With true,
    // an empty or incomplete date becomes Pre-auth and text after the date is dropped.
    for (const Case& c : dates) EXPECT_EQ(reportDateText(c.field, c.named), QString(c.shown)) << c.field;
}

TEST(ClaimReportListing, TotalsOfSmallAmountsAndAnEmptyAmountColumn)
{
    struct Case {
        QStringList lines;
        const char* total;
    } cases[] = {
        {{"A|B|01/01/24|"}, "$ 0.00"},
        {{"A|B|01/01/24|7"}, "$ 0.07"},
        {{"A|B|01/01/24|9876"}, "$ 98.76"},
    };
    for (const Case& c : cases) {
        ListingFixture f;
        DoOutKWPrint(f.services, f.folder.write("Report.ZLT", crlf(c.lines)));
        const QStringList printed = f.printedLines();
        // The count is 18 header lines, one row and two closing lines.
        ASSERT_EQ(printed.size(), 21);
        EXPECT_TRUE(printed[20].endsWith(QString(" ") + c.total)) << printed[20].toStdString();
        // The total line is 75 characters wide whatever the width of the amount, so amounts line
        // up at the right.
        EXPECT_EQ(printed[20].size(), 75);
    }
}

TEST(ClaimReportListing, MissingEmptyAndAllBlankReports)
{
    ListingFixture f;
    DoOutKWPrint(f.services, f.folder.file("Report.ZLT"));
    EXPECT_EQ(f.prompter.messageTexts(), QStringList{"There is no report to print."});
    EXPECT_EQ(f.prompter.messages[0].icon, platform::Icon::Information);

    // Only bar-only and empty lines: no document is made and no second message appears.
    DoOutKWPrint(f.services, f.folder.write("bars.ZLT", crlf({"|||", "", "||||"})));
    EXPECT_TRUE(f.printer.documents.empty());
    EXPECT_EQ(f.prompter.messages.size(), 1u);

    // Only empty records: the header stays, without a total, and the
    // document is not sent.
    DoOutKWPrint(f.services, f.folder.write("blank.ZLT", crlf({"  |  |  |  "})));
    ASSERT_EQ(f.printer.documents.size(), 1u);
    EXPECT_EQ(f.printer.documents[0].allLines().size(), 18);
    EXPECT_FALSE(f.printer.documents[0].ended);
}

TEST(ClaimReportListing, ReportFoundWhateverTheCaseOfItsName)
{
    ListingFixture f;
    f.folder.write("report.zlt", crlf({"SMITH JOHN|P|01/01/24|100"}));
    DoOutKWPrint(f.services, f.folder.file("Report.ZLT"));
    EXPECT_EQ(f.printedLines().size(), 21);
}

TEST(StatementReportListing, RecipientsWithoutPayerOnEveryPage)
{
    ListingFixture f;
    // A page length of 18 makes the three statements span two pages, each with its own column
    // header.
    f.settings.setStateMaxLinesToPrint("18");
    QStringList lines;
    for (int i = 0; i < 3; ++i) lines << "JOHN Q PUBLIC|IGNORED PAYER|01/02/2026|4500";
    f.installPortBatch();
    DoOutKWPrintState(f.services, f.folder.write("SReport.ZLT", crlf(lines)));
    const QByteArray text = f.handedOffFiles.at(0);
    const QList<QByteArray> pages = text.split('\f');
    ASSERT_EQ(pages.size(), 3); // two pages and what follows the last form feed
    EXPECT_TRUE(pages[1].contains("Recipient" + QByteArray(44, ' ') + "Date"));
    EXPECT_FALSE(text.contains("IGNORED"));
    EXPECT_TRUE(text.contains(QByteArray::fromStdString(listingRow("PUBLIC, JOHN", "", "01/02/26", "45.00")) + "\r\n"));
    // 135.00 is 3 × 45.00.
    EXPECT_TRUE(text.contains("Total number of statements =  3" + QByteArray(16, ' ') + "$ 135.00\r\n"));
}
