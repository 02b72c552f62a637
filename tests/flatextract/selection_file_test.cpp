// select.txt: the digits of each line are one report entry id.

#include "flatextract/selection_file.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace flat;

TEST(SelectionFile, DigitsOfEachLineAreItsId)
{
    struct Case { QByteArray text; QList<std::optional<qint32>> ids; };
    const Case cases[] = {
        {"123\r\n456\r\n", {123, 456}},
        {"12a3\r\n", {123}},
        {"\r\n7\r\n", {std::nullopt, 7}},                 // an empty line is no id, and does not end the file
        {"8\r\n9", {8, 9}},                               // a last line without its line feed
        {"2147483647\r\n2147483648\r\n5\r\n", {2147483647, std::nullopt, 5}},
        {"", {}},
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(c.text);
        buffer.open(QIODevice::ReadOnly);
        SelectionFile file(buffer);
        QList<std::optional<qint32>> ids;
        while (const auto line = file.next()) ids << line->id;
        EXPECT_EQ(ids, c.ids) << c.text.constData();
    }
}
