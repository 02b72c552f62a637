#pragma once
// The printer the listings and reports go to, behind an interface of our
// own so tests can record what would be printed. Text is printed line by
// line in the current font; a document is one print job, begun by its first
// line and sent by endDocument().

#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

enum class PageOrientation { Portrait, Landscape };

struct PrintFont {
    QString family = QStringLiteral("Courier New");
    double pointSize = 12.0;
    bool bold = false;

    bool operator==(const PrintFont&) const = default;
};

class Printer {
public:
    virtual ~Printer() = default;

    // The installed printers' device names, in the order the system lists them.
    virtual QStringList printerNames() const = 0;
    // The device name of the printer in use (the system default until one
    // is selected); empty when output goes to PDF files.
    virtual QString currentPrinter() const = 0;
    virtual void selectPrinter(const QString& name) = 0;

    virtual PrintFont font() const = 0;
    // Applies to the lines printed after it.
    virtual void setFont(const PrintFont& font) = 0;

    virtual PageOrientation orientation() const = 0;
    // Applies from the next document on.
    virtual void setOrientation(PageOrientation orientation) = 0;

    // Output; each answers false when the printer failed (see lastError()).
    // A line that does not fit on the page starts a new page first.
    virtual bool printLine(const QString& text) = 0;
    virtual bool newPage() = 0;
    // Sends the document; nothing happens when nothing was printed.
    virtual bool endDocument() = 0;

    virtual QString lastError() const = 0;
};

// The system's printers through Qt (CUPS). Where no printer is installed,
// each document becomes a PDF file in `pdfFolder`.
class SystemPrinter final : public Printer {
public:
    explicit SystemPrinter(QString pdfFolder);
    // Always PDF files, whatever is installed.
    static std::unique_ptr<SystemPrinter> pdfOnly(QString pdfFolder);
    ~SystemPrinter() override;

    QStringList printerNames() const override;
    QString currentPrinter() const override;
    void selectPrinter(const QString& name) override;
    PrintFont font() const override;
    void setFont(const PrintFont& font) override;
    PageOrientation orientation() const override;
    void setOrientation(PageOrientation orientation) override;
    bool printLine(const QString& text) override;
    bool newPage() override;
    bool endDocument() override;
    QString lastError() const override;

    // The PDF file of the last document begun, when output goes to PDF.
    QString lastPdfFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace platform
