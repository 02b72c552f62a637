#pragma once
// The claim report line (report.zlt, Report.ZLT, SReport.ZLT): one line per
// claim, four fields joined by "|" and ended by CR LF: patient name,
// carrier, date of service, claim total. The extractors and the print-spool
// capture write it; the listings read it back.

#include <QByteArray>
#include <QString>
#include <optional>

namespace common {

struct ReportLine {
    QString patient;
    QString carrier;
    QString date;  // as printed; empty for a pre-treatment estimate
    QString total; // as printed, e.g. "1,234.50"
};

// One line of the file, with its CR LF, in Windows-1252. A "|", CR or LF
// inside a field would shift the fields of every reader, so such characters
// are written as blanks.
QByteArray formatReportLine(const ReportLine& line);

// A line as the listings read it: every field trimmed of blanks; anything
// after a fourth "|" ignored. nullopt for a line that is empty or holds only
// "|" characters (and blanks).
struct ParsedReportLine {
    QString patient;
    QString carrier;
    QString date;        // "MM/DD/YYYY"-like text as found, or "Pre-auth" when empty
    qint64 totalCents;   // the digits of the total read as cents (0 when none)
};
std::optional<ParsedReportLine> parseReportLine(const QString& line);

} // namespace common
