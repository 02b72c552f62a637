#include "connex_archive.h"
#include "file_operations.h"

#include "batch_file.h"
#include "platform/file_resolver.h"
#include "zeltwin/shell/registry_helpers.h"
#include "zip_archive.h"

#include <QDir>

namespace zeltwin {

QString connexPdfFolder(const platform::ProgramFolder& programFolder)
{
    const QString registered = RegRead(QStringLiteral("Software\\Connex"), QStringLiteral("PDF_Path"));
    return registered.isEmpty() ? programFolder.existing(QStringLiteral("Connex")) : registered;
}

StepEnd prepareConnexArchive(SendRun& run, const BatchSettings& batch)
{
    const QString pdfFolder = connexPdfFolder(run.s.programFolder);
    const QString claimFolder = folderPart(run.workingPath);
    if (!claimFolder.isEmpty() && !holdsTokenOrWildcard(claimFolder) && !platform::findExisting(claimFolder))
        QDir().mkpath(claimFolder);

    run.status(batch.preparingStatus);
    run.letEventsRun();

    run.uploadFileName = batch.connexPrefix + QStringLiteral("Connex.") + run.s.settings.Account();
    run.batch.uploadFileSpec = platform::pathForWriting(claimFolder + run.uploadFileName);
    run.workingPath = run.batch.uploadFileSpec;

    const QStringList pdfs = platform::findMatching(pdfFolder, batch.connexPrefix + QStringLiteral("*.PDF"));
    if (pdfs.isEmpty()) return StepEnd::Next;

    const ZipResult zipped = addAndMove(run.batch.uploadFileSpec, pdfs);
    if (!zipped.ok) {
        // The PDF files stay where they are. An earlier archive stays too:
        // it may be the only copy of PDF files an earlier send moved into it
        // and could not upload. This send stops, so it is not sent as this
        // batch.
        qWarning("Connex archive failed: %s", qPrintable(zipped.error));
        run.batch.uploadFileSpec.clear();
        run.message(QStringLiteral("Unable to prepare file for transmission"), platform::Icon::Exclamation);
        run.status(QString());
        return StepEnd::Finish;
    }
    platform::pauseFor(run.s.clock, 1);
    return StepEnd::Next;
}

} // namespace zeltwin
