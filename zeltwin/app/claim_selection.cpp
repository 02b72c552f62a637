/*
 * Works out which claim-selection programs a format needs and whether they are present and
 * runnable in the program folder, and starts the first of them. The same list drives both the
 * check and the start, so the program started is always the one whose executable bit was checked.
 * hasPreparedClaims is separate: it asks whether a non-empty batch file already waits in the
 * upload path.
 */
#include "claim_selection.h"

#include "platform/file_resolver.h"
#include "platform/single_instance.h"
#include "zeltwin/send/batch_file.h"

#include <QFileInfo>

namespace zeltwin::app {

bool isClaimSelectionFormat(const QString& claimFormat)
{
    return claimFormat == QLatin1String("QDIMAGE") || claimFormat == QLatin1String("DXIMAGE");
}

QStringList claimSelectionFiles(const QString& claimFormat)
{
    // DXIMAGE needs two files; every other format, QDIMAGE or unknown, gets the picker alone, so
    // the list is never empty.
    if (claimFormat == QLatin1String("DXIMAGE")) return {QStringLiteral("ecp.exe"), QStringLiteral("data.exe")};
    return {QStringLiteral("qdecp")};
}

namespace {

// The file in the program folder, whatever the case of its name.
QString existingFile(const platform::ProgramFolder& folder, const QString& name)
{
    const auto found = platform::findExisting(folder.file(name));
    // Something found with that name that is not a regular file, such as a folder, counts as
    // missing and gives an empty string.
    return found && QFileInfo(*found).isFile() ? *found : QString();
}

} // namespace

bool claimSelectionFilesMissing(const platform::ProgramFolder& folder, const QString& claimFormat)
{
    const QStringList files = claimSelectionFiles(claimFormat);
    for (const QString& name : files) {
        const QString found = existingFile(folder, name);
        if (found.isEmpty()) return true;
        // Only the first name, the one started, must be executable; data.exe just has to exist.
        if (name == files.first() && !platform::isExecutableFile(found)) return true;
    }
    return false;
}

bool startClaimSelection(platform::Launcher& launcher, const platform::ProgramFolder& folder,
                         const QString& claimFormat)
{
    // claimSelectionFiles never returns an empty list, so first() always has a name.
    const QString name = claimSelectionFiles(claimFormat).first();
    const QString program = existingFile(folder, name);
    if (program.isEmpty()) return false;
    // Our own picker answers a second start by coming to the front; a
    // second window beside it would offer claims the first has processed.
    if (claimFormat == QLatin1String("QDIMAGE") &&
        platform::raiseRunningInstance(platform::instanceName(name, folder.path())))
        return true;
    // Success means only that the launcher started the program; nothing waits for it to finish.
    return launcher.start(program, {}, folder.path()).has_value();
}

bool hasPreparedClaims(const QString& uploadPath)
{
    if (uploadPath.isEmpty()) return false;
    const auto found = zeltwin::findBatchFile(uploadPath);
    // No batch file, or one of zero bytes, counts as no prepared claims.
    return found && QFileInfo(*found).size() > 0;
}

QString missingFilesMessage()
{
    return QStringLiteral("One or more required files are missing from your system.\r\n"
                          "Please contact Zelt for assistance.");
}

} // namespace zeltwin::app
