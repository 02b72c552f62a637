#pragma once
// The "CONNEX" preparation: the PDF files that the outside Connex program
// leaves in its folder (named in the registry, else the Connex folder of
// the program folder) are moved into one archive, "C_Connex." (statements
// "S_Connex.") followed by the site ID, in the folder of the file setting;
// that archive becomes the file to send.

#include "batch_settings.h"
#include "send_run.h"

namespace zeltwin {

// The folder of the Connex PDF files.
QString connexPdfFolder(const platform::ProgramFolder& programFolder);

StepEnd prepareConnexArchive(SendRun& run, const BatchSettings& batch);

} // namespace zeltwin
