#include "common/claim_file_decoder.h"
#include "extractor_harness.h"
#include "qddata/claims_request.h"

using common::ClaimPage;
using testing_support::ExtractorTest;

namespace {

class ClaimsRequest : public ExtractorTest {
protected:
    std::vector<ClaimPage> decodedPages()
    {
        const auto decoded = testing_support::decodeClaimFile(folder.read("ecsfile.txt"), common::HeaderStyle::Masked);
        EXPECT_TRUE(decoded.ok) << decoded.error.toStdString();
        return decoded.pages;
    }
};

} // namespace

TEST_F(ClaimsRequest, PageCarriesTheClaimAtItsRowsAndColumns)
{
    db().addStandardClaim();
    run("c", "123\r\n");
    EXPECT_EQ(consoleLines(), QStringList({"Get claims selected", "Encrypted claims"}));
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messageTexts().join("\n").toStdString();
    const auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 1u);
    const ClaimPage& page = pages[0];
    struct Cell {
        int row, column;
        QByteArray text;
    };
    const Cell cells[] = {
        {1, 0, "X"},
        {3, 25, "PA77"},
        {1, 50, "Delta Mutual"},
        {4, 50, "Springfield"},
        {4, 90, "IL 62701"},
        {5, 50, "5 Elm St"},
        {6, 0, "Doe, Jane Q"},
        {7, 0, "05/04/1970"},
        {7, 55, "X"},
        {7, 60, "217-555-0199"},
        {8, 0, "X"},
        {9, 0, "XJ-1001"},
        {9, 16, "Acme Tools"},
        {9, 50, "GRP-5"},
        {9, 74, "X"},
        {10, 0, "Doe, Jane Q"},
        {15, 94, "Peoria, IL 61602"},
        {16, 0, "SIGNATURE ON FILE   03/07/2009"},
        {17, 0, "Dr. Ada Smile DDS"},
        {17, 70, "217-555-0100"},
        {17, 90, "1234567890      12-3456789"},
        {18, 0, "1 Main St"},
        {19, 50, "LIC-42"},
        {19, 68, "02/20/2009  X"},
        {21, 0, "Springfield"},
        {21, 34, "IL    62702"},
        {21, 50, "X       2"},
        {31, 0, "02/20/2009  3     MO"},
        {31, 34, "D2140      Amalgam one surface"},
        {31, 88, "  95.50"},
        {32, 0, "02/21/2009        UR"},
        {32, 34, "D0150      Comprehensive exam"},
        {32, 88, "  50.00"},
        {52, 88, " 145.50"},
        {54, 0, "Tooth fractured"},
        {57, 65, "1 Main St"},
        {59, 50, "03/07/2009"},
        {59, 65, "Springfield"},
        {62, 0, "\f"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(page.text(c.row, c.column, int(c.text.size())), c.text) << c.row << "," << c.column;
    EXPECT_EQ(page.text(33, 0, 140), QByteArray(140, ' '));
    EXPECT_EQ(folder.read("report.zlt"), "Doe, Jane Q|Delta Mutual|02/20/2009| 145.50\r\n");
}

TEST_F(ClaimsRequest, PreEstimateTakesItsLinesFromTheTreatmentPlan)
{
    db().addStandardClaim();
    db().exec(R"(update "Ins Claim Info" set "Submission type" = 2)");
    db().insert("Tx Plan Details", {{"Prim Submit ID", 123}, {"Tx Code ID", 140}, {"Tooth number", "14"},
                                    {"Tooth surfaces", "DO"}, {"Amount", "120"}});
    db().insert("Tx Plan Details", {{"Prim Submit ID", 123}, {"Tx Code ID", 999}, {"Amount", "5"}}); // no code row
    run("c", "123\r\n");
    const auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].at(0, 0), 'X');
    EXPECT_EQ(pages[0].text(31, 0, 20), "            14    DO");
    EXPECT_EQ(pages[0].text(31, 88, 7), " 120.00");
    EXPECT_EQ(pages[0].text(32, 0, 95), QByteArray(95, ' '));
    EXPECT_EQ(folder.read("report.zlt"), "Doe, Jane Q|Delta Mutual|| 145.50\r\n");
}

TEST_F(ClaimsRequest, SecondInsuredCarrierAndPlan)
{
    db().addStandardClaim();
    db().exec(R"(update "Ins Claim Info" set "Second Ins person ID" = 600, "Second Ins co ID" = 11, "Second Ins Plan ID" = 21)");
    db().insert("Person File", {{"Person ID", 600}, {"Last name", "Doe"}, {"First name", "John"}, {"SSN", "123-45-6789"},
                                {"Birthdate", "1968-01-02"}, {"Sex", 0}});
    db().insert("Ins Co Info", {{"Insurance Co ID", 11}, {"Company Name", "Second Carrier"}});
    db().insert("Ins Plan Info", {{"Ins Plan ID", 21}, {"Ins Co ID", 11}, {"Employer Name", "Beta Works"},
                                  {"Group Name", "G2"}, {"Employer City", ""}, {"Employer State", "MO"}});
    run("c", "123\r\n");
    const auto pages = decodedPages();
    ASSERT_EQ(pages.size(), 1u);
    const ClaimPage& page = pages[0];
    EXPECT_EQ(page.at(9, 74), ' ');
    EXPECT_EQ(page.at(9, 83), 'X');
    EXPECT_EQ(page.text(9, 106, 11), "123-45-6789");
    EXPECT_EQ(page.text(9, 124, 2), "G2");
    EXPECT_EQ(page.text(10, 60, 10), "Doe, John ");
    EXPECT_EQ(page.text(12, 60, 10), "01/02/1968");
    EXPECT_EQ(page.at(12, 85), 'X');
    EXPECT_EQ(page.text(12, 94, 14), "Second Carrier");
    EXPECT_EQ(page.text(13, 60, 10), "Beta Works");
    EXPECT_EQ(page.text(13, 94, 4), "MO  ");
}

TEST_F(ClaimsRequest, SelectionLinesDigitsOnlyAndAnEmptyLineEnds)
{
    db().addStandardClaim();
    run("C", "12a3\r\n\r\n456\r\n");
    EXPECT_EQ(decodedPages().size(), 1u);
    EXPECT_FALSE(folder.exists("select.txt"));
    EXPECT_EQ(db().column(R"(select "Claim status" from "Ins Claim Info")"), QStringList({"2"}));
}

TEST_F(ClaimsRequest, EmptySelectionGivesEmptyFiles)
{
    run("c", "");
    EXPECT_TRUE(folder.exists("ecsfile.txt"));
    EXPECT_EQ(folder.read("ecsfile.txt"), "");
    EXPECT_EQ(folder.read("report.zlt"), "");
}

TEST_F(ClaimsRequest, MissingSelectionFile)
{
    run("c");
    EXPECT_EQ(consoleLines(), QStringList({"Get claims selected", "Unable to open select.txt in read only mode"}));
    EXPECT_FALSE(folder.exists("ecsfile.txt"));
    EXPECT_FALSE(folder.exists("actfile.txt"));
}

TEST_F(ClaimsRequest, UnknownClaimEndsWithTheErrorBoxAndHandsOverWhatWasWritten)
{
    db().addStandardClaim();
    run("c", "123\r\n999\r\n123\r\n");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.contains("Main Ins Co ID"));
    EXPECT_EQ(decodedPages().size(), 1u);
    EXPECT_EQ(consoleLines().last(), "Encrypted claims");
    EXPECT_FALSE(folder.exists("select.txt"));
    EXPECT_EQ(folder.read("report.zlt").count('\n'), 1);
}

TEST_F(ClaimsRequest, CancelAfterTheFirstClaim)
{
    db().addStandardClaim();
    folder.write("cancel.txt", "");
    run("c", "123\r\n123\r\n");
    EXPECT_EQ(consoleLines(), QStringList({"Get claims selected", "cancel.txt removed successfully.", "Encrypted claims"}));
    EXPECT_EQ(decodedPages().size(), 1u);
    EXPECT_FALSE(folder.exists("cancel.txt"));
}

TEST_F(ClaimsRequest, OlderClaimFileIsKeptUnderANewName)
{
    db().addStandardClaim();
    folder.write("ECSFILE.TXT", "older claims");
    run("c", "123\r\n");
    const QString kept = "ecsfile-20090307-140509.txt";
    EXPECT_EQ(folder.read(kept), "older claims");
    EXPECT_TRUE(consoleLines().contains("Kept the older ecsfile.txt as " + kept));
    EXPECT_EQ(decodedPages().size(), 1u);
}

TEST_F(ClaimsRequest, HandOverComesAfterReportIsClosedAndCommandIsGone)
{
    db().addStandardClaim();
    folder.write("select.txt", "123\r\n");
    folder.write("actfile.txt", "c");
    bool called = false;
    qddata::runClaimsRequest(context(), [&] {
        called = true;
        EXPECT_EQ(folder.read("report.zlt"), "Doe, Jane Q|Delta Mutual|02/20/2009| 145.50\r\n");
        EXPECT_TRUE(folder.exists("esclaim.txt"));
        EXPECT_FALSE(folder.exists("ecsfile.txt"));
        EXPECT_FALSE(folder.exists("select.txt"));
        QFile::remove(folder.file("actfile.txt"));
    });
    EXPECT_TRUE(called);
    EXPECT_TRUE(folder.exists("ecsfile.txt"));
    EXPECT_FALSE(folder.exists("esclaim.txt"));
    // A command written after the hand-over is the front end's next one.
    folder.write("actfile.txt", "r");
    EXPECT_TRUE(folder.exists("actfile.txt"));
}

