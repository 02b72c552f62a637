/*
 * Checks what a claims request writes back to the practice database: the claim's status, the
 * insurance status of its ledger lines, and a ledger entry recording the sending. Each test seeds
 * a claim with addStandardClaim, changes one column, runs "c" with a select.txt, and reads the
 * tables back through the two helpers. A claim that goes through moves its status and its
 * patient's lines from 1 to 2. A failure anywhere in a claim leaves both at 1 and records no
 * entry.
 */
#include "extractor_harness.h"

using testing_support::ExtractorTest;

namespace {

class WriteBack : public ExtractorTest {
protected:
    // Gives the sending records, which are the ledger rows with a code under 100. rows() joins
    // each row's columns with slashes, so one string compares a whole entry.
    QStringList ledgerEntries()
    {
        return db().rows(R"(select "Tx Code ID", "Entry date", "Service date", "Respons Person ID",
                                   "Producer Employee ID", "Provider Employee ID", "AR Owner Employee ID",
                                   "Trans type", "Patient Persion ID"
                            from "Ledger History" where "Tx Code ID" < 100 order by "Ledger ID")");
    }
    // Gives the insurance status of the procedure lines, which are those with a code above 99, in
    // ledger order.
    QStringList insuranceStatuses()
    {
        return db().column(R"(select "Insurance status" from "Ledger History" where "Tx Code ID" > 99 order by "Ledger ID")");
    }
};

} // namespace

TEST_F(WriteBack, MarksClaimAndLedgerAndRecordsTheSendingOnce)
{
    db().addStandardClaim();
    run("c", "123\r\n");
    EXPECT_EQ(db().column(R"(select "Claim status" from "Ins Claim Info")"), QStringList({"2"}));
    EXPECT_EQ(insuranceStatuses(), QStringList({"2", "2"}));
    EXPECT_EQ(ledgerEntries(), QStringList({"63/2009-03-07/2009-03-07/789/12/12/12/8/456"}));

    // Sending again on the same day, or naming the claim twice in one select.txt, must not add a
    // second entry.
    run("c", "123\r\n"); // sent again the same day
    EXPECT_EQ(ledgerEntries().size(), 1);
    run("c", "123\r\n123\r\n"); // twice in one request
    EXPECT_EQ(ledgerEntries().size(), 1);
}

TEST_F(WriteBack, KindZeroRecordsCode61AndNoDuplicateOnResend)
{
    db().addStandardClaim();
    // Submission type 0 records code 61 instead of 63, and a resend still leaves only one entry.
    db().exec(R"(update "Ins Claim Info" set "Submission type" = 0)");
    run("c", "123\r\n");
    run("c", "123\r\n");
    EXPECT_EQ(ledgerEntries(), QStringList({"61/2009-03-07/2009-03-07/789/12/12/12/8/456"}));
}

TEST_F(WriteBack, PreEstimateGetsNoLedgerEntry)
{
    db().addStandardClaim();
    // With submission type 2 the claim is still marked sent, but no sending entry is written.
    db().exec(R"(update "Ins Claim Info" set "Submission type" = 2)");
    run("c", "123\r\n");
    EXPECT_EQ(db().column(R"(select "Claim status" from "Ins Claim Info")"), QStringList({"2"}));
    EXPECT_TRUE(ledgerEntries().isEmpty());
}

TEST_F(WriteBack, OtherPatientsLinesAreLeftAlone)
{
    db().addStandardClaim();
    // This line of claim 123 belongs to patient 999, not to the claim's patient 456, so it keeps
    // insurance status 1.
    db().insert("Ledger History", {{"Prim Submit ID", 123}, {"Patient Persion ID", 999}, {"Tx Code ID", 140},
                                   {"Insurance status", 1}});
    run("c", "123\r\n");
    EXPECT_EQ(insuranceStatuses(), QStringList({"2", "2", "1"}));
}

// Claims marked together: each marks its own patient's lines only, even
// where a line names the other claim's patient.
TEST_F(WriteBack, ClaimsMarkedTogetherEachMarkOnlyTheirOwnPatientsLines)
{
    db().addStandardClaim();
    db().copyClaim(123, 124, R"("Patient person ID" = 457)");
    db().exec(R"(delete from "Ledger History")");
    // Each pair is (claim, patient). Claim 123's patient is 456 and claim 124's is 457, so only
    // the first and third lines match their claim and become 2.
    const std::pair<int, int> lines[] = {{123, 456}, {123, 457}, {124, 457}, {124, 456}};
    for (const auto& [claim, patient] : lines)
        db().insert("Ledger History", {{"Prim Submit ID", claim}, {"Patient Persion ID", patient},
                                       {"Tx Code ID", 140}, {"Insurance status", 1}});
    run("c", "123\r\n124\r\n");
    EXPECT_EQ(insuranceStatuses(), QStringList({"2", "1", "2", "1"})) << errors.str();
}

TEST_F(WriteBack, AFailingStepUndoesTheWholeClaim)
{
    db().addStandardClaim();
    // A NULL responsible person makes one step of the claim fail. The claim status, the ledger
    // lines and the entry all stay as they were, so no earlier step of that claim is kept.
    db().exec(R"(update "Ins Claim Info" set "RespPersonID" = NULL)");
    run("c", "123\r\n");
    EXPECT_TRUE(errorLines().contains(R"(Claim 123 was not sent: "RespPersonID" "" is not a whole number)"))
        << errors.str();
    EXPECT_EQ(db().column(R"(select "Claim status" from "Ins Claim Info")"), QStringList({"1"}));
    EXPECT_EQ(insuranceStatuses(), QStringList({"1", "1"}));
    EXPECT_TRUE(ledgerEntries().isEmpty());
}

TEST_F(WriteBack, ClaimThatCannotBeWrittenIsNotMarkedSent)
{
    db().addStandardClaim();
    folder.write("select.txt", "123\r\n");
    folder.write("actfile.txt", "c");
    // The claim file refuses every byte (a disk that fills part-way is
    // in the claims request tests): no claim reaches it.
    QFile::link("/dev/full", folder.file("esclaim.txt"));
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    qddata::Extractor(context()).run();
    EXPECT_TRUE(errorLines().join("\n").contains("Unable to write esclaim.txt")) << errors.str();
    EXPECT_EQ(db().column(R"(select "Claim status" from "Ins Claim Info")"), QStringList({"1"}));
    EXPECT_TRUE(ledgerEntries().isEmpty());
}
