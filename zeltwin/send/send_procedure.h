#pragma once
// The send procedure of the main window: it prepares the claim or statement
// batch by its format, names, backs up, copies and compresses it, dials the
// clearinghouse host and waits while the host session runs.

#include "send_run.h"

namespace zeltwin {

class SendProcedure {
public:
    explicit SendProcedure(SendServices services);

    // Runs one send as SessionMode says. Refused (does nothing) while a
    // send runs already: a key queued during the lock must not start a
    // second send inside the first.
    void DoScript();

    bool isRunning() const { return running_; }

    // What the last send that ran prepared (nothing found when it prepared
    // nothing): the unattended run hands it to the web site.
    const PreparedBatch& lastBatch() const { return lastBatch_; }
    // How the host session of the last send ended.
    const SessionOutcome& lastOutcome() const { return lastOutcome_; }

private:
    StepEnd runSteps(SendRun& run);
    StepEnd checkSiteIdAgain(SendRun& run);
    void finish(SendRun& run);
    void handleFault(const SendFault& fault);

    SendServices s_;
    bool running_ = false;
    PreparedBatch lastBatch_;
    SessionOutcome lastOutcome_;
};

} // namespace zeltwin
