#pragma once
// Database values as the extractor holds them: every column a text, the
// empty text for NULL or empty values; dates as MM/DD/YYYY and flags as
// "1" / "0", whatever type the driver gives them.

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace qddata {

class RowReader;

// Longest text a column keeps.
inline constexpr qsizetype kValueCapacity = 255;

// The text of one column value.
QString readTextColumn(const QVariant& value);

// A date as the extractor holds it, MM/DD/YYYY; empty for an invalid one.
QString dateText(const QDate& date);

// A record of named columns, filled from a row by position.
class TextRecord {
public:
    explicit TextRecord(const QStringList& columns = {});

    // Takes the query's current row: its columns from `firstColumn` on are
    // the record's columns, in order (the statement selects exactly them).
    void fillFrom(const QSqlQuery& query, int firstColumn = 0);
    void fillFrom(const RowReader& rows, int firstColumn = 0);

    // Runs through all rows: the last row's values stand; no row leaves
    // every value empty. Answers whether a row came.
    bool fillFromLastRow(QSqlQuery& query);

    void clear();

    // The value of a column (empty for a column the record does not hold).
    // A name given as a literal is compared as it stands: a lookup makes no
    // text of its own, for the page of every claim asks a hundred of them.
    const QString& operator[](QLatin1StringView column) const;
    const QString& operator[](const char* column) const { return (*this)[QLatin1StringView(column)]; }
    const QString& operator[](const QString& column) const;
    void set(const QString& column, const QString& value);
    // Every value of `other`, a record of the same columns.
    void copyValuesFrom(const TextRecord& other);

    const QStringList& columns() const { return columns_; }

private:
    template <class Name>
    qsizetype indexOf(const Name& column) const;

    QStringList columns_;
    std::vector<QString> values_;
};

// A key read from a file or from the database, accepted only when it is a
// whole number that fits 64 bits; anything else throws UnusableValue naming
// the column ("<column> <value> is out of range" for a wider one).
qint64 wholeNumberKey(const QString& text, const QString& column);
// The same test without the error: nullopt for anything but a whole number.
std::optional<qint64> wholeNumber(const QString& text);
// The same for a text in bytes.
std::optional<qint64> wholeNumber(QByteArrayView text);

} // namespace qddata
