#include "spool_capture.h"
#include "file_operations.h"

#include "batch_file.h"
#include "platform/ansi_text.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/program_folder.h"
#include "platform/whole_file.h"
#include "zeltwin/shell/string_functions.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace zeltwin {

using platform::basic::Trim;
using platform::basic::UCase;
namespace sf = StringFunctions;

namespace {

QString field(const QString& packed, int n) { return sf::GetDelimitedField(packed, n, QLatin1Char('|')); }

QString keyOrDefault(const QString& text)
{
    const QString key = UCase(text);
    return Trim(key).isEmpty() ? QStringLiteral(" M ") : key;
}

int offsetOf(const QString& text)
{
    const auto value = platform::basic::CInt(platform::basic::Val(Trim(text)));
    return value ? *value : 0;
}

const QString kWorkingSuffix = QStringLiteral(".capturing");

// The claim file and the report file, open for appending for the whole
// capture; each spool file's lines are added to both or to neither. The
// files are written without a buffer of ours, so a write that fails leaves
// nothing pending that a later close could add behind the cut.
class CaptureOutputs {
public:
    QFile claims;
    QFile report;

    // Appends one spool file's lines; on failure both files are cut back to
    // where they were. The error when the lines could not be added.
    std::optional<RuntimeError> append(const SpoolFileOutput& out)
    {
        const qint64 claimSize = claims.size();
        const qint64 reportSize = report.size();
        auto failed = platform::writeAllTo(claims.handle(), out.claimLines);
        if (!failed) failed = platform::writeAllTo(report.handle(), out.reportLines);
        if (!failed) return std::nullopt;
        if (!cutBack(claims, claimSize) || !cutBack(report, reportSize))
            throw SendFault{makeError(runtime_errors::kDeviceIo), cutBackContext(claims.fileName())};
        return writeError(platform::FileError{*failed, claims.fileName(), {}});
    }

    // Syncs both files once for the batch; the spool files taken are then
    // deleted. When the sync fails the batch is cut back out and every spool
    // file taken is put back for the next send.
    std::optional<RuntimeError> finishBatch(SendRun& run, const QString& killContext)
    {
        if (taken.empty()) return std::nullopt;
        const auto syncFailed = syncBoth();
        if (syncFailed) {
            if (!cutBack(claims, claimStart) || !cutBack(report, reportStart))
                throw SendFault{makeError(runtime_errors::kDeviceIo), cutBackContext(claims.fileName())};
            for (const auto& [working, spool] : taken) QFile::rename(working, spool);
        } else {
            run.errorContext = killContext;
            for (const auto& entry : taken)
                if (const auto error = removeFile(entry.first)) run.passOverOrRaise(*error);
        }
        taken.clear();
        return syncFailed;
    }

    void markStart()
    {
        claimStart = claims.size();
        reportStart = report.size();
    }

    // Spool files appended, by working name and name to put back.
    std::vector<std::pair<QString, QString>> taken;

private:
    static bool cutBack(QFile& file, qint64 size) { return ::ftruncate(file.handle(), off_t(size)) == 0; }

    std::optional<RuntimeError> syncBoth() const
    {
        for (const QFile* file : {&claims, &report})
            if (::fsync(file->handle()) != 0) return writeError(platform::FileError{errno, file->fileName(), {}});
        return std::nullopt;
    }

    static QString cutBackContext(const QString& path)
    {
        return path + QStringLiteral(" may end in a partly written claim: it could not be cut back");
    }

    qint64 claimStart = 0;
    qint64 reportStart = 0;
};

bool stillBeingWritten(const QFileInfo& spool)
{
    return spool.lastModified().secsTo(QDateTime::currentDateTime()) < kSpoolSettleSeconds;
}

// Opens `file` at `path` for appending, or empties it first.
void openOutput(SendRun& run, QFile& file, const QString& path, bool empty, const QString& context)
{
    run.errorContext = context;
    if (holdsTokenOrWildcard(path)) throw SendFault{makeError(runtime_errors::kBadFileName), context};
    file.setFileName(path);
    const auto mode = QIODevice::WriteOnly | QIODevice::Unbuffered | (empty ? QIODevice::Truncate : QIODevice::Append);
    if (!file.open(mode)) run.passOverOrRaise(openError(path, true));
}

enum class Taken { Done, Skipped };

// One spool file: renamed to its working name, read, appended; it is
// deleted with the batch once the batch is on the disk. Only regular files
// are taken: a pipe or device under a spool file's name would hold the
// send for ever.
Taken captureOne(SendRun& run, const BatchSettings& batch, const SpoolCaptureConfig& config,
                 CaptureOutputs& outputs, const QString& spoolPath)
{
    const QFileInfo info(spoolPath);
    if (!info.isFile() || stillBeingWritten(info)) return Taken::Skipped;
    const QString working = spoolPath + kWorkingSuffix;
    if (QFileInfo::exists(working) || !QFile::rename(spoolPath, working)) return Taken::Skipped;

    run.errorContext = QStringLiteral("Line 288: Open cSpoolFile");
    QFile spool;
    if (const auto refused = platform::openRegularFile(spool, working)) {
        QFile::rename(working, spoolPath);
        if (*refused != EINVAL) run.passOverOrRaise(openError(working, false));
        return Taken::Skipped;
    }
    const SpoolFileOutput out = captureSpoolFile(spool, config);
    spool.close();
    if (const auto failed = outputs.append(out)) {
        QFile::rename(working, spoolPath);
        outputs.finishBatch(run, batch.killContext);
        throw SendFault{*failed, QStringLiteral("Line 265: Open cClaimFile")};
    }
    outputs.taken.emplace_back(working, spoolPath);
    run.letEventsRun();
    return Taken::Done;
}

} // namespace

QString spoolEndOfLine(const QString& codes)
{
    QString text;
    for (int n = 1;; ++n) {
        const QString code = sf::GetDelimitedField(codes, n, QLatin1Char(' '));
        if (code.isEmpty()) break;
        const double value = platform::basic::Val(code);
        if (value < 0 || value > 255) continue;
        const auto byte = platform::basic::CInt(value);
        const char c = char(byte.value_or(0));
        text += platform::fromAnsi(QByteArrayView(&c, 1));
    }
    return Trim(text).isEmpty() ? QStringLiteral("\r\n") : text;
}

SpoolCaptureConfig spoolCaptureConfig(const BatchSettings& batch, bool listing)
{
    SpoolCaptureConfig c;
    const QString& packed = batch.spoolFolder;
    c.folder = field(packed, 1);
    if (c.folder.size() > 1 && c.folder.endsWith(QLatin1Char(platform::kSeparator))) c.folder.chop(1);
    c.indexKey = keyOrDefault(field(packed, 2));
    c.indexOffset = offsetOf(field(packed, 3));
    c.dataKey = keyOrDefault(field(packed, 4));
    c.dataOffset = offsetOf(field(packed, 5));
    c.claimMarker = UCase(Trim(field(packed, 6)));
    c.severalPerFile = batch.spoolQty == QLatin1String("0");
    c.markerOpens = UCase(Trim(field(packed, 7))) == QLatin1String("BEG") || c.severalPerFile;
    c.endOfLine = spoolEndOfLine(UCase(Trim(field(packed, 8))));
    c.payer = parsePositionTriple(batch.payer);
    c.patient = parsePositionTriple(batch.patient);
    c.date = parsePositionTriple(batch.date);
    c.total = parsePositionTriple(batch.total);
    c.listing = listing;
    c.statements = batch.statements;
    return c;
}

StepEnd captureSpoolFiles(SendRun& run, const BatchSettings& batch)
{
    run.status(batch.preparingStatus);
    run.letEventsRun();

    const QString claimPath = platform::pathForWriting(batch.uploadPath);
    CaptureOutputs outputs;
    openOutput(run, outputs.claims, claimPath, false, QStringLiteral("Line 149: Open cClaimFile"));
    if (!outputs.claims.isOpen()) return StepEnd::Next; // passed over: nothing is taken
    const bool claimFileWasEmpty = outputs.claims.size() == 0;

    const SpoolCaptureConfig config = spoolCaptureConfig(batch, run.listing);
    const auto spoolFolder = platform::findExisting(config.folder);
    if (config.folder.isEmpty() || !spoolFolder || !QFileInfo(*spoolFolder).isDir()) {
        outputs.claims.close();
        if (claimFileWasEmpty) QFile::remove(claimPath);
        run.message(batch.spoolMissingMessage);
        return StepEnd::Finish;
    }

    const QString reportPath = platform::pathForWriting(folderPart(claimPath) + batch.reportName);
    openOutput(run, outputs.report, reportPath, claimFileWasEmpty,
               claimFileWasEmpty ? QStringLiteral("Line 256: Open cRptFile") : QStringLiteral("Line 259: Open cRptFile"));
    run.errorContext.clear();

    if (outputs.report.isOpen()) {
        outputs.markStart();
        for (const QString& spool : platform::findMatching(*spoolFolder, QStringLiteral("*.SPL"))) {
            run.errorContext.clear();
            if (run.s.state.Unloading) {
                outputs.finishBatch(run, batch.killContext);
                return StepEnd::Leave;
            }
            run.letEventsRun();
            captureOne(run, batch, config, outputs, spool);
        }
        if (const auto failed = outputs.finishBatch(run, batch.killContext))
            throw SendFault{*failed, QStringLiteral("Line 265: Open cClaimFile")};
    }
    run.errorContext.clear();
    outputs.report.close();
    outputs.claims.close();
    if (QFileInfo(claimPath).size() == 0) QFile::remove(claimPath);
    return StepEnd::Next;
}

} // namespace zeltwin
