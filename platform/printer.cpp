#include "printer.h"

#include "program_folder.h"
#include "whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <langinfo.h>
#include <unistd.h>

namespace platform {

namespace {

// A quarter inch: inside what office printers reach, and room for 80
// columns of 12-point Courier across Letter paper.
constexpr double kMarginPoints = 18.0;
// Lines closer than this share of the font's own spacing would touch; below
// it the font is made smaller instead.
constexpr double kTightestSpacing = 0.85;

// What is drawn for one line: the font and the distance to the next line.
struct LineStep {
    QFont font;
    double spacing = 0;
    double ascent = 0;
};

} // namespace

QPageSize paperOfSize(int widthMm, int heightMm)
{
    const QSizeF size(std::min(widthMm, heightMm), std::max(widthMm, heightMm));
    return QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

QPageSize localePaper()
{
    // glibc answers in whole millimetres for the LC_PAPER the program runs in.
    const auto number = [](nl_item item) { return int(reinterpret_cast<intptr_t>(nl_langinfo(item))); };
    const int width = number(_NL_PAPER_WIDTH);
    const int height = number(_NL_PAPER_HEIGHT);
    if (width <= 0 || height <= 0) return QPageSize(QPageSize::A4);
    return paperOfSize(width, height);
}

struct SystemPrinter::Impl {
    QString pdfFolder;
    QPageSize pdfPaper = localePaper();
    QPageSize paper;
    int linesPerPage = 0;
    bool pdfOnly = false;
    QString printerName;
    QString documentName;
    // The printer the document being printed goes to.
    QString jobPrinter;
    PrintFont font;
    PageOrientation orientation = PageOrientation::Portrait;
    QString lastError;
    QString lastPdf;
    int pdfSequence = 0;

    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    double y = 0;

    // The selected printer while it is installed; else, as a job for a
    // removed queue would go there anyway, the system's default or first
    // printer. Empty: PDF files.
    QString printerInUse() const
    {
        if (pdfOnly) return QString();
        const QStringList installed = QPrinterInfo::availablePrinterNames();
        if (installed.contains(printerName)) return printerName;
        const QString fallback = QPrinterInfo::defaultPrinterName();
        if (!fallback.isEmpty() && installed.contains(fallback)) return fallback;
        return installed.isEmpty() ? QString() : installed.first();
    }

    bool toPdf() const { return jobPrinter.isEmpty(); }

    QString nextPdfName()
    {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
        return joinPath(pdfFolder, QStringLiteral("Printout-%1-%2.pdf").arg(stamp).arg(++pdfSequence));
    }

    QFont qtFont() const
    {
        QFont f(font.family);
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
        f.setPointSizeF(font.pointSize);
        f.setBold(font.bold);
        return f;
    }

    bool fail(const QString& why)
    {
        lastError = why;
        return false;
    }

    // A printer made from its QPrinterInfo starts on A4 whatever its own
    // default is, and A4 on Letter paper is cut at the bottom.
    QPageSize paperForJob() const
    {
        const QString queue = printerInUse();
        if (queue.isEmpty()) return pdfPaper;
        const QPageSize own = QPrinterInfo::printerInfo(queue).defaultPageSize();
        return own.isValid() ? own : localePaper();
    }

    void layOutPage()
    {
        paper = paperForJob();
        QPageLayout layout = printer->pageLayout();
        layout.setUnits(QPageLayout::Point);
        layout.setPageSize(paper);
        layout.setOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
        const QMarginsF least = layout.minimumMargins();
        layout.setMargins(QMarginsF(std::max(kMarginPoints, least.left()), std::max(kMarginPoints, least.top()),
                                    std::max(kMarginPoints, least.right()),
                                    std::max(kMarginPoints, least.bottom())));
        printer->setPageLayout(layout);
    }

    double pageHeight() const
    {
        return printer->pageLayout().paintRectPixels(printer->resolution()).height();
    }

    LineStep lineStep() const
    {
        LineStep step{qtFont(), 0, 0};
        QFontMetricsF metrics(step.font, printer.get());
        const double natural = metrics.lineSpacing();
        step.spacing = natural;
        step.ascent = metrics.ascent();
        if (linesPerPage <= 0 || linesPerPage * natural <= pageHeight()) return step;
        step.spacing = pageHeight() / linesPerPage;
        if (step.spacing < natural * kTightestSpacing) {
            step.font.setPointSizeF(font.pointSize * step.spacing / (natural * kTightestSpacing));
            metrics = QFontMetricsF(step.font, printer.get());
        }
        // The baseline moves up with the spacing so the last line's
        // descenders stay on the page.
        step.ascent = metrics.ascent() * std::min(1.0, step.spacing / metrics.lineSpacing());
        return step;
    }

    // Qt reports a PDF as written even when the disk filled up under it; a
    // complete file ends with its end-of-file mark, and is on the disk once
    // it and its folder are synced (the reports it stands for may then go).
    // A cut one is removed so nobody takes it for the printout.
    bool pdfComplete()
    {
        QFile pdf(lastPdf);
        const bool complete = pdf.open(QIODevice::ReadOnly) && pdf.seek(std::max<qint64>(0, pdf.size() - 32)) &&
                              pdf.read(32).contains("%%EOF") && ::fsync(pdf.handle()) == 0 &&
                              !syncFolderOf(lastPdf);
        pdf.close();
        if (complete) return true;
        QFile::remove(lastPdf);
        return fail(QStringLiteral("The PDF file %1 could not be written whole (is the disk full?)").arg(lastPdf));
    }

    bool beginDocument()
    {
        if (painter && painter->isActive()) return true;
        jobPrinter = printerInUse();
        if (toPdf()) {
            if (!QDir().mkpath(pdfFolder)) return fail(QStringLiteral("Cannot create the folder %1").arg(pdfFolder));
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            lastPdf = nextPdfName();
            printer->setOutputFileName(lastPdf);
        } else {
            printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(jobPrinter), QPrinter::HighResolution);
        }
        printer->setDocName(documentName);
        layOutPage();
        painter = std::make_unique<QPainter>();
        if (!painter->begin(printer.get())) {
            painter.reset();
            return fail(QStringLiteral("The printer could not start a document"));
        }
        y = 0;
        return true;
    }
};

SystemPrinter::SystemPrinter(QString pdfFolder) : d_(std::make_unique<Impl>())
{
    d_->pdfFolder = std::move(pdfFolder);
    d_->printerName = QPrinterInfo::defaultPrinterName();
    if (d_->printerName.isEmpty() && !QPrinterInfo::availablePrinterNames().isEmpty())
        d_->printerName = QPrinterInfo::availablePrinterNames().first();
}

std::unique_ptr<SystemPrinter> SystemPrinter::pdfOnly(QString pdfFolder, const QPageSize& paper)
{
    auto p = std::make_unique<SystemPrinter>(std::move(pdfFolder));
    p->d_->pdfOnly = true;
    p->d_->pdfPaper = paper;
    p->d_->printerName.clear();
    return p;
}

SystemPrinter::~SystemPrinter()
{
    if (d_->painter && d_->painter->isActive()) d_->painter->end();
}

QStringList SystemPrinter::printerNames() const
{
    return d_->pdfOnly ? QStringList() : QPrinterInfo::availablePrinterNames();
}

QString SystemPrinter::currentPrinter() const { return d_->printerInUse(); }

void SystemPrinter::selectPrinter(const QString& name)
{
    if (!d_->pdfOnly) d_->printerName = name;
}

void SystemPrinter::setDocumentName(const QString& name) { d_->documentName = name; }

PrintFont SystemPrinter::font() const { return d_->font; }

void SystemPrinter::setFont(const PrintFont& font) { d_->font = font; }

PageOrientation SystemPrinter::orientation() const { return d_->orientation; }

void SystemPrinter::setOrientation(PageOrientation orientation) { d_->orientation = orientation; }

void SystemPrinter::setLinesPerPage(int lines) { d_->linesPerPage = std::max(0, lines); }

bool SystemPrinter::printLine(const QString& text)
{
    if (!d_->beginDocument()) return false;
    const LineStep step = d_->lineStep();
    // Lines fitted to the page add up to its height; rounding must not
    // push the last of them onto a page of its own.
    const double slack = step.spacing / 100;
    if (d_->y > 0 && d_->y + step.spacing > d_->pageHeight() + slack) {
        if (!d_->printer->newPage()) return d_->fail(QStringLiteral("The printer could not start a new page"));
        d_->y = 0;
    }
    d_->painter->setFont(step.font);
    d_->painter->drawText(QPointF(0, d_->y + step.ascent), text);
    d_->y += step.spacing;
    return true;
}

bool SystemPrinter::newPage()
{
    if (!d_->beginDocument()) return false;
    if (!d_->printer->newPage()) return d_->fail(QStringLiteral("The printer could not start a new page"));
    d_->y = 0;
    return true;
}

bool SystemPrinter::endDocument()
{
    if (!d_->painter || !d_->painter->isActive()) return true;
    const bool ok = d_->painter->end();
    d_->painter.reset();
    d_->printer.reset();
    if (!ok) return d_->fail(QStringLiteral("The printer could not finish the document"));
    if (d_->toPdf() && !d_->pdfComplete()) return false;
    noticeSent(d_->toPdf() ? d_->lastPdf : d_->jobPrinter, d_->toPdf());
    return true;
}

QString SystemPrinter::lastError() const { return d_->lastError; }

QString SystemPrinter::lastPdfFile() const { return d_->lastPdf; }

QPageSize SystemPrinter::paper() const { return d_->paper.isValid() ? d_->paper : d_->paperForJob(); }

} // namespace platform
