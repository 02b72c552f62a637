#pragma once
// What the send procedure needs from the main window and its telephony
// control, kept narrow so the procedure can run against fakes in tests and
// against the real window in the program.

#include "zeltwin/shell/send_result.h"

#include <QString>

namespace zeltwin {

// The main window as the send procedure sees it.
class SendWindow {
public:
    virtual ~SendWindow() = default;

    // Disables the keys "SendClaims", "SendStatements" and "Done" and the
    // Tools items 0, 1, 3 and 6, hides the Prepare Claims picture and its
    // label box, shows the busy pointer and clears the terminal's text.
    virtual void lockForSend() = 0;

    // The release at the end of a send: default pointer; the Tools, Setup
    // and About menus enabled; "SendClaims", "SendStatements" and "Done"
    // enabled and "Hangup" disabled; Tools items 0 to 5 enabled and 6
    // disabled; for the claim formats "DXIMAGE" and "QDIMAGE" the Prepare
    // Claims picture shown with the caption "Prepare Claims (<format>)".
    // `outcome` is how the send's session ended.
    virtual void releaseAfterSend(const QString& claimFormat, const SessionOutcome& outcome) = 0;

    // The status bar panel "Status".
    virtual void setStatus(const QString& text) = 0;

    // Shows the main window (it may be hidden during an unattended run).
    virtual void showMainWindow() = 0;
};

// The outcome of asking the telephony control to place a call.
struct PlaceCallResult {
    bool placed = true;
    // When not placed: the runtime error number (2075: the modem is held by
    // another program) and its description.
    int errorNumber = 0;
    QString description;
    // Who holds the modem, when that is known.
    QString holder;
};

// The telephony control and the window's hang-up, as the dialling step
// uses them. The call's progress arrives through the window's call events,
// which update the program-wide state (InSession); how the call and its host
// session ended is asked once the call is over.
class CallControl {
public:
    virtual ~CallControl() = default;

    // Starts dialling `number` over the serial terminal control and returns
    // at once; the window remembers the request as outstanding so that its
    // placement reply is matched to it, and `batch` as what the call's host
    // session uploads.
    virtual PlaceCallResult placeCall(const QString& number, const PreparedBatch& batch) = 0;

    // How the last call placed and its host session ended.
    virtual SessionOutcome sessionOutcome() const = 0;

    // True while the control still holds a call.
    virtual bool holdsCall() const = 0;

    // The window's hang-up: drops the call when there is one and puts the
    // window back to its idle state (clears InSession).
    virtual void hangUp() = 0;
};

// The steps that follow the host session: the listing and clean-up of the
// sent batch, then the printing of downloaded reports. Supplied by the
// listings; without them a send ends after the session.
class SessionFollowUp {
public:
    virtual ~SessionFollowUp() = default;
    // Returns false when the send procedure must be left at once (the
    // window is closing). `batch` is what the send prepared, `outcome` how
    // its session ended.
    virtual bool afterSession(const QString& mode, const PreparedBatch& batch, const SessionOutcome& outcome) = 0;
    virtual void printDownloadedReports(const SessionOutcome& outcome) = 0;
    // Before a batch is prepared: the clearing of an earlier sent part of
    // the file that `mode` sends is finished when it can be.
    virtual void beforeSend(const QString& mode) { (void)mode; }
};

} // namespace zeltwin
