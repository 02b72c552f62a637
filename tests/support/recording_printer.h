#pragma once
// A printer for tests: keeps every document, page and line it is given,
// with the font and orientation each line was printed in. It can be told
// to fail from a given line on, as a printer that runs out of paper does.

#include "platform/printer.h"

#include <QStringList>
#include <vector>

namespace testing_support {

struct PrintedLine {
    QString text;
    platform::PrintFont font;
};

struct PrintedDocument {
    platform::PageOrientation orientation = platform::PageOrientation::Portrait;
    QString printer;
    QString name; // the job's title
    int linesPerPage = 0; // as announced when the document began
    std::vector<std::vector<PrintedLine>> pages{1};
    bool ended = false;

    // The texts of one page.
    QStringList page(size_t index) const;
    // Every line of the document with a "<new page>" line between pages.
    QStringList allLines() const;
};

class RecordingPrinter final : public platform::Printer {
public:
    QStringList installed{QStringLiteral("Office Laser"), QStringLiteral("Front Desk")};
    QString current = QStringLiteral("Office Laser");
    // printLine fails from this many successful lines on (-1: never).
    int failAfterLines = -1;

    std::vector<PrintedDocument> documents;

    QStringList printerNames() const override { return installed; }
    QString currentPrinter() const override { return current; }
    void selectPrinter(const QString& name) override { current = name; }
    void setDocumentName(const QString& name) override { documentName_ = name; }
    platform::PrintFont font() const override { return font_; }
    void setFont(const platform::PrintFont& font) override { font_ = font; }
    platform::PageOrientation orientation() const override { return orientation_; }
    void setOrientation(platform::PageOrientation orientation) override { orientation_ = orientation; }
    void setLinesPerPage(int lines) override { linesPerPage_ = lines; }
    bool printLine(const QString& text) override;
    bool newPage() override;
    bool endDocument() override;
    QString lastError() const override { return QStringLiteral("out of paper"); }

    // The documents that were sent (ended).
    std::vector<PrintedDocument> sentDocuments() const;
    int linesPrinted() const { return lines_; }

private:
    PrintedDocument& openDocument();

    platform::PrintFont font_{QStringLiteral("Arial"), 10.0, false};
    platform::PageOrientation orientation_ = platform::PageOrientation::Portrait;
    int lines_ = 0;
    int linesPerPage_ = 0;
    QString documentName_;
};

} // namespace testing_support
