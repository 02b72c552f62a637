/*
 * Builds one practice database per test process and the helpers the tests use to fill and query
 * it. The constructor picks SQLite in a temporary folder, or the server engine named by
 * QDDATA_TEST_ENGINE. It writes an odbc.ini holding the data source section, points ODBCINI at it,
 * opens a Qt ODBC connection registered under kConnection, and drops and recreates every table
 * from kSchema. Every helper then runs through that one connection, and its SQL passes through
 * inDialect so double-quoted names suit the engine. Failures throw std::runtime_error carrying the
 * statement and the driver's error text, which is why tests call available() before instance().
 */
#include "practice_db_fixture.h"

#include <clocale>

#include "qddata/practice_database.h"
#include "server_schema.h"
#include "support/database_server.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <stdexcept>

namespace testing_support {

namespace {

// Name the fixture's QSqlDatabase is registered under. db() looks the connection up by this name,
// and allowOneConnectionMore registers its trial connections under other names so this one is
// never replaced.
const char* const kConnection = "practice-fixture";

// The tables and columns the extractor's statements use, names with their
// blanks as the practice database spells them.
const char* const kSchema[] = {
    R"(create table "Ins Claim Info" ("Submit ID" INTEGER, "Claim status" INTEGER, "Submission type" INTEGER,
        "Total submitted" CURRENCY, "Submitted date" DATE, "Patient person ID" INTEGER, "RespPersonID" INTEGER,
        "Main ins person ID" INTEGER, "Main Ins Co ID" INTEGER, "Main Ins Plan ID" INTEGER, "Billing Dr Emp ID" INTEGER,
        "Second Ins person ID" INTEGER, "Related submit ID" INTEGER, "Main Rel to patient" INTEGER,
        "Main Ins Pat ID" VARCHAR(20), "Second rel to patien" INTEGER, "Second desc of rel" VARCHAR(20),
        "Second Ins co ID" INTEGER, "Second Ins Plan ID" INTEGER, "Second Ins Pat ID" VARCHAR(20),
        "First visit date" DATE, "Place of service" INTEGER, "Num of X-rays submit" INTEGER,
        "Work related injury" BIT, "Descript of work inj" VARCHAR(60), "Date of work injury" DATE,
        "Automobile injury" BIT, "Descript of auto inj" VARCHAR(60), "Date of auto injury" DATE,
        "Other accident" BIT, "Descript of other" VARCHAR(60), "Date of other injury" DATE,
        "Initial proth plcmnt" BIT, "Reason for proth rpl" VARCHAR(60), "Date of prior placmn" DATE,
        "Ortho treatment" BIT, "Date ortho placed" DATE, "Ortho months remain" INTEGER, "Narrative" VARCHAR(255),
        "Adtnl narrative ID" INTEGER, "Pre Authorization no" VARCHAR(20), "Tracking number" VARCHAR(20),
        "Dont print sig" BIT, "PatientLName" VARCHAR(40), "PatientFName" VARCHAR(40), "AutoInjuryState" VARCHAR(2),
        "NumOfOralImages" INTEGER, "NumOfModels" INTEGER, "SubmittedClaim" BIT, "InpatientAdminDate" DATE,
        "InpatientDischargeDa" DATE))",
    R"(create table "Ins Co Info" ("Insurance Co ID" INTEGER, "Company Name" VARCHAR(60),
        "Company Address 1" VARCHAR(60), "Company Address 2" VARCHAR(60), "Company City" VARCHAR(40),
        "Company State" VARCHAR(2), "Company ZIP" VARCHAR(10), "Elect Claims ID" VARCHAR(10),
        "EC filing name" VARCHAR(40), "Group num required" BIT, "Track EC as paper" BIT, "Form file name" VARCHAR(40),
        "User type ID" INTEGER, "Inactive" BIT, "PrecedeADACode" BIT, "xADACodeChar" VARCHAR(1),
        "PrintDocSigOnFile" BIT, "LastUpdated" DATE, "FeeSched" INTEGER))",
    R"(create table "Ins Plan Info" ("Ins Plan ID" INTEGER, "Employer Name" VARCHAR(60),
        "Employer Address" VARCHAR(60), "Employer Address 2" VARCHAR(60), "Employer City" VARCHAR(40),
        "Employer State" VARCHAR(2), "Employer ZIP" VARCHAR(10), "Ins Co Name" VARCHAR(60), "Ins Co ID" INTEGER,
        "Group Name" VARCHAR(40), "Accept assignment" BIT, "Print sig on file" BIT, "FeeSched" INTEGER,
        "Inactive" BIT, "IsMedicalInsurance" BIT))",
    R"(create table "Employee List" ("Employee ID" INTEGER, "SSN" VARCHAR(11), "Ins form name" VARCHAR(60),
        "Fed Tax ID#" VARCHAR(15), "State tax ID#" VARCHAR(15), "License #" VARCHAR(15),
        "Elect claims DOS nam" VARCHAR(40), "Medicaid #" VARCHAR(15), "NatlProvID" VARCHAR(14)))",
    R"(create table "Practice Info" ("Name" VARCHAR(60), "Address 1" VARCHAR(60), "Address 2" VARCHAR(60),
        "City" VARCHAR(40), "State" VARCHAR(2), "ZIP" VARCHAR(10), "Phone" VARCHAR(13)))",
    R"(create table "Patient File" ("Person ID" INTEGER, "Full time Student" BIT, "School name" VARCHAR(40),
        "School City/State" VARCHAR(60), "Primary Ins Pat ID" VARCHAR(20), "Prim relship to ins" INTEGER,
        "Prim Desc of other" VARCHAR(20), "Second Ins Pat ID" VARCHAR(20), "Secnd relship to ins" INTEGER,
        "Secnd Desc of other" VARCHAR(20)))",
    R"(create table "Person File" ("Person ID" INTEGER, "Last name" VARCHAR(40), "First name" VARCHAR(40),
        "Mid init" VARCHAR(1), "LegalName" VARCHAR(40), "JrSr" VARCHAR(4), "Address" VARCHAR(60),
        "Address 2" VARCHAR(60), "City" VARCHAR(40), "State" VARCHAR(2), "ZIP" VARCHAR(10), "Birthdate" DATE,
        "SSN" VARCHAR(11), "Sex" INTEGER, "Home phone" VARCHAR(13), "Work phone 1" VARCHAR(13),
        "Work phone 2" VARCHAR(13), "Daytime phone" VARCHAR(13)))",
    R"(create table "Ledger History" ("Ledger ID" INTEGER PRIMARY KEY, "Prim Submit ID" INTEGER,
        "Patient Persion ID" INTEGER, "Tx Code ID" INTEGER, "Service date" DATE, "Tooth number" VARCHAR(4),
        "Tooth surfaces" VARCHAR(8), "Quadrant" VARCHAR(4), "Total amount" CURRENCY, "Respons Person ID" INTEGER,
        "Secd Submit ID" INTEGER, "Prim Est ins pay" CURRENCY, "Prim Actual ins pay" CURRENCY,
        "Secd Est ins pay" CURRENCY, "Secd Actual ins pay" CURRENCY, "Insurance status" INTEGER, "Entry date" DATE,
        "Producer Employee ID" INTEGER, "Provider Employee ID" INTEGER, "AR Owner Employee ID" INTEGER,
        "Trans type" INTEGER))",
    R"(create table "Tx Plan Details" ("Prim Submit ID" INTEGER, "Tx Code ID" INTEGER, "Tooth number" VARCHAR(4),
        "Tooth surfaces" VARCHAR(8), "Quadrant" VARCHAR(4), "Amount" CURRENCY, "Secd Submit ID" INTEGER,
        "Prim Est ins pay" CURRENCY, "Prim Actual ins pay" CURRENCY, "Secd Est ins pay" CURRENCY,
        "Secd Actual ins pay" CURRENCY))",
    R"(create table "Tx Code Defs" ("Tx Code ID" INTEGER, "Medical Code" VARCHAR(20), "Description" VARCHAR(80)))",
};

// The kSchema tables by bare name. The constructor drops each before creating them, reset()
// empties each, and analyse() visits each on MariaDB.
const char* const kTables[] = {"Ins Claim Info", "Ins Co Info",     "Ins Plan Info",   "Employee List",
                               "Practice Info",  "Patient File",    "Person File",     "Ledger History",
                               "Tx Plan Details", "Tx Code Defs"};

// An unset or empty variable selects sqlite. The value is lowercased, so "MariaDB" and "mariadb"
// choose the same engine.
QString engineName()
{
    const QString engine = qEnvironmentVariable("QDDATA_TEST_ENGINE");
    return engine.isEmpty() ? QStringLiteral("sqlite") : engine.toLower();
}

bool onSqlite()
{
    return engineName() == QStringLiteral("sqlite");
}

// Any name other than these two yields Sqlite.
PracticeDb::Engine engineOf(const QString& name)
{
    if (name == QStringLiteral("mariadb")) return PracticeDb::Engine::MariaDb;
    if (name == QStringLiteral("postgresql")) return PracticeDb::Engine::Postgres;
    return PracticeDb::Engine::Sqlite;
}

// A test table as the engine declares it.
QString tableFor(PracticeDb::Engine engine, const QString& sql)
{
    // SQLite takes the kSchema text as written. A server gets it rewritten by serverTable, whose
    // second argument is true only for PostgreSQL.
    return engine == PracticeDb::Engine::Sqlite ? sql : serverTable(sql, engine == PracticeDb::Engine::Postgres);
}

// The message puts the failing statement (or other label) before the driver's error text, so a
// failed test shows which statement broke.
void check(bool ok, const QSqlQuery& query, const QString& what)
{
    if (!ok) throw std::runtime_error((what + QStringLiteral(": ") + query.lastError().text()).toStdString());
}

} // namespace

// Function-local static: it is built on the first call. If the constructor throws, the object
// counts as not built, and the next call tries again.
PracticeDb& PracticeDb::instance()
{
    static PracticeDb db;
    return db;
}

bool PracticeDb::available(QString* why)
{
    // SQLite needs no server, so it is always available.
    if (onSqlite()) return true;
    // The server and its database, once per test program.
    static QString failure;
    // The lambda runs once per process as a static initialiser, so an unreachable server is asked
    // only once. Later calls return the same stored failure text without retrying.
    static const bool reachable = [] {
        DatabaseServer* server = DatabaseServer::forEngine(engineName(), &failure);
        return server && !server->dataSource(QStringLiteral("practice"), &failure).isEmpty();
    }();
    // `why` is written only when the engine is unreachable.
    if (!reachable) *why = failure;
    return reachable;
}

PracticeDb::PracticeDb() : engine_(engineOf(engineName()))
{
    // Static, so the folder lives for the whole process and holds both odbc.ini and the SQLite
    // file. It is removed when the program exits.
    static QTemporaryDir dir;
    folder_ = dir.path();
    databasePath_ = folder_ + QStringLiteral("/practice.db");
    QString source = QStringLiteral("Driver=SQLite3\nDatabase=%1\nTimeout=5000\n").arg(databasePath_);
    // On a server, DatabaseServer supplies the data source lines. An empty result means failure,
    // with the reason left in `why`.
    if (!isSqlite()) {
        QString why;
        DatabaseServer* server = DatabaseServer::forEngine(engineName(), &why);
        source = server ? server->dataSource(QStringLiteral("practice"), &why) : QString();
        if (source.isEmpty()) throw std::runtime_error(why.toStdString());
    }
    const QString ini = folder_ + QStringLiteral("/odbc.ini");
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write odbc.ini");
    // The section header followed by the engine's key=value lines makes the file's one data
    // source.
    file.write("[MyData]\n" + source.toLocal8Bit());
    file.close();
    // Set before the connection below opens, since the driver manager reads this file when a
    // connection is first made.
    qputenv("ODBCINI", ini.toLocal8Bit());

    // The fixture writes text through the same driver manager as qddata, but
    // leaves the numbers' locale as the environment has it, for qddata to mend.
    const QByteArray numbers = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale's returned text can be overwritten by the next call, so the name was copied into a
    // QByteArray before this call. It is used to put LC_NUMERIC back afterwards.
    qddata::useUtf8AndPlainNumbersWithTheDrivers();
    std::setlocale(LC_NUMERIC, numbers.constData());
    // Registered under kConnection, so db() and every helper reuse this connection instead of
    // opening new ones.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QString::fromLatin1(kConnection));
    db.setDatabaseName(QString::fromLatin1(qddata::kDataSource));
    if (!db.open()) throw std::runtime_error(("cannot open the test database: " + db.lastError().text()).toStdString());
    // A server database outlives the process, so tables left by an earlier run are dropped first.
    // The result of each drop is ignored, and a failed drop then shows up when the create below
    // fails.
    for (const char* table : kTables) {
        QSqlQuery drop(db);
        drop.exec(inDialect(QStringLiteral("drop table if exists \"%1\"").arg(QLatin1String(table))));
    }
    // Each create goes through exec, so the first failing statement throws with its text.
    for (const char* statement : kSchema) exec(tableFor(engine_, QString::fromLatin1(statement)));
}

void PracticeDb::allowOneConnectionMore(bool limited)
{
    QString why;
    DatabaseServer* server = DatabaseServer::forEngine(engineName(), &why);
    // PostgreSQL counts the test's own connection; MariaDB counts only the
    // connections made once its account has a limit.
    const int count = !limited ? 0 : engine_ == Engine::MariaDb ? 1 : 2;
    if (!server || !server->limitConnections(count, &why))
        throw std::runtime_error("cannot limit the connections: " + why.toStdString());
    // With the limit lifted there is nothing to probe.
    if (!limited) return;
    // Each call registers a fresh named connection and tries to open it. The local QSqlDatabase
    // handle is gone when the lambda returns, so removeDatabase below finds no handle still in
    // use.
    const auto opens = [](const QString& name) {
        QSqlDatabase extra = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        extra.setDatabaseName(QString::fromLatin1(qddata::kDataSource));
        return extra.open();
    };
    // The first connection stays open while the second is tried, so the second tests the limit: it
    // must fail while the first succeeds.
    const bool first = opens(QStringLiteral("limit-first"));
    const bool second = opens(QStringLiteral("limit-second"));
    // Removing the two connections closes them, so the connection slots are free again for the
    // tests.
    QSqlDatabase::removeDatabase(QStringLiteral("limit-first"));
    QSqlDatabase::removeDatabase(QStringLiteral("limit-second"));
    if (!first || second) throw std::runtime_error("the server does not hold the user to one connection more");
}

// SQLite has no statement log, so it yields an empty string, as does a server that cannot be
// found.
QString PracticeDb::statementLog() const
{
    QString why;
    const DatabaseServer* server = isSqlite() ? nullptr : DatabaseServer::forEngine(engineName(), &why);
    return server ? server->statementLog() : QString();
}

// A stock MariaDB takes a backquote around names; the double quotes of a
// text literal stay.
QString PracticeDb::inDialect(const QString& sql) const
{
    // SQLite and PostgreSQL take double-quoted names as written.
    return engine_ == Engine::MariaDb ? withQuotes(sql, QLatin1Char('`')) : sql;
}

void PracticeDb::changeColumnType(const QString& table, const QString& column, const QString& type)
{
    // SQLite is left untouched: neither branch runs for it.
    if (engine_ == Engine::Postgres)
        exec(QStringLiteral(R"(alter table "%1" alter column "%2" type %3)").arg(table, column, type));
    else if (engine_ == Engine::MariaDb)
        exec(QStringLiteral(R"(alter table "%1" modify "%2" %3)").arg(table, column, type));
}

// Returns a handle to the connection the constructor opened; no new connection is made.
QSqlDatabase PracticeDb::db() const
{
    return QSqlDatabase::database(QString::fromLatin1(kConnection));
}

void PracticeDb::exec(const QString& sql)
{
    QSqlQuery query(db());
    // Every statement is quoted for the engine first, and any failure throws with the statement
    // text.
    check(query.exec(inDialect(sql)), query, sql);
}

// Only the rows go; tables, indexes and any refuseUpdatesOf trigger stay.
void PracticeDb::reset()
{
    for (const char* table : kTables) exec(QStringLiteral("delete from \"%1\"").arg(QLatin1String(table)));
}

// The values are the tests' own, written into the statement: a bound text
// would reach a server with the NUL that Qt's driver counts.
QString PracticeDb::literal(const QVariant& value) const
{
    // A null variant of any type becomes the SQL keyword NULL, unquoted.
    if (value.isNull()) return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    // Numbers go in bare. Numeric text such as "145.5" is a string and is therefore quoted, as
    // '145.5'.
    case QMetaType::Double: return value.toString();
    default: break;
    }
    QString text = value.toString();
    // A single quote is doubled: O'Neil becomes 'O''Neil'.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    // MariaDB reads a backslash in a literal as an escape by default, so each one is doubled to
    // keep it as text.
    if (engine_ == Engine::MariaDb) text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

void PracticeDb::insert(const QString& table, const QVariantMap& values)
{
    QStringList names;
    QStringList literals;
    // QVariantMap iterates in key order, so the columns are listed alphabetically, and names and
    // literals stay paired by position.
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << QLatin1Char('"') + it.key() + QLatin1Char('"');
        literals << literal(it.value());
    }
    exec(QStringLiteral("insert into \"%1\" (%2) values (%3)").arg(table, names.join(", "), literals.join(", ")));
}

// Each row's values are read by position in select order. A null value becomes empty text, so a
// row with a null middle value reads like "1//x".
QStringList PracticeDb::rows(const QString& sql)
{
    QSqlQuery query(db());
    check(query.exec(inDialect(sql)), query, sql);
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) values << query.value(i).toString();
        rows << values.join(QLatin1Char('/'));
    }
    return rows;
}

void PracticeDb::copyClaim(int from, qint64 to, const QString& changes)
{
    // The row is copied through a temporary table, so every column travels without being named. If
    // `from` has no row, nothing is inserted.
    exec(QStringLiteral(R"(create temporary table claim_copy as select * from "Ins Claim Info" where "Submit ID" = %1)")
             .arg(from));
    // With to = 124 and changes `"Claim status" = 2`, this runs: update claim_copy set "Submit ID"
    // = 124, "Claim status" = 2.
    exec(QStringLiteral(R"(update claim_copy set "Submit ID" = %1%2)")
             .arg(to)
             .arg(changes.isEmpty() ? QString() : QStringLiteral(", ") + changes));
    exec(R"(insert into "Ins Claim Info" select * from claim_copy)");
    exec("drop table claim_copy");
}

void PracticeDb::copyClaims(int from, qint64 first, qint64 last, const std::function<QString(qint64)>& changes)
{
    QSqlDatabase connection = db();
    // All copies go in one transaction, so a server commits once rather than once per claim.
    connection.transaction();
    exec(QStringLiteral(R"(create temporary table claim_copy as select * from "Ins Claim Info" where "Submit ID" = %1)")
             .arg(from));
    for (qint64 to = first; to <= last; ++to) {
        // Skipped so the range never adds a second row with the original's ID. For example, from =
        // 2, first = 1 and last = 3 add claims 1 and 3.
        if (to == from) continue;
        const QString change = changes(to);
        // The same copied row is updated in place each time, so a column changed for one ID keeps
        // that value in later copies unless their own `changes` set it again.
        exec(QStringLiteral(R"(update claim_copy set "Submit ID" = %1%2)")
                 .arg(to)
                 .arg(change.isEmpty() ? QString() : QStringLiteral(", ") + change));
        exec(R"(insert into "Ins Claim Info" select * from claim_copy)");
    }
    exec("drop table claim_copy");
    connection.commit();
}

void PracticeDb::analyse()
{
    // SQLite and PostgreSQL gather statistics for all tables with one ANALYZE.
    if (engine_ != Engine::MariaDb) {
        exec("ANALYZE");
        return;
    }
    // MariaDB analyses one table per statement. Its analyze returns a result set, so it goes
    // through column(), whose rows are read and dropped.
    for (const char* table : kTables) column(QStringLiteral("analyze table \"%1\"").arg(QLatin1String(table)));
}

void PracticeDb::dropIndex(const QString& name, const QString& table)
{
    // MariaDB needs the table named to drop an index; the other engines name the index alone.
    exec(engine_ == Engine::MariaDb ? QStringLiteral("drop index if exists %1 on \"%2\"").arg(name, table)
                                    : QStringLiteral("drop index if exists %1").arg(name));
}

void PracticeDb::refuseUpdatesOf(int submitId)
{
    if (engine_ == Engine::Postgres) {
        // PostgreSQL needs a trigger function first. Raising an exception inside it rejects the
        // update whose new "Submit ID" equals the ID written into its text.
        exec(QStringLiteral(R"(create function refuse_update() returns trigger language plpgsql as $$
                               begin if new."Submit ID" = %1 then raise exception 'claim is locked'; end if;
                               return new; end $$)")
                 .arg(submitId));
        exec(R"(create trigger refuse_update before update on "Ins Claim Info" for each row
                execute function refuse_update())");
        return;
    }
    // SQLite's WHEN clause and MariaDB's SIGNAL both abort only updates whose new "Submit ID"
    // matches, so updates of other claims still succeed.
    exec(isSqlite() ? QStringLiteral(R"(create trigger refuse_update before update on "Ins Claim Info"
                                     when new."Submit ID" = %1 begin select raise(abort, 'claim is locked'); end)")
                       .arg(submitId)
                 : QStringLiteral(R"(create trigger refuse_update before update on "Ins Claim Info" for each row
                                     begin if new."Submit ID" = %1 then
                                     signal sqlstate '45000' set message_text = 'claim is locked'; end if; end)")
                       .arg(submitId));
}

void PracticeDb::allowUpdates()
{
    if (engine_ != Engine::Postgres) {
        // SQLite and MariaDB drop the trigger by name alone. Dropping it when it does not exist
        // throws.
        exec("drop trigger refuse_update");
        return;
    }
    // PostgreSQL names the trigger's table and drops the trigger before the function it calls.
    exec(R"(drop trigger refuse_update on "Ins Claim Info")");
    exec("drop function refuse_update");
}

// Only the first column of each row is kept. A null becomes empty text.
QStringList PracticeDb::column(const QString& sql)
{
    QSqlQuery query(db());
    check(query.exec(inDialect(sql)), query, sql);
    QStringList values;
    while (query.next()) values << query.value(0).toString();
    return values;
}

int PracticeDb::count(const QString& sql)
{
    // Counts the rows the statement returns, not a value in them: "select count(*) from ..."
    // always gives 1.
    return int(column(sql).size());
}

void PracticeDb::addStandardClaim()
{
    // Total submitted 145.5 equals the two ledger lines added below, 95.5 + 50.
    insert("Ins Claim Info", {{"Submit ID", 123}, {"Claim status", 1}, {"Submission type", 1},
                              {"Total submitted", "145.5"}, {"Submitted date", "2009-03-01"},
                              {"Patient person ID", 456}, {"RespPersonID", 789}, {"Main ins person ID", 456},
                              {"Main Ins Co ID", 10}, {"Main Ins Plan ID", 20}, {"Billing Dr Emp ID", 12},
                              {"Second Ins person ID", 0}, {"Main Ins Pat ID", "XJ-1001"},
                              {"First visit date", "2009-02-20"}, {"Place of service", 0},
                              {"Num of X-rays submit", 2}, {"Work related injury", 0}, {"Automobile injury", 0},
                              {"Other accident", 0}, {"Initial proth plcmnt", 1}, {"Ortho treatment", 0},
                              {"Narrative", "Tooth fractured"}, {"Pre Authorization no", "PA77"},
                              {"PatientLName", "Doe"}, {"PatientFName", "Jane"}});
    insert("Ins Co Info", {{"Insurance Co ID", 10}, {"Company Name", "Delta Mutual"},
                           {"Company Address 1", "PO Box 5"}, {"Company Address 2", "Suite 9"},
                           {"Company City", "Springfield"}, {"Company State", "IL"}, {"Company ZIP", "62701"},
                           {"PrecedeADACode", 1}});
    insert("Ins Plan Info", {{"Ins Plan ID", 20}, {"Ins Co ID", 10}, {"Employer Name", "Acme Tools"},
                             {"Employer City", "Peoria"}, {"Employer State", "IL"}, {"Employer ZIP", "61602"},
                             {"Group Name", "GRP-5"}, {"Accept assignment", 1}, {"Print sig on file", 1}});
    insert("Employee List", {{"Employee ID", 12}, {"SSN", "111-22-3333"}, {"Ins form name", "Dr. Ada Smile DDS"},
                             {"Fed Tax ID#", "12-3456789"}, {"License #", "LIC-42"}, {"NatlProvID", "1234567890"}});
    insert("Practice Info", {{"Name", "Smile Dental"}, {"Address 1", "1 Main St"}, {"Address 2", "Floor 2"},
                             {"City", "Springfield"}, {"State", "IL"}, {"ZIP", "62702"}, {"Phone", "217-555-0100"}});
    insert("Patient File", {{"Person ID", 456}, {"Full time Student", 0}, {"Prim relship to ins", 1}});
    insert("Person File", {{"Person ID", 456}, {"Last name", "Doe"}, {"First name", "Jane"}, {"Mid init", "Q"},
                           {"Address", "5 Elm St"}, {"City", "Springfield"}, {"State", "IL"}, {"ZIP", "62703"},
                           {"Birthdate", "1970-05-04"}, {"SSN", "999-88-7777"}, {"Sex", 1},
                           {"Home phone", "217-555-0199"}});
    insert("Tx Code Defs", {{"Tx Code ID", 140}, {"Medical Code", "02140"}, {"Description", "Amalgam one surface"}});
    insert("Tx Code Defs", {{"Tx Code ID", 150}, {"Medical Code", "D0150"}, {"Description", "Comprehensive exam"}});
    // The tooth line for code 140: tooth 3, surfaces MO, 95.5. "Ledger ID" is left out, so the
    // engine assigns it; SQLite does so for an INTEGER PRIMARY KEY column.
    insert("Ledger History", {{"Prim Submit ID", 123}, {"Patient Persion ID", 456}, {"Tx Code ID", 140},
                              {"Service date", "2009-02-20"}, {"Tooth number", "3"}, {"Tooth surfaces", "MO"},
                              {"Total amount", "95.5"}, {"Insurance status", 1}});
    // The quadrant line for code 150: quadrant UR, no tooth, 50.
    insert("Ledger History", {{"Prim Submit ID", 123}, {"Patient Persion ID", 456}, {"Tx Code ID", 150},
                              {"Service date", "2009-02-21"}, {"Quadrant", "UR"}, {"Total amount", "50"},
                              {"Insurance status", 1}});
}

} // namespace testing_support
