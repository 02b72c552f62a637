// The private-profile rules: what a read finds and what a write leaves in
// the file, byte for byte.
#include "platform/ini_file.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using platform::IniDocument;
using platform::IniFile;
using testing_support::TempFolder;

namespace {

// One read rule: the file's bytes, the section and key asked for, and the value expected.
struct ReadCase {
    const char* what;
    QByteArray file;
    const char* section;
    const char* key;
    const char* expected; // nullptr: not found (the default is given)
};

// Runs once for each ReadCase listed in the suite below, every time on a fresh file.
class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsValueByWindowsRules)
{
    const ReadCase& c = GetParam();
    TempFolder dir;
    IniFile ini(dir.write("qdecp.ini", c.file));
    // The default has trailing blanks, yet a missing key yields "dflt", so readString trims the
    // default as it trims found values.
    const QString got = ini.readString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                       QStringLiteral("dflt  "));
    EXPECT_EQ(got, c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("dflt")) << c.what;
    // find reports presence apart from the value, which is how an empty value that was found
    // differs from a missing key.
    EXPECT_EQ(ini.find(QString::fromLatin1(c.section), QString::fromLatin1(c.key)).has_value(),
              c.expected != nullptr)
        << c.what;
}

// The cases fix how sections, keys and values are found. Names and values are trimmed, and the
// section and key ignore case. A value loses only a matching pair of quotes. The first duplicate
// wins. Comment lines, lines without =, and keys before any section are not keys. Odd lines are
// skipped, not fatal. The file is read as UTF-8 when all of it is valid UTF-8 or it starts with a
// byte-order mark, otherwise as Windows-1252. Generated names use the index, since the
// descriptions hold spaces and quotes that GoogleTest names may not.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniRead,
    testing::Values(
        ReadCase{"plain", "[ECP App]\r\nPath=/srv/ecp\r\n", "ECP App", "Path", "/srv/ecp"},
        ReadCase{"section and key ignore case", "[ECP App]\r\nPath=x\r\n", "ecp app", "PATH", "x"},
        ReadCase{"value, key and section trimmed", "  [ ECP App ]  \r\n\t Path \t=  a b \t\r\n",
                 "ECP App", "Path", "a b"},
        ReadCase{"double quotes dropped", "[s]\r\nk=\"  x \"\r\n", "s", "k", "  x "},
        ReadCase{"single quotes dropped", "[s]\r\nk='y'\r\n", "s", "k", "y"},
        ReadCase{"unmatched quote kept", "[s]\r\nk=\"y\r\n", "s", "k", "\"y"},
        ReadCase{"empty value is found", "[s]\r\nk=\r\n", "s", "k", ""},
        ReadCase{"value may hold '='", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
        ReadCase{"LF line ends", "[s]\nk=1\n[t]\nk=2\n", "t", "k", "2"},
        ReadCase{"CR line ends", "[s]\rk=1\r[t]\rk=2", "t", "k", "2"},
        ReadCase{"first duplicate section wins", "[s]\r\nk=1\r\n[S]\r\nk=2\r\n", "s", "k", "1"},
        ReadCase{"first duplicate key wins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
        ReadCase{"key in another section not found", "[s]\r\nk=1\r\n[t]\r\n", "t", "k", nullptr},
        ReadCase{"key before any section not found", "k=1\r\n[s]\r\n", "s", "k", nullptr},
        ReadCase{"missing section", "[s]\r\nk=1\r\n", "x", "k", nullptr},
        ReadCase{"missing key", "[s]\r\nk=1\r\n", "s", "j", nullptr},
        ReadCase{"comment is no key", "[s]\r\n;k=1\r\n", "s", ";k", nullptr},
        ReadCase{"line without '=' is no key", "[s]\r\nk\r\n", "s", "k", nullptr},
        ReadCase{"odd lines skipped", "[s]\r\n[broken\r\n=1\r\n\x01\xff\r\nk=2\r\n", "s", "k", "2"},
        ReadCase{"Windows-1252 bytes", "[s]\r\nk=caf\xe9 \x80\r\n", "s", "k", "caf\xc3\xa9 \xe2\x82\xac"},
        ReadCase{"a hand-edited UTF-8 file", "[s]\r\nPATH=/srv/Praxis M\xc3\xbcller/\n", "s", "path",
                 "/srv/Praxis M\xc3\xbcller/"},
        ReadCase{"UTF-8 with a byte-order mark", "\xef\xbb\xbf[s]\nk=\xe6\x97\xa5\n", "s", "k", "\xe6\x97\xa5"},
        ReadCase{"one byte that is no UTF-8 makes it Windows-1252", "[s]\nk=M\xc3\xbcller\nj=\xfc\n", "s", "k",
                 "M\xc3\x83\xc2\xbcller"},
        ReadCase{"empty file", "", "s", "k", nullptr}),
    [](const testing::TestParamInfo<ReadCase>& testInfo) { return "case" + std::to_string(testInfo.index); });

TEST(IniReadFile, MissingOrUnreadableFileGivesDefault)
{
    TempFolder dir;
    // A missing file reads as absent, giving the default.
    IniFile missing(dir.file("none.ini"));
    EXPECT_EQ(missing.readString(u"s", u"k", QStringLiteral("d")), QStringLiteral("d"));
    // A path that names a folder also reads as absent; with no default given, the result is an
    // empty string.
    IniFile folder(dir.path()); // a folder cannot be read as a file
    EXPECT_EQ(folder.readString(u"s", u"k"), QString());
}

struct WriteCase {
    const char* what;
    QByteArray before; // nullptr data: no file
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

class IniWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, LeavesFileAsWindowsWould)
{
    const WriteCase& c = GetParam();
    TempFolder dir;
    // A null `before` leaves the path without a file, so writeString must create it. An empty but
    // non-null one would write an empty file first.
    const QString path = c.before.isNull() ? dir.file("qdecp.ini") : dir.write("qdecp.ini", c.before);
    IniFile ini(path);
    // writeString returns true on success, and lastError gives the reason for a failure.
    ASSERT_TRUE(ini.writeString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                QString::fromUtf8(c.value)))
        << c.what << ": " << ini.lastError().toStdString();
    // The result is compared byte for byte. Every line end becomes CR LF, and other lines keep
    // their bytes, key spelling and order. A new key goes right after the section's last entry,
    // before any blank line. A new section is added at the end after one blank line. Section and
    // key names are trimmed before they are written.
    EXPECT_EQ(dir.read("qdecp.ini"), c.after) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, IniWrite,
    testing::Values(
        WriteCase{"creates the file", QByteArray(), "ECP App", "Path", "/srv",
                  "[ECP App]\r\nPath=/srv\r\n"},
        WriteCase{"replaces in place, keeps key spelling and order",
                  "; mine\r\n[a]\r\nONE=1\r\ntwo = 2\r\n[b]\r\nx=y\r\n", "A", "Two", "22",
                  "; mine\r\n[a]\r\nONE=1\r\ntwo=22\r\n[b]\r\nx=y\r\n"},
        WriteCase{"adds key after the section's last entry",
                  "[a]\r\nk=1\r\n\r\n[b]\r\nx=y\r\n", "a", "n", "2",
                  "[a]\r\nk=1\r\nn=2\r\n\r\n[b]\r\nx=y\r\n"},
        WriteCase{"adds section at the end", "[a]\r\nk=1", "b", "n", "2",
                  "[a]\r\nk=1\r\n\r\n[b]\r\nn=2\r\n"},
        WriteCase{"normalises line ends to CR LF", "[a]\nk=1\rz=3\n", "a", "k", "9",
                  "[a]\r\nk=9\r\nz=3\r\n"},
        WriteCase{"keeps odd and corrupt lines", "junk\r\n[a\r\n[a]\r\n=x\r\n\x01\xfe\r\n", "a", "k",
                  "v", "junk\r\n[a\r\n[a]\r\n=x\r\n\x01\xfe\r\nk=v\r\n"},
        WriteCase{"writes empty value", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
        WriteCase{"writes Windows-1252", QByteArray(), "a", "k", "\xe2\x82\xac\xc3\xa9",
                  "[a]\r\nk=\x80\xe9\r\n"},
        WriteCase{"an ASCII file stays Windows-1252", "[a]\r\nk=1\r\n", "a", "j", "\xc3\xa9",
                  "[a]\r\nk=1\r\nj=\xe9\r\n"},
        WriteCase{"a UTF-8 file stays UTF-8", "[a]\nk=M\xc3\xbcller\n", "a", "j", "\xe6\x97\xa5\xc3\xa9",
                  "[a]\r\nk=M\xc3\xbcller\r\nj=\xe6\x97\xa5\xc3\xa9\r\n"},
        WriteCase{"a UTF-8 file keeps its byte-order mark", "\xef\xbb\xbf[a]\nk=\xc3\xa9\n", "a", "k", "\xc3\xa8",
                  "\xef\xbb\xbf[a]\r\nk=\xc3\xa8\r\n"},
        WriteCase{"a Windows-1252 file keeps its bytes", "[a]\nk=M\xfcller \x81\x9d\n", "a", "j", "2",
                  "[a]\r\nk=M\xfcller \x81\x9d\r\nj=2\r\n"},
        WriteCase{"trims section and key names", QByteArray(), " a ", " k ", "v", "[a]\r\nk=v\r\n"}),
    [](const testing::TestParamInfo<WriteCase>& testInfo) { return "case" + std::to_string(testInfo.index); });

TEST(IniWriteFile, RefusesTextsThatWouldBreakTheFile)
{
    TempFolder dir;
    const QByteArray before = "[a]\r\nk=1\r\n";
    IniFile ini(dir.write("qdecp.ini", before));
    // Each of these would read back differently. A line break in the value would start new lines,
    // = in a key would split it, ] would end the section name early, and an empty key or one
    // starting with ; could not be read as a key. All are refused with lastError set, and the file
    // keeps its bytes.
    EXPECT_FALSE(ini.writeString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("1\r\n[b]")));
    EXPECT_FALSE(ini.writeString(QStringLiteral("a"), QStringLiteral("k=j"), QStringLiteral("1")));
    EXPECT_FALSE(ini.writeString(QStringLiteral("a]"), QStringLiteral("k"), QStringLiteral("1")));
    EXPECT_FALSE(ini.writeString(QStringLiteral("a"), QString(), QStringLiteral("1")));
    EXPECT_FALSE(ini.writeString(QStringLiteral("a"), QStringLiteral(";k"), QStringLiteral("1")));
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(dir.read("qdecp.ini"), before);
}

TEST(IniWriteFile, TextTheFilesEncodingLacksIsRefusedNotCorrupted)
{
    TempFolder dir;
    const QByteArray ansi = "[a]\r\nk=caf\xe9\r\n";
    IniFile ansiFile(dir.write("ansi.ini", ansi));
    const QString japanese = QStringLiteral("/home/me/\u65e5\u672c");
    // A Windows-1252 file cannot hold characters outside its code page. canStore says so
    // beforehand, and writeString fails with the offending character named in lastError. Section
    // names, and ensureSection, are checked the same way, and the file is untouched.
    EXPECT_FALSE(ansiFile.canStore(japanese));
    EXPECT_FALSE(ansiFile.writeString(QStringLiteral("a"), QStringLiteral("k"), japanese));
    EXPECT_TRUE(ansiFile.lastError().contains(QStringLiteral("\u65e5"))) << ansiFile.lastError().toStdString();
    EXPECT_FALSE(ansiFile.writeString(QStringLiteral("dr.\u0142ukasz"), QStringLiteral("k"), QStringLiteral("1")));
    EXPECT_FALSE(ansiFile.ensureSection(QStringLiteral("\u65e5")));
    EXPECT_EQ(dir.read("ansi.ini"), ansi);

    IniFile missing(dir.file("new.ini"));
    // A new file whose value cannot be stored is not created at all, so no partial file is left.
    EXPECT_FALSE(missing.writeString(QStringLiteral("a"), QStringLiteral("k"), japanese));
    EXPECT_FALSE(QFile::exists(dir.file("new.ini")));

    IniFile utf8File(dir.write("utf8.ini", "[a]\nk=caf\xc3\xa9\n"));
    // A file already in UTF-8 can hold the text, so the write succeeds and the value reads back
    // unchanged.
    EXPECT_TRUE(utf8File.canStore(japanese));
    ASSERT_TRUE(utf8File.writeString(QStringLiteral("a"), QStringLiteral("k"), japanese));
    EXPECT_EQ(utf8File.readString(u"a", u"k"), japanese);
}

// What the programs write reads back the same, character for character,
// whatever encoding the file was in before.
struct EncodingCase {
    const char* what;
    QByteArray before; // empty: no file yet
    const char* key;
    QString value;
    QByteArray after;
};

class IniEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(IniEncoding, WrittenTextReadsBackUnchanged)
{
    const EncodingCase& c = GetParam();
    TempFolder dir;
    // An empty `before` writes no file, so the write starts from a missing file.
    if (!c.before.isEmpty()) dir.write("x.ini", c.before);
    IniFile ini(dir.file("x.ini"));
    ASSERT_TRUE(ini.writeString(QStringLiteral("Office"), QString::fromLatin1(c.key), c.value)) << ini.lastError().toStdString();
    EXPECT_EQ(dir.read("x.ini"), c.after);
    // Both the bytes on disk and the value read back are checked. A choice of encoding that stored
    // the bytes but read them back as other characters would fail here.
    EXPECT_EQ(ini.readString(u"Office", QString::fromLatin1(c.key)), c.value);
}

// A new file gets UTF-8 with a byte-order mark. A Windows-1252 file that still has bytes UTF-8
// cannot read stays Windows-1252. When a write would leave a Windows-1252 file whose bytes all
// pass as UTF-8, the file is rewritten as UTF-8 with a mark, and old values are converted so they
// read back the same. A byte-order mark that starts a later line is kept as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniEncoding,
    testing::Values(
        // É’ is C9 92 in Windows-1252, which is also the UTF-8 of ɒ.
        EncodingCase{"new file whose Windows-1252 bytes pass as UTF-8", {}, "Name",
                     QStringLiteral("REN\u00c9\u2019S DENTAL"),
                     "\xef\xbb\xbf[Office]\r\nName=REN\xc3\x89\xe2\x80\x99S DENTAL\r\n"},
        EncodingCase{"Windows-1252 file that stays plainly Windows-1252", "[Office]\r\nCity=Fran\xe7ois\r\n", "Name",
                     QStringLiteral("REN\u00c9\u2019S DENTAL"),
                     "[Office]\r\nCity=Fran\xe7ois\r\nName=REN\xc9\x92S DENTAL\r\n"},
        EncodingCase{"Windows-1252 file that loses its only byte UTF-8 lacks", "[Office]\r\nName=caf\xe9\r\nTown=\xc3\xa9\r\n",
                     "Name", QStringLiteral("cafe"),
                     "\xef\xbb\xbf[Office]\r\nName=cafe\r\nTown=\xc3\x83\xc2\xa9\r\n"},
        EncodingCase{"Windows-1252 file that begins with the letters \xc3\xaf\xc2\xbb\xc2\xbf",
                     "\xef\xbb\xbf; x\r\n[Office]\r\nName=\xe9\r\n", "Name", QStringLiteral("e"),
                     "\xef\xbb\xbf\xc3\xaf\xc2\xbb\xc2\xbf; x\r\n[Office]\r\nName=e\r\n"},
        EncodingCase{"UTF-8 file keeps a byte-order mark that begins a later line",
                     "[Office]\r\nName=caf\xc3\xa9\r\n\xef\xbb\xbf; note\r\n", "Name", QStringLiteral("x"),
                     "[Office]\r\nName=x\r\n\xef\xbb\xbf; note\r\n"},
        EncodingCase{"UTF-8 file takes a character outside the basic plane",
                     "\xef\xbb\xbf[Office]\r\n", "Name", QStringLiteral("smile \U0001F600"),
                     "\xef\xbb\xbf[Office]\r\nName=smile \xf0\x9f\x98\x80\r\n"}),
    [](const testing::TestParamInfo<EncodingCase>& testInfo) { return "Case" + std::to_string(testInfo.index); });

TEST(IniWriteFile, UnpairedSurrogateIsRefusedNotWrittenAsAQuestionMark)
{
    TempFolder dir;
    const QByteArray utf8 = "[a]\r\nk=caf\xc3\xa9\r\n";
    IniFile ini(dir.write("x.ini", utf8));
    // A lone high half, a lone low half, and the two halves in reverse order cannot be encoded.
    // canStore rejects each, writeString fails instead of writing a question mark, and the file
    // keeps its bytes.
    for (const QString& text : {QString(QChar(0xd83d)), QStringLiteral("a") + QChar(0xde00),
                                QString(QChar(0xde00)) + QChar(0xd83d)}) {
        EXPECT_FALSE(ini.canStore(text));
        EXPECT_FALSE(ini.writeString(QStringLiteral("a"), QStringLiteral("k"), text));
    }
    EXPECT_EQ(dir.read("x.ini"), utf8);
}

// Random files and random texts: every value the file held before a write,
// and the written one, read back the same after it.
TEST(IniRoundTrip, RandomTextReadWriteRead)
{
    // The fixed seed gives every run the same files and texts, so a failure can be repeated.
    std::mt19937 random(20240613);
    // The length 11 takes exactly that ASCII run, which holds the characters that matter to the
    // format. The byte runs appended after it are taken from the encoding cases above.
    const QByteArray bytePool = QByteArray("aZ 09;[]=\"'", 11) + "\xc3\xa9\xc9\x92\xe2\x80\x99\xef\xbb\xbf\xe9\x80\x81\xf0\x9f\x98\x80";
    // The pool ends with the two halves of a surrogate pair, so a random text can hold a lone
    // half, which canStore must reject.
    const QString charPool = QStringLiteral("aZ 9;=\"'\u00e9\u00c9\u2019\u20ac\u0081\u0152\ufeff\u0252\u65e5\u00ef\u00bb\u00bf") +
                             QChar(0xd83d) + QChar(0xde00);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    int written = 0;
    for (int round = 0; round < 2000; ++round) {
        // A file of sections and keys whose values are random bytes.
        QByteArray file = pick(4) == 0 ? QByteArray("\xef\xbb\xbf") : QByteArray();
        // In a plain file every value is empty, so the file holds only ASCII headers and keys.
        const bool plain = pick(3) == 0; // an ASCII file
        QList<std::pair<QString, QString>> keys;
        for (int section = 0; section < 2; ++section) {
            file += "[s" + QByteArray::number(section) + "]\r\n";
            for (int k = 0; k < 2; ++k) {
                QByteArray value;
                for (int i = plain ? 0 : pick(6); i > 0; --i) value += bytePool[pick(bytePool.size())];
                // Values sit between < and >, so blanks and quotes at their ends are not trimmed
                // or dropped. About a third of key lines begin with a byte-order mark. Whatever
                // the parser makes of such a line, the value read before the write must be read
                // again after it.
                file += (pick(3) == 0 ? QByteArray("\xef\xbb\xbf") : QByteArray()) + "k" + QByteArray::number(k) + "=<" +
                        value + ">\r\n";
                keys.append({QStringLiteral("s%1").arg(section), QStringLiteral("k%1").arg(k)});
            }
        }
        IniDocument document = IniDocument::parse(file);
        QStringList before;
        // The values as parsed before the write, with a missing one taken as empty. These are the
        // expectations afterwards.
        for (const auto& [section, key] : keys) before.append(document.value(section, key).value_or(QString()));

        QString text = QStringLiteral("<");
        for (int i = pick(8); i > 0; --i) text += charPool[pick(charPool.size())];
        text += QLatin1Char('>');
        // Texts the document cannot hold are skipped. Enough must remain that more than 500 of the
        // 2000 rounds write.
        if (!document.canStore(text)) continue;
        ++written;
        // Replacing a value can take away the only bytes that made the
        // file Windows-1252; a new key can make an ASCII file's bytes UTF-8.
        const int target = pick(static_cast<int>(keys.size()) + 1);
        if (target < keys.size()) before[target] = text;
        const auto& [section, key] =
            target < keys.size() ? keys[target] : std::pair{QStringLiteral("s1"), QStringLiteral("new")};
        document.setValue(section, key, text);

        // The document is serialized and parsed again. Every old key must read as before, and the
        // replaced or new key must read as the written text.
        const IniDocument again = IniDocument::parse(document.serialize());
        SCOPED_TRACE(file.toHex(' ').toStdString());
        for (qsizetype i = 0; i < keys.size(); ++i)
            ASSERT_EQ(again.value(keys[i].first, keys[i].second).value_or(QString()), before[i]);
        if (target == keys.size()) {
            ASSERT_EQ(again.value(u"s1", u"new"), text);
        }
    }
    EXPECT_GT(written, 500);
}

TEST(IniWriteFile, FailedWriteLeavesFileAlone)
{
    TempFolder dir;
    IniFile inMissingFolder(dir.file("no/such/folder/x.ini"));
    // A file in a missing folder cannot be written, and lastError says why.
    EXPECT_FALSE(inMissingFolder.writeString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(inMissingFolder.lastError().isEmpty());

    // An unreadable file is not replaced by one holding only the new key
    // (root reads everything, so the check needs an ordinary user).
    if (geteuid() == 0) return;
    const QString path = dir.write("locked.ini", "[a]\r\nk=1\r\n");
    // Write permission alone makes the file unreadable, so writeString must fail rather than
    // replace it with a file holding only the new key. Read permission is restored before the
    // content is checked.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    IniFile locked(path);
    EXPECT_FALSE(locked.writeString(QStringLiteral("a"), QStringLiteral("n"), QStringLiteral("v")));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(dir.read("locked.ini"), QByteArray("[a]\r\nk=1\r\n"));
}

// registry.ini and qdecp.ini on a disk that fills part-way (or has no
// room): the write fails, says why, and the file keeps every old line.
TEST(IniWriteFile, FullDiskKeepsTheFileAndSaysWhy)
{
    // A 5-character value meets a disk with no free page and fails at once. A 12000-character
    // value gets one free page and fails part-way through.
    for (const int valueLength : {5, 12000}) {
        SCOPED_TRACE(valueLength);
        testing_support::SmallDisk disk;
        SKIP_WITHOUT_SMALL_DISK(disk);
        const QByteArray before = "[ECP App]\r\nPath=/srv/claims\r\n";
        disk.write("qdecp.ini", before);
        disk.fillLeaving(valueLength > 4096 ? 1 : 0);

        IniFile ini(disk.file("qdecp.ini"));
        EXPECT_FALSE(ini.writeString(QStringLiteral("PTE Claims"), QStringLiteral("Retrieve"),
                                     QString(valueLength, QLatin1Char('1'))));
        // lastError carries the system message for ENOSPC, and the file keeps every old byte.
        EXPECT_TRUE(ini.lastError().contains(QStringLiteral("No space left on device")));
        EXPECT_EQ(disk.read("qdecp.ini"), before);
    }
}

TEST(IniRemove, KeysAndSectionsGoWithTheirLinesOnly)
{
    TempFolder dir;
    IniFile ini(dir.write("x.ini", "[a]\r\nk=1\r\nj=2\r\n[b]\r\nx=1\r\n; note\r\n[c]\r\nz=1\r\n"));
    // Names match ignoring case, and a second removal of the same key or section returns false.
    // Removing section b takes its header and every line up to the next header, the comment
    // included, while a and c keep their lines.
    EXPECT_TRUE(ini.removeKey(u"A", u"J"));
    EXPECT_FALSE(ini.removeKey(u"a", u"j"));
    EXPECT_TRUE(ini.removeSection(u"b"));
    EXPECT_FALSE(ini.removeSection(u"b"));
    EXPECT_EQ(dir.read("x.ini"), QByteArray("[a]\r\nk=1\r\n[c]\r\nz=1\r\n"));
    // keys lists the names as they are spelled in the file.
    EXPECT_EQ(ini.keys(u"C"), QStringList{QStringLiteral("z")});
    EXPECT_TRUE(ini.hasSection(u"c"));
}

TEST(IniEnsureSection, CreatesOnceAndKeepsContent)
{
    TempFolder dir;
    IniFile ini(dir.file("x.ini"));
    // ensureSection returns true whether it adds the section or finds one with the same name in
    // any case. The file ends with a single header, in the first spelling.
    EXPECT_TRUE(ini.ensureSection(QStringLiteral("a")));
    EXPECT_TRUE(ini.ensureSection(QStringLiteral("A")));
    EXPECT_EQ(dir.read("x.ini"), QByteArray("[a]\r\n"));
}

} // namespace

namespace {

// A file copied from elsewhere may carry its name in another case; it is
// still the settings file, and a write updates it instead of adding a
// second file beside it.
TEST(IniFileName, FoundAndUpdatedWhateverItsCase)
{
    TempFolder dir;
    dir.write("QDECP.INI", "[ECP App]\r\nPath=/srv/ecp\r\n");
    // The IniFile gets the lower-case name while the file on disk is in upper case. Reads find
    // that file, and the write updates it, adding the new section after a blank line, so no
    // lower-case file is created.
    IniFile ini(dir.file("qdecp.ini"));
    EXPECT_EQ(ini.readString(u"ECP App", u"Path"), QStringLiteral("/srv/ecp"));
    ASSERT_TRUE(ini.writeString(QStringLiteral("PTE Claims"), QStringLiteral("Retrieve"), QStringLiteral("1")));
    EXPECT_EQ(dir.read("QDECP.INI"), QByteArray("[ECP App]\r\nPath=/srv/ecp\r\n\r\n[PTE Claims]\r\nRetrieve=1\r\n"));
    EXPECT_FALSE(QFile::exists(dir.file("qdecp.ini")));
}

} // namespace
