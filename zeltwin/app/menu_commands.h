#pragma once
// The commands behind the main window's menus, toolbar keys and the Prepare
// Claims picture. The window itself carries Exit, Done, About, Contact and
// the two hang-ups; everything else is given here:
//
//   File     Save Settings
//   Tools    Send Claims, Send Statements, Print Reports, Get Reports,
//            Re-print Today's Report (Claim, Statement), Run in Debug Mode
//   Perform Update (on the menu bar)
//   toolbar  SendClaims, SendStatements, and the focus step after a key
//   picPrep  Prepare Claims for "QDIMAGE" and "DXIMAGE"
//
//   Setup    Office, Modem, Printer, Claims, Statements: the setup dialogs
//            with the main window's settings object
//
// The registry tool's item stays hidden and disabled.

#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"
#include "zeltwin/shell/program_state.h"

class QAction;

namespace zeltwin {
class TapiComm;
}
namespace zeltwin {
class SendProcedure;
class SetupDialogs;
} // namespace zeltwin
namespace zeltwin::listing {
class Listings;
}

namespace zeltwin::app {

// The word that switches debugging on (any letter case).
inline constexpr const char* kDebugAccessCode = "ZELTDBG";

struct CommandServices {
    zeltwin::TapiComm& window;
    ProgramState& state;
    platform::Prompter& prompter;
    platform::Clock& clock;
    platform::Launcher& launcher;
    platform::ProgramFolder programFolder;
    zeltwin::SendProcedure& sender;
    zeltwin::listing::Listings& listings;
    // The telephony control they work with is setup.context().telephony.
    zeltwin::SetupDialogs& setup;
};

class MainWindowCommands {
public:
    explicit MainWindowCommands(CommandServices services);

    // Gives every item above its command (and so enables it).
    void wire();

    // Sets SessionMode and runs the send procedure.
    void send(const QString& mode);
    // Send Claims; false when refused (no prepared claims for the two
    // claim-selection formats).
    bool sendClaims();
    void printReports();
    void toggleDebugMode();
    void performUpdate();
    void saveSettings();
    // picPrep_Click.
    void prepareClaims();
    // Setup "&Modem": the connection dialog, then the Location and Device
    // panels from the telephony control, selecting the stored device on it
    // when another is current.
    void setupModem();

private:
    QAction* item(const char* name) const;
    void onToolbarKey(const char* key, const std::function<bool()>& command);
    void giveFocusToTerminal();

    CommandServices s_;
};

} // namespace zeltwin::app
