/*
 * Writes and reads the pipe-separated claim report line. Writing flattens each field so it cannot
 * add separators or line breaks, joins the fields and converts the text to the ANSI code page.
 * Reading strips the line ends, screens the line for a claim, then splits and trims it.
 */
#include "report_line.h"

#include "platform/ansi_text.h"
#include "platform/basic_runtime.h"

namespace common {
namespace {

QString fieldText(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return text;
}

bool carriesClaim(const QString& line)
{
    // Any character unlike the first means a claim: "|||" gives none, while " | " gives one with
    // empty fields.
    for (QChar c : line)
        if (c != line[0]) return true;
    return false; // empty, or one character over its whole length
}

QString digitsOf(const QString& text)
{
    QString digits;
    // Keeps only the digits, so "1,234.50" gives "123450", the total in cents.
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    return digits;
}

} // namespace

QByteArray formatReportLine(const ReportLine& line)
{
    const QString text = fieldText(line.patient) + QLatin1Char('|') + fieldText(line.carrier) + QLatin1Char('|') +
                         fieldText(line.date) + QLatin1Char('|') + fieldText(line.total) + QStringLiteral("\r\n");
    return platform::toAnsi(text);
}

std::optional<ParsedReportLine> parseReportLine(const QString& rawLine)
{
    QString line = rawLine;
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n'))) line.chop(1);
    if (!carriesClaim(line)) return std::nullopt;

    const QStringList fields = line.split(QLatin1Char('|'));
    auto field = [&](int i) { return i < fields.size() ? platform::basic::Trim(fields[i]) : QString(); };
    ParsedReportLine out;
    out.patient = field(0);
    out.carrier = field(1);
    out.date = field(2);
    out.total = field(3);
    out.totalDigits = digitsOf(out.total);
    return out;
}

} // namespace common
