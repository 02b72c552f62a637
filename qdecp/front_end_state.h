#pragma once
// What the front end's window, settings dialog and error reporter share:
// the program folder, the extractor working folder in use, and the path of
// the file the current step works on (it shows in error contexts).

#include "platform/program_folder.h"

#include <QString>

namespace qdecp {

struct FrontEndState {
    explicit FrontEndState(platform::ProgramFolder folder) : programFolder(std::move(folder)) {}

    platform::ProgramFolder programFolder;
    QString sWorkDir;
    QString sFSOFile;

    // An empty working folder means the program is not configured yet: no
    // file is ever looked for or written relative to it.
    bool workDirConfigured() const { return !sWorkDir.isEmpty(); }

    // A file in the working folder.
    QString workFile(const QString& name) const { return platform::joinPath(sWorkDir, name); }
};

} // namespace qdecp
