/*
 * Prints the claims or statements listing of a downloaded report file in two passes. The first
 * pass counts the lines that parseReportLine accepts, for the page header. The second prints one
 * row for each accepted line, with the name rebuilt by FormatPatientName in the practice's order,
 * and the total line closes the listing. Claims and statements differ only in their ReportKind and
 * in the settings that give the name order and page length. reportDateText turns the report's
 * free-form dates into MM/DD/YY.
 */
#include "report_listings.h"

#include "common/report_line.h"
#include "line_reader.h"
#include "listing_error.h"
#include "listing_output.h"
#include "money_text.h"
#include "name_formatter.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/shell/string_functions.h"

namespace zeltwin::listing {

using platform::basic::Trim;
using StringFunctions::GetDelimitedField;
using StringFunctions::KeepChars;

namespace {

const QString kDigits = QStringLiteral("0123456789");

// "7" becomes "07"; an empty part stays empty.
QString twoDigits(const QString& part) { return part.size() == 1 ? QLatin1Char('0') + part : part; }

QString shownName(QString rawName, const QString& order, platform::Prompter& prompter)
{
    const PatientNameParts parts = FormatPatientName(rawName, order, prompter);
    // Only a last name "SMITH" gives "SMITH, ", which is trimmed to "SMITH," and then loses the
    // comma; only a first name gives ", JOHN", which becomes "JOHN".
    QString shown = Trim(parts.last + QStringLiteral(", ") + parts.first);
    if (shown.startsWith(QLatin1Char(','))) shown = Trim(shown.mid(1));
    if (shown.endsWith(QLatin1Char(','))) shown = Trim(shown.chopped(1));
    return shown;
}

struct ReportKind {
    bool statements;
    HeaderKind header;
    QStringList captions;
    QString totalWords;
};

const ReportKind kClaimsReport{false, HeaderKind::Claims,
                               {QStringLiteral("Patient"), QStringLiteral("Payer"), QStringLiteral("Date"),
                                QStringLiteral("Amount")},
                               QStringLiteral("Total number of claims = ")};
const ReportKind kStatementsReport{true, HeaderKind::Statements,
                                   {QStringLiteral("Recipient"), QStringLiteral("Date"), QStringLiteral("Amount")},
                                   QStringLiteral("Total number of statements = ")};

// Both passes read the lines by the one rule, so the count in the header
// and the rows printed agree.
int countClaims(LineReader& reader)
{
    int count = 0;
    while (const auto line = reader.next())
        if (common::parseReportLine(*line)) ++count;
    return count;
}

void printReportListing(const ListingServices& s, const QString& requested, const ReportKind& kind)
{
    const auto path = platform::findExisting(requested);
    if (!path) {
        // Unlike the record listings, a missing report is reported to the user.
        s.prompter.message(QStringLiteral("There is no report to print."), platform::Buttons::Ok,
                           platform::Icon::Information, QString::fromLatin1(kProgramTitle));
        return;
    }
    const CService& c = s.settings;
    ListingChannel channel(s);
    try {
        LineReader reader(*path);
        int items = countClaims(reader);
        // With no accepted lines the listing ends before the channel is opened, so nothing is
        // written or printed and no message is shown.
        if (items == 0) return;
        const QString order = kind.statements ? c.StatePatNameFormat() : c.PatNameFormat();
        // Built before the printer and the channel, so a page length of 0 or less throws before
        // anything is opened and is handled by abandonListing.
        TabularPages pages(s, channel, kind.header, kind.captions,
                           settingNumber(kind.statements ? c.StateMaxLinesToPrint() : c.MaxLinesToPrint()));
        findPrinter(s);
        channel.open();
        pages.printFirstHeader(items);

        reader.rewind();
        qint64 total = 0;
        while (const auto line = reader.next()) {
            const auto record = common::parseReportLine(*line);
            if (!record) continue;
            ListingRow row;
            const QString name = shownName(record->patient, order, s.prompter);
            row.place(1, 23, name);
            const QString payer = kind.statements ? QString() : record->carrier;
            row.place(25, 30, payer);
            // hasName is true when the patient field is not empty, so a named line with an
            // unreadable date shows "Pre-auth".
            const QString date = reportDateText(record->date, !record->patient.isEmpty());
            row.place(57, 8, date);
            const QString& digits = record->totalDigits;
            const QString amount = groupedAmountText(digits);
            row.placeRight(67, 9, amount);
            // A parsed line whose fields are all blank is dropped and lowers the count, so the
            // total line's count matches the rows printed; the header keeps the first-pass count.
            if ((record->patient + payer + date + amount).isEmpty()) {
                --items;
                continue;
            }
            pages.printRow(row.text());
            // A row shown as ">$99,999" still adds its clamped value, so the batch total then
            // reaches the bound and also shows ">$99,999".
            total = addCents(total, centsWithin32Bits(digits));
        }
        // Every accepted line was blank: the header stays without a total, and the file is closed
        // with no hand-off.
        if (items < 1) {
            // Every line was empty: the header stays without a total.
            channel.closeFile();
            return;
        }
        pages.finishWithTotal(kind.totalWords, items, batchTotalText(total));
    } catch (const ListingError& error) {
        abandonListing(s, channel, error);
    }
}

} // namespace

QString reportDateText(const QString& field, bool hasName)
{
    // KeepChars keeps only digits and slashes.
    QString date = KeepChars(platform::basic::UCase(Trim(field)), kDigits + QLatin1Char('/'));
    if (date.contains(QLatin1Char('/'))) {
        const QString month = GetDelimitedField(date, 1, QLatin1Char('/'));
        const QString day = GetDelimitedField(date, 2, QLatin1Char('/'));
        // The year is everything after the second slash, and it is empty when there is no second
        // slash; "3/7/2024" becomes "03" + "07" + "2024".
        const qsizetype secondSlash = date.indexOf(QLatin1Char('/'), date.indexOf(QLatin1Char('/')) + 1);
        const QString year = secondSlash < 0 ? QString() : date.mid(secondSlash + 1);
        date = twoDigits(month) + twoDigits(day) + year;
    }
    date = KeepChars(date, kDigits);
    // Eight digits "03072024" or six digits "030724" both give "03/07/24"; any other length, such
    // as "3072024", gives "Pre-auth" for a named line or the bare digits otherwise.
    if (date.size() == 6 || date.size() == 8)
        return date.left(2) + QLatin1Char('/') + date.mid(2, 2) + QLatin1Char('/') + date.right(2);
    return hasName ? QStringLiteral("Pre-auth") : date;
}

void DoOutKWPrint(const ListingServices& s, const QString& reportPath)
{
    printReportListing(s, reportPath, kClaimsReport);
}

void DoOutKWPrintState(const ListingServices& s, const QString& reportPath)
{
    // The same listing with the statements captions, the statement name order and page-length
    // settings, and an empty payer column.
    printReportListing(s, reportPath, kStatementsReport);
}

} // namespace zeltwin::listing

