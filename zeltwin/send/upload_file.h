#pragma once
// The upload file: the prepared batch copied into the program folder under
// its 12-character upload name and, on request, compressed into an archive
// whose name tells the kind of batch, the month and a sequence digit.

#include "batch_settings.h"
#include "send_run.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace zeltwin {

// '1' to '9' for January to September, 'a', 'b', 'c' for October to December.
QChar monthCode(const QDate& date);

// Claims: "mmddhhnn." and the site ID; statements: "S", the month code,
// day, hour and minute, "." and the site ID.
QString defaultUploadFileName(const BatchSettings& batch, const QDateTime& now, QChar monthCode,
                              const QString& siteId);

// The archive's name for an upload file name: "S" (statements) or "Z"
// (claims), the month code, characters 3 to 7 of the name, the sequence
// digit, "." and the site ID.
QString compressedFileName(const QString& uploadFileName, bool statements, QChar monthCode);

// Removes the upload files of earlier sends from `folder` ("S", "0", "1"
// and "Z" followed by seven characters, "." and the site ID).
void clearOlderUploads(SendRun& run, const QString& folder, const QString& siteId);

// The whole step: name, clearing, copy, compression and the final check.
StepEnd prepareUploadFile(SendRun& run);

} // namespace zeltwin
