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

// A line as the listings read it, the one rule for every reader. Fields
// are taken by their place between "|" characters (a missing field is
// empty; anything after a fourth "|" is ignored) and trimmed of blanks.
struct ParsedReportLine {
    QString patient;
    QString carrier;
    QString date;        // as found; empty for a pre-treatment estimate
    QString total;       // as found, e.g. "1,234.50"
    QString totalDigits; // only the digits of the total: the claim total in cents
};
// nullopt for a line that carries no claim: one that is empty or one
// character repeated over its whole length (a line of "|" alone). A line of
// blanks between separators does carry one, with every field empty.
std::optional<ParsedReportLine> parseReportLine(const QString& line);

} // namespace common
