#include "claim_list.h"

#include "common/extract_dates.h"
#include "text_rules.h"

#include <charconv>

namespace flat {
namespace {

bool isListedKeyword(QByteArrayView keyword)
{
    static constexpr QByteArrayView kKnown[] = {"ED2000", "DOWNLOAD", "DX2000"};
    for (QByteArrayView known : kKnown)
        if (equalIgnoringCase(keyword, known)) return true;
    return false;
}

// The fields of an entry that the list reads; the texts are views into the
// record or the decoded entry.
struct ListFields {
    qint16 live;
    qint32 id;
    qint16 number;
    qint32 date;
    QByteArrayView keyword;
    QByteArrayView text;
};

ListFields fieldsOf(const ReportEntry& e) { return {e.live, e.id, e.number, e.date, e.keyword, e.text}; }

// Read straight from the record: the list decodes no entry it skips and
// copies no text it writes.
ListFields fieldsOf(const RecordView& r)
{
    return {ReportEntry::liveOf(r),   ReportEntry::idOf(r),      ReportEntry::numberOf(r),
            ReportEntry::dateOf(r),   ReportEntry::keywordOf(r), ReportEntry::textOf(r)};
}

bool isListed(const ListFields& f, qint32 previousId, qint32 today)
{
    return isListedKeyword(f.keyword) && !startsWithIgnoringCase(f.text, "sec") && f.date >= kFirstListedDay &&
           f.date <= today && f.live == 0 && f.id != previousId;
}

constexpr qsizetype kMostTextBytes = 81;

// Written in place at the end of `out`: the list has a line for every
// claim waiting.
void appendLine(QByteArray& out, const ListFields& f)
{
    constexpr qsizetype kMostLineBytes = common::kDateTextBytes + kMostTextBytes + 2 * 12 + 5;
    const qsizetype start = out.size();
    out.resize(start + kMostLineBytes);
    char* at = out.data() + start;
    if (common::writeDayNumberDate(f.date, at)) at += common::kDateTextBytes;
    *at++ = '\t';
    for (char c : f.text.first(qMin(f.text.size(), kMostTextBytes)))
        *at++ = blankForBreak(c);
    *at++ = '\t';
    at = std::to_chars(at, at + 12, f.number).ptr;
    *at++ = '\t';
    at = std::to_chars(at, at + 12, f.id).ptr;
    *at++ = '\r';
    *at++ = '\n';
    out.truncate(at - out.constData());
}

// Lines are handed to the device in blocks of about this size.
constexpr qsizetype kWriteBlockBytes = 64 * 1024;

bool writeAll(QIODevice& out, QByteArray& pending)
{
    const bool written = out.write(pending) == pending.size();
    pending.clear();
    return written;
}

} // namespace

bool isListed(const ReportEntry& entry, qint32 previousId, qint32 today)
{
    return isListed(fieldsOf(entry), previousId, today);
}

QByteArray claimListLine(const ReportEntry& entry)
{
    QByteArray line;
    appendLine(line, fieldsOf(entry));
    return line;
}

bool writeClaimList(FixedRecordFile& reports, QIODevice& out, qint32 today)
{
    qint32 previousId = 0;
    QByteArray pending;
    pending.reserve(kWriteBlockBytes + 256);
    reports.rewind();
    while (auto record = reports.next()) {
        const ListFields fields = fieldsOf(*record);
        if (!isListed(fields, previousId, today)) continue;
        previousId = fields.id;
        appendLine(pending, fields);
        if (pending.size() >= kWriteBlockBytes && !writeAll(out, pending)) return false;
    }
    return pending.isEmpty() || writeAll(out, pending);
}

} // namespace flat
