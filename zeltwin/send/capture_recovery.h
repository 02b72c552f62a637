#pragma once
// Before a print-spool capture takes anything: finishes what the last
// capture left when it was cut short, as its journal says (see
// capture_journal.h), and tells the user what was done. Spool files under
// their working names that the journal does not account for are another
// program's and stay as they are.

#include "capture_journal.h"
#include "send_run.h"

namespace zeltwin {

// True when the capture may go on. False when the journal cannot be
// understood (the user is told; nothing is touched). A file operation
// that fails raises the error, and the journal stays for the next capture.
bool finishCutShortCapture(SendRun& run, const CaptureWatcher& watcher = {});

} // namespace zeltwin
