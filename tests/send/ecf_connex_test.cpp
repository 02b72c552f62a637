// The "ECF" summary records and their files, and the "CONNEX" archive of
// the PDF files named through the registry.

#include "send_fakes.h"
#include "support/small_disk.h"
#include "zip_reader.h"
#include "zeltwin/send/ecf_summary.h"
#include "zeltwin/send/zip_archive.h"
#include "zeltwin/shell/registry_helpers.h"
#include "zeltwin/claimfile/sent_record.h"

#include <QCryptographicHash>
#include <QDir>
#include <gtest/gtest.h>

using namespace send_test;

namespace {

// A line of `length` blanks with texts placed at 1-based columns.
QString lineWith(char first, int length, std::initializer_list<std::pair<int, const char*>> texts)
{
    // Starts as all blanks so that unplaced columns read as spaces; a later text overwrites an
    // earlier one where they overlap.
    QString line(length, QLatin1Char(' '));
    line[0] = QLatin1Char(first);
    for (auto [column, text] : texts) {
        const QString t = QString::fromLatin1(text);
        line.replace(column - 1, t.size(), t);
    }
    return line;
}

// Each case builds a 101-character summary record from a claim line (type '1') and the line after
// it. The trimmed claim number from column 171 on goes at position 1, position 21 holds 0, and
// position 22 holds the number as 11 digits with leading zeros. The claim line's text from column
// 2 fills positions 33 on. Only a next line starting with '2' adds its two fields at 61 and 78,
// the second cut to 24 characters.
TEST(EcfSummary, RecordFields)
{
    // The Y placed at column 29 overwrites the last character of the account, and the record's Y
    // at 60 does the same there.
    const QString claim = lineWith('1', 200, {{2, "PATIENT-NUMBER-7"}, {18, "ACCOUNT-9876"}, {29, "Y"}, {171, "  4711  "}});
    const QString second = lineWith('2', 60, {{13, "INSURANCE COMPANY"}, {30, "POLICY HOLDER NAME TOO LONG"}});
    struct Case {
        const char* name;
        QString claimLine, nextLine;
        QString expected;
    };
    auto record = [](std::initializer_list<std::pair<int, const char*>> texts) {
        QString r(101, QLatin1Char(' '));
        for (auto [position, text] : texts) r.replace(position - 1, int(strlen(text)), QString::fromLatin1(text));
        return r;
    };
    // A claim number that is not all digits goes unpadded into both places. A 15-digit number is
    // kept whole at 1 but cut to its first 11 digits at 22, and a short claim line gives only its
    // text after the type character.
    const Case cases[] = {
        {"claim with its second line", claim, second,
         record({{1, "4711"}, {21, "0"}, {22, "00000004711"}, {33, "PATIENT-NUMBER-"}, {48, "7ACCOUNT-9876"},
                 {60, "Y"}, {61, "INSURANCE COMPANY"}, {78, "POLICY HOLDER NAME TOO L"}})},
        {"next line is not a second line", claim, lineWith('1', 60, {{13, "OTHER"}}),
         record({{1, "4711"}, {21, "0"}, {22, "00000004711"}, {33, "PATIENT-NUMBER-"}, {48, "7ACCOUNT-9876"}, {60, "Y"}})},
        {"claim number that is not a number", lineWith('1', 190, {{171, "AB-12"}}), QString(),
         record({{1, "AB-12"}, {21, "0"}, {22, "AB-12"}})},
        {"long claim number keeps its digits", lineWith('1', 190, {{171, "012345678901234"}}), QString(),
         record({{1, "012345678901234"}, {21, "0"}, {22, "01234567890"}})},
        {"short claim line", QStringLiteral("1SHORT"), QString(), record({{21, "0"}, {33, "SHORT"}})},
    };
    for (const auto& c : cases) {
        const QString r = zeltwin::ecfSummaryRecord(c.claimLine, c.nextLine);
        EXPECT_EQ(r.size(), 101) << c.name;
        EXPECT_EQ(r, c.expected) << c.name;
    }
}

// The batch mixes CRLF, LF and CR line ends, and the header and trailer lines give no record. The
// line after each claim line is taken as its companion even when it is another claim line, so the
// third claim line is consumed by the second and the last '2' line has no claim. That leaves two
// records, each 101 characters plus CRLF, 102 bytes after splitting on '\n'.
TEST(EcfSummary, SendWritesTheSummaryAndKeepsThePrevious)
{
    SendHarness h;
    h.settings.setRepFormat("ECF");
    h.settings.setUploadPath(h.folder.file("Claims/*.ECF"));
    const QString one = lineWith('1', 190, {{171, "11"}}), two = lineWith('2', 40, {{13, "CARRIER"}});
    const QString batch = "0HEADER\r\n" + one + "\r\n" + two + "\r\n" + one + "\n" + one + "\r" + two + "\r\n9TRAILER\r\n";
    h.folder.write("Claims/batch.ecf", batch.toLatin1());
    h.folder.write("Claims/SVPICKUP.LOG", "previous summary\r\n");
    h.send();

    const QByteArray log = h.folder.read("Claims/SVPICKUP.LOG");
    const QList<QByteArray> records = log.split('\n');
    ASSERT_EQ(records.size(), 3) << log.constData(); // two records and the end after the last line end
    EXPECT_TRUE(records[0].startsWith("11                  000000000011"));
    EXPECT_EQ(records[0].mid(60, 7), "CARRIER");
    EXPECT_EQ(records[1].mid(60, 7), "       ") << "the second \"1\" line was consumed as the companion";
    EXPECT_EQ(records[0].size(), 102);
    // The summary that was there is kept as SVPICKUP.ZLT.
    EXPECT_EQ(h.folder.read("Claims/SVPICKUP.ZLT"), "previous summary\r\n");
    EXPECT_EQ(h.folder.read("12081427.ABC"), batch.toLatin1()) << "the claim file is sent unchanged";
    EXPECT_TRUE(h.batch.found);
}

// Claims sent before that wait in the file to be cleared are skipped by the
// send: the summary counts the batch that goes, not the whole file.
TEST(EcfSummary, CountsTheBatchNotAPartSentBefore)
{
    // The first three claims are recorded as sent, by byte count and SHA-256 hash, in the sent
    // record of the backup folder. The file then grows by a fourth claim, and only that one is
    // counted and uploaded.
    SendHarness h;
    h.settings.setRepFormat("ECF");
    h.settings.setZeroByte("1");
    const auto claim = [](const char* id) { return (lineWith('1', 190, {{171, id}}) + "\r\n").toLatin1(); };
    const QByteArray sentBefore = claim("11") + claim("12") + claim("13");
    const QString claimFile = h.folder.write("ECSFILE.TXT", sentBefore);
    ASSERT_FALSE(zeltwin::recordBatch(zeltwin::sentRecordPath(h.state.BackupFolder, false), claimFile, false, 0,
                                      {sentBefore.size(), QCryptographicHash::hash(sentBefore, QCryptographicHash::Sha256)}));
    h.folder.write("ECSFILE.TXT", sentBefore + claim("14"));
    h.send();

    const QList<QByteArray> records = h.folder.read("SVPICKUP.LOG").split('\n');
    ASSERT_EQ(records.size(), 2) << "one record and the end after its line end";
    EXPECT_TRUE(records[0].startsWith("14 ")) << records[0].constData();
    EXPECT_EQ(h.folder.read("12081427.ABC"), claim("14"));
}

TEST(EcfSummary, EmptyPreviousSummaryDoesNotReplaceTheKeptOne)
{
    // A file with no claim records leaves an empty summary, and the empty previous summary does
    // not overwrite the kept copy.
    SendHarness h;
    h.settings.setRepFormat("ECF");
    h.folder.write("ECSFILE.TXT", "no claim records\r\n");
    h.folder.write("SVPICKUP.LOG", "");
    h.folder.write("SVPICKUP.ZLT", "kept");
    h.send();
    EXPECT_EQ(h.folder.read("SVPICKUP.ZLT"), "kept");
    EXPECT_EQ(h.folder.read("SVPICKUP.LOG"), "");
}

TEST(EcfSummary, MissingClaimFileIsReportedEvenUnattended)
{
    // Under ECF the missing file is said even unattended, unlike the plain claim file, and no
    // summary is created.
    SendHarness h;
    h.settings.setRepFormat("ECF");
    h.state.Unattended = true;
    h.send();
    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"There are no claims to send."});
    EXPECT_FALSE(h.folder.exists("SVPICKUP.LOG"));
    EXPECT_FALSE(h.batch.found);
}

// The claim folder's disk has no room for the summary: the send stops
// with the disk's error instead of leaving an empty summary as if written.
TEST(EcfSummary, FullDiskStopsTheSendWithTheDisksError)
{
    // The test is skipped where no small disk can be made. fillLeaving(0) leaves no room, so
    // writing the summary fails with the disk's error text.
    testing_support::SmallDisk disk;
    SKIP_WITHOUT_SMALL_DISK(disk);
    SendHarness h;
    h.settings.setRepFormat("ECF");
    h.settings.setUploadPath(disk.file("batch.ecf"));
    disk.write("batch.ecf", (lineWith('1', 190, {{171, "11"}}) + "\r\n").toLatin1());
    disk.fillLeaving(0);
    h.send();

    ASSERT_EQ(h.prompter.messages.size(), 1u);
    EXPECT_TRUE(h.prompter.messages[0].text.contains("Disk full")) << qPrintable(h.prompter.messages[0].text);
    EXPECT_FALSE(QFile::exists(disk.file("SVPICKUP.LOG")));
    EXPECT_TRUE(h.calls.dialled.isEmpty());
}

// Claims and statements both use CONNEX, each with its own folder, so each archive lands beside
// its own setting's file.
struct ConnexHarness : SendHarness {
    ConnexHarness()
    {
        settings.setRepFormat("CONNEX");
        settings.setStateRepFormat("CONNEX");
        settings.setUploadPath(folder.file("Claims/ECSFILE.TXT"));
        settings.setStateUploadPath(folder.file("Statements/STATE.TXT"));
    }
};

TEST(Connex, PdfFilesFromTheConnexFolderAreArchived)
{
    // Files starting C_ in either case are archived for claims and moved out of the Connex folder,
    // while the S_ file is left there. The archive C_Connex.ABC lands beside the claim file
    // setting, is copied into the program folder for upload and is backed up as Claims.BAK.
    ConnexHarness h;
    h.folder.write("Connex/C_one.PDF", "one");
    h.folder.write("Connex/c_two.pdf", "two");
    h.folder.write("Connex/S_statement.PDF", "statement");
    h.send();
    EXPECT_TRUE(h.prompter.messages.empty()) << qPrintable(h.prompter.messageTexts().join("|"));
    const std::map<QString, QByteArray> expected{{"C_one.PDF", "one"}, {"c_two.pdf", "two"}};
    EXPECT_EQ(readZip(h.folder.file("Claims/C_Connex.ABC")), expected);
    EXPECT_EQ(h.batch.claimUploadPath, h.folder.file("Claims/C_Connex.ABC"));
    EXPECT_EQ(readZip(h.batch.uploadFileSpec), expected);
    EXPECT_EQ(h.batch.uploadFileSpec, h.program("C_Connex.ABC"));
    EXPECT_EQ(h.files("Connex"), QStringList{"S_statement.PDF"});
    EXPECT_EQ(h.folder.read("Backup/Claims.BAK"), h.folder.read("Claims/C_Connex.ABC"));
}

TEST(Connex, RegistryNamesThePdfFolderForStatements)
{
    ConnexHarness h;
    // The registry's PDF_Path replaces the Connex folder for statements, so S_2 stays in the
    // Connex folder and only S_1 goes into S_Connex.ABC.
    ASSERT_TRUE(zeltwin::RegWrite("Software\\Connex", "PDF_Path", h.folder.file("Elsewhere")));
    h.folder.write("Elsewhere/S_1.PDF", "s1");
    h.folder.write("Connex/S_2.PDF", "not this one");
    h.send("SENDSTATE");
    EXPECT_EQ(readZip(h.folder.file("Statements/S_Connex.ABC")), (std::map<QString, QByteArray>{{"S_1.PDF", "s1"}}));
    EXPECT_EQ(h.batch.uploadFileSpec, h.program("S_Connex.ABC"));
    EXPECT_TRUE(h.folder.exists("Connex/S_2.PDF"));
}

TEST(Connex, NoPdfFilesAndNoArchive)
{
    // With no PDF files the claim folder is still made but no archive is, and the send stops with
    // the no-claims message.
    ConnexHarness h;
    h.send();
    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"There are no claims to send."});
    EXPECT_TRUE(QDir(h.folder.file("Claims")).exists()) << "the claim folder is made";
    EXPECT_TRUE(h.calls.dialled.isEmpty());
}

// Adding to the archive fails (its disk is full): the earlier archive,
// which may hold the only copy of an earlier batch's PDF files, stays as
// it was, and so do the new PDF files.
TEST(Connex, FailedAddKeepsTheEarlierArchive)
{
    // The earlier archive is built first through addAndMove itself. The new PDF is four disk pages
    // of hash bytes that compression cannot shrink, and the disk is filled leaving one page, so
    // the add cannot fit. The archive must stay byte for byte, nothing but it and the filler may
    // remain, and the new PDF is not moved.
    testing_support::SmallDisk disk;
    SKIP_WITHOUT_SMALL_DISK(disk);
    ConnexHarness h;
    h.settings.setUploadPath(disk.file("ECSFILE.TXT"));
    const QString earlierPdf = h.folder.write("Earlier/C_earlier.PDF", "earlier batch");
    ASSERT_TRUE(zeltwin::addAndMove(disk.file("C_Connex.ABC"), {earlierPdf}).ok);
    const QByteArray earlier = disk.read("C_Connex.ABC");
    QByteArray pdf;
    for (int i = 0; pdf.size() < 4 * testing_support::SmallDisk::kPage; ++i)
        pdf += QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256);
    h.folder.write("Connex/C_new.PDF", pdf);
    disk.fillLeaving(1);
    h.send();

    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"Unable to prepare file for transmission"});
    EXPECT_EQ(disk.read("C_Connex.ABC"), earlier);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".filler", "C_Connex.ABC"}))
        << "nothing of the archive under way is left";
    EXPECT_EQ(h.folder.read("Connex/C_new.PDF"), pdf);
    EXPECT_TRUE(h.calls.dialled.isEmpty());
}

// CreateRegistryKey returns 1 when it makes a key and 2 when the key already exists, with key and
// value names matched without regard to case. Values are read back with their blanks: a
// 1023-character value whole, a 1024-character one as empty. An all-blank value reads as empty, an
// empty write is refused, and an unknown name reads as empty also when the extra argument is
// given.
TEST(RegistryHelpers, ReadWriteCreate)
{
    testing_support::TempFolder t;
    platform::RegistryStore store(t.file("registry.ini"));
    EXPECT_EQ(zeltwin::RegRead(store, "Software\\Connex", "PDF_Path"), "");
    EXPECT_EQ(zeltwin::CreateRegistryKey(store, "Software\\Connex"), 1);
    EXPECT_EQ(zeltwin::CreateRegistryKey(store, "SOFTWARE\\connex"), 2);
    EXPECT_TRUE(zeltwin::RegWrite(store, "Software\\New\\Key", "Name", " value "));
    EXPECT_EQ(zeltwin::RegRead(store, "software\\new\\key", "NAME"), " value ");

    const QString fits(1023, QLatin1Char('x')), tooLong(1024, QLatin1Char('x'));
    ASSERT_TRUE(zeltwin::RegWrite(store, "Software\\Connex", "Fits", fits));
    ASSERT_TRUE(zeltwin::RegWrite(store, "Software\\Connex", "TooLong", tooLong));
    EXPECT_EQ(zeltwin::RegRead(store, "Software\\Connex", "Fits"), fits);
    EXPECT_EQ(zeltwin::RegRead(store, "Software\\Connex", "TooLong"), "");

    EXPECT_TRUE(zeltwin::RegWrite(store, "Software\\Connex", "Fits", "   "));
    EXPECT_EQ(zeltwin::RegRead(store, "Software\\Connex", "Fits"), "");
    EXPECT_FALSE(zeltwin::RegWrite(store, "Software\\Connex", "Fits", ""));
    EXPECT_EQ(zeltwin::RegRead(store, "Software\\Connex", "Other", 0x80000002u), "");
}

} // namespace
