/*
 * Wraps one Qt ODBC connection to the practice database, under a name of its own so that several
 * objects can be open together. open sets the locale, connects with the data source's login, and
 * asks the driver for its engine and identifier quote to set the dialect flags. SQL is written
 * with double-quoted names, and inDialect swaps in the driver's quote. run caches prepared Qt
 * queries and read caches RowReader objects, both keyed by SQL text and reused on later calls with
 * new keys. close drops both caches before closing the connection.
 */
#include "practice_database.h"

#include "data_source_login.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <clocale>
#include <langinfo.h>
#include <sql.h>
#include <sqlext.h>

namespace qddata {

namespace {

QString newConnectionName()
{
    static QAtomicInteger<int> counter;
    // The counter is atomic so that objects made on different threads never share a name, which Qt
    // would treat as one connection.
    return QStringLiteral("qddata-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString keyMarks(qsizetype count)
{
    // keyMarks(3) gives "(?, ?, ?)"; a count of 0 or 1 gives "(?)".
    QString marks = QStringLiteral("(?");
    for (qsizetype i = 1; i < count; ++i) marks += QStringLiteral(", ?");
    return marks + QLatin1Char(')');
}

// The ODBC connection handle under Qt's connection.
SQLHDBC connectionHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // Qt's ODBC driver hands its handle over as a void* variant; any other type gives null, and
    // the callers fall back.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "void*") != 0) return nullptr;
    return *static_cast<const SQLHDBC*>(handle.constData());
}

// The engine's name as the driver gives it ("SQLite", "MariaDB" ...).
QString engineName(const QSqlDatabase& db)
{
    const SQLHDBC connection = connectionHandle(db);
    if (!connection) return {};
    SQLCHAR name[128] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name), &length))) return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(name));
}

// The character the driver puts around names on this connection, '"'
// where it says none.
QChar quoteCharacter(const QSqlDatabase& db)
{
    const SQLHDBC connection = connectionHandle(db);
    SQLCHAR quote[8] = {};
    SQLSMALLINT length = 0;
    // A failed call, an answer longer than one character or a space, which ODBC returns when
    // identifiers cannot be quoted, keeps the double quote.
    if (!connection
        || !SQL_SUCCEEDED(SQLGetInfo(connection, SQL_IDENTIFIER_QUOTE_CHAR, quote, SQLSMALLINT(sizeof quote), &length))
        || length != 1 || quote[0] == ' ')
        return QLatin1Char('"');
    return QLatin1Char(char(quote[0]));
}

bool servesMySqlsSql(const QString& engine)
{
    return engine.startsWith(QStringLiteral("MariaDB"), Qt::CaseInsensitive)
           || engine.startsWith(QStringLiteral("MySQL"), Qt::CaseInsensitive);
}

// Whether the server hands narrow text over in UTF-8 on this connection:
// its driver passes the bytes on as the server sends them.
bool narrowTextIsUtf8(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    // A failed query, as on an engine without this variable, counts as not UTF-8.
    return query.exec(QStringLiteral("select @@character_set_results")) && query.next()
           && query.value(0).toString().startsWith(QStringLiteral("utf8"), Qt::CaseInsensitive);
}

QString unquoted(const QString& name)
{
    // One pair of surrounding double quotes is stripped for the catalog lookup, so "claims" in
    // quotes becomes claims.
    return name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))
               ? name.mid(1, name.size() - 2)
               : name;
}

// The key columns of the table named exactly `table`, from the driver's catalog.
QStringList keyColumns(SQLHDBC connection, const QString& table)
{
    SQLHSTMT statement = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) return {};
    QByteArray name = table.toUtf8();
    QStringList columns;
    if (SQL_SUCCEEDED(SQLPrimaryKeys(statement, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(name.data()),
                                     SQLSMALLINT(name.size())))) {
        SQLCHAR column[256] = {};
        SQLLEN length = 0;
        while (SQL_SUCCEEDED(SQLFetch(statement)))
            if (SQL_SUCCEEDED(SQLGetData(statement, 4, SQL_C_CHAR, column, sizeof column, &length)) && length > 0)
                columns << QString::fromUtf8(reinterpret_cast<const char*>(column));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return columns;
}

} // namespace

QVariantList keyChunk(const QList<qint64>& keys, qsizetype first, qsizetype size)
{
    QVariantList values;
    // Takes at most `size` keys from `first` and pads a short chunk with its last key, so a
    // statement prepared for `size` marks is reused. Keys {1,2,3,4,5} with first 3 and size 4 give
    // {4,5,5,5}; past the end the list is empty.
    for (qsizetype i = first; i < keys.size() && values.size() < size; ++i) values << keys[i];
    while (!values.isEmpty() && values.size() < size) values << values.last();
    return values;
}

QString withoutFinalSeparator(QString connectionString)
{
    // Trailing semicolons and spaces go, so "DSN=x; " becomes "DSN=x".
    while (connectionString.endsWith(QLatin1Char(';')) || connectionString.endsWith(QLatin1Char(' ')))
        connectionString.chop(1);
    return connectionString;
}

// The locale is changed only where it is not as wanted already: a second
// connection opened on another thread must not change it under a driver at
// work on the first.
void useUtf8AndPlainNumbersWithTheDrivers()
{
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    // The C numeric locale keeps '.' as the decimal point in the numbers the drivers format and
    // parse.
    if (!numeric || qstrcmp(numeric, "C") != 0) std::setlocale(LC_NUMERIC, "C");
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset && qstrcmp(codeset, "UTF-8") == 0) return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

PracticeDatabase::PracticeDatabase() : connectionName_(newConnectionName()) {}

PracticeDatabase::~PracticeDatabase()
{
    // The statements are dropped and the connection closed before removeDatabase, since Qt warns
    // when a connection name still in use is removed.
    close();
    QSqlDatabase::removeDatabase(connectionName_);
}

void PracticeDatabase::open(const QString& dataSource)
{
    useUtf8AndPlainNumbersWithTheDrivers();
    // A second open of the same object reuses its registered connection instead of adding another
    // one under the same name.
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName_);
    if (!db.isValid())
        throw DatabaseError(-1, QStringLiteral("The ODBC driver is not available"), db.lastError().text(),
                            QStringLiteral("ODBC"));
    db.setDatabaseName(withoutFinalSeparator(dataSource));
    // Qt's driver adds them to the connection string as UID= and PWD=.
    const DataSourceLogin login = loginOf(withoutFinalSeparator(dataSource));
    if (!db.open(connectionValue(login.user), connectionValue(login.password)))
        throw DatabaseError::from(db.lastError());
    const QString engine = engineName(db);
    quote_ = quoteCharacter(db);
    sqlite_ = engine.startsWith(QStringLiteral("SQLite"), Qt::CaseInsensitive);
    // Only PostgreSQL is taken to keep names exactly as spelled, so primaryKeyOf tries one
    // spelling there.
    exactNames_ = engine.startsWith(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive);
    // Every RowReader gets this flag. It is set for SQLite, and for MariaDB or MySQL only when the
    // result character set is a utf8 one.
    narrowText_ = sqlite_ || (servesMySqlsSql(engine) && narrowTextIsUtf8(db));
    // Key orders cached for a previous connection are dropped.
    entryOrders_.clear();
}

void PracticeDatabase::close()
{
    // Readers and prepared queries belong to this connection, so they go before it closes, and the
    // next open starts with empty caches.
    readers_.clear();
    prepared_.clear();
    if (QSqlDatabase::contains(connectionName_)) QSqlDatabase::database(connectionName_, false).close();
}

QString PracticeDatabase::keyIn(const QString& column, qsizetype marks) const
{
    const QString test = QStringLiteral("%1 in %2").arg(column, keyMarks(marks));
    // On SQLite, likelihood(..., 0.001) tells the planner that the test is selective: "id in (?,
    // ?)" becomes "likelihood(id in (?, ?), 0.001)".
    return sqlite_ ? QStringLiteral("likelihood(%1, 0.001)").arg(test) : test;
}

QString PracticeDatabase::fullWidth(const QString& column) const
{
    return sqlite_ ? QStringLiteral("cast(%1 as text)").arg(column) : column;
}

QString PracticeDatabase::entryOrder(const QString& table)
{
    // SQLite's rowid gives the order of entry directly. Other engines use a one-column primary
    // key, looked up once for each table and cached even when empty, so a table without one is not
    // asked about again.
    if (sqlite_) return table + QStringLiteral(".rowid");
    auto found = entryOrders_.find(table);
    if (found == entryOrders_.end()) {
        const QString key = primaryKeyOf(unquoted(table));
        // The key is written in double quotes, as claims."id", which inDialect then turns into the
        // driver's quote.
        found = entryOrders_.emplace(table, key.isEmpty() ? QString() : table + QStringLiteral(".\"") + key + '"')
                    .first;
    }
    return found->second;
}

QString PracticeDatabase::inDialect(const QString& sql) const
{
    if (quote_ == QLatin1Char('"')) return sql;
    QString text = sql;
    // Every double quote in the text is replaced, so the SQL given here may use it only around
    // names.
    text.replace(QLatin1Char('"'), quote_);
    return text;
}

QString PracticeDatabase::byEntry(const QString& table)
{
    const QString order = entryOrder(table);
    // An empty order adds no " order by", and the engine returns rows in whatever order it likes.
    return order.isEmpty() ? QString() : QStringLiteral(" order by ") + order;
}

// The table's primary key when it is one column. A server that takes names
// whatever their case may keep them in lower or upper case, and its catalog
// then finds a table only by that spelling.
QString PracticeDatabase::primaryKeyOf(const QString& table) const
{
    const SQLHDBC connection = connectionHandle(QSqlDatabase::database(connectionName_, false));
    if (!connection) return {};
    const QStringList spellings =
        exactNames_ ? QStringList{table} : QStringList{table, table.toLower(), table.toUpper()};
    for (const QString& spelling : spellings) {
        const QStringList columns = keyColumns(connection, spelling);
        // The first spelling the catalog knows decides: a key of several columns gives an empty
        // result without the other spellings being tried.
        if (!columns.isEmpty()) return columns.size() == 1 ? columns.first() : QString();
    }
    return {};
}

QSqlQuery& PracticeDatabase::run(const QString& sql, const QVariantList& keys)
{
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        auto query = std::make_unique<QSqlQuery>(QSqlDatabase::database(connectionName_, false));
        // Rows are read once, in order, so the query need not keep them for moving back.
        query->setForwardOnly(true);
        // Exact decimals, as the engine holds them: a key wider than 64 bits
        // is seen as such, not rounded into a floating-point number.
        query->setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query->prepare(inDialect(sql))) throw DatabaseError::from(query->lastError());
        found = prepared_.emplace(sql, std::move(query)).first;
    }
    QSqlQuery& query = *found->second;
    // The same QSqlQuery serves every call with this SQL: finish releases the previous result
    // before the query runs again, so a reference from an earlier call no longer holds its rows.
    query.finish();
    for (qsizetype i = 0; i < keys.size(); ++i) query.bindValue(int(i), keys[i]);
    if (!query.exec()) throw DatabaseError::from(query.lastError());
    return query;
}

RowReader& PracticeDatabase::read(const QString& sql, const QVariantList& keys)
{
    auto found = readers_.find(sql);
    if (found == readers_.end()) {
        const SQLHDBC connection = connectionHandle(QSqlDatabase::database(connectionName_, false));
        if (!connection)
            throw DatabaseError(-1, QStringLiteral("The ODBC connection is not open"), QString(), QStringLiteral("ODBC"));
        // Readers work on the raw ODBC handle and are keyed by the SQL as given, before inDialect
        // changes it.
        found = readers_.emplace(sql, std::make_unique<RowReader>(connection, inDialect(sql), narrowText_)).first;
    }
    found->second->run(keys);
    return *found->second;
}

void PracticeDatabase::begin()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    // begin and commit throw a DatabaseError on failure.
    if (!db.transaction()) throw DatabaseError::from(db.lastError());
}

void PracticeDatabase::commit()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.commit()) throw DatabaseError::from(db.lastError());
}

void PracticeDatabase::rollback()
{
    // The result of rollback is not checked, so a failure here never throws over the error already
    // in hand.
    QSqlDatabase::database(connectionName_, false).rollback();
}

} // namespace qddata
