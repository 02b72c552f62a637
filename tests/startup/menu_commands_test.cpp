// The commands of the menus, the toolbar keys and the Prepare Claims
// picture, on the program as it starts interactively.

#include "startup_fixture.h"
#include "zeltwin/app/menu_commands.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/window/tapi_comm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <QToolButton>

namespace startup_tests {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Where the send ends in these tests: the modem device does not exist, so
// the call cannot be placed once the batch is prepared.
const QString kNoModemDevice = QStringLiteral("/nonexistent/modem");
// The Status panel shows this once a send has prepared its batch and then failed to open the
// missing modem device. Matching it shows that the command reached the dialling step.
const QString kCallNotPlaced = QStringLiteral("Unable to place call");
// SendClaims shows this, with an Ok button and no icon, when a claim-selection format finds no
// prepared claim file.
const QString kNotPrepared = QStringLiteral("There are no claims prepared. Please prepare then send.");
// The Prepare Claims picture shows this when the picker program for the format is not in the
// program folder.
const QString kMissingFiles = QStringLiteral("One or more required files are missing from your system.\r\n"
                                             "Please contact Zelt for assistance.");

// Every test here writes the settings file and starts with the command line "SHOW", so the window
// runs interactively. Commands are reached by the object names of their actions and buttons.
class MenuCommands : public StartupFixture {
protected:
    // The change is applied inside writeSettings before the file is saved. Because ASSERT_TRUE is
    // in this void helper, a failed start only returns from the helper.
    void startShown(const std::function<void(CService&)>& change = {})
    {
        writeSettings(change);
        ASSERT_TRUE(start({"SHOW"}));
    }
    // QAction::trigger runs the command synchronously, so its effects can be checked on the next
    // line.
    void trigger(const char* name) { item(name)->trigger(); }
    void clickPrepareClaims() { window().findChild<QToolButton*>("picPrep")->click(); }
    CService& settings() { return window().service(); }
    QStringList messages() const { return prompter.messageTexts(); }
    // Clears what a previous loop case recorded. Backup/Claims.BAK is removed because only a claim
    // send creates it, so each case's existence check sees only that case's own send.
    void forget()
    {
        prompter.messages.clear();
        launcher.starts.clear();
        state().SessionMode.clear();
        QFile::remove(folder.file("Backup/Claims.BAK"));
    }
};

// The commands that should be enabled are listed one by one. The hang-up and mnuTools_6 stay off
// while no session runs.
TEST_F(MenuCommands, EveryCommandIsOnAtRestButTheHangUpsAndTheRegistryTool)
{
    startShown();
    for (const char* name : {"mnuSave", "mnuFileExit", "mnuTools_0", "mnuTools_1", "mnuTools_2", "mnuTools_3",
                             "mnuReprint_0", "mnuReprint_1", "mnuTools_5", "mnuTools_8", "mnuUpdate", "mnuSetup_0",
                             "mnuSetup_1", "mnuSetup_2", "mnuSetup_4", "mnuSetup_7", "mnuAbout", "SendClaims",
                             "SendStatements", "Done"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    // mnuTools_6 is off at rest.
    EXPECT_FALSE(item("mnuTools_6")->isEnabled());
    EXPECT_FALSE(item("Hangup")->isEnabled());
    // The registry tool is both hidden and disabled.
    EXPECT_FALSE(item("mnuRegEdit")->isVisible());
    EXPECT_FALSE(item("mnuRegEdit")->isEnabled());
    // A send locks and releases the keys; the registry tool stays off.
    trigger("SendStatements");
    // The send finished within trigger(), so the keys it locked are enabled again when it returns.
    EXPECT_TRUE(item("SendClaims")->isEnabled());
    EXPECT_FALSE(item("mnuRegEdit")->isEnabled());
}

TEST_F(MenuCommands, SendKeysRunTheSendProcedureInTheirMode)
{
    // A device path that does not exist makes every send stop at dialling without opening a real
    // line.
    startShown([](CService& s) { s.setDevice(kNoModemDevice); });
    folder.write("ECSFILE.TXT", "CLAIM\r\n");
    folder.write("STATFILE.TXT", "STATEMENT\r\n");
    // Each send mode is reached both from a menu item and from a toolbar key, and both must set
    // the same SessionMode.
    const std::pair<const char*, const char*> cases[] = {
        {"mnuTools_0", "SEND"},          {"SendClaims", "SEND"}, {"mnuTools_1", "SENDSTATE"},
        {"SendStatements", "SENDSTATE"}, {"mnuTools_3", "GET"},
    };
    for (const auto& [name, mode] : cases) {
        forget();
        trigger(name);
        EXPECT_EQ(state().SessionMode, mode) << name;
        // None of these sends puts up a prompt before dialling.
        EXPECT_TRUE(messages().isEmpty()) << name;
        EXPECT_EQ(window().panelText(QStringLiteral("Status")), kCallNotPlaced) << name; // it went as far as dialling
        // Only a claim send ("SEND") backs up the claim file. Statement sends and GET leave no
        // Claims.BAK.
        EXPECT_EQ(folder.exists("Backup/Claims.BAK"), QString(mode) == "SEND") << name;
    }
}

TEST_F(MenuCommands, ToolbarKeysGiveTheFocusBackToTheTerminalUnlessRefused)
{
    // With QDIMAGE and no ECSFILE.TXT written, SendClaims refuses with kNotPrepared instead of
    // sending.
    startShown([](CService& s) { s.setRepFormat("QDIMAGE"); });
    // The window must be active, or setFocus and hasFocus have no effect on its children.
    window().activateWindow();
    QWidget& terminal = window().PDQComm1();
    QWidget* elsewhere = window().findChild<QToolButton*>("picPrep");
    const struct {
        const char* key;
        bool focused;
    } cases[] = {{"SendStatements", true}, {"SendClaims", false} /* nothing prepared */};
    for (const auto& c : cases) {
        elsewhere->setFocus();
        trigger(c.key);
        // Lets the focus change posted by the command take effect before it is checked.
        QApplication::processEvents();
        // A refused key leaves the focus on picPrep, where the loop put it.
        EXPECT_EQ(terminal.hasFocus(), c.focused) << c.key;
    }
}

// The uploadName column can be a wildcard. The file column's spelling shows that both the wildcard
// match and the exact name ignore case: ECS*.TXT finds ecsfile.txt, and ECSFILE.TXT finds
// EcsFile.Txt.
TEST_F(MenuCommands, SendClaimsForTheClaimSelectionFormatsNeedsPreparedClaims)
{
    startShown();
    const struct {
        const char* format;
        const char* uploadName;  // the claim file setting in the program folder
        const char* file;        // the file present, if any
        QByteArray content;
        bool sent;
    } cases[] = {
        {"QDIMAGE", "ECSFILE.TXT", nullptr, {}, false},
        {"QDIMAGE", "ECSFILE.TXT", "ECSFILE.TXT", {}, false},  // an empty file is not prepared
        {"DXIMAGE", "ECS*.TXT", "ecsfile.txt", "CLAIM\r\n", true},
        {"QDIMAGE", "ECSFILE.TXT", "EcsFile.Txt", "CLAIM\r\n", true},
        {"IMAGE", "ECSFILE.TXT", nullptr, {}, true},  // the send does its own checks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.uploadName);
        forget();
        // All three spellings are removed so that a file left by an earlier case cannot count as
        // prepared.
        for (const char* old : {"ECSFILE.TXT", "ecsfile.txt", "EcsFile.Txt"}) QFile::remove(folder.file(old));
        if (c.file) folder.write(c.file, c.content);
        settings().setRepFormat(c.format);
        // The claim file setting points into the program folder under the case's upload name.
        settings().setUploadPath(folder.file(c.uploadName));
        trigger("SendClaims");
        // The plain IMAGE format skips the prepared-file check, so it reaches "SEND" even with no
        // file present.
        EXPECT_EQ(state().SessionMode, c.sent ? "SEND" : "");
        if (!c.sent) {
            ASSERT_EQ(prompter.messages.size(), 1u);
            EXPECT_EQ(prompter.messages[0].text, kNotPrepared);
            EXPECT_EQ(prompter.messages[0].buttons, Buttons::Ok);
            EXPECT_EQ(prompter.messages[0].icon, Icon::None);
        }
    }
}

// The lower-case code is accepted, so the comparison ignores case. A wrong, empty or cancelled
// answer leaves debug mode off.
TEST_F(MenuCommands, DebugModeNeedsTheAccessCodeToGoOnAndNothingToGoOff)
{
    startShown();
    QAction* debug = item("mnuTools_8");
    const struct {
        std::optional<QString> answer;
        bool on;
    } cases[] = {
        {QString::fromLatin1(zeltwin::app::kDebugAccessCode).toLower(), true},
        {QStringLiteral("WRONG"), false},
        {QString(), false},
        {std::nullopt, false},  // cancelled
        {QString::fromLatin1(zeltwin::app::kDebugAccessCode), true},
    };
    for (const auto& c : cases) {
        // Cleared so that the count of password prompts belongs to this case alone.
        prompter.inputs.clear();
        // std::nullopt scripts a cancelled input box.
        prompter.answerInputs({c.answer});
        debug->trigger();
        ASSERT_EQ(prompter.inputs.size(), 1u);
        EXPECT_EQ(prompter.inputs[0].prompt, "Please enter the password");
        EXPECT_EQ(prompter.inputs[0].title, "Password");
        EXPECT_TRUE(prompter.inputs[0].secret);
        EXPECT_EQ(state().DebugMode, c.on) << c.answer.value_or("<cancel>").toStdString();
        EXPECT_EQ(debug->isChecked(), c.on);
        // Only a case that switched debug mode on needs to switch it off. Doing so also returns
        // the next case to the off state.
        if (!c.on) continue;
        // Switching off asks nothing.
        debug->trigger();
        // The count is still one, so switching off put up no prompt.
        EXPECT_EQ(prompter.inputs.size(), 1u);
        EXPECT_FALSE(state().DebugMode);
        EXPECT_FALSE(debug->isChecked());
    }
}

TEST_F(MenuCommands, SaveSettingsAsksOnlyWhenSomethingChanged)
{
    startShown();
    // Kept so the file can be compared after each save attempt.
    const QByteArray saved = folder.read("Zelt.cfg");
    trigger("mnuSave");
    // With no change marked, the command only informs, and the file is untouched.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The are no setup changes to save.");
    EXPECT_EQ(prompter.messages[0].icon, Icon::Information);
    EXPECT_EQ(folder.read("Zelt.cfg"), saved);

    // setName does not mark the settings as changed on its own, so Dirty is set explicitly.
    settings().setName("Other Dental");
    settings().setDirty(true);
    // The first answer (No) serves this trigger. The second (Yes) serves the trigger further down.
    prompter.answerMessages({Answer::No, Answer::Yes});
    trigger("mnuSave");
    EXPECT_EQ(prompter.messages[1].text, "Are you sure you would like to save the changes to your setup?");
    EXPECT_EQ(prompter.messages[1].buttons, Buttons::YesNo);
    EXPECT_EQ(prompter.messages[1].icon, Icon::Question);
    // The confirmation uses the practice name just set as its title.
    EXPECT_EQ(prompter.messages[1].title, "Other Dental");
    // After No, the file still holds the earlier settings and the change stays marked.
    EXPECT_EQ(folder.read("Zelt.cfg"), saved);
    EXPECT_TRUE(settings().Dirty());

    trigger("mnuSave");
    EXPECT_FALSE(settings().Dirty());
    // A fresh CService loaded from the file shows that the Yes actually wrote the new name.
    CService reread;
    ASSERT_TRUE(reread.Load(folder.file("Zelt.cfg")));
    EXPECT_EQ(reread.Name(), "Other Dental");
}

TEST_F(MenuCommands, FailedSaveKeepsTheChangesMarked)
{
    startShown();
    // The folder "gone" does not exist, so Save fails.
    settings().setFileName(folder.file("gone/Zelt.cfg"));
    prompter.answerMessages({Answer::Yes});
    trigger("mnuSave");
    // The first message is the confirmation, and the second is the failure.
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_TRUE(prompter.messages[1].text.startsWith("The setup changes could not be saved"));
    EXPECT_TRUE(settings().Dirty());
}

TEST_F(MenuCommands, PerformUpdateStartsTheDownloadedBatchInTheDownloadFolder)
{
    startShown();
    // With no update.bat in the download folder (Reports), the command only says so.
    trigger("mnuUpdate");
    EXPECT_EQ(messages(), QStringList{"There is currently no update to perform."});
    EXPECT_TRUE(launcher.starts.empty());

    // A downloaded file without the execute bit is an update all the same:
    // the shell runs it.
    const QString plain = folder.write("Reports/update.bat", "echo\n");
    trigger("mnuUpdate");
    // Still one message: starting an update puts up no prompt.
    EXPECT_EQ(prompter.messages.size(), 1u);
    ASSERT_EQ(launcher.starts.size(), 1u);
    // A file without the execute bit is run through /bin/sh, with its path as the only argument.
    EXPECT_EQ(launcher.starts[0].program, "/bin/sh");
    EXPECT_EQ(launcher.starts[0].arguments, QStringList{plain});
    EXPECT_EQ(launcher.starts[0].workingFolder, folder.file("Reports"));
    launcher.starts.clear();

    // The same path now has the owner execute bit, so it is started directly with no arguments.
    const QString batch = installProgram("Reports/update.bat");
    const QDateTime before = clock.now();
    trigger("mnuUpdate");
    EXPECT_EQ(prompter.messages.size(), 1u);
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, batch);
    EXPECT_TRUE(launcher.starts[0].arguments.isEmpty());
    EXPECT_EQ(launcher.starts[0].workingFolder, folder.file("Reports"));
    // Measured on the fake clock: the command waits about five seconds. The bounds of 4.5 to 5.6
    // allow slack either way.
    const double waited = before.msecsTo(clock.now()) / 1000.0;
    EXPECT_GE(waited, 4.5);
    EXPECT_LE(waited, 5.6);

    // The batch is found whatever the case of its name.
    ASSERT_TRUE(QFile::rename(batch, folder.file("Reports/UPDATE.BAT")));
    trigger("mnuUpdate");
    // Two starts, because the list was not cleared after the previous start.
    ASSERT_EQ(launcher.starts.size(), 2u);
    EXPECT_EQ(launcher.starts[1].program, folder.file("Reports/UPDATE.BAT"));
}

TEST_F(MenuCommands, AnUpdateThatCannotBeStartedIsSaidSo)
{
    startShown();
    const QString batch = installProgram("Reports/update.bat");
    // The fake launcher reports that the start failed, so the command must explain that with an
    // exclamation icon.
    launcher.failToStart = true;
    trigger("mnuUpdate");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The update " + batch + " could not be started.");
    EXPECT_EQ(prompter.messages[0].icon, platform::Icon::Exclamation);
}

TEST_F(MenuCommands, TheStatusBarSaysWhereEachPrintoutWent)
{
    startShown();
    // A named current printer makes the status bar name it.
    printer.current = "Office Laser";
    ASSERT_TRUE(printer.printLine("a listing"));
    ASSERT_TRUE(printer.endDocument());
    EXPECT_EQ(window().panelText("Status"), "Printout sent to Office Laser");

    // An empty printer name makes the recording printer report a PDF path instead.
    printer.current.clear(); // no printer: the printout became a PDF file
    ASSERT_TRUE(printer.printLine("a listing"));
    ASSERT_TRUE(printer.endDocument());
    EXPECT_EQ(window().panelText("Status"), "Printout saved as /printouts/Printout.pdf");
    // The status bar moves on when a session ends; the terminal keeps both.
    window().setPanelText("Status", "Session Complete");
    for (const char* said : {"Printout sent to Office Laser", "Printout saved as /printouts/Printout.pdf"})
        EXPECT_TRUE(window().PDQComm1().text().contains(said)) << window().PDQComm1().text().toStdString();
}

TEST_F(MenuCommands, TheEndOfASessionStaysInTheStatusBarWhileItsReportsPrint)
{
    startShown();
    // While Status says Session Complete, a report's printout must not overwrite it, though the
    // terminal still records it.
    window().setPanelText("Status", "Session Complete");
    ASSERT_TRUE(printer.printLine("ABCR0001 line"));
    ASSERT_TRUE(printer.endDocument());
    EXPECT_EQ(window().panelText("Status"), "Session Complete");
    EXPECT_TRUE(window().PDQComm1().text().contains("Printout sent to Office Laser"))
        << window().PDQComm1().text().toStdString();
}

TEST_F(MenuCommands, PrintReportsAndReprintReachTheListings)
{
    startShown();
    trigger("mnuTools_2");
    trigger("mnuReprint_0");
    trigger("mnuReprint_1");
    // With no reports and no backups, each of the three commands only explains why nothing
    // printed.
    EXPECT_EQ(messages(), (QStringList{"There are no reports to print.",
                                       "There is no backup claim file from which to create a listing.",
                                       "There is no backup statement file from which to create a listing."}));

    folder.write("Reports/ABCR01", "REPORT LINE\r\n");
    folder.write("Backup/Claims.BAK", "CLAIM\r\n");
    // Answering Yes to "Did the reports print OK?" lets the command delete the printed report
    // file.
    prompter.answerMessages({Answer::Yes});
    trigger("mnuTools_2");
    EXPECT_EQ(prompter.messages.back().text, "Did the reports print OK?");
    EXPECT_FALSE(folder.exists("Reports/ABCR01"));
    trigger("mnuReprint_0");
    // The report from mnuTools_2 and the listing from mnuReprint_0 are both recorded.
    EXPECT_EQ(printer.sentDocuments().size(), 2u);  // the report, then the listing
    // The wait cursor is restored when the command finishes.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MenuCommands, PrepareClaimsStartsTheClaimPickerAfterOfferingToSendFirst)
{
    // A claims file already present triggers the question. Cancel stops everything, No starts only
    // the picker, and Yes sends first and then starts the picker.
    const struct {
        bool prepared;
        std::optional<Answer> answer;  // to "There are some claims already prepared."
        bool sent;
        bool started;
    } cases[] = {
        {false, std::nullopt, false, true},
        {true, Answer::Cancel, false, false},
        {true, Answer::No, false, true},
        {true, Answer::Yes, true, true},
    };
    startShown([](CService& s) { s.setRepFormat("QDIMAGE"); });
    EXPECT_TRUE(window().findChild<QToolButton*>("picPrep")->isVisible());
    // qdecp is not installed yet, so the click reports missing files and starts nothing.
    clickPrepareClaims();
    EXPECT_EQ(messages(), QStringList{kMissingFiles});
    EXPECT_TRUE(launcher.starts.empty());

    installProgram("qdecp");
    for (const auto& c : cases) {
        // A case with no answer is traced as -1.
        SCOPED_TRACE(c.answer ? int(*c.answer) : -1);
        forget();
        if (c.prepared) folder.write("ECSFILE.TXT", "CLAIM\r\n");
        else QFile::remove(folder.file("ECSFILE.TXT"));
        if (c.answer) prompter.answerMessages({*c.answer});
        clickPrepareClaims();
        if (c.prepared) {
            ASSERT_FALSE(prompter.messages.empty());
            EXPECT_EQ(prompter.messages[0].text, "There are some claims already prepared.\r\n"
                                                 "Do you want to send these claims first before preparing more?");
            EXPECT_EQ(prompter.messages[0].buttons, Buttons::YesNoCancel);
            EXPECT_EQ(prompter.messages[0].title, "Message");
        } else {
            EXPECT_TRUE(prompter.messages.empty());
        }
        // Only a Yes runs a claim send.
        EXPECT_EQ(state().SessionMode, c.sent ? "SEND" : "");
        EXPECT_EQ(launcher.programNames(), c.started ? QStringList{"qdecp"} : QStringList{});
        if (c.started) {
            // The picker is started in the program folder.
            EXPECT_EQ(launcher.starts[0].workingFolder, folder.path());
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Closes whatever modal dialog opens next and tells its name.
QString nameOfNextDialog(const std::function<void()>& open)
{
    // The queued closer runs inside the modal loop that open() starts, because exec() does not
    // return until the dialog closes. Rejecting the dialog takes its cancel path. If no modal
    // dialog is active, name stays empty.
    QString name;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            name = dialog->objectName();
            dialog->reject();
        }
    });
    open();
    return name;
}

TEST_F(MenuCommands, SetupItemsOpenTheirDialogsOnTheWindowsSettings)
{
    startShown();
    const std::pair<const char*, const char*> cases[] = {
        {"mnuSetup_0", "frmSetupOffice"}, {"mnuSetup_1", "Properties"}, {"mnuSetup_2", "frmSetupPrint"},
        {"mnuSetup_4", "frmClaim"},       {"mnuSetup_7", "frmStatement"},
    };
    // Each setup item must open a modal dialog with the expected object name.
    for (const auto& [name, dialog] : cases)
        EXPECT_EQ(nameOfNextDialog([&] { trigger(name); }), dialog) << name;
    // After the connection dialog the panels show the stored device.
    EXPECT_EQ(window().panelText("Device"), settings().Device());
    EXPECT_EQ(window().windowTitle(), "ZeltWin");
    // Every dialog was rejected, so no setting was marked as changed.
    EXPECT_FALSE(settings().Dirty());  // cancelled dialogs store nothing
}

TEST_F(MenuCommands, AfterTheConnectionDialogTheDevicePanelShowsTheSettingOnAFirstRun)
{
    // A first run starts with no device, so the panel is empty; the device
    // chosen since is the one the control falls back to, so the control and
    // the setting agree while the panel is still empty.
    ASSERT_TRUE(start({"SHOW"}));
    ASSERT_EQ(window().panelText("Device"), "");
    // The device is set only in the settings, after start-up, so the panel is still empty at this
    // point.
    settings().setDevice(QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(nameOfNextDialog([&] { trigger("mnuSetup_1"); }), "Properties");
    // Even a cancelled Properties dialog refreshes the panel from the setting.
    EXPECT_EQ(window().panelText("Device"), "/dev/ttyUSB7");
}

} // namespace
} // namespace startup_tests
