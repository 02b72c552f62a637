#pragma once
// Reads the rows of a prepared statement straight through ODBC, many rows a
// call into buffers bound once per run, on the connection Qt's driver holds.
// The values come out as the extractor holds them (see text_record.h): the
// same texts a read through Qt gives, without a variant per value. Text is
// read narrow, as UTF-8, where the connection gives it so (`narrowText`),
// else wide.

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

namespace qddata {

class RowReader {
public:
    // Prepares `sql` on the ODBC connection `connection` (an SQLHDBC).
    // Throws DatabaseError.
    RowReader(void* connection, const QString& sql, bool narrowText);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Runs the statement with `values` (whole numbers or dates) bound to
    // its "?" in order, positioned before its first row (a statement that
    // changes rows has none). Throws DatabaseError.
    void run(const QVariantList& values);
    // The next row; false after the last. Throws DatabaseError.
    bool next();
    // The current row's value in `column` as the extractor holds it.
    QString text(int column) const;
    // The same value as a key: what wholeNumber() makes of its text, read
    // without making the text.
    std::optional<qint64> wholeNumber(int column) const;
    // The same value's text appended in Windows-1252; text in plain ASCII
    // is copied as the driver gave it, without making the text.
    void appendAnsi(QByteArray& into, int column) const;
    // Closes the rows of the last run.
    void finish();

private:
    struct Columns;
    void bindColumns();
    [[noreturn]] void fail(const QString& what) const;

    void* statement_ = nullptr;
    bool narrowText_;
    struct Value;
    void bindValue(int position, const QVariant& value, Value& into);

    std::vector<Value> values_;
    std::unique_ptr<Columns> columns_;
    qsizetype rowsInBlock_ = 0;
    qsizetype row_ = 0;
    bool open_ = false;
};

} // namespace qddata
