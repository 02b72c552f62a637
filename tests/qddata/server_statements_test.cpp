// What reaches a server engine is SQL it takes: SQLite's planner hint and
// row numbers never leave SQLite. Every statement the server received is
// read back from its own log.

#include "extractor_harness.h"

#include <QRegularExpression>

using testing_support::ExtractorTest;

namespace {

using ServerStatements = ExtractorTest;

TEST_F(ServerStatements, NoStatementOnAServerUsesWhatOnlySqliteTakes)
{
    ASSERT_FALSE(db().isSqlite()) << "run this test with QDDATA_TEST_ENGINE=mariadb";
    // Every kind of statement runs: a claim with a second insured, its
    // secondary claim, a pre-treatment estimate, a claim sent again.
    db().addStandardClaim();
    db().exec(R"(update "Ins Claim Info" set "Second Ins person ID" = 456, "Second Ins co ID" = 10,
                 "Second Ins Plan ID" = 20)");
    db().copyClaim(123, 124);
    db().exec(R"(update "Ledger History" set "Secd Submit ID" = 124)");
    db().copyClaim(123, 125, R"("Submission type" = 2)");
    db().insert("Tx Plan Details", {{"Prim Submit ID", 125}, {"Tx Code ID", 140}, {"Amount", "80"}});
    run("p");
    run("c", "123\r\n124\r\n125\r\n");
    run("c", "123\r\n");
    ASSERT_EQ(db().count(R"(select 1 from "Ins Claim Info" where "Claim status" = 2)"), 3) << errors.str();

    const QString log = db().statementLog();
    const QStringList statements = log.split(QLatin1Char('\n')).filter(QRegularExpression(
        R"(\t(Query|Prepare|Execute)\t)"));
    for (const char* table : {"Ins Claim Info", "Ins Co Info", "Ins Plan Info", "Employee List", "Practice Info",
                              "Patient File", "Person File", "Ledger History", "Tx Plan Details", "Tx Code Defs"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(table), Qt::CaseInsensitive)) << "no statement read " << table;
    for (const QString& statement : statements) {
        EXPECT_FALSE(statement.contains(QStringLiteral("likelihood("), Qt::CaseInsensitive)) << statement.toStdString();
        EXPECT_FALSE(statement.contains(QStringLiteral("rowid"), Qt::CaseInsensitive)) << statement.toStdString();
    }
}

} // namespace
