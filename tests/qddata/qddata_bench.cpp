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
#include <ctime>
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
    const std::clock_t cpuStart = std::clock();
    qddata::Extractor({qddata::MarkerFolder(folder.path()), platform::systemClock(), prompter, console}).run();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::cout << "  (" << action.constData() << ": " << seconds << " s, of which processor "
              << double(std::clock() - cpuStart) / CLOCKS_PER_SEC << " s)\n";
    if (!prompter.messages.empty()) std::cerr << "error box: " << prompter.messages[0].text.toStdString() << "\n";
    return seconds;
}

// Reads every column of every row of each statement as text: the anchor.
double plainRead(const QStringList& statements, qint64& rows)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "plain");
    db.setDatabaseName(QString::fromLatin1(qddata::kConnectionString));
    db.open();
    QElapsedTimer timer;
    timer.start();
    rows = 0;
    for (const QString& sql : statements) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql)) std::cerr << "anchor statement failed: " << sql.toStdString() << "\n";
        const int columns = query.record().count();
        while (query.next()) {
            for (int c = 0; c < columns; ++c) query.value(c).toString();
            ++rows;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("plain");
    return seconds;
}

// One set-based read of every row the claim pages need, the same columns
// the extractor reads: claims with their carrier, plan, dentist, patient
// and insured; the treatment lines of the ledger and of the treatment plan
// with their codes; the practice.
const QStringList kAnchorStatements = {
    R"(select c."Submit ID", c."Submission type", c."Total submitted", c."Patient person ID", c."RespPersonID",
              c."Main ins person ID", c."Main Ins Co ID", c."Main Ins Plan ID", c."Billing Dr Emp ID",
              c."Second Ins person ID", c."Main Ins Pat ID", c."Second Ins co ID", c."Second Ins Plan ID",
              c."First visit date", c."Place of service", c."Num of X-rays submit", c."Work related injury",
              c."Descript of work inj", c."Date of work injury", c."Automobile injury", c."Descript of auto inj",
              c."Date of auto injury", c."Other accident", c."Initial proth plcmnt", c."Reason for proth rpl",
              c."Date of prior placmn", c."Ortho treatment", c."Date ortho placed", c."Ortho months remain",
              c."Narrative", c."Pre Authorization no",
              co."Company Name", co."Company Address 1", co."Company Address 2", co."Company City",
              co."Company State", co."Company ZIP", co."PrecedeADACode",
              pl."Employer Name", pl."Employer City", pl."Employer State", pl."Employer ZIP", pl."Group Name",
              pl."Accept assignment", pl."Print sig on file",
              e."SSN", e."Ins form name", e."Fed Tax ID#", e."License #", e."NatlProvID",
              p."Last name", p."First name", p."Mid init", p."LegalName", p."Birthdate", p."Sex", p."Address",
              p."Address 2", p."City", p."State", p."ZIP", p."Home phone", p."Work phone 1", p."Work phone 2",
              p."Daytime phone", pf."Full time Student", pf."School name", pf."School City/State",
              pf."Prim relship to ins",
              i."Last name", i."First name", i."Mid init", i."LegalName", i."Birthdate", i."SSN", i."Sex",
              i."Address", i."Address 2", i."City", i."State", i."ZIP", i."Home phone", i."Work phone 1",
              i."Work phone 2", i."Daytime phone"
       from "Ins Claim Info" c
       left join "Ins Co Info" co on co."Insurance Co ID" = c."Main Ins Co ID"
       left join "Ins Plan Info" pl on pl."Ins Plan ID" = c."Main Ins Plan ID" and pl."Ins Co ID" = c."Main Ins Co ID"
       left join "Employee List" e on e."Employee ID" = c."Billing Dr Emp ID"
       left join "Patient File" pf on pf."Person ID" = c."Patient person ID"
       left join "Person File" p on p."Person ID" = c."Patient person ID"
       left join "Person File" i on i."Person ID" = c."Main ins person ID")",
    R"(select t."Medical Code", t."Description", l."Service date", l."Tooth number", l."Tooth surfaces",
              l."Quadrant", l."Total amount"
       from "Ins Claim Info" c
       inner join "Ledger History" l on l."Prim Submit ID" = c."Submit ID" and l."Patient Persion ID" = c."Patient person ID"
       inner join "Tx Code Defs" t on t."Tx Code ID" = l."Tx Code ID"
       where c."Submission type" <> 2)",
    R"(select t."Medical Code", t."Description", d."Tooth number", d."Tooth surfaces", d."Quadrant", d."Amount"
       from "Ins Claim Info" c
       inner join "Tx Plan Details" d on d."Prim Submit ID" = c."Submit ID"
       inner join "Tx Code Defs" t on t."Tx Code ID" = d."Tx Code ID"
       where c."Submission type" = 2)",
    R"(select "Address 1", "Address 2", "City", "State", "ZIP", "Phone" from "Practice Info" where Name is not null)",
};

// Three claims whose middle initial (a one-character column) holds 100 KB:
// the extractor must not pay for what the page cannot show.
double runLongValues(PracticeDb& db, testing_support::TempFolder& folder)
{
    db.reset();
    db.addStandardClaim();
    db.exec(R"(update "Person File" set "Mid init" = ')" + QString(100 * 1024, 'Q') + "'");
    folder.write("select.txt", "123\r\n123\r\n123\r\n");
    return runExtractor(folder, "c");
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

    qint64 anchorRows = 0;
    const double anchorSeconds = plainRead(kAnchorStatements, anchorRows);

    QByteArray selection;
    for (int i = 1; i <= kClaims; ++i) selection += QByteArray::number(i) + "\r\n";
    folder.write("select.txt", selection);
    const double extractSeconds = runExtractor(folder, "c");
    const auto decoded = testing_support::decodeClaimFile(folder.read("ecsfile.txt"), common::HeaderStyle::Masked);
    std::cout << "claims request (c): " << decoded.pages.size() << " pages decoded, "
              << db.count(R"(select 1 from "Ins Claim Info" where "Claim status" = 2)") << " marked sent, "
              << folder.read("ecsfile.txt").size() << " bytes\n";
    std::cout << "claims request of " << kClaims << " claims: ours " << extractSeconds << " s, anchor (one set-based read, "
              << anchorRows << " rows) " << anchorSeconds << " s, ratio " << extractSeconds / anchorSeconds << "\n";

    const double longValueSeconds = runLongValues(db, folder);
    std::cout << "three claims with a 100 KB value in a one-character column: " << longValueSeconds << " s\n";
    return 0;
}
