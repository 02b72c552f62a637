#pragma once
// The program-wide state of ZeltWin: the flags and texts through which the
// start-up, the window's events, the send procedure, the host script and
// the telephony events coordinate. One object, owned by the application and
// passed by reference, so every test starts from a fresh state. What one send
// prepared and how its call ended are not kept here: they travel as values
// (send_result.h) from the send to the call and the listings.

#include <QString>

struct ProgramState {
    // What the next send does: "SEND", "SENDSTATE" or "GET"; empty is "SEND".
    QString SessionMode;
    // Program folder + "/Reports" and + "/Backup".
    QString ReportsFolder;
    QString BackupFolder;

    bool InSession = false;          // a call is being placed or is up
    bool Unloading = false;          // the main window is closing
    bool PrintReportsAllowed = false;
    bool Unattended = false;         // run from the command line without a user
    bool StatementsOnly = false;     // the unattended run sends statements
    bool DebugMode = false;          // raw host dialogue shown in the terminal

    // SessionMode with the empty text read as "SEND".
    QString effectiveSessionMode() const
    {
        return SessionMode.isEmpty() ? QStringLiteral("SEND") : SessionMode;
    }

    // The values the start-up sets before anything else runs.
    void setStartupValues()
    {
        *this = ProgramState{};
        Unattended = true;
        PrintReportsAllowed = true;
    }
};
