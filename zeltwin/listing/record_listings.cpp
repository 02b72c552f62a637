/*
 * Prints a listing of a record file with one row per claim, in two passes. The first pass counts
 * the records that open a claim, for the page header. The second pass feeds each record to the
 * format's apply function, which fills a Claim, and prints the claim gathered so far when the next
 * claim opens or the file ends. The two layouts differ only in their RecordFormat: the identifier
 * length, the opening and completing records, and whether the total grows as the amount is read
 * (ZELT) or as the row prints (ECF). Any ListingError ends the listing through abandonListing.
 */
#include "record_listings.h"

#include "line_reader.h"
#include "listing_error.h"
#include "listing_output.h"
#include "money_text.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"

namespace zeltwin::listing {

using platform::basic::LTrim;
using platform::basic::Mid;
using platform::basic::Trim;

namespace {

// Field at 1-based `start`, `length` characters, trimmed.
QString field(const QString& line, int start, int length) { return Trim(Mid(line, start, length)); }

struct Claim {
    QString patient;
    QString payer;
    QString date;
    qint64 amount = 0;
    // Set only by the completing record; a claim that never gets one is never printed.
    bool complete = false;
};

// The two record layouts as the listing reads them.
struct RecordFormat {
    int idLength;
    QString firstRecord;
    QString completingRecord;
    bool totalOnPrint; // the amount joins the total when the row prints
    // Applies one record (by identifier) to the claim; may add to the total.
    void (*apply)(const QString& id, const QString& line, Claim& claim, qint64& total);
};

QString serviceDate(const QString& month, const QString& day, const QString& year, const QString& whenBlank)
{
    // whenBlank is eight blanks for ZELT and "Pre-auth" for ECF.
    if (month.isEmpty() && day.isEmpty() && year.isEmpty()) return whenBlank;
    return month + QLatin1Char('/') + day + QLatin1Char('/') + year;
}

void applyZelt(const QString& id, const QString& line, Claim& claim, qint64& total)
{
    if (id == QLatin1String("A0")) {
        // Resets the claim; the claim before it has already been printed by the loop, which prints
        // before applying an opening record.
        claim = Claim{};
    } else if (id == QLatin1String("C0")) {
        // Last name, first name and initial, in the form "SMITH, JOHN A".
        claim.patient = field(line, 3, 12) + QStringLiteral(", ") + field(line, 23, 11) + QLatin1Char(' ') +
                        field(line, 35, 1);
    } else if (id == QLatin1String("D0")) {
        if (Mid(line, 3, 1) == QLatin1String("1")) claim.payer = field(line, 13, 30);
    } else if (id == QLatin1String("F0") || id == QLatin1String("F5")) {
        if (platform::basic::Val(Mid(line, 3, 2)) != 1) return;
        const bool second = id == QLatin1String("F5");
        claim.date = serviceDate(field(line, second ? 14 : 5, 2), field(line, second ? 16 : 7, 2),
                                 field(line, second ? 20 : 11, 2), QString(8, QLatin1Char(' ')));
    } else if (id == QLatin1String("X0")) {
        // The ZELT amount is the X0 value alone and replaces any earlier one, and it joins the
        // total as soon as it is read.
        claim.amount = valueAsCents(platform::basic::Val(Mid(line, 3, 8)));
        total = addCents(total, claim.amount);
        claim.complete = true;
    }
}

void applyEcf(const QString& id, const QString& line, Claim& claim, qint64& /*total*/)
{
    if (id == QLatin1String("5")) {
        claim = Claim{};
    } else if (id == QLatin1String("1")) {
        claim.patient = field(line, 2, 15) + QStringLiteral(", ") + field(line, 17, 12) + QLatin1Char(' ') +
                        field(line, 29, 1);
    } else if (id == QLatin1String("2")) {
        if (Mid(line, 2, 1) == QLatin1String("1")) claim.payer = field(line, 30, 25);
    } else if (id == QLatin1String("4")) {
        // A blank layout flag means a four-digit year, which moves the year
        // digits and the line amount two places right.
        const int shift = Trim(Mid(line, 48, 1)).isEmpty() ? 2 : 0;
        if (Mid(line, 2, 2) == QLatin1String("01"))
            claim.date = serviceDate(field(line, 13, 2), field(line, 15, 2), field(line, 17 + shift, 2),
                                     QStringLiteral("Pre-auth"));
        claim.amount = addCents(claim.amount, valueAsCents(platform::basic::Val(Mid(line, 24 + shift, 6))));
        claim.complete = true;
    }
}

const RecordFormat kZelt{2, QStringLiteral("A0"), QStringLiteral("X0"), false, applyZelt};
const RecordFormat kEcf{1, QStringLiteral("5"), QStringLiteral("4"), true, applyEcf};

QString claimRow(const Claim& claim)
{
    ListingRow row;
    row.place(1, 23, claim.patient);
    row.place(25, 30, claim.payer);
    row.place(57, 8, claim.date);
    // Columns: patient 1-23, payer 25-54, date 57-64, amount right-aligned in 67-75. A clamped
    // amount of 2,147,483,648 has ten digits and shows as ">$99,999".
    row.placeRight(67, 9, plainAmountText(QString::number(claim.amount)));
    return row.text();
}

int countClaims(LineReader& reader, const RecordFormat& format)
{
    int count = 0;
    while (const auto line = reader.next())
        if (line->startsWith(format.firstRecord)) ++count;
    return count;
}

void printRecordListing(const ListingServices& s, const QString& requested, const RecordFormat& format)
{
    const auto path = platform::findExisting(requested);
    // A missing file ends the listing silently; an empty file ends it below before anything is
    // opened.
    if (!path) return;
    ListingChannel channel(s);
    try {
        LineReader reader(*path);
        if (reader.isEmpty()) return;
        // The channel is opened before counting, so with no claims an empty RListing.TXT is only
        // closed, with no hand-off and nothing printed.
        channel.open();
        const int claims = countClaims(reader, format);
        if (claims == 0) {
            channel.closeFile();
            return;
        }
        findPrinter(s);
        TabularPages pages(s, channel, HeaderKind::Claims,
                           {QStringLiteral("Patient"), QStringLiteral("Payer"), QStringLiteral("Date"),
                            QStringLiteral("Amount")},
                           settingNumber(s.settings.MaxLinesToPrint()));
        pages.printFirstHeader(claims);
        // The second pass reads from the first line again.
        reader.rewind();

        Claim claim;
        qint64 total = 0;
        while (const auto read = reader.next()) {
            const QString line = LTrim(*read);
            const QString id = line.left(format.idLength);
            const bool last = reader.atEnd();
            // On the last line a completing record is applied before the print test, so the final
            // claim includes that record's amount. Any other record on a line is applied after the
            // test, so the claim it opens or changes prints later.
            const bool completesLast = last && id == format.completingRecord;
            if (completesLast) format.apply(id, line, claim, total);
            // A ZELT file ending in X0 gets its final row from this test; a file ending in another
            // record still prints the last claim, provided it is complete.
            if ((id == format.firstRecord || last) && claim.complete) {
                pages.printRow(claimRow(claim));
                if (format.totalOnPrint) total = addCents(total, claim.amount);
            }
            if (!completesLast) format.apply(id, line, claim, total);
        }
        // batchTotalText shows ">$99,999" when the clamped total reached the 32-bit bound.
        pages.finishWithTotal(QStringLiteral("Total number of claims = "), claims, batchTotalText(total));
    } catch (const ListingError& error) {
        abandonListing(s, channel, error);
    }
}

} // namespace

void PrintZeltListing(const ListingServices& s, const QString& path) { printRecordListing(s, path, kZelt); }
void PrintEcfListing(const ListingServices& s, const QString& path) { printRecordListing(s, path, kEcf); }

} // namespace zeltwin::listing
