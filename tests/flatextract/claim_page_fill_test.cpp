// The claim page of one report entry, filled from generated data files:
// every block at the rows and columns of the claim form.

#include "flatextract/claim_fill.h"
#include "flatextract/practice_data.h"
#include "practice_fixture.h"
#include "support/temp_folder.h"

#include "common/report_line.h"

#include <gtest/gtest.h>

using namespace flat;
using namespace flat_testing;
using common::ClaimPage;

namespace {

// PageFill fills one claim page per call: a test changes `practice` first, then fill() writes
// those records to the temporary folder, opens them as PracticeData, finds the entry with id
// kEntryId, fills `page` and returns the summary line. The at, marked and blank helpers then read
// cells of `page` by row and column.
class PageFill : public ::testing::Test {
protected:
    // Fills the page of the fixture's report entry.
    QByteArray fill(const QByteArray& entryText = kEntryText)
    {
        // The entry text is set before the files are written, so report.dat carries it;
        // CarrierOrClaimNotFound shows that the name before the dash and the carrier after it
        // decide what is found.
        practice.entry.text = entryText;
        // The files are written on every call, so a test that changes `practice` and fills again,
        // as SecondaryCoverageBlock does, reads the changed records from the same folder.
        practice.files().writeTo(folder.path());
        PracticeData data;
        // EXPECT_TRUE rather than ASSERT_TRUE: an ASSERT cannot stand in a helper that returns a
        // value.
        EXPECT_TRUE(data.openAll(folder.path()));
        const auto entry = data.find_report_entry(kEntryId);
        EXPECT_TRUE(entry.has_value());
        // The summary holds the patient's name, the carrier, the claim date and the total,
        // separated by '|' and ended by CR LF, as the first test shows.
        return common::formatReportLine(fillClaimPage(data, *entry, page));
    }

    // text() gives `length` cells from the column; most tests compare one cell more than the
    // value, a blank, to show where the field ends.
    QByteArray at(int row, int column, int length) const { return page.text(row, column, length); }
    // A box counts as marked only when its cell holds 'X'; a blank or any other byte reads as
    // unmarked.
    bool marked(int row, int column) const { return page.at(row, column) == 'X'; }
    // A field that was never written must still hold spaces, or blank() fails.
    bool blank(int row, int column, int length) const { return at(row, column, length) == QByteArray(length, ' '); }

    testing_support::TempFolder folder;
    PracticeFixture practice;
    ClaimPage page;
};

} // namespace

TEST_F(PageFill, CarrierPatientAndSubscriberBlocks)
{
    EXPECT_EQ(fill(), "DOE, JANE M|ACME DENTAL|09 13 2002|123.45\r\n");
    // An ordinary claim marks row 1 and leaves row 0 blank;
    // PreEstimateHasItsMarkLinesByPreauthIdAndNoDates shows the reverse for an estimate.
    EXPECT_TRUE(marked(1, 0));
    EXPECT_TRUE(blank(0, 0, 1));
    // Carrier.
    EXPECT_EQ(at(1, 50, 12), "ACME DENTAL ");
    EXPECT_EQ(at(2, 50, 9), "PO BOX 1 ");
    EXPECT_EQ(at(3, 50, 12), "CLAIMS DEPT ");
    EXPECT_EQ(at(4, 50, 7), "DALLAS ");
    EXPECT_EQ(at(4, 90, 9), "TX 75201 ");
    // Patient.
    EXPECT_EQ(at(5, 50, 9), "1 ELM ST ");
    EXPECT_EQ(at(6, 0, 12), "DOE, JANE M ");
    EXPECT_EQ(at(6, 50, 6), "APT 2 ");
    EXPECT_EQ(at(6, 80, 6), "PLANO ");
    EXPECT_EQ(at(6, 114, 3), "TX ");
    EXPECT_EQ(at(7, 0, 11), "12/14/1973 ");
    EXPECT_EQ(at(7, 25, 7), "DOEJA0 ");
    EXPECT_TRUE(marked(7, 55));
    EXPECT_FALSE(marked(7, 50));
    EXPECT_EQ(at(7, 60, 14), "(972)555-1234 ");
    EXPECT_EQ(at(7, 94, 6), "75023 ");
    // Of the 13 cells checked, only column 8 holds an X.
    EXPECT_EQ(at(8, 0, 13), "        X    ") << "relationship 3";
    EXPECT_TRUE(blank(8, 60, 80)) << "no claim info and the patient has no employer";
    // Subscriber.
    EXPECT_EQ(at(9, 0, 7), "SUB123 ");
    EXPECT_EQ(at(9, 16, 10), "WIDGET CO ");
    EXPECT_EQ(at(9, 50, 7), "GRP-77 ");
    EXPECT_EQ(at(10, 0, 12), "DOE, JOHN Q ");
    EXPECT_EQ(at(11, 0, 10), "9 OAK AVE ");
    EXPECT_TRUE(blank(12, 0, 45));
    EXPECT_EQ(at(12, 45, 9), "555-1212 ");
    EXPECT_EQ(at(13, 0, 7), "FRISCO ");
    EXPECT_EQ(at(13, 35, 11), "TX   75034 ") << "the state takes its two characters only";
    EXPECT_EQ(at(14, 0, 11), "03/20/1971 ");
    EXPECT_TRUE(marked(14, 28)) << "married";
    EXPECT_TRUE(marked(14, 49)) << "male";
    EXPECT_TRUE(marked(14, 60)) << "subscriber employed";
    EXPECT_EQ(at(15, 60, 10), "WIDGET CO ");
    EXPECT_EQ(at(15, 94, 20), "5 MILL RD, TX 75000 ");
    // Row 16 holds the same signature text and claim date twice, at columns 0 and 60.
    EXPECT_EQ(at(16, 0, 31), "SIGNATURE ON FILE   09/13/2002 ");
    EXPECT_EQ(at(16, 60, 31), "SIGNATURE ON FILE   09/13/2002 ");
    EXPECT_TRUE(marked(9, 74)) << "no secondary coverage";
}

// With no claim info on the claim, the dentist block and the default marks are filled from the
// fixture alone.
TEST_F(PageFill, DentistBlockAndDefaultsWithoutClaimInfo)
{
    fill();
    EXPECT_EQ(at(17, 0, 17), "ALAN B SMITH DDS ");
    EXPECT_EQ(at(17, 70, 14), "(214)555-0000 ");
    EXPECT_EQ(at(17, 90, 8), "NPI1234 ");
    EXPECT_EQ(at(17, 106, 10), "123456789 ") << "the SSN stands in for an empty TIN";
    // Each tuple gives a row, a column and the expected text; the length compared is the text's
    // own, its trailing blank included. Each address, licence, city, state and zip value appears
    // twice: once in rows 18 to 21 and once in rows 57 to 59.
    for (auto [row, column, text] : {std::tuple{18, 0, "100 MAIN "}, {57, 65, "100 MAIN "}, {19, 0, "STE 9 "},
                                     {58, 65, "STE 9 "}, {19, 50, "LIC555 "}, {59, 25, "LIC555 "},
                                     {21, 0, "DALLAS "}, {59, 65, "DALLAS "}, {21, 34, "TX "}, {59, 98, "TX "},
                                     {21, 40, "75202 "}, {59, 101, "75202 "}})
        EXPECT_EQ(at(row, column, int(strlen(text))), text) << row << "," << column;
    // ClaimInfoBoxes checks these five cells again and finds each of them unmarked once the claim
    // has claim info.
    for (auto [row, column] : {std::pair{19, 80}, {21, 65}, {20, 107}, {23, 0}, {23, 80}})
        EXPECT_TRUE(marked(row, column)) << row << "," << column;
    EXPECT_TRUE(blank(19, 68, 10)) << "no box 48 date";
}

TEST_F(PageFill, TreatmentLinesToothSurfacesAndFees)
{
    fill();
    // A line puts its date at column 0, the tooth at column 12 and the surfaces at column 18.
    EXPECT_EQ(at(31, 0, 23), "09/03/2002  3-5   MOD  ");
    // The procedure code starts at column 34 and its description at column 45: the five-character
    // code is followed by six blanks.
    EXPECT_EQ(at(31, 34, 31), "D2140      AMALGAM ONE SURFACE ");
    EXPECT_EQ(at(31, 88, 8), " 123.45 ") << "the fee ends in column 94";
    // The record without a procedure code takes no row, and leaves no date.
    EXPECT_EQ(at(32, 0, 18), "09/05/2002  14-19 ");
    EXPECT_EQ(at(32, 34, 18), "D1110      PROPHY ");
    // Small and negative fees keep their leading zero and their sign: 0.05 and -0.50,
    // right-aligned in the same eight cells.
    EXPECT_EQ(at(32, 88, 8), "   0.05 ");
    EXPECT_EQ(at(33, 0, 15), "09/06/2002  UR ");
    EXPECT_EQ(at(33, 88, 8), "  -0.50 ");
    EXPECT_EQ(at(34, 12, 4), "A-C ");
    EXPECT_EQ(at(35, 12, 3), "36 ");
    // The fixture gives five lines, at rows 31 to 35, so row 36 stays wholly blank.
    EXPECT_TRUE(blank(36, 0, 140));
    // The whole page is searched: the date of the record without a procedure code appears nowhere
    // on it.
    EXPECT_EQ(page.cells().indexOf("09/04/2002"), -1);
    EXPECT_EQ(at(52, 88, 8), " 123.45 ");
    EXPECT_EQ(at(59, 50, 11), "09/13/2002 ");
    // The last row of the page begins with a form feed.
    EXPECT_EQ(page.at(62, 0), '\f');
}

// A claim with 25 procedures fills only rows 31 to 50, the first twenty, and leaves row 51 blank.
TEST_F(PageFill, AtMostTwentyLinesAndTheClaimTotal)
{
    // The fixture's own procedures are dropped, so the claim has these 25 alone.
    practice.procedures.clear();
    for (int i = 0; i < 25; ++i)
        practice.procedures << ProcedureSpec{.date = 110400 + i, .procCodeId = 502, .claimId = kClaimId, .amount = 100};
    fill();
    for (int row = 31; row <= 50; ++row) EXPECT_EQ(at(row, 34, 5), "D1110") << row;
    EXPECT_TRUE(blank(51, 0, 140));
    // The total stays 123.45 although 25 lines of amount 100 are on the claim: it does not follow
    // the lines that are shown.
    EXPECT_EQ(at(52, 88, 7), " 123.45");
}

TEST_F(PageFill, PreEstimateHasItsMarkLinesByPreauthIdAndNoDates)
{
    // With claimId 0, the procedures are tied to the claim only through preauthId.
    for (ProcedureSpec& p : practice.procedures) {
        p.preauthId = kClaimId;
        p.claimId = 0;
    }
    const QByteArray line = fill("Prm PreEst(ED2000) DOE, JANE-ACME DENTAL");
    EXPECT_TRUE(marked(0, 0));
    EXPECT_FALSE(marked(1, 0));
    // An estimate leaves the date cells of its lines blank, while the tooth and the code still
    // fill.
    EXPECT_TRUE(blank(31, 0, 12));
    EXPECT_EQ(at(31, 12, 3), "3-5");
    EXPECT_EQ(at(31, 34, 5), "D2140");
    EXPECT_EQ(line, "DOE, JANE M|ACME DENTAL|09 13 2002|123.45\r\n") << "the claim date stays for estimates";
}

// With claim info record 40 linked from the claim, each of its values shows in its box, and the
// default marks of DentistBlockAndDefaultsWithoutClaimInfo are cleared.
TEST_F(PageFill, ClaimInfoBoxes)
{
    practice.claim.claimInfoId = 40;
    // The subscriber has no employer, so the employer or school at row 8 and the employment marks
    // of row 14 come from the claim info alone.
    practice.subscriber.employerId = 0;
    practice.extraClaimInfos = {claimInfoRecord(
        {.id = 40, .box54Date = 110700, .box48Date = 110600, .workInjury = 1, .workInjuryText = "FELL AT WORK",
         .workInjuryDate = 110800, .accident = 2, .accidentText = "CAR", .accidentDate = 110900, .prosthesis = 2,
         .prosthesisReason = "WORN OUT", .priorPlacement = "01/01/2000", .orthodontics = 1, .orthoMonths = 12,
         .placeOfService = 2, .xrays = 1, .xrayCount = 3, .employerOrSchool = "STATE UNIVERSITY", .statusCode = 5,
         .code = 2, .priorAuthorization = "PA-1", .flag = 1})};
    fill();
    EXPECT_TRUE(marked(2, 0));
    EXPECT_TRUE(marked(3, 0));
    EXPECT_EQ(at(3, 25, 5), "PA-1 ");
    EXPECT_EQ(at(8, 60, 17), "STATE UNIVERSITY ");
    EXPECT_TRUE(marked(14, 80)) << "status 5, subscriber not employed";
    EXPECT_FALSE(marked(14, 60));
    EXPECT_EQ(at(19, 68, 11), "12/22/2002 ");
    EXPECT_TRUE(marked(19, 98));
    EXPECT_TRUE(marked(21, 50));
    EXPECT_EQ(at(21, 58, 2), "3 ");
    EXPECT_TRUE(marked(20, 100));
    EXPECT_EQ(at(22, 80, 11), "04/01/2003 ");
    EXPECT_EQ(at(22, 100, 3), "12 ");
    EXPECT_TRUE(marked(22, 5));
    EXPECT_EQ(at(22, 34, 9), "WORN OUT ");
    EXPECT_EQ(at(22, 54, 11), "01/01/2000 ");
    EXPECT_TRUE(marked(23, 5));
    // The work injury's date and text share row 24 from column 0, and the accident's date and text
    // start at column 60 of the same row.
    EXPECT_EQ(at(24, 0, 26), "07/10/2003  FELL AT WORK  ");
    EXPECT_TRUE(marked(23, 70));
    EXPECT_EQ(at(24, 60, 16), "10/18/2003  CAR ");
    // Beside the five default marks, 19,80 and 22,0 stay unmarked too.
    for (auto [row, column] : {std::pair{21, 65}, {20, 107}, {23, 0}, {23, 80}, {19, 80}, {22, 0}})
        EXPECT_FALSE(marked(row, column)) << row << "," << column;
}

// The patient's secondary insured 22 leads to plan 31 and to person 3. The secondary block then
// fills rows 9 to 13 from column 60, and the mark at 9,77 takes the place of the one at 9,74.
TEST_F(PageFill, SecondaryCoverageBlock)
{
    practice.patient.secondaryInsuredId = 22;
    practice.extraInsureds = {insuredRecord({.id = 22, .planId = 31, .subscriberId = 3, .coverageKind = 1})};
    practice.extraPlans = {planRecord({.planId = 31, .name = "BETA INS", .groupNumber = "G2"})};
    practice.extraPersons = {personRecord({.id = 3, .last = "ROE", .first = "RICH", .sex = 0,
                                           .birthDate = kSubscriberBirth, .employerId = 61})};
    fill();
    EXPECT_TRUE(marked(9, 77));
    EXPECT_FALSE(marked(9, 74));
    EXPECT_TRUE(marked(9, 96)) << "medical coverage";
    EXPECT_EQ(at(9, 106, 3), "G2 ");
    EXPECT_EQ(at(10, 60, 11), "ROE, RICH  ");
    EXPECT_EQ(at(12, 60, 11), "03/20/1971 ");
    EXPECT_TRUE(marked(12, 88));
    EXPECT_EQ(at(12, 94, 9), "BETA INS ");
    EXPECT_EQ(at(13, 60, 10), "WIDGET CO ");
    EXPECT_EQ(at(13, 94, 20), "5 MILL RD, TX 75000 ");

    // Insured 22 still names plan 31, which no longer exists, so the plan name falls back to the
    // not-found text.
    practice.extraPlans.clear();
    fill();
    EXPECT_EQ(at(12, 94, 28), "Insurance Company Not Found ");
}

// A note of type 11 owned by the claim fills row 54 with its first 140 bytes and row 55 with the
// rest. For 152 bytes, that leaves 12 on row 55: eleven 'n' and then the 'E' from byte 151.
TEST_F(PageFill, NoteOnTwoRowsWithBlanksForLineBreaks)
{
    QByteArray text(152, 'n');
    text[100] = '\r';
    text[101] = '\n';
    text[151] = 'E';
    practice.notes = {noteRecord({.type = 11, .ownerId = kClaimId, .text = text})};
    fill();
    QByteArray expected54 = text.left(140);
    // The CR LF at bytes 100 and 101 shows as two blanks.
    expected54[100] = expected54[101] = ' ';
    EXPECT_EQ(at(54, 0, 140), expected54);
    EXPECT_EQ(at(55, 0, 13), QByteArray(11, 'n') + "E ");
}

// The claim's insPartyId 77 names no person.
TEST_F(PageFill, MissingRecordsNeverBorrowAnotherRecord)
{
    // The subscriber named by the claim does not exist: the subscriber
    // block shows nothing of the patient read just before.
    practice.claim.insPartyId = 77;
    fill();
    // Only the separator of the empty last and first names remains, as ", " followed by blanks.
    EXPECT_EQ(at(10, 0, 4), ",   ");
    EXPECT_TRUE(blank(11, 0, 40));
    EXPECT_TRUE(blank(13, 0, 50));
    EXPECT_FALSE(marked(14, 60));
}

// Two fills: in the first, the entry names a carrier that is not there; in the second, it names a
// patient with no claim.
TEST_F(PageFill, CarrierOrClaimNotFound)
{
    EXPECT_EQ(fill("Prim Dent(DX) DOE, JANE-OTHER CO"), "DOE, JANE M|Insurance Company Not Found|09 13 2002|123.45\r\n");
    EXPECT_EQ(at(1, 50, 28), "Insurance Company Not Found ");
    // The carrier's address rows and the group number at row 9 stay blank when the carrier is not
    // found.
    EXPECT_TRUE(blank(2, 50, 40));
    EXPECT_TRUE(blank(4, 50, 50));
    EXPECT_TRUE(blank(9, 50, 20));

    // With no claim, the summary has three empty fields and a total of 0.00.
    EXPECT_EQ(fill("Prim Dent(DX) ROE, JANE-ACME DENTAL"), "|||0.00\r\n");
    // The message starts at column 1. Row 1 is still marked and the patient row stays blank.
    EXPECT_EQ(at(0, 0, 23), " Valid Claim Not Found ");
    EXPECT_TRUE(marked(1, 0));
    EXPECT_TRUE(blank(6, 0, 140));
}
