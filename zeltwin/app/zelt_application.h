#pragma once
// ZeltWin put together: the one place that builds the program's parts and
// connects them, and its start-up (the program's Main).
//
// What is built here, in this order, and who uses what:
//   ProgramState       the program-wide flags and texts, owned here
//   TapiComm           the main window; owns the settings object CService
//                      (the same object for the window's whole life)
//   TapiCommSendWindow the window as the send procedure sees it
//   CallControl        the telephony control as the dialling uses it
//   Listings           listings, reprint and report printing; the send
//                      procedure's follow-up after the host session
//   SendProcedure      DoScript, with followUp = the Listings
//   SetupDialogs       the Setup menu's dialogs over the window's settings
//   MainWindowCommands the menus, toolbar keys and Prepare Claims picture
// The platform seams (prompter, clock, launcher, printer, per-user store,
// upload question) come from outside: the real ones from main(), fakes in
// tests.
//
// The modem line is attached in attachLine(): the telephony control, the
// serial wait loop and the host password (TapiComm::setTelephony,
// setSerialWaits, setPasswordMaker), the CallControl the dialling uses and
// the SetupTelephony the connection dialog lists devices and locations
// with. Until a telephony control is attached, a call cannot be placed and
// the send says the modem cannot be reached.

#include "menu_commands.h"
#include "platform/printer.h"
#include "start_up_windows.h"
#include "zeltwin/shell/program_state.h"

#include <QSettings>
#include <QStringList>
#include <memory>

namespace zeltwin {
class TapiComm;
}
namespace zeltwin {
class CallControl;
class SendProcedure;
class SetupDialogs;
class SetupTelephony;
class TapiCommSendWindow;
} // namespace zeltwin
namespace zeltwin::listing {
class Listings;
}
namespace platform {
class TerminationSignals;
}

namespace zeltwin::app {

class ModemLine;

struct AppSeams {
    platform::Prompter& prompter;
    platform::Clock& clock;
    platform::Launcher& launcher;
    platform::Printer& printer;
    // Per-user settings store (window position).
    QSettings& positions;
    UploadQuestion& uploadQuestion;
    platform::ProgramFolder programFolder;
    // For the default settings: the user's application-data folder and the
    // default printer's name.
    QString appDataFolder;
    QString printerName;
};

class ZeltApplication {
public:
    // `arguments`: the command line after the program's name.
    ZeltApplication(AppSeams seams, const QStringList& arguments);
    ~ZeltApplication();

    // Main: the command line, the settings file, the main window's Display
    // and, for an unattended run, the send and the web hand-off. True when
    // the program goes on with the main window shown (run the event loop);
    // false when it has ended (the main window is unloaded).
    bool start();

    // From now on SIGTERM, SIGINT and SIGHUP end a running session cleanly
    // (its transfer program ended, the call dropped, the modem's lock
    // released) before the program ends by the signal.
    void endSessionOnTerminationSignals();

    // The command line upper-cased, reduced to its letters and trimmed.
    const QString& commandLine() const { return commandLine_; }

    ProgramState& state() { return state_; }
    zeltwin::TapiComm& window() { return *window_; }
    zeltwin::SendProcedure& sendProcedure() { return *sender_; }
    zeltwin::listing::Listings& listings() { return *listings_; }
    MainWindowCommands& commands() { return *commands_; }
    zeltwin::SetupDialogs& setupDialogs() { return *setup_; }

private:
    // Sets calls_ (and, once there is a telephony control, setupTelephony_
    // and the window's telephony, serial waits and password maker). Runs
    // before the listings, the send procedure and the setup dialogs are
    // built, so each of them finds the line in place.
    void attachLine();
    void buildListings();
    void buildSetupDialogs();
    bool runUnattendedSend();
    void tellUnsettledUploads();

    AppSeams seams_;
    QString commandLine_;
    ProgramState state_;
    std::unique_ptr<zeltwin::TapiComm> window_;
    std::unique_ptr<zeltwin::TapiCommSendWindow> sendWindow_;
    std::unique_ptr<ModemLine> modemLine_;
    std::unique_ptr<zeltwin::CallControl> calls_;
    zeltwin::SetupTelephony* setupTelephony_ = nullptr;
    std::unique_ptr<zeltwin::listing::Listings> listings_;
    std::unique_ptr<zeltwin::SendProcedure> sender_;
    std::unique_ptr<zeltwin::SetupDialogs> setup_;
    std::unique_ptr<MainWindowCommands> commands_;
    std::unique_ptr<platform::TerminationSignals> terminationSignals_;
};

} // namespace zeltwin::app
