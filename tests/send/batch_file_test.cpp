// Resolution of the claim and statement file settings (date tokens,
// wildcards, case of names), the no-file check, the backup, and the
// outside preparer with its marker wait.

#include "send_fakes.h"
#include "support/read_only_folder.h"
#include "zeltwin/send/batch_file.h"
#include "zeltwin/send/external_preparer.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

using namespace send_test;

namespace {

// Each case resolves a claim file setting on one fixed day. The cases show that a token, in either
// case of letters, stands for the whole base name of the file (the CLM before it is dropped) and
// that two tokens give one date, the long form. They also show that a token inside a folder name
// is left as written while the file name below it still becomes the date, and that a setting with
// no token comes back unchanged.
TEST(BatchFile, DateTokens)
{
    const QDate day(1999, 8, 13);
    const std::pair<const char*, const char*> cases[] = {
        {"/claims/<SDATE>.TXT", "/claims/081399.TXT"},
        {"/claims/<ldate>", "/claims/08131999"},
        {"/claims/CLM<LDATE>.TXT", "/claims/08131999.TXT"},
        {"/claims/<LDATE>.DATA", "/claims/08131999"},
        {"/claims/<LDATE>.A.B", "/claims/08131999.A.B"},
        {"/claims/<SDATE><LDATE>.TXT", "/claims/08131999.TXT"},
        {"/<LDATE>/X.TXT", "/<LDATE>/08131999.TXT"},
        {"/claims/ECSFILE.TXT", "/claims/ECSFILE.TXT"},
        {"<SDATE>.txt", "081399.txt"},
    };
    for (auto [setting, expected] : cases) EXPECT_EQ(zeltwin::applyDateTokens(setting, day), expected) << setting;
}

// findBatchFile matches each part of the path without regard to case and returns the path as it is
// on disk. A wildcard picks the first match by name (a.txt before b.txt and ecsfile.txt). Folders,
// hidden files, a wildcard in a folder part, a setting ending in a slash and an empty setting all
// find nothing, which value_or turns into the empty expected string.
TEST(BatchFile, FindsTheFileWhateverTheCaseAndMatchesWildcards)
{
    testing_support::TempFolder t;
    t.write("Claims/ecsfile.txt", "a");
    t.write("Claims/b.txt", "b");
    t.write("Claims/a.txt", "a");
    t.write("Claims/.hidden.txt", "h");
    // A folder whose name matches the file pattern, so the cases show that only files are taken.
    QDir().mkpath(t.file("Claims/dir.txt"));
    const QString root = t.path() + "/";
    const std::pair<QString, QString> cases[] = {
        {root + "CLAIMS/ECSFILE.TXT", root + "Claims/ecsfile.txt"},
        {root + "claims/*.TXT", root + "Claims/a.txt"},
        {root + "Claims/?.txt", root + "Claims/a.txt"},
        {root + "Claims/*.PDF", ""},
        {root + "Claims/dir.txt", ""},
        {root + "Claims/.hidden.txt", ""},
        {root + "*/ecsfile.txt", ""},
        {root + "Claims/", ""},
        {"", ""},
    };
    for (const auto& [setting, expected] : cases) {
        const auto found = zeltwin::findBatchFile(setting);
        EXPECT_EQ(found.value_or(QString()), expected) << qPrintable(setting);
    }
}

// The lower-case folder and token in the setting still find the upper-case file named with the
// harness clock's short date. The file found is both backed up as Claims.BAK and copied to the
// upload file in the program folder.
TEST(BatchFile, DatedClaimFileIsFoundAndBackedUp)
{
    SendHarness h;
    h.settings.setUploadPath(h.folder.file("claims/CLM<sdate>.txt"));
    h.folder.write("Claims/120826.TXT", "dated batch");
    h.send();
    EXPECT_EQ(h.batch.claimUploadPath, h.folder.file("Claims/120826.TXT"));
    EXPECT_TRUE(h.batch.found);
    EXPECT_EQ(h.folder.read("Backup/Claims.BAK"), "dated batch");
    EXPECT_EQ(h.folder.read("12081427.ABC"), "dated batch");
}

TEST(BatchFile, MissingOrEmptyFileIsRefused)
{
    // An empty file and no file at all both count as no claims, attended or not, and only an
    // attended send says so. In every case nothing is dialled, no status is shown and the older
    // backup is left as it was.
    for (const bool unattended : {false, true}) {
        for (const char* content : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
            SendHarness h;
            h.state.Unattended = unattended;
            if (content) h.folder.write("ECSFILE.TXT", content);
            h.folder.write("Backup/Claims.BAK", "older batch");
            h.send();
            EXPECT_EQ(h.prompter.messageTexts(),
                      unattended ? QStringList() : QStringList{"There are no claims to send."});
            EXPECT_FALSE(h.batch.found);
            EXPECT_TRUE(h.calls.dialled.isEmpty());
            EXPECT_EQ(h.window.lastStatus(), "");
            EXPECT_EQ(h.folder.read("Backup/Claims.BAK"), "older batch");
        }
    }
    // A statement send gives its own wording for the same check.
    SendHarness h;
    h.send("SENDSTATE");
    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"There are no statements to send."});
}

// Re-print prints from the backup: a backup that could not be replaced is
// said and stops the send, and the older one stays whole meanwhile.
TEST(BatchFile, AFailedBackupIsSaidAndLeavesTheOlderOneWhole)
{
    for (const bool folderMissing : {true, false}) {
        SCOPED_TRACE(folderMissing ? "Backup folder missing" : "Backup folder read-only");
        SendHarness h;
        h.folder.write("ECSFILE.TXT", "claims");
        h.folder.write("Backup/Claims.BAK", "older batch");
        {
            std::optional<testing_support::ReadOnlyFolder> readOnly;
            if (folderMissing)
                QDir(h.state.BackupFolder).removeRecursively();
            else
                readOnly.emplace(h.state.BackupFolder);
            h.send();
        }
        const QStringList said = h.prompter.messageTexts();
        ASSERT_EQ(said.size(), 1);
        // A missing backup folder gives error 76 and a read-only one error 70, each message ending
        // with the backup's file name.
        EXPECT_TRUE(said[0].startsWith(folderMissing ? "ERROR: Error 76 " : "ERROR: Error 70 ")) << qPrintable(said[0]);
        EXPECT_TRUE(said[0].endsWith("Claims.BAK")) << qPrintable(said[0]);
        EXPECT_TRUE(h.calls.dialled.isEmpty());
        if (!folderMissing) {
            EXPECT_EQ(h.folder.read("Backup/Claims.BAK"), "older batch");
            // No partly written file is left beside the older backup.
            EXPECT_EQ(QDir(h.state.BackupFolder).entryList(QDir::Files), QStringList{"Claims.BAK"});
        }
    }
}

// The outside preparer: a program that writes the claim file and then its
// marker; here the fake launcher does that when the program starts.
struct PreparerHarness : SendHarness {
    // The KWPRINT format sends through the outside preparer here. DClient.exe is written as a
    // shell script and made executable so the program is found and can be started.
    PreparerHarness()
    {
        settings.setRepFormat("KWPRINT");
        folder.write("DClient.exe", "#!/bin/sh\n");
        QFile::setPermissions(program("DClient.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

TEST(ExternalPreparer, StartsThePreparerAndWaitsForItsMarker)
{
    PreparerHarness h;
    h.folder.write("Done.zlt", "");
    // The fake launcher stands in for the preparer: it checks that the old marker was deleted
    // before the start, then writes the claim file and a new marker.
    h.launcher.onStart = [&](const auto&) {
        EXPECT_FALSE(h.folder.exists("Done.zlt")) << "an old marker must be gone before the start";
        h.folder.write("ECSFILE.TXT", "prepared");
        h.folder.write("Done.zlt", "");
    };
    h.send();
    ASSERT_EQ(h.launcher.starts.size(), 1u);
    EXPECT_EQ(h.launcher.starts[0].program, h.program("DClient.exe"));
    // The preparer gets the claim file setting as its one argument.
    EXPECT_EQ(h.launcher.starts[0].arguments, QStringList{h.settings.UploadPath()});
    EXPECT_TRUE(h.folder.exists("Done.zlt"));
    EXPECT_EQ(h.folder.read("12081427.ABC"), "prepared");
    EXPECT_TRUE(h.prompter.messages.empty());
}

TEST(ExternalPreparer, TimesOutAfterSixHundredSeconds)
{
    PreparerHarness h;
    // Nothing writes the marker here, so the wait runs out on the fake clock after about 600
    // seconds, with 2 seconds allowed for its steps.
    const QDateTime start = h.clock.now();
    h.send();
    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"Timeout waiting for claims to prepare."});
    EXPECT_EQ(h.prompter.messages[0].icon, platform::Icon::Information);
    EXPECT_EQ(h.window.lastStatus(), "Timeout preparing claims.");
    EXPECT_NEAR(start.secsTo(h.clock.now()), 600, 2);
    EXPECT_TRUE(h.calls.dialled.isEmpty());
}

TEST(ExternalPreparer, MissingProgram)
{
    PreparerHarness h;
    QFile::remove(h.program("DClient.exe"));
    h.send();
    // A missing program is said with no icon, after the preparing status was shown, and nothing is
    // started.
    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"A required file (DClient.exe) is missing from your system."});
    EXPECT_EQ(h.prompter.messages[0].icon, platform::Icon::None);
    EXPECT_EQ(h.window.lastStatus(), "Preparing claim file...");
    EXPECT_TRUE(h.launcher.starts.empty());
}

TEST(ExternalPreparer, SpoolCommandLineWaitsForTheSpoolFolderToEmpty)
{
    // With the spool command line the wait is for the spool folder to empty, and the job file goes
    // on the 100th clock pump. The marker written beforehand stays, since this path neither
    // deletes it nor waits for it.
    PreparerHarness h;
    h.commandLine = "spool";
    h.settings.setSpoolFolder(h.folder.file("Spool") + "/|");
    h.folder.write("Spool/JOB1.SPL", "x");
    h.folder.write("Done.zlt", "");
    h.launcher.onStart = [&](const auto&) { h.folder.write("ECSFILE.TXT", "prepared"); };
    h.clock.onPump([&](const QDateTime&) {
        if (h.clock.pumps() == 100) QFile::remove(h.folder.file("Spool/JOB1.SPL"));
    });
    h.send();
    EXPECT_TRUE(h.folder.exists("Done.zlt")) << "the marker is not looked at";
    EXPECT_TRUE(h.prompter.messages.empty());
    EXPECT_EQ(h.folder.read("12081427.ABC"), "prepared");
}

} // namespace
