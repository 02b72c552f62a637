/*
 * Fills one BatchSettings for the claim or the statement send from the matching CService accessors
 * plus the fixed names and texts that differ between the two. parsePositionTriple turns a stored
 * "line,fromX,toX" text into numbers.
 */
#include "batch_settings.h"

#include "platform/basic_runtime.h"
#include "zeltwin/shell/string_functions.h"

namespace zeltwin {

BatchSettings claimBatch(const CService& settings)
{
    BatchSettings b;
    b.statements = false;
    b.repMethod = settings.RepMethod();
    b.uploadPath = settings.UploadPath();
    b.repFormat = settings.RepFormat();
    b.spoolFolder = settings.SpoolFolder();
    b.spoolQty = settings.SpoolClaimQty();
    // Compression is on for any stored value except exactly "0", so an empty setting also turns it
    // on.
    b.compress = settings.Compress() != QLatin1String("0");
    b.payer = settings.PayerName();
    b.patient = settings.PatientName();
    b.date = settings.DateOfService();
    b.total = settings.ClaimTotal();
    b.cleanCR = settings.CleanCR();
    b.zeroByte = settings.ZeroByte();
    b.deleteFile = settings.ClaimDelete();
    b.reportName = QStringLiteral("Report.ZLT");
    b.connexPrefix = QStringLiteral("C_");
    b.backupName = QStringLiteral("Claims.BAK");
    b.preparingStatus = QStringLiteral("Preparing claim file...");
    b.noFileMessage = QStringLiteral("There are no claims to send.");
    b.spoolMissingMessage = QStringLiteral(
        "The spooler folder does not exist. Please change this setting in the \"Claim\" setup options.");
    b.killContext = QStringLiteral("Line 590: Kill cSpoolFile");
    return b;
}

BatchSettings statementBatch(const CService& settings)
{
    BatchSettings b;
    b.statements = true;
    b.repMethod = settings.StateRepMethod();
    b.uploadPath = settings.StateUploadPath();
    b.repFormat = settings.StateRepFormat();
    b.spoolFolder = settings.StateSpoolFolder();
    b.spoolQty = settings.SpoolStateQty();
    b.compress = settings.StateCompress() != QLatin1String("0");
    // Statements read no payer setting: the fixed "0,0,0" parses to a triple of zeros.
    b.payer = QStringLiteral("0,0,0");
    b.patient = settings.StatePatientName();
    b.date = settings.StateDateOfService();
    b.total = settings.StateTotal();
    b.cleanCR = settings.StateCleanCR();
    b.zeroByte = settings.StateZeroByte();
    b.deleteFile = settings.StateDelete();
    b.reportName = QStringLiteral("SReport.ZLT");
    b.connexPrefix = QStringLiteral("S_");
    b.backupName = QStringLiteral("Statement.BAK");
    b.preparingStatus = QStringLiteral("Preparing statement file...");
    b.noFileMessage = QStringLiteral("There are no statements to send.");
    b.spoolMissingMessage = QStringLiteral(
        "The spooler folder does not exist. Please change this setting in the \"Statements\" setup options.");
    b.killContext = QStringLiteral("Line 1187: Kill cSpoolFile");
    return b;
}

PositionTriple parsePositionTriple(const QString& text)
{
    auto number = [&](int n) {
        // Each comma-separated field goes through Val and CLng: "12,100.6,340" gives 12, 101 and
        // 340; a field for which CLng returns no value becomes 0.
        const double v = platform::basic::Val(StringFunctions::GetDelimitedField(text, n, QLatin1Char(',')));
        return platform::basic::CLng(v).value_or(0);
    };
    return {number(1), number(2), number(3)};
}

} // namespace zeltwin
