#pragma once
// A small practice database in SQLite, reached through the SQLite ODBC
// driver under the user data source "MyData" (a user DSN file named by
// ODBCINI, set before the first connection). One database per test process;
// every test starts from empty tables.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

namespace testing_support {

class PracticeDb {
public:
    // The process-wide database (created with its tables on first use).
    static PracticeDb& instance();

    // Empties every table.
    void reset();

    void insert(const QString& table, const QVariantMap& values);
    void exec(const QString& sql);
    // The first column of every row of `sql`, as text.
    QStringList column(const QString& sql);
    int count(const QString& sql);

    const QString& databasePath() const { return databasePath_; }

    // A complete claim 123 of patient 456 (insured by herself), carrier 10,
    // plan 20, dentist 12, the practice, and two ledger lines; submitted
    // 2009-03-01, status 1, kind 1.
    void addStandardClaim();

private:
    PracticeDb();
    QSqlDatabase db() const;
    QString folder_;
    QString databasePath_;
};

} // namespace testing_support
