#pragma once
// Reads printed pages back: a PDF's page count, paper and the text of each
// page (poppler's pdfinfo and pdftotext), and a private CUPS scheduler
// with one print queue, so printing can be tested against real CUPS
// without touching the machine's own printers.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

namespace listing_tests {

struct PrintedPdf {
    int pageCount = 0;
    QString pageSize;               // as pdfinfo says it, e.g. "612 x 792 pts (letter)"
    QString title;                  // the document's title
    std::vector<QStringList> pages; // the non-empty lines of each page, right-trimmed
};

// Why PDF files cannot be read back here (poppler-utils missing); empty when they can.
QString pdfReaderMissing();
std::optional<PrintedPdf> readPdf(const QString& path);

// A cupsd of our own on a socket in `folder`, with the queue `queue` whose
// default paper is `paper` (a PPD PageSize, "Letter", "A4") and whose jobs
// come out as PDF in `outputFile`. Stopped and removed when it goes.
class PrivateCups {
public:
    PrivateCups(const QString& folder, const QString& queue, const QString& paper, const QString& outputFile);
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Why the scheduler could not be set up; empty when it runs.
    QString failure() const { return failure_; }
    QString socket() const { return socket_; }
    // Waits until the queue holds no job (at most `seconds`).
    bool waitUntilIdle(int seconds) const;

private:
    QString folder_;
    QString socket_;
    QString failure_;
    std::unique_ptr<QProcess> cupsd_;
};

// Whether CUPS can be run here; empty when it can, else why not.
QString cupsMissing();

} // namespace listing_tests
