#include "row_reader.h"

#include "platform/ansi_text.h"
#include "qddata/database_error.h"
#include "qddata/text_record.h"

#include <QDate>
#include <algorithm>
#include <sql.h>
#include <sqlext.h>

namespace qddata {

namespace {

// Rows a fetch brings at once.
constexpr SQLULEN kRowsPerFetch = 32;
// Room for one text value: more than kValueCapacity characters in UTF-8 or
// UTF-16, with the closing NUL. A longer value is cut by the driver, as the
// extractor would cut it.
constexpr SQLLEN kTextBytes = 1024;

// Character columns come as text in the driver's form; bytes as they are;
// a flag as "1" or "0" (a server hands it over as one byte); any other
// value (whole numbers at their full width, decimals) as the driver writes
// it in narrow text.
enum class Kind { Text, Narrow, Bytes, Flag, Date, Timestamp };

Kind kindOf(SQLSMALLINT sqlType, bool narrowText)
{
    switch (sqlType) {
    case SQL_TYPE_DATE:
    case SQL_DATE: return Kind::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return Kind::Timestamp;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return narrowText ? Kind::Narrow : Kind::Text;
    case SQL_BIT: return Kind::Flag;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return Kind::Bytes;
    default: return Kind::Narrow;
    }
}

// The C type the driver writes a value of `kind` as.
SQLSMALLINT targetOf(Kind kind)
{
    switch (kind) {
    case Kind::Date: return SQL_C_TYPE_DATE;
    case Kind::Timestamp: return SQL_C_TYPE_TIMESTAMP;
    case Kind::Bytes: return SQL_C_BINARY;
    case Kind::Narrow:
    case Kind::Flag: return SQL_C_CHAR;
    case Kind::Text: break;
    }
    return SQL_C_WCHAR;
}

SQLLEN bytesOf(Kind kind)
{
    switch (kind) {
    case Kind::Date: return SQLLEN(sizeof(SQL_DATE_STRUCT));
    case Kind::Timestamp: return SQLLEN(sizeof(SQL_TIMESTAMP_STRUCT));
    case Kind::Text:
    case Kind::Narrow:
    case Kind::Bytes:
    case Kind::Flag: break;
    }
    return kTextBytes;
}


// A flag is set unless its text is empty, "0" or "false" (or the one byte 0).
QString flagText(const char* value, SQLLEN length)
{
    const bool longer = length == SQL_NO_TOTAL || length >= kTextBytes;
    const QByteArray text(value, longer ? 0 : std::max<SQLLEN>(length, 0));
    const bool set = longer
                     || (!text.isEmpty() && text != "0" && text != QByteArray(1, '\0') && text.toLower() != "false");
    return set ? QStringLiteral("1") : QStringLiteral("0");
}

// A value longer than the buffer arrives cut, with its whole length told
// (or none): what fits is more than the extractor keeps. A driver may count
// a closing NUL into the value: it is no part of the text.
QByteArrayView narrowBytes(SQLLEN width, const char* value, SQLLEN length)
{
    SQLLEN bytes = length == SQL_NO_TOTAL || length > width - 1 ? width - 1 : length;
    if (bytes > 0 && value[bytes - 1] == '\0') --bytes;
    return QByteArrayView(value, bytes);
}

// The driver's diagnostics of a statement, as one text, and its first native code.
QString diagnostics(SQLHSTMT statement, qint32* code)
{
    QStringList texts;
    *code = -1;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, statement, record, state, &native, message,
                                         SQLSMALLINT(sizeof message), &length)))
            break;
        if (record == 1) *code = native;
        texts << QString::fromUtf8(reinterpret_cast<const char*>(message));
    }
    return texts.join(QLatin1Char(' '));
}

} // namespace

// Column-wise buffers of one block of rows.
struct RowReader::Columns {
    struct Column {
        Kind kind = Kind::Text;
        SQLLEN width = 0;
        std::vector<char> values;
        std::vector<SQLLEN> lengths;
    };
    std::vector<Column> columns;
    SQLULEN fetched = 0;
};

RowReader::RowReader(void* connection, const QString& sql, bool narrowText)
    : narrowText_(narrowText), columns_(std::make_unique<Columns>())
{
    SQLHSTMT statement = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection), &statement)))
        throw DatabaseError(-1, QStringLiteral("Unable to allocate a statement"), QString(), QStringLiteral("ODBC"));
    statement_ = statement;
    QByteArray text = sql.toUtf8();
    if (SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()))))
        return;
    qint32 code = -1;
    const QString description = diagnostics(statement, &code);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    statement_ = nullptr;
    throw DatabaseError(code, QStringLiteral("Unable to prepare statement"), description, QStringLiteral("ODBC"));
}

RowReader::~RowReader()
{
    if (statement_) SQLFreeHandle(SQL_HANDLE_STMT, statement_);
}

void RowReader::fail(const QString& what) const
{
    qint32 code = -1;
    const QString description = diagnostics(statement_, &code);
    throw DatabaseError(code, what, description, QStringLiteral("ODBC"));
}

// A bound value's own storage, which must stay put until the run.
struct RowReader::Value {
    qint64 number = 0;
    SQL_DATE_STRUCT date{};
};

void RowReader::bindValue(int position, const QVariant& value, Value& into)
{
    SQLRETURN bound = SQL_ERROR;
    if (value.typeId() == QMetaType::QDate) {
        const QDate date = value.toDate();
        into.date = {SQLSMALLINT(date.year()), SQLUSMALLINT(date.month()), SQLUSMALLINT(date.day())};
        bound = SQLBindParameter(statement_, SQLUSMALLINT(position), SQL_PARAM_INPUT, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0,
                                 &into.date, 0, nullptr);
    } else {
        into.number = value.toLongLong();
        bound = SQLBindParameter(statement_, SQLUSMALLINT(position), SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                 &into.number, 0, nullptr);
    }
    if (!SQL_SUCCEEDED(bound)) fail(QStringLiteral("Unable to bind a value"));
}

void RowReader::run(const QVariantList& values)
{
    finish();
    values_.resize(std::size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        bindValue(int(i + 1), values[i], values_[std::size_t(i)]);
    const SQLRETURN executed = SQLExecute(statement_);
    if (!SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA) fail(QStringLiteral("Unable to execute statement"));
    open_ = true;
    bindColumns();
}

// What the rows hold is asked after each run: a driver may describe the
// columns of the same statement by the rows it found.
void RowReader::bindColumns()
{
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement_, &count))) fail(QStringLiteral("Unable to describe the rows"));
    SQLFreeStmt(statement_, SQL_UNBIND);
    columns_->columns.resize(std::size_t(count));
    SQLSetStmtAttr(statement_, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRowsPerFetch), 0)))
        fail(QStringLiteral("Unable to read rows in blocks"));
    SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, &columns_->fetched, 0);
    for (SQLSMALLINT i = 0; i < count; ++i) {
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(statement_, SQLUSMALLINT(i + 1), nullptr, 0, &nameLength, &sqlType, &size,
                                          &digits, &nullable)))
            fail(QStringLiteral("Unable to describe the rows"));
        Columns::Column& column = columns_->columns[std::size_t(i)];
        column.kind = kindOf(sqlType, narrowText_);
        column.width = bytesOf(column.kind);
        column.values.resize(std::size_t(column.width) * kRowsPerFetch);
        column.lengths.resize(kRowsPerFetch);
        if (!SQL_SUCCEEDED(SQLBindCol(statement_, SQLUSMALLINT(i + 1), targetOf(column.kind), column.values.data(),
                                      column.width,
                                      column.lengths.data())))
            fail(QStringLiteral("Unable to bind the rows"));
    }
    rowsInBlock_ = 0;
    row_ = 0;
}

bool RowReader::next()
{
    if (!open_ || columns_->columns.empty()) return false;
    if (++row_ < rowsInBlock_) return true;
    columns_->fetched = 0;
    const SQLRETURN fetched = SQLFetchScroll(statement_, SQL_FETCH_NEXT, 0);
    if (fetched == SQL_NO_DATA) return false;
    if (!SQL_SUCCEEDED(fetched)) fail(QStringLiteral("Unable to fetch row"));
    rowsInBlock_ = qsizetype(columns_->fetched);
    row_ = 0;
    return rowsInBlock_ > 0;
}

std::optional<qint64> RowReader::wholeNumber(int index) const
{
    const Columns::Column& column = columns_->columns.at(std::size_t(index));
    const SQLLEN length = column.lengths[std::size_t(row_)];
    if (column.kind != Kind::Narrow || length == SQL_NULL_DATA) return qddata::wholeNumber(text(index));
    const char* value = column.values.data() + std::size_t(row_) * std::size_t(column.width);
    return qddata::wholeNumber(narrowBytes(column.width, value, length));
}

void RowReader::appendAnsi(QByteArray& into, int index) const
{
    const Columns::Column& column = columns_->columns.at(std::size_t(index));
    const SQLLEN length = column.lengths[std::size_t(row_)];
    if (length == SQL_NULL_DATA) return;
    if (column.kind == Kind::Narrow) {
        const char* value = column.values.data() + std::size_t(row_) * std::size_t(column.width);
        const QByteArrayView bytes = narrowBytes(column.width, value, length);
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
        // A byte is a character: no longer than text() keeps it.
        if (ascii && bytes.size() <= kValueCapacity) {
            into.append(bytes);
            return;
        }
    }
    platform::appendAnsi(into, text(index));
}

QString RowReader::text(int index) const
{
    const Columns::Column& column = columns_->columns.at(std::size_t(index));
    const SQLLEN length = column.lengths[std::size_t(row_)];
    if (length == SQL_NULL_DATA) return {};
    const char* value = column.values.data() + std::size_t(row_) * std::size_t(column.width);
    switch (column.kind) {
    case Kind::Date: {
        const auto* date = reinterpret_cast<const SQL_DATE_STRUCT*>(value);
        return dateText(QDate(date->year, date->month, date->day));
    }
    case Kind::Timestamp: {
        const auto* stamp = reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(value);
        return dateText(QDate(stamp->year, stamp->month, stamp->day));
    }
    case Kind::Bytes: {
        const SQLLEN bytes = length == SQL_NO_TOTAL || length > column.width ? column.width : length;
        return QString::fromUtf8(value, bytes).left(kValueCapacity);
    }
    case Kind::Flag: return flagText(value, length);
    case Kind::Text:
    case Kind::Narrow: break;
    }
    if (column.kind == Kind::Narrow) return QString::fromUtf8(narrowBytes(column.width, value, length)).left(kValueCapacity);
    const auto* units = reinterpret_cast<const char16_t*>(value);
    const SQLLEN room = (column.width / SQLLEN(sizeof(SQLWCHAR))) - 1;
    SQLLEN count = length == SQL_NO_TOTAL || length / SQLLEN(sizeof(SQLWCHAR)) > room
                       ? room
                       : length / SQLLEN(sizeof(SQLWCHAR));
    if (count > 0 && units[count - 1] == 0) --count;
    return QString::fromUtf16(units, count).left(kValueCapacity);
}

void RowReader::finish()
{
    if (open_) SQLFreeStmt(statement_, SQL_CLOSE);
    open_ = false;
    rowsInBlock_ = 0;
    row_ = 0;
}

} // namespace qddata
