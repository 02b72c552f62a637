/*
 * Carries a listing's lines either to the selected printer or into a listing file, which a batch
 * file then copies to a printer port. It also lays out the page header, the rows and the total.
 * ListingChannel picks the path once, from whether a printer port is set. A listing calls open,
 * then writeLine and newPage as it runs, then finish, which ends the printed document or closes
 * the file and hands it off. TabularPages sits on a channel and counts lines, starting a new page
 * with a fresh header once the page length is passed. ListingRow and totalLine build lines with
 * fixed columns.
 */
#include "listing_output.h"

#include "listing_error.h"
#include "platform/ansi_text.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "zeltwin/shell/shell_texts.h"

#include <QDir>
#include <algorithm>

namespace zeltwin::listing {

using platform::basic::RTrim;
using platform::basic::Str;

namespace {

// A negative count gives an empty string. totalLine relies on this when its words and amount
// together pass 75 columns.
QString blanks(int count) { return QString(qMax(0, count), QLatin1Char(' ')); }
QString stars(int count) { return QString(count, QLatin1Char('*')); }


} // namespace

// Only an installed name is selected. Otherwise the current printer stays, and the terminal note
// names it, or a PDF file when there is none. The font is set either way, so the listing prints in
// a fixed-width face that keeps its columns aligned.
void findPrinter(const ListingServices& s)
{
    const QString wanted = s.settings.Printer();
    const QStringList installed = s.printer.printerNames();
    if (installed.contains(wanted))
        s.printer.selectPrinter(wanted);
    else if (!wanted.isEmpty() && s.showInTerminal)
        s.showInTerminal(QStringLiteral("\r\nThe printer %1 is not installed; printing on %2.\r\n")
                             .arg(wanted, s.printer.currentPrinter().isEmpty() ? QStringLiteral("a PDF file")
                                                                               : s.printer.currentPrinter()));
    s.printer.setFont(platform::PrintFont{QStringLiteral("Courier New"), 12.0, false});
}

// A failure note left by an earlier copy of the same file is removed first, so portCopyFailed only
// sees a note from this copy. The batch file gets the listing file and the printer port as
// arguments and runs in the program folder. When it is missing, not executable or will not start,
// the user is told and nullopt is returned.
std::optional<qint64> startPortCopy(const ListingServices& s, const QString& file)
{
    QFile::remove(portCopyFailureNote(file)); // from an earlier copy of the same file
    const auto batch = platform::findExisting(s.programFolder.file(QString::fromLatin1(kPortBatchFileName)));
    const auto started = batch && platform::isExecutableFile(*batch)
                             ? s.launcher.start(*batch, {file, s.settings.PrinterPort()}, s.programFolder.path())
                             : std::nullopt;
    if (!started)
        s.prompter.message(QStringLiteral("A required file (doscopy.bat) is missing from your system."),
                           platform::Buttons::Ok, platform::Icon::None, QString::fromLatin1(kProgramTitle));
    return started;
}

QString portCopyFailureNote(const QString& file) { return file + QStringLiteral(".err"); }

// A note that exists and opens means the copy failed. Its text is only shown, read up to 2000
// bytes in the local 8-bit code page. The note is removed after reading, so a later check does not
// report the same failure again.
bool portCopyFailed(const ListingServices& s, const QString& file)
{
    QFile note(portCopyFailureNote(file));
    if (!note.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kMostNoteBytes = 2000; // the note is read, never trusted for its size
    const QString why = QString::fromLocal8Bit(note.read(kMostNoteBytes)).trimmed();
    note.close();
    note.remove();
    s.prompter.message(QStringLiteral("The printout could not be copied to the printer port %1:\r%2\r\r"
                                      "It stays in %3.")
                           .arg(s.settings.PrinterPort(), why, QDir::toNativeSeparators(file)),
                       platform::Buttons::Ok, platform::Icon::Exclamation, QString::fromLatin1(kProgramTitle));
    return true;
}

// toFile_ is fixed here and never changes, so every write on this channel goes the same way: to
// the file when a port is set, to the printer when it is not.
ListingChannel::ListingChannel(const ListingServices& s) : s_(s), toFile_(!s.settings.PrinterPort().isEmpty()) {}

ListingChannel::~ListingChannel() = default;

QString ListingChannel::listingFilePath() const
{
    return platform::pathForWriting(s_.programFolder.file(QString::fromLatin1(kListingFileName)));
}

// Printing needs no opening. Truncating the file keeps an earlier listing out of this one. A file
// that will not open is dropped, so later writes end in failWrite instead of writing to a closed
// file.
void ListingChannel::open()
{
    if (!toFile_) return;
    file_ = std::make_unique<QFile>(listingFilePath());
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file_.reset();
        throw makeListingError(listing_errors::kPathFileAccess);
    }
}

void ListingChannel::writeBytes(const QByteArray& bytes)
{
    // A short write counts as a failure, and so does a write with no open file.
    if (!file_ || file_->write(bytes) != bytes.size()) failWrite();
}

// A listing file cut short (a full disk) is no printout: it is removed, and
// the error names the file and what the system said.
void ListingChannel::failWrite()
{
    ListingError error = makeListingError(listing_errors::kDeviceIo);
    error.cause = listingFilePath() + QStringLiteral(": ")
                  + (file_ ? file_->errorString() : QStringLiteral("the file is not open"));
    if (file_) {
        file_->close();
        file_->remove();
    }
    // file_ is reset on every path, so a second failure reports that the file is not open.
    file_.reset();
    throw error;
}

void ListingChannel::writeLine(const QString& text)
{
    if (toFile_) {
        // In the file, text is converted to the ANSI code page and ended with CR LF. On paper a
        // failed printLine becomes error 482 carrying the printer's own words.
        writeBytes(platform::toAnsi(text) + "\r\n");
    } else if (!s_.printer.printLine(text)) {
        throw printerError(s_.printer);
    }
}

void ListingChannel::writeFormFeed() { writeBytes(QByteArray(1, '\f')); }

void ListingChannel::newPage()
{
    if (toFile_) {
        // In the file a page break is a single form-feed byte.
        writeFormFeed();
    } else if (!s_.printer.newPage()) {
        throw printerError(s_.printer);
    }
}

void ListingChannel::closeFile()
{
    if (file_) file_->close();
    file_.reset();
}

void ListingChannel::finish()
{
    // On paper, finish only ends the document. In the file, a last form feed ends the final page
    // before the file is closed and handed off.
    if (!toFile_) {
        if (!s_.printer.endDocument()) throw printerError(s_.printer);
        return;
    }
    writeFormFeed();
    closeAndHandOff();
}

void ListingChannel::closeAndHandOff()
{
    // Flushing before the close makes a full disk show up here, as a failure that removes the
    // file, rather than as a file silently cut short.
    if (!file_ || !file_->flush()) failWrite();
    closeFile();
    handOff();
}

// Waits three seconds for the batch file. The listing file is deleted only when no failure note
// appeared and the copy is no longer running. Any other outcome leaves the file where the user can
// find it.
void ListingChannel::handOff()
{
    const QString path = listingFilePath();
    const auto copy = startPortCopy(s_, path);
    if (!copy) return; // the listing file stays for the user
    platform::pauseFor(s_.clock, 3.0);
    // A failed copy, or one still reading the file, keeps the listing.
    if (portCopyFailed(s_, path) || s_.launcher.isRunning(*copy)) return;
    if (QFile::exists(path)) QFile::remove(path);
}

// The header is three blank lines, then either the page line of a later page or the full
// first-page block, and it always ends with a four-line title block: title, blank, captions and 75
// dashes. A missing caption is empty. The title depends on claims or statements, the file form and
// unattended running. For example, claims printed unattended get the "(IF PROPERLY UPLOADED)"
// title, while claims in file form never do.
QStringList headerLines(const HeaderRequest& r)
{
    const bool claims = r.kind == HeaderKind::Claims;
    const auto caption = [&](int i) { return i < r.captions.size() ? r.captions[i] : QString(); };

    QString title;
    if (claims) {
        title = r.unattended && !r.fileForm
                    ? stars(12) + QStringLiteral(" CLAIMS TRANSMITTED TO ZELT (IF PROPERLY UPLOADED) ") + stars(12)
                    : stars(24) + QStringLiteral(" CLAIMS TRANSMITTED TO ZELT ") + stars(23);
    } else if (r.fileForm) {
        title = stars(22) + QStringLiteral(" STATEMENTS TRANSMITTED TO ZELT ") + stars(21);
    } else {
        title = r.unattended
                    ? stars(8) + QStringLiteral(" STATEMENTS TRANSMITTED TO ZELT EDI (IF PROPERLY UPLOADED) ") + stars(8)
                    : stars(20) + QStringLiteral(" STATEMENTS TRANSMITTED TO ZELT EDI ") + stars(19);
    }
    // The gaps between captions have fixed widths, so a longer caption pushes the ones after it to
    // the right. Statements in file form use a gap three narrower.
    const QString captions =
        claims ? caption(0) + blanks(17) + caption(1) + blanks(27) + caption(2) + blanks(9) + caption(3)
               : caption(0) + blanks(r.fileForm ? 44 : 47) + caption(1) + blanks(9) + caption(2);
    const QStringList titleBlock{title, QString(), captions, QString(75, QLatin1Char('-'))};

    QStringList lines{QString(), QString(), QString()};
    if (r.page > 1) {
        // Later pages put "Page: n" after 68 blanks, then one empty line, so their header is 3 + 2
        // + 4 = 9 lines. The first page's header is 3 + 11 + 4 = 18 lines.
        lines << blanks(68) + QStringLiteral("Page: ") + QString::number(r.page) << QString();
        return lines + titleBlock;
    }
    // The wider name moves "Page: 1" to column 69, where later pages have it.
    const bool wideName = claims != r.fileForm;
    const QString company = QString::fromLatin1(wideName ? kCompanyName15 : kCompanyName12);
    const QString indent = r.fileForm ? QString() : blanks(20);
    lines << platform::basic::FormatDate(r.today.startOfDay(), QStringLiteral("mm/dd/yy")) + blanks(12) + company +
                 blanks(33) + QStringLiteral("Page: 1")
          << blanks(20) + QString::fromLatin1(kMainTelephone) << QString()
          << indent + QStringLiteral("If you need to cancel any of these claims,")
          << indent + QStringLiteral("please call ") + QString::fromLatin1(kCancelTelephone) +
                 QStringLiteral(" immediately.")
          << QString() << blanks(20) + QStringLiteral("Your Zelt Site ID: ") + r.siteId << QString() << QString()
          << blanks(20) + (claims ? QStringLiteral("Total number of claims = ")
                                  : QStringLiteral("Total number of statements = ")) +
                 Str(r.itemCount)
          << QString();
    return lines + titleBlock;
}

void printHeader(const ListingServices& s, ListingChannel& channel, HeaderKind kind, int page, int& lineCount,
                 int itemCount, const QStringList& captions, const QString& siteId)
{
    // lineCount restarts at 1 even when page is below 1 and nothing is written. It jumps to the
    // header's full length only when the title block starts: 18 on page 1, 9 later. Errors are
    // shown and not thrown on, so the listing goes on after a failed header.
    lineCount = 1;
    if (page < 1) return;
    HeaderRequest request;
    request.kind = kind;
    request.fileForm = channel.toFile();
    request.page = page;
    request.itemCount = itemCount;
    request.captions = captions;
    request.siteId = siteId;
    request.today = s.clock.now().date();
    request.unattended = s.state.Unattended;
    const QStringList lines = headerLines(request);
    const qsizetype titleAt = lines.size() - 4;
    try {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i == titleAt) lineCount = int(lines.size());
            channel.writeLine(lines[i]);
        }
    } catch (const ListingError& error) {
        showPrintingError(s.prompter, error);
    }
}

TabularPages::TabularPages(const ListingServices& s, ListingChannel& channel, HeaderKind kind, QStringList captions,
                           double pageLength)
    : s_(s), channel_(channel), kind_(kind), captions_(std::move(captions)), pageLength_(pageLength)
{
    // No row would fit under the header: every row would get a page of its own.
    if (pageLength_ <= 0) throw makeListingError(listing_errors::kInvalidCall);
    // On paper the printer is told how many lines the longest page of this listing can have.
    if (!channel_.toFile()) s_.printer.setLinesPerPage(mostLinesOnAPage(pageLength_));
}

// printRow lets a page reach one line past the page length, so that line is added. The first
// header counts as 18 lines, and the last page adds the empty line and the total line. For
// example, a length of 60 (if within kMostFittedLines) gives max(61, 18) + 2 = 63, and a length of
// 10 gives 18 + 2 = 20.
int TabularPages::mostLinesOnAPage(double pageLength)
{
    // Rows go on while the count is within the page length, the first-page
    // header counts whole, and the last page adds the empty and total lines.
    constexpr int kFirstHeaderLines = 18;
    constexpr int kTotalLines = 2;
    const double rows = std::min(pageLength, double(kMostFittedLines));
    return std::max(int(rows) + 1, kFirstHeaderLines) + kTotalLines;
}

void TabularPages::printFirstHeader(int itemCount)
{
    page_ = 1;
    printHeader(s_, channel_, kind_, page_, lineCount_, itemCount, captions_, s_.settings.Account());
}

void TabularPages::printRow(const QString& row)
{
    // The check comes before the count, so a page takes rows until its count passes the page
    // length; a length of 60 fits 61 lines. The new page's header then resets the count to 9.
    if (lineCount_ > pageLength_) {
        channel_.newPage();
        ++page_;
        printHeader(s_, channel_, kind_, page_, lineCount_, 0, captions_, s_.settings.Account());
    }
    ++lineCount_;
    channel_.writeLine(RTrim(row));
}

void TabularPages::printPlain(const QString& line) { channel_.writeLine(line); }

// The empty line and the total line go through printPlain, not printRow, so they never start a new
// page; they are the two lines mostLinesOnAPage adds.
void TabularPages::finishWithTotal(const QString& words, int itemCount, const QString& amountText)
{
    printPlain(QString());
    printPlain(totalLine(words, itemCount, amountText));
    channel_.finish();
}

// Closes the file without handing it off, so a failed listing is never sent to the printer port,
// though a file not already removed stays on disk.
void abandonListing(const ListingServices& s, ListingChannel& channel, const ListingError& error)
{
    showPrintingError(s.prompter, error);
    channel.closeFile();
    s.hangUpAfterError();
}

// Each row starts as 80 blanks, and columns are 1-based positions in it.
ListingRow::ListingRow() : row_(80, QLatin1Char(' ')) {}

// Text longer than the width is cut on the right. Shorter text overwrites only its own length,
// leaving the rest of the field as it was. For example, column 1, width 5 and "ABCDEFG" put ABCDE
// in the first five places.
void ListingRow::place(int column, int width, const QString& text)
{
    const QString cut = text.left(width);
    row_.replace(column - 1, cut.size(), cut);
}

// Keeps the rightmost width characters and right-aligns them in the field. For example, column 10,
// width 6 and "12.50" start at index 10 (10 - 1 + 6 - 5), so the text ends at column 15.
void ListingRow::placeRight(int column, int width, const QString& text)
{
    const QString cut = text.right(width);
    row_.replace(column - 1 + width - cut.size(), cut.size(), cut);
}

QString ListingRow::text() const { return RTrim(row_); }

// The amount ends at column 75 when it fits. If the start is 40 characters wide, a 9-character
// amount gets 26 blanks. When the two together pass 75, blanks gives none, and the line simply
// runs on.
QString totalLine(const QString& words, int itemCount, const QString& amountText)
{
    const QString start = blanks(20) + words + Str(itemCount);
    return start + blanks(75 - int(start.size()) - int(amountText.size())) + amountText;
}

} // namespace zeltwin::listing
