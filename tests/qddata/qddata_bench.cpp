// Benchmark (run by hand, not a test):
//
//   qddata_bench [CLAIMS] [HISTORY_ROWS] [ENGINE] [ROUNDS]   (defaults 2000, 400000, sqlite, 5)
//
// ENGINE is "sqlite", "mariadb" or "postgresql" (a private server this
// program starts with its stock settings, without a log of its statements).
// The environment variable QDDATA names another qddata program to time (an
// earlier build, say).
//
// Generates an analysed practice database shaped like a practice's:
// CLAIMS waiting claims (a tenth of them pre-treatment estimates, a tenth
// secondary claims, with their own patients, carriers, plans and dentists)
// and a ledger that also holds HISTORY_ROWS entries of earlier years. Then
// starts the built qddata program as the front end does, in a working folder
// with its marker files, for the claim list and for a claims request of
// every claim, and times each whole process. Each anchor is a process too:
// isql on the same data source, reading set-based the rows the request
// needs (the treatment lines by either key column) and, for the claims
// request, writing the same marks set-based (taken back before qddata
// runs, so that it finds the claims waiting). isql writes its rows delimited, not padded,
// and they are thrown away: the anchor does only the work. Anchor and qddata take turns, ROUNDS times
// (after each claims request its marks are taken back); prints the median
// times, their ratio and a digest of what qddata wrote.

#include "common/claim_file_decoder.h"
#include "practice_indexes.h"
#include "qddata/practice_database.h"
#include "server_schema.h"
#include "support/mariadb_server.h"
#include "support/postgres_server.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <iostream>
#include <vector>

namespace {

// What the ODBC data source serves; the schema is the test database's.
const char* const kSchema[] = {
    R"(create table "Ins Claim Info" ("Submit ID" INTEGER, "Claim status" INTEGER, "Submission type" INTEGER,
        "Total submitted" CURRENCY, "Submitted date" DATE, "Patient person ID" INTEGER, "RespPersonID" INTEGER,
        "Main ins person ID" INTEGER, "Main Ins Co ID" INTEGER, "Main Ins Plan ID" INTEGER, "Billing Dr Emp ID" INTEGER,
        "Second Ins person ID" INTEGER, "Main Ins Pat ID" VARCHAR(20), "Second Ins co ID" INTEGER,
        "Second Ins Plan ID" INTEGER, "First visit date" DATE, "Place of service" INTEGER,
        "Num of X-rays submit" INTEGER, "Work related injury" BIT, "Descript of work inj" VARCHAR(60),
        "Date of work injury" DATE, "Automobile injury" BIT, "Descript of auto inj" VARCHAR(60),
        "Date of auto injury" DATE, "Other accident" BIT, "Initial proth plcmnt" BIT,
        "Reason for proth rpl" VARCHAR(60), "Date of prior placmn" DATE, "Ortho treatment" BIT,
        "Date ortho placed" DATE, "Ortho months remain" INTEGER, "Narrative" VARCHAR(255),
        "Pre Authorization no" VARCHAR(20), "PatientLName" VARCHAR(40), "PatientFName" VARCHAR(40)))",
    R"(create table "Ins Co Info" ("Insurance Co ID" INTEGER, "Company Name" VARCHAR(60),
        "Company Address 1" VARCHAR(60), "Company Address 2" VARCHAR(60), "Company City" VARCHAR(40),
        "Company State" VARCHAR(2), "Company ZIP" VARCHAR(10), "PrecedeADACode" BIT))",
    R"(create table "Ins Plan Info" ("Ins Plan ID" INTEGER, "Employer Name" VARCHAR(60), "Employer City" VARCHAR(40),
        "Employer State" VARCHAR(2), "Employer ZIP" VARCHAR(10), "Ins Co ID" INTEGER, "Group Name" VARCHAR(40),
        "Accept assignment" BIT, "Print sig on file" BIT))",
    R"(create table "Employee List" ("Employee ID" INTEGER, "SSN" VARCHAR(11), "Ins form name" VARCHAR(60),
        "Fed Tax ID#" VARCHAR(15), "License #" VARCHAR(15), "NatlProvID" VARCHAR(14)))",
    R"(create table "Practice Info" ("Name" VARCHAR(60), "Address 1" VARCHAR(60), "Address 2" VARCHAR(60),
        "City" VARCHAR(40), "State" VARCHAR(2), "ZIP" VARCHAR(10), "Phone" VARCHAR(13)))",
    R"(create table "Patient File" ("Person ID" INTEGER, "Full time Student" BIT, "School name" VARCHAR(40),
        "School City/State" VARCHAR(60), "Prim relship to ins" INTEGER))",
    R"(create table "Person File" ("Person ID" INTEGER, "Last name" VARCHAR(40), "First name" VARCHAR(40),
        "Mid init" VARCHAR(1), "LegalName" VARCHAR(40), "Address" VARCHAR(60), "Address 2" VARCHAR(60),
        "City" VARCHAR(40), "State" VARCHAR(2), "ZIP" VARCHAR(10), "Birthdate" DATE, "SSN" VARCHAR(11),
        "Sex" INTEGER, "Home phone" VARCHAR(13), "Work phone 1" VARCHAR(13), "Work phone 2" VARCHAR(13),
        "Daytime phone" VARCHAR(13)))",
    R"(create table "Ledger History" ("Ledger ID" INTEGER PRIMARY KEY, "Prim Submit ID" INTEGER,
        "Patient Persion ID" INTEGER, "Tx Code ID" INTEGER, "Service date" DATE, "Tooth number" VARCHAR(4),
        "Tooth surfaces" VARCHAR(8), "Quadrant" VARCHAR(4), "Total amount" CURRENCY, "Respons Person ID" INTEGER,
        "Secd Submit ID" INTEGER, "Insurance status" INTEGER, "Entry date" DATE, "Producer Employee ID" INTEGER,
        "Provider Employee ID" INTEGER, "AR Owner Employee ID" INTEGER, "Trans type" INTEGER))",
    R"(create table "Tx Plan Details" ("Prim Submit ID" INTEGER, "Tx Code ID" INTEGER, "Tooth number" VARCHAR(4),
        "Tooth surfaces" VARCHAR(8), "Quadrant" VARCHAR(4), "Amount" CURRENCY, "Secd Submit ID" INTEGER))",
    R"(create table "Tx Code Defs" ("Tx Code ID" INTEGER, "Medical Code" VARCHAR(20), "Description" VARCHAR(80)))",
};

enum class Engine { Sqlite, MariaDb, Postgres };
Engine engine = Engine::Sqlite;
bool onServer = false;

// The statement as the engine takes it: a stock MariaDB quotes names with
// a backquote.
QString inDialect(const QString& sql)
{
    return engine == Engine::MariaDb ? testing_support::withQuotes(sql, QLatin1Char('`')) : sql;
}

// A text made of the pieces, in the engine's SQL.
QString joined(const QStringList& pieces)
{
    return onServer ? QStringLiteral("CONCAT(%1)").arg(pieces.join(QStringLiteral(", ")))
                    : QLatin1Char('(') + pieces.join(QStringLiteral(" || ")) + QLatin1Char(')');
}

// Rows made by SQL from a counter 1..%1 named i. Claims 1..CLAIMS wait; of
// every ten the 10th is an estimate and the 9th the secondary claim of the
// 8th. Earlier claims are numbered from 1,000,000 on; most earlier ledger
// entries carry no claim at all (0), as payments and uninsured work do.
QStringList generation(qint64 claims, qint64 history)
{
    const QString counter = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ");
    const QString carriers = QString::number(std::max<qint64>(claims / 40, 5));
    const QString patients = QString::number(claims);
    const auto n = [](const char* text) { return QStringLiteral("'%1'").arg(QLatin1String(text)); };
    const auto texts = [&](QString sql) {
        const std::pair<const char*, QStringList> pieces[] = {
            {"%CODE%", {n("D"), engine == Engine::MariaDb  ? QStringLiteral("LPAD(i * 7, 4, '0')")
                               : engine == Engine::Postgres ? QStringLiteral("LPAD((i * 7)::text, 4, '0')")
                                                            : QStringLiteral("substr('0000' || (i * 7), -4)")}},
            {"%PROC%", {n("Procedure "), "i"}}, {"%CARRIER%", {n("Carrier "), "i"}}, {"%POBOX%", {n("PO Box "), "i"}},
            {"%EMPLOYER%", {n("Employer "), "i"}}, {"%GRP%", {n("GRP-"), "i"}}, {"%DR%", {n("Dr. "), "i", n(" DDS")}},
            {"%LIC%", {n("LIC-"), "i"}}, {"%LAST%", {n("Last"), "i"}}, {"%ELM%", {"i", n(" Elm St")}},
            {"%XJ%", {n("XJ-"), "i"}}};
        for (const auto& [mark, parts] : pieces) sql.replace(QLatin1String(mark), joined(parts));
        // A truth is no number there, and a date is written as one.
        sql.replace(QStringLiteral("- (i % 10 = 9)"), QStringLiteral("- case when i % 10 = 9 then 1 else 0 end"));
        if (engine == Engine::Postgres) {
            static const QRegularExpression date(QStringLiteral(R"('(\d{4}-\d\d-\d\d)')"));
            sql.replace(date, QStringLiteral(R"(date '\1')"));
        }
        if (engine != Engine::MariaDb) return sql;
        // The server's whole-number division, and its place for the counter.
        sql.replace(QStringLiteral(" / 3"), QStringLiteral(" DIV 3"));
        static const QRegularExpression parts(QStringLiteral(R"(^(with recursive .*?\) )(insert into "[^"]+"(?: \([^)]*\))?)\s*(select .*)$)"),
                                              QRegularExpression::DotMatchesEverythingOption);
        const auto match = parts.match(sql);
        return match.hasMatch() ? match.captured(2) + QLatin1Char(' ') + match.captured(1) + match.captured(3) : sql;
    };
    QStringList statements = {
        counter.arg(600) + R"(insert into "Tx Code Defs" select i, %CODE%, %PROC% from n)",
        counter.arg(carriers) + R"(insert into "Ins Co Info" select i, %CARRIER%, %POBOX%,
            '', 'Springfield', 'IL', '62701', i % 2 from n)",
        counter.arg(carriers) + R"(insert into "Ins Plan Info" select i * 10 + j.v, %EMPLOYER%, 'Peoria',
            'IL', '61602', i, %GRP%, 1, 1 from n, (select 1 as v union all select 2) j)",
        counter.arg(40) + R"(insert into "Employee List" select i, '111-22-3333', %DR%, '12-3456789',
            %LIC%, '1234567890' from n)",
        R"(insert into "Practice Info" values ('Smile Dental', '1 Main St', 'Floor 2', 'Springfield', 'IL', '62702',
            '217-555-0100'))",
        counter.arg(patients) + R"(insert into "Patient File" select 100000 + i, 0, '', '', 1 from n)",
        counter.arg(patients) + R"(insert into "Person File" select 100000 + i, %LAST%, 'First', 'Q', '',
            %ELM%, '', 'Springfield', 'IL', '62703', '1970-05-04', '999-88-7777', i % 2,
            '217-555-0199', '', '', '' from n)",
        counter.arg(history) + QStringLiteral(R"(insert into "Ledger History" ("Prim Submit ID", "Patient Persion ID",
            "Tx Code ID", "Service date", "Total amount", "Secd Submit ID", "Insurance status", "Entry date")
            select case when i % 3 = 0 then 1000000 + i / 3 else 0 end, 100001 + i % %1, 1 + i % 600, '2005-01-01',
            40, 0, 2, '2005-01-01' from n)").arg(patients),
        // A secondary claim is the patient's of the claim before it.
        counter.arg(claims) + QStringLiteral(R"(insert into "Ins Claim Info" select i, 1,
            case when i % 10 = 0 then 2 else 1 end, 145.5, '2009-03-01', 100000 + i - (i % 10 = 9),
            100000 + i - (i % 10 = 9), 100000 + i - (i % 10 = 9), 1 + i % %1, (1 + i % %1) * 10 + 1, 1 + i % 40,
            case when i % 10 = 8 then 100000 + i + 1 else 0 end, %XJ%,
            case when i % 10 = 8 then 1 + (i + 1) % %1 else 0 end, case when i % 10 = 8 then (1 + (i + 1) % %1) * 10 + 2 else 0 end,
            '2009-02-20', 0, 2, 0, '', NULL, 0, '', NULL, 0, 1, '', NULL, 0, NULL, 0, 'Generated claim', 'PA77',
            %LAST%, 'First' from n)").arg(carriers),
        // Three lines per claim; those of the 8th of ten also belong to the 9th.
        counter.arg(claims * 3) + R"(insert into "Ledger History" ("Prim Submit ID", "Patient Persion ID",
            "Tx Code ID", "Service date", "Tooth number", "Tooth surfaces", "Total amount", "Secd Submit ID",
            "Insurance status", "Entry date")
            select (i + 2) / 3, 100000 + (i + 2) / 3, 1 + i % 600, '2009-02-20', '3', 'MO', 72.75,
            case when ((i + 2) / 3) % 10 = 8 then (i + 2) / 3 + 1 else 0 end, 1, '2009-02-20' from n
            where ((i + 2) / 3) % 10 not in (0, 9))",
        counter.arg(claims) + R"(insert into "Tx Plan Details" select i, 1 + i % 600, '14', 'DO', '', 120, NULL from n
            where i % 10 = 0)",
    };
    for (QString& sql : statements) sql = texts(sql);
    return statements;
}

// Every row the claim pages need, read set-based with one statement per
// kind of row: the claims with their carrier, plan, dentist, patient and
// insured persons, and the treatment lines of the ledger and of the plan,
// each found by either of its claim keys as the request's statement does.
const char* const kClaimsAnchor[] = {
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
              i."Work phone 2", i."Daytime phone",
              s."Last name", s."First name", s."Mid init", s."LegalName", s."Birthdate", s."SSN", s."Sex",
              sco."Company Name", spl."Employer Name", spl."Employer City", spl."Employer State",
              spl."Employer ZIP", spl."Group Name"
       from "Ins Claim Info" c
       left join "Ins Co Info" co on co."Insurance Co ID" = c."Main Ins Co ID"
       left join "Ins Plan Info" pl on pl."Ins Plan ID" = c."Main Ins Plan ID" and pl."Ins Co ID" = c."Main Ins Co ID"
       left join "Employee List" e on e."Employee ID" = c."Billing Dr Emp ID"
       left join "Patient File" pf on pf."Person ID" = c."Patient person ID"
       left join "Person File" p on p."Person ID" = c."Patient person ID"
       left join "Person File" i on i."Person ID" = c."Main ins person ID"
       left join "Person File" s on s."Person ID" = c."Second Ins person ID"
       left join "Ins Co Info" sco on sco."Insurance Co ID" = c."Second Ins co ID"
       left join "Ins Plan Info" spl on spl."Ins Plan ID" = c."Second Ins Plan ID" and spl."Ins Co ID" = c."Second Ins co ID"
       where c."Claim status" = 1)",
    // Lines by either claim key: a join through each key's index.
    R"(select t."Medical Code", t."Description", l."Service date", l."Tooth number", l."Tooth surfaces",
              l."Quadrant", l."Total amount", l."Patient Persion ID"
       from "Ins Claim Info" c %JOIN% "Ledger History" l on l."Prim Submit ID" = c."Submit ID"
       inner join "Tx Code Defs" t on t."Tx Code ID" = l."Tx Code ID"
       where c."Claim status" = 1 and c."Submission type" <> 2
       union all
       select t."Medical Code", t."Description", l."Service date", l."Tooth number", l."Tooth surfaces",
              l."Quadrant", l."Total amount", l."Patient Persion ID"
       from "Ins Claim Info" c %JOIN% "Ledger History" l on l."Secd Submit ID" = c."Submit ID"
       inner join "Tx Code Defs" t on t."Tx Code ID" = l."Tx Code ID"
       where c."Claim status" = 1 and c."Submission type" <> 2)",
    R"(select t."Medical Code", t."Description", d."Tooth number", d."Tooth surfaces", d."Quadrant", d."Amount"
       from "Ins Claim Info" c %JOIN% "Tx Plan Details" d on d."Prim Submit ID" = c."Submit ID"
       inner join "Tx Code Defs" t on t."Tx Code ID" = d."Tx Code ID"
       where c."Claim status" = 1 and c."Submission type" = 2
       union all
       select t."Medical Code", t."Description", d."Tooth number", d."Tooth surfaces", d."Quadrant", d."Amount"
       from "Ins Claim Info" c %JOIN% "Tx Plan Details" d on d."Secd Submit ID" = c."Submit ID"
       inner join "Tx Code Defs" t on t."Tx Code ID" = d."Tx Code ID"
       where c."Claim status" = 1 and c."Submission type" = 2)",
    R"(select "Address 1", "Address 2", "City", "State", "ZIP", "Phone" from "Practice Info" where "Name" is not null)",
};

// The claim list's rows with their carrier names, read set-based.
const char* const kListAnchor[] = {
    R"(select c."Submit ID", c."Submitted date", c."Submission type", c."Patient person ID", c."Claim status",
              c."PatientLName", c."PatientFName", co."Company Name"
       from "Ins Claim Info" c left join "Ins Co Info" co on co."Insurance Co ID" = c."Main Ins Co ID"
       where (c."Submitted date" > '2004-01-01') and (c."Claim status" = 1 or c."Claim status" = 2)
         and (c."Submission type" = 1 or c."Submission type" = 2)
       order by c."Submitted date", c."PatientLName", c."PatientFName")",
};

void check(bool ok, const QSqlQuery& query, const QString& what)
{
    if (ok) return;
    std::cerr << what.toStdString() << ": " << query.lastError().text().toStdString() << "\n";
    std::exit(2);
}

QSqlDatabase openDataSource()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"));
    db.setDatabaseName(QString::fromLatin1(qddata::kDataSource));
    if (!db.open()) {
        std::cerr << "cannot open the data source: " << db.lastError().text().toStdString() << "\n";
        std::exit(2);
    }
    return db;
}

void generate(qint64 claims, qint64 history)
{
    QSqlDatabase db = openDataSource();
    QSqlQuery query(db);
    for (const char* table : kSchema) {
        const QString sql = inDialect(onServer ? testing_support::serverTable(QString::fromLatin1(table),
                                                                              engine == Engine::Postgres)
                                               : QString::fromLatin1(table));
        check(query.exec(sql), query, sql);
    }
    if (engine == Engine::MariaDb)
        check(query.exec("set max_recursive_iterations = 4294967295"), query, "recursion");
    check(query.exec("BEGIN"), query, "BEGIN");
    for (const QString& sql : generation(claims, history)) check(query.exec(inDialect(sql)), query, sql);
    check(query.exec("COMMIT"), query, "COMMIT");
    for (const char* index : testing_support::kPracticeIndexes)
        check(query.exec(inDialect(QString::fromLatin1(index))), query, index);
    if (engine != Engine::MariaDb) check(query.exec("ANALYZE"), query, "ANALYZE");
    for (const char* table : {"Ins Claim Info", "Ins Co Info", "Ins Plan Info", "Employee List", "Practice Info",
                              "Patient File", "Person File", "Ledger History", "Tx Plan Details", "Tx Code Defs"})
        if (engine == Engine::MariaDb)
            check(query.exec(inDialect(QStringLiteral("analyze table \"%1\"").arg(QLatin1String(table)))), query,
                  table);
}

// The marks the claims request writes, set-based: the ledger lines'
// insurance status, one sending entry per claim (not for an estimate), the
// claims' status.
QStringList marksAnchor()
{
    // The ledger lines of the claims' own patients, through the claim key's
    // index: each engine's form of an update joined with another table.
    const QString lines = engine == Engine::MariaDb
        ? QStringLiteral(R"(update "Ledger History" l inner join "Ins Claim Info" c on l."Prim Submit ID" = c."Submit ID"
              and l."Patient Persion ID" = c."Patient person ID" set l."Insurance status" = 2
              where l."Tx Code ID" > 99 and c."Claim status" = 1)")
        : QStringLiteral(R"(update "Ledger History" set "Insurance status" = 2 from "Ins Claim Info" c
              where "Ledger History"."Prim Submit ID" = c."Submit ID"
              and "Ledger History"."Patient Persion ID" = c."Patient person ID"
              and "Ledger History"."Tx Code ID" > 99 and c."Claim status" = 1)");
    return {lines, QStringLiteral(R"(insert into "Ledger History" ("Respons Person ID", "Patient Persion ID", "Entry date",
       "Service date", "Tx Code ID", "Producer Employee ID", "Provider Employee ID", "AR Owner Employee ID",
       "Trans type", "Prim Submit ID")
       select "RespPersonID", "Patient person ID", '2009-03-07', '2009-03-07',
              case when "Submission type" = 0 then 61 else 63 end, "Billing Dr Emp ID", "Billing Dr Emp ID",
              "Billing Dr Emp ID", 8, "Submit ID"
       from "Ins Claim Info" where "Claim status" = 1 and "Submission type" <> 2)"),
            QStringLiteral(R"(update "Ins Claim Info" set "Claim status" = 2 where "Claim status" = 1)")};
}

// isql's input for an anchor: one statement a line.
QByteArray anchorInput(const QString& which)
{
    QStringList lines;
    const auto add = [&](const char* sql) { lines << QString::fromLatin1(sql).simplified(); };
    if (which == QStringLiteral("claims")) {
        // The claims drive the lines through the lines' key indexes, in
        // each engine's words for a fixed join order.
        for (const char* sql : kClaimsAnchor)
            lines << QString::fromLatin1(sql)
                         .replace(QStringLiteral("%JOIN%"), engine == Engine::MariaDb  ? QStringLiteral("straight_join")
                                                            : engine == Engine::Postgres ? QStringLiteral("inner join")
                                                                                         : QStringLiteral("cross join"))
                         .simplified();
        // Written and committed, as qddata does; taken back before qddata runs.
        for (const QString& sql : marksAnchor()) lines << sql.simplified();
    } else {
        for (const char* sql : kListAnchor) add(sql);
    }
    return inDialect(lines.join(QLatin1Char('\n'))).toUtf8() + '\n';
}

struct Timed {
    double seconds = 0;
    QByteArray output;
};

QString qddataProgram()
{
    return qEnvironmentVariable("QDDATA", QStringLiteral(ZELT_PROGRAM_DIR "/qddata"));
}

// `discardOutput`: what the program writes goes to /dev/null, unread.
Timed timedProcess(const QString& program, const QStringList& arguments, const QString& folder,
                   const QByteArray& input = {}, bool discardOutput = false)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    if (discardOutput) process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::cerr << program.toStdString() << " failed\n";
        std::exit(2);
    }
    return {timer.nsecsElapsed() / 1e9, process.readAllStandardOutput()};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::cerr << "cannot write " << path.toStdString() << "\n";
        std::exit(2);
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What qddata wrote for a request, as one digest, to see that two builds
// (QDDATA) give the same bytes: a claim file by its pages, for its row
// order changes with the clock.
QByteArray digestOf(const QString& folder, const QStringList& files)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const QString& name : files) {
        const QByteArray bytes = readFile(folder + QLatin1Char('/') + name);
        if (name != QStringLiteral("ecsfile.txt")) {
            hash.addData(bytes);
            continue;
        }
        const auto decoded = testing_support::decodeClaimFile(bytes, common::HeaderStyle::Masked);
        hash.addData(decoded.ok ? QByteArray("pages") : QByteArray("undecodable"));
        for (const common::ClaimPage& page : decoded.pages) hash.addData(page.cells());
    }
    return hash.result().toHex();
}

// Puts back what a claims request of claims 1..`claims` changed: its
// sending entries, its lines' insurance status and the claims' status (the
// generated lines were all waiting, and no other entry is of type 8).
void takeBackMarks(qint64 claims)
{
    {
        QSqlDatabase db = openDataSource();
        QSqlQuery query(db);
        const QString upTo = QString::number(claims);
        check(query.exec(inDialect(R"(delete from "Ledger History" where "Trans type" = 8)")), query, "sending entries");
        check(query.exec(inDialect(QStringLiteral(R"(update "Ledger History" set "Insurance status" = 1
                  where "Prim Submit ID" between 1 and %1)").arg(upTo))), query, "lines");
        check(query.exec(inDialect(QStringLiteral(R"(update "Ins Claim Info" set "Claim status" = 1 where "Submit ID" <= %1)")
                             .arg(upTo))), query, "claims");
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Figures {
    std::vector<double> ours;
    std::vector<double> anchor;
    QSet<QByteArray> digests;
};

// One run of the anchor, then one of qddata for `action` in the working
// folder (the claims request marks what it sent; so does the anchor, whose
// marks `afterAnchor` takes back).
void runPair(Figures& figures, const QString& folder, const QByteArray& action, const QString& anchor,
             const QStringList& outputs, const std::function<void()>& afterAnchor = {})
{
    const Timed theirs = timedProcess(QStringLiteral("isql"),
                                      {QStringLiteral("-b"), QStringLiteral("-d\t"), QStringLiteral("MyData")}, folder,
                                      anchorInput(anchor), true);
    figures.anchor.push_back(theirs.seconds);
    if (afterAnchor) afterAnchor();
    writeFile(folder + QStringLiteral("/actfile.txt"), action);
    figures.ours.push_back(timedProcess(qddataProgram(), {}, folder).seconds);
    figures.digests.insert(digestOf(folder, outputs));
}

void print(const char* what, const Figures& figures)
{
    const double ours = median(figures.ours);
    const double anchor = median(figures.anchor);
    std::cout << what << ": ours " << ours << " s, isql anchor (set-based, delimited, discarded) " << anchor << " s, ratio " << ours / anchor << " (medians of " << figures.ours.size()
              << " interleaved runs; output digest";
    for (const QByteArray& digest : figures.digests) std::cout << ' ' << digest.constData();
    std::cout << ")\n  each run, ours / anchor:";
    for (std::size_t i = 0; i < figures.ours.size(); ++i) std::cout << ' ' << figures.ours[i] << " / " << figures.anchor[i];
    std::cout << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 claims = args.size() > 1 ? args[1].toLongLong() : 2000;
    const qint64 history = args.size() > 2 ? args[2].toLongLong() : 400000;
    const QString engineName = args.size() > 3 ? args[3] : QStringLiteral("sqlite");
    engine = engineName == QStringLiteral("mariadb")      ? Engine::MariaDb
             : engineName == QStringLiteral("postgresql") ? Engine::Postgres
                                                          : Engine::Sqlite;
    onServer = engine != Engine::Sqlite;
    const int rounds = args.size() > 4 ? args[4].toInt() : 5;
    if (claims < 10 || history < 0 || (!onServer && engineName != QStringLiteral("sqlite")) || rounds < 1) {
        std::cerr << "usage: qddata_bench [CLAIMS (10 or more)] [HISTORY_ROWS] [sqlite|mariadb|postgresql]"
                     " [ROUNDS (5)]\n";
        return 2;
    }

    QTemporaryDir dir;
    const QString folder = dir.path();
    QString source = QStringLiteral("Driver=SQLite3\nDatabase=%1/practice.db\nTimeout=5000\n").arg(folder);
    if (onServer) {
        QString why;
        testing_support::DatabaseServer* server =
            engine == Engine::MariaDb
                ? static_cast<testing_support::DatabaseServer*>(testing_support::MariaDbServer::instance(&why, false))
                : testing_support::PostgresServer::instance(&why);
        source = server ? server->dataSource(QStringLiteral("bench"), &why) : QString();
        if (source.isEmpty()) {
            std::cerr << why.toStdString() << "\n";
            return 2;
        }
    }
    writeFile(folder + QStringLiteral("/odbc.ini"), "[MyData]\n" + source.toLocal8Bit());
    qputenv("ODBCINI", QFile::encodeName(folder + QStringLiteral("/odbc.ini")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer timer;
    timer.start();
    generate(claims, history);
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    std::cout << "generated " << claims << " claims and " << history << " earlier ledger entries, analysed, in "
              << timer.elapsed() / 1000.0 << " s\n";

    QByteArray selection;
    for (qint64 i = 1; i <= claims; ++i) selection += QByteArray::number(i) + "\r\n";
    const QStringList claimOutputs{QStringLiteral("ecsfile.txt"), QStringLiteral("report.zlt")};
    Figures list;
    Figures request;
    QByteArray report;
    for (int round = 0; round < rounds; ++round) {
        runPair(list, folder, "p", QStringLiteral("list"), {QStringLiteral("batch.txt")});
        // The request takes its selection away, as the front end expects.
        writeFile(folder + QStringLiteral("/select.txt"), selection);
        runPair(request, folder, "c", QStringLiteral("claims"), claimOutputs, [claims] { takeBackMarks(claims); });
        report = readFile(folder + QStringLiteral("/report.zlt"));
        if (report.count('\n') != claims) break;
        takeBackMarks(claims);
        for (const QString& name : claimOutputs + QStringList{QStringLiteral("complete.txt")})
            QFile::remove(folder + QLatin1Char('/') + name);
    }
    print("claim list (p)", list);
    print("claims request (c)", request);
    std::cout << "  " << report.count('\n') << " claims reported\n";
    // A request that failed is fast: its time is no figure.
    if (report.count('\n') != claims) {
        std::cerr << "qddata did not send every claim: the figures above do not count\n";
        return 1;
    }

    // Three claims whose patients' middle initial (a one-character column)
    // holds 100 KB: the extractor must not pay for what the page cannot show.
    // They wait to be sent again, and the answer before was taken away, as
    // the claim picker takes it.
    {
        QSqlDatabase db = openDataSource();
        QSqlQuery query(db);
        check(query.exec(inDialect(QStringLiteral(R"(update "Person File" set "Mid init" = '%1' where "Person ID" <= 100003)")
                             .arg(QString(100 * 1024, QLatin1Char('Q'))))),
              query, "long values");
        check(query.exec(inDialect(QStringLiteral(R"(update "Ins Claim Info" set "Claim status" = 1 where "Submit ID" <= 3)"))),
              query, "claims to send again");
    }
    QFile::remove(folder + QStringLiteral("/ecsfile.txt"));
    QFile::remove(folder + QStringLiteral("/report.zlt"));
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    writeFile(folder + QStringLiteral("/select.txt"), "1\r\n2\r\n3\r\n");
    writeFile(folder + QStringLiteral("/actfile.txt"), "c");
    const Timed longValues = timedProcess(qddataProgram(), {}, folder);
    const QByteArray longReport = readFile(folder + QStringLiteral("/report.zlt"));
    std::cout << "three claims with a 100 KB value in a one-character column: " << longValues.seconds << " s, "
              << longReport.count('\n') << " claims reported\n";
    return 0;
}
