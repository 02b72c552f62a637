#pragma once
// The unattended send, run by the start-up after the main window's Display
// left `Unattended` set: with its own settings object loaded from Zelt.cfg
// it starts the claim-selection program and holds until the user is done
// (claim sends in "QDIMAGE" and "DXIMAGE"), runs the send procedure (which,
// unattended, prepares the batch and prints its listing but neither
// compresses nor dials), and hands the batch to the web site.

#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"
#include "start_up_windows.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/send_result.h"

#include <functional>

namespace zeltwin::app {

struct UnattendedServices {
    ProgramState& state;
    platform::Prompter& prompter;
    platform::Clock& clock;
    platform::Launcher& launcher;
    platform::ProgramFolder programFolder;
    UploadQuestion& question;
    QString settingsPath;  // Zelt.cfg
    // The send procedure, run with the SessionMode set here; answers what
    // it prepared.
    std::function<PreparedBatch()> doScript;
    std::function<void()> showMainWindow;
    std::function<bool()> mainWindowVisible;
};

enum class RunEnd {
    EndProgram,  // unload the (hidden) main window: the program ends
    Interactive  // the main window is shown and the program goes on
};

RunEnd runUnattended(const UnattendedServices& services);

// The texts of the hold while the claim-selection program runs.
QString holdMessage(bool listAfterSelect);

} // namespace zeltwin::app
