/*
 * Tests DoPrintReports against the listing fixture's fake printer, prompter, launcher, clock and
 * report folder. ReportsFolder seeds the Reports folder, and each test calls DoPrintReports with
 * true (after a session) or false (from the menu). It then checks the sent print jobs, the prompts
 * shown, the launcher starts and which report files remain. The expectations show that printed
 * reports are deleted only after a Yes answer or when they went to PDF files, and that empty
 * reports are deleted without printing. On any failure nothing is deleted.
 */
#include "listing_fixture.h"
#include "zeltwin/listing/downloaded_reports.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zeltwin::listing;
using listing_tests::ListingFixture;
using platform::Answer;
using platform::PageOrientation;

namespace {

// Five files whose names and contents separate what is a report from what is not. Only ABCR0001
// and abcr0002 are ever printed, so the name match ignores case. An empty file counts as no
// report, and a file with another prefix or with an extension is left alone.
struct ReportsFolder : ListingFixture {
    ReportsFolder()
    {
        folder.write("Reports/ABCR0001", "PLAIN REPORT\r\nSECOND LINE\r\n");
        // 81 characters is one more than an 80-column line, which pushes this report into
        // landscape with a smaller font.
        folder.write("Reports/abcr0002", QByteArray(81, 'W') + "\r\nshort\r\n");
        folder.write("Reports/ABCR0003", "");
        folder.write("Reports/XYZR0001", "other site\r\n");
        folder.write("Reports/ABCR0004.TXT", "has an extension\r\n");
    }
    // Names are relative to the Reports folder, so each check reads like the file list seeded
    // above.
    bool has(const char* name) const { return folder.exists(QString("Reports/") + name); }
};

} // namespace

// Two jobs, not five: the empty, foreign and extension files produce no document.
TEST(DownloadedReports, PrintsEachReportAsItsOwnJobAndDeletesThemOnYes)
{
    ReportsFolder f;
    f.printer.setOrientation(PageOrientation::Portrait);
    f.prompter.answerMessages({Answer::Yes});
    DoPrintReports(f.services, false);

    const auto docs = f.printer.sentDocuments();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].allLines(), QStringList({"PLAIN REPORT", "SECOND LINE"}));
    EXPECT_EQ(docs[0].orientation, PageOrientation::Portrait);
    // A report whose lines fit 80 columns keeps the printer's portrait setting and prints in
    // Courier New at 12 points.
    EXPECT_EQ(docs[0].pages[0][0].font, (platform::PrintFont{"Courier New", 12.0, false}));
    EXPECT_EQ(docs[1].orientation, PageOrientation::Landscape); // a line of 81 characters
    // The wide report's lines are printed at 8.25 points; index 1 is its second line, "short", so
    // the smaller font applies to the whole job and not just the wide line.
    EXPECT_EQ(docs[1].pages[0][1].font.pointSize, 8.25);
    // The landscape job must not leave the shared printer in landscape for whatever prints next.
    EXPECT_EQ(f.printer.orientation(), PageOrientation::Portrait);
    EXPECT_EQ(docs[1].printer, "Front Desk");

    ASSERT_EQ(f.prompter.messages.size(), 1u);
    EXPECT_EQ(f.prompter.messages[0].text, "Did the reports print OK?");
    EXPECT_EQ(f.prompter.messages[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(f.prompter.messages[0].icon, platform::Icon::Question);
    EXPECT_FALSE(f.has("ABCR0001"));
    EXPECT_FALSE(f.has("abcr0002"));
    EXPECT_FALSE(f.has("ABCR0003")); // empty: no report
    EXPECT_TRUE(f.has("XYZR0001"));
    EXPECT_TRUE(f.has("ABCR0004.TXT"));
    // Busy is switched on once and off once around the whole run, not per report.
    EXPECT_EQ(f.busyCalls, (std::vector<bool>{true, false}));
}

// Where no printer exists each report becomes a PDF file: there is no paper
// to ask about, the user is told where the files are, and the reports, kept
// whole in them, are not saved again at the next session.
TEST(DownloadedReports, ReportsSavedAsPdfFilesAreNamedNotAskedAbout)
{
    // Both entry points must behave the same once output goes to PDF.
    for (const bool afterSession : {true, false}) {
        SCOPED_TRACE(afterSession ? "after a session" : "from the menu");
        ReportsFolder f;
        auto pdf = platform::SystemPrinter::pdfOnly(f.folder.file("Printouts"));
        // The services are rebuilt with the PDF-only printer in place of the fake one, so the rest
        // of the fixture stays shared.
        const ListingServices s{f.settings, f.state, *pdf, f.prompter, f.clock, f.launcher,
                                f.services.programFolder, {}, {}, {}};
        DoPrintReports(s, afterSession);

        ASSERT_EQ(f.prompter.messages.size(), 1u);
        const auto& said = f.prompter.messages[0];
        EXPECT_EQ(said.buttons, platform::Buttons::Ok);
        EXPECT_EQ(said.icon, platform::Icon::Information);
        // The message is split on carriage returns: the first part names the folder, then one part
        // per saved file, so three parts means two PDFs.
        const QStringList lines = said.text.split('\r');
        EXPECT_EQ(lines[0], "No printer is set up: the reports were saved as PDF files in " + f.folder.file("Printouts"));
        ASSERT_EQ(lines.size(), 3) << qPrintable(said.text);
        for (const QString& name : lines.mid(1)) {
            QFile file(f.folder.file("Printouts/" + name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
            const QByteArray bytes = file.readAll();
            // Only the PDF header and end-of-file markers are checked, enough to show a whole PDF
            // was written per report.
            EXPECT_TRUE(bytes.startsWith("%PDF-") && bytes.contains("%%EOF")) << qPrintable(name);
        }
        // Distinct names keep the second report from overwriting the first.
        EXPECT_NE(lines[1], lines[2]);
        EXPECT_FALSE(f.has("ABCR0001") || f.has("abcr0002"));
        EXPECT_TRUE(f.has("XYZR0001"));
    }
}

TEST(DownloadedReports, AnsweringNoKeepsThemForNextTime)
{
    ReportsFolder f;
    // The No keeps the reports for the first run, and the Yes answers the second run's question.
    f.prompter.answerMessages({Answer::No, Answer::Yes});
    DoPrintReports(f.services, false);
    EXPECT_TRUE(f.has("ABCR0001") && f.has("abcr0002"));
    // The after-session run prints the same two reports again, giving four jobs in total, and the
    // Yes finally deletes them.
    DoPrintReports(f.services, true);
    EXPECT_EQ(f.printer.sentDocuments().size(), 4u);
    EXPECT_FALSE(f.has("ABCR0001"));
}

TEST(DownloadedReports, FormFeedsBreakPagesExceptOnTheLastLine)
{
    ListingFixture f;
    // Form feeds sit at the start of a line, alone on a line and after the last line; only the
    // last one yields no page break.
    f.folder.write("Reports/ABCR1", "A\r\n\fB\r\n\f\r\nlast\f");
    f.prompter.answerMessages({Answer::No});
    DoPrintReports(f.services, false);
    ASSERT_EQ(f.printer.sentDocuments().size(), 1u);
    EXPECT_EQ(f.printer.documents[0].allLines(),
              QStringList({"A", "", "<new page>", "", "B", "", "<new page>", "", "last"}));
}

// Each case gives the lines of the longest page as the value announced to the printer, or 0 when
// no form feed splits the report. In the second case, C ends the first page at 3 lines and D and E
// make a second page of 2, so 3 is announced.
TEST(DownloadedReports, ThePrinterIsToldTheLongestPageTheHostMade)
{
    struct Case {
        const char* name;
        QByteArray text;
        int linesPerPage;
    } cases[] = {
        {"no form feed", "A\r\nB\r\nC\r\n", 0},
        {"pages of 3 and 2 lines", "A\r\nB\r\nC\fD\r\nE\r\n", 3},
        {"a feed alone starts the page with an empty line", "A\r\n\f\r\nB\r\nC\r\nD\r\n", 4},
        {"a feed on the last line breaks nothing", "A\r\nB\r\n\f", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListingFixture f;
        f.folder.write("Reports/ABCR0001", c.text);
        f.prompter.answerMessages({Answer::No});
        DoPrintReports(f.services, false);
        const auto docs = f.printer.sentDocuments();
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(docs[0].linesPerPage, c.linesPerPage);
        int most = 0;
        for (const auto& page : docs[0].pages) most = std::max(most, int(page.size()));
        // With 0 there are no page breaks to measure, so only announced values are compared with
        // real pages.
        if (c.linesPerPage > 0) {
            EXPECT_EQ(most, c.linesPerPage) << "what was announced is what a page holds";
        }
    }
}

TEST(DownloadedReports, NothingToPrintSaysSoOnlyFromTheMenu)
{
    ListingFixture f;
    f.folder.write("Reports/ABCR0003", "");
    // After a session, an empty report is deleted silently.
    DoPrintReports(f.services, true);
    EXPECT_TRUE(f.prompter.messages.empty());
    EXPECT_FALSE(f.folder.exists("Reports/ABCR0003"));
    // From the menu, the same empty outcome is told to the user.
    DoPrintReports(f.services, false);
    EXPECT_EQ(f.prompter.messageTexts(), QStringList{"There are no reports to print."});
    EXPECT_EQ(f.prompter.messages[0].icon, platform::Icon::Information);

    // Without a site ID there are no reports of this site to find.
    f.settings.setAccount("");
    // The README would be left untouched in any case; the point is that with no site ID no file is
    // printed at all.
    f.folder.write("Reports/README", "not a report\r\n");
    DoPrintReports(f.services, false);
    EXPECT_TRUE(f.folder.exists("Reports/README"));
    EXPECT_TRUE(f.printer.documents.empty());
}

TEST(DownloadedReports, AfterASessionOnlyWhenAllowedAndUnattendedNeverAsks)
{
    ReportsFolder f;
    // With printing after a session not allowed, nothing happens, and even the empty report is
    // kept, so the check comes before any file is touched.
    f.state.PrintReportsAllowed = false;
    DoPrintReports(f.services, true);
    EXPECT_TRUE(f.printer.documents.empty());
    EXPECT_TRUE(f.has("ABCR0003"));

    f.state.PrintReportsAllowed = true;
    // Unattended runs print both reports but never ask, and with no Yes the files stay.
    f.state.Unattended = true;
    DoPrintReports(f.services, true);
    EXPECT_EQ(f.printer.sentDocuments().size(), 2u);
    EXPECT_TRUE(f.prompter.messages.empty());
    EXPECT_TRUE(f.has("ABCR0001"));
}

TEST(DownloadedReports, ThroughThePortEachFileGoesToTheBatchFile)
{
    ReportsFolder f;
    // With a port batch installed, reports go through the launcher instead of the printer.
    f.installPortBatch("LPT2");
    f.prompter.answerMessages({Answer::Yes});
    const double before = f.clock.secondsSinceMidnight();
    DoPrintReports(f.services, false);
    ASSERT_EQ(f.launcher.starts.size(), 2u);
    // Each start gets the report's full path and the port name, in the order of the seeded files.
    EXPECT_EQ(f.launcher.starts[0].arguments, QStringList({f.folder.file("Reports/ABCR0001"), "LPT2"}));
    EXPECT_EQ(f.launcher.starts[1].arguments[0], f.folder.file("Reports/abcr0002"));
    // The fake clock must advance by at least two seconds across the run.
    EXPECT_GE(f.clock.secondsSinceMidnight() - before, 2.0);
    EXPECT_TRUE(f.printer.documents.empty());
    EXPECT_FALSE(f.has("ABCR0001"));
}

TEST(DownloadedReports, AFailedCopyToThePortIsSaidAndDeletesNothing)
{
    ReportsFolder f;
    f.installPortBatch("OfficeQueue");
    // Simulates the batch file reporting failure by writing an error file named after the report
    // with .err added.
    f.launcher.onStart = [&](const testing_support::FakeLauncher::Start& start) {
        f.folder.write(QFileInfo(start.arguments[0]).fileName().prepend("Reports/") + ".err", "lp: not found\n");
    };
    DoPrintReports(f.services, false);
    EXPECT_EQ(f.launcher.starts.size(), 1u); // the next report is not tried
    ASSERT_EQ(f.prompter.messages.size(), 1u); // and no question follows
    EXPECT_TRUE(f.prompter.messages[0].text.startsWith(
        "The printout could not be copied to the printer port OfficeQueue:\rlp: not found\r"));
    EXPECT_TRUE(f.has("ABCR0001"));
    // The error file is removed after its text has been shown.
    EXPECT_FALSE(f.has("ABCR0001.err"));
}

TEST(DownloadedReports, MissingBatchFileOrPrinterFailureDeletesNothing)
{
    ReportsFolder f;
    // A port is set but no batch file is installed, so the run stops before printing.
    f.settings.setPrinterPort("LPT1");
    DoPrintReports(f.services, false);
    EXPECT_EQ(f.prompter.messageTexts(), QStringList{"A required file (doscopy.bat) is missing from your system."});
    EXPECT_TRUE(f.has("ABCR0001"));

    ReportsFolder g;
    // The printer fails after one line; the failure is titled Printer Error, and hangUps shows the
    // connection was dropped once.
    g.printer.failAfterLines = 1;
    g.printer.setOrientation(PageOrientation::Portrait);
    DoPrintReports(g.services, false);
    ASSERT_EQ(g.prompter.messages.size(), 1u);
    EXPECT_EQ(g.prompter.messages[0].title, "Printer Error");
    EXPECT_EQ(g.hangUps, 1);
    EXPECT_TRUE(g.has("ABCR0001") && g.has("abcr0002"));
    // Orientation and busy state are restored even on the failure path.
    EXPECT_EQ(g.printer.orientation(), PageOrientation::Portrait);
    EXPECT_EQ(g.busyCalls, (std::vector<bool>{true, false}));
}
