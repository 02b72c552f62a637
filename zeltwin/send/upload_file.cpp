/*
 * Prepares the file a send uploads: it names the upload, copies the batch into the program folder
 * under that 12-character name and, when the settings ask, zips it under a name built from the
 * kind of batch, the month code and a sequence digit. prepareUploadFile drives the step in order:
 * test name, clearing of earlier uploads, copy with its SHA-256 digest, compression, final check.
 * Each failure clears run.batch.uploadFileSpec, so an empty spec always means nothing is to be
 * sent.
 */
#include "upload_file.h"
#include "file_operations.h"

#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "zip_archive.h"

#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>

namespace zeltwin {

using platform::basic::FormatDate;

namespace {

constexpr qsizetype kUploadNameLength = 12;

// A site ID goes into file patterns and names: only letters and digits may.
bool isPlainSiteId(const QString& siteId)
{
    // The check keeps wildcard or path characters out of the patterns built in clearOlderUploads.
    if (siteId.isEmpty()) return false;
    for (QChar c : siteId)
        if (!(c.isLetterOrNumber() && c.unicode() < 128)) return false;
    return true;
}

// Shows the failure, clears the status line and ends the send with Finish rather than Next.
StepEnd unableToPrepare(SendRun& run, const QString& text)
{
    run.message(text, platform::Icon::Exclamation);
    run.status(QString());
    run.letEventsRun();
    return StepEnd::Finish;
}

// Modes other than SEND and SENDSTATE are never compressed; only "0" turns compression off.
bool wantsCompression(const SendRun& run)
{
    const auto& settings = run.s.settings;
    if (run.mode == QLatin1String("SEND")) return settings.Compress() != QLatin1String("0");
    if (run.mode == QLatin1String("SENDSTATE")) return settings.StateCompress() != QLatin1String("0");
    return false;
}

// Confirms the copy exists as a regular file and still has the 12-character name.
bool copyIsInPlace(const QString& uploadFileSpec)
{
    const QFileInfo copy(uploadFileSpec);
    return copy.isFile() && copy.fileName().size() == kUploadNameLength;
}

// Compresses the plain copy; on failure nothing is to be sent: the plain
// copy stays for the next send to clear, an archive left behind is removed.
void compressUpload(SendRun& run)
{
    const QString archiveName = compressedFileName(run.uploadFileName, run.mode == QLatin1String("SENDSTATE"),
                                                   run.monthCode);
    const QString archivePath = run.s.programFolder.file(archiveName);
    const ZipResult zipped = addAndMove(archivePath, {run.batch.uploadFileSpec});
    if (zipped.ok) {
        run.batch.uploadFileSpec = archivePath;
        return;
    }
    qWarning("compression failed: %s", qPrintable(zipped.error));
    QFile::remove(archivePath);
    run.batch.uploadFileSpec.clear();
}

} // namespace

QChar monthCode(const QDate& date)
{
    static const char codes[] = "123456789abc";
    const int month = date.month();
    // An out-of-range month, such as 0 from an invalid date, falls back to '1'.
    return QLatin1Char(month >= 1 && month <= 12 ? codes[month - 1] : '1');
}

QString defaultUploadFileName(const BatchSettings& batch, const QDateTime& now, QChar month, const QString& siteId)
{
    if (batch.statements)
        return QStringLiteral("S") + month + FormatDate(now, QStringLiteral("ddhhnn")) + QLatin1Char('.') + siteId;
    return FormatDate(now, QStringLiteral("mmddhhnn")) + QLatin1Char('.') + siteId;
}

QString compressedFileName(const QString& uploadFileName, bool statements, QChar month)
{
    QString name = uploadFileName;
    if (name.size() < 8) return {};
    const QChar eighth = name[7];
    // A non-digit eighth character counts as 0. Statements bump the digit, so "S3151230.ABC"
    // becomes "S3151231.ABC", and 9 wraps to 0; for claims "03151230.ABC" with month '3' the digit
    // stays, giving "Z3151230.ABC".
    const int v = (eighth >= QLatin1Char('0') && eighth <= QLatin1Char('9')) ? eighth.unicode() - '0' : 0;
    const int sequence = statements ? (v >= 9 ? 0 : v + 1) : v;
    name[7] = QLatin1Char(char('0' + sequence));
    name[1] = month;
    return (statements ? QStringLiteral("S") : QStringLiteral("Z")) + name.mid(1);
}

void clearOlderUploads(SendRun& run, const QString& folder, const QString& siteId)
{
    if (!isPlainSiteId(siteId)) return;
    for (const char* first : {"S", "0", "1", "Z"}) {
        const QString pattern = QLatin1String(first) + QStringLiteral("???????.") + siteId;
        for (const QString& old : platform::findMatching(folder, pattern))
            if (const auto error = removeFile(old)) run.passOverOrRaise(*error);
    }
}

StepEnd prepareUploadFile(SendRun& run)
{
    const auto& state = run.s.state;
    const auto& settings = run.s.settings;
    run.status(QStringLiteral("Preparing file..."));
    run.letEventsRun();

    // "TESTING0." has 9 characters, so the name is 12 long only for a 3-character account; any
    // other length fails at the check below.
    if (settings.Production() == QLatin1String("0")) run.uploadFileName = QStringLiteral("TESTING0.") + settings.Account();
    run.batch.uploadFileSpec = run.s.programFolder.file(run.uploadFileName);

    if (settings.RepFormat() != QLatin1String("CONNEX") && settings.StateRepFormat() != QLatin1String("CONNEX"))
        clearOlderUploads(run, run.s.programFolder.path(), settings.Account());

    // The web site gets the batch as backed up.
    if (state.Unattended) return StepEnd::Next;

    // The upload is made from the backup: what is sent is exactly what the
    // listing and its reprint show, whatever is added to the file meanwhile.
    // Its digest was taken as the backup was written; a batch without a
    // backup takes it as the copy passes.
    const bool backedUp = !run.backupPath.isEmpty() && !run.batch.sent.sha256.isEmpty();
    const QString source = backedUp ? run.backupPath : run.fileToSend;
    // Fed only when no backup exists, since a backup's digest was already taken.
    QCryptographicHash sent(QCryptographicHash::Sha256);
    const auto copyFailed = run.uploadFileName.size() == kUploadNameLength
                                ? copyReplacing(source, run.batch.uploadFileSpec, backedUp ? nullptr : &sent)
                                : std::optional<RuntimeError>(makeError(runtime_errors::kBadFileName));
    // Both the copy's own error and a missing or misnamed result leave nothing recorded as sent.
    if (copyFailed || !copyIsInPlace(run.batch.uploadFileSpec)) {
        run.batch.uploadFileSpec.clear();
        run.batch.sent = {};
        return unableToPrepare(run, QStringLiteral("Unable to prepare file"));
    }
    // Records size, digest and offset of what was copied.
    if (!backedUp) run.batch.sent = {QFileInfo(run.batch.uploadFileSpec).size(), sent.result(), run.sentOffset};

    if (wantsCompression(run)) compressUpload(run);

    // Also catches a failed compression, which clears the spec.
    if (run.batch.uploadFileSpec.isEmpty() || !QFileInfo(run.batch.uploadFileSpec).isFile())
        return unableToPrepare(run, QStringLiteral("Unable to prepare file for transmission"));
    return StepEnd::Next;
}

} // namespace zeltwin
