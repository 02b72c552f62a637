#pragma once
// Turning the claim or statement file setting into one existing, non-empty
// file: date tokens are replaced by today's date and wildcards in the file
// name are matched whatever the case of the names. Then the batch is
// recorded, given its default upload name and backed up.

#include "batch_settings.h"
#include "send_run.h"

#include <QDate>
#include <QString>
#include <optional>

namespace zeltwin {

// The setting with its date token applied: when it holds "<LDATE>" or
// "SDATE>" (in any case) the whole file-name part becomes the date as
// "mmddyyyy" (long) or "mmddyy", followed by the name's extension when that
// has at most three characters after its first dot. A token in the folder
// part stays.
QString applyDateTokens(const QString& path, const QDate& today);

// The first regular, not hidden file (in name order) in the folder of
// `path` that matches its file-name part, wildcards and case ignored; the
// full path with the names as the file system spells them. nullopt when
// none matches, or when the folder part still holds a token or wildcard.
std::optional<QString> findBatchFile(const QString& path);

// Resolves run.workingPath into the batch's claim or statement path and
// refuses a missing or empty file with the batch's message (not shown when
// unattended unless `showWhenUnattended`).
StepEnd resolveBatchFile(SendRun& run, const BatchSettings& batch, bool showWhenUnattended = false);

// The batch found, the default upload file name (not for "CONNEX"), the file to
// send and the backup copy in the Backup folder.
void recordAndBackup(SendRun& run, const BatchSettings& batch);

// The folder part of a path with its final separator; empty without one.
QString folderPart(const QString& path);

} // namespace zeltwin
