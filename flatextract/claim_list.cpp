#include "claim_list.h"

#include "common/extract_dates.h"
#include "text_rules.h"

#include <charconv>
#include <vector>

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
constexpr qsizetype kMostLineBytes = common::kDateTextBytes + kMostTextBytes + 2 * 12 + 5;

// Writes the line at `at`, which has room for kMostLineBytes; answers the
// end of what it wrote.
char* writeLine(char* at, const ListFields& f)
{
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
    return at;
}

// Lines are gathered in a block of about this size and handed to the
// device together: the list has a line for every claim waiting.
constexpr qsizetype kWriteBlockBytes = 64 * 1024;

class LineBlock {
public:
    explicit LineBlock(QIODevice& out) : out_(out), bytes_(size_t(kWriteBlockBytes + kMostLineBytes)) {}
    bool add(const ListFields& f)
    {
        used_ = writeLine(bytes_.data() + used_, f) - bytes_.data();
        return used_ < kWriteBlockBytes || flush();
    }
    bool flush()
    {
        const bool written = used_ == 0 || out_.write(bytes_.data(), used_) == used_;
        used_ = 0;
        return written;
    }

private:
    QIODevice& out_;
    std::vector<char> bytes_;
    qsizetype used_ = 0;
};

} // namespace

bool isListed(const ReportEntry& entry, qint32 previousId, qint32 today)
{
    return isListed(fieldsOf(entry), previousId, today);
}

QByteArray claimListLine(const ReportEntry& entry)
{
    char line[kMostLineBytes];
    return QByteArray(line, writeLine(line, fieldsOf(entry)) - line);
}

bool writeClaimList(FixedRecordFile& reports, QIODevice& out, qint32 today)
{
    qint32 previousId = 0;
    LineBlock block(out);
    reports.rewind();
    while (auto record = reports.next()) {
        const ListFields fields = fieldsOf(*record);
        if (!isListed(fields, previousId, today)) continue;
        previousId = fields.id;
        if (!block.add(fields)) return false;
    }
    return block.flush();
}

} // namespace flat
