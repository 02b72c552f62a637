#pragma once
// One run of the send procedure: what it works with (settings, program-wide
// state, the window, the telephony control and the platform seams) and the
// values its steps hand on to each other.

#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/program_folder.h"
#include "platform/prompter.h"
#include "runtime_error.h"
#include "send_interfaces.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/send_result.h"
#include "zeltwin/shell/service.h"

#include <QString>

namespace zeltwin {

// The collaborators of the send procedure; all outlive it.
struct SendServices {
    CService& settings;
    ProgramState& state;
    SendWindow& window;
    CallControl& calls;
    platform::Prompter& prompter;
    platform::Clock& clock;
    platform::Launcher& launcher;
    platform::ProgramFolder programFolder;
    // The program's own command line ("SPOOL" changes the preparer's wait).
    QString commandLine;
    // The listing and report printing after the session (the listings);
    // none in tests that stop at the session.
    SessionFollowUp* followUp = nullptr;
};

// How a step ends: go on with the next step, go to the procedure's finish
// (keys released), or leave at once because the window is closing.
enum class StepEnd { Next, Finish, Leave };

struct SendRun {
    explicit SendRun(SendServices& services) : s(services) {}

    SendServices& s;

    QString mode;          // "SEND", "SENDSTATE", "GET" or another text
    QChar monthCode;       // '1'..'9', 'a', 'b', 'c'
    bool listing = false;  // the report method is not "NONE"
    QString workingPath;   // the claim or statement file setting being resolved
    QString uploadFileName;
    QString fileToSend;
    // Where the unsent part of the file to send begins (after a sent part
    // that could not be cleared yet), and the backup that holds that part:
    // the upload is made from the backup, so the listing shows what went.
    qint64 sentOffset = 0;
    QString backupPath;
    QString errorContext;  // the file operation under way
    // What this send prepared, handed to the call and the listings, and how
    // the call's host session ended.
    PreparedBatch batch;
    SessionOutcome outcome;

    void status(const QString& text) { s.window.setStatus(text); }
    void letEventsRun() { s.clock.pump(0); }

    platform::Answer message(const QString& text, platform::Icon icon = platform::Icon::None);

    // A failed file operation: returns when the error is one the send
    // passes over (the caller then skips that operation); any other error
    // is raised into the procedure's error handler with the error context.
    void passOverOrRaise(const RuntimeError& error) const;
};

} // namespace zeltwin
