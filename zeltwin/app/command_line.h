#pragma once
// ZeltWin's command line and the choice it makes between an interactive
// run and an unattended send.
//
//   "SHOW" anywhere in the letters   interactive
//   exactly "S"                      unattended statement send
//   anything else, nothing included  unattended claim send
//
// An empty (or new) settings file overrides all of these: it is deleted and
// the run is interactive, the first run of the program.

#include <QString>
#include <QStringList>

namespace zeltwin::app {

// The arguments after the program name, upper-cased and reduced to the
// letters A to Z, trimmed: "-show" and "/SHOW" both give "SHOW", "/s 1"
// gives "S".
QString reduceCommandLine(const QStringList& argumentsAfterProgram);

struct RunChoice {
    bool unattended = true;
    bool statementsOnly = false;
    // The settings file was empty or missing: it has been deleted and the
    // main window starts from the defaults.
    bool firstRun = false;
    // The settings file could not be opened at all; the run goes on as the
    // command line says and the main window starts from first-run values.
    bool settingsUnreadable = false;
};

// Opens `settingsPath` for appending (which creates it), takes its length
// and decides the run by the rules above.
RunChoice chooseRun(const QString& commandLine, const QString& settingsPath);

} // namespace zeltwin::app
