#include "report_line.h"

#include "platform/ansi_text.h"
#include "platform/basic_runtime.h"

#include <limits>

namespace common {
namespace {

QString fieldText(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return text;
}

qint64 digitsAsCents(const QString& total)
{
    qint64 cents = 0;
    for (QChar c : total) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
        if (cents > (std::numeric_limits<qint64>::max() - 9) / 10) break; // absurdly long: keep what fits
        cents = cents * 10 + (c.unicode() - '0');
    }
    return cents;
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
    bool onlyBars = true;
    for (QChar c : line)
        if (c != QLatin1Char('|') && c != QLatin1Char(' ')) onlyBars = false;
    if (onlyBars) return std::nullopt;

    const QStringList fields = line.split(QLatin1Char('|'));
    auto field = [&](int i) { return i < fields.size() ? platform::basic::Trim(fields[i]) : QString(); };
    ParsedReportLine out;
    out.patient = field(0);
    out.carrier = field(1);
    out.date = field(2);
    if (out.date.isEmpty()) out.date = QStringLiteral("Pre-auth");
    out.totalCents = digitsAsCents(field(3));
    return out;
}

} // namespace common
