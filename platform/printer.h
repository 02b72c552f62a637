#pragma once
// The printer the listings and reports go to, behind an interface of our
// own so tests can record what would be printed. Text is printed line by
// line in the current font; a document is one print job, begun by its first
// line and sent by endDocument().

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>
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
    // The device name of the printer a document goes to (the system default
    // until one is selected, and instead of a selected printer that has
    // since been removed); empty when output goes to PDF files.
    virtual QString currentPrinter() const = 0;
    virtual void selectPrinter(const QString& name) = 0;

    // The job's title in the print queue ("Claim listing 2026-12-12 14:03",
    // a report's file name), so that a queue tells its jobs apart. Applies
    // from the next document on.
    virtual void setDocumentName(const QString& name) = 0;

    virtual PrintFont font() const = 0;
    // Applies to the lines printed after it.
    virtual void setFont(const PrintFont& font) = 0;

    virtual PageOrientation orientation() const = 0;
    // Applies from the next document on.
    virtual void setOrientation(PageOrientation orientation) = 0;

    // The most lines one page must hold (0: as many as the font's own line
    // spacing fits). A page of that many lines fits one sheet of the paper:
    // the lines are set closer, and only where that is not enough the font
    // smaller, so the printer never starts a page the caller did not ask
    // for. Applies from the next line on.
    virtual void setLinesPerPage(int lines) = 0;

    // Output; each answers false when the printer failed (see lastError()).
    // A line that does not fit on the page starts a new page first.
    virtual bool printLine(const QString& text) = 0;
    virtual bool newPage() = 0;
    // Sends the document; nothing happens when nothing was printed.
    virtual bool endDocument() = 0;

    virtual QString lastError() const = 0;

    // Told where each document went once it has been sent: the printer's
    // name, or (pdfFile) the path of the PDF file it became.
    using SentNotice = std::function<void(const QString& where, bool pdfFile)>;
    void setSentNotice(SentNotice notice) { sentNotice_ = std::move(notice); }
    // The PDF file the last document sent became; empty when it went to a
    // printer (or nothing was sent yet).
    QString lastSavedPdf() const { return lastSavedPdf_; }

protected:
    void noticeSent(const QString& where, bool pdfFile)
    {
        lastSavedPdf_ = pdfFile ? where : QString();
        if (sentNotice_) sentNotice_(where, pdfFile);
    }

private:
    SentNotice sentNotice_;
    QString lastSavedPdf_;
};

// The paper of the user's locale (LC_PAPER), for output without a printer.
QPageSize localePaper();
// The standard paper of that width and height in millimetres (Letter,
// A4, Legal ...), else a custom size.
QPageSize paperOfSize(int widthMm, int heightMm);

// The system's printers through Qt (CUPS). Where no printer is installed,
// each document becomes a PDF file in `pdfFolder`.
//
// Every job is on the chosen printer's own default paper; PDF files are on
// the paper of the user's locale unless another is given.
class SystemPrinter final : public Printer {
public:
    explicit SystemPrinter(QString pdfFolder);
    // Always PDF files, whatever is installed.
    static std::unique_ptr<SystemPrinter> pdfOnly(QString pdfFolder, const QPageSize& paper = localePaper());
    ~SystemPrinter() override;

    QStringList printerNames() const override;
    QString currentPrinter() const override;
    void selectPrinter(const QString& name) override;
    void setDocumentName(const QString& name) override;
    PrintFont font() const override;
    void setFont(const PrintFont& font) override;
    PageOrientation orientation() const override;
    void setOrientation(PageOrientation orientation) override;
    void setLinesPerPage(int lines) override;
    bool printLine(const QString& text) override;
    bool newPage() override;
    bool endDocument() override;
    QString lastError() const override;

    // The PDF file of the last document begun, when output goes to PDF.
    QString lastPdfFile() const;
    // The paper of the document being printed, or of the last one.
    QPageSize paper() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace platform
