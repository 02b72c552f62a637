#include "spool_capture.h"
#include "capture_journal.h"
#include "capture_recovery.h"
#include "file_operations.h"
#include "spool_folder.h"

#include "batch_file.h"
#include "platform/ansi_text.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/program_folder.h"
#include "platform/whole_file.h"
#include "zeltwin/shell/string_functions.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>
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

// How often the capture lets the window's events run: after this many
// spool files, or this much time, whichever comes first.
constexpr int kFilesPerTurn = 64;
constexpr qint64 kMillisecondsPerTurn = 50;

// The claim file and the report file, open for appending for the whole
// capture. The lines of the spool files taken are gathered and written to
// both files a block at a time. Each spool file's lines reach both files
// or neither: when a block does not fit, it is cut back out and its spool
// files are appended one by one, so that as many whole claims as fit are
// kept. The files are written without a buffer of ours, so a write that
// fails leaves nothing pending that a later close could add behind the cut.
// The capture's journal is written before the first spool file is taken
// and marked committed once the batch is on the disk.
class CaptureOutputs {
public:
    QFile claims;
    QFile report;

    explicit CaptureOutputs(const CaptureWatcher& watcher) : watcher_(watcher) {}

    // Starts the journal at `path` before the first spool file of `spool` is
    // taken; `earlier` are the files taken there before. The error when it
    // could not be written.
    std::optional<RuntimeError> startJournal(const QString& path, const SpoolFolder& spool,
                                             std::vector<QByteArray> earlier)
    {
        CaptureJournal journal;
        journal.claimPath = QFileInfo(claims.fileName()).absoluteFilePath();
        journal.claimSize = claimStart_;
        journal.reportPath = QFileInfo(report.fileName()).absoluteFilePath();
        journal.reportSize = reportStart_;
        journal.spoolFolder = spool.path();
        journal.earlier = std::move(earlier);
        journal_ = std::make_unique<JournalFile>(path);
        if (const auto failed = journal_->start(journal)) {
            journal_.reset();
            return writeError(*failed);
        }
        watch(CaptureMoment::JournalWritten);
        return std::nullopt;
    }

    void tookOne() { watch(CaptureMoment::FileTaken); }

    // Adds the lines of the spool file `name` (taken); they are written
    // with the next flush().
    void add(SpoolFileOutput out, QByteArray name)
    {
        pendingBytes_ += out.claimLines.size() + out.reportLines.size();
        block_.claimLines += out.claimLines;
        block_.reportLines += out.reportLines;
        pending_.push_back({std::move(name), std::move(out)});
    }

    bool wantsFlush() const { return pendingBytes_ >= kBlockBytes; }

    // Writes the lines gathered. The error when some could not be written;
    // the spool files of those are put back.
    std::optional<RuntimeError> flush(const SpoolFolder& spool)
    {
        if (pending_.empty()) return std::nullopt;
        auto failed = append(block_);
        if (failed) {
            auto p = pending_.begin();
            while (p != pending_.end() && !(failed = append(p->lines))) ++p;
            for (auto back = p; back != pending_.end(); ++back) putBack(spool, back->name);
            pending_.erase(p, pending_.end());
        }
        for (Pending& p : pending_) taken_.push_back(std::move(p.name));
        pending_.clear();
        block_ = {};
        pendingBytes_ = 0;
        return failed;
    }

    // Writes what is gathered and syncs both files once for the batch; the
    // journal is marked committed and the spool files taken are deleted.
    // When a write, the sync or the mark fails the batch is cut back out and
    // every spool file taken is put back for the next send. The journal is
    // emptied at the end, unless a file could not be put back (the next
    // capture then puts it back).
    std::optional<RuntimeError> finishBatch(SendRun& run, const SpoolFolder& spool, const QString& killContext)
    {
        const auto flushFailed = flush(spool);
        const auto failed = taken_.empty() ? std::nullopt : syncBatch(spool);
        std::optional<SendFault> markFailed;
        if (!taken_.empty() && !failed) {
            watch(CaptureMoment::BatchSynced);
            markFailed = commitJournal();
        }
        if (failed || markFailed) {
            rollBack(spool);
        } else if (!taken_.empty()) {
            watch(CaptureMoment::Committed);
            deleteTaken(run, spool, killContext);
        }
        taken_.clear();
        endJournal(spool);
        if (markFailed) throw *markFailed;
        return flushFailed ? flushFailed : failed;
    }

    void markStart()
    {
        claimStart_ = claims.size();
        reportStart_ = report.size();
    }

private:
    struct Pending {
        QByteArray name; // the spool file's own name
        SpoolFileOutput lines;
    };

    static constexpr qsizetype kBlockBytes = 256 * 1024;

    static bool cutBack(QFile& file, qint64 size) { return ::ftruncate(file.handle(), off_t(size)) == 0; }

    void watch(CaptureMoment moment) const
    {
        if (watcher_) watcher_(moment);
    }

    void putBack(const SpoolFolder& spool, const QByteArray& name)
    {
        putBackAny_ = true;
        if (spool.putBack(name).isEmpty()) keepJournal_ = true;
    }

    // The journal must say committed before a spool file is deleted. When
    // the mark fails the journal may say either: it is written again
    // without the mark before anything is undone, or else left to the next
    // capture as it is.
    std::optional<SendFault> commitJournal()
    {
        const auto failed = journal_->commit(taken_);
        if (!failed) return std::nullopt;
        const SendFault fault{writeError(*failed), journalContext(journal_->path())};
        if (!journal_->withdrawCommit()) throw fault;
        return fault;
    }

    void deleteTaken(SendRun& run, const SpoolFolder& spool, const QString& killContext)
    {
        run.errorContext = killContext;
        for (const QByteArray& name : taken_) {
            // The careful removal, which tells why, only when the plain one failed.
            if (spool.remove(name) != 0)
                if (const auto error = removeFile(spool.workingPathOf(name))) run.passOverOrRaise(*error);
            watch(CaptureMoment::FileDeleted);
        }
    }

    // Cuts the batch back out and puts its spool files back. Until the cut
    // is on the disk the journal stays, so that it cannot end up both in the
    // batch and back among the spool files.
    void rollBack(const SpoolFolder& spool)
    {
        if (!cutBack(claims, claimStart_) || !cutBack(report, reportStart_))
            throw SendFault{makeError(runtime_errors::kDeviceIo), cutBackContext(claims.fileName())};
        if (syncBoth()) keepJournal_ = true;
        for (const QByteArray& name : taken_) putBack(spool, name);
    }

    // Empties the journal once the spool files put back have their names
    // on the disk. (When that fails the next capture finds nothing left to
    // do but to empty it.)
    void endJournal(const SpoolFolder& spool)
    {
        if (!journal_) return;
        if (putBackAny_ && spool.sync() != 0) keepJournal_ = true;
        if (!keepJournal_) emptyJournal(journal_->path());
        journal_.reset();
    }

    // Appends to both files, or on failure cuts both back to where they
    // were. The error when the lines could not be added.
    std::optional<RuntimeError> append(const SpoolFileOutput& out)
    {
        const qint64 claimSize = claims.size();
        const qint64 reportSize = report.size();
        auto failed = platform::writeAllTo(claims.handle(), out.claimLines);
        if (!failed) failed = platform::writeAllTo(report.handle(), out.reportLines);
        if (!failed) {
            watch(CaptureMoment::LinesWritten);
            return std::nullopt;
        }
        if (!cutBack(claims, claimSize) || !cutBack(report, reportSize))
            throw SendFault{makeError(runtime_errors::kDeviceIo), cutBackContext(claims.fileName())};
        return writeError(platform::FileError{*failed, claims.fileName(), {}});
    }

    // The batch and the working names of the spool files taken go to the
    // disk before the commit mark: a rename that a power cut undid would
    // bring a captured file back under its spool name, to be sent again.
    std::optional<RuntimeError> syncBatch(const SpoolFolder& spool) const
    {
        if (auto failed = syncBoth()) return failed;
        if (const int error = spool.sync()) return writeError(platform::FileError{error, spool.path(), {}});
        return std::nullopt;
    }

    std::optional<RuntimeError> syncBoth() const
    {
        for (const QFile* file : {&claims, &report})
            if (::fsync(file->handle()) != 0) return writeError(platform::FileError{errno, file->fileName(), {}});
        return std::nullopt;
    }

    std::vector<Pending> pending_;
    SpoolFileOutput block_; // the lines of every pending file, in order
    qsizetype pendingBytes_ = 0;
    std::vector<QByteArray> taken_; // written, to be deleted with the batch
    qint64 claimStart_ = 0;
    qint64 reportStart_ = 0;
    const CaptureWatcher& watcher_;
    std::unique_ptr<JournalFile> journal_; // once started
    bool putBackAny_ = false;
    bool keepJournal_ = false; // a file taken could not be put back
};

// Opens `file` at `path` for appending, or empties it first.
void openOutput(SendRun& run, QFile& file, const QString& path, bool empty, const QString& context)
{
    run.errorContext = context;
    if (holdsTokenOrWildcard(path)) throw SendFault{makeError(runtime_errors::kBadFileName), context};
    file.setFileName(path);
    const auto mode = QIODevice::WriteOnly | QIODevice::Unbuffered | (empty ? QIODevice::Truncate : QIODevice::Append);
    if (!file.open(mode)) run.passOverOrRaise(openError(path, true));
}

// A spool file open for reading, read straight from its descriptor: the
// capture asks nothing else of it.
class SpoolFileDevice final : public QIODevice {
public:
    explicit SpoolFileDevice(int fd) : fd_(fd) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    ~SpoolFileDevice() override { ::close(fd_); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        for (;;) {
            const ssize_t got = ::read(fd_, data, size_t(maxSize));
            if (got < 0 && errno == EINTR) continue;
            return got < 0 ? -1 : qint64(got);
        }
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int fd_;
};

// One spool file: taken, read, its lines gathered; it is deleted with the
// batch once the batch is on the disk.
void captureOne(SendRun& run, const BatchSettings& batch, const SpoolCaptureConfig& config, const SpoolFolder& spool,
                CaptureOutputs& outputs, const QByteArray& name)
{
    run.errorContext = QStringLiteral("Line 288: Open cSpoolFile");
    const SpoolFolder::Taken taken = spool.take(name);
    if (taken.fd < 0) {
        if (taken.error != 0) run.passOverOrRaise(openError(spool.pathOf(name), false));
        return;
    }
    outputs.tookOne();
    SpoolFileOutput out;
    {
        SpoolFileDevice device(taken.fd);
        out = captureSpoolFile(device, config);
    }
    outputs.add(std::move(out), name);
    if (!outputs.wantsFlush()) return;
    if (const auto failed = outputs.flush(spool)) {
        outputs.finishBatch(run, spool, batch.killContext);
        throw SendFault{*failed, QStringLiteral("Line 265: Open cClaimFile")};
    }
}

// Lets the window's events run now and then: every kFilesPerTurn files or
// kMillisecondsPerTurn, not for every file.
class EventTurns {
public:
    explicit EventTurns(SendRun& run) : run_(run) {}

    // True when it is time; the events have then run.
    bool turn()
    {
        const qint64 now = run_.s.clock.monotonicMilliseconds();
        if (files_ > 0 && files_ < kFilesPerTurn && now - lastTurn_ < kMillisecondsPerTurn) {
            ++files_;
            return false;
        }
        run_.letEventsRun();
        files_ = 1;
        lastTurn_ = run_.s.clock.monotonicMilliseconds();
        return true;
    }

private:
    SendRun& run_;
    int files_ = 0;
    qint64 lastTurn_ = 0;
};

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

StepEnd captureSpoolFiles(SendRun& run, const BatchSettings& batch, const CaptureWatcher& watcher)
{
    run.status(batch.preparingStatus);
    run.letEventsRun();
    if (!finishCutShortCapture(run, watcher)) return StepEnd::Finish;

    const QString claimPath = platform::pathForWriting(batch.uploadPath);
    CaptureOutputs outputs(watcher);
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
    const SpoolFolder spool(*spoolFolder);

    const QString reportPath = platform::pathForWriting(folderPart(claimPath) + batch.reportName);
    openOutput(run, outputs.report, reportPath, claimFileWasEmpty,
               claimFileWasEmpty ? QStringLiteral("Line 256: Open cRptFile") : QStringLiteral("Line 259: Open cRptFile"));
    run.errorContext.clear();

    if (outputs.report.isOpen()) {
        outputs.markStart();
        SpoolFolder::Contents contents = spool.contents();
        if (!contents.spoolFiles.empty()) {
            const QString journal = captureJournalPath(run.s.programFolder);
            if (const auto failed = outputs.startJournal(journal, spool, std::move(contents.takenFiles))) {
                run.errorContext = journalContext(journal);
                run.passOverOrRaise(*failed);
                contents.spoolFiles.clear(); // passed over: nothing is taken
            }
        }
        EventTurns turns(run);
        for (const QByteArray& name : contents.spoolFiles) {
            run.errorContext.clear();
            if (turns.turn() && run.s.state.Unloading) {
                outputs.finishBatch(run, spool, batch.killContext);
                return StepEnd::Leave;
            }
            captureOne(run, batch, config, spool, outputs, name);
        }
        if (const auto failed = outputs.finishBatch(run, spool, batch.killContext))
            throw SendFault{*failed, QStringLiteral("Line 265: Open cClaimFile")};
    }
    run.errorContext.clear();
    outputs.report.close();
    outputs.claims.close();
    if (QFileInfo(claimPath).size() == 0) QFile::remove(claimPath);
    return StepEnd::Next;
}

} // namespace zeltwin
