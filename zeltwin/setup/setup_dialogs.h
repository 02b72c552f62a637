#pragma once
// The Setup menu's dialogs, as the main window opens them. Each Display
// call loads a fresh dialog, fills it from the settings object, shows it
// modally and, when the user changed something and pressed OK, stores the
// values through the setters and sets Dirty; then the dialog is unloaded.
//
// Wiring in the main window, one line each:
//   &Office      -> setupDialogs.DisplayOffice(*m_objService)
//   &Modem       -> setupDialogs.DisplayProperties(*m_objService), then refresh the Device and Location panels
//   &Printer     -> setupDialogs.DisplayPrint(*m_objService)
//   &Claims      -> setupDialogs.DisplayClaimFile(*m_objService)
//   &Statements  -> setupDialogs.DisplayStatementFile(*m_objService)
//   Registry Edit (after its password) -> setupDialogs.ShowRegistryTool()

#include "zeltwin/setup/setup_context.h"

#include <QPointer>

class CService;

namespace platform {
class RegistryStore;
}

namespace zeltwin {

class FrmRegRead;

class SetupDialogs {
public:
    explicit SetupDialogs(SetupContext context);
    ~SetupDialogs();

    const SetupContext& context() const { return ctx_; }

    void DisplayOffice(CService& service);         // frmSetupOffice.DisplayOffice
    void DisplayProperties(CService& service);     // Properties.Display
    void DisplayPrint(CService& service);          // frmSetupPrint.DisplayPrint
    void DisplayClaimFile(CService& service);      // frmClaim.DisplayClaimFile
    void DisplayStatementFile(CService& service);  // frmStatement.DisplayStatementFile

    // frmRegRead, modeless over the store of the current user (or the
    // store given); a second call brings the open tool forward.
    FrmRegRead* ShowRegistryTool(platform::RegistryStore* store = nullptr);

private:
    SetupContext ctx_;
    // The office dialog's site-ID flag lives as long as the program.
    bool officeSiteIdChanged_ = false;
    QPointer<FrmRegRead> registryTool_;
};

} // namespace zeltwin
