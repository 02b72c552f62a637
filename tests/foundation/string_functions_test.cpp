/*
 * Tests the shell's string helpers, mostly through tables of cases that each run under a
 * SCOPED_TRACE naming the input. File cases use a temporary folder and a FakePrompter that records
 * messages, so a test can check that success stays silent and that failure shows exactly one
 * message. The full-disk case needs a SmallDisk and is skipped without one.
 */
#include "zeltwin/shell/string_functions.h"

#include "support/fake_prompter.h"
#include "support/temp_folder.h"

#include <QBuffer>
#include "support/small_disk.h"

#include <gtest/gtest.h>

using namespace StringFunctions;

TEST(StringFunctions, GetDelimitedField)
{
    // Fields count from 1. Per the table, an n of zero or below gives the first field, and an n
    // past the last field gives an empty string, so "a|b|" with n=3 yields the empty field after
    // the trailing bar.
    struct Case {
        const char* text;
        int n;
        char delimiter;
        const char* field;
    } cases[] = {
        {"1,49,30", 1, ',', "1"},   {"1,49,30", 2, ',', "49"}, {"1,49,30", 3, ',', "30"},
        {"1,49,30", 4, ',', ""},    {"1,49,30", 0, ',', "1"},  {"1,49,30", -3, ',', "1"},
        {"a|b|", 3, '|', ""},       {"a|b|", 4, '|', ""},      {"a||c", 2, '|', ""},
        {"a||c", 3, '|', "c"},      {"|x", 1, '|', ""},        {"", 1, '|', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " n=" + std::to_string(c.n));
        EXPECT_EQ(GetDelimitedField(c.text, c.n, QLatin1Char(c.delimiter)), c.field);
    }
}

TEST(StringFunctions, CharacterSetHelpers)
{
    const QString digits = "0123456789";
    EXPECT_EQ(ExtractCharSet("A1 23X45", digits, 4), "123");
    EXPECT_EQ(ExtractCharSet("123", digits, 4), "");
    EXPECT_EQ(ExtractCharSet("12X4", digits, 1), "12");
    // Only the first run of set characters is taken, so "No. 4711/2" gives "4711" and not "47112".
    EXPECT_EQ(ExtractFirstRun("No. 4711/2", digits), "4711");
    EXPECT_EQ(ExtractFirstRun("none", digits), "");
    EXPECT_EQ(ExtractFirstRun("", digits), "");
    EXPECT_EQ(KeepChars("/S 1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "S");
    EXPECT_EQ(RemoveChars("a\r\nb\r\nc", "\r\n"), "abc");
    EXPECT_EQ(RemoveChars("abc", ""), "abc");
    EXPECT_EQ(ReverseString("abc"), "cba");
    EXPECT_EQ(CollapseSpaces("1,  2,   3"), "1, 2, 3");
    EXPECT_EQ(CollapseSpaces("no doubles"), "no doubles");
}

TEST(StringFunctions, TrimAfterLast)
{
    // The separator counts as a whole string, not as a set of characters: "/a/b" contains no "ab",
    // so the result is empty even though it ends in 'b'.
    EXPECT_EQ(TrimAfterLast("/X/Y.TXT", "/"), "/X/");
    EXPECT_EQ(TrimAfterLast("NAME.TXT", "/"), "");
    EXPECT_EQ(TrimAfterLast("/", "/"), "/");
    EXPECT_EQ(TrimAfterLast("/a/b", "ab"), "");
}

TEST(StringFunctions, ReplaceLoneCRKeepsLength)
{
    // Each CR without a following LF becomes a space, so the length stays the same and CR LF pairs
    // are left as they are.
    QString t = "A\rB\r\nC\r";
    ReplaceLoneCR(t);
    EXPECT_EQ(t, "A B\r\nC ");
}

TEST(StringFunctions, BlankWildcardMatches)
{
    // Each match becomes as many spaces as the pattern is long, and '?' matches any one character.
    // An empty pattern, or text shorter than the pattern, changes nothing.
    struct Case {
        const char* text;
        const char* pattern;
        const char* result;
    } cases[] = {
        {"SMITH JR JOHN", " JR", "SMITH    JOHN"},
        {"SMITH JR JOHN", "", "SMITH JR JOHN"},
        {"A SR B SR", " SR", "A    B   "},
        {"AB1C AB2C", "AB?C", "         "},
        {"AB1", "AB?C", "AB1"},
        {"X?Y", "?Y", "X  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString t = c.text;
        BlankWildcardMatches(t, c.pattern);
        EXPECT_EQ(t, c.result);
    }
}

TEST(StringFunctions, ReadUntilDelimiter)
{
    // Each read returns the text before the delimiter and consumes it. In "x~~~y" the first "~~"
    // starts at index 1, so the second read gets "~y". The last row shows that CR and LF are
    // dropped from what is returned.
    struct Case {
        const char* content;
        const char* delimiter;
        std::vector<const char*> reads;
    } cases[] = {
        {"ab~c~~de", "~~", {"ab~c", "de"}},
        {"ab~~", "~~", {"ab", ""}},           // a delimiter that ends the file is found
        {"x~~~y", "~~", {"x", "~y"}},
        {"a~b~~c", "~~~", {"a~b~~c"}},        // no full delimiter
        {"a~~b~~~c", "~~~", {"a~~b", "c"}},   // starts inside a broken candidate
        {"l1\r\nl2##r", "##", {"l1l2", "r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        QByteArray bytes(c.content);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        for (const char* expected : c.reads) EXPECT_EQ(ReadUntilDelimiter(buffer, c.delimiter), expected);
        // Every case must end with the buffer empty, so a read that stopped early would fail here.
        EXPECT_TRUE(buffer.atEnd());
    }
}

TEST(StringFunctions, CleanLoneCRInFile)
{
    // A missing final line end is added as CR LF. A file already ending in LF, an empty file, and
    // bytes outside ASCII (including NUL) pass through unchanged apart from that.
    struct Case {
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"A\rB\r\n", "A B\r\n"},
        {"A\rB", "A B\r\n"},
        {"line\r\nlast", "line\r\nlast\r\n"},
        {"ends in cr\r", "ends in cr \r\n"},
        {"unix\n", "unix\n"},
        {"", ""},
        {QByteArray("\x80\xFF\0z", 4), QByteArray("\x80\xFF\0z\r\n", 6)},
    };
    // All cases share one folder, and each case writes claims.txt again before cleaning it.
    testing_support::TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        testing_support::FakePrompter prompter;
        dir.write("claims.txt", c.before);
        CleanLoneCRInFile(dir.file("claims.txt"), prompter);
        EXPECT_EQ(dir.read("claims.txt"), c.after);
        EXPECT_TRUE(prompter.messages.empty());
    }
}

TEST(StringFunctions, CleanLoneCRInMissingFileSaysWhy)
{
    testing_support::TempFolder dir;
    testing_support::FakePrompter prompter;
    CleanLoneCRInFile(dir.file("missing.txt"), prompter);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].icon, platform::Icon::Exclamation);
    EXPECT_EQ(prompter.messages[0].title, "ZeltWin");
    // A missing file must produce one warning and must not be created.
    EXPECT_FALSE(dir.exists("missing.txt"));
}

// The rewrite replaces the file whole: on a disk that fills part-way the
// claims stay as they were and the user is told why.
TEST(StringFunctions, CleanLoneCRInFileOnAFullDiskKeepsTheFile)
{
    testing_support::SmallDisk disk;
    SKIP_WITHOUT_SMALL_DISK(disk);
    QByteArray claims;
    while (claims.size() < 3 * testing_support::SmallDisk::kPage) claims += "CLAIM\rLINE\r\n";
    disk.write("claims.txt", claims);
    for (const qint64 freePages : {1, 0}) {
        SCOPED_TRACE(freePages);
        disk.fillLeaving(freePages);
        testing_support::FakePrompter prompter;
        CleanLoneCRInFile(disk.file("claims.txt"), prompter);
        EXPECT_EQ(disk.read("claims.txt"), claims);
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_TRUE(prompter.messages[0].text.contains("No space left on device"));
        // Space is restored before the next round runs.
        disk.makeRoom();
    }
}

TEST(StringFunctions, AppDataFolderExists)
{
    const QString folder = GetAppDataFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QDir(folder).exists());
}
