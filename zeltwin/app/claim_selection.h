#pragma once
// The claim-selection programs that run before a claim send for the two
// formats whose claims are picked outside ZeltWin: the claim picker `qdecp`
// for "QDIMAGE", and the outside `ecp.exe` (which needs `data.exe` beside
// it) for "DXIMAGE". All live in the program folder. ZeltWin starts them
// without arguments and never waits for them.

#include "platform/launcher.h"
#include "platform/program_folder.h"

#include <QString>
#include <QStringList>

namespace zeltwin::app {

// "QDIMAGE" or "DXIMAGE" (exact).
bool isClaimSelectionFormat(const QString& claimFormat);

// The files that must be in the program folder for the format; the first
// is the program to start.
QStringList claimSelectionFiles(const QString& claimFormat);

// Whether any of them is missing (the program must also be executable).
bool claimSelectionFilesMissing(const platform::ProgramFolder& folder, const QString& claimFormat);

// Starts the format's program in the program folder; false when it could
// not be started. A claim picker that already runs from the program folder
// is brought to the front instead of started again.
bool startClaimSelection(platform::Launcher& launcher, const platform::ProgramFolder& folder,
                         const QString& claimFormat);

// Whether claims wait to be sent for these formats: the first file that
// the claim file setting matches (wildcards and case ignored) is not
// empty. An empty setting, or a folder that cannot be read, has none.
bool hasPreparedClaims(const QString& uploadPath);

// The message shown for a missing program.
QString missingFilesMessage();

} // namespace zeltwin::app
