#include "claim_list.h"

#include "field_formats.h"
#include "text_rules.h"

namespace flat {
namespace {

bool isListedKeyword(const QByteArray& keyword)
{
    for (const char* known : {"ED2000", "DOWNLOAD", "DX2000"})
        if (equalIgnoringCase(keyword, known)) return true;
    return false;
}

} // namespace

bool isListed(const ReportEntry& entry, qint32 previousId, qint32 today)
{
    return isListedKeyword(entry.keyword) && !startsWithIgnoringCase(entry.text, "sec") &&
           entry.date >= kFirstListedDay && entry.date <= today && entry.live == 0 && entry.id != previousId;
}

QByteArray claimListLine(const ReportEntry& entry)
{
    return dateText(entry.date) + '\t' + withBlanksForBreaks(entry.text.left(81)) + '\t' +
           QByteArray::number(entry.number) + '\t' + QByteArray::number(entry.id) + "\r\n";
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
