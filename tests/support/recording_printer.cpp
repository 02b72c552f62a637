/*
 * Records what the application prints, without a real device. openDocument starts a new document
 * only when none is open, and copies the current orientation, printer, job name and lines per page
 * into it, so a setting changed mid-document applies only to the next one. printLine and newPage
 * both refuse once failAfterLines lines have printed. endDocument closes the open document and
 * reports it through noticeSent. sentDocuments returns only the closed documents.
 */
#include "recording_printer.h"

namespace testing_support {

QStringList PrintedDocument::page(size_t index) const
{
    QStringList out;
    // An index past the last page gives an empty list rather than failing.
    if (index >= pages.size()) return out;
    for (const PrintedLine& line : pages[index]) out << line.text;
    return out;
}

QStringList PrintedDocument::allLines() const
{
    QStringList out;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) out << QStringLiteral("<new page>");
        out << page(i);
    }
    return out;
}

PrintedDocument& RecordingPrinter::openDocument()
{
    if (documents.empty() || documents.back().ended) {
        documents.emplace_back();
        documents.back().orientation = orientation_;
        documents.back().printer = current;
        documents.back().name = documentName_;
        documents.back().linesPerPage = linesPerPage_;
    }
    return documents.back();
}

bool RecordingPrinter::printLine(const QString& text)
{
    if (failAfterLines >= 0 && lines_ >= failAfterLines) return false;
    openDocument().pages.back().push_back({text, font_});
    ++lines_;
    return true;
}

bool RecordingPrinter::newPage()
{
    if (failAfterLines >= 0 && lines_ >= failAfterLines) return false;
    openDocument().pages.emplace_back();
    return true;
}

bool RecordingPrinter::endDocument()
{
    // Ending when nothing is open does nothing and still succeeds, so no second notice is sent.
    if (documents.empty() || documents.back().ended) return true;
    documents.back().ended = true;
    // Without a current printer the document stands for a PDF file.
    noticeSent(current.isEmpty() ? QStringLiteral("/printouts/Printout.pdf") : current, current.isEmpty());
    return true;
}

std::vector<PrintedDocument> RecordingPrinter::sentDocuments() const
{
    std::vector<PrintedDocument> out;
    for (const auto& d : documents)
        if (d.ended) out.push_back(d);
    return out;
}

} // namespace testing_support
