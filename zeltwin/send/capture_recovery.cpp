/*
 * Finishes a capture that its journal shows was cut short, before the next capture takes anything.
 * finishCutShortCapture reads the journal with readJournal. For a Started or Committed reading,
 * finish first cuts an uncommitted capture's claim and report files back to their recorded sizes.
 * It then goes through the spool files still under working names that were not there before the
 * capture, deleting those listed as captured and giving the others back their spool names. The
 * journal is emptied only after all of that returns and any names given back are synced, so an
 * error raised part way leaves the journal for the next attempt.
 */
#include "capture_recovery.h"
#include "capture_journal.h"
#include "file_operations.h"
#include "spool_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltwin {

namespace {

// What was done for the capture cut short.
struct Finished {
    // Set when either batch file was longer than its recorded size.
    bool cutBack = false; // a batch file held lines of the capture
    int putBack = 0;
    int deleted = 0;
    QStringList renamed;  // "<name> as <new name>"
};

[[noreturn]] void raise(const RuntimeError& error, const QString& context) { throw SendFault{error, context}; }

RuntimeError errorOf(int code, const QString& path) { return writeError(platform::FileError{code, path, {}}); }

// Cuts the file at `path` back to `size` when it has grown past it (and
// syncs it); true when it had.
bool cutBack(const QString& path, qint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return false; // removed since: nothing of the capture is left in it
        raise(errorOf(errno, path), cutBackContext(path));
    }
    struct stat info {};
    int error = ::fstat(fd, &info) == 0 ? 0 : errno;
    // Only a file that has grown is cut: with 1000 recorded, a file of 1240 bytes goes back to
    // 1000 and the call returns true; a file of 900 bytes is left as it is and the call returns
    // false.
    const bool longer = error == 0 && info.st_size > size;
    // The cut is synced here, so the journal is not emptied over a cut that is not yet on the
    // disk.
    if (longer && (::ftruncate(fd, off_t(size)) != 0 || ::fsync(fd) != 0)) error = errno;
    ::close(fd);
    if (error != 0) raise(errorOf(error, path), cutBackContext(path));
    return longer;
}

// The spool files the capture took that still have their working names.
std::vector<QByteArray> takenByTheCapture(const SpoolFolder& spool, const CaptureJournal& journal)
{
    std::vector<QByteArray> earlier = journal.earlier;
    // std::set_difference needs both ranges sorted.
    std::sort(earlier.begin(), earlier.end());
    const std::vector<QByteArray> taken = spool.contents().takenFiles;
    std::vector<QByteArray> ours;
    // Taken {A.SPL, B.SPL, C.SPL} with earlier {B.SPL} gives ours {A.SPL, C.SPL}: another
    // program's files are left alone.
    std::set_difference(taken.begin(), taken.end(), earlier.begin(), earlier.end(), std::back_inserter(ours));
    return ours;
}

void deleteCaptured(SendRun& run, const SpoolFolder& spool, const QByteArray& name, Finished& done)
{
    // When the spool folder's own remove fails, removeFile on the working path is tried;
    // done.deleted counts a file only once one of the two has removed it.
    if (spool.remove(name) != 0) {
        // A working file left is never read again: an error that the send
        // passes over leaves it there.
        const QString path = spool.workingPathOf(name);
        run.errorContext = path;
        if (const auto error = removeFile(path)) return run.passOverOrRaise(*error);
    }
    ++done.deleted;
}

void putBack(const SpoolFolder& spool, const QByteArray& name, Finished& done)
{
    // An empty name means the put-back failed, and errno holds why.
    const QByteArray back = spool.putBack(name);
    if (back.isEmpty())
        raise(errorOf(errno, spool.workingPathOf(name)),
              spool.workingPathOf(name) + QStringLiteral(" could not be given a spool file's name again"));
    // A file given back under another name, because a newer spool file holds its own, is listed
    // for the user.
    if (back != name) done.renamed << QFile::decodeName(name) + QStringLiteral(" as ") + QFile::decodeName(back);
    ++done.putBack;
}

Finished finish(SendRun& run, const CaptureJournal& journal, const CaptureWatcher& watcher)
{
    Finished done;
    if (!journal.committed) {
        done.cutBack = cutBack(journal.claimPath, journal.claimSize);
        // The call comes first in the expression, so the report file is cut even when the claim
        // file already was.
        done.cutBack = cutBack(journal.reportPath, journal.reportSize) || done.cutBack;
    }
    if (!QFileInfo::exists(journal.spoolFolder)) return done; // gone, and the files taken with it
    const SpoolFolder spool(journal.spoolFolder);
    if (!spool.isOpen()) raise(openError(journal.spoolFolder, false), journal.spoolFolder);
    std::vector<QByteArray> captured = journal.captured;
    // Sorted for the binary_search below.
    std::sort(captured.begin(), captured.end());
    for (const QByteArray& name : takenByTheCapture(spool, journal)) {
        if (std::binary_search(captured.begin(), captured.end(), name)) deleteCaptured(run, spool, name, done);
        else putBack(spool, name, done);
        if (watcher) watcher(CaptureMoment::LeftFileDone);
    }
    // The names given back must be on the disk before the journal is gone.
    if (done.putBack > 0)
        if (const int error = spool.sync()) raise(errorOf(error, journal.spoolFolder), journal.spoolFolder);
    return done;
}

QString finishedText(const CaptureJournal& journal, const Finished& done)
{
    QStringList lines{QStringLiteral("The last capture of print-spool files into %1 was cut short.").arg(journal.claimPath)};
    if (done.cutBack)
        lines << QStringLiteral("What it had added to the batch before it was saved was taken out again.");
    if (done.deleted > 0)
        lines << QStringLiteral("Its claims had been saved; spool files it had captured, deleted now: %1.").arg(done.deleted);
    if (done.putBack > 0)
        lines << QStringLiteral("Spool files it had taken, put back in %1 to be captured now: %2.")
                     .arg(journal.spoolFolder)
                     .arg(done.putBack);
    if (!done.renamed.isEmpty())
        lines << QStringLiteral("Under a new name, because a new spool file has taken theirs meanwhile: %1.")
                     .arg(done.renamed.join(QStringLiteral(", ")));
    return lines.join(QStringLiteral("\r\n"));
}

QString unreadableText(const QString& path)
{
    return QStringLiteral("%1 does not hold what a capture of print-spool files writes there, so what the last "
                          "capture left cannot be put in order. Nothing was captured.")
        .arg(path);
}

} // namespace

bool finishCutShortCapture(SendRun& run, const CaptureWatcher& watcher)
{
    const QString path = captureJournalPath(run.s.programFolder);
    QFile file(path);
    // No journal file means no capture was ever left to finish.
    if (!QFileInfo::exists(path)) return true;
    const QString context = path + QStringLiteral(": the journal of the last capture could not be read");
    if (platform::openRegularFile(file, path)) raise(openError(path, false), context);
    const QByteArray text = file.readAll();
    // A read error stops here, before a partial text can be parsed.
    if (file.error() != QFileDevice::NoError) raise(makeError(runtime_errors::kDeviceIo), context);
    file.close();
    const JournalReading reading = readJournal(text);
    // None covers an emptied journal and a start record that never reached the disk.
    if (reading.state == JournalReading::State::None) return true;
    if (reading.state == JournalReading::State::Damaged) {
        run.message(unreadableText(path), platform::Icon::Exclamation);
        run.status(QString());
        // A Damaged journal is left as it is, and no file is touched.
        return false;
    }
    const Finished done = finish(run, reading.journal, watcher);
    // Reached only when finish raised nothing, so the journal is never emptied over work left
    // undone.
    if (const int error = emptyJournal(path))
        raise(errorOf(error, path), path + QStringLiteral(": the journal of the last capture could not be emptied"));
    // Clears the context that deleteCaptured may have set.
    run.errorContext.clear();
    // The user hears of the recovery only when a file was cut, put back or deleted.
    if (done.cutBack || done.putBack > 0 || done.deleted > 0)
        run.message(finishedText(reading.journal, done), platform::Icon::Information);
    return true;
}

} // namespace zeltwin
