#include "claim_list.h"

#include "common/extract_dates.h"
#include "text_rules.h"

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace flat {
namespace {

constexpr QByteArrayView kListedKeywords[] = {"ED2000", "DOWNLOAD", "DX2000"};
// A keyword is read one byte past the longest listed one: whatever is
// longer is none of them, however long it is.
constexpr qsizetype kKeywordBytesRead = 8 + 1;

bool isListedKeyword(QByteArrayView keyword)
{
    for (QByteArrayView known : kListedKeywords)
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
    return {ReportEntry::liveOf(r),
            ReportEntry::idOf(r),
            ReportEntry::numberOf(r),
            ReportEntry::dateOf(r),
            ReportEntry::keywordOf(r, kKeywordBytesRead),
            ReportEntry::textOf(r)};
}

// The numbers are checked first: they are the cheap part.
bool isListed(const ListFields& f, qint32 previousId, qint32 today)
{
    return f.live == 0 && f.id != previousId && f.date >= kFirstListedDay && f.date <= today &&
           isListedKeyword(f.keyword) && !startsWithIgnoringCase(f.text, "sec");
}

constexpr qsizetype kMostTextBytes = 81;
constexpr qsizetype kMostLineBytes = common::kDateTextBytes + kMostTextBytes + 2 * 12 + 5;

// Writes the line at `at`, which has room for kMostLineBytes, with `date`
// as its date text; answers the end of what it wrote.
char* writeLine(char* at, const ListFields& f, QByteArrayView date)
{
    std::memcpy(at, date.data(), size_t(date.size()));
    at += date.size();
    *at++ = '\t';
    at = copyBlankingBreaks(f.text.data(), qMin(f.text.size(), kMostTextBytes), at);
    *at++ = '\t';
    at = std::to_chars(at, at + 12, f.number).ptr;
    *at++ = '\t';
    at = std::to_chars(at, at + 12, f.id).ptr;
    *at++ = '\r';
    *at++ = '\n';
    return at;
}

// The date texts of the list. A queue's entries fall on few days, mostly
// in runs: each day's text is made once and kept in a table where the day
// number picks the place, so that any kDays consecutive days (over eleven
// years) each keep their own.
class DateTexts {
public:
    QByteArrayView of(qint32 day)
    {
        Slot& slot = slots_[quint32(day) % kDays];
        if (!slot.known || slot.day != day) {
            slot.day = day;
            slot.known = true;
            slot.bytes = common::writeDayNumberDate(day, slot.text.data()) ? common::kDateTextBytes : 0;
        }
        return QByteArrayView(slot.text.data(), slot.bytes);
    }

private:
    static constexpr size_t kDays = 4096;
    struct Slot {
        qint32 day = 0;
        bool known = false;
        quint8 bytes = 0;
        std::array<char, common::kDateTextBytes> text{};
    };
    std::vector<Slot> slots_ = std::vector<Slot>(kDays);
};

// Lines are gathered in a block of about this size and handed to the
// device together: the list has a line for every claim waiting.
constexpr qsizetype kWriteBlockBytes = 64 * 1024;

class LineBlock {
public:
    explicit LineBlock(QIODevice& out) : out_(out), bytes_(size_t(kWriteBlockBytes + kMostLineBytes)) {}
    bool add(const ListFields& f)
    {
        used_ = writeLine(bytes_.data() + used_, f, dates_.of(f.date)) - bytes_.data();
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
    DateTexts dates_;
};

} // namespace

bool isListed(const ReportEntry& entry, qint32 previousId, qint32 today)
{
    return isListed(fieldsOf(entry), previousId, today);
}

QByteArray claimListLine(const ReportEntry& entry)
{
    char line[kMostLineBytes];
    return QByteArray(line, writeLine(line, fieldsOf(entry), common::dayNumberToDate(entry.date)) - line);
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
