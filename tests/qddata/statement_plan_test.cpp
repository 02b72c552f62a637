// Every statement the extractor runs, planned on a practice database with
// planner statistics and a large history: none may pass over a table that
// grows with the practice's history. The statements are taken from the
// driver's trace of a real list request and a real claims request.

#include "extractor_harness.h"
#include "practice_indexes.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

using testing_support::ExtractorTest;

namespace {

// What ANALYZE finds in a practice of 20 years: a million ledger entries,
// a few dozen per claim; the second claim key holds 0 in most of them, so
// on average ten thousand share a value.
const char* const kStatistics[][3] = {
    {"Ins Claim Info", "claim_submit", "200000 1"},
    {"Ins Claim Info", "claim_status", "200000 66000"},
    {"Ins Co Info", "carrier_id", "300 1"},
    {"Ins Plan Info", "plan_id", "2000 1"},
    {"Employee List", "employee_id", "40 1"},
    {"Practice Info", nullptr, "1"},
    {"Patient File", "patient_id", "50000 1"},
    {"Person File", "person_id", "60000 1"},
    {"Ledger History", "ledger_prim", "1000000 40"},
    {"Ledger History", "ledger_secd", "1000000 10000"},
    {"Ledger History", "ledger_patient", "1000000 20"},
    {"Ledger History", "ledger_code", "1000000 2000"},
    {"Tx Plan Details", "plan_prim", "300000 20"},
    {"Tx Plan Details", "plan_secd", "300000 3000"},
    {"Tx Plan Details", "plan_code", "300000 600"},
    {"Tx Code Defs", "code_id", "600 1"},
};

// Tables whose rows pile up with every claim, visit and patient.
const QStringList kGrowingTables = {"Ledger History", "Tx Plan Details", "Ins Claim Info", "Patient File",
                                    "Person File"};

// Columns that pick the rows of a claim or a person: a search of a growing
// table by any other (a procedure code) still visits a good part of it.
const QStringList kClaimKeys = {"Submit ID", "Prim Submit ID", "Secd Submit ID", "Person ID", "Patient Persion ID"};

// Whether a plan line visits a growing table from end to end, or by a key
// that many of its rows share.
bool passesOverGrowingTable(const QString& detail)
{
    for (const QString& table : kGrowingTables) {
        if (detail.startsWith(QStringLiteral("SCAN ") + table)) return true;
        if (!detail.startsWith(QStringLiteral("SEARCH ") + table + QLatin1Char(' '))) continue;
        const QString constraint = detail.section(QLatin1Char('('), 1);
        // A row looked up by its own number is one row, not a pass.
        if (constraint.startsWith(QStringLiteral("rowid=?"))) return false;
        return std::none_of(kClaimKeys.begin(), kClaimKeys.end(), [&](const QString& key) {
            return constraint.startsWith(key + QLatin1Char('=')) || constraint.startsWith(key + QLatin1Char('>'))
                   || constraint.startsWith(key + QLatin1Char('<'));
        });
    }
    return false;
}

class StatementPlans : public ExtractorTest {
protected:
    // A claim with a second insured and its secondary claim, a
    // pre-treatment estimate, and as many more claims as a request reads at
    // once, so that the statements read as many claims at once as in a
    // practice's request: every kind of statement runs.
    void addPractice()
    {
        db().addStandardClaim();
        db().exec(R"(update "Ins Claim Info" set "Second Ins person ID" = 456, "Second Ins co ID" = 10,
                     "Second Ins Plan ID" = 20)");
        db().exec(R"(insert into "Ins Claim Info" select * from "Ins Claim Info")");
        db().exec(R"(update "Ins Claim Info" set "Submit ID" = 124 where rowid = (select max(rowid) from "Ins Claim Info"))");
        db().exec(R"(update "Ledger History" set "Secd Submit ID" = 124)");
        db().exec(R"(insert into "Ins Claim Info" select * from "Ins Claim Info" where "Submit ID" = 123)");
        db().exec(R"(update "Ins Claim Info" set "Submit ID" = 125, "Submission type" = 2
                     where rowid = (select max(rowid) from "Ins Claim Info"))");
        db().insert("Tx Plan Details", {{"Prim Submit ID", 125}, {"Tx Code ID", 140}, {"Amount", "80"}});
        db().exec(R"(create temp table copy as select * from "Ins Claim Info" where "Submit ID" = 123)");
        for (int id = 1000; id < 1000 + qddata::kKeysPerSqliteStatement; ++id) {
            db().exec(QStringLiteral(R"(update copy set "Submit ID" = %1)").arg(id));
            db().exec(R"(insert into "Ins Claim Info" select * from copy)");
        }
        db().exec("drop table copy");
    }

    static QByteArray selection()
    {
        QByteArray text = "123\r\n124\r\n125\r\n";
        for (int id = 1000; id < 1000 + qddata::kKeysPerSqliteStatement; ++id) text += QByteArray::number(id) + "\r\n";
        return text;
    }

    // Runs a request with the driver tracing every statement it prepares.
    void runTraced(const QByteArray& action, const QByteArray& selection = {})
    {
        if (!selection.isNull()) folder.write("select.txt", selection);
        folder.write("actfile.txt", action);
        qddata::ExtractorContext traced = context();
        traced.dataSource = QStringLiteral("DRIVER=SQLite3;Database=%1;Timeout=5000;Tracefile=%2")
                                .arg(db().databasePath(), folder.file("trace.log"));
        qddata::Extractor(traced).run();
    }

    // The statements of the trace, each once.
    QStringList tracedStatements() const
    {
        const QString marker = QStringLiteral("-- sqlite3_prepare_v2: ");
        QStringList statements;
        for (const QString& line : QString::fromUtf8(folder.read("trace.log")).split(QLatin1Char('\n')))
            if (line.startsWith(marker) && !statements.contains(line.mid(marker.size())))
                statements << line.mid(marker.size());
        return statements;
    }

    // An empty copy of the practice database's tables with the indexes
    // and the statistics of a large one, reached through the same driver.
    QSqlDatabase analysedDatabase()
    {
        const QString path = folder.file("analysed.db");
        QSqlDatabase analysed = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("analysed"));
        analysed.setDatabaseName(QStringLiteral("DRIVER=SQLite3;Database=%1").arg(path));
        EXPECT_TRUE(analysed.open()) << analysed.lastError().text().toStdString();
        QSqlQuery query(analysed);
        for (const QString& table : db().column(R"(select sql from sqlite_master where type = 'table')"))
            EXPECT_TRUE(query.exec(table)) << query.lastError().text().toStdString();
        for (const char* index : testing_support::kPracticeIndexes) EXPECT_TRUE(query.exec(QString::fromLatin1(index))) << index;
        EXPECT_TRUE(query.exec("ANALYZE"));
        EXPECT_TRUE(query.exec("delete from sqlite_stat1"));
        for (const auto& row : kStatistics) {
            query.prepare("insert into sqlite_stat1 (tbl, idx, stat) values (?, ?, ?)");
            query.addBindValue(QString::fromLatin1(row[0]));
            query.addBindValue(row[1] ? QVariant(QString::fromLatin1(row[1])) : QVariant(QMetaType(QMetaType::QString)));
            query.addBindValue(QString::fromLatin1(row[2]));
            EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        }
        query.finish();
        // The statistics are read as a connection opens.
        analysed.close();
        EXPECT_TRUE(analysed.open());
        return analysed;
    }

    // The plan lines of `sql` that pass over a growing table.
    static QStringList fullScans(QSqlDatabase& analysed, const QString& sql)
    {
        QSqlQuery plan(analysed);
        plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        for (qsizetype i = 0; i < sql.count(QLatin1Char('?')); ++i) plan.addBindValue(1);
        if (!plan.exec())
            return {QStringLiteral("not planned: ") + plan.lastError().text()};
        QStringList scans;
        while (plan.next()) {
            const QString detail = plan.value(3).toString();
            if (passesOverGrowingTable(detail)) scans << detail;
        }
        return scans;
    }
};

TEST_F(StatementPlans, NoStatementPassesOverAGrowingTableOfAnAnalysedDatabase)
{
    addPractice();
    runTraced("p");
    runTraced("c", selection());
    const qsizetype claims = 3 + qddata::kKeysPerSqliteStatement;
    ASSERT_EQ(folder.read("report.zlt").count('\n'), claims) << console.str();
    EXPECT_EQ(db().count(R"(select 1 from "Ins Claim Info" where "Claim status" = 2)"), claims);

    QStringList statements;
    for (const QString& sql : tracedStatements())
        if (!sql.startsWith(QStringLiteral("PRAGMA"), Qt::CaseInsensitive)
            && !sql.startsWith(QStringLiteral("BEGIN"), Qt::CaseInsensitive)
            && !sql.startsWith(QStringLiteral("COMMIT"), Qt::CaseInsensitive))
            statements << sql;
    // The list, the claim rows, patients, persons, carriers, plans, dentists,
    // practice, lines of both kinds and the marks.
    ASSERT_GE(statements.size(), 12) << statements.join(QLatin1Char('\n')).toStdString();

    {
        QSqlDatabase analysed = analysedDatabase();
        for (const QString& sql : statements) {
            // The claim list reads every claim waiting or sent: it is the
            // one statement that passes over the claims.
            const bool isClaimList = sql.contains(QStringLiteral(R"(order by "Submitted date")"));
            QStringList scans = fullScans(analysed, sql);
            if (isClaimList) scans.removeIf([](const QString& line) { return line.contains("Ins Claim Info"); });
            EXPECT_TRUE(scans.isEmpty()) << sql.toStdString() << "\n  " << scans.join("\n  ").toStdString();
        }
        analysed.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("analysed"));
}

} // namespace
