/*
 * Checks the listing output layer from the outside: header text for claims and statements in the
 * file and printer forms, printHeader and its printer-error stop, and TabularPages paging. It also
 * covers the refusal of a page length of zero or less by each listing entry point, printer
 * selection, and the file channel's hand-off to doscopy.bat. A fresh ListingFixture per case gives
 * each check its own folder and fakes. The shipped doscopy.bat is also run through /bin/sh with a
 * narrowed PATH, to see what it copies and what note it leaves when it cannot.
 */
#include "listing_fixture.h"
#include "zeltwin/listing/image_listings.h"
#include "zeltwin/listing/listing_output.h"
#include "zeltwin/listing/record_listings.h"
#include "zeltwin/listing/report_listings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zeltwin::listing;
using listing_tests::ListingFixture;

namespace {

const QStringList kClaimCaptions{"Patient", "Payer", "Date", "Amount"};
const QStringList kStateCaptions{"Recipient", "Date", "Amount"};

// Every request has seven items, site ABC and a fixed day, so each expected header line can be
// spelled out exactly; only kind, form, page and the unattended flag vary.
HeaderRequest request(HeaderKind kind, bool fileForm, int page, bool unattended = false)
{
    HeaderRequest r;
    r.kind = kind;
    r.fileForm = fileForm;
    r.page = page;
    r.itemCount = 7;
    r.captions = kind == HeaderKind::Claims ? kClaimCaptions : kStateCaptions;
    r.siteId = "ABC";
    r.today = QDate(2026, 3, 2);
    r.unattended = unattended;
    return r;
}

// This file-local copy is the one the unqualified calls below find, since only ListingFixture is
// brought in from listing_tests.
QString blanks(int n) { return QString(n, ' '); }

} // namespace

TEST(PageHeader, FirstPageOfTheClaimsListingInTheFileForm)
{
    const QStringList lines = headerLines(request(HeaderKind::Claims, true, 1));
    ASSERT_EQ(lines.size(), 18);
    const QStringList expected{
        "", "", "",
        "03/02/26" + blanks(12) + "ZeltNet Inc." + blanks(33) + "Page: 1",
        blanks(20) + "(800) 555-0142",
        "",
        "If you need to cancel any of these claims,",
        "please call (800) 555-0187 immediately.",
        "",
        blanks(20) + "Your Zelt Site ID: ABC",
        "", "",
        blanks(20) + "Total number of claims =  7",
        "",
        QString(24, '*') + " CLAIMS TRANSMITTED TO ZELT " + QString(23, '*'),
        "",
        "Patient" + blanks(17) + "Payer" + blanks(27) + "Date" + blanks(9) + "Amount",
        QString(75, '-'),
    };
    EXPECT_EQ(lines, expected);
    // Captions line up with listingRow's columns: Payer at 25 and Date at 57. Amount sits at 70,
    // so its six letters end in column 75 like a row's amount.
    EXPECT_EQ(lines[16].indexOf("Payer") + 1, 25);
    EXPECT_EQ(lines[16].indexOf("Date") + 1, 57);
    EXPECT_EQ(lines[16].indexOf("Amount") + 1, 70);
    // The title is 24 stars, the 28-character title with its blanks, and 23 stars: 75 characters,
    // the width of the dash line below it.
    EXPECT_EQ(lines[14].size(), 75);
}

TEST(PageHeader, PrinterFormAndStatementHeadersDifferWhereTheyShould)
{
    const QStringList claims = headerLines(request(HeaderKind::Claims, false, 1));
    // The printer form puts Page at column 69, names the company differently and indents the
    // cancel notice by 20 blanks.
    EXPECT_EQ(claims[3].indexOf("Page: 1") + 1, 69);
    EXPECT_TRUE(claims[3].contains("ZeltNet Company"));
    EXPECT_EQ(claims[6], blanks(20) + "If you need to cancel any of these claims,");
    EXPECT_TRUE(claims[7].startsWith(blanks(20) + "please call "));

    // Unattended changes only the printed title.
    const QStringList unattended = headerLines(request(HeaderKind::Claims, false, 1, true));
    EXPECT_EQ(unattended[14], QString(12, '*') + " CLAIMS TRANSMITTED TO ZELT (IF PROPERLY UPLOADED) " + QString(12, '*'));
    EXPECT_EQ(unattended[14].size(), 75);
    // In the file form the unattended flag leaves the title as it was.
    EXPECT_EQ(headerLines(request(HeaderKind::Claims, true, 1, true))[14], claims[14]);

    // Statement headers in the file form use the company wording of the claims printer form and
    // leave the cancel notice unindented.
    const QStringList stateFile = headerLines(request(HeaderKind::Statements, true, 1, true));
    EXPECT_TRUE(stateFile[3].contains("ZeltNet Company"));
    EXPECT_EQ(stateFile[6], "If you need to cancel any of these claims,");
    EXPECT_EQ(stateFile[12], blanks(20) + "Total number of statements =  7");
    EXPECT_EQ(stateFile[14], QString(22, '*') + " STATEMENTS TRANSMITTED TO ZELT " + QString(21, '*'));
    EXPECT_EQ(stateFile[16], "Recipient" + blanks(44) + "Date" + blanks(9) + "Amount");

    const QStringList statePrinter = headerLines(request(HeaderKind::Statements, false, 1));
    EXPECT_TRUE(statePrinter[3].contains("ZeltNet Inc."));
    EXPECT_EQ(statePrinter[14], QString(20, '*') + " STATEMENTS TRANSMITTED TO ZELT EDI " + QString(19, '*'));
    EXPECT_EQ(statePrinter[16], "Recipient" + blanks(47) + "Date" + blanks(9) + "Amount");
    const QStringList stateUnattended = headerLines(request(HeaderKind::Statements, false, 1, true));
    EXPECT_EQ(stateUnattended[14],
              QString(8, '*') + " STATEMENTS TRANSMITTED TO ZELT EDI (IF PROPERLY UPLOADED) " + QString(8, '*'));
    // Whatever the wording, each title is padded with stars to 75 characters.
    for (const QStringList* h : {&stateFile, &statePrinter, &stateUnattended}) EXPECT_EQ((*h)[14].size(), 75);
}

TEST(PageHeader, LaterPagesCarryThePageNumberAndTheTitleBlock)
{
    const QStringList lines = headerLines(request(HeaderKind::Claims, false, 12));
    // A later page has 9 lines: five of its own with the page number on the fourth, then the
    // four-line title block that ends page one, which the mid(5) and mid(14) comparison checks.
    ASSERT_EQ(lines.size(), 9);
    // 68 blanks put Page at column 69, as on the first page's printer form.
    EXPECT_EQ(lines[3], blanks(68) + "Page: 12");
    EXPECT_EQ(lines.mid(5), headerLines(request(HeaderKind::Claims, false, 1)).mid(14));
}

TEST(PageHeader, PageZeroPrintsNothingAndAFailingPrinterStopsTheHeader)
{
    ListingFixture f;
    ListingChannel channel(f.services);
    int lineCount = 99;
    // Page 0 writes nothing, yet lineCount drops from 99 to 1.
    printHeader(f.services, channel, HeaderKind::Claims, 0, lineCount, 3, kClaimCaptions, "ABC");
    EXPECT_EQ(lineCount, 1);
    EXPECT_TRUE(f.printer.documents.empty());

    // The failure comes before the title block, so lineCount stays 1 and one exclamation message
    // is shown.
    f.printer.failAfterLines = 5;
    printHeader(f.services, channel, HeaderKind::Claims, 1, lineCount, 3, kClaimCaptions, "ABC");
    EXPECT_EQ(lineCount, 1); // stopped before the title block
    // The fixed words, then the printer's own on what failed.
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.prompter.messages[0].text, "Printer Error\rPlease fix printer problem then try again.\r\rout of paper");
    EXPECT_EQ(f.prompter.messages[0].title, "Printer Error");
    EXPECT_EQ(f.prompter.messages[0].icon, platform::Icon::Exclamation);

    // Allowing 15 more lines moves the failure inside the title block, and lineCount reaches 18.
    f.printer.failAfterLines = 5 + 15;
    printHeader(f.services, channel, HeaderKind::Claims, 1, lineCount, 3, kClaimCaptions, "ABC");
    EXPECT_EQ(lineCount, 18); // stopped inside the title block
}

TEST(ListingPages, DefaultPageLengthHolds39RowsOnPageOneAnd48Later)
{
    ListingFixture f;
    ListingChannel channel(f.services);
    TabularPages pages(f.services, channel, HeaderKind::Claims, kClaimCaptions, 56);
    pages.printFirstHeader(100);
    // Each row carries three trailing blanks, which the printed page no longer has.
    for (int i = 1; i <= 39 + 48 + 1; ++i) pages.printRow(QString("row %1   ").arg(i));
    channel.finish();
    const auto docs = f.printer.sentDocuments();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].pages.size(), 3u);
    // A page carries one line more than the page length of 56: 18 header lines and 39 rows make
    // 57, and a later page's 9 header lines and 48 rows also make 57.
    EXPECT_EQ(docs[0].page(0).size(), 18 + 39);
    EXPECT_EQ(docs[0].page(0).last(), "row 39"); // right-trimmed
    EXPECT_EQ(docs[0].page(1).size(), 9 + 48);
    EXPECT_EQ(docs[0].page(1)[3], blanks(68) + "Page: 2");
    // The 88th row is the only row on page three, right after its 9 header lines.
    EXPECT_EQ(docs[0].page(2)[9], "row 88");
    EXPECT_EQ(pages.page(), 3);
}

// A page length of 0 or less would put every row on a page of its own (or,
// for the page printout, drop nearly every line): each listing refuses it
// through the printing error instead of printing.
TEST(ListingPages, PageLengthOfZeroOrLessEndsInThePrintingError)
{
    using Listing = void (*)(const zeltwin::listing::ListingServices&, const QString&);
    // The statements flag picks which of the two page-length settings is changed before the
    // listing runs.
    struct Case {
        const char* name;
        Listing listing;
        bool statements;
        QByteArray file;
    } cases[] = {
        {"claim report", DoOutKWPrint, false, listing_tests::crlf({"SMITH, JOHN|ACME|01/05/24|100"})},
        {"statement report", DoOutKWPrintState, true, listing_tests::crlf({"SMITH, JOHN||01/05/24|100"})},
        {"claim listing", PrintClaimListing, false, listing_tests::crlf(listing_tests::claimPage("P", "N", "", "100"))},
        {"page printout", PrintImageListing, false, listing_tests::crlf(listing_tests::claimPage("P", "N", "", "100"))},
        {"zelt listing", PrintZeltListing, false, listing_tests::crlf({"A0", "X000010000"})},
    };
    for (const Case& c : cases) {
        for (const char* length : {"0", "-2"}) {
            SCOPED_TRACE(std::string(c.name) + " / " + length);
            // A fresh fixture per run keeps the message list, hang-up count and printer empty
            // across the ten runs.
            ListingFixture f;
            (c.statements ? f.settings.setStateMaxLinesToPrint(length) : f.settings.setMaxLinesToPrint(length));
            c.listing(f.services, f.folder.write("Input.TMP", c.file));
            EXPECT_EQ(f.prompter.messageTexts(), QStringList{"Invalid procedure call or argument"});
            EXPECT_EQ(f.hangUps, 1);
            EXPECT_TRUE(f.printer.sentDocuments().empty());
        }
    }
}

TEST(ListingOutput, FindPrinterTakesTheExactNameOnlyAndAlwaysSetsTheFont)
{
    ListingFixture f;
    f.settings.setPrinter("front desk");
    // The lower-case name does not match "Front Desk", so the printer in use stays Office Laser,
    // yet the Courier New 12 font is set anyway.
    findPrinter(f.services);
    EXPECT_EQ(f.printer.current, "Office Laser");
    EXPECT_EQ(f.printer.font(), (platform::PrintFont{"Courier New", 12.0, false}));
    f.settings.setPrinter("Front Desk");
    findPrinter(f.services);
    EXPECT_EQ(f.printer.current, "Front Desk");
}

TEST(ListingOutput, FileChannelWritesPagesWithFormFeedsAndHandsTheFileToTheBatchFile)
{
    ListingFixture f;
    f.installPortBatch("/dev/usb/lp0");
    {
        ListingChannel channel(f.services);
        channel.open();
        channel.writeLine("first");
        channel.newPage();
        channel.writeLine("second");
        const double before = f.clock.secondsSinceMidnight();
        channel.finish();
        // The wait is measured on the fake clock.
        EXPECT_GE(f.clock.secondsSinceMidnight() - before, 3.0);
    }
    ASSERT_EQ(f.launcher.starts.size(), 1u);
    EXPECT_EQ(f.launcher.starts[0].program, f.folder.file("doscopy.bat"));
    // The program gets the listing file's path first and the port second.
    EXPECT_EQ(f.launcher.starts[0].arguments, QStringList({f.listingFile(), "/dev/usb/lp0"}));
    // Each line ends in CR LF and each page, the last included, in a form feed.
    EXPECT_EQ(f.handedOffFiles[0], QByteArray("first\r\n\fsecond\r\n\f"));
    EXPECT_FALSE(QFile::exists(f.listingFile()));
    EXPECT_TRUE(f.printer.documents.empty());
}

TEST(ListingOutput, MissingBatchFileLeavesTheListingFileForTheUser)
{
    ListingFixture f;
    f.settings.setPrinterPort("LPT1");
    ListingChannel channel(f.services);
    channel.open();
    channel.writeLine("only");
    channel.finish();
    EXPECT_TRUE(f.launcher.starts.empty());
    // Without the batch file there is no hand-off: the user is told it is missing and RListing.TXT
    // keeps the text.
    EXPECT_EQ(f.prompter.messageTexts(), QStringList{"A required file (doscopy.bat) is missing from your system."});
    EXPECT_EQ(f.folder.read("RListing.TXT"), QByteArray("only\r\n\f"));
}

TEST(ListingOutput, AFailedCopyToThePortIsSaidAndKeepsTheListingFile)
{
    ListingFixture f;
    f.installPortBatch("OfficeQueue");
    // The batch file leaves its note as the shipped doscopy.bat does.
    const auto handOff = f.launcher.onStart;
    // Wraps the fixture's hand-off so the file is still copied, then leaves an .err note beside
    // the listing, as the script does when a copy fails.
    f.launcher.onStart = [&](const testing_support::FakeLauncher::Start& start) {
        handOff(start);
        f.folder.write("RListing.TXT.err", "lp: not found (the CUPS client is not installed)\n");
    };
    ListingChannel channel(f.services);
    channel.open();
    channel.writeLine("only");
    channel.finish();
    // The message joins the port, the note's text and where the listing stays, with CR as the line
    // break; the note itself is then removed.
    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.prompter.messages[0].text,
              "The printout could not be copied to the printer port OfficeQueue:\r"
              "lp: not found (the CUPS client is not installed)\r\rIt stays in " + f.listingFile() + ".");
    EXPECT_EQ(f.prompter.messages[0].icon, platform::Icon::Exclamation);
    EXPECT_EQ(f.folder.read("RListing.TXT"), QByteArray("only\r\n\f"));
    EXPECT_FALSE(QFile::exists(f.listingFile() + ".err"));

    // The next copy that works removes the listing as before.
    f.launcher.onStart = handOff;
    ListingChannel next(f.services);
    next.open();
    next.writeLine("again");
    next.finish();
    EXPECT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_FALSE(QFile::exists(f.listingFile()));
}

// The shipped doscopy.bat, run for real: what it copies, and the note it
// leaves when it cannot.
TEST(ShippedPortBatch, CopiesToAPathAndLeavesANoteWhenTheCopyFails)
{
    testing_support::TempFolder dir;
    // A PATH with cat but without lp, as on a system without the CUPS client.
    QDir().mkpath(dir.file("bin"));
    // Only cat is on PATH, linked into bin, so lp cannot be found.
    ASSERT_TRUE(QFile::link("/bin/cat", dir.file("bin/cat")));
    const QString listing = dir.write("RListing.TXT", "line\r\n\f");
    struct Case {
        const char* name;
        QString port;
        bool copies;
        const char* note; // part of the note's text, when the copy fails
    } cases[] = {
        {"a device or file path", dir.file("port.out"), true, ""},
        {"a path that cannot be written", dir.file("no/such/folder/port"), false, "no/such/folder/port"},
        {"a queue without the CUPS client", "OfficeQueue", false, "lp: not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess batch;
        QProcessEnvironment env;
        env.insert("PATH", dir.file("bin"));
        batch.setProcessEnvironment(env);
        // The script is run through /bin/sh from the source tree, with the listing and the port as
        // its two arguments.
        batch.start("/bin/sh", {QStringLiteral(ZELT_SOURCE_DIR) + "/zeltwin/listing/doscopy.bat", listing, c.port});
        ASSERT_TRUE(batch.waitForFinished(10000));
        // Exit status 0 must match whether the case is expected to copy.
        EXPECT_EQ(batch.exitCode() == 0, c.copies);
        if (c.copies) {
            EXPECT_EQ(dir.read("port.out"), QByteArray("line\r\n\f"));
            EXPECT_FALSE(QFile::exists(listing + ".err"));
        } else {
            EXPECT_TRUE(dir.read("RListing.TXT.err").contains(c.note)) << dir.read("RListing.TXT.err").toStdString();
            // Removing the note keeps one case's note out of the next case's check.
            QFile::remove(listing + ".err");
        }
    }
}

TEST(ListingOutput, ThePrinterIsToldTheMostLinesAListingPageCarries)
{
    // Header lines and rows up to one past the page length, then the empty
    // and total lines on the last page; the first-page header at the least.
    struct Case {
        const char* pageLength;
        int lines;
    } cases[] = {{"56", 59}, {"66", 69}, {"56.5", 59}, {"10", 20}, {"5000", 133}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageLength);
        ListingFixture f;
        f.settings.setMaxLinesToPrint(c.pageLength);
        DoOutKWPrint(f.services, f.folder.write("Report.ZLT", listing_tests::crlf({"SMITH, JOHN|ACME|01/05/2024|100"})));
        ASSERT_EQ(f.printer.sentDocuments().size(), 1u);
        // linesPerPage is read from the one document sent.
        EXPECT_EQ(f.printer.sentDocuments()[0].linesPerPage, c.lines);
    }
}

// A configured printer that has been removed: the job goes to the printer in
// use, and the terminal says so and names it.
TEST(ListingOutput, AMissingConfiguredPrinterIsSaidInTheTerminalWithThePrinterUsed)
{
    // An empty current printer gives the PDF-file wording. An exact match, or an empty wanted
    // name, writes nothing to the terminal.
    const struct {
        const char* wanted;
        const char* current;
        QStringList terminal;
    } cases[] = {
        {"FrontDeskLaser", "Office Laser", {"The printer FrontDeskLaser is not installed; printing on Office Laser."}},
        {"FrontDeskLaser", "", {"The printer FrontDeskLaser is not installed; printing on a PDF file."}},
        {"Front Desk", "Office Laser", {}},
        {"", "Office Laser", {}},
    };
    for (const auto& c : cases) {
        ListingFixture f;
        f.printer.current = c.current;
        f.settings.setPrinter(c.wanted);
        findPrinter(f.services);
        EXPECT_EQ(f.terminalLines, c.terminal) << c.wanted << " / " << c.current;
    }
}
