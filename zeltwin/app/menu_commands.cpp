/*
 * Binds the main window's named actions to commands that send claims or statements, print and
 * reprint reports, toggle debug mode, run a downloaded update, save settings, open the setup
 * dialogs and start claim selection. Every command reaches the window, shared state, prompter,
 * clock, launcher and dialogs through the one CommandServices bundle in s_. wire must run after
 * the window's actions exist, because item looks them up by object name. Sends go through send,
 * which sets SessionMode before running the script.
 */
#include "menu_commands.h"

#include "busy_pointer.h"
#include "claim_selection.h"
#include "platform/file_resolver.h"
#include "zeltwin/listing/listings.h"
#include "zeltwin/send/send_procedure.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/setup/setup_dialogs.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/window/tapi_comm.h"
#include "zeltwin/shell/unstorable_settings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace zeltwin::app {

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

QString title() { return QString::fromLatin1(kProgramTitle); }

QString currentLocationName(zeltwin::SetupTelephony* telephony)
{
    if (!telephony) return QString();
    const auto locations = telephony->locations();
    // value() gives an empty name when current is out of range, such as -1 for no current
    // location.
    return locations.names.value(locations.current);
}

} // namespace

MainWindowCommands::MainWindowCommands(CommandServices services) : s_(std::move(services)) {}

QAction* MainWindowCommands::item(const char* name) const
{
    // Looks the action up by object name; null when the window has none of that name.
    return s_.window.findChild<QAction*>(QString::fromLatin1(name));
}

void MainWindowCommands::wire()
{
    TapiComm& w = s_.window;
    w.setCommand(item("mnuSave"), [this] { saveSettings(); });
    w.setCommand(item("mnuTools_0"), [this] { sendClaims(); });
    w.setCommand(item("mnuTools_1"), [this] { send(QStringLiteral("SENDSTATE")); });
    w.setCommand(item("mnuTools_2"), [this] { printReports(); });
    w.setCommand(item("mnuTools_3"), [this] { send(QStringLiteral("GET")); });
    w.setCommand(item("mnuReprint_0"), [this] { s_.listings.reprint(0); });
    w.setCommand(item("mnuReprint_1"), [this] { s_.listings.reprint(1); });
    w.setCommand(item("mnuTools_8"), [this] { toggleDebugMode(); });
    w.setCommand(item("mnuUpdate"), [this] { performUpdate(); });
    // The Prepare Claims picture is bound through its own setter, not through an action.
    w.setPrepareCommand([this] { prepareClaims(); });

    zeltwin::SetupDialogs& setup = s_.setup;
    CService& settings = w.service();
    // These lambdas hold references to the setup dialogs and the settings object, so both must
    // outlive the window's commands.
    w.setCommand(item("mnuSetup_0"), [&setup, &settings] { setup.DisplayOffice(settings); });
    w.setCommand(item("mnuSetup_1"), [this] { setupModem(); });
    w.setCommand(item("mnuSetup_2"), [&setup, &settings] { setup.DisplayPrint(settings); });
    w.setCommand(item("mnuSetup_4"), [&setup, &settings] { setup.DisplayClaimFile(settings); });
    w.setCommand(item("mnuSetup_7"), [&setup, &settings] { setup.DisplayStatementFile(settings); });

    // A toolbar key refocuses the terminal only when its command ran; a refused claim send leaves
    // the focus where it was.
    onToolbarKey("SendClaims", [this] { return sendClaims(); });
    onToolbarKey("SendStatements", [this] {
        send(QStringLiteral("SENDSTATE"));
        return true;
    });
    // The window hangs up on its own; the focus step follows it.
    QObject::connect(item("Hangup"), &QAction::triggered, &w, [this] { giveFocusToTerminal(); });
}

void MainWindowCommands::onToolbarKey(const char* key, const std::function<bool()>& command)
{
    s_.window.setCommand(item(key), [this, command] {
        // The command is captured by copy, so the caller's function object need not outlive the
        // binding.
        if (command()) giveFocusToTerminal();
    });
}

void MainWindowCommands::giveFocusToTerminal()
{
    // Does nothing once Unloading is set, during the program's end.
    if (s_.state.Unloading) return;
    s_.window.PDQComm1().setFocus();
}

void MainWindowCommands::send(const QString& mode)
{
    // The mode goes into the shared state before the script is run.
    s_.state.SessionMode = mode;
    s_.sender.DoScript();
}

bool MainWindowCommands::sendClaims()
{
    const CService& settings = s_.window.service();
    // Only the two claim-selection formats need claims prepared beforehand; every other format
    // sends without this check.
    if (isClaimSelectionFormat(settings.RepFormat()) && !hasPreparedClaims(settings.UploadPath())) {
        s_.prompter.message(QStringLiteral("There are no claims prepared. Please prepare then send."), Buttons::Ok,
                            Icon::None, title());
        return false;
    }
    send(QStringLiteral("SEND"));
    return true;
}

void MainWindowCommands::printReports()
{
    // The wait cursor lasts until printReports returns, when busy is destroyed.
    BusyPointer busy;
    s_.listings.printReports();
}

void MainWindowCommands::toggleDebugMode()
{
    if (s_.state.DebugMode) {
        s_.state.DebugMode = false;
    } else {
        const QString answer =
            s_.prompter.secretInput(QStringLiteral("Please enter the password"), QStringLiteral("Password")).value_or(QString());
        // Any letter case of the code turns debugging on; a cancelled prompt gives an empty
        // answer, which leaves it off.
        s_.state.DebugMode = answer.toUpper() == QLatin1String(kDebugAccessCode);
    }
    // The menu's check mark follows the state, whichever branch ran.
    item("mnuTools_8")->setChecked(s_.state.DebugMode);
}

void MainWindowCommands::performUpdate()
{
    const QString downloadFolder = s_.window.service().DownloadPath();
    // The file name is appended with no separator, so the download path must end in one; an empty
    // path means no update.
    const auto batch = downloadFolder.isEmpty()
                           ? std::nullopt
                           : platform::findExisting(downloadFolder + QStringLiteral("update.bat"));
    if (!batch) {
        s_.prompter.message(QStringLiteral("There is currently no update to perform."), Buttons::Ok, Icon::None,
                            title());
        return;
    }
    BusyPointer busy;
    // The batch runs in the download folder; ours stays where it is. A
    // downloaded file usually arrives without the execute bit: the shell
    // then runs it, still with an argument list, never a command line.
    const bool executable = platform::isExecutableFile(*batch);
    // A non-executable batch, for example /dl/update.bat, runs as /bin/sh with the single argument
    // /dl/update.bat.
    const QString program = executable ? *batch : QStringLiteral("/bin/sh");
    const QStringList arguments = executable ? QStringList() : QStringList{*batch};
    const double start = s_.clock.secondsSinceMidnight();
    if (!s_.launcher.start(program, arguments, QFileInfo(*batch).absolutePath())) {
        s_.prompter.message(QStringLiteral("The update %1 could not be started.").arg(QDir::toNativeSeparators(*batch)),
                            Buttons::Ok, Icon::Exclamation, title());
        return;
    }
    // Pauses until five seconds after the start, rounded to the nearest second: a start of 100.3
    // gives 100 + 5 - 100.3 = 4.7 seconds, and a start of 100.6 gives 101 + 5 - 100.6 = 5.4.
    platform::pauseFor(s_.clock, std::round(start) + 5 - start);
}

void MainWindowCommands::saveSettings()
{
    CService& settings = s_.window.service();
    if (!settings.Dirty()) {
        s_.prompter.message(QStringLiteral("The are no setup changes to save."), Buttons::Ok, Icon::Information,
                            title());
        return;
    }
    const Answer answer =
        s_.prompter.message(QStringLiteral("Are you sure you would like to save the changes to your setup?"),
                            Buttons::YesNo, Icon::Question, settings.Name());
    // Only an explicit Yes saves; any other answer leaves the changes marked.
    if (answer != Answer::Yes) return;
    if (!settings.Save()) {
        // Keep the changes marked, so that closing still offers to save them.
        s_.prompter.message(settingsNotSavedMessage(settings, s_.programFolder.path(), QStringLiteral("try again")),
                            Buttons::Ok, Icon::Exclamation, title());
        return;
    }
    // Cleared only after a successful save, so a failed save keeps the changes marked.
    settings.setDirty(false);
}

void MainWindowCommands::setupModem()
{
    const CService& settings = s_.window.service();
    s_.setup.DisplayProperties(s_.window.service());
    zeltwin::SetupTelephony* telephony = s_.setup.context().telephony;
    // Reads the location after the dialog, so a location chosen there shows at once; with no
    // telephony control the panel is emptied.
    s_.window.setPanelText(QStringLiteral("Location"), currentLocationName(telephony));
    // The control reads its device from the setting; the panel, which may
    // still show the one of the start-up (empty on a first run), follows.
    if (s_.window.panelText(QStringLiteral("Device")) == settings.Device()) return;
    s_.window.setPanelText(QStringLiteral("Device"), settings.Device());
    // The title is set again only when the device panel changed.
    s_.window.setWindowTitle(title());
}

void MainWindowCommands::prepareClaims()
{
    const QString format = s_.window.service().RepFormat();
    // Checked before the busy pointer, so the missing-files message shows with the normal pointer.
    if (claimSelectionFilesMissing(s_.programFolder, format)) {
        s_.prompter.message(missingFilesMessage(), Buttons::Ok, Icon::None, title());
        return;
    }
    BusyPointer busy;
    if (hasPreparedClaims(s_.window.service().UploadPath())) {
        const Answer answer = s_.prompter.message(
            QStringLiteral("There are some claims already prepared.\r\n"
                           "Do you want to send these claims first before preparing more?"),
            Buttons::YesNoCancel, Icon::None, QStringLiteral("Message"));
        if (answer == Answer::Cancel) return;
        // Yes sends the prepared claims first and then goes on to the picker; No goes straight to
        // the picker.
        if (answer == Answer::Yes) send(QStringLiteral("SEND"));
        // If the program began unloading during the send, no picker is started.
        if (s_.state.Unloading) return;
        // showBusyPointer keeps a single level, so this needs no reset of its own; busy's
        // destructor clears it on return.
        showBusyPointer(true);
    }
    // Any failed start, a missing file or a launcher refusal alike, shows the same missing-files
    // message.
    if (!startClaimSelection(s_.launcher, s_.programFolder, format))
        s_.prompter.message(missingFilesMessage(), Buttons::Ok, Icon::None, title());
}

} // namespace zeltwin::app
