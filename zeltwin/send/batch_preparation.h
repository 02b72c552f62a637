#pragma once
// The preparation of a claim or statement batch by its format keyword,
// followed by the resolution of the file name, the no-file check and the
// backup.

#include "batch_settings.h"
#include "send_run.h"

namespace zeltwin {

StepEnd prepareBatch(SendRun& run, const BatchSettings& batch);

} // namespace zeltwin
