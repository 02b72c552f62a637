/*
 * Tests CService's settings file: a 16-bit little-endian version, then one record per setting in
 * setting order. Each record is a 16-bit tag of 3, a 32-bit text length and the text in
 * Windows-1252. The helpers build these bytes by hand, so the tests can compare Save output byte
 * for byte and feed Load cut-short, damaged or other-version files. Load is expected to refuse a
 * cut-short or damaged file without touching the settings. A failed Save should leave the file on
 * disk as it was and keep Dirty set.
 */
#include "zeltwin/shell/service.h"

#include "support/small_disk.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

using testing_support::TempFolder;
using Setting = CService::Setting;

namespace {

// The tag defaults to 3, the only tag the damage test lets through. The length field is at offset
// 2 of the record, which is offset 4 of a file after its 2-byte version.
QByteArray record(const QByteArray& text, quint16 tag = 3)
{
    QByteArray r(6, '\0');
    qToLittleEndian<quint16>(tag, r.data());
    qToLittleEndian<qint32>(qint32(text.size()), r.data() + 2);
    return r + text;
}

QByteArray version(qint16 v)
{
    QByteArray r(2, '\0');
    qToLittleEndian<qint16>(v, r.data());
    return r;
}

// A full file with each setting holding its record number as text.
QByteArray numberedFile()
{
    // Record i holds the text of i counting from 1, so the setting at index i should load as i +
    // 1.
    QByteArray f = version(1);
    for (int i = 1; i <= CService::kSettingCount; ++i) f += record(QByteArray::number(i));
    return f;
}

// Each setting index gets the prefix followed by its 1-based number.
void fillAll(CService& s, const QString& prefix)
{
    for (int i = 0; i < CService::kSettingCount; ++i)
        s.store(Setting(i), prefix + QString::number(i + 1));
}

} // namespace

// Two version bytes plus 50 empty records of six bytes each: 2 + 50 × 6 = 302.
TEST(ServiceFile, AllEmptySaveIs302Bytes)
{
    TempFolder dir;
    CService s(dir.path());
    s.setFileName(dir.file("Zelt.cfg"));
    ASSERT_TRUE(s.Save());
    QByteArray expected = version(1);
    for (int i = 0; i < 50; ++i) expected += record("");
    EXPECT_EQ(expected.size(), 302);
    EXPECT_EQ(dir.read("Zelt.cfg"), expected);
    EXPECT_FALSE(s.Dirty());
}

TEST(ServiceFile, RecordsAreWrittenInRecordOrder)
{
    TempFolder dir;
    CService s(dir.path());
    // store() already applies the path rules, so download path 8 becomes 8/, and the expected file
    // has 8/ as record 8.
    for (int i = 0; i < CService::kSettingCount; ++i) s.store(Setting(i), QString::number(i + 1));
    // The path setters add or drop a final separator; give them what they keep.
    s.setUploadPath("7");
    s.setDownloadPath("8/");
    s.setStateUploadPath("27");
    s.setFileName(dir.file("Zelt.cfg"));
    ASSERT_TRUE(s.Save());
    QByteArray expected = version(1);
    for (int i = 1; i <= 50; ++i) expected += record(i == 8 ? QByteArray("8/") : QByteArray::number(i));
    EXPECT_EQ(dir.read("Zelt.cfg"), expected);
    EXPECT_EQ(QString(CService::settingName(Setting::TrackMsg)), "TrackMsg");
    // Protocol() reads the setting stored as record 43.
    EXPECT_EQ(s.Protocol(), "43");
}

// Bytes after the last record are ignored. A load leaves the service unmarked and remembers the
// file name.
TEST(ServiceFile, LoadReadsEveryRecordAsStored)
{
    TempFolder dir;
    dir.write("Zelt.cfg", numberedFile() + QByteArray("tail that means nothing"));
    CService s(dir.path());
    ASSERT_TRUE(s.Load(dir.file("Zelt.cfg")));
    for (int i = 0; i < CService::kSettingCount; ++i) EXPECT_EQ(s.value(Setting(i)), QString::number(i + 1));
    EXPECT_EQ(s.FileName(), dir.file("Zelt.cfg"));
    EXPECT_FALSE(s.Dirty());
}

// "/claims//" and "/reports" load as stored, though store() would turn them into "/claims/" and
// "/reports/".
TEST(ServiceFile, LoadKeepsSeparatorsThatSettersWouldChange)
{
    TempFolder dir;
    QByteArray f = version(1);
    for (int i = 1; i <= 50; ++i) f += record(i == 7 ? QByteArray("/claims//") : i == 8 ? QByteArray("/reports") : QByteArray());
    dir.write("Zelt.cfg", f);
    CService s(dir.path());
    ASSERT_TRUE(s.Load(dir.file("Zelt.cfg")));
    EXPECT_EQ(s.UploadPath(), "/claims//");
    EXPECT_EQ(s.DownloadPath(), "/reports");
}

// The second save is shorter, and the file must then hold exactly serialize(), with no tail left
// over from the longer first save.
TEST(ServiceFile, ShorterResaveLoadsBackExactly)
{
    TempFolder dir;
    CService s(dir.path());
    s.setFileName(dir.file("Zelt.cfg"));
    fillAll(s, "a long value number ");
    ASSERT_TRUE(s.Save());
    fillAll(s, "v");
    ASSERT_TRUE(s.Save());
    CService back(dir.path());
    ASSERT_TRUE(back.Load(dir.file("Zelt.cfg")));
    for (int i = 0; i < CService::kSettingCount; ++i) EXPECT_EQ(back.value(Setting(i)), s.value(Setting(i)));
    EXPECT_EQ(dir.read("Zelt.cfg"), s.serialize());
}

// Loading an absent file succeeds, creates it with zero bytes and clears every setting filled
// before.
TEST(ServiceFile, MissingFileIsCreatedEmptyAndEmptiesEverySetting)
{
    TempFolder dir;
    CService s(dir.path());
    fillAll(s, "x");
    ASSERT_TRUE(s.Load(dir.file("new.cfg")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("new.cfg")));
    EXPECT_EQ(QFileInfo(dir.file("new.cfg")).size(), 0);
    for (int i = 0; i < CService::kSettingCount; ++i) EXPECT_TRUE(s.value(Setting(i)).isEmpty());
}

// Version 0 loads its settings. Version 2 loads successfully and takes the file name, yet leaves
// the settings as they were filled.
TEST(ServiceFile, VersionsZeroAndTwo)
{
    TempFolder dir;
    QByteArray v0 = numberedFile();
    qToLittleEndian<qint16>(0, v0.data());
    dir.write("v0.cfg", v0);
    QByteArray v2 = numberedFile();
    qToLittleEndian<qint16>(2, v2.data());
    dir.write("v2.cfg", v2);

    CService s(dir.path());
    ASSERT_TRUE(s.Load(dir.file("v0.cfg")));
    EXPECT_EQ(s.Name(), "1");

    fillAll(s, "kept");
    ASSERT_TRUE(s.Load(dir.file("v2.cfg")));
    EXPECT_EQ(s.Name(), "kept1");
    EXPECT_EQ(s.FileName(), dir.file("v2.cfg"));
}

TEST(ServiceFile, EmptyPathIsRefused)
{
    CService s("/tmp");
    s.setName("n");
    EXPECT_FALSE(s.Load(QString()));
    EXPECT_EQ(s.Name(), "n");
}

// Every prefix from 1 byte to one byte short of the full file must fail and change neither the
// name nor the file name.
TEST(ServiceFile, EveryCutShortPrefixIsRefusedWithoutChange)
{
    TempFolder dir;
    const QByteArray full = numberedFile();
    for (qsizetype n = 1; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        dir.write("cut.cfg", full.left(n));
        CService s(dir.path());
        s.setName("untouched");
        s.setDirty(false);
        EXPECT_FALSE(s.Load(dir.file("cut.cfg")));
        EXPECT_EQ(s.Name(), "untouched");
        EXPECT_TRUE(s.FileName().isEmpty());
    }
}

TEST(ServiceFile, DamagedRecordsAreRefused)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Length 0x7FFFFFF0 runs far past a 400-byte file.
    QByteArray hugeLength = version(1) + record("");
    qToLittleEndian<qint32>(0x7FFFFFF0, hugeLength.data() + 4);
    QByteArray negative = version(1) + record("abc");
    qToLittleEndian<qint32>(-5, negative.data() + 4);
    const Case cases[] = {
        {"tag not 3", version(1) + record("abc", 2)},
        {"length past the end", hugeLength},
        {"negative length", negative},
        {"second record tag 8", version(1) + record("a") + record("b", 8)},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = c.bytes;
        // Pad with valid records so only the damage can fail the load.
        while (bytes.size() < 400) bytes += record("");
        dir.write("bad.cfg", bytes);
        CService s(dir.path());
        s.setName("untouched");
        EXPECT_FALSE(s.Load(dir.file("bad.cfg")));
        // A refusal caused by a bad record is reported as damage, not just as a failed load.
        EXPECT_TRUE(s.LastLoadFoundDamage());
        EXPECT_EQ(s.Name(), "untouched");
    }
}

// With no file name set, Save picks Zelt.zlt in the folder given to the constructor.
TEST(ServiceFile, SaveWithoutFileNameWritesZeltZltInProgramFolder)
{
    TempFolder dir;
    CService s(dir.path());
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(s.FileName(), dir.file("Zelt.zlt"));
    EXPECT_TRUE(dir.exists("Zelt.zlt"));
}

TEST(ServiceFile, SaveIsOwnerOnlyAndFailureIsReported)
{
    TempFolder dir;
    CService s(dir.path());
    s.setPassword("secret");
    s.setFileName(dir.file("Zelt.cfg"));
    ASSERT_TRUE(s.Save());
    const auto perms = QFileInfo(dir.file("Zelt.cfg")).permissions();
    // The saved file must be unreadable by group and others.
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // Saving into a missing folder fails and keeps the changes marked.
    s.setFileName(dir.file("no/such/folder/Zelt.cfg"));
    EXPECT_FALSE(s.Save());
    EXPECT_TRUE(s.Dirty());
}

// A disk that fills part-way through the save, or has no room at all,
// for a small and a large settings file: the save fails, the saved
// settings stay as they were and the changes stay marked.
TEST(ServiceFile, SaveOnAFullDiskKeepsTheSavedFile)
{
    struct Case {
        qint64 freePages;
        int nameLength;
    };
    for (const Case c : {Case{0, 10}, Case{0, 12000}, Case{1, 12000}}) {
        SCOPED_TRACE(testing::Message() << c.freePages << " free, name " << c.nameLength);
        testing_support::SmallDisk disk;
        SKIP_WITHOUT_SMALL_DISK(disk);
        CService s(disk.path());
        s.setName("saved");
        s.setFileName(disk.file("Zelt.cfg"));
        ASSERT_TRUE(s.Save());
        const QByteArray saved = disk.read("Zelt.cfg");
        // Only the given number of free pages is left, so the second save cannot finish.
        disk.fillLeaving(c.freePages);

        s.setName(QString(c.nameLength, QLatin1Char('n')));
        // Marked by hand, so the Dirty check afterwards does not depend on whether setName marks
        // the service.
        s.setDirty(true);
        EXPECT_FALSE(s.Save());
        EXPECT_TRUE(s.Dirty());
        EXPECT_EQ(disk.read("Zelt.cfg"), saved);
    }
}

// The file exists only as ZELT.CFG. Loading by Zelt.cfg should find it, and saving should write
// back into ZELT.CFG without creating a second file in the other case.
TEST(ServiceFile, FileIsFoundWhateverTheCaseOfItsName)
{
    TempFolder dir;
    dir.write("ZELT.CFG", numberedFile());
    CService s(dir.path());
    ASSERT_TRUE(s.Load(dir.file("Zelt.cfg")));
    EXPECT_EQ(s.Name(), "1");
    EXPECT_FALSE(dir.exists("Zelt.cfg"));
    s.setName("saved");
    ASSERT_TRUE(s.Save());
    EXPECT_FALSE(dir.exists("Zelt.cfg"));
    EXPECT_TRUE(dir.read("ZELT.CFG").contains("saved"));
}

TEST(ServiceFile, WindowsTextSurvivesTheRoundTrip)
{
    TempFolder dir;
    CService s(dir.path());
    s.setName(QString::fromUtf8("Zahnärzte €"));
    s.setFileName(dir.file("Zelt.cfg"));
    ASSERT_TRUE(s.Save());
    // ä and € are stored as the single Windows-1252 bytes E4 and 80, and load back equal.
    EXPECT_TRUE(dir.read("Zelt.cfg").contains(QByteArray("Zahn\xE4rzte \x80")));
    CService back(dir.path());
    ASSERT_TRUE(back.Load(dir.file("Zelt.cfg")));
    EXPECT_EQ(back.Name(), s.Name());
}

// store() applies the path rules without marking the service. The download path gains a final
// separator, and an empty one becomes just /. The upload path collapses a doubled final separator
// and keeps a file name, and the state upload path loses its separator. Other settings are stored
// as given. setFileName, by contrast, does mark the service.
TEST(ServiceSetters, PathAndFileNameRules)
{
    struct Case {
        Setting setting;
        const char* given;
        const char* stored;
    } cases[] = {
        {Setting::DownloadPath, "/data/reports", "/data/reports/"},
        {Setting::DownloadPath, "/data/reports/", "/data/reports/"},
        {Setting::DownloadPath, "", "/"},
        {Setting::UploadPath, "/claims//", "/claims/"},
        {Setting::UploadPath, "/claims/file.txt", "/claims/file.txt"},
        {Setting::StateUploadPath, "/st/", "/st"},
        {Setting::Name, "as given/", "as given/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        CService s("/tmp");
        s.store(c.setting, c.given);
        EXPECT_EQ(s.value(c.setting), c.stored);
        EXPECT_FALSE(s.Dirty());
    }
    CService s("/tmp");
    s.setFileName("/x/Zelt.cfg");
    EXPECT_TRUE(s.Dirty());
}

// A character the file has no byte for is never saved as "?": the save
// fails and names nothing on disk, whether the file exists yet or not,
// until the setting holds storable text again.
TEST(ServiceFile, SaveRefusesTextTheFileCannotHold)
{
    TempFolder dir;
    CService s(dir.path());
    s.setFileName(dir.file("Zelt.cfg"));
    s.setDownloadPath(QString::fromUtf8("/practice/\u65e5\u672c/Reports"));
    s.setPassword(QString::fromUtf8("p\u0142ug"));  // "ł": Central European, not Western
    s.setName(QString::fromUtf8("Zahn\u00e4rzte \u20ac"));
    // Only the download path and the password are listed, because the name's ä and € both have
    // Windows-1252 bytes.
    EXPECT_EQ(s.unstorableSettings(), (std::vector<Setting>{Setting::DownloadPath, Setting::Password}));
    EXPECT_FALSE(s.Save());
    EXPECT_TRUE(s.Dirty());
    EXPECT_FALSE(dir.exists("Zelt.cfg"));

    s.setPassword("plug");
    s.setDownloadPath("/practice/Reports");
    ASSERT_TRUE(s.Save());
    const QByteArray saved = dir.read("Zelt.cfg");

    // A file is already saved at this point, so the failed save must leave its bytes unchanged.
    s.setLoginName(QString::fromUtf8("dr.\u0142ukasz"));
    s.setDirty(true);
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(dir.read("Zelt.cfg"), saved);
    EXPECT_TRUE(s.Dirty());
}
