/*
 * Tests the record-file listings, in which PrintZeltListing and PrintEcfListing read fixed-column
 * records, where a first record ("A0" or "5") starts each claim. Each listing prints 18 header
 * lines, one row per completed claim and closing lines with the total. The record helper builds
 * such lines by placing texts at 1-based columns. With the port batch installed, the listing is
 * handed off as lines ending in a form feed instead of going to the fixture's printer. Amounts are
 * in cents; a row shows a large amount capped, while the total adds it in full up to 32 bits.
 */
#include "listing_fixture.h"
#include "zeltwin/listing/record_listings.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zeltwin::listing;
using listing_tests::blanks;
using listing_tests::crlf;
using listing_tests::listingRow;
using listing_tests::ListingFixture;

namespace {

// A record line with texts at 1-based places.
QString record(const QString& id, std::initializer_list<std::pair<int, QString>> fields)
{
    QString line = id;
    for (const auto& [at, text] : fields) {
        // leftJustified pads but never cuts, so a field at 3 of length 5 turns "C0" into "C0" plus
        // five spaces, then into "C0SMITH"; a field placed before the line's end overwrites what
        // is there.
        line = line.leftJustified(at - 1 + text.size(), ' ');
        line.replace(at - 1, text.size(), text);
    }
    return line;
}

} // namespace

TEST(ZeltListing, OneRowPerCompleteClaimWithPrimaryPayerFirstServiceDateAndAmount)
{
    const QStringList lines{
        "A0",
        record("C0", {{3, "SMITH"}, {23, "JOHN"}, {35, "A"}}),
        record("D0", {{3, "2"}, {13, "SECOND PAYER"}}),
        record("D0", {{3, "1"}, {13, "PRIMARY PAYER"}}),
        record("F0", {{3, "02"}, {5, "03152024"}}),
        record("F0", {{3, "01"}, {5, "01052024"}}),
        record("X0", {{3, "00012550"}}),
        "  A0", // records are read left-trimmed, but only "A0" at the start counts
        record("C0", {{3, "DOE"}, {23, "JANE"}}),
        record("F5", {{3, "01"}, {14, "12"}, {16, "31"}, {18, "2023"}}),
        record("X0", {{3, "12345678"}}),
        "A0",
        record("C0", {{3, "NOPE"}}), // never completed: no row, still counted
        "A0",
        record("C0", {{3, "LOW"}}),
        record("F0", {{3, "01"}}), // blank date parts
        record("X0", {{3, "00000005"}}),
    };
    ListingFixture f;
    PrintZeltListing(f.services, f.folder.write("RptFile.TMP", crlf(lines)));
    const QStringList printed = f.printedLines();
    // The count is 18 header lines, three rows (SMITH, DOE, LOW) and two closing lines, the last
    // of them the total.
    ASSERT_EQ(printed.size(), 18 + 3 + 2);
    EXPECT_EQ(printed[12], blanks(20) + "Total number of claims =  3");
    EXPECT_EQ(printed[16], "Patient" + blanks(17) + "Payer" + blanks(27) + "Date" + blanks(9) + "Amount");
    EXPECT_EQ(printed[18].toStdString(), listingRow("SMITH, JOHN A", "PRIMARY PAYER", "01/05/24", "125.50"));
    EXPECT_EQ(printed[19].toStdString(), listingRow("DOE, JANE ", "", "12/31/23", ">$99,999"));
    EXPECT_EQ(printed[20].toStdString(), listingRow("LOW,  ", "", "", "0.00")); // the last record completes the last claim
    // 123,582.33 is 125.50 + 123,456.78 + 0.05, so an amount shown as >$99,999 still counts in
    // full.
    EXPECT_EQ(printed[22], blanks(20) + "Total number of claims =  3" + blanks(16) + "$ 123,582.33");
    EXPECT_TRUE(f.printer.documents[0].ended);
}

TEST(EcfListing, ServiceLinesAddUpAndTheLayoutFlagMovesYearAndAmount)
{
    const QStringList lines{
        "5",
        record("1", {{2, "SMITH"}, {17, "JOHN"}, {29, "A"}}),
        record("2", {{2, "1"}, {30, "ACME"}}),
        record("4", {{2, "01"}, {13, "010524"}, {24, "000500"}, {48, "X"}}),
        record("4", {{2, "02"}, {13, "020124"}, {24, "001250"}, {48, "X"}}),
        "5",
        record("1", {{2, "DOE"}, {17, "JANE"}}),
        record("4", {{2, "01"}, {13, "0203"}, {17, "2024"}, {26, "000100"}}), // blank flag: four-digit year
        "5",
        record("1", {{2, "PRE"}}),
        record("4", {{2, "01"}, {24, "000000"}, {48, "X"}}),
    };
    ListingFixture f;
    // With the port batch installed, the listing is handed off rather than printed, which is why
    // handedOffLines is read.
    f.installPortBatch();
    PrintEcfListing(f.services, f.folder.write("RptFile.TMP", crlf(lines)));
    const QList<QByteArray> out = f.handedOffLines();
    // The line after the 18 + 3 + 2 is the closing form feed, checked last.
    ASSERT_EQ(out.size(), 18 + 3 + 2 + 1);
    // SMITH's two service lines add up: 5.00 + 12.50 = 17.50. chopped(1) drops each handed-off
    // line's last byte before comparing.
    EXPECT_EQ(out[18].chopped(1).toStdString(), listingRow("SMITH, JOHN A", "ACME", "01/05/24", "17.50"));
    EXPECT_EQ(out[19].chopped(1).toStdString(), listingRow("DOE, JANE ", "", "02/03/24", "1.00"));
    EXPECT_EQ(out[20].chopped(1).toStdString(), listingRow("PRE,  ", "", "Pre-auth", "0.00"));
    // 18.50 is 17.50 + 1.00 + 0.00.
    EXPECT_EQ(QString::fromLatin1(out[22].chopped(1)), blanks(20) + "Total number of claims =  3" + blanks(21) + "$ 18.50");
    EXPECT_EQ(out[23], "\f");
}

TEST(ZeltListing, AmountsAndTotalsBeyondThirtyTwoBitsShowAsTooLarge)
{
    // Amounts are in cents, so 1e9 is 10,000,000.00. Two of them make 2,000,000,000 cents, under
    // the signed 32-bit limit of 2,147,483,647, and the total prints in full; three go past the
    // limit, and the total shows >$99,999.
    struct Case {
        const char* name;
        QStringList amounts; // one claim per amount
        QStringList shown;
        const char* total;
    } cases[] = {
        {"an exponent amount", {"1e19"}, {">$99,999"}, ">$99,999"},
        {"a huge exponent", {"1e99", "00000100"}, {">$99,999", "1.00"}, ">$99,999"},
        {"a total past 32 bits", {"1e9", "1e9", "1e9"}, {">$99,999", ">$99,999", ">$99,999"}, ">$99,999"},
        {"a large total within 32 bits", {"1e9", "1e9"}, {">$99,999", ">$99,999"}, "$ 20,000,000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        for (const QString& amount : c.amounts)
            lines << "A0" << record("C0", {{3, "SMITH"}, {23, "JOHN"}}) << record("X0", {{3, amount}});
        ListingFixture f;
        PrintZeltListing(f.services, f.folder.write("RptFile.TMP", crlf(lines)));
        EXPECT_TRUE(f.prompter.messages.empty());
        const QStringList printed = f.printedLines();
        // One row per amount, between the 18 header lines and the two closing lines.
        ASSERT_EQ(printed.size(), 18 + c.amounts.size() + 2);
        for (int i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(printed[18 + i].toStdString(), listingRow("SMITH, JOHN ", "", "", c.shown[i]));
        EXPECT_TRUE(printed.last().endsWith(QString::fromLatin1(c.total))) << printed.last().toStdString();
    }
}

TEST(RecordListing, FilesWithoutAFirstRecordPrintNothing)
{
    ListingFixture f;
    const QByteArray noClaims = crlf({record("C0", {{3, "SMITH"}}), record("D0", {{3, "1"}})});
    PrintZeltListing(f.services, f.folder.write("RptFile.TMP", noClaims));
    PrintZeltListing(f.services, f.folder.file("missing.TMP"));
    PrintEcfListing(f.services, f.folder.write("empty.TMP", ""));
    EXPECT_TRUE(f.printer.documents.empty());
    EXPECT_TRUE(f.prompter.messages.empty());

    // The same claimless input with the port batch installed: nothing is started, but the listing
    // file is still created and RListing.TXT stays empty.
    f.installPortBatch();
    PrintZeltListing(f.services, f.folder.file("RptFile.TMP"));
    EXPECT_TRUE(f.launcher.starts.empty());
    EXPECT_TRUE(QFile::exists(f.listingFile()));
    EXPECT_EQ(f.folder.read("RListing.TXT"), QByteArray());
}

TEST(RecordListing, PrinterFailureHangsUpAndKeepsTheInput)
{
    ListingFixture f;
    // The printer fails once the 18 header lines are out, so the failure hits the first row.
    f.printer.failAfterLines = 18;
    const QString path = f.folder.write("RptFile.TMP", crlf({"A0", record("X0", {{3, "00000100"}})}));
    PrintZeltListing(f.services, path);
    EXPECT_EQ(f.prompter.messageTexts(), QStringList{"Printer Error\rPlease fix printer problem then try again.\r\rout of paper"});
    EXPECT_EQ(f.hangUps, 1);
    // The input file stays, so the listing can be printed again.
    EXPECT_TRUE(QFile::exists(path));
}
