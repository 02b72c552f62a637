#include "claim_list.h"

#include "field_formats.h"
#include "text_rules.h"

#include <charconv>

namespace flat {
namespace {

bool isListedKeyword(const QByteArray& keyword)
{
    for (const char* known : {"ED2000", "DOWNLOAD", "DX2000"})
        if (equalIgnoringCase(keyword, known)) return true;
    return false;
}

void appendNumber(QByteArray& line, qint32 number)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    line.append(digits, result.ptr - digits);
}

} // namespace

bool isListed(const ReportEntry& entry, qint32 previousId, qint32 today)
{
    return isListedKeyword(entry.keyword) && !startsWithIgnoringCase(entry.text, "sec") &&
           entry.date >= kFirstListedDay && entry.date <= today && entry.live == 0 && entry.id != previousId;
}

QByteArray claimListLine(const ReportEntry& entry)
{
    // Built in place: the list has a line for every claim waiting.
    const QByteArray date = dateText(entry.date);
    const QByteArray text = withBlanksForBreaks(entry.text.left(81));
    QByteArray line;
    line.reserve(date.size() + text.size() + 32);
    line.append(date).append('\t').append(text).append('\t');
    appendNumber(line, entry.number);
    line.append('\t');
    appendNumber(line, entry.id);
    return line.append("\r\n");
}

bool writeClaimList(FixedRecordFile& reports, QIODevice& out, qint32 today)
{
    qint32 previousId = 0;
    reports.rewind();
    while (auto record = reports.next()) {
        const ReportEntry entry = ReportEntry::decode(*record);
        if (!isListed(entry, previousId, today)) continue;
        previousId = entry.id;
        const QByteArray line = claimListLine(entry);
        if (out.write(line) != line.size()) return false;
    }
    return true;
}

} // namespace flat
