// Listings printed through the real printer layer and read back from PDF:
// every page the listing asks for is one sheet of the printer's paper.

#include "listing_fixture.h"
#include "printed_pages.h"
#include "platform/printer.h"
#include "support/test_outcome.h"
#include "zeltwin/listing/downloaded_reports.h"
#include "zeltwin/listing/image_listings.h"
#include "zeltwin/listing/report_listings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <clocale>
#include <gtest/gtest.h>

using namespace listing_tests;

namespace {

// The one queue the private scheduler has; the CUPS tests expect the printer layer to pick it on
// its own and also store it in the settings under this name.
constexpr const char* kLetterQueue = "ZeltLetter";

// A private CUPS scheduler for this test program only; the program's own
// libcups must learn its socket before the first printer query.
class CupsEnvironment : public ::testing::Environment {
public:
    // Runs once before any test. CUPS_SERVER is set only when the scheduler came up, so a failed
    // setup leaves the environment as it was and the CUPS tests skip on failure() instead.
    void SetUp() override
    {
        // The queue defaults to Letter paper and writes each job to out/job.pdf in the temporary
        // folder, which jobFile() names for the tests that read it back.
        cups = std::make_unique<PrivateCups>(folder.path(), QString::fromLatin1(kLetterQueue),
                                             QStringLiteral("Letter"), jobFile());
        if (cups->failure().isEmpty()) qputenv("CUPS_SERVER", cups->socket().toLocal8Bit());
    }
    // Resetting here stops the scheduler after the last test, while its folder still exists.
    void TearDown() override { cups.reset(); }
    QString jobFile() const { return folder.file(QStringLiteral("out/job.pdf")); }

    testing_support::TempFolder folder;
    std::unique_ptr<PrivateCups> cups;
};

// Registered during static initialization, so gtest owns the environment and sets it up before any
// test. The typed pointer lets tests reach cups and jobFile().
CupsEnvironment* const cupsEnvironment =
    static_cast<CupsEnvironment*>(::testing::AddGlobalTestEnvironment(new CupsEnvironment));

// Last names that survive the name formatter: PATIENTAA, PATIENTAB ...
QString lastName(int i)
{
    // Two letters from i in base 26, so 0..675 give distinct names: i = 38 gives PATIENTBM (38/26
    // = 1 → B, 38%26 = 12 → M), and i = 41 gives PATIENTBP.
    return QStringLiteral("PATIENT") + QChar(u'A' + i / 26) + QChar(u'A' + i % 26);
}

QString writeReport(ListingFixture& f, int claims)
{
    QStringList lines;
    // Each claim carries the amount 12345, which the listing shows as 123.45, so 42 claims total
    // 5,184.90.
    for (int i = 0; i < claims; ++i) lines << lastName(i) + QStringLiteral(", JOHN|ACME DENTAL PLAN|01/05/2024|12345");
    return f.folder.write("Report.ZLT", crlf(lines));
}

// Builds the services from the fixture with the given printer in place of the fixture's own,
// leaving the last three members empty.
zeltwin::listing::ListingServices servicesWith(ListingFixture& f, platform::Printer& printer)
{
    return {f.settings, f.state, printer, f.prompter, f.clock, f.launcher, platform::ProgramFolder(f.folder.path()),
            {}, {}, {}};
}

// Uses EXPECT rather than ASSERT so that a helper returning a value can still report the failure;
// each caller then ASSERTs on the optional before using it.
std::optional<PrintedPdf> readBack(const QString& pdf)
{
    auto read = readPdf(pdf);
    EXPECT_TRUE(read) << "cannot read " << pdf.toStdString();
    return read;
}

// The 42-claim listing: page 1 carries its 18 header lines and 39 rows,
// page 2 the other three rows and the total.
void expectFortyTwoClaimPages(const PrintedPdf& pdf)
{
    // These are ASSERTs so that pages[0] and pages[1] below cannot index past the vector.
    ASSERT_EQ(pdf.pageCount, 2);
    ASSERT_EQ(pdf.pages.size(), 2u);
    const QStringList& first = pdf.pages[0];
    const QStringList& second = pdf.pages[1];
    // Empty lines leave no text: 9 header lines with text and 39 rows, then
    // 4 header lines, 3 rows and the total.
    EXPECT_EQ(first.size(), 48);
    EXPECT_EQ(second.size(), 8);
    EXPECT_TRUE(first.first().contains(QLatin1String("ZeltNet Company"))) << first.first().toStdString();
    EXPECT_TRUE(first.first().endsWith(QLatin1String("Page: 1"))) << first.first().toStdString();
    // Row i = 38 is the 39th and last row on page 1 (PATIENTBM), with its amount 123.45 at the
    // end.
    EXPECT_TRUE(first.last().startsWith(lastName(38) + QStringLiteral(", JOHN"))) << first.last().toStdString();
    EXPECT_TRUE(first.last().endsWith(QLatin1String("123.45")));
    // simplified() collapses the padding, so only the words and their order are checked.
    EXPECT_EQ(second.first().simplified(), QStringLiteral("Page: 2"));
    EXPECT_EQ(second.last().simplified(), QStringLiteral("Total number of claims = 42 $ 5,184.90"));
    // The line before the total is the 42nd row, i = 41 (PATIENTBP).
    EXPECT_TRUE(second.at(second.size() - 2).startsWith(lastName(41))) << second.at(second.size() - 2).toStdString();
}

class PrintedPages : public ::testing::Test {
protected:
    // Every test of this fixture reads PDFs back, so each one goes through SKIP_UNLESS_REQUIRED
    // when poppler-utils is absent.
    void SetUp() override
    {
        const QString missing = pdfReaderMissing();
        if (!missing.isEmpty()) SKIP_UNLESS_REQUIRED(missing.toStdString());
    }
    ListingFixture f;
};

// A paper to print on, together with the text that pdfinfo's page-size line must contain for it,
// such as "(A4)".
struct PaperCase {
    QPageSize::PageSizeId paper;
    const char* pdfSize;
};

// Names the paper in the test's output instead of dumping the case's bytes.
void PrintTo(const PaperCase& c, std::ostream* out) { *out << QPageSize::name(c.paper).toStdString(); }

// Parameterized on PaperCase while keeping the fixture's PDF-reader check.
class ListingOnPaper : public PrintedPages, public ::testing::WithParamInterface<PaperCase> {};

// The same split of 39 rows on page 1 and 3 on page 2 must come out on both Letter and A4.
TEST_P(ListingOnPaper, EveryListingPageIsOneSheet)
{
    auto printer = platform::SystemPrinter::pdfOnly(f.folder.file("Printouts"), QPageSize(GetParam().paper));
    const auto services = servicesWith(f, *printer);
    zeltwin::listing::DoOutKWPrint(services, writeReport(f, 42));
    const auto pdf = readBack(printer->lastPdfFile());
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->pageSize.contains(QLatin1String(GetParam().pdfSize))) << pdf->pageSize.toStdString();
    expectFortyTwoClaimPages(*pdf);
}

TEST_P(ListingOnPaper, ALongPageLengthStillFitsOneSheet)
{
    // 18 header lines, 42 rows and the total: more than 12-point lines fill
    // at their own spacing, and the listing asked for one page.
    f.settings.setMaxLinesToPrint("66");
    auto printer = platform::SystemPrinter::pdfOnly(f.folder.file("Printouts"), QPageSize(GetParam().paper));
    const auto services = servicesWith(f, *printer);
    zeltwin::listing::DoOutKWPrint(services, writeReport(f, 42));
    const auto pdf = readBack(printer->lastPdfFile());
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount, 1);
    EXPECT_TRUE(pdf->pages[0].first().endsWith(QLatin1String("Page: 1")));
    EXPECT_EQ(pdf->pages[0].last().simplified(), QStringLiteral("Total number of claims = 42 $ 5,184.90"));
}

TEST_P(ListingOnPaper, APageImageOfSixtyLinesIsOneSheet)
{
    f.settings.setMaxLinesToPrint("66");
    QStringList image;
    for (int n = 1; n <= 60; ++n) image << QStringLiteral("IMAGE LINE %1").arg(n, 2, 10, QLatin1Char('0'));
    auto printer = platform::SystemPrinter::pdfOnly(f.folder.file("Printouts"), QPageSize(GetParam().paper));
    const auto services = servicesWith(f, *printer);
    zeltwin::listing::PrintImageListing(services, f.folder.write("RptFile.TMP", crlf(image)));
    const auto pdf = readBack(printer->lastPdfFile());
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount, 1);
    ASSERT_EQ(pdf->pages[0].size(), 60);
    EXPECT_EQ(pdf->pages[0].first(), QStringLiteral("IMAGE LINE 01"));
    EXPECT_EQ(pdf->pages[0].last(), QStringLiteral("IMAGE LINE 60"));
}

TEST_P(ListingOnPaper, EachPageOfAHostReportIsOneSheet)
{
    // Two pages of 62 lines, as a host that counts 66 lines a page sends them.
    QByteArray report;
    for (int page = 1; page <= 2; ++page) {
        for (int n = 1; n <= 62; ++n)
            report += QString("PAGE %1 LINE %2\r\n").arg(page).arg(n, 2, 10, QLatin1Char('0')).toLatin1();
        // A form feed goes only between the pages, with none after the last; both pages must still
        // come out as separate sheets of 62 lines.
        if (page == 1) report += "\f";
    }
    f.folder.write("Reports/ABCR0001", report);
    f.prompter.answerMessages({platform::Answer::No});
    auto printer = platform::SystemPrinter::pdfOnly(f.folder.file("Printouts"), QPageSize(GetParam().paper));
    const auto services = servicesWith(f, *printer);
    zeltwin::listing::DoPrintReports(services, false);
    const auto pdf = readBack(printer->lastPdfFile());
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount, 2);
    EXPECT_EQ(pdf->pages[0].first(), "PAGE 1 LINE 01");
    EXPECT_EQ(pdf->pages[0].last(), "PAGE 1 LINE 62");
    EXPECT_EQ(pdf->pages[1].first(), "PAGE 2 LINE 01");
    EXPECT_EQ(pdf->pages[1].last(), "PAGE 2 LINE 62");
}

// The name generator gives the instances readable names, A4 or Letter, in place of indexes.
INSTANTIATE_TEST_SUITE_P(LetterAndA4, ListingOnPaper,
                         ::testing::Values(PaperCase{QPageSize::Letter, "(letter)"}, PaperCase{QPageSize::A4, "(A4)"}),
                         [](const auto& testInfo) { return testInfo.param.paper == QPageSize::A4 ? "A4" : "Letter"; });

TEST_F(PrintedPages, ACupsQueueGetsTheListingOnItsOwnDefaultPaper)
{
    // Covers both a setup that failed and a scheduler that was never made.
    const QString why = cupsEnvironment->cups ? cupsEnvironment->cups->failure() : QStringLiteral("no scheduler");
    if (!why.isEmpty()) SKIP_UNLESS_REQUIRED("no CUPS queue to print to: " + why.toStdString());

    platform::SystemPrinter printer(f.folder.file("Printouts"));
    // With CUPS_SERVER pointing at the private scheduler, its single queue is what the printer
    // layer picks on its own.
    ASSERT_EQ(printer.currentPrinter(), QString::fromLatin1(kLetterQueue));
    f.settings.setPrinter(kLetterQueue);
    QStringList sentTo;
    // Records every destination the job is reported as sent to; pdfFile must be false because this
    // job goes to the queue, not to a PDF file.
    printer.setSentNotice([&](const QString& where, bool pdfFile) {
        EXPECT_FALSE(pdfFile);
        sentTo << where;
    });
    const auto services = servicesWith(f, printer);
    zeltwin::listing::DoOutKWPrint(services, writeReport(f, 42));
    // The paper comes from the queue's default, Letter, as set up in CupsEnvironment.
    EXPECT_EQ(printer.paper().id(), QPageSize::Letter);
    EXPECT_EQ(sentTo, QStringList{QString::fromLatin1(kLetterQueue)});
    EXPECT_TRUE(f.prompter.messages.empty());

    // The scheduler writes the job file itself, so the file is read only once the queue is empty.
    ASSERT_TRUE(cupsEnvironment->cups->waitUntilIdle(60)) << "the job did not leave the queue";
    const auto pdf = readBack(cupsEnvironment->jobFile());
    ASSERT_TRUE(pdf);
    // 612 x 792 points is Letter: 8.5 in × 72 = 612 and 11 in × 72 = 792.
    EXPECT_TRUE(pdf->pageSize.startsWith(QLatin1String("612 x 792"))) << pdf->pageSize.toStdString();
    expectFortyTwoClaimPages(*pdf);
}

// The configured queue was removed after the program started: the job goes
// to the queue that is there, and that is the one named.
TEST_F(PrintedPages, AJobForARemovedQueueNamesTheQueueItWentTo)
{
    const QString why = cupsEnvironment->cups ? cupsEnvironment->cups->failure() : QStringLiteral("no scheduler");
    if (!why.isEmpty()) SKIP_UNLESS_REQUIRED("no CUPS queue to print to: " + why.toStdString());

    platform::SystemPrinter printer(f.folder.file("Printouts"));
    // This queue does not exist on the scheduler, so the printer keeps the one that does.
    printer.selectPrinter("FrontDeskLaser");
    EXPECT_EQ(printer.currentPrinter(), QString::fromLatin1(kLetterQueue));
    QStringList sentTo;
    printer.setSentNotice([&](const QString& where, bool) { sentTo << where; });
    printer.setDocumentName("Claim listing 2026-12-12 14:03");
    ASSERT_TRUE(printer.printLine("a listing"));
    ASSERT_TRUE(printer.endDocument());
    EXPECT_EQ(sentTo, QStringList{QString::fromLatin1(kLetterQueue)});

    ASSERT_TRUE(cupsEnvironment->cups->waitUntilIdle(60)) << "the job did not leave the queue";
    const auto pdf = readBack(cupsEnvironment->jobFile());
    ASSERT_TRUE(pdf);
    // The document name set on the printer reaches the PDF through CUPS as its title.
    EXPECT_EQ(pdf->title, "Claim listing 2026-12-12 14:03");
}

TEST_F(PrintedPages, APdfPrintoutCarriesTheJobsTitle)
{
    // No CUPS is involved here: the title goes straight into the PDF file.
    auto printer = platform::SystemPrinter::pdfOnly(f.folder.file("Printouts"));
    printer->setDocumentName("ABCR0001");
    ASSERT_TRUE(printer->printLine("a report"));
    ASSERT_TRUE(printer->endDocument());
    const auto pdf = readBack(printer->lastPdfFile());
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->title, "ABCR0001");
}

TEST_F(PrintedPages, WithoutAPrinterThePdfIsOnThePaperOfTheLocale)
{
    // A US locale of our own, so the test does not depend on what is installed.
    const QString locales = f.folder.file("locales");
    // Building the locale needs localedef and the en_US source, and neither can be assumed on the
    // test machine.
    if (QStandardPaths::findExecutable("localedef").isEmpty() || !QFile::exists("/usr/share/i18n/locales/en_US"))
        SKIP_UNLESS_REQUIRED("localedef or the en_US locale source is missing");
    ASSERT_TRUE(QDir().mkpath(locales));
    // 1: made, with warnings about the locale source.
    ASSERT_LE(QProcess::execute("localedef", {"-i", "en_US", "-f", "UTF-8", locales + "/en_US.UTF-8"}), 1);
    // Both values are saved so that the process-wide LOCPATH and LC_PAPER can be restored; later
    // tests would otherwise inherit the changes.
    const QByteArray oldPath = qgetenv("LOCPATH");
    const std::string oldPaper = setlocale(LC_PAPER, nullptr);
    qputenv("LOCPATH", locales.toLocal8Bit());
    ASSERT_TRUE(setlocale(LC_PAPER, "en_US.UTF-8"));
    auto printer = platform::SystemPrinter::pdfOnly(f.folder.file("Printouts"));
    // The locale is restored before printing, yet the PDF below is Letter, so the paper was fixed
    // when the printer was made.
    setlocale(LC_PAPER, oldPaper.c_str());
    // An empty saved value is treated as unset, so LOCPATH is removed rather than set to an empty
    // string.
    if (oldPath.isEmpty()) qunsetenv("LOCPATH"); else qputenv("LOCPATH", oldPath);

    ASSERT_TRUE(printer->printLine("a line"));
    ASSERT_TRUE(printer->endDocument());
    const auto pdf = readBack(printer->lastPdfFile());
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->pageSize.contains("(letter)")) << pdf->pageSize.toStdString();
    // The C locale's paper is A4.
    ASSERT_TRUE(setlocale(LC_PAPER, "C"));
    // localePaper() follows the LC_PAPER in force when it is called, here the C locale.
    EXPECT_EQ(platform::localePaper().id(), QPageSize::A4);
    setlocale(LC_PAPER, oldPaper.c_str());
}

// paperOfSize takes millimetres: 216 × 279 is Letter (8.5 × 11 in, rounded), 297 × 210 shows that
// orientation does not matter, and a size matching no standard gives Custom.
TEST(PaperOfTheLocale, StandardSizesAreKnownByTheirMillimetres)
{
    struct Case {
        int width, height;
        QPageSize::PageSizeId expected;
    };
    for (const Case& c : {Case{216, 279, QPageSize::Letter}, Case{210, 297, QPageSize::A4},
                          Case{216, 356, QPageSize::Legal}, Case{297, 210, QPageSize::A4}})
        EXPECT_EQ(platform::paperOfSize(c.width, c.height).id(), c.expected) << c.width << "x" << c.height;
    EXPECT_EQ(platform::paperOfSize(100, 150).id(), QPageSize::Custom);
}

} // namespace
