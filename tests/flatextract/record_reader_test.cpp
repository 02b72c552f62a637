// The fixed-record readers: values at their offsets, texts ended by a zero
// byte or their width, every read bounded by the record and the file.

#include "flatextract/data_records.h"
#include "flatextract/record_file.h"
#include "flatextract/record_view.h"
#include "record_builder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace flat;
using namespace flat_testing;

// 0xFE in one byte should read as -2 signed and 254 unsigned, and 0xFFFE in two bytes as -2 and
// 65534. The i32 at 7 checks byte order: 0x01020304 is stored as 04 03 02 01 and only reads back
// whole if the low byte comes first.
TEST(RecordView, ReadsLittleEndianValuesSignedOrNot)
{
    const QByteArray bytes = RecordBuilder(12).i8(0, 0xFE).i16(1, 0xFFFE).i32(3, -2).i32(7, 0x01020304).bytes();
    const RecordView r(bytes.constData(), bytes.size());
    EXPECT_EQ(r.i8(0), -2);
    EXPECT_EQ(r.u8(0), 254);
    EXPECT_EQ(r.i16(1), -2);
    EXPECT_EQ(r.u16(1), 65534);
    EXPECT_EQ(r.i32(3), -2);
    EXPECT_EQ(r.i32(7), 0x01020304);
}

// A 6-byte record with 01 01 at offsets 4 and 5. An i32 starting exactly at the record's end
// should read 0, and text far past it should read empty.
TEST(RecordView, FieldsPastTheRecordReadAsZeroOrStopThere)
{
    const QByteArray bytes = RecordBuilder(6).i16(4, 0x0101).bytes();
    const RecordView r(bytes.constData(), bytes.size());
    EXPECT_EQ(r.i32(4), 0x0101);  // the two bytes beyond the record count as zero
    EXPECT_EQ(r.i32(6), 0);
    EXPECT_EQ(r.i8(-1), 0) << "a negative offset reads nothing";
    EXPECT_EQ(r.text(100, 10), QByteArray());
}

TEST(RecordView, TextEndsAtZeroByteOrWidthOrRecord)
{
    struct Case { const char* name; QByteArray record; int offset; int width; QByteArray expected; };
    // "TXDALLAS" with width 2 checks that a field filled to its width with no zero byte stops
    // there and takes none of the next field.
    const Case cases[] = {
        {"zero byte ends it", QByteArray("AB\0CD", 5), 0, 5, "AB"},
        {"width ends it", "ABCDEFG", 1, 3, "BCD"},
        {"state of two, city right after", "TXDALLAS", 0, 2, "TX"},
        {"record end ends it", "ABCDE", 3, 10, "DE"},
        {"empty field", QByteArray("\0\0\0", 3), 0, 3, ""},
    };
    for (const Case& c : cases) {
        const RecordView r(c.record.constData(), c.record.size());
        EXPECT_EQ(r.text(c.offset, c.width), c.expected) << c.name;
    }
}

namespace {

// A 7-byte header and 4-byte records, small enough to write header, records and a cut-off tail by
// hand.
const RecordLayout kSmall{"small.dat", 7, 4};

// Rewinds first, so each call scans from the first record whatever an earlier scan left. It
// collects the first 32-bit value of each record until next() yields nothing.
QList<qint32> readAll(FixedRecordFile& file)
{
    QList<qint32> values;
    file.rewind();
    while (auto r = file.next()) values << r->i32(0);
    return values;
}

} // namespace

// Two whole records follow the header, then a 2-byte tail shorter than one record; only the two
// whole records are expected, on both scans.
TEST(FixedRecordFile, SkipsHeaderAndIgnoresShortLastRecord)
{
    testing_support::TempFolder folder;
    folder.write("small.dat", QByteArray(7, 'H') + RecordBuilder(4).i32(0, 11).bytes() +
                                  RecordBuilder(4).i32(0, 12).bytes() + QByteArray("\x0d\x00", 2));
    FixedRecordFile file(kSmall);
    ASSERT_TRUE(file.open(folder.path()));
    EXPECT_EQ(readAll(file), (QList<qint32>{11, 12}));
    EXPECT_EQ(readAll(file), (QList<qint32>{11, 12})) << "a second scan starts over";
}

// Sizes 0, 3, 7 and 10 all fall short of the 11 bytes of header plus one record, so open succeeds
// but no record is read.
TEST(FixedRecordFile, ShortOrHeaderOnlyFilesHaveNoRecords)
{
    testing_support::TempFolder folder;
    for (const QByteArray& bytes : {QByteArray(), QByteArray(3, 'H'), QByteArray(7, 'H'), QByteArray(10, 'H')}) {
        folder.write("small.dat", bytes);
        FixedRecordFile file(kSmall);
        ASSERT_TRUE(file.open(folder.path()));
        EXPECT_TRUE(readAll(file).isEmpty()) << bytes.size();
    }
}

// The layout names small.dat while the file on disk is SMALL.DAT. A layout whose file is absent
// fails to open, and next() on it then yields nothing.
TEST(FixedRecordFile, OpensWhateverTheCaseOfTheName)
{
    testing_support::TempFolder folder;
    folder.write("SMALL.DAT", QByteArray(7, 'H') + RecordBuilder(4).i32(0, 5).bytes());
    FixedRecordFile file(kSmall);
    ASSERT_TRUE(file.open(folder.path()));
    EXPECT_EQ(readAll(file), QList<qint32>{5});
    FixedRecordFile missing(RecordLayout{"other.dat", 0, 4});
    EXPECT_FALSE(missing.open(folder.path()));
    EXPECT_FALSE(missing.next().has_value());
}

TEST(FixedRecordFile, ScanCrossesBufferBoundariesAndContinues)
{
    // More records than one buffer holds, so scans refill.
    testing_support::TempFolder folder;
    QByteArray bytes(kSmall.headerBytes, 'H');
    // 200000 records of 4 bytes make 800000 bytes after the header.
    const int count = 200000;
    for (int i = 0; i < count; ++i) bytes += RecordBuilder(4).i32(0, i).bytes();
    folder.write("small.dat", bytes);
    FixedRecordFile file(kSmall);
    ASSERT_TRUE(file.open(folder.path()));
    // The match is the last record, so next() after it finds the end. The second findFirst must
    // then begin again from the start to find 70000, and it leaves next() on the record just after
    // its match.
    const auto last = file.findFirst([](const RecordView& r) { return r.i32(0) == count - 1; });
    ASSERT_TRUE(last.has_value());
    EXPECT_FALSE(file.next().has_value());
    const auto first = file.findFirst([](const RecordView& r) { return r.i32(0) == 70000; });
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(file.next()->i32(0), 70001);
}

// number -3 checks that the 16-bit field is read signed.
TEST(DataRecords, DecodeFieldsAtTheirOffsets)
{
    const QByteArray report = reportRecord({.live = 0, .id = 70000, .number = -3, .date = 110400,
                                            .keyword = "DX2000", .text = "Prim Dent(DX) DOE, JANE-ACME"});
    const ReportEntry e = ReportEntry::decode(RecordView(report.constData(), report.size()));
    EXPECT_EQ(e.id, 70000);
    EXPECT_EQ(e.number, -3);
    EXPECT_EQ(e.date, 110400);
    EXPECT_EQ(e.keyword, "DX2000");
    EXPECT_EQ(e.text, "Prim Dent(DX) DOE, JANE-ACME");

    // Unused bytes after the city and the state hold leftovers, as real files do.
    const QByteArray address = RecordBuilder(kAddressDat.recordBytes)
                                   .text(0, addressRecord({.id = 9, .line1 = "1 MAIN ST", .city = QByteArray(32, 'C'),
                                                           .state = "TX", .postalCode = "750011234",
                                                           .phone = "2145551212x99", .line2 = "SUITE 5"}))
                                   .text(69, "LEFTOVER").text(96, "GARBAGE")
                                   .bytes();
    // LEFTOVER starts right after the 32-byte city and GARBAGE right after the two-byte state. The
    // postal code 750011234 and the phone with x99 are given longer than the test expects back.
    const Address a = Address::decode(RecordView(address.constData(), address.size()));
    EXPECT_EQ(a.city, QByteArray(32, 'C')) << "a full city stops at its width";
    EXPECT_EQ(a.state, "TX") << "the state takes its two characters only";
    EXPECT_EQ(a.postalCode, "75001");
    EXPECT_EQ(a.phone, "2145551212");
    EXPECT_EQ(a.line2, "SUITE 5");

    // address1 fills all 31 bytes up to the city at 107, with no zero byte between them.
    const QByteArray plan = planRecord({.planId = 4, .address1 = QByteArray(31, 'A'), .city = "DALLAS"});
    const CarrierPlan p = CarrierPlan::decode(RecordView(plan.constData(), plan.size()));
    EXPECT_EQ(p.address1, QByteArray(31, 'A')) << "the first address line never takes the city's first letter";
    EXPECT_EQ(p.city, "DALLAS");

    const QByteArray procedure = procedureRecord({.deleted = 0xFFFF, .claimId = 7, .amount = -250,
                                                  .startTooth = 3, .endToothOrArea = 5, .surfaces = "MOD"});
    // deleted 0xFFFF is expected back as 65535, not -1. toothBytes[0] is the end-tooth byte 5 and
    // the surface letters follow from index 1, so "MOD" puts 'D' at index 3.
    const ProcedureRecord pr = ProcedureRecord::decode(RecordView(procedure.constData(), procedure.size()));
    EXPECT_EQ(pr.deleted, 0xFFFF) << "the live flag of procedures is unsigned";
    EXPECT_EQ(pr.amount, -250);
    EXPECT_EQ(pr.toothBytes[0], 5);
    EXPECT_EQ(pr.toothBytes[1], 'M');
    EXPECT_EQ(pr.toothBytes[3], 'D');
}
