/*
 * Prints the listing of a claim or statement file in one of two forms: a table with one row per
 * page image, whose payer, patient, date and amount are cut from the line and column positions in
 * the settings, or the page images themselves. printItemListing reads the file twice, first to
 * count items for the header and then, after a rewind, to build rows with ItemRowBuilder and print
 * a total. printImages prints each page image in full, or from its first line on under a line
 * budget, through ImagePrinter. A ListingError in either path deletes the file at the given path
 * and abandons the listing through failListing.
 */
#include "image_listings.h"

#include "line_reader.h"
#include "listing_error.h"
#include "listing_output.h"
#include "money_text.h"
#include "name_formatter.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "zeltwin/shell/string_functions.h"

#include <QFile>
#include <algorithm>

namespace zeltwin::listing {

using platform::basic::Left;
using platform::basic::LTrim;
using platform::basic::Mid;
using platform::basic::RTrim;
using platform::basic::Trim;
using StringFunctions::ExtractCharSet;
using StringFunctions::KeepChars;

namespace {

const QString kDigits = QStringLiteral("0123456789");
const QString kMarks = QStringLiteral("\"#&()-+=:;',.?/");
const QString kUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
// Payer text may hold digits; names, in kNameChars, may not.
const QString kPayerChars = kUpper + kDigits + QLatin1Char(' ') + kMarks;
const QString kNameChars = kUpper + QLatin1Char(' ') + kMarks;

int sixteenBit(double value)
{
    // When CInt gives no value, the setting becomes an overflow listing error rather than a number
    // that has wrapped.
    const auto v = platform::basic::CInt(value);
    if (!v) throw makeListingError(listing_errors::kOverflow);
    return *v;
}

// Lines per page image: the pages are cut by this count, so it must be at
// least one (zero would divide by zero, a negative count never advance).
int linesPerImage(const QString& setting)
{
    const int lines = settingInteger(setting);
    if (lines == 0) throw makeListingError(listing_errors::kDivisionByZero);
    if (lines < 0) throw makeListingError(listing_errors::kInvalidCall);
    return lines;
}

// With failPastEnd, each skipped line goes through the reader's nextOrFail; otherwise skipping
// stops quietly at the end of the file.
void skipLines(LineReader& reader, int count, bool failPastEnd)
{
    for (int i = 0; i < count; ++i) {
        if (failPastEnd) {
            reader.nextOrFail();
        } else if (!reader.next()) {
            return;
        }
    }
}

// The working copy is dropped after a failed listing, as it always was.
void failListing(const ListingServices& s, ListingChannel& channel, const ListingError& error, const QString& path)
{
    // printImages passes an empty path when the file was never found, and that matches no file.
    if (QFile::exists(path)) QFile::remove(path);
    abandonListing(s, channel, error);
}


// The field positions, the page length handed to TabularPages, and how many lines the settings ask
// to skip and to cut page images by.
struct ItemSettings {
    int linesPerImage = 0;
    int linesToSkip = 0;
    QString nameOrder;
    PagePosition payer, patient, date, amount;
    double pageLength = 0;
    int deepestLine = 0;
};

ItemSettings readItemSettings(const CService& c, bool statements)
{
    ItemSettings r;
    r.linesPerImage = linesPerImage(statements ? c.LinesPerState() : c.LinesPerClaim());
    r.nameOrder = statements ? c.StatePatNameFormat() : c.PatNameFormat();
    r.linesToSkip = settingInteger(statements ? c.StateLinesToSkip() : c.LinesToSkip());
    if (!statements) r.payer = PagePosition::parse(c.PayerName());
    r.patient = PagePosition::parse(statements ? c.StatePatientName() : c.PatientName());
    r.date = PagePosition::parse(statements ? c.StateDateOfService() : c.DateOfService());
    r.amount = PagePosition::parse(statements ? c.StateTotal() : c.ClaimTotal());
    r.pageLength = settingNumber(statements ? c.StateMaxLinesToPrint() : c.MaxLinesToPrint());
    // deepestLine is the lowest line any field sits on, or 0 when none is configured: payer 3,
    // patient 5, date 7 and amount 12 give 12.
    r.deepestLine = std::max({0, r.payer.line, r.patient.line, r.date.line, r.amount.line});
    return r;
}

// Full page images, and a last short one when it reaches the deepest field.
int countItems(LineReader& reader, const ItemSettings& c)
{
    skipLines(reader, c.linesToSkip, false);
    qint64 total = 0;
    int inPage = 0;
    int items = 0;
    while (reader.next()) {
        ++total;
        ++inPage;
        if (total % c.linesPerImage == 0) {
            ++items;
            inPage = 0;
        }
    }
    if (inPage >= 1 && inPage < c.linesPerImage && inPage >= c.deepestLine) ++items;
    return items;
}

QString cut(const QString& line, int column, int length)
{
    // Columns count from 1, as Mid does; column 0 or a negative length fails the listing.
    if (column < 1 || length < 0) throw makeListingError(listing_errors::kInvalidCall);
    return Trim(Mid(line, column, length));
}

QString dateText(const QString& raw, const QString& patientText)
{
    // Only the digits of the field are kept. "12/31/2023" gives 12312023 and "123123" gives
    // 123123, and both become "12/31/23". Any other digit count gives an empty date.
    const QString digits = ExtractCharSet(KeepChars(raw, kDigits), kDigits + QStringLiteral("/ "), 3);
    // "Pre-auth" stands only when the patient field has already given text. takeLine reads the
    // patient before the date, so this also holds when both are on the same line.
    if (digits.isEmpty() && !patientText.isEmpty()) return QStringLiteral("Pre-auth");
    if (digits.size() == 6 || digits.size() == 8)
        return digits.left(2) + QLatin1Char('/') + digits.mid(2, 2) + QLatin1Char('/') + digits.right(2);
    return QString();
}

// One page image's row, field by field as their lines come by.
class ItemRowBuilder {
public:
    ItemRowBuilder(const ListingServices& s, const ItemSettings& c, bool statements)
        : s_(s), c_(c), statements_(statements)
    {
    }

    void startImage()
    {
        row_ = ListingRow();
        gathered_.clear();
    }

    void takeLine(int lineNumber, const QString& line)
    {
        const QString upper = platform::basic::UCase(line);
        if (on(c_.payer, lineNumber)) payer(upper);
        if (on(c_.patient, lineNumber)) patient(upper);
        if (on(c_.date, lineNumber)) date(upper);
        if (on(c_.amount, lineNumber)) amount(upper);
    }

    bool hasData() const { return !gathered_.isEmpty(); }
    QString row() const { return row_.text(); }
    qint64 total() const { return total_; }

private:
    // An unconfigured position matches no line number.
    static bool on(const PagePosition& p, int lineNumber) { return p.configured() && p.line == lineNumber; }

    QString take(const QString& raw)
    {
        // Empty field text adds nothing here, so an image whose fields are all blank has no data
        // and prints no row.
        gathered_ += raw;
        return raw;
    }

    void payer(const QString& line)
    {
        const QString raw = take(cut(line, c_.payer.column, c_.payer.length));
        row_.place(25, 30, ExtractCharSet(raw, kPayerChars, 3));
    }

    void patient(const QString& line)
    {
        patientText_ = take(cut(line, c_.patient.column, c_.patient.length));
        QString name = ExtractCharSet(patientText_, kNameChars, 3);
        const PatientNameParts parts = FormatPatientName(name, c_.nameOrder, s_.prompter);
        // The name reads "Last, First Middle"; when a part is missing, Trim drops the trailing
        // blank.
        row_.place(1, 23, Trim(parts.last + QStringLiteral(", ") + parts.first + QLatin1Char(' ') + parts.middle));
    }

    void date(const QString& line)
    {
        const QString raw = take(cut(line, c_.date.column, c_.date.length));
        const QString text = dateText(raw, patientText_);
        gathered_ += text;
        // Statements have no payer column, so their date sits further left.
        row_.place(statements_ ? 50 : 57, 8, text);
    }

    // The column names the first of the amount's last three characters.
    // A thousands comma is part of the amount: ending the text there would
    // list $12,345.67 as 12 cents.
    void amount(const QString& line)
    {
        if (c_.amount.length < 3) throw makeListingError(listing_errors::kInvalidCall);
        // The text starts length - 3 columns before the given column. Column 70 and length 9 cut
        // columns 64 to 72, so the last three characters fall on 70 to 72.
        const QString raw = take(cut(line, c_.amount.column - c_.amount.length + 3, c_.amount.length));
        // Digits, points, commas and blanks are taken, then only the digits go to digitsToCents.
        const qint64 cents = digitsToCents(KeepChars(ExtractCharSet(raw, kDigits + QStringLiteral("., "), 3), kDigits));
        total_ = addCurrency(total_, cents);
        row_.placeRight(68, 8, plainAmountText(QString::number(cents)));
    }

    const ListingServices& s_;
    const ItemSettings& c_;
    bool statements_;
    ListingRow row_;
    QString gathered_;
    QString patientText_;
    qint64 total_ = 0;
};

QStringList itemCaptions(const ItemSettings& c, bool statements)
{
    // An unconfigured field gets a blank caption as wide as its word, or an empty one for the
    // name.
    const QString name = c.patient.configured()
                             ? (statements ? QStringLiteral("Recipient") : QStringLiteral("Patient"))
                             : QString();
    const QString date = c.date.configured() ? QStringLiteral("Date") : QStringLiteral("    ");
    const QString amount = c.amount.configured() ? QStringLiteral("Amount") : QStringLiteral("      ");
    if (statements) return {name, date, amount};
    return {name, c.payer.configured() ? QStringLiteral("Payer") : QStringLiteral("     "), date, amount};
}

void printItemListing(const ListingServices& s, const QString& requested, bool statements)
{
    const auto path = platform::findExisting(requested);
    if (!path) return;
    ListingChannel channel(s);
    try {
        const ItemSettings c = readItemSettings(s.settings, statements);
        LineReader reader(*path);
        // An empty file returns before the channel is opened.
        if (reader.isEmpty()) return;
        const int items = countItems(reader, c);

        // The header needs the item count, which is why the file is counted before any row is
        // printed.
        TabularPages pages(s, channel, statements ? HeaderKind::Statements : HeaderKind::Claims,
                           itemCaptions(c, statements), c.pageLength);
        findPrinter(s);
        channel.open();
        pages.printFirstHeader(items);

        reader.rewind();
        // A file with fewer lines than the skip now fails through nextOrFail, whereas the counting
        // pass stopped quietly.
        skipLines(reader, c.linesToSkip, true);
        ItemRowBuilder builder(s, c, statements);
        while (!reader.atEnd()) {
            builder.startImage();
            // Lines are numbered from 1 within each page image, and the field positions are
            // matched against that number.
            for (int n = 1; n <= c.linesPerImage; ++n) {
                const auto line = reader.next();
                if (!line) break;
                builder.takeLine(n, *line);
            }
            if (builder.hasData()) pages.printRow(builder.row());
        }

        // When nothing was counted and the last image gave no data, only the header page is
        // finished: the output file is closed, or the printer job is finished.
        if (!builder.hasData() && items < 1) {
            // Nothing was listed: the header page alone.
            if (channel.toFile()) {
                channel.closeFile();
            } else {
                channel.finish();
            }
            return;
        }
        // The total is printed only when an amount position is configured.
        const QString total = c.amount.configured() ? totalText(builder.total()) : QString();
        pages.finishWithTotal(statements ? QStringLiteral("Total number of statements = ")
                                         : QStringLiteral("Total number of claims = "),
                              items, total);
    } catch (const ListingError& error) {
        failListing(s, channel, error, *path);
    }
}

// The text of one line of a page image: cut to 80 characters, trimmed on
// the right only, or on both sides after dropping leading blanks.
QString imageText(const QString& line, bool trimBothSides)
{
    return trimBothSides ? Trim(Left(LTrim(line), 80)) : RTrim(Left(line, 80));
}

// pageBudget comes from MaxLinesToPrint and dateLine is only the line part of the date position.
// firstLine stays 1 for statements.
struct ImageSettings {
    int pageBudget = 0;
    int dateLine = 0;
    int linesPerImage = 0;
    int linesToSkip = 0;
    int firstLine = 1; // the payer line of a long claim page image
};

class ImagePrinter {
public:
    ImagePrinter(const ListingServices& s, ListingChannel& channel, LineReader& reader, ImageSettings c)
        : s_(s), channel_(channel), reader_(reader), c_(c)
    {
    }

    void printShortImages()
    {
        while (!reader_.atEnd()) {
            for (int n = 1; n <= c_.linesPerImage; ++n) {
                const auto line = reader_.next();
                if (!line) break;
                // With no date line configured, every line is trimmed on both sides.
                channel_.writeLine(imageText(*line, c_.dateLine <= 0));
            }
            endImage();
        }
    }

    // Page images longer than the page budget are printed from their first
    // line (for claims, the payer line); runs of empty lines shrink to one.
    void printLongImages()
    {
        // previousEmpty starts true, so empty lines at the start of an image are dropped too. Each
        // dropped empty line raises budget_ by one, so it does not use up a place that fitsBudget
        // counts by line number.
        bool previousEmpty = true;
        while (!reader_.atEnd()) {
            QString line;
            // Lines before firstLine are read and thrown away. When the file ends among them,
            // nothing more is printed and that image gets no end.
            for (int i = 1; i <= c_.firstLine; ++i) {
                const auto next = reader_.next();
                if (!next) return;
                line = *next;
            }
            for (int n = c_.firstLine; n <= c_.linesPerImage; ++n) {
                // Lines from the date line on are trimmed on both sides; lines above it only on
                // the right.
                const QString text = imageText(line, n >= c_.dateLine);
                if (text.isEmpty() && previousEmpty) {
                    ++budget_;
                } else if (fitsBudget(n)) {
                    channel_.writeLine(text);
                }
                previousEmpty = text.isEmpty();
                if (reader_.atEnd()) break;
                // A line is read only while the image has lines left, so the next image begins on
                // its own first line.
                if (n < c_.linesPerImage) line = reader_.nextOrFail();
            }
            endImage();
        }
    }

    void setBudget(int budget) { budget_ = budget; }

private:
    bool fitsBudget(int n) const
    {
        return channel_.toFile() ? n - 1 <= budget_ : n - c_.firstLine <= budget_;
    }

    // One form feed, or one print job, per page image.
    void endImage()
    {
        if (channel_.toFile()) {
            channel_.writeFormFeed();
        } else if (!s_.printer.endDocument()) {
            throw printerError(s_.printer);
        }
    }

    const ListingServices& s_;
    ListingChannel& channel_;
    LineReader& reader_;
    ImageSettings c_;
    int budget_ = 0;
};

void printImages(const ListingServices& s, const QString& requested, bool statements)
{
    const CService& c = s.settings;
    ListingChannel channel(s);
    // path is declared outside the try, so the catch can still name the file.
    std::optional<QString> path;
    try {
        ImageSettings settings;
        settings.pageBudget = settingInteger(statements ? c.StateMaxLinesToPrint() : c.MaxLinesToPrint());
        settings.dateLine = PagePosition::parse(statements ? c.StateDateOfService() : c.DateOfService()).line;
        path = platform::findExisting(requested);
        if (!path) return;
        settings.linesPerImage = linesPerImage(statements ? c.LinesPerState() : c.LinesPerClaim());
        settings.linesToSkip = settingInteger(statements ? c.StateLinesToSkip() : c.LinesToSkip());
        if (!statements) settings.firstLine = std::max(1, PagePosition::parse(c.PayerName()).line);

        LineReader reader(*path);
        if (reader.isEmpty()) return;
        // A budget of no lines would drop nearly every line of every page image.
        if (settings.pageBudget <= 0) throw makeListingError(listing_errors::kInvalidCall);
        channel.open();
        // The printer is looked up only when the output goes to it.
        if (!channel.toFile()) findPrinter(s);
        skipLines(reader, settings.linesToSkip, false);

        ImagePrinter printer(s, channel, reader, settings);
        printer.setBudget(settings.pageBudget);
        // With 60 lines per image, a budget of 66 prints the images whole. A budget of 50 with
        // firstLine 4 prints 57 lines of each image.
        const bool shortImages = settings.linesPerImage <= settings.pageBudget;
        // Each page image is one sheet: all its lines, or those from the payer line on.
        const int imageLines = shortImages ? settings.linesPerImage : settings.linesPerImage - settings.firstLine + 1;
        if (!channel.toFile()) s.printer.setLinesPerPage(std::min(imageLines, kMostFittedLines));
        if (shortImages) {
            printer.printShortImages();
        } else {
            printer.printLongImages();
        }
        // Printer output needs no closing here, since each image already ended its own print job.
        if (channel.toFile()) channel.closeAndHandOff();
    } catch (const ListingError& error) {
        failListing(s, channel, error, path.value_or(QString()));
    }
}

} // namespace

PagePosition PagePosition::parse(const QString& setting)
{
    // Each of the first three comma-delimited fields goes through Val and then sixteenBit, so an
    // oversized number fails with the overflow error.
    const auto field = [&](int n) {
        return sixteenBit(platform::basic::Val(StringFunctions::GetDelimitedField(setting, n, QLatin1Char(','))));
    };
    return {field(1), field(2), field(3)};
}

// Claims and statements share both routines; the flag picks the statement settings, captions,
// header kind and columns.
void PrintClaimListing(const ListingServices& s, const QString& path) { printItemListing(s, path, false); }
void PrintStateListing(const ListingServices& s, const QString& path) { printItemListing(s, path, true); }
void PrintImageListing(const ListingServices& s, const QString& path) { printImages(s, path, false); }
void PrintStateImageListing(const ListingServices& s, const QString& path) { printImages(s, path, true); }

} // namespace zeltwin::listing
