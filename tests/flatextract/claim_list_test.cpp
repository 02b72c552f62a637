// The claim list: which report entries are listed, and the line each gives.

#include "flatextract/claim_list.h"
#include "flatextract/text_rules.h"
#include "record_builder.h"
#include "support/temp_folder.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace flat;
using namespace flat_testing;

namespace {

constexpr qint32 kToday = 113000;

ReportEntry entry(const ReportSpec& s)
{
    const QByteArray bytes = reportRecord(s);
    return ReportEntry::decode(RecordView(bytes.constData(), bytes.size()));
}

} // namespace

TEST(ClaimListRules, WhichEntriesAreListed)
{
    struct Case { const char* name; ReportSpec spec; qint32 previousId; bool listed; };
    const ReportSpec base{.id = 7, .date = 110500, .keyword = "ED2000", .text = "Prim Dent(ED) DOE, JANE-ACME"};
    auto with = [&](auto change) { ReportSpec s = base; change(s); return s; };
    const Case cases[] = {
        {"plain entry", base, 0, true},
        {"keyword DOWNLOAD", with([](auto& s) { s.keyword = "DOWNLOAD"; }), 0, true},
        {"keyword dx2000 any case", with([](auto& s) { s.keyword = "dx2000"; }), 0, true},
        {"keyword ed2000 lower", with([](auto& s) { s.keyword = "ed2000"; }), 0, true},
        {"keyword with trailing blank", with([](auto& s) { s.keyword = "ED2000 "; }), 0, false},
        {"other keyword", with([](auto& s) { s.keyword = "PRINT"; }), 0, false},
        {"text Secondary", with([](auto& s) { s.text = "Secondary Dent DOE"; }), 0, false},
        {"text sEc", with([](auto& s) { s.text = "sEc whatever"; }), 0, false},
        {"text of two characters", with([](auto& s) { s.text = "se"; }), 0, true},
        {"dated 05/13/2002", with([](auto& s) { s.date = 110377; }), 0, false},
        {"dated 05/14/2002", with([](auto& s) { s.date = 110378; }), 0, true},
        {"dated today", with([](auto& s) { s.date = kToday; }), 0, true},
        {"dated tomorrow", with([](auto& s) { s.date = kToday + 1; }), 0, false},
        {"deleted", with([](auto& s) { s.live = 1; }), 0, false},
        {"same id as the line before", base, 7, false},
        {"id 0", with([](auto& s) { s.id = 0; }), 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isListed(entry(c.spec), c.previousId, kToday), c.listed) << c.name;
}

TEST(ClaimListRules, LineHoldsDateTextNumberAndId)
{
    EXPECT_EQ(claimListLine(entry({.id = -5, .number = -2, .date = 110378, .text = "Prim Dent(ED) DOE, JANE-ACME"})),
              "05/14/2002\tPrim Dent(ED) DOE, JANE-ACME\t-2\t-5\r\n");
    // A text read to its full width, with a TAB and a line break inside.
    const QByteArray text = "A\tB\r\nC" + QByteArray(100, 'x');
    const QByteArray line = claimListLine(entry({.id = 3, .number = 1, .date = 110378, .text = text}));
    EXPECT_EQ(line, "05/14/2002\tA B  C" + QByteArray(75, 'x') + "\t1\t3\r\n");
}

TEST(ClaimListRules, PreviousIdIsTheLastListedOne)
{
    testing_support::TempFolder folder;
    const auto e = [](qint64 id, int live = 0) {
        return reportRecord({.live = live, .id = id, .date = 110500, .text = "Prim"});
    };
    // 7, 7, 9, 7 gives 7, 9, 7; a deleted 7 between does not count as the one before.
    folder.write("report.dat", dataFile(kReportDat, {e(7), e(7), e(9), e(7), e(9, 1), e(9)}));
    FixedRecordFile reports(files::kReport);
    ASSERT_TRUE(reports.open(folder.path()));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeClaimList(reports, out, kToday));
    QList<QByteArray> ids;
    for (const QByteArray& line : out.data().split('\n'))
        if (!line.isEmpty()) ids << line.split('\t').value(3).trimmed();
    EXPECT_EQ(ids, (QList<QByteArray>{"7", "9", "7", "9"}));
}

// A practice's queue gives a list far longer than one block of writes:
// every line comes out, in order, and a device that takes no more fails it.
TEST(ClaimListRules, LongListComesOutWholeOrFails)
{
    testing_support::TempFolder folder;
    QList<QByteArray> records;
    for (int id = 1; id <= 3000; ++id) records << reportRecord({.id = id, .number = 1, .date = 110500, .text = "Prim"});
    folder.write("report.dat", dataFile(kReportDat, records));
    FixedRecordFile reports(files::kReport);
    ASSERT_TRUE(reports.open(folder.path()));

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeClaimList(reports, out, kToday));
    const QList<QByteArray> lines = out.data().split('\n');
    ASSERT_EQ(lines.size(), 3001);
    EXPECT_EQ(lines[0], "09/13/2002\tPrim\t1\t1\r");
    EXPECT_EQ(lines[1500], "09/13/2002\tPrim\t1\t1501\r");
    EXPECT_EQ(lines[2999], "09/13/2002\tPrim\t1\t3000\r");

    // A device that refuses its second block.
    class FillsUp : public QBuffer {
    protected:
        qint64 writeData(const char* data, qint64 len) override
        {
            return size() > 0 ? -1 : QBuffer::writeData(data, len);
        }
    } full;
    full.open(QIODevice::WriteOnly);
    EXPECT_FALSE(writeClaimList(reports, full, kToday));
}

namespace {

// The lines the list gives for a report.dat of `records`.
QList<QByteArray> listedLines(const QList<QByteArray>& records, qint32 today)
{
    testing_support::TempFolder folder;
    folder.write("report.dat", dataFile(kReportDat, records));
    FixedRecordFile reports(files::kReport);
    if (!reports.open(folder.path())) return {};
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!writeClaimList(reports, out, today)) return {};
    QList<QByteArray> lines = out.data().split('\n');
    lines.removeLast();
    return lines;
}

} // namespace

// Days far apart, days that come back, and days next to each other across
// the ends of months and years each get their own date.
TEST(ClaimListRules, EveryLineHasItsOwnDate)
{
    const struct { qint64 day; const char* date; } days[] = {
        {110378, "05/14/2002"}, {114474, "07/31/2013"}, {110378, "05/14/2002"}, {118570, "10/17/2024"},
        {114474, "07/31/2013"}, {111034, "02/29/2004"}, {111035, "03/01/2004"}, {111340, "12/31/2004"},
        {111341, "01/01/2005"}, {111340, "12/31/2004"}, {110378, "05/14/2002"},
    };
    QList<QByteArray> records, expected;
    int id = 0;
    for (const auto& d : days) {
        records << reportRecord({.id = ++id, .number = 1, .date = d.day, .text = "Prim"});
        expected << d.date + QByteArray("\tPrim\t1\t") + QByteArray::number(id) + '\r';
    }
    EXPECT_EQ(listedLines(records, 120000), expected);
}

// The list reads keywords in the file as the rules read a decoded entry.
TEST(ClaimListRules, KeywordsInTheFile)
{
    const struct { QByteArray keyword; bool listed; } cases[] = {
        {"DOWNLOAD", true},    {"DownLoad", true},           {"DOWNLOADS", false}, {"DOWNLOA", false},
        {"dx2000", true},      {"ED200", false},             {"", false},          {"ED2000\tX", false},
        {"ED2000" + QByteArray(74, 'X'), false},
    };
    QList<QByteArray> records;
    QList<QByteArray> expectedIds;
    int id = 0;
    for (const auto& c : cases) {
        records << reportRecord({.id = ++id, .date = 110500, .keyword = c.keyword, .text = "Prim"});
        if (c.listed) expectedIds << QByteArray::number(id);
    }
    QList<QByteArray> ids;
    for (const QByteArray& line : listedLines(records, kToday)) ids << line.split('\t').value(3).trimmed();
    EXPECT_EQ(ids, expectedIds);
}

// A break becomes a blank wherever it stands in a text of any length; other
// bytes, low or high, stay as they are.
TEST(ClaimListRules, BreaksBecomeBlanksAnywhereInTheText)
{
    for (int length = 1; length <= 24; ++length)
        for (int at = 0; at < length; ++at)
            for (char brk : {'\t', '\r', '\n'}) {
                QByteArray text(length, 'a');
                text[at] = brk;
                QByteArray blanked(length, 'a');
                blanked[at] = ' ';
                EXPECT_EQ(claimListLine(entry({.id = 1, .date = 110378, .text = text})),
                          "05/14/2002\t" + blanked + "\t0\t1\r\n")
                    << "length " << length << " break at " << at;
            }
    const QByteArray kept = "\x01\x08\x0b\x0c\x0e\x1f\x7f\x80\xff\xe9 tail";
    EXPECT_EQ(claimListLine(entry({.id = 1, .date = 110378, .text = kept})), "05/14/2002\t" + kept + "\t0\t1\r\n");
    EXPECT_EQ(withBlanksForBreaks("\x80\t\x0b\r\xff\n0123456789\t"), "\x80 \x0b \xff 0123456789 ");
}
