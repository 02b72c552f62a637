/*
 * Runs the extractor's claim-list action on a filled test database and checks batch.txt, the
 * console and error lines, the message boxes and complete.txt. Each test inserts rows through the
 * fixture helpers, then calls run with an action letter in either case. 'r' lists unsent ordinary
 * claims after the cut-off date, and 'p' adds pre-estimates. Each line holds the MM/DD/YYYY date,
 * the type label, the patient's name, the carrier in parentheses, then 1 and the Submit ID.
 */
#include "extractor_harness.h"

using testing_support::ExtractorTest;

namespace {

class ClaimList : public ExtractorTest {
protected:
    void addCarrier(int id, const QString& name)
    {
        db().insert("Ins Co Info", {{"Insurance Co ID", id}, {"Company Name", name}});
    }
    // The patient person ID is derived as 400 + id, and the carrier key defaults to 10; pass a
    // null QVariant for a claim with no key.
    void addClaim(int id, const QString& date, int status, int kind, const QString& last, const QString& first,
                  const QVariant& carrier = 10)
    {
        db().insert("Ins Claim Info", {{"Submit ID", id}, {"Submitted date", date}, {"Claim status", status},
                                       {"Submission type", kind}, {"Patient person ID", 400 + id},
                                       {"PatientLName", last}, {"PatientFName", first}, {"Main Ins Co ID", carrier}});
    }
};

} // namespace

TEST_F(ClaimList, ListsUnsentClaimsAfterTheCutOffInDateAndNameOrder)
{
    addCarrier(10, "Delta Mutual");
    addClaim(1, "2004-01-01", 1, 1, "Early", "Edna");   // on the cut-off: never listed
    addClaim(2, "2004-01-02", 1, 1, "Zeta", "Zoe");
    addClaim(3, "2009-03-01", 1, 1, "Doe", "Jane");
    addClaim(4, "2004-01-02", 1, 1, "Able", "Al");
    addClaim(5, "2009-03-01", 2, 1, "Sent", "Sam");     // already sent
    addClaim(6, "2009-03-02", 1, 2, "Estimate", "Eve"); // only for "p"
    addClaim(7, "2009-03-03", 1, 0, "Kind", "Zero");    // neither kind 1 nor 2

    // Same-date claims follow in name order: Able comes before Zeta on 01/02/2004, whatever their
    // insertion order.
    run("r");
    EXPECT_EQ(folder.read("batch.txt"),
              "01/02/2004\tPrim Dent Ins. Able, Al ( Delta Mutual )\t1\t4\r\n"
              "01/02/2004\tPrim Dent Ins. Zeta, Zoe ( Delta Mutual )\t1\t2\r\n"
              "03/01/2009\tPrim Dent Ins. Doe, Jane ( Delta Mutual )\t1\t3\r\n");
    EXPECT_EQ(consoleLines(), QStringList({"Get list of claims", "List of Claims retrieved"}));
    EXPECT_FALSE(folder.exists("batchtmp.txt"));
    EXPECT_FALSE(folder.exists("actfile.txt"));
    EXPECT_TRUE(folder.exists("complete.txt"));

    run("P");
    // Four lines, the pre-estimate included, split into five pieces because of the empty piece
    // after the last line break.
    EXPECT_EQ(folder.read("batch.txt").split('\n').size(), 5);
    // 'Pre-estimate' is padded with blanks to the 14 characters of 'Prim Dent Ins.'.
    EXPECT_TRUE(folder.read("batch.txt").contains("03/02/2009\tPre-estimate   Estimate, Eve ( Delta Mutual )\t1\t6\r\n"));
}

TEST_F(ClaimList, MissingCarrierRowAndSeparatorsInValues)
{
    addClaim(3, "2009-03-01", 1, 1, "Doe\tX", "", 99);
    run("R");
    // Carrier 99 has no row, so the parentheses are empty; the tab in the last name becomes a
    // blank, and the empty first name leaves only the blanks around it.
    EXPECT_EQ(folder.read("batch.txt"), "03/01/2009\tPrim Dent Ins. Doe X,  (  )\t1\t3\r\n");
}

// The list is in Windows-1252: a letter beyond ASCII keeps its byte, a tab or
// line break in any value becomes a blank, a value keeps its first 255
// characters (only SQLite holds more than the column's width).
TEST_F(ClaimList, ValuesReachTheListInWindows1252)
{
    addCarrier(10, QStringLiteral("Mutual\tCarrier R\u00e9"));
    addClaim(3, "2009-03-01", 1, 1, QStringLiteral("M\u00fcller-Cr\u00e8me"), QStringLiteral("Zo\u00eb\r\n"));
    run("r");
    EXPECT_EQ(folder.read("batch.txt"),
              QByteArray("03/01/2009\tPrim Dent Ins. M\xfcller-Cr\xe8me, Zo\xeb   ( Mutual Carrier R\xe9 )\t1\t3\r\n"));
    if (!db().isSqlite()) return;
    db().reset();
    addCarrier(10, "Delta Mutual");
    // Both names are 300 characters long. The last name keeps 255 'L's, and the first name keeps é
    // and 254 'e's, so é counts as one character and is written as one byte.
    addClaim(4, "2009-03-01", 1, 1, QString(300, QLatin1Char('L')), QStringLiteral("\u00e9") + QString(299, QLatin1Char('e')));
    run("r");
    EXPECT_EQ(folder.read("batch.txt"), "03/01/2009\tPrim Dent Ins. " + QByteArray(255, 'L') + ", \xe9" + QByteArray(254, 'e')
                                            + " ( Delta Mutual )\t1\t4\r\n");
}

TEST_F(ClaimList, NoClaimsGiveAnEmptyList)
{
    folder.write("batch.txt", "old list");
    run("r");
    EXPECT_TRUE(folder.exists("batch.txt"));
    // The stale list is replaced by an empty file rather than kept or deleted.
    EXPECT_EQ(folder.read("batch.txt"), "");
}

TEST_F(ClaimList, ClaimWithoutAUsableCarrierKeyIsListedWithoutACarrierName)
{
    addCarrier(10, "Delta Mutual");
    addClaim(3, "2009-03-01", 1, 1, "Doe", "Jane");
    addClaim(4, "2009-03-02", 1, 1, "Roe", "Rick", QVariant());
    // A text in a key column: only SQLite stores one where a number belongs.
    addClaim(5, "2009-03-03", 1, 1, "Poe", "Pat", db().isSqlite() ? QVariant("ten") : QVariant());
    addClaim(6, "2009-03-04", 1, 1, "Moe", "Max");
    run("r");
    // A null or non-numeric carrier key raises no message box; if a box does appear, its text is
    // printed with the failure.
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messageTexts().join("\n").toStdString();
    EXPECT_EQ(folder.read("batch.txt"), "03/01/2009\tPrim Dent Ins. Doe, Jane ( Delta Mutual )\t1\t3\r\n"
                                        "03/02/2009\tPrim Dent Ins. Roe, Rick (  )\t1\t4\r\n"
                                        "03/03/2009\tPrim Dent Ins. Poe, Pat (  )\t1\t5\r\n"
                                        "03/04/2009\tPrim Dent Ins. Moe, Max ( Delta Mutual )\t1\t6\r\n");
    EXPECT_EQ(folder.read("complete.txt"), "Completed Action Successfully\r\n");
}

TEST_F(ClaimList, UnreachableDataSourceShowsTheErrorBoxAndNeverReportsSuccess)
{
    auto ctx = context();
    ctx.dataSource = "NoSuchSource";
    folder.write("actfile.txt", "r");
    // Runs the extractor directly, with the action letter placed in actfile.txt by hand, so the
    // context can name a data source that does not exist.
    qddata::Extractor(ctx).run();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_FALSE(folder.exists("batch.txt"));
    EXPECT_FALSE(folder.exists("batchtmp.txt"));
    EXPECT_EQ(consoleLines(), QStringList({"Get list of claims"}));
    EXPECT_TRUE(errorLines().last().startsWith("Unable to get the list of claims: "));
    EXPECT_TRUE(folder.read("complete.txt").startsWith("Action Failed\r\nUnable to get the list of claims: "));
}

// Names read for many claims at once: each line keeps its own carrier's,
// across every stretch of claims read together, and of two rows of one
// carrier the later stands.
TEST_F(ClaimList, EveryClaimOfALongListNamesItsOwnCarrier)
{
    constexpr int kClaims = 1203;
    for (int carrier = 1; carrier <= 7; ++carrier) addCarrier(carrier, QStringLiteral("Carrier %1").arg(carrier));
    addCarrier(7, "Carrier 7 renamed");
    db().exec("BEGIN");
    for (int id = 1; id <= kClaims; ++id)
        addClaim(id, "2009-03-01", 1, 1, QStringLiteral("N%1").arg(id, 5, 10, QLatin1Char('0')), "F", 1 + id % 8);
    db().exec("COMMIT");
    run("r");
    const QList<QByteArray> lines = folder.read("batch.txt").split('\n');
    ASSERT_EQ(lines.size(), kClaims + 1);
    for (int id = 1; id <= kClaims; ++id) {
        const int carrier = 1 + id % 8;
        // Claim 6 has carrier 7, which has two rows, and shows the later name; claim 7 has carrier
        // 8 and shows empty parentheses.
        const QByteArray name = carrier == 8 ? "" : carrier == 7 ? "Carrier 7 renamed" : "Carrier " + QByteArray::number(carrier);
        EXPECT_TRUE(lines[id - 1].contains("( " + name + " )\t1\t" + QByteArray::number(id) + "\r")) << lines[id - 1].data();
    }
}
