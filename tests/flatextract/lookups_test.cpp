// The lookups into the practice data files: live flags, the first match
// wins, the procedure readers go on after their last match, the name and
// carrier tests, and a failed lookup gives an empty record.

#include "flatextract/practice_data.h"
#include "record_builder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace flat;
using namespace flat_testing;

namespace {

class Lookups : public ::testing::Test {
protected:
    PracticeData& open()
    {
        files.writeTo(folder.path());
        // A failed openAll is reported, but the data is returned anyway, so the test goes on.
        EXPECT_TRUE(data.openAll(folder.path()));
        return data;
    }

    testing_support::TempFolder folder;
    PracticeFiles files;
    PracticeData data;
};

} // namespace

TEST_F(Lookups, ReportEntryMustBeLive)
{
    // Id 5 is not live and so is not found; of the two live records with id 6, the first is
    // returned.
    files.reports = {reportRecord({.live = 1, .id = 5, .text = "deleted"}), reportRecord({.id = 6, .text = "six"}),
                     reportRecord({.id = 6, .text = "second six"})};
    open();
    EXPECT_FALSE(data.find_report_entry(5).has_value());
    ASSERT_TRUE(data.find_report_entry(6).has_value());
    EXPECT_EQ(data.find_report_entry(6)->text, "six");
}

TEST_F(Lookups, FirstLivePersonWinsAndAMissGivesTheEmptyRecord)
{
    files.persons = {personRecord({.live = 1, .id = 3, .last = "DELETED"}), personRecord({.id = 3, .last = "FIRST"}),
                     personRecord({.id = 3, .last = "SECOND"}), personRecord({.id = 4, .last = "OTHER", .sex = 2})};
    open();
    EXPECT_EQ(data.read_patient(3).lastName, "FIRST");
    EXPECT_EQ(data.read_patient(4).lastName, "OTHER");
    const Person missing = data.read_patient(99);
    EXPECT_EQ(missing.lastName, "") << "nothing of the person read before";
    // A miss gives default values, here sex 0, even though the read just before returned sex 2.
    EXPECT_EQ(missing.sex, 0);
}

TEST_F(Lookups, EveryReaderGivesTheEmptyRecordOnAMiss)
{
    files.insureds = {insuredRecord({.id = 1, .planId = 8, .signatureFlags = 1})};
    files.addresses = {addressRecord({.id = 1, .line1 = "1 MAIN"})};
    files.employers = {employerRecord({.id = 1, .name = "ACME"})};
    files.providers = {providerRecord({.provId = "DR1", .last = "SMITH"})};
    files.claimInfos = {claimInfoRecord({.id = 1, .placeOfService = 2})};
    files.procedureCodes = {procedureCodeRecord({.code = "02140", .id = 1, .description = "AMALGAM"})};
    open();
    // Read each record once, then ask for one that is not there.
    ASSERT_EQ(data.read_insured(1).planId, 8);
    // After a hit, a miss returns default fields rather than those of the record just read.
    EXPECT_EQ(data.read_insured(2).planId, 0);
    ASSERT_EQ(data.read_address(1).line1, "1 MAIN");
    EXPECT_EQ(data.read_address(2).line1, "");
    ASSERT_EQ(data.read_employer(1).name, "ACME");
    EXPECT_EQ(data.read_employer(2).name, "");
    // Provider ids match without regard to case.
    ASSERT_EQ(data.read_provider("dr1").lastName, "SMITH");
    EXPECT_EQ(data.read_provider("DR2").lastName, "");
    ASSERT_EQ(data.read_claim_info(1).placeOfService, 2);
    EXPECT_EQ(data.read_claim_info(2).placeOfService, 0);
    // The stored code 02140 comes back as D2140.
    ASSERT_EQ(data.read_procedure_code(1).code, "D2140");
    EXPECT_EQ(data.read_procedure_code(2).code, "");
}

TEST_F(Lookups, LiveFlagsAreTestedWhereTheFileHasOne)
{
    files.insureds = {insuredRecord({.live = 1, .id = 1, .planId = 8})};
    // Live flags of 1, -1 and 2 each hide the record, in every file type that has such a flag.
    files.addresses = {addressRecord({.live = -1, .id = 1, .line1 = "GONE"})};
    files.claimInfos = {claimInfoRecord({.live = 2, .id = 1, .placeOfService = 2})};
    files.plans = {planRecord({.live = 1, .planId = 1, .name = "GONE"})};
    open();
    EXPECT_EQ(data.read_insured(1).planId, 0);
    EXPECT_EQ(data.read_address(1).line1, "");
    EXPECT_EQ(data.read_claim_info(1).placeOfService, 0);
    // The carrier lookup also skips a plan that is not live.
    EXPECT_FALSE(data.find_insurance_carrier(1, "Secondary").has_value());
}

TEST_F(Lookups, ProviderNeedsALastNameOfMoreThanTwoCharacters)
{
    // The first record's last name has only two characters, so the lookup passes on to the
    // lower-case id, which matches ignoring case.
    files.providers = {providerRecord({.provId = "AB", .last = "NG"}), providerRecord({.provId = "ab", .last = "LEE"})};
    open();
    EXPECT_EQ(data.read_provider("AB").lastName, "LEE");
}

TEST_F(Lookups, ClaimNeedsThePatientNamedInTheEntryText)
{
    files.persons = {personRecord({.id = 1, .last = "ROE", .first = "RICHARD"}),
                     personRecord({.id = 2, .last = "DOE", .first = "JANE"})};
    files.claims = {claimRecord({.claimId = 100, .patientId = 1, .reportId = 9}),
                    claimRecord({.claimId = 101, .patientId = 2, .reportId = 9}),
                    claimRecord({.claimId = 102, .patientId = 2, .reportId = 9})};
    open();
    struct Case { const char* text; std::optional<qint32> claimId; };
    const Case cases[] = {
        {"Prim Dent(DX) Doe, Jane-ACME", 101},
        {"Prim (x) Doe, Jane) Roe, Richard-ACME", 100},   // any ")" may start the name
        {"Prim Dent(DX) Doe, Janet-ACME", 101},           // compared over the name's length
        {"Prim Dent(DX) Doe, Ja", std::nullopt},          // the text ends too soon
        {"Prim Dent(DX)Doe, Jane", std::nullopt},         // the name starts two after ")"
        {"no paren Doe, Jane", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto claim = data.find_claim_for_report(9, c.text);
        ASSERT_EQ(claim.has_value(), c.claimId.has_value()) << c.text;
        if (claim) {
            EXPECT_EQ(claim->claimId, *c.claimId) << c.text;
        }
    }
    // Report 8 has no claims, so nothing is found.
    EXPECT_FALSE(data.find_claim_for_report(8, "Prim Dent(DX) Doe, Jane").has_value());
}

TEST_F(Lookups, CarrierIsNamedAfterTheDashThatFollowsAComma)
{
    files.plans = {planRecord({.planId = 4, .name = "DELTA-WEST"}), planRecord({.planId = 4, .name = "Acme Dental"}),
                   planRecord({.planId = 5, .name = "rest"})};
    open();
    struct Case { qint32 planId; const char* key; const char* carrier; };
    const Case cases[] = {
        {4, "Prim Dent(DX) Doe, Jane-ACME DENTAL", "Acme Dental"},
        {4, "Prim-Dent(DX) Doe, Jane-delta-west", "DELTA-WEST"},   // a dash before the comma does not count
        {4, "secondary", "DELTA-WEST"},                             // the first live plan with the id
        {5, "Xrest", "rest"},                                       // no comma: from the second character
        {4, "Prim Dent(DX) Doe, Jane-Other", nullptr},
        {6, "Secondary", nullptr},
    };
    for (const Case& c : cases) {
        const auto plan = data.find_insurance_carrier(c.planId, c.key);
        ASSERT_EQ(plan.has_value(), c.carrier != nullptr) << c.key;
        if (plan) {
            EXPECT_EQ(plan->name, c.carrier) << c.key;
        }
    }
}

TEST_F(Lookups, ProcedureReadersGoOnAfterTheirLastMatch)
{
    // Record 2 is deleted, 3 belongs to claim 8, and 4 has no claim but a preauth id of 7. That
    // leaves only 1 and 5 as lines of claim 7.
    files.procedures = {procedureRecord({.procCodeId = 1, .claimId = 7}),
                        procedureRecord({.deleted = 1, .procCodeId = 2, .claimId = 7}),
                        procedureRecord({.procCodeId = 3, .claimId = 8}),
                        procedureRecord({.procCodeId = 4, .preauthId = 7, .claimId = 0}),
                        procedureRecord({.procCodeId = 5, .claimId = 7})};
    open();
    QList<qint32> codes;
    // The first call passes true to start at the beginning of the file. Later calls pass false and
    // resume after the last match until nothing is left.
    for (auto p = data.next_procedure_for_claim(7, true); p; p = data.next_procedure_for_claim(7, false))
        codes << p->procCodeId;
    EXPECT_EQ(codes, (QList<qint32>{1, 5}));
    codes.clear();
    for (auto p = data.next_estimate_procedure_for_claim(7, true); p;
         p = data.next_estimate_procedure_for_claim(7, false))
        codes << p->procCodeId;
    // The estimate reader finds its record by the preauth id.
    EXPECT_EQ(codes, QList<qint32>{4});
    // A first call starts over.
    EXPECT_EQ(data.next_procedure_for_claim(7, true)->procCodeId, 1);
}

TEST_F(Lookups, ClaimNoteFirstMatchingClaimNote)
{
    // Only type 11 notes owned by claim 7 count, and the record with examine=false is passed over.
    // The first remaining match wins.
    files.notes = {noteRecord({.type = 10, .ownerId = 7, .text = "type ten"}),
                   noteRecord({.examine = false, .type = 11, .ownerId = 7, .text = "skipped marker"}),
                   noteRecord({.type = 11, .ownerId = 8, .text = "other claim"}),
                   noteRecord({.type = 11, .ownerId = 7, .text = "the note"}),
                   noteRecord({.type = 11, .ownerId = 7, .text = "later note"})};
    open();
    ASSERT_TRUE(data.read_claim_note(7).has_value());
    EXPECT_EQ(data.read_claim_note(7)->text, "the note");
    // Claim 9 has no note.
    EXPECT_FALSE(data.read_claim_note(9).has_value());
}

TEST_F(Lookups, DamagedNoteRecordsEndTheScanCleanly)
{
    const QByteArray good = noteRecord({.type = 11, .ownerId = 7, .text = "good"});
    struct Case { const char* name; QList<QByteArray> notes; bool found; };
    // In every case that stops the scan, the damaged record comes first, so the good note after it
    // is never reached.
    const Case cases[] = {
        {"total under 10 stops", {noteRecord({.ownerId = 1, .text = "x", .totalLength = 4}), good}, false},
        {"negative total stops", {noteRecord({.ownerId = 1, .text = "x", .totalLength = -20}), good}, false},
        {"text longer than body stops", {noteRecord({.ownerId = 1, .text = "x", .textLength = 5000}), good}, false},
        {"negative text length stops", {noteRecord({.ownerId = 1, .text = "x", .textLength = -1}), good}, false},
        {"record past the file end", {noteRecord({.ownerId = 1, .text = "x", .totalLength = 1 << 30}), good}, false},
        {"skip record of any length", {noteRecord({.examine = false, .text = "y"}), good}, true},
        {"truncated last record", {good.left(14)}, false},
        {"head cut short", {good, QByteArray("\xFA\xFA\x01", 3)}, true},
    };
    for (const Case& c : cases) {
        files.notes = c.notes;
        files.writeTo(folder.path());
        // Each case gets a fresh reader because the files are rewritten between cases.
        PracticeData fresh;
        fresh.openAll(folder.path());
        const auto note = fresh.read_claim_note(7);
        EXPECT_EQ(note.has_value(), c.found) << c.name;
    }
}

TEST_F(Lookups, LongNoteIsReadOnlyAsFarAsThePageShowsIt)
{
    // A body far longer than the old reader's buffer.
    const QByteArray text(70000, 'N');
    files.notes = {noteRecord({.type = 11, .ownerId = 7, .text = text})};
    open();
    const auto note = data.read_claim_note(7);
    ASSERT_TRUE(note.has_value());
    // Of the 70000 bytes of text, only the first 280 are returned.
    EXPECT_EQ(note->text, QByteArray(280, 'N'));
}

TEST_F(Lookups, NoteTextEndsAtItsLengthOrAZeroByte)
{
    QByteArray withZero("AB\0CD", 5);
    files.notes = {noteRecord({.type = 11, .ownerId = 7, .text = "ABCDEF", .textLength = 3}),
                   noteRecord({.type = 11, .ownerId = 8, .text = withZero})};
    open();
    // A text length of 3 cuts ABCDEF to ABC; for claim 8, the zero byte ends the text at AB.
    EXPECT_EQ(data.read_claim_note(7)->text, "ABC");
    EXPECT_EQ(data.read_claim_note(8)->text, "AB");
}

TEST_F(Lookups, LookupsInAnyOrderAnswerWhatAScanFromTheStartFinds)
{
    // Far more records than one read takes in, ids out of order, repeated
    // and deleted: whatever was read before, each answer is the first live
    // match of the file.
    for (int i = 0; i < 3000; ++i) {
        // 7919 shares no factor with 1000, so i from 0 to 2999 hits every id exactly three times.
        const int id = (i * 7919) % 1000;  // every id three times, scattered
        // Every fifth record is not live.
        files.persons << personRecord({.live = i % 5 == 0 ? 1 : 0, .id = id, .last = QByteArray::number(i)});
    }
    // This gives the answer a plain scan would find: the first i with this id that is not a
    // multiple of 5, or empty if there is none.
    const auto firstLive = [&](int id) {
        for (int i = 0; i < 3000; ++i)
            if ((i * 7919) % 1000 == id && i % 5 != 0) return QByteArray::number(i);
        return QByteArray();
    };
    open();
    // The order jumps back and forth and repeats 500 and 0. For ids 0 and 500 all three records
    // fall on multiples of 5, so the expected last name is empty.
    for (int id : {999, 0, 500, 1, 998, 500, 250, 0, 777})
        EXPECT_EQ(data.read_patient(id).lastName, firstLive(id)) << id;
}

TEST_F(Lookups, ProcedureLinesFarApartComeInFileOrder)
{
    QList<qint32> expected;
    for (int i = 0; i < 2000; ++i) {
        // Records 3, 404, 805, 1206 and 1607 belong to claim 7. Record 1607 is deleted, so four
        // lines are expected.
        const bool ours = i % 401 == 3;
        files.procedures << procedureRecord({.deleted = ours && i > 1500 ? 1 : 0, .procCodeId = i,
                                             .claimId = ours ? 7 : 8 + i % 3});
        if (ours && i <= 1500) expected << i;
    }
    open();
    QList<qint32> codes;
    for (auto p = data.next_procedure_for_claim(7, true); p; p = data.next_procedure_for_claim(7, false))
        codes << p->procCodeId;
    EXPECT_EQ(codes, expected);
    EXPECT_FALSE(data.next_procedure_for_claim(7, false).has_value()) << "the end stays the end";
    // Once the reader has reached the end, a resumed call for another claim also finds nothing.
    EXPECT_FALSE(data.next_procedure_for_claim(9, false).has_value()) << "for any claim, until a first call";
    // A first call starts over, and record 1 belongs to claim 9, since 8 + 1 mod 3 is 9.
    EXPECT_EQ(data.next_procedure_for_claim(9, true)->procCodeId, 1);
}
