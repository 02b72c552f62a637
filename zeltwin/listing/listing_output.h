#pragma once
// The way out of every listing: the choice of printer, the two output
// channels (the printer, or the listing file RListing.TXT handed to the
// printer-port batch file doscopy.bat), the page headers of the tabular
// listings and the page-length rule they share.

#include "listing_services.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <memory>
#include <optional>

namespace zeltwin::listing {

// The clearinghouse's name in its two widths and its telephone numbers,
// as the page headers print them.
inline constexpr const char* kCompanyName12 = "ZeltNet Inc.";
inline constexpr const char* kCompanyName15 = "ZeltNet Company";
inline constexpr const char* kMainTelephone = "(800) 555-0142";
inline constexpr const char* kCancelTelephone = "(800) 555-0187";

inline constexpr const char* kListingFileName = "RListing.TXT";
inline constexpr const char* kPortBatchFileName = "doscopy.bat";

// Selects the printer named by the Printer setting (exact name, first in
// the system's order; the current printer stays when none matches) and
// sets the listing font, Courier New 12 points.
void findPrinter(const ListingServices& s);

// Starts doscopy.bat from the program folder for `file` and the PrinterPort
// value, without waiting; the process id comes back. When the batch file
// is missing (or cannot be run) the user is told and nullopt comes back.
std::optional<qint64> startPortCopy(const ListingServices& s, const QString& file);

// The shipped doscopy.bat writes why a copy failed into this file beside
// the file it was given.
QString portCopyFailureNote(const QString& file);

// Once the batch file has had its time: when it left a failure note, the
// user is told what failed and that `file` stays where it is; true then.
bool portCopyFailed(const ListingServices& s, const QString& file);

// One listing's output. The file channel is used while PrinterPort is not
// empty. Every failure throws ListingError.
class ListingChannel {
public:
    explicit ListingChannel(const ListingServices& s);
    ~ListingChannel();

    bool toFile() const { return toFile_; }
    QString listingFilePath() const;

    // The file channel creates RListing.TXT (replacing an older one); the
    // printer channel needs no opening.
    void open();
    void writeLine(const QString& text);
    // Form feed in the file, a new page on the printer.
    void newPage();
    // The file channel's form feed without a line end.
    void writeFormFeed();
    // The normal end: form feed, close and hand-off to the batch file, or
    // the end of the printer's document.
    void finish();
    // Closes the listing file and hands it to the batch file (no form feed).
    void closeAndHandOff();
    // Closes the listing file, nothing else (no form feed, no hand-off).
    void closeFile();

private:
    void writeBytes(const QByteArray& bytes);
    [[noreturn]] void failWrite();
    void handOff();

    const ListingServices& s_;
    bool toFile_;
    std::unique_ptr<QFile> file_;
};

class ListingError;

// A listing that failed: the error shown, the listing file closed without
// a hand-off, and the call hung up.
void abandonListing(const ListingServices& s, ListingChannel& channel, const ListingError& error);

enum class HeaderKind { Claims, Statements };

struct HeaderRequest {
    HeaderKind kind = HeaderKind::Claims;
    bool fileForm = false;
    int page = 1;
    int itemCount = 0;
    QStringList captions; // four for claims, three for statements
    QString siteId;
    QDate today;
    bool unattended = false;
};

// The lines of one page header, in order. The title block (title, empty
// line, captions, rule) is the last four.
QStringList headerLines(const HeaderRequest& request);

// PrintHead / PrintHeadState: prints the header through the channel and
// sets the line count (18 after page 1, 9 after later pages). A failure is
// shown as a printing error and the listing goes on with the line count as
// the header left it.
void printHeader(const ListingServices& s, ListingChannel& channel, HeaderKind kind, int page, int& lineCount,
                 int itemCount, const QStringList& captions, const QString& siteId);

// Page lengths beyond this many lines are not fitted to one sheet (the
// print would be too small to read); the printer breaks such pages itself.
inline constexpr int kMostFittedLines = 130;

// A tabular listing's pages: the header on page 1 and on every page the
// page-length rule begins. A page length of 0 or less throws ListingError.
class TabularPages {
public:
    TabularPages(const ListingServices& s, ListingChannel& channel, HeaderKind kind, QStringList captions,
                 double pageLength);

    void printFirstHeader(int itemCount);
    // The page-length rule, then the row as one line (right-trimmed).
    void printRow(const QString& row);
    // A line outside the page-length rule (the total lines).
    void printPlain(const QString& line);
    // The normal end of a tabular listing: a blank line, the total line
    // (see totalLine()), and the channel's end.
    void finishWithTotal(const QString& words, int itemCount, const QString& amountText);

    int page() const { return page_; }
    int lineCount() const { return lineCount_; }

    // The most lines a page of a listing with this page length carries,
    // which the printer must fit on one sheet.
    static int mostLinesOnAPage(double pageLength);

private:
    const ListingServices& s_;
    ListingChannel& channel_;
    HeaderKind kind_;
    QStringList captions_;
    double pageLength_;
    int page_ = 1;
    int lineCount_ = 0;
};

// An 80-column row of blanks into which fields are placed; a text longer
// than its columns is cut to them.
class ListingRow {
public:
    ListingRow();
    void place(int column, int width, const QString& text);
    void placeRight(int column, int width, const QString& text);
    QString text() const; // right-trimmed

private:
    QString row_;
};

// "Total number of claims = " and the like, the count with its sign blank,
// and the amount text ending in column 75.
QString totalLine(const QString& words, int itemCount, const QString& amountText);

} // namespace zeltwin::listing
