#pragma once
// A small practice database reached through ODBC under the user data source
// "MyData" (a user DSN file named by ODBCINI, set before the first
// connection): in SQLite, or, where QDDATA_TEST_ENGINE is "mariadb" or
// "postgresql", on a private server of that engine the test program starts
// with its stock settings. One database per test process; every test starts
// from empty tables. The tests write their own statements with names in
// double quotes; on an engine that quotes names otherwise the fixture puts
// the engine's quote character there.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace testing_support {

class PracticeDb {
public:
    // The process-wide database (created with its tables on first use).
    static PracticeDb& instance();
    // Whether the engine can be reached; the reason in `why` where not.
    static bool available(QString* why);

    enum class Engine { Sqlite, MariaDb, Postgres };
    Engine engine() const { return engine_; }
    bool isSqlite() const { return engine_ == Engine::Sqlite; }

    // Gives `column` of `table` the server's type `type` (an empty table
    // where the type narrows).
    void changeColumnType(const QString& table, const QString& column, const QString& type);

    // Empties every table.
    void reset();

    void insert(const QString& table, const QVariantMap& values);
    void exec(const QString& sql);
    // The first column of every row of `sql`, as text.
    QStringList column(const QString& sql);
    int count(const QString& sql);
    // Every row of `sql`, its columns joined by "/".
    QStringList rows(const QString& sql);

    // Adds a copy of claim `from`'s row as claim `to`, with `changes`
    // ("column" = value, ...) made to the copy.
    void copyClaim(int from, qint64 to, const QString& changes = {});
    // Copies of claim `from` as claims `first` to `last`, `changes(id)`
    // made to each, in one transaction: a server syncs once, not per claim.
    void copyClaims(int from, qint64 first, qint64 last, const std::function<QString(qint64)>& changes);
    // Has the engine gather the statistics of every table.
    void analyse();
    void dropIndex(const QString& name, const QString& table);
    // The engine refuses every update of claim `submitId`'s row until
    // allowUpdates().
    void refuseUpdatesOf(int submitId);
    void allowUpdates();
    // On a server: lets the user hold one connection more than the test's
    // own, and checks that a second one more is refused; `false` lifts the
    // limit again. Throws where the server cannot be told.
    void allowOneConnectionMore(bool limited = true);
    // The statements the engine has received, where it logs them (the server).
    QString statementLog() const;

    const QString& databasePath() const { return databasePath_; }

    // A complete claim 123 of patient 456 (insured by herself), carrier 10,
    // plan 20, dentist 12, the practice, and two ledger lines; submitted
    // 2009-03-01, status 1, kind 1.
    void addStandardClaim();

private:
    PracticeDb();
    QSqlDatabase db() const;
    QString literal(const QVariant& value) const;
    // `sql` with the engine's quote character around names.
    QString inDialect(const QString& sql) const;
    QString folder_;
    QString databasePath_;
    Engine engine_ = Engine::Sqlite;
};

} // namespace testing_support
