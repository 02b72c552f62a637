#pragma once
// The practice database behind the ODBC data source "MyData", reached
// through Qt's ODBC driver. Every statement is prepared once per connection
// and run with its keys bound, so no value read from a file or from the
// database itself ever becomes part of a statement's text.

#include "qddata/database_error.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>
#include <unordered_map>

namespace qddata {

inline constexpr auto kConnectionString = "DSN=MyData;SERVER=(local);";

// `column in (?, ?, ...)` for `count` keys, told to the planner as true
// for few rows: a key list picks a few rows of a large table. Planner
// statistics describe how many rows share a key value on average, and a
// column that holds 0 in most rows (a second claim's key) looks as if any
// key picked a good part of the table; a list of 100 keys would then be
// read as one pass over it.
QString keyIn(const QString& column, qsizetype count);

class PracticeDatabase {
public:
    PracticeDatabase();
    ~PracticeDatabase();
    PracticeDatabase(const PracticeDatabase&) = delete;
    PracticeDatabase& operator=(const PracticeDatabase&) = delete;

    // Opens the data source; throws DatabaseError.
    void open(const QString& connectionString = QString::fromLatin1(kConnectionString));
    void close();

    // Runs `sql` with `keys` bound to its "?" in order and answers the
    // query positioned before its first row. The query stays owned by the
    // database and is reused by the next run of the same text. Throws.
    QSqlQuery& run(const QString& sql, const QVariantList& keys = {});

    // One transaction; throws.
    void begin();
    void commit();
    void rollback();

private:
    QString connectionName_;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> prepared_;
};

} // namespace qddata
