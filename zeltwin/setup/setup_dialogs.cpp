/*
 * Opens the Setup menu's dialogs from one stored context. Each Display call builds its dialog on
 * the stack and hands it the settings object, so the dialog is gone when the call returns. The
 * registry tool alone is modeless and is kept through a guarded pointer across calls.
 */
#include "setup_dialogs.h"

#include "capture_file_dialog.h"
#include "frm_reg_read.h"
#include "frm_setup_office.h"
#include "frm_setup_print.h"
#include "platform/registry_store.h"
#include "properties.h"

#include <memory>

namespace zeltwin {

SetupDialogs::SetupDialogs(SetupContext context) : ctx_(std::move(context)) {}

SetupDialogs::~SetupDialogs()
{
    // The guarded pointer is null once the tool has closed and deleted itself, so only a tool
    // still open is deleted here.
    if (registryTool_) delete registryTool_.data();
}

void SetupDialogs::DisplayOffice(CService& service)
{
    // The flag is passed by reference, so its value carries over from one opening of the office
    // dialog to the next.
    FrmSetupOffice dialog(ctx_, officeSiteIdChanged_);
    dialog.DisplayOffice(service);
}

void SetupDialogs::DisplayProperties(CService& service)
{
    Properties dialog(ctx_);
    dialog.Display(service);
}

void SetupDialogs::DisplayPrint(CService& service)
{
    FrmSetupPrint dialog(ctx_);
    dialog.DisplayPrint(service);
}

void SetupDialogs::DisplayClaimFile(CService& service)
{
    CaptureFileDialog dialog(CaptureKind::Claims, ctx_);
    dialog.Display(service);
}

void SetupDialogs::DisplayStatementFile(CService& service)
{
    CaptureFileDialog dialog(CaptureKind::Statements, ctx_);
    dialog.Display(service);
}

FrmRegRead* SetupDialogs::ShowRegistryTool(platform::RegistryStore* store)
{
    if (!registryTool_) {
        // The tool keeps its own store when none is given; it lives with the window.
        auto* ownStore = store ? nullptr : new platform::RegistryStore(platform::RegistryStore::forCurrentUser());
        registryTool_ = new FrmRegRead(store ? *store : *ownStore, ctx_.prompter, ctx_.productName, ctx_.mainWindow);
        registryTool_->setAttribute(Qt::WA_DeleteOnClose);
        registryTool_->setWindowFlag(Qt::Window);
        if (ownStore) QObject::connect(registryTool_, &QObject::destroyed, [ownStore] { delete ownStore; });
    }
    registryTool_->show();
    registryTool_->raise();
    registryTool_->activateWindow();
    return registryTool_;
}

} // namespace zeltwin
