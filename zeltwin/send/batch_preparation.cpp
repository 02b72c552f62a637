#include "batch_preparation.h"

#include "batch_file.h"
#include "connex_archive.h"
#include "ecf_summary.h"
#include "external_preparer.h"
#include "spool_capture.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/claimfile/upload_mark.h"

namespace zeltwin {

namespace {

// The preparation that the format keyword asks for, before the file name
// is resolved. Claims know "KWPRINT", "KWZELT" and "CONNEX" here (and
// "ECF" after the resolution); statements "KWZELT" and "CONNEX". Every
// other keyword sends the file as it is.
StepEnd prepareByFormat(SendRun& run, const BatchSettings& batch)
{
    const QString& format = batch.repFormat;
    if (format == QLatin1String("KWPRINT") && !batch.statements) return runExternalPreparer(run, batch);
    if (format == QLatin1String("KWZELT")) return captureSpoolFiles(run, batch);
    if (format == QLatin1String("CONNEX")) return prepareConnexArchive(run, batch);
    return StepEnd::Next;
}

bool isEcf(const BatchSettings& batch)
{
    return !batch.statements && batch.repFormat == QLatin1String("ECF");
}

// An upload that its program did not live to settle may have reached the
// host: its batch goes again only when the user says so.
bool userLetsAnUnsettledBatchGoAgain(SendRun& run, const BatchSettings& batch)
{
    const QString& backupFolder = run.s.state.BackupFolder;
    if (backupFolder.isEmpty()) return true;
    const QString path = uploadMarkPath(backupFolder, batch.statements);
    const auto mark = readUploadMark(path);
    if (!mark) return true;
    const QString kind = batch.statements ? QStringLiteral("statements") : QStringLiteral("claims");
    const platform::Answer answer = run.s.prompter.message(
        unsettledUploadText(*mark, batch.statements) + QStringLiteral("\r\n\r\nSend the %1 waiting now?").arg(kind),
        platform::Buttons::YesNo, platform::Icon::Exclamation, QString::fromLatin1(kProgramTitle), 2);
    if (answer != platform::Answer::Yes) {
        run.batch.heldBack = true;
        run.status(unconfirmedUploadStatus(run.s.settings.Name()));
        return false;
    }
    if (const auto failed = removeUploadMark(path)) {
        run.message(QStringLiteral("Nothing was sent: the note of the last upload could not be removed (%1).")
                        .arg(platform::describe(*failed)),
                    platform::Icon::Critical);
        run.status(QString());
        return false;
    }
    return true;
}

} // namespace

StepEnd prepareBatch(SendRun& run, const BatchSettings& batch)
{
    if (!userLetsAnUnsettledBatchGoAgain(run, batch)) return StepEnd::Finish;
    run.listing = batch.repMethod != QLatin1String("NONE");
    run.workingPath = batch.uploadPath;

    const StepEnd prepared = prepareByFormat(run, batch);
    if (prepared != StepEnd::Next) return prepared;

    // The summary reads the file the setting resolves to, so the name is
    // resolved first.
    const StepEnd resolved = resolveBatchFile(run, batch, isEcf(batch));
    if (resolved != StepEnd::Next) return resolved;
    if (isEcf(batch)) {
        const QString& claimFile = run.batch.claimUploadPath;
        writeEcfSummary(run, claimFile, run.sentOffset);
    }
    recordAndBackup(run, batch);
    return StepEnd::Next;
}

} // namespace zeltwin
