/*
 * Turns a report method and a format keyword into an ordered plan of listings, then prints each
 * one from a working copy of the sent file. planListings upper-cases the method (LIST, CLAIMS or
 * STATEMENTS, BOTH) and the format, and uses classify to put the format in a group. runPlan shows
 * the plan's message first, then hands each ListingKind to printListing, which names the print job
 * and calls the matching printing function. ReprintListing copies the backup file over the working
 * copy, may clean lone CRs in it, and runs the Reprint plan while the busy state is on.
 */
#include "listing_dispatch.h"

#include "image_listings.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "record_listings.h"
#include "report_listings.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/shell/string_functions.h"

#include <QFile>

namespace zeltwin::listing {

namespace {

// The groups a format keyword falls into: page images, the Zelt or ECF record listings, the report
// listings, or no listing at all.
enum class FormatGroup { Image, Zelt, Ecf, Report, Nothing };

// Keywords are checked in order, so IMAGE wins on either side. For statements only KWZELT is a
// report. Claims add ZELT, ECF, the four report keywords, and ENVOY or NEIC as nothing. Any other
// keyword, an empty one included, falls to Image. So does CONNEX on a reprint: claims with CONNEX
// print page images on Reprint but nothing AfterSend.
FormatGroup classify(ListingOccasion occasion, bool statements, const QString& format)
{
    const auto is = [&](std::initializer_list<const char*> keywords) {
        for (const char* k : keywords)
            if (format == QLatin1String(k)) return true;
        return false;
    };
    if (is({"IMAGE"})) return FormatGroup::Image;
    if (statements) {
        if (is({"KWZELT"})) return FormatGroup::Report;
    } else {
        if (is({"ZELT"})) return FormatGroup::Zelt;
        if (is({"ECF"})) return FormatGroup::Ecf;
        if (is({"ENVOY", "NEIC"})) return FormatGroup::Nothing;
        if (is({"KWPRINT", "KWZELT", "DXIMAGE", "QDIMAGE"})) return FormatGroup::Report;
    }
    if (is({"OTHER"})) return FormatGroup::Nothing;
    if (is({"CONNEX"}) && occasion == ListingOccasion::AfterSend) return FormatGroup::Nothing;
    return FormatGroup::Image;
}

// Replaces `to` with a copy of `from`; false when that failed.
bool copyOver(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite an existing target, so the old copy is removed first. A
    // target that cannot be removed fails the whole copy.
    if (QFile::exists(to) && !QFile::remove(to)) return false;
    return QFile::copy(from, to);
}

// When the setting yields no folder text, the report is taken from the program folder. Otherwise
// the report name is appended straight onto the folder text, with no separator added here.
QString reportBeside(const ListingServices& s, const QString& fileSetting, const QString& reportName)
{
    const QString folder = StringFunctions::TrimAfterLast(fileSetting, QString(QLatin1Char(platform::kSeparator)));
    return folder.isEmpty() ? s.programFolder.file(reportName) : folder + reportName;
}

void message(const ListingServices& s, const QString& text)
{
    s.prompter.message(text, platform::Buttons::Ok, platform::Icon::None, QString::fromLatin1(kProgramTitle));
}

} // namespace

// At most one of list, pages and both can hold, since each compares the method with a different
// word. An unrecognised method gives an empty plan, except after a send, where anything but NONE
// shows the no-format message. Example: claims with method "both" and format "image" give
// ClaimListing then ClaimImages. Claims with "claims" and ZELT give an empty plan, because the
// pages method has no Zelt listing.
ListingPlan planListings(ListingOccasion occasion, bool statements, const QString& rawMethod, const QString& rawFormat)
{
    const QString method = platform::basic::UCase(rawMethod);
    const QString format = platform::basic::UCase(rawFormat);
    const bool list = method == QLatin1String("LIST");
    // The pages word depends on the side, so STATEMENTS given for claims counts as an unrecognised
    // method.
    const bool pages = method == (statements ? QLatin1String("STATEMENTS") : QLatin1String("CLAIMS"));
    const bool both = method == QLatin1String("BOTH");
    if (!list && !pages && !both) {
        if (occasion == ListingOccasion::AfterSend && method != QLatin1String("NONE"))
            return {{}, statements ? QStringLiteral("No statement file format selected")
                                   : QStringLiteral("No claim file format selected")};
        return {};
    }
    switch (classify(occasion, statements, format)) {
    case FormatGroup::Image: {
        const ListingKind rows = statements ? ListingKind::StatementListing : ListingKind::ClaimListing;
        const ListingKind images = statements ? ListingKind::StatementImages : ListingKind::ClaimImages;
        if (list) return {{rows}, {}};
        if (pages) return {{images}, {}};
        return {{rows, images}, {}};
    }
    case FormatGroup::Zelt:
        return pages ? ListingPlan{} : ListingPlan{{ListingKind::ZeltListing}, {}};
    case FormatGroup::Ecf:
        return pages ? ListingPlan{} : ListingPlan{{ListingKind::EcfListing}, {}};
    // A report format with the pages method gets a message only on a reprint; after a send it
    // yields an empty plan and says nothing.
    case FormatGroup::Report:
        if (pages)
            return occasion == ListingOccasion::Reprint
                       ? ListingPlan{{}, QStringLiteral("The report setup must be set to \"Listing\" to enable report printing.")}
                       : ListingPlan{};
        return {{statements ? ListingKind::StatementReport : ListingKind::ClaimReport}, {}};
    // Breaks out to the same empty plan that an unknown method gets.
    case FormatGroup::Nothing:
        break;
    }
    return {};
}

QString claimReportPath(const ListingServices& s)
{
    return reportBeside(s, s.settings.UploadPath(), QStringLiteral("Report.ZLT"));
}

QString statementReportPath(const ListingServices& s)
{
    return reportBeside(s, s.settings.StateUploadPath(), QStringLiteral("SReport.ZLT"));
}

namespace {

QString jobTitle(ListingKind kind)
{
    switch (kind) {
    case ListingKind::ClaimListing: return QStringLiteral("Claim listing");
    case ListingKind::ClaimImages: return QStringLiteral("Claim images");
    case ListingKind::StatementListing: return QStringLiteral("Statement listing");
    case ListingKind::StatementImages: return QStringLiteral("Statement images");
    case ListingKind::ZeltListing: return QStringLiteral("Zelt claim listing");
    case ListingKind::EcfListing: return QStringLiteral("ECF claim listing");
    case ListingKind::ClaimReport: return QStringLiteral("Claim report listing");
    case ListingKind::StatementReport: return QStringLiteral("Statement report listing");
    }
    // Reached only for a value outside the enum; it leaves the job name empty before the time.
    return QString();
}

} // namespace

// The job name is set before the listing starts, so the print job carries the listing's title and
// the current time to the minute. Report kinds ignore copyPath and read the report file that sits
// beside the claim or statement file setting.
void printListing(const ListingServices& s, ListingKind kind, const QString& copyPath)
{
    s.printer.setDocumentName(jobTitle(kind) + QLatin1Char(' ')
                              + s.clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    switch (kind) {
    case ListingKind::ClaimListing: PrintClaimListing(s, copyPath); break;
    case ListingKind::ClaimImages: PrintImageListing(s, copyPath); break;
    case ListingKind::StatementListing: PrintStateListing(s, copyPath); break;
    case ListingKind::StatementImages: PrintStateImageListing(s, copyPath); break;
    case ListingKind::ZeltListing: PrintZeltListing(s, copyPath); break;
    case ListingKind::EcfListing: PrintEcfListing(s, copyPath); break;
    case ListingKind::ClaimReport: DoOutKWPrint(s, claimReportPath(s)); break;
    case ListingKind::StatementReport: DoOutKWPrintState(s, statementReportPath(s)); break;
    }
}

// The message and the listings do not exclude each other here: a plan holding both would show the
// message and then print. An empty plan does nothing.
void runPlan(const ListingServices& s, const ListingPlan& plan, const QString& copyPath)
{
    if (!plan.message.isEmpty()) message(s, plan.message);
    for (ListingKind kind : plan.listings) printListing(s, kind, copyPath);
}

// Order matters: find the backup, warn about a NONE method, switch busy on, copy the backup over
// the working copy, maybe clean it, then plan, print and switch busy off. A NONE method only warns
// and does not return. planListings then gives it an empty plan, so the copy is made but nothing
// prints.
void ReprintListing(const ListingServices& s, int index)
{
    if (index != 0 && index != 1) return;
    const bool statements = index == 1;
    const CService& c = s.settings;
    const auto backup = platform::findExisting(
        platform::joinPath(s.backupFolder(), statements ? QStringLiteral("Statement.BAK") : QStringLiteral("Claims.BAK")));
    // With no backup the reprint ends before busy is switched on, so nothing needs undoing.
    if (!backup) {
        message(s, statements ? QStringLiteral("There is no backup statement file from which to create a listing.")
                              : QStringLiteral("There is no backup claim file from which to create a listing."));
        return;
    }
    const QString method = statements ? c.StateRepMethod() : c.RepMethod();
    if (platform::basic::UCase(method) == QLatin1String("NONE"))
        message(s, statements ? QStringLiteral("The report setup must be set to \"Listing\", \"Statements\", or \"Both\" to enable report printing.")
                              : QStringLiteral("The report setup must be set to \"Listing\", \"Claims\"/\"Statements\", or \"Both\" to enable report printing."));

    s.busy(true);
    // The listings read this copy, so the backup itself is never changed, for example by the
    // lone-CR cleaning below.
    const QString copy =
        platform::pathForWriting(s.programFolder.file(statements ? QStringLiteral("SRptFile.TMP") : QStringLiteral("RptFile.TMP")));
    if (!copyOver(*backup, copy)) {
        // Busy is switched off before the message, since this path returns early.
        s.busy(false);
        s.prompter.message(QStringLiteral("The backup file could not be copied to %1, so no listing was printed.").arg(copy),
                           platform::Buttons::Ok, platform::Icon::Exclamation, QString::fromLatin1(kProgramTitle));
        return;
    }
    // Only the exact setting text "1" turns the cleaning on; " 1" or "true" do not.
    if ((statements ? c.StateCleanCR() : c.CleanCR()) == QLatin1String("1"))
        StringFunctions::CleanLoneCRInFile(copy, s.prompter);
    runPlan(s, planListings(ListingOccasion::Reprint, statements, method, statements ? c.StateRepFormat() : c.RepFormat()),
            copy);
    s.busy(false);
}

} // namespace zeltwin::listing
