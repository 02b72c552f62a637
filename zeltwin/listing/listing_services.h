#pragma once
// What the listings and the report printing work with: the main window's
// settings, the program-wide state and the platform seams. One object,
// built by the main window, outlives every listing it prints.

#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/printer.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/service.h"

#include <functional>

namespace zeltwin::listing {

struct ListingServices {
    CService& settings;
    ProgramState& state;
    platform::Printer& printer;
    platform::Prompter& prompter;
    platform::Clock& clock;
    platform::Launcher& launcher;
    platform::ProgramFolder programFolder;
    // The main window's hang-up, run after a printing error.
    std::function<void()> hangUp;
    // The main window's busy (true) and default (false) pointer.
    std::function<void(bool)> showBusy;
    // Shows a line of text in the main window's terminal.
    std::function<void(const QString&)> showInTerminal;

    void hangUpAfterError() const
    {
        if (hangUp) hangUp();
    }
    void busy(bool on) const
    {
        if (showBusy) showBusy(on);
    }
    // The Backup folder: the program-wide value, else under the program folder.
    QString backupFolder() const;
};

} // namespace zeltwin::listing
