// The send procedure's frame: guards, month code, dispatch by mode and
// format, the finish, the one error handler and the refusal of a second
// send.

#include "send_fakes.h"
#include "zeltwin/send/upload_file.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace send_test;
using platform::Icon;

namespace {

// With an empty account the send stops at the first guard, yet the window is still shown, locked
// and released once each; nothing is dialled, backed up or found as a batch.
TEST(SendFrame, EmptySiteIdStopsBeforeAnythingIsTouched)
{
    SendHarness h;
    h.settings.setAccount(QString());
    h.folder.write("ECSFILE.TXT", "claims\r\n");
    h.send();

    ASSERT_EQ(h.prompter.messages.size(), 1u);
    EXPECT_EQ(h.prompter.messages[0].text,
              "System needs to be configured.\r\nPlease run \"Setup / Office\" to enter your Zelt Site ID, then try again.");
    EXPECT_EQ(h.prompter.messages[0].icon, Icon::Information);
    EXPECT_EQ(h.prompter.messages[0].title, "ZeltWin");
    EXPECT_EQ(h.window.shows, 1);
    EXPECT_EQ(h.window.locks, 1);
    EXPECT_EQ(h.window.releases, 1);
    EXPECT_TRUE(h.calls.dialled.isEmpty());
    EXPECT_TRUE(h.files("Backup").isEmpty());
    EXPECT_FALSE(h.batch.found);
}

TEST(SendFrame, BlankSiteIdIsCaughtByTheSecondCheck)
{
    SendHarness h;
    // Three blanks are not empty, so the first guard lets them through; the second check catches
    // them with an Exclamation message and leaves the upload file spec empty.
    h.settings.setAccount(QStringLiteral("   "));
    h.folder.write("ECSFILE.TXT", "claims\r\n");
    h.send();
    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"Please run \"Setup/Office\" and enter your site ID."});
    EXPECT_EQ(h.prompter.messages[0].icon, Icon::Exclamation);
    EXPECT_TRUE(h.batch.uploadFileSpec.isEmpty());
    EXPECT_TRUE(h.calls.dialled.isEmpty());
    EXPECT_EQ(h.window.releases, 1);
}

TEST(SendFrame, MonthCodes)
{
    // Months 1 to 9 give their digit and 10 to 12 give 'a' to 'c', so a date in October yields
    // 'a'.
    const std::pair<int, char> cases[] = {{1, '1'}, {3, '3'}, {9, '9'}, {10, 'a'}, {11, 'b'}, {12, 'c'}};
    for (auto [month, code] : cases) EXPECT_EQ(zeltwin::monthCode(QDate(2026, month, 15)), QLatin1Char(code)) << month;
}

// One row of the dispatch table: the session mode, both report formats, and what the send must
// produce.
struct DispatchCase {
    const char* mode;
    const char* claimFormat;
    const char* stateFormat;
    const char* uploadName; // expected upload file in the program folder ("" none)
    bool preparerStarted;
    bool dialled;
    const char* message; // "" none
};

TEST(SendFrame, DispatchByModeAndFormat)
{
    // An empty mode behaves as "SEND", and any claim format (mixed case or unknown) still uploads
    // the claim file. "SENDSTATE" uploads the statement file under the "Sc" name. "GET" dials
    // without preparing an upload. Lowercase "send" matches no mode and ends with "Unable to
    // prepare file" before any call.
    const DispatchCase cases[] = {
        {"SEND", "IMAGE", "IMAGE", "12081427.ABC", false, true, ""},
        {"", "OTHER", "IMAGE", "12081427.ABC", false, true, ""},
        {"SEND", "kwzelt", "IMAGE", "12081427.ABC", false, true, ""},
        {"SEND", "QDIMAGE", "IMAGE", "12081427.ABC", false, true, ""},
        {"SENDSTATE", "IMAGE", "IMAGE", "Sc081427.ABC", false, true, ""},
        {"SENDSTATE", "IMAGE", "KWPRINT", "Sc081427.ABC", false, true, ""},
        {"SENDSTATE", "IMAGE", "ECF", "Sc081427.ABC", false, true, ""},
        {"GET", "IMAGE", "IMAGE", "", false, true, ""},
        {"send", "IMAGE", "IMAGE", "", false, false, "Unable to prepare file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + "/" + c.claimFormat + "/" + c.stateFormat);
        SendHarness h;
        h.settings.setRepFormat(c.claimFormat);
        h.settings.setStateRepFormat(c.stateFormat);
        h.folder.write("ECSFILE.TXT", "claim batch\r\n");
        h.folder.write("STATE.TXT", "statement batch\r\n");
        h.send(c.mode);

        // No row expects the preparer program to be launched.
        EXPECT_EQ(h.launcher.starts.empty(), !c.preparerStarted);
        EXPECT_EQ(!h.calls.dialled.isEmpty(), c.dialled);
        EXPECT_EQ(h.prompter.messageTexts().join("|"), QString(c.message));
        // With an upload, the named file holds the batch's bytes and the matching backup exists;
        // without one, the Backup folder stays empty.
        if (*c.uploadName) {
            EXPECT_EQ(h.batch.uploadFileSpec, h.program(c.uploadName));
            const bool statements = QString(c.mode) == "SENDSTATE";
            EXPECT_EQ(h.folder.read(c.uploadName), statements ? "statement batch\r\n" : "claim batch\r\n");
            EXPECT_TRUE(h.folder.exists(statements ? "Backup/Statement.BAK" : "Backup/Claims.BAK"));
        } else {
            EXPECT_TRUE(h.files("Backup").isEmpty());
        }
        EXPECT_EQ(h.window.releases, 1);
        // The release always receives the claim format, even when statements were sent.
        EXPECT_EQ(h.window.releasedFormat, QString(c.claimFormat));
    }
    // A null mode is written back to the session state as "SEND".
    SendHarness h;
    h.send(QString());
    EXPECT_EQ(h.state.SessionMode, "SEND");
}

TEST(SendFrame, ASecondSendIsRefusedWhileOneRuns)
{
    SendHarness h;
    h.folder.write("ECSFILE.TXT", "claims\r\n");
    auto procedure = h.procedure();
    int nested = 0;
    h.window.onStatus = [&](const QString& text) {
        // The status callback re-enters DoScript the first time "Configuring modem..." appears.
        // The post-increment makes sure this happens only once, so the nested call cannot recurse
        // again.
        if (text == "Configuring modem..." && nested++ == 0) procedure.DoScript();
    };
    h.state.SessionMode = "SEND";
    procedure.DoScript();
    // The nested call is refused outright: the lock count stays 1 and only one number is dialled.
    EXPECT_EQ(h.window.locks, 1);
    EXPECT_EQ(h.calls.dialled.size(), 1);
    EXPECT_FALSE(procedure.isRunning());
    // Once the first run has finished, a new DoScript is accepted and locks the window a second
    // time.
    procedure.DoScript();
    EXPECT_EQ(h.window.locks, 2);
}

TEST(SendFrame, ModemHeldByAnotherProgram)
{
    SendHarness h;
    h.folder.write("ECSFILE.TXT", "claims\r\n");
    // A Rejected call outcome stands for a modem that cannot be opened.
    h.calls.script({{ScriptedCalls::Outcome::Rejected}});
    h.send();
    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"ERROR: Your modem may be in use by another program"});
    EXPECT_EQ(h.prompter.messages[0].icon, Icon::Critical);
    EXPECT_EQ(h.window.lastStatus(), "Unable to access modem");
    EXPECT_EQ(h.window.releases, 1);
    // No call exists, so closing the window must not ask to cancel one.
    EXPECT_FALSE(h.state.InSession);
}

TEST(SendFrame, AModemHeldByANamedProgramSaysWhichOne)
{
    SendHarness h;
    h.folder.write("ECSFILE.TXT", "claims\r\n");
    const QString holder = "/dev/ttyUSB0 is in use by minicom (process 812)";
    // The holder text is added after a CRLF in the message box and after ": " in the status bar.
    h.calls.holder = holder;
    h.calls.script({{ScriptedCalls::Outcome::Rejected}});
    h.send();
    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"ERROR: Your modem may be in use by another program\r\n" + holder});
    // Once the box is closed, the status bar still names what holds the modem.
    EXPECT_EQ(h.window.lastStatus(), "Unable to access modem: " + holder);
}

TEST(SendFrame, OtherErrorsNameTheFileOperation)
{
    SendHarness h;
    // KWZELT with a "<LDATE>" upload path under a missing CLAIMS folder fails at opening the claim
    // file. The error names the operation, the status bar is cleared, the folder is not created,
    // and the window is still released.
    h.settings.setRepFormat("KWZELT");
    h.settings.setUploadPath(h.folder.file("CLAIMS/<LDATE>.TXT"));
    h.settings.setSpoolFolder(h.folder.file("Spool"));
    h.send();
    EXPECT_EQ(h.prompter.messageTexts(), QStringList{"ERROR: Error 52 Bad file name or number Line 149: Open cClaimFile"});
    EXPECT_EQ(h.window.lastStatus(), "");
    EXPECT_FALSE(QDir(h.folder.file("CLAIMS")).exists());
    EXPECT_EQ(h.window.releases, 1);
}

TEST(SendFrame, ClosingTheWindowDuringAWaitLeavesWithoutRelease)
{
    SendHarness h;
    h.folder.write("ECSFILE.TXT", "claims\r\n");
    // The call never ends, so only the pump hook can stop the wait. The hook sets Unloading once a
    // number is dialled, and the send then leaves without releasing the window, which stays
    // locked.
    h.calls.script({{ScriptedCalls::Outcome::NeverEnds}});
    h.clock.onPump([&](const QDateTime&) {
        if (!h.calls.dialled.isEmpty()) h.state.Unloading = true;
    });
    h.send();
    EXPECT_EQ(h.window.releases, 0);
    EXPECT_TRUE(h.window.locked);
}

} // namespace
