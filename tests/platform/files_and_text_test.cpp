/*
 * Covers the file and text helpers of the platform layer. toAnsi and fromAnsi convert bytes to
 * characters and back. findExisting, pathForWriting and findMatching look up paths whatever the
 * case of their names. joinPath and ProgramFolder build paths. readTextLine splits any mix of CR,
 * LF and CR LF line ends and cuts lines longer than a limit. Each test makes its own TempFolder,
 * so files from one case never reach another.
 */
#include "platform/ansi_text.h"
#include "platform/file_resolver.h"
#include "platform/program_folder.h"
#include "platform/text_lines.h"

#include "support/temp_folder.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace platform;
using testing_support::TempFolder;

TEST(AnsiText, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i) all.append(char(i));
    // All 256 byte values map to characters and back unchanged. A character outside the code page,
    // such as the snowman, is written as a question mark.
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
    EXPECT_EQ(fromAnsi("\x80\xE9"), QString::fromUtf8("€é"));
    EXPECT_EQ(toAnsi(QString::fromUtf8("ok ☃")), QByteArray("ok ?"));
}

TEST(FileResolver, FindsFilesWhateverTheCase)
{
    TempFolder dir;
    dir.write("Sub/ecsfile.txt", "x");
    // findExisting returns the spelling found on disk, or nothing when no spelling matches or the
    // path is empty. pathForWriting keeps the disk's spelling for parts that exist and the
    // requested spelling for the rest, so a new file goes into the existing Sub folder.
    EXPECT_EQ(findExisting(dir.file("SUB/ECSFILE.TXT")), dir.file("Sub/ecsfile.txt"));
    EXPECT_EQ(findExisting(dir.file("Sub/ecsfile.txt")), dir.file("Sub/ecsfile.txt"));
    EXPECT_FALSE(findExisting(dir.file("sub/missing.txt")));
    EXPECT_FALSE(findExisting(QString()));
    EXPECT_EQ(pathForWriting(dir.file("SUB/ECSFILE.TXT")), dir.file("Sub/ecsfile.txt"));
    EXPECT_EQ(pathForWriting(dir.file("SUB/New.TXT")), dir.file("Sub/New.TXT"));
    EXPECT_EQ(pathForWriting(dir.file("none/New.TXT")), dir.file("none/New.TXT"));
}

TEST(FileResolver, WildcardsIgnoreCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"claims.txt", "*.TXT", true},  {"CLAIMS.TXT", "c*.t?t", true}, {"claims", "*.*", true},
        {"claims", "claims.*", true},   {"a.spl", "*.SPL", true},       {"a.shd", "*.SPL", false},
        {"S1234567.", "S???????.", true}, {"S1234567.ABC", "S???????.ABC", true},
        {"S123456.ABC", "S???????.ABC", false}, {"abc", "a*c*", true}, {"ab", "a?c", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(wildcardMatch(c.name, c.pattern), c.match);
    }
    EXPECT_TRUE(hasWildcard("a*"));
    // Only * and ? make a wildcard, so angle-bracket text does not count.
    EXPECT_FALSE(hasWildcard("a<LDATE>"));

    TempFolder dir;
    dir.write("b.SPL", "");
    dir.write("a.spl", "");
    dir.write("a.shd", "");
    const QStringList found = findMatching(dir.path(), "*.spl");
    // Both spellings of the extension match, a.shd is left out, and a.spl is listed before b.SPL.
    EXPECT_EQ(found, QStringList({dir.file("a.spl"), dir.file("b.SPL")}));
}

TEST(ProgramFolder, JoinsWithOneSeparator)
{
    EXPECT_EQ(joinPath("/a", "b"), "/a/b");
    // Slashes at the join merge into one, and an empty folder yields the bare name.
    EXPECT_EQ(joinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(ProgramFolder("/opt/zelt/").file("Zelt.cfg"), "/opt/zelt/Zelt.cfg");
}

TEST(TextLines, EveryLineEndAndTheBound)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
        qsizetype limit;
    } cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}, 100},
        {"a\r\n\r\n", {"a", ""}, 100},
        {"\r\r", {"", ""}, 100},
        {"", {}, 100},
        {"abcdefg\n", {"abc", "def", "g"}, 3},
        {"abcdef\r\nghi\n", {"abc", "def", "ghi"}, 3}, // a line end right at the limit ends that piece
        {"abc\r\rd", {"abc", "", "d"}, 3},
        {"caf\xE9\n", {QString::fromUtf8("café")}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QStringList lines;
        while (auto line = platform::readTextLine(buffer, c.limit)) lines << *line;
        EXPECT_EQ(lines, c.lines);
    }
}
