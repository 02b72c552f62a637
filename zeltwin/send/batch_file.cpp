/*
 * Turns the stored claim or statement file setting into one existing file and records it for
 * sending. resolveBatchFile rewrites run.workingPath through applyDateTokens, looks the file up
 * with findBatchFile, stores the result in the batch's claim or statement path and reads from the
 * sent record how many leading bytes were already sent. recordAndBackup depends on that stored
 * path and run.sentOffset, so it must follow a resolution that returned StepEnd::Next.
 */
#include "batch_file.h"
#include "file_operations.h"

#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/program_folder.h"
#include "upload_file.h"
#include "zeltwin/claimfile/sent_record.h"
#include "zeltwin/shell/string_functions.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace zeltwin {

using platform::basic::FormatDate;
using platform::basic::UCase;

// fileNamePart drops as many leading characters as this returns, so the result must be a prefix of
// the path.
QString folderPart(const QString& path)
{
    return StringFunctions::TrimAfterLast(path, QString(QLatin1Char(platform::kSeparator)));
}

namespace {

QString fileNamePart(const QString& path)
{
    return path.mid(folderPart(path).size());
}

// ".EXT" when the name has a dot and at most three characters follow the
// first one, else empty.
QString shortExtension(const QString& name)
{
    // The first dot counts: "CLAIMS.TXT" gives ".TXT" (four characters, kept), "a.tar.gz" gives
    // ".tar.gz" (seven, dropped).
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    const QString extension = name.mid(dot);
    return extension.size() > 4 ? QString() : extension;
}

bool isHiddenName(const QString& name) { return name.startsWith(QLatin1Char('.')); }

} // namespace

QString applyDateTokens(const QString& path, const QDate& today)
{
    // Tokens are searched in an upper-cased copy so any spelling matches, while the returned path
    // keeps its case; "SDATE>" also matches "<SDATE>", and "<LDATE>" wins when both appear.
    const QString upper = UCase(path);
    const bool longDate = upper.contains(QLatin1String("<LDATE>"));
    if (!longDate && !upper.contains(QLatin1String("SDATE>"))) return path;
    const QDateTime when(today, QTime(0, 0));
    const QString date = FormatDate(when, longDate ? QStringLiteral("mmddyyyy") : QStringLiteral("mmddyy"));
    // The whole name part is replaced, not just the token: "/data/<sdate>.clm" becomes "/data/",
    // six date digits and ".clm".
    return folderPart(path) + date + shortExtension(fileNamePart(path));
}

std::optional<QString> findBatchFile(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    const QString folder = folderPart(path);
    const QString pattern = fileNamePart(path);
    // A path ending in a separator has no name to look for; an empty folder part searches the
    // current folder.
    if (pattern.isEmpty() || holdsTokenOrWildcard(folder)) return std::nullopt;
    const QString searchFolder = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!platform::hasWildcard(pattern)) {
        const auto found = platform::findExisting(folder + pattern);
        // An exact name must be a regular, non-hidden file; a folder of that name counts as not
        // found.
        if (!found || !QFileInfo(*found).isFile() || isHiddenName(QFileInfo(*found).fileName())) return std::nullopt;
        return found;
    }
    for (const QString& candidate : platform::findMatching(searchFolder, pattern))
        if (!isHiddenName(QFileInfo(candidate).fileName())) return candidate;
    return std::nullopt;
}

StepEnd resolveBatchFile(SendRun& run, const BatchSettings& batch, bool showWhenUnattended)
{
    auto& state = run.s.state;
    run.workingPath = applyDateTokens(run.workingPath, run.s.clock.now().date());
    const auto found = findBatchFile(run.workingPath);
    QString& resolved = batch.statements ? run.batch.statementUploadPath : run.batch.claimUploadPath;
    resolved = found ? *found : folderPart(run.workingPath);
    // A part sent before that could not be removed yet is never sent again.
    const QString record = state.BackupFolder.isEmpty() ? QString() : sentRecordPath(state.BackupFolder, batch.statements);
    // With no Backup folder there is no sent record, so the whole file counts as unsent.
    run.sentOffset = found && !record.isEmpty() ? unsentOffset(*found, record) : 0;
    if (found && !record.isEmpty() && writeBackPending(*found, record)) {
        run.message(QStringLiteral("The %1 added to %2 during the last send are not back in it yet. Close the "
                                   "program that keeps it open, or make room on its disk, then send again.")
                        .arg(batch.statements ? QStringLiteral("statements") : QStringLiteral("claims"), *found),
                    platform::Icon::Exclamation);
        run.status(QString());
        return StepEnd::Finish;
    }
    // Only bytes beyond the already sent part count: a 500-byte file whose first 500 bytes were
    // sent is treated like a missing one.
    if (found && QFileInfo(*found).size() > run.sentOffset) return StepEnd::Next;

    // prepareBatch asks for the message even when unattended for ECF.
    if (!state.Unattended || showWhenUnattended)
        run.message(batch.noFileMessage, platform::Icon::Information);
    run.status(QString());
    run.letEventsRun();
    return StepEnd::Finish;
}

void recordAndBackup(SendRun& run, const BatchSettings& batch)
{
    const auto& state = run.s.state;
    const QString& resolved = run.batch.uploadPath(batch.statements);
    run.batch.found = true;
    if (batch.repFormat != QLatin1String("CONNEX"))
        run.uploadFileName = defaultUploadFileName(batch, run.s.clock.now(), run.monthCode, run.s.settings.Account());
    run.fileToSend = resolved;
    const QString backup = platform::joinPath(state.BackupFolder, batch.backupName);
    run.backupPath = backup;
    // Re-print prints from the backup: one that could not be replaced would
    // print an older batch, so the failure is never passed over. The batch
    // is read once: the modem send's digest (its confirmation is recorded
    // at once) is taken as the bytes pass; the web hand-off takes one only
    // once its upload is confirmed.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    const bool digested = !state.Unattended;
    // Only the part from sentOffset on is copied, so the backup holds exactly what this send
    // carries; a copy failure aborts the send through SendFault.
    if (const auto error = copyUnsentPart(resolved, run.sentOffset, backup, digested ? &digest : nullptr))
        throw SendFault{*error, QStringLiteral("Copy %1 to %2").arg(resolved, backup)};
    const platform::FileStamp copied = platform::stampOf(backup);
    run.batch.sent = {copied.size, digested ? digest.result() : QByteArray(), run.sentOffset, copied};
}

} // namespace zeltwin
