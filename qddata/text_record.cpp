/*
 * Turns driver values into the text form that TextRecord keeps, and parses whole-number keys from
 * text. readTextColumn chooses a form by the value's type and cuts every result to kValueCapacity.
 * fillFrom stores those texts by position, while operator[] and set find columns by name.
 * wholeNumber and wholeNumberKey accept only an optional minus sign followed by digits that fit in
 * 64 bits.
 */
#include "text_record.h"

#include "qddata/database_error.h"
#include "qddata/row_reader.h"

#include <QDate>
#include <QDateTime>
#include <limits>

namespace qddata {

namespace {


QString numberText(const QVariant& value)
{
    // Up to 15 significant digits with no trailing zeros: 2.5 gives "2.5" and 100.0 gives "100".
    return QString::number(value.toDouble(), 'g', 15);
}

// Digits only, with an optional minus sign first.
bool wholeNumberForm(const QString& text)
{
    // A lone "-" or an empty text leaves no digits and is rejected.
    const auto digits = text.begin() + (text.startsWith(QLatin1Char('-')) ? 1 : 0);
    return digits != text.end()
           && std::all_of(digits, text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

// Written digit by digit: a format string would be read anew for every date
// of every claim.
QString dateText(const QDate& date)
{
    if (!date.isValid()) return QString();
    const int year = date.year();
    const int month = date.month();
    const int day = date.day();
    // The digit layout below assumes exactly four year digits; any other year uses the format
    // string.
    if (year < 1000 || year > 9999) return date.toString(QStringLiteral("MM/dd/yyyy"));
    // Each part is split into decimal digits: month 7 gives '0' + 0 and '0' + 7, that is "07".
    const char16_t text[] = {char16_t(u'0' + month / 10), char16_t(u'0' + month % 10), u'/',
                             char16_t(u'0' + day / 10),   char16_t(u'0' + day % 10),   u'/',
                             char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10),
                             char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString readTextColumn(const QVariant& value)
{
    if (value.isNull() || !value.isValid()) return {};
    QString text;
    switch (value.typeId()) {
    case QMetaType::QDate: text = dateText(value.toDate()); break;
    case QMetaType::QDateTime: text = dateText(value.toDateTime().date()); break;
    case QMetaType::Bool: text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0"); break;
    case QMetaType::Double:
    case QMetaType::Float: text = numberText(value); break;
    default: text = value.toString(); break;
    }
    // Every kind of value is cut to kValueCapacity (255) characters.
    return text.left(kValueCapacity);
}

TextRecord::TextRecord(const QStringList& columns) : columns_(columns), values_(columns.size()) {}

void TextRecord::fillFrom(const QSqlQuery& query, int firstColumn)
{
    // Reads by position: with firstColumn 2 and three columns, query columns 2, 3 and 4 fill them.
    for (qsizetype i = 0; i < columns_.size(); ++i) values_[i] = readTextColumn(query.value(firstColumn + int(i)));
}

void TextRecord::fillFrom(const RowReader& rows, int firstColumn)
{
    for (qsizetype i = 0; i < columns_.size(); ++i) values_[i] = rows.text(firstColumn + int(i));
}

bool TextRecord::fillFromLastRow(QSqlQuery& query)
{
    bool found = false;
    while (query.next()) {
        fillFrom(query);
        found = true;
    }
    query.finish();
    // With no row, values left from an earlier fill are emptied rather than kept.
    if (!found) clear();
    return found;
}

void TextRecord::clear()
{
    for (auto& value : values_) value.clear();
}

template <class Name>
qsizetype TextRecord::indexOf(const Name& column) const
{
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (columns_[i].size() == column.size() && columns_[i] == column) return i;
    return -1;
}

const QString& TextRecord::operator[](QLatin1StringView column) const
{
    // A missing column yields a reference to one static empty string, which stays valid after the
    // call.
    static const QString none;
    const qsizetype index = indexOf(column);
    return index < 0 ? none : values_[std::size_t(index)];
}

const QString& TextRecord::operator[](const QString& column) const
{
    static const QString none;
    const qsizetype index = indexOf(column);
    return index < 0 ? none : values_[std::size_t(index)];
}

void TextRecord::copyValuesFrom(const TextRecord& other)
{
    // With an identical column list, all values are copied at once; otherwise each is copied by
    // name, and columns that other lacks become empty.
    if (other.columns_ == columns_) {
        values_ = other.values_;
        return;
    }
    for (qsizetype i = 0; i < columns_.size(); ++i) values_[std::size_t(i)] = other[columns_[i]];
}

void TextRecord::set(const QString& column, const QString& value)
{
    const qsizetype index = indexOf(column);
    // A column the record does not hold is ignored.
    if (index >= 0) values_[std::size_t(index)] = value.size() > kValueCapacity ? value.left(kValueCapacity) : value;
}

std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 key = text.toLongLong(&ok);
    // wholeNumberForm narrows what toLongLong accepts to bare digits with an optional minus sign.
    if (!ok || !wholeNumberForm(text)) return std::nullopt;
    return key;
}

std::optional<qint64> wholeNumber(QByteArrayView text)
{
    const bool negative = text.startsWith('-');
    const QByteArrayView digits = text.sliced(negative ? 1 : 0);
    if (digits.isEmpty()) return std::nullopt;
    // Counted down from zero: the most negative key fits, one more than
    // the most positive.
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        // Accumulates negatively and stops on overflow: "-9223372036854775808" fits, while
        // "9223372036854775808" reaches the minimum and is rejected below.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value))
            return std::nullopt;
    }
    if (negative) return value;
    if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
    return -value;
}

qint64 wholeNumberKey(const QString& text, const QString& column)
{
    // A text with the right form that fails to parse can only be out of range, so the two errors
    // are told apart; the value is cut to 40 characters in the message.
    if (const auto key = wholeNumber(text)) return *key;
    // A key wider than the program holds is never cut down onto another row.
    if (wholeNumberForm(text))
        throw UnusableValue(QStringLiteral("Key out of range"),
                            QStringLiteral("%1 %2 is out of range").arg(column, text.left(40)));
    throw UnusableValue(QStringLiteral("Invalid key"),
                        QStringLiteral("\"%1\" \"%2\" is not a whole number").arg(column, text.left(40)));
}

} // namespace qddata
