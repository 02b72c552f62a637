// The upload file: its name for each kind of batch, the archive's name, the
// clearing of older uploads, the copy into the program folder and the
// compression.

#include "send_fakes.h"
#include "zip_reader.h"
#include "zeltwin/send/upload_file.h"
#include "zeltwin/send/zip_archive.h"
#include "zeltwin/claimfile/sent_record.h"
#include "zeltwin/claimfile/upload_mark.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace send_test;

namespace {

// A send at 14:27 on 8 December, site ID ABC (month code c).
TEST(UploadFile, NamingTable)
{
    // Each case gives the mode, claim format and production flag, the minute of the send, and the
    // expected entry name inside the archive and the archive's own name.
    struct Case {
        const char* mode;
        const char* claimFormat;
        const char* production;
        int minute;
        const char* uploadName;
        const char* archiveName;
    };
    // In the first row, a production SEND in IMAGE format at minute 27 is stored as "12081427.ABC"
    // inside "Zc081427.ABC"; in the SENDSTATE rows the archive's last digit differs from the
    // entry's, and with production "0" the entry is TESTING0.ABC in both modes.
    const Case cases[] = {
        {"SEND", "IMAGE", "1", 27, "12081427.ABC", "Zc081427.ABC"},
        {"SENDSTATE", "IMAGE", "1", 27, "Sc081427.ABC", "Sc081428.ABC"},
        {"SENDSTATE", "IMAGE", "1", 29, "Sc081429.ABC", "Sc081420.ABC"},
        {"SEND", "IMAGE", "0", 27, "TESTING0.ABC", "ZcSTING0.ABC"},
        {"SENDSTATE", "IMAGE", "0", 27, "TESTING0.ABC", "ScSTING1.ABC"},
        {"SEND", "CONNEX", "1", 27, "C_Connex.ABC", "ZcConne0.ABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uploadName);
        SendHarness h;
        // Only the minute changes from case to case, so the names may differ only where the minute
        // appears in them.
        h.clock.setNow(QDateTime(QDate(2026, 12, 8), QTime(14, c.minute)));
        h.settings.setRepFormat(c.claimFormat);
        h.settings.setProduction(c.production);
        // Compression is switched on for claims and for statements, so every mode ends in an
        // archive and never in a plain upload.
        h.settings.setCompress("1");
        h.settings.setStateCompress("1");
        // Claim, statement and Connex sources are all present, so each mode and format has
        // something to send.
        h.folder.write("ECSFILE.TXT", "claims");
        h.folder.write("STATE.TXT", "statements");
        h.folder.write("Connex/C_1.PDF", "pdf");
        h.send(c.mode);
        EXPECT_TRUE(h.prompter.messages.empty()) << qPrintable(h.prompter.messageTexts().join("|"));
        // The batch's upload spec names the archive; the plain upload name is seen only as the
        // archive's single entry.
        EXPECT_EQ(h.batch.uploadFileSpec, h.program(c.archiveName));
        const auto entries = readZip(h.batch.uploadFileSpec);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.begin()->first, c.uploadName);
        EXPECT_FALSE(h.folder.exists(c.uploadName)) << "the plain copy is moved into the archive";
    }
}

// A compressed batch must unpack byte for byte, CR LF and bytes above 0x7F included, into an
// archive smaller than the batch.
TEST(UploadFile, CompressionUnpacksToTheOriginal)
{
    SendHarness h;
    h.settings.setCompress("1");
    QByteArray batch;
    // Five thousand near-identical lines compress well, so the size check below fails only if the
    // archive is not compressed.
    for (int i = 0; i < 5000; ++i) batch += "1CLAIM " + QByteArray::number(i) + " \x80\xff\r\n";
    h.folder.write("ECSFILE.TXT", batch);
    h.send();
    // These are the same archive and entry names as the first NamingTable row.
    const auto entries = readZip(h.program("Zc081427.ABC"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at("12081427.ABC"), batch);
    EXPECT_LT(QFileInfo(h.program("Zc081427.ABC")).size(), batch.size());
    EXPECT_EQ(h.folder.read("ECSFILE.TXT"), batch) << "the claim file itself stays";
    // The recorded size and SHA-256 are those of the uncompressed batch, not of the archive.
    EXPECT_EQ(h.batch.sent.size, batch.size()) << "what is sent is recorded for the clean-up";
    EXPECT_EQ(h.batch.sent.sha256, QCryptographicHash::hash(batch, QCryptographicHash::Sha256));
}

// addAndMove removes each source it stores, replaces an entry of the same name, accepts an empty
// file as a new archive, and fails on a file that is not a zip while leaving the sources and the
// file as they were.
TEST(UploadFile, AddAndMoveReplacesAnEntryAndKeepsTheOthers)
{
    testing_support::TempFolder t;
    const QString a = t.write("A.PDF", "first"), b = t.write("B.PDF", "second");
    ASSERT_TRUE(zeltwin::addAndMove(t.file("ARCHIVE.ABC"), {a, b}).ok);
    EXPECT_FALSE(t.exists("A.PDF"));
    // No ".zip" working file is left beside the archive after a write.
    EXPECT_FALSE(t.exists("ARCHIVE.ABC.zip"));
    t.write("A.PDF", "third");
    ASSERT_TRUE(zeltwin::addAndMove(t.file("ARCHIVE.ABC"), {t.file("A.PDF")}).ok);
    const auto entries = readZip(t.file("ARCHIVE.ABC"));
    EXPECT_EQ(entries, (std::map<QString, QByteArray>{{"A.PDF", "third"}, {"B.PDF", "second"}}));

    // A zero-byte file is treated as an archive still to be started, unlike the non-empty plain
    // text file below.
    t.write("EMPTY.ABC", "");
    t.write("C.PDF", "c");
    ASSERT_TRUE(zeltwin::addAndMove(t.file("EMPTY.ABC"), {t.file("C.PDF")}).ok);
    EXPECT_EQ(readZip(t.file("EMPTY.ABC")).size(), 1u);

    t.write("NOTZIP.ABC", "plain text");
    t.write("D.PDF", "d");
    EXPECT_FALSE(zeltwin::addAndMove(t.file("NOTZIP.ABC"), {t.file("D.PDF")}).ok);
    EXPECT_TRUE(t.exists("D.PDF")) << "a source stays when the archive was not written";
    EXPECT_EQ(t.read("NOTZIP.ABC"), "plain text");
    // Hidden files are listed too, so the check also catches a leftover working file.
    EXPECT_EQ(QDir(t.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"ARCHIVE.ABC", "D.PDF", "EMPTY.ABC", "NOTZIP.ABC"}))
        << "nothing of an archive under way is left";
}

TEST(UploadFile, AFailedCompressionSendsNothing)
{
    SendHarness h;
    h.settings.setCompress("1");
    h.folder.write("ECSFILE.TXT", "claims");
    // A directory at the archive's path makes the archive impossible to write.
    QDir().mkpath(h.program("Zc081427.ABC"));
    h.send();
    // The failure shows one message with an exclamation icon, sets no upload spec and dials
    // nothing.
    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"Unable to prepare file for transmission"});
    EXPECT_EQ(h.prompter.messages[0].icon, platform::Icon::Exclamation);
    EXPECT_TRUE(h.batch.uploadFileSpec.isEmpty());
    EXPECT_TRUE(h.calls.dialled.isEmpty());
}

TEST(UploadFile, OlderUploadsAreCleared)
{
    SendHarness h;
    h.folder.write("ECSFILE.TXT", "claims");
    // The names that go are eight characters long, begin with S, 0, 1 or Z, and carry the site's
    // extension in either case; the names that stay differ in one of these (a leading 2, a
    // different extension, seven characters) or are TESTING0 and C_Connex.
    const QStringList old = {"S1234567.ABC", "01234567.abc", "11234567.ABC", "Zc081400.ABC"};
    const QStringList kept = {"TESTING0.ABC", "C_Connex.ABC", "21234567.ABC", "S1234567.XYZ", "S123456.ABC"};
    for (const QString& name : old + kept) h.folder.write(name, "old");
    // Unattended, the upload spec still names the plain file in the program folder, but the file
    // is not copied and nothing is dialled.
    h.state.Unattended = true;
    h.send();
    for (const QString& name : old) EXPECT_FALSE(h.folder.exists(name)) << qPrintable(name);
    for (const QString& name : kept) EXPECT_TRUE(h.folder.exists(name)) << qPrintable(name);
    EXPECT_FALSE(h.folder.exists("12081427.ABC")) << "unattended: nothing is copied";
    EXPECT_EQ(h.batch.uploadFileSpec, h.program("12081427.ABC"));
    EXPECT_TRUE(h.calls.dialled.isEmpty());

    SendHarness connex;
    // A CONNEX statement format is enough to stop the clearing, even for a claim send.
    connex.settings.setStateRepFormat("CONNEX");
    connex.folder.write("ECSFILE.TXT", "claims");
    connex.folder.write("S1234567.ABC", "old");
    connex.send();
    EXPECT_TRUE(connex.folder.exists("S1234567.ABC")) << "a CONNEX setting switches the clearing off";
}

TEST(UploadFile, ACopyThatFailsIsUnableToPrepare)
{
    {
        SendHarness h;
        // With account "AB" the send stops at the copy, before any upload spec is set or any call
        // is made.
        h.settings.setAccount("AB");
        h.folder.write("ECSFILE.TXT", "claims");
        h.send();
        EXPECT_EQ(h.prompter.messageTexts(), QStringList{"Unable to prepare file"});
        EXPECT_TRUE(h.batch.uploadFileSpec.isEmpty());
        EXPECT_TRUE(h.calls.dialled.isEmpty());
    }
    {
        // An old upload file of the same name must not be sent as this batch.
        SendHarness h;
        h.settings.setProduction("0");
        h.folder.write("ECSFILE.TXT", "claims");
        h.folder.write("TESTING0.ABC", "an older batch");
        // onStatus runs for each status text, so deleting the backup at "Preparing file..." takes
        // the copy's source away just before the copy.
        h.window.onStatus = [&](const QString& text) {
            // The upload is copied from the batch's backup.
            if (text == "Preparing file...") QFile::remove(h.folder.file("Backup/Claims.BAK"));
        };
        h.send();
        EXPECT_EQ(h.prompter.messageTexts(), QStringList{"Unable to prepare file"});
        // The stale TESTING0.ABC is deleted, not left to be picked up as this batch.
        EXPECT_FALSE(h.folder.exists("TESTING0.ABC"));
        EXPECT_TRUE(h.calls.dialled.isEmpty());
    }
}

// Claims sent before that could not be cleared from the file yet (another
// program held it open) never go again: the batch is what follows them,
// and once this one is confirmed it joins them in the record.
TEST(UploadFile, APartSentBeforeIsNotSentAgain)
{
    const QByteArray sentBefore = "CLAIM 1\r\nCLAIM 2\r\n";
    const QByteArray fresh = "CLAIM 3\r\n";
    const struct {
        const char* what;
        QByteArray file;
        // An empty value means the send must stop with "no claims"; otherwise it is exactly what
        // the upload must hold.
        QByteArray uploaded;  // empty: nothing to send
    } cases[] = {
        {"claims added since", sentBefore + fresh, fresh},
        {"nothing added since", sentBefore, ""},
        {"the file no longer begins with them", "CLAIM 9\r\n" + fresh + fresh, "CLAIM 9\r\n" + fresh + fresh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SendHarness h;
        h.settings.setCompress("0");
        h.settings.setZeroByte("1");
        const QString claimFile = h.folder.write("ECSFILE.TXT", sentBefore);
        const QString record = zeltwin::sentRecordPath(h.state.BackupFolder, false);
        // The record says the file's first sentBefore.size() bytes, with this hash, were sent from
        // offset 0; a false return means success here, as with the other record writers below.
        ASSERT_FALSE(zeltwin::recordBatch(record, claimFile, false, 0,
                                          {sentBefore.size(), QCryptographicHash::hash(sentBefore, QCryptographicHash::Sha256)}));
        // Writing in place keeps the file the record was made against, so only its contents differ
        // from what was recorded.
        h.folder.write("ECSFILE.TXT", c.file);  // the same file, written in place
        h.send();
        if (c.uploaded.isEmpty()) {
            EXPECT_EQ(h.prompter.messageTexts(), QStringList{"There are no claims to send."});
            continue;
        }
        // Compression is off, so the plain upload file holds exactly the part not sent before.
        EXPECT_EQ(h.folder.read("12081427.ABC"), c.uploaded);
        EXPECT_EQ(h.folder.read("Backup/Claims.BAK"), c.uploaded) << "the listing and its reprint show what went";
        EXPECT_EQ(h.batch.sent.size, c.uploaded.size());

        ASSERT_FALSE(zeltwin::recordConfirmedBatch(h.state, h.batch, h.settings));
        // After confirmation the unsent offset reaches the end of the file, so a send right after
        // this one would find nothing new.
        EXPECT_EQ(zeltwin::unsentOffset(claimFile, record), c.file.size()) << "all of it is recorded as sent now";
    }
}

// Claims added during a send whose clearing was cut short live in the
// record alone until they are back in the file: no batch is made meanwhile,
// as it would miss them and its record would take their place.
TEST(UploadFile, NoBatchWhileClaimsWaitToGoBackIntoTheFile)
{
    SendHarness h;
    const QByteArray sent = "CLAIM 1\r\n";
    const QString claimFile = h.folder.write("ECSFILE.TXT", "CLAIM 3\r\n"); // added after the file was emptied
    zeltwin::SentRecord waiting;
    waiting.file = claimFile;
    // The device and inode from stat go into the record so that the claim file can be recognised
    // as the one it was made against.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(claimFile).constData(), &info), 0);
    waiting.device = info.st_dev;
    waiting.inode = info.st_ino;
    // The record holds "CLAIM 1" as sent and "CLAIM 2" waiting to go back; lengthBeforeCut is 9,
    // the length of one "CLAIM n\r\n" line.
    waiting.sent = {{sent.size(), QCryptographicHash::hash(sent, QCryptographicHash::Sha256)}};
    waiting.unsentCopy = "CLAIM 2\r\n";
    waiting.lengthBeforeCut = 9;
    ASSERT_FALSE(zeltwin::writeSentRecord(zeltwin::sentRecordPath(h.state.BackupFolder, false), waiting));
    // The send must stop on one message that names the claim file, dial nothing and leave no
    // upload file.
    h.send();
    ASSERT_EQ(h.prompter.messages.size(), 1u);
    EXPECT_TRUE(h.prompter.messages[0].text.startsWith("The claims added to " + claimFile
                                                        + " during the last send are not back in it yet."));
    EXPECT_TRUE(h.calls.dialled.isEmpty());
    EXPECT_FALSE(h.folder.exists("12081427.ABC"));
}

// An upload that its program did not live to settle (killed, or the power
// gone) may be on the host: the next send goes only on the user's word, and
// a "No" keeps the note and sends nothing.
TEST(UploadFile, ABatchThatMayBeOnTheHostGoesAgainOnlyWhenTheUserSaysSo)
{
    struct Case {
        const char* what;
        bool noted;
        platform::Answer answer;
        bool sent;
    } cases[] = {
        {"no upload left unsettled", false, platform::Answer::Yes, true},
        {"the user sends it again", true, platform::Answer::Yes, true},
        {"the user checks the host first", true, platform::Answer::No, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SendHarness h;
        const QString claimFile = h.folder.write("ECSFILE.TXT", "CLAIM 1\r\n");
        const QString mark = zeltwin::uploadMarkPath(h.state.BackupFolder, false);
        if (c.noted) {
            // The mark names the claim file with a length of 9, the size of "CLAIM 1\r\n", and an
            // empty last field.
            ASSERT_FALSE(zeltwin::writeUploadMark(mark, {claimFile, 9, {}}));
        }
        // The queued answer is used only if a message asks for one; in the first case no message
        // is shown.
        h.prompter.answerMessages({c.answer});
        h.send();
        if (c.noted) {
            ASSERT_EQ(h.prompter.messages.size(), 1u);
            EXPECT_TRUE(h.prompter.messages[0].text.contains("may have reached the host"));
            EXPECT_TRUE(h.prompter.messages[0].text.contains(claimFile));
            EXPECT_TRUE(h.prompter.messages[0].text.endsWith("Send the claims waiting now?"));
        } else {
            EXPECT_TRUE(h.prompter.messages.empty());
        }
        EXPECT_EQ(!h.calls.dialled.isEmpty(), c.sent);
        // Counting either an upload file or a dial as sent keeps the check independent of how far
        // the send got.
        EXPECT_EQ(h.folder.exists("12081427.ABC") || !h.calls.dialled.isEmpty(), c.sent);
        // The mark stays only when there was one and the user answered No.
        EXPECT_EQ(QFile::exists(mark), c.noted && !c.sent) << "the note goes once the user has said to send";
        if (!c.sent) {
            // After a No, the status line tells that the earlier upload is still unconfirmed.
            EXPECT_TRUE(h.window.lastStatus().contains("not confirmed")) << qPrintable(h.window.lastStatus());
        }
    }
}

} // namespace
