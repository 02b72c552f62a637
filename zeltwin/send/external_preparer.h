#pragma once
// The outside claim preparer for the format "KWPRINT": DClient.exe in the
// program folder writes the claim file and then the marker Done.zlt beside
// it; the send waits at most 600 seconds for the marker (or, when the
// program was started with the command line "SPOOL", for the print spool
// folder named by the capture setting to hold no "*.SPL" file).

#include "batch_settings.h"
#include "send_run.h"

namespace zeltwin {

inline constexpr const char* kPreparerProgram = "DClient.exe";
inline constexpr const char* kPreparerMarker = "Done.zlt";

StepEnd runExternalPreparer(SendRun& run, const BatchSettings& batch);

} // namespace zeltwin
