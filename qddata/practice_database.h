#pragma once
// The practice database behind the ODBC data source "MyData", reached
// through Qt's ODBC driver. Every statement is prepared once per connection
// and run with its keys bound, so no value read from a file or from the
// database itself ever becomes part of a statement's text. Statements are
// written with names in double quotes, spelled as the practice's schema
// spells them; the driver gets them with its own quote character there (a
// stock MariaDB takes a backquote), so the server is taken as it stands.
// What only one engine understands is asked for only where the driver names
// that engine.

#include "qddata/database_error.h"
#include "qddata/row_reader.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <map>
#include <memory>
#include <unordered_map>

namespace qddata {

// The data source by its bare name: the driver then takes everything the
// data source holds (server, port, user, password, database) as it stands.
// A connection string of our own would override it, and Qt's ODBC driver
// puts "DSN=" before any string that names neither a driver nor a server.
inline constexpr auto kDataSource = "MyData";

// Every key list of a statement has as many marks as the engine's
// statements take keys (PracticeDatabase::keysPerStatement()), so that each
// statement has one shape, prepared once: a shorter list repeats its last
// key. A request reads as many claims at once.
// Each statement costs a server a round trip and a plan of its own, so a
// list holds as many keys as MariaDB still looks up one by one when it
// plans the statement: from 200 on it reckons with the index's average rows
// per key, and a list of claim keys then looks like a pass over the ledger,
// where most entries share the key 0. (A statement's values stay below SQL
// Server's 2100 as well.)
inline constexpr qsizetype kKeysPerServerStatement = 199;
// SQLite runs in the process, and its driver compiles a statement anew at
// every run: a longer list saves it nothing, and the marking's test of each
// line against every claim of the list grows with it.
inline constexpr qsizetype kKeysPerSqliteStatement = 100;
// PostgreSQL plans each run of a statement anew, whatever its length: a
// longer list spreads that cost over more claims, and its plans stay the
// lookups of single keys.
inline constexpr qsizetype kKeysPerPostgresStatement = 500;

// The keys of `keys` from `first` on, at most `size` of them, padded to
// `size` with the last one.
QVariantList keyChunk(const QList<qint64>& keys, qsizetype first, qsizetype size);

// The connection string as the driver must receive it. Qt's ODBC driver
// counts the terminating NUL into the string's length, so a final ";"
// would leave an empty attribute that a server's driver refuses.
QString withoutFinalSeparator(QString connectionString);

// The driver manager turns wide text into the narrow text of a driver
// without wide calls (SQLite's), and back, in the character set of
// LC_CTYPE: under the POSIX locale (a service, a cron job, an autostart
// entry) every letter beyond ASCII would become "?". The practice's text is
// UTF-8 on that side whatever the environment says.
// A driver that hands numbers over as text (PostgreSQL's) writes them with
// the C library under LC_NUMERIC: under a German locale 95.50 would arrive
// as "95,5000" and read as 95. Numbers keep the point whatever the locale.
void useUtf8AndPlainNumbersWithTheDrivers();

class PracticeDatabase {
public:
    PracticeDatabase();
    ~PracticeDatabase();
    PracticeDatabase(const PracticeDatabase&) = delete;
    PracticeDatabase& operator=(const PracticeDatabase&) = delete;

    // Opens the data source (a bare name, or a whole connection string that
    // names its driver) and asks the driver which engine serves it and how
    // it quotes names; throws DatabaseError.
    void open(const QString& dataSource = QString::fromLatin1(kDataSource));
    void close();

    // Whether the driver names SQLite as the engine.
    bool isSqlite() const { return sqlite_; }

    // How many keys a statement's key list holds on this engine.
    qsizetype keysPerStatement() const
    {
        return sqlite_ ? kKeysPerSqliteStatement : exactNames_ ? kKeysPerPostgresStatement : kKeysPerServerStatement;
    }

    // `column in (?, ...)` with `marks` marks, keysPerStatement() unless
    // told. On SQLite it is
    // told to the planner as true for few rows: a key list picks a few rows
    // of a large table, but a column that holds 0 in most rows (a second
    // claim's key) looks to SQLite's statistics as if any key picked a good
    // part of the table, and a list of keys would be read as one pass over it.
    QString keyIn(const QString& column) const { return keyIn(column, keysPerStatement()); }
    QString keyIn(const QString& column, qsizetype marks) const;

    // A whole-number column as the select list must name it to be read at
    // its full width. The SQLite driver describes an INTEGER column as 32
    // bits wide and would hand a larger value over wrapped onto another; its
    // text is always whole. Other engines describe the width they store.
    QString fullWidth(const QString& column) const;

    // What orders the rows of `table` (a quoted name) as they were entered:
    // SQLite's row number; elsewhere the table's own one-column key where
    // the schema has one; otherwise empty, and the engine's order stands.
    QString entryOrder(const QString& table);
    // " order by " and entryOrder(table), or empty where there is none.
    QString byEntry(const QString& table);

    // Runs `sql` with `keys` bound to its "?" in order and answers the
    // query positioned before its first row. The query stays owned by the
    // database and is reused by the next run of the same text. Throws.
    QSqlQuery& run(const QString& sql, const QVariantList& keys = {});
    // The same for a statement whose many rows are read: run straight
    // through ODBC, its rows read in blocks. Throws.
    RowReader& read(const QString& sql, const QVariantList& keys = {});

    // One transaction; throws.
    void begin();
    void commit();
    void rollback();

    // `sql` with the driver's quote character around its names. Our
    // statements hold no text literal with a double quote in it.
    QString inDialect(const QString& sql) const;

private:
    QString primaryKeyOf(const QString& table) const;

    QString connectionName_;
    bool sqlite_ = false;
    // Whether the engine takes a quoted name only as it is spelled
    // (PostgreSQL): its catalog then knows a table by that spelling alone.
    bool exactNames_ = false;
    QChar quote_ = QLatin1Char('"');
    // Whether text is read narrow, in UTF-8: from SQLite, whose driver has
    // no other form, and from a server that sends UTF-8 (the wide form
    // costs its driver a conversion per value); else wide.
    bool narrowText_ = false;
    std::map<QString, QString> entryOrders_;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> prepared_;
    std::unordered_map<QString, std::unique_ptr<RowReader>> readers_;
};

} // namespace qddata
