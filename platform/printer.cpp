#include "printer.h"

#include "program_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

struct SystemPrinter::Impl {
    QString pdfFolder;
    bool pdfOnly = false;
    QString printerName;
    PrintFont font;
    PageOrientation orientation = PageOrientation::Portrait;
    QString lastError;
    QString lastPdf;
    int pdfSequence = 0;

    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    double y = 0;

    bool toPdf() const { return pdfOnly || printerName.isEmpty(); }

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

    bool beginDocument()
    {
        if (painter && painter->isActive()) return true;
        if (toPdf()) {
            if (!QDir().mkpath(pdfFolder)) return fail(QStringLiteral("Cannot create the folder %1").arg(pdfFolder));
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            lastPdf = nextPdfName();
            printer->setOutputFileName(lastPdf);
        } else {
            printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(printerName), QPrinter::HighResolution);
        }
        printer->setPageOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait);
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

std::unique_ptr<SystemPrinter> SystemPrinter::pdfOnly(QString pdfFolder)
{
    auto p = std::make_unique<SystemPrinter>(std::move(pdfFolder));
    p->d_->pdfOnly = true;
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

QString SystemPrinter::currentPrinter() const { return d_->pdfOnly ? QString() : d_->printerName; }

void SystemPrinter::selectPrinter(const QString& name)
{
    if (!d_->pdfOnly) d_->printerName = name;
}

PrintFont SystemPrinter::font() const { return d_->font; }

void SystemPrinter::setFont(const PrintFont& font) { d_->font = font; }

PageOrientation SystemPrinter::orientation() const { return d_->orientation; }

void SystemPrinter::setOrientation(PageOrientation orientation) { d_->orientation = orientation; }

bool SystemPrinter::printLine(const QString& text)
{
    if (!d_->beginDocument()) return false;
    QPainter& painter = *d_->painter;
    painter.setFont(d_->qtFont());
    const QFontMetricsF metrics(painter.font(), d_->printer.get());
    const double pageHeight = d_->printer->pageLayout().paintRectPixels(d_->printer->resolution()).height();
    if (d_->y > 0 && d_->y + metrics.lineSpacing() > pageHeight) {
        if (!d_->printer->newPage()) return d_->fail(QStringLiteral("The printer could not start a new page"));
        d_->y = 0;
    }
    painter.drawText(QPointF(0, d_->y + metrics.ascent()), text);
    d_->y += metrics.lineSpacing();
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
    return ok ? true : d_->fail(QStringLiteral("The printer could not finish the document"));
}

QString SystemPrinter::lastError() const { return d_->lastError; }

QString SystemPrinter::lastPdfFile() const { return d_->lastPdf; }

} // namespace platform
