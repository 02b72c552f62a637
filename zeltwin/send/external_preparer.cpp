/*
 * Runs the outside claim preparer and waits for it to finish. runExternalPreparer checks that the
 * program exists, clears any old marker, starts the program with the upload path, and then polls
 * through waitForPreparer. waitForPreparer turns the end of the wait into a StepEnd: Leave when
 * the window is unloading, Next when the condition holds, and Finish after the time-out message.
 * The condition is either the marker file beside the upload path or an empty print spool folder.
 */
#include "external_preparer.h"
#include "file_operations.h"

#include "batch_file.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/program_folder.h"
#include "zeltwin/shell/string_functions.h"

#include <QFileInfo>

namespace zeltwin {

namespace {

constexpr double kPreparerLimitSeconds = 600;

bool preparerTimedOut(SendRun& run)
{
    run.message(QStringLiteral("Timeout waiting for claims to prepare."), platform::Icon::Information);
    run.status(QStringLiteral("Timeout preparing claims."));
    run.letEventsRun();
    return true;
}

// Waits until `done` holds; Leave when the window closes meanwhile, Finish
// after the time-out message, Next when done.
StepEnd waitForPreparer(SendRun& run, const std::function<bool()>& done)
{
    bool leaving = false;
    // Answering true on Unloading ends the wait at once, and the flag tells that case apart from a
    // real finish.
    const bool ok = platform::waitUntil(run.s.clock, kPreparerLimitSeconds, [&] {
        if (run.s.state.Unloading) return leaving = true;
        return done();
    });
    if (leaving) return StepEnd::Leave;
    if (ok) return StepEnd::Next;
    preparerTimedOut(run);
    return StepEnd::Finish;
}

bool markerExists(const QString& markerPath)
{
    // A path that still holds a date token or wildcard counts as no marker, so the wait runs on to
    // its time limit.
    return !holdsTokenOrWildcard(markerPath) && platform::findExisting(markerPath).has_value();
}

QString spoolFolderOf(const BatchSettings& batch)
{
    QString folder = StringFunctions::GetDelimitedField(batch.spoolFolder, 1, QLatin1Char('|'));
    // Only the first '|' field names the folder. A trailing separator is dropped unless it is the
    // whole name, so "/spool/" becomes "/spool" while "/" stays.
    if (folder.endsWith(QLatin1Char(platform::kSeparator)) && folder.size() > 1) folder.chop(1);
    return folder;
}

} // namespace

StepEnd runExternalPreparer(SendRun& run, const BatchSettings& batch)
{
    run.status(batch.preparingStatus);
    const QString markerPath = folderPart(batch.uploadPath) + QLatin1String(kPreparerMarker);

    const auto program = platform::findExisting(run.s.programFolder.file(QLatin1String(kPreparerProgram)));
    if (!program || !platform::isExecutableFile(*program)) {
        run.message(QStringLiteral("A required file (DClient.exe) is missing from your system."));
        return StepEnd::Finish;
    }

    // The comparison is in upper case, so "spool" also selects the spool wait.
    const bool waitOnSpool = platform::basic::UCase(run.s.commandLine) == QLatin1String("SPOOL");

    // An old marker must go before the preparer starts: a fast preparer's
    // fresh marker would otherwise be deleted as if it were the old one.
    if (!waitOnSpool && markerExists(markerPath)) {
        // markerExists has just found the file, so findExisting has a value here.
        if (const auto error = removeFile(*platform::findExisting(markerPath))) run.passOverOrRaise(*error);
    }

    if (!run.s.launcher.start(*program, {batch.uploadPath}, run.s.programFolder.path())) {
        run.message(QStringLiteral("A required file (DClient.exe) is missing from your system."));
        return StepEnd::Finish;
    }

    if (waitOnSpool) {
        const QString spool = spoolFolderOf(batch);
        return waitForPreparer(run, [&] {
            // With no spool folder set, the wait ends at the first poll.
            return spool.isEmpty() || platform::findMatching(spool, QStringLiteral("*.SPL")).isEmpty();
        });
    }
    return waitForPreparer(run, [&] { return markerExists(markerPath); });
}

} // namespace zeltwin
