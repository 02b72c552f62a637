/*
 * Tests the claim and statement listings and the page-image listings, which read a file of
 * fixed-size page images and print either a summary or the images themselves. Each test configures
 * field positions and page sizes through the fixture's settings and writes the input file with
 * CRLF line ends. It then reads the output back from the fake printer (printedLines) or, once a
 * port batch is installed, from the file handed to the launcher (handedOffLines, handedOffFiles).
 * Row builds the 80-column lines the summary rows are compared against.
 */
#include "listing_fixture.h"
#include "zeltwin/listing/image_listings.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zeltwin::listing;
using listing_tests::claimPage;
using listing_tests::crlf;
using listing_tests::ListingFixture;

namespace {

// An 80-column row built field by field, right-trimmed.
class Row {
public:
    // Pads with spaces up to the end of the field, then overwrites from the 1-based column. For
    // example, at(25, "XX") on an empty row pads to 26 characters and writes at indices 24 and 25.
    Row& at(int column, const QString& text)
    {
        text_ = text_.leftJustified(column - 1 + text.size(), ' ');
        text_.replace(column - 1, text.size(), text);
        return *this;
    }
    // Right-aligns text so its last character lands on lastColumn. For example, "123.45" ending at
    // 75 starts at column 70.
    Row& right(int lastColumn, const QString& text) { return at(lastColumn - text.size() + 1, text); }
    // A row with only blanks compares as an empty line, matching a listing line with no data.
    QString text() const { return text_.trimmed().isEmpty() ? QString() : text_; }

private:
    QString text_;
};

QString blanks(int n) { return QString(n, ' '); }

// Two claim pages followed by a tail that has only a payer at column 49. The tail is listed but
// not counted, which is why the totals say 2.
QStringList twoClaimsAndATail()
{
    QStringList lines = claimPage("ACME DENTAL #1 (PPO)", "smith, john a", "01/02/03", "  123.45");
    // A blank date shows as Pre-auth, and the payer is cut at the asterisk.
    lines += claimPage("XX*YZ", "DOE JANE", "", "0.05");
    lines += QStringList{QString(48, ' ') + "TAIL PAYER", "", "", "", ""};
    return lines;
}

} // namespace

TEST(ClaimListing, ListsEachPageImageAndTotalsTheCountedClaims)
{
    ListingFixture f;
    const QString path = f.folder.write("RptFile.TMP", crlf(twoClaimsAndATail()));
    PrintClaimListing(f.services, path);

    const QStringList lines = f.printedLines();
    // 18 header lines, three rows, one blank line and the closing total line.
    ASSERT_EQ(lines.size(), 18 + 3 + 2);
    EXPECT_EQ(lines[12], blanks(20) + "Total number of claims =  2"); // the tail is shorter than the deepest field
    // The patient name is uppercased and reordered as last name, comma, the rest.
    EXPECT_EQ(lines[18].toStdString(), Row().at(1, "SMITH, JOHN A").at(25, "ACME DENTAL #1 (PPO)").at(57, "01/02/03").right(75, "123.45").text().toStdString());
    EXPECT_EQ(lines[19], Row().at(1, "DOE, JANE").at(25, "XX").at(57, "Pre-auth").right(75, "0.00").text());
    EXPECT_EQ(lines[20], Row().at(25, "TAIL PAYER").text()); // still listed: it has data
    EXPECT_EQ(lines[21], "");
    // The 0.05 claim shows 0.00 in its row, yet the total is 123.45 + 0.05 = 123.50.
    EXPECT_EQ(lines[22], blanks(20) + "Total number of claims =  2" + blanks(20) + "$ 123.50");
    EXPECT_EQ(lines[22].size(), 75);
    EXPECT_TRUE(f.printer.documents[0].ended);
    // Unlike the error path below, a successful listing does not delete its input file.
    EXPECT_TRUE(QFile::exists(path)); // the caller's copy is left alone
}

TEST(ClaimListing, FieldRulesForAmountsDatesAndPayers)
{
    struct Case {
        const char* payer;
        const char* date;
        const char* amount;
        const char* shownPayer;
        const char* shownDate;
        const char* shownAmount;
    } cases[] = {
        {"BLUE CROSS", "1/2/03", "1234 50", "BLUE CROSS", "", "1234.50"},      // four date digits: no date
        {"AB", "010203", "1,234.56", "", "01/02/03", "1234.56"},                // two-character payer prints nothing
        {"X*YZ", "01022003", "12,345.67", "XYZ", "01/02/03", "12345.67"},       // a thousands comma is no end
        {"A&B (2)", "12312024", "12345678", "A&B (2)", "12/31/24", ">$99,999"},
    };
    QStringList lines;
    for (const Case& c : cases) lines += claimPage(c.payer, "PATIENT", c.date, c.amount);
    ListingFixture f;
    f.settings.setClaimTotal("55,78,9"); // nine wide: columns 72 to 80
    PrintClaimListing(f.services, f.folder.write("RptFile.TMP", crlf(lines)));

    const QStringList printed = f.printedLines();
    ASSERT_EQ(printed.size(), 18 + 4 + 2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].amount);
        // A patient name with no second word prints as an empty last name, then a comma and the
        // word.
        EXPECT_EQ(printed[18 + i], Row()
                                       .at(1, ", PATIENT")
                                       .at(25, cases[i].shownPayer)
                                       .at(57, cases[i].shownDate)
                                       .right(75, cases[i].shownAmount)
                                       .text());
    }
    // Every amount counts in full: 123450 + 123456 + 1234567 + 12345678 cents.
    EXPECT_TRUE(printed.last().endsWith("$ 138,271.51")) << printed.last().toStdString();
}

TEST(ClaimListing, UnconfiguredFieldsBlankTheirCaptionsAndTheTotal)
{
    ListingFixture f;
    f.settings.setPatientName("0,2,25");
    f.settings.setClaimTotal("55,77,0");
    QStringList lines = claimPage("PAYER ONE", "SMITH JOHN", "", "100");
    // This page is still counted in the total of 2 even though it prints no row.
    lines += claimPage("", "", "", ""); // all fields blank: no row
    PrintClaimListing(f.services, f.folder.write("RptFile.TMP", crlf(lines)));

    const QStringList printed = f.printedLines();
    ASSERT_EQ(printed.size(), 18 + 1 + 2);
    // The Patient and Amount captions are replaced by blanks of the same width, so the other
    // columns keep their places.
    EXPECT_EQ(printed[16], blanks(17) + "Payer" + blanks(27) + "Date" + blanks(9) + blanks(6));
    EXPECT_EQ(printed[18], Row().at(25, "PAYER ONE").text()); // no "Pre-auth" without a patient field
    // A total field of width 0 leaves only padding where the amount would be.
    EXPECT_EQ(printed[20], blanks(20) + "Total number of claims =  2" + blanks(28));
}

TEST(ClaimListing, MissingEmptyOrBlankFilesPrintNoTotal)
{
    ListingFixture f;
    PrintClaimListing(f.services, f.folder.file("none.TMP"));
    PrintClaimListing(f.services, f.folder.write("empty.TMP", ""));
    EXPECT_TRUE(f.printer.documents.empty());

    // Only blank page images: the header page alone, in the printer channel...
    PrintClaimListing(f.services, f.folder.write("blank.TMP", crlf(QStringList(10, QString()))));
    ASSERT_EQ(f.printer.sentDocuments().size(), 1u);
    EXPECT_EQ(f.printer.documents[0].allLines().size(), 18);

    // ...and in the file channel the header stays in RListing.TXT, not handed off.
    f.installPortBatch();
    PrintClaimListing(f.services, f.folder.file("blank.TMP"));
    EXPECT_TRUE(f.launcher.starts.empty());
    // The header's 18 lines stay in RListing.TXT, with no form feed and no launcher start.
    EXPECT_EQ(f.folder.read("RListing.TXT").count("\r\n"), 18);
    EXPECT_FALSE(f.folder.read("RListing.TXT").contains('\f'));
}

TEST(ClaimListing, FileShorterThanTheLinesToSkipEndsInAPrintingError)
{
    ListingFixture f;
    // Skipping 5 lines of a 3-line file runs past its end.
    f.settings.setLinesToSkip("5");
    const QString path = f.folder.write("RptFile.TMP", crlf({"a", "b", "c"}));
    PrintClaimListing(f.services, path);

    // The header has already been printed, with a count of 0, when the read fails, and the job is
    // never ended.
    EXPECT_EQ(f.printer.documents.at(0).page(0).at(12), blanks(20) + "Total number of claims =  0");
    EXPECT_FALSE(f.printer.documents[0].ended);
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.prompter.messages[0].text, "Input past end of file");
    EXPECT_EQ(f.prompter.messages[0].title, "Printer Error");
    // On this error path the input file is deleted, unlike a successful run.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(f.hangUps, 1);
}

TEST(ClaimListing, SettingsThatCannotCutPagesAreRefusedWithoutHanging)
{
    // Zero, negative and non-numeric page lengths each give one message and a hang-up instead of
    // an endless read.
    for (const char* lines : {"0", "-3", "abc"}) {
        SCOPED_TRACE(lines);
        ListingFixture f;
        f.settings.setLinesPerClaim(lines);
        PrintClaimListing(f.services, f.folder.write("RptFile.TMP", crlf(claimPage("P", "N", "", "100"))));
        EXPECT_EQ(f.prompter.messages.size(), 1u);
        EXPECT_EQ(f.hangUps, 1);
    }
}

TEST(ClaimListing, PrinterFailureMidListingIsReportedAndNothingIsSent)
{
    ListingFixture f;
    // 19 lines is the 18-line header plus the first row, so the failure comes mid-listing, and the
    // unended job is not sent.
    f.printer.failAfterLines = 19;
    PrintClaimListing(f.services, f.folder.write("RptFile.TMP", crlf(twoClaimsAndATail())));
    EXPECT_EQ(f.prompter.messageTexts(), QStringList{"Printer Error\rPlease fix printer problem then try again.\r\rout of paper"});
    EXPECT_TRUE(f.printer.sentDocuments().empty());
    EXPECT_EQ(f.hangUps, 1);
}

TEST(StatementListing, ListsRecipientsWithTheStatementColumnsThroughThePort)
{
    ListingFixture f;
    f.installPortBatch("LPT1");
    QStringList page(66, QString());
    page[5] = "  JOHN Q PUBLIC";
    page[34] = QString(51, ' ') + "010226";
    page[56] = QString(62, ' ') + "   45.00";
    PrintStateListing(f.services, f.folder.write("RptFile.TMP", crlf(page)));

    // Handed-off lines are split on line feeds, so each keeps its carriage return.
    const QList<QByteArray> lines = f.handedOffLines();
    ASSERT_GE(lines.size(), 22);
    EXPECT_EQ(lines[12], "                    Total number of statements =  1\r");
    EXPECT_EQ(lines[16], "Recipient" + QByteArray(44, ' ') + "Date" + QByteArray(9, ' ') + "Amount\r");
    EXPECT_EQ(QString::fromLatin1(lines[18]).chopped(1),
              Row().at(1, "PUBLIC, JOHN Q").at(50, "01/02/26").right(75, "45.00").text());
    EXPECT_EQ(QString::fromLatin1(lines[20]),
              blanks(20) + "Total number of statements =  1" + blanks(17) + "$ 45.00\r");
    // The handed-off listing ends with a form feed line, and the temporary listing file is removed
    // afterwards.
    EXPECT_EQ(lines[21], "\f");
    EXPECT_FALSE(QFile::exists(f.listingFile()));
}

TEST(ImageListing, ShortPageImagesPrintWholeOneJobOrFormFeedEach)
{
    ListingFixture f;
    // Three-line images: seven input lines give images of 3, 3 and 1, each printed as its own job.
    f.settings.setLinesPerClaim("3");
    const QString longLine = "  " + QString(78, 'x') + "CUT";
    const QString path = f.folder.write("RptFile.TMP", crlf({"  one  ", longLine, "three", "four", "", "six", "seven"}));
    PrintImageListing(f.services, path);
    const auto docs = f.printer.sentDocuments();
    ASSERT_EQ(docs.size(), 3u);
    // With a date line configured, lines keep leading spaces but lose trailing ones, and are cut
    // to 80 columns.
    EXPECT_EQ(docs[0].allLines(), QStringList({"  one", "  " + QString(78, 'x'), "three"}));
    EXPECT_EQ(docs[1].allLines(), QStringList({"four", "", "six"}));
    EXPECT_EQ(docs[2].allLines(), QStringList({"seven"}));

    // Without a date line the lines are trimmed on both sides.
    f.settings.setDateOfService("0,0,0");
    f.installPortBatch();
    PrintImageListing(f.services, path);
    ASSERT_EQ(f.launcher.starts.size(), 1u);
    // In the file channel all images go into one hand-off with a form feed after each, including
    // the last.
    EXPECT_EQ(f.handedOffFiles[0],
              "one\r\n" + QByteArray(78, 'x') + "CU\r\nthree\r\n\ffour\r\n\r\nsix\r\n\fseven\r\n\f");
}

TEST(ImageListing, LongPageImagesStartAtThePayerLineWithinThePageBudget)
{
    ListingFixture f;
    f.settings.setLinesPerClaim("10");
    f.settings.setMaxLinesToPrint("6");
    f.settings.setPayerName("3,1,10");
    f.settings.setDateOfService("6,1,8");
    QStringList image;
    for (int i = 1; i <= 10; ++i) image << QString("  L%1  ").arg(i);
    const QString path = f.folder.write("RptFile.TMP", crlf(image + image));
    PrintImageListing(f.services, path);
    const auto docs = f.printer.sentDocuments();
    ASSERT_EQ(docs.size(), 2u);
    // The printer channel starts at the payer line; lines before the date line keep their indent,
    // and from it on they are trimmed.
    EXPECT_EQ(docs[0].allLines(), QStringList({"  L3", "  L4", "  L5", "L6", "L7", "L8", "L9"}));

    // The file channel counts the budget from the first line of the image.
    f.installPortBatch();
    PrintImageListing(f.services, path);
    // The same images through the port give five lines each, ending at L7, followed by a form
    // feed.
    EXPECT_EQ(f.handedOffFiles.at(0), QByteArray("  L3\r\n  L4\r\n  L5\r\nL6\r\nL7\r\n\f").repeated(2));
}

TEST(ImageListing, RunsOfEmptyLinesShrinkAndRaiseTheBudget)
{
    ListingFixture f;
    f.settings.setLinesPerClaim("10");
    f.settings.setMaxLinesToPrint("6");
    f.settings.setPayerName("3,1,10");
    f.settings.setDateOfService("6,1,8");
    const QStringList image{"HEAD1", "HEAD2", "  PAYER  ", "", "", "   DATE LINE  ", "", "", "", "   LAST"};
    PrintImageListing(f.services, f.folder.write("RptFile.TMP", crlf(image)));
    ASSERT_EQ(f.printer.sentDocuments().size(), 1u);
    // Each run of empty lines prints as a single empty line, and the budget is raised so LAST
    // still prints.
    EXPECT_EQ(f.printer.documents[0].allLines(), QStringList({"  PAYER", "", "DATE LINE", "", "LAST"}));
}

TEST(ImageListing, StatementPageImagesLongerThanTheBudgetPrintFromTheirFirstLine)
{
    ListingFixture f;
    f.settings.setLinesPerState("5");
    f.settings.setStateMaxLinesToPrint("3");
    f.settings.setStateDateOfService("0,0,0");
    // Five-line statement images with a budget of 3 and no date line, so lines are trimmed on both
    // sides.
    PrintStateImageListing(f.services, f.folder.write("SRptFile.TMP", crlf({" a", "b", "c", "d", "e", "f", "g"})));
    const auto docs = f.printer.sentDocuments();
    ASSERT_EQ(docs.size(), 2u);
    // The first image is cut after four lines, while the two-line second image prints whole.
    EXPECT_EQ(docs[0].allLines(), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(docs[1].allLines(), QStringList({"f", "g"}));
}
