#include "downloaded_reports.h"

#include "line_reader.h"
#include "listing_error.h"
#include "listing_output.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "zeltwin/shell/shell_texts.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace zeltwin::listing {

namespace {

bool isReportName(const QString& name, const QString& siteId)
{
    const QString prefix = siteId + QLatin1Char('R');
    return name.size() >= prefix.size() && name.startsWith(prefix, Qt::CaseInsensitive) &&
           !name.contains(QLatin1Char('.'));
}

QStringList listReports(const QString& folder, const QString& siteId)
{
    QStringList out;
    if (siteId.isEmpty()) return out;
    for (const QString& path : platform::findMatching(folder, QStringLiteral("*")))
        if (isReportName(QFileInfo(path).fileName(), siteId)) out << path;
    return out;
}

// What the printer must know of a report before its first line: whether
// it is wide (a line longer than 80 characters) and, when the host broke it
// into pages with form feeds, the most lines one of its pages prints.
struct ReportShape {
    bool wide = false;
    int longestPage = 0; // 0: no form feed, no pages of its own
};

ReportShape shapeOf(const QString& path)
{
    ReportShape shape;
    int onPage = 0;
    LineReader reader(path);
    while (const auto line = reader.next()) {
        shape.wide = shape.wide || line->size() > 80;
        ++onPage;
        const qsizetype feed = line->indexOf(QLatin1Char('\f'));
        if (feed < 0 || reader.atEnd()) continue;
        // The break as printReportLine makes it: the page ends after the text
        // before the feed; the next begins with an empty line and the rest.
        shape.longestPage = std::max(shape.longestPage, onPage);
        onPage = platform::basic::Trim(line->mid(feed + 1)).isEmpty() ? 1 : 2;
    }
    if (shape.longestPage > 0) shape.longestPage = std::max(shape.longestPage, onPage);
    return shape;
}

void printerLine(const ListingServices& s, const QString& text)
{
    if (!s.printer.printLine(text)) throw printerError(s.printer);
}

// A form feed in a line is a page break; only the first in a line counts.
void printReportLine(const ListingServices& s, const QString& line, bool lastLine)
{
    const qsizetype feed = line.indexOf(QLatin1Char('\f'));
    if (feed < 0) {
        printerLine(s, line);
        return;
    }
    printerLine(s, line.left(feed));
    if (!lastLine) {
        if (!s.printer.newPage()) throw printerError(s.printer);
        printerLine(s, QString());
    }
    const QString rest = line.mid(feed + 1);
    if (!platform::basic::Trim(rest).isEmpty()) printerLine(s, rest);
}

void printReport(const ListingServices& s, const QString& path, platform::PageOrientation savedOrientation)
{
    const ReportShape shape = shapeOf(path);
    s.printer.setDocumentName(QFileInfo(path).fileName());
    s.printer.setOrientation(shape.wide ? platform::PageOrientation::Landscape : savedOrientation);
    s.printer.setFont(platform::PrintFont{QStringLiteral("Courier New"), shape.wide ? 8.25 : 12.0, false});
    // Each page the host made is one sheet; a report without pages of its
    // own keeps the font's spacing and the printer breaks it where it must.
    s.printer.setLinesPerPage(shape.longestPage <= kMostFittedLines ? shape.longestPage : 0);
    LineReader reader(path);
    if (reader.atEnd()) printerLine(s, QString()); // a report without lines is one empty line
    while (const auto line = reader.next()) printReportLine(s, *line, reader.atEnd());
    if (!s.printer.endDocument()) throw printerError(s.printer);
}

// False when the batch file is missing or a copy failed (the user has been told).
bool handReportsToPort(const ListingServices& s, const QStringList& reports)
{
    for (const QString& report : reports) {
        if (!startPortCopy(s, report)) return false;
        platform::pauseFor(s.clock, 1.0);
        if (portCopyFailed(s, report)) return false;
    }
    return true;
}

// Whether the reports may go: the user says they printed, or, where no
// printer exists, each was saved whole as a PDF file, and nothing needs
// asking; the user is told where the files are instead.
bool printedOrSaved(const ListingServices& s, const QStringList& savedAs, qsizetype reportCount)
{
    if (savedAs.isEmpty() || savedAs.size() != reportCount)
        return s.prompter.message(QStringLiteral("Did the reports print OK?"), platform::Buttons::YesNo,
                                  platform::Icon::Question, QString::fromLatin1(kProgramTitle)) == platform::Answer::Yes;
    QStringList names;
    for (const QString& pdf : savedAs) names << QFileInfo(pdf).fileName();
    s.prompter.message(QStringLiteral("No printer is set up: the reports were saved as PDF files in %1\r%2")
                           .arg(QDir::toNativeSeparators(QFileInfo(savedAs.first()).absolutePath()),
                                names.join(QLatin1Char('\r'))),
                       platform::Buttons::Ok, platform::Icon::Information, QString::fromLatin1(kProgramTitle));
    return true;
}

} // namespace

QStringList findReportFiles(const QString& folder, const QString& siteId)
{
    for (const QString& path : listReports(folder, siteId))
        if (QFileInfo(path).size() == 0) QFile::remove(path);
    return listReports(folder, siteId);
}

void DoPrintReports(const ListingServices& s, bool afterSession)
{
    if (afterSession && !s.state.PrintReportsAllowed) return;
    const QStringList reports = findReportFiles(s.settings.DownloadPath(), s.settings.Account());
    if (reports.isEmpty()) {
        if (!afterSession)
            s.prompter.message(QStringLiteral("There are no reports to print."), platform::Buttons::Ok,
                               platform::Icon::Information, QString::fromLatin1(kProgramTitle));
        return;
    }
    s.busy(true);
    const platform::PageOrientation saved = s.printer.orientation();
    QStringList savedAs; // the PDF files the reports became, where no printer exists
    const auto restore = [&] {
        s.busy(false);
        s.printer.setOrientation(saved);
    };
    try {
        if (!s.settings.PrinterPort().isEmpty()) {
            if (!handReportsToPort(s, reports)) {
                restore();
                return;
            }
        } else {
            findPrinter(s);
            for (const QString& report : reports) {
                printReport(s, report, saved);
                if (!s.printer.lastSavedPdf().isEmpty()) savedAs << s.printer.lastSavedPdf();
            }
        }
    } catch (const ListingError& error) {
        showPrintingError(s.prompter, error);
        s.hangUpAfterError();
        restore();
        return;
    }
    if (!s.state.Unattended && printedOrSaved(s, savedAs, reports.size()))
        for (const QString& report : reports) QFile::remove(report);
    restore();
}

} // namespace zeltwin::listing
