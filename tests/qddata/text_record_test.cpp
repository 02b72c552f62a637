/*
 * Unit tests of the text helpers. readTextColumn turns database values into the extractor's text
 * forms; wholeNumberKey and wholeNumber parse keys strictly; TextRecord holds named text fields;
 * and DatabaseError lays out its message box text.
 */
#include "qddata/database_error.h"
#include "qddata/text_record.h"

#include <QDate>
#include <gtest/gtest.h>
#include <limits>

using namespace qddata;

TEST(ReadTextColumn, GivesTheExtractorsTextForms)
{
    // Dates print month first, and a date-time keeps only its date. Booleans become 1 or 0, and a
    // whole double drops its fraction (7.0 gives 7). Text longer than 255 characters is cut, so
    // 300 x's give 255.
    const std::pair<QVariant, QString> cases[] = {
        {QVariant(), ""},
        {QVariant(QMetaType(QMetaType::QString)), ""},
        {QVariant(QDate(2009, 3, 7)), "03/07/2009"},
        {QVariant(QDateTime(QDate(2009, 3, 7), QTime(10, 0))), "03/07/2009"},
        {QVariant(true), "1"},
        {QVariant(false), "0"},
        {QVariant(12.25), "12.25"},
        {QVariant(7.0), "7"},
        {QVariant(123), "123"},
        {QVariant(QString("M\u00fcller")), "M\u00fcller"},
        {QVariant(QString(300, 'x')), QString(255, 'x')},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(readTextColumn(value), text) << value.typeName();
}

TEST(WholeNumberKey, AcceptsOnlyWholeNumbers)
{
    EXPECT_EQ(wholeNumberKey("123", "x"), 123);
    EXPECT_EQ(wholeNumberKey("-5", "x"), -5);
    // Empty text, trailing letters, a decimal, a leading space, extra words and a value beyond 64
    // bits each throw DatabaseError.
    for (const QString bad : {"", "12a", "1.5", " 12", "1 OR 1=1", "-", "99999999999999999999"})
        EXPECT_THROW(wholeNumberKey(bad, "x"), DatabaseError) << bad.toStdString();
}

// A key read from the driver's bytes is the key its text would give.
TEST(WholeNumber, BytesGiveWhatTheTextGives)
{
    // The inputs cover both 64-bit limits and one past each, leading zeros, a lone minus, a plus
    // sign, spaces on either side and non-ASCII bytes. The byte parser and the text parser must
    // agree on every one, whatever each returns.
    for (const char* text : {"0", "123", "-5", "-0", "007", "9223372036854775807", "-9223372036854775808",
                             "9223372036854775808", "-9223372036854775809", "99999999999999999999", "", "-", "+5",
                             " 12", "12 ", "1.5", "12a", "\xc3\xa9"}) {
        EXPECT_EQ(wholeNumber(QByteArrayView(text)), wholeNumber(QString::fromUtf8(text))) << text;
    }
    // The lowest 64-bit value must come back exactly from bytes, not just agree with the text
    // parser.
    EXPECT_EQ(wholeNumber(QByteArrayView("-9223372036854775808")), std::numeric_limits<qint64>::min());
}

TEST(TextRecord, NamedValuesAndClear)
{
    TextRecord record({"A", "B"});
    record.set("A", "1");
    EXPECT_EQ(record["A"], "1");
    // A name the record does not hold reads as empty text rather than failing.
    EXPECT_EQ(record["missing"], "");
    record.clear();
    EXPECT_EQ(record["A"], "");
}

TEST(DatabaseError, BoxTextHasTheOldLayout)
{
    const DatabaseError error(-2147217900, "Syntax error", "near \"=\"", "ODBC");
    EXPECT_EQ(error.boxText(), " Error: -2147217900 Msg: Syntax error Description: near \"=\"");
}
