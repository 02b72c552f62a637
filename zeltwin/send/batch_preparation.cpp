#include "batch_preparation.h"

#include "batch_file.h"
#include "connex_archive.h"
#include "ecf_summary.h"
#include "external_preparer.h"
#include "spool_capture.h"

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

} // namespace

StepEnd prepareBatch(SendRun& run, const BatchSettings& batch)
{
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
        writeEcfSummary(run, claimFile);
    }
    recordAndBackup(run, batch);
    return StepEnd::Next;
}

} // namespace zeltwin
