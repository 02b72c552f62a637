#pragma once
// The life of the settings file Zelt.cfg beside the program, as the main
// window leads it: loaded at start (first-run values when it cannot be
// read, with a copy of a damaged file kept; the defaults when it is empty)
// and saved at close when the user wants the changes kept.

#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"

#include <QString>

class CService;
struct ProgramState;

namespace zeltwin {

struct SettingsFileContext {
    ProgramState& state;
    platform::Prompter& prompter;
    platform::Clock& clock;
    platform::ProgramFolder programFolder;
    // The user's application-data folder (empty when unknown) and the
    // default printer, for the default settings.
    QString appDataFolder;
    QString printerName;
};

// Fills `settings` from the file at `path`; `currentDevice` is the modem a
// first run starts with. Warns of what the file cannot store.
void LoadSettingsFile(CService& settings, const QString& path, const QString& currentDevice,
                      const SettingsFileContext& context);

// The closing question about changed settings, and the save; false keeps
// the window open (the user cancelled, or the changes could not be saved).
bool SaveSettingsOnClose(CService& settings, const SettingsFileContext& context);

} // namespace zeltwin
