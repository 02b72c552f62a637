// Benchmark (run by hand, not a test): generates a practice database of
// 10,000 claims in SQLite, lists them and extracts them all through the
// ODBC data source, and compares with the same rows read by plain queries.
#include "common/claim_file_decoder.h"
#include "practice_db_fixture.h"
#include "qddata/extractor.h"
#include "support/fake_prompter.h"
#include "support/temp_folder.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <iostream>
#include <sstream>

namespace {

constexpr int kClaims = 10000;

using testing_support::PracticeDb;

void generate(PracticeDb& db)
{
    db.addStandardClaim();
    db.exec(R"(delete from "Ins Claim Info")");
    db.exec(R"(delete from "Ledger History")");
    db.exec("BEGIN");
    for (int i = 1; i <= kClaims; ++i) {
        const int person = 100000 + i;
        db.insert("Ins Claim Info", {{"Submit ID", i}, {"Claim status", 1}, {"Submission type", i % 10 == 0 ? 2 : 1},
                                     {"Total submitted", "145.5"}, {"Submitted date", "2009-03-01"},
                                     {"Patient person ID", person}, {"RespPersonID", person},
                                     {"Main ins person ID", person}, {"Main Ins Co ID", 10}, {"Main Ins Plan ID", 20},
                                     {"Billing Dr Emp ID", 12}, {"Second Ins person ID", 0},
                                     {"Narrative", "Generated claim"}, {"PatientLName", QString("Last%1").arg(i)},
                                     {"PatientFName", "First"}});
        db.insert("Patient File", {{"Person ID", person}, {"Full time Student", 0}, {"Prim relship to ins", 1}});
        db.insert("Person File", {{"Person ID", person}, {"Last name", QString("Last%1").arg(i)},
                                  {"First name", "First"}, {"Birthdate", "1970-05-04"}, {"Sex", i % 2}});
        for (int line = 0; line < 2; ++line)
            db.insert("Ledger History", {{"Prim Submit ID", i}, {"Patient Persion ID", person},
                                         {"Tx Code ID", line == 0 ? 140 : 150}, {"Service date", "2009-02-20"},
                                         {"Total amount", "72.75"}, {"Insurance status", 1}});
        if (i % 10 == 0)
            db.insert("Tx Plan Details", {{"Prim Submit ID", i}, {"Tx Code ID", 140}, {"Amount", "120"}});
    }
    db.exec("COMMIT");
    for (const char* index : {R"(create index if not exists claim_id on "Ins Claim Info" ("Submit ID"))",
                              R"(create index if not exists person_id on "Person File" ("Person ID"))",
                              R"(create index if not exists patient_id on "Patient File" ("Person ID"))",
                              R"(create index if not exists ledger_claim on "Ledger History" ("Prim Submit ID"))",
                              R"(create index if not exists ledger_second on "Ledger History" ("Secd Submit ID"))",
                              R"(create index if not exists plan_claim on "Tx Plan Details" ("Prim Submit ID"))"})
        db.exec(index);
}

double runExtractor(testing_support::TempFolder& folder, const QByteArray& action)
{
    testing_support::FakePrompter prompter;
    std::ostringstream console;
    folder.write("actfile.txt", action);
    QElapsedTimer timer;
    timer.start();
    qddata::Extractor({qddata::MarkerFolder(folder.path()), platform::systemClock(), prompter, console}).run();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!prompter.messages.empty()) std::cerr << "error box: " << prompter.messages[0].text.toStdString() << "\n";
    return seconds;
}

// Reads every column of every row of `sql` as text, as a plain reader would.
std::pair<double, qint64> plainRead(const QString& sql)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "plain");
    db.setDatabaseName(QString::fromLatin1(qddata::kConnectionString));
    db.open();
    QElapsedTimer timer;
    timer.start();
    qint64 rows = 0;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.exec(sql);
        while (query.next()) {
            const int columns = query.record().count();
            for (int c = 0; c < columns; ++c) query.value(c).toString();
            ++rows;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("plain");
    return {seconds, rows};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PracticeDb& db = PracticeDb::instance();
    db.reset();
    QElapsedTimer timer;
    timer.start();
    generate(db);
    std::cout << "generated " << kClaims << " claims in " << timer.elapsed() / 1000.0 << " s\n";

    testing_support::TempFolder folder;
    const double listSeconds = runExtractor(folder, "p");
    std::cout << "list request (p): " << listSeconds << " s, " << folder.read("batch.txt").count('\n') << " lines\n";

    QByteArray selection;
    for (int i = 1; i <= kClaims; ++i) selection += QByteArray::number(i) + "\r\n";
    folder.write("select.txt", selection);
    const double extractSeconds = runExtractor(folder, "c");
    const auto decoded = testing_support::decodeClaimFile(folder.read("ecsfile.txt"), common::HeaderStyle::Masked);
    std::cout << "claims request (c): " << extractSeconds << " s, " << decoded.pages.size() << " pages decoded, "
              << db.count(R"(select 1 from "Ins Claim Info" where "Claim status" = 2)") << " marked sent, "
              << folder.read("ecsfile.txt").size() << " bytes\n";

    const auto [listPlain, listRows] = plainRead(
        R"(select * from "Ins Claim Info" inner join "Ins Co Info" on "Ins Claim Info"."Main Ins Co ID" = "Ins Co Info"."Insurance Co ID")");
    std::cout << "plain query, claims with carrier: " << listPlain << " s, " << listRows << " rows\n";
    const auto [claimPlain, claimRows] = plainRead(
        R"(select * from "Ins Claim Info" c inner join "Patient File" pf on pf."Person ID" = c."Patient person ID" )"
        R"(inner join "Person File" p on p."Person ID" = c."Patient person ID" )"
        R"(inner join "Ledger History" l on l."Prim Submit ID" = c."Submit ID" )"
        R"(inner join "Tx Code Defs" t on t."Tx Code ID" = l."Tx Code ID")");
    std::cout << "plain query, claims with patient and ledger lines: " << claimPlain << " s, " << claimRows << " rows\n";
    return 0;
}
