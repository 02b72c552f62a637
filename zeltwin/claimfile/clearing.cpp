#include "clearing.h"

#include "file_place.h"
#include "platform/lease_break_signal.h"
#include "platform/system_error.h"
#include "platform/whole_file.h"
#include "sent_record.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zeltwin {

namespace {

using Outcome = Clearing::Outcome;

// How long the lease is kept on a file just deleted: a program that looked
// its name up a moment before the deletion reaches the lease meanwhile and
// shows itself by breaking it.
constexpr int kDeletedFileGraceMs = 20;
// What becomes of sent claims that stay in a file that cannot be cleared.
const QLatin1String kSkipped("every send skips them and the file grows by each batch");
// The rewrite goes to the disk in pieces of this size.
constexpr qint64 kPieceBytes = 64 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A write lease on the open file; the error number when none is granted
// within `waitMs` (EAGAIN: someone else keeps the file open).
std::optional<int> takeWriteLease(int fd, int waitMs)
{
    platform::catchLeaseBreakSignal();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) return std::nullopt;
        const int code = errno;
        if (code != EAGAIN && code != EBUSY && code != EINTR) return code;
        if (waited.elapsed() >= waitMs) return EAGAIN;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// Whether a new opener waits for the file (the lease is being broken).
bool openerWaiting(int fd) { return ::fcntl(fd, F_GETLEASE) != F_WRLCK; }

// How long the system lets an opener wait for a lease before it takes the
// lease away (/proc/sys/fs/lease-break-time).
qint64 leaseBreakMs()
{
    QFile setting(QStringLiteral("/proc/sys/fs/lease-break-time"));
    bool ok = false;
    const qint64 seconds = setting.open(QIODevice::ReadOnly) ? setting.readAll().trimmed().toLongLong(&ok) : 0;
    return ok && seconds > 0 ? seconds * 1000 : 45000;
}

// Tells whether the lease is surely still ours. Once someone asks for the
// file the system waits the lease-break time before it lets them in: a
// change made within half of it after the lease was last seen whole
// happened while it was held, whatever the lease says by then.
class LeaseWatch {
public:
    explicit LeaseWatch(int fd) : fd_(fd), breakMs_(leaseBreakMs()) { seenWhole_.start(); }
    bool surelyHeld()
    {
        if (::fcntl(fd_, F_GETLEASE) == F_WRLCK) seenWhole_.restart();
        return seenWhole_.elapsed() < breakMs_ / 2;
    }
    qint64 sinceSeenWholeMs() const { return seenWhole_.elapsed(); }

private:
    int fd_;
    qint64 breakMs_;
    QElapsedTimer seenWhole_;
};

std::optional<int> readRange(int fd, qint64 at, qint64 n, QByteArray& into)
{
    into.resize(n);
    for (qint64 done = 0; done < n;) {
        const ssize_t got = ::pread(fd, into.data() + done, size_t(n - done), off_t(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return EIO;
        done += got;
    }
    return std::nullopt;
}

std::optional<int> writeAt(int fd, qint64 at, QByteArrayView bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t put = ::pwrite(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(at + done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return ENOSPC;
        done += put;
    }
    return std::nullopt;
}

qint64 lengthOf(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? qint64(info.st_size) : -1;
}

bool beginsWith(int fd, const QByteArray& bytes)
{
    if (lengthOf(fd) < bytes.size()) return false;
    QByteArray front;
    return !readRange(fd, 0, bytes.size(), front) && front == bytes;
}

bool allZeros(int fd, qint64 at, qint64 n)
{
    QByteArray piece;
    for (qint64 done = 0; done < n; done += piece.size()) {
        if (readRange(fd, at + done, qMin(kPieceBytes, n - done), piece)) return false;
        if (piece.count('\0') != piece.size()) return false;
    }
    return true;
}

class Clearer {
public:
    Clearer(const QString& recordPath, const ClearingOptions& options) : recordPath_(recordPath), options_(options) {}

    Clearing run();

private:
    void step(const char* name) const
    {
        if (options_.beforeStep) options_.beforeStep(name);
    }
    Clearing result(Outcome outcome, const QString& why = {}) const
    {
        Clearing c;
        c.outcome = outcome;
        c.file = record_.file;
        c.sent = record_.sentLength();
        c.why = why;
        return c;
    }
    Clearing failed(int code) const { return result(Outcome::Failed, platform::systemErrorText(code)); }
    Clearing failed(const platform::FileError& error) const
    {
        return result(Outcome::Failed, platform::describe(error));
    }
    Clearing deferred(const QString& why, const QString& nextStep = {}) const
    {
        Clearing c = result(Outcome::Deferred, why);
        c.nextStep = nextStep;
        return c;
    }
    Clearing dropRecord(Outcome outcome, const QString& why = {});
    Clearing keepCopyAside(const QString& why);
    Clearing whyNoLease(int fd, int code) const;
    Clearing underLease(int fd);
    Clearing resumeRewrite(int fd);
    Clearing rewrite(int fd, const QByteArray& copy, qint64 length);
    Clearing cut(int fd);
    Clearing deleteEmptied(int fd);
    void rescueLateOpener(int fd, Clearing& done) const;

    QString recordPath_;
    const ClearingOptions& options_;
    SentRecord record_;
    std::optional<LeaseWatch> lease_;
    bool lateOpener_ = false;  // someone opens the file just deleted
};

Clearing Clearer::dropRecord(Outcome outcome, const QString& why)
{
    step("drop record");
    if (const auto error = removeOwnFile(recordPath_)) return failed(*error);
    return result(outcome, why);
}

// The file no longer is what the clearing left (gone, replaced, cut by
// someone else). Claims added during that send that wait in the record to
// go back into it are kept beside the record, where the user is told to
// find them.
Clearing Clearer::keepCopyAside(const QString& why)
{
    if (record_.unsentCopy.isEmpty()) {
        // Only the deletion the settings asked for was left to note.
        if (!record_.unsentCopy.isNull() && record_.tailZeroed && record_.deleteWhenCleared)
            return dropRecord(Outcome::Deleted);
        return dropRecord(Outcome::Dropped, why);
    }
    const QFileInfo record(recordPath_);
    const QString keptFile = record.dir().filePath(record.completeBaseName() + QStringLiteral("Kept.txt"));
    step("keep");
    if (const auto error = platform::writeWholeFile(keptFile, record_.unsentCopy)) return failed(*error);
    return dropRecord(Outcome::Dropped, QStringLiteral("%1; the %2 bytes added during the last send that were to go "
                                                       "back into it are kept in %3")
                                            .arg(why)
                                            .arg(record_.unsentCopy.size())
                                            .arg(keptFile));
}

Clearing Clearer::whyNoLease(int fd, int code) const
{
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (code == EAGAIN) {
        const QStringList holders = known ? programsHolding(quint64(info.st_dev), quint64(info.st_ino)) : QStringList();
        if (holders.isEmpty()) return deferred(QStringLiteral("another program has it open"));
        return deferred(QStringLiteral("another program has it open: %1").arg(holders.join(QStringLiteral(", "))),
                        QStringLiteral("A program that keeps it open all day must be closed before a send to let "
                                       "them be removed."));
    }
    if ((code == EACCES || code == EPERM) && known && info.st_uid != ::geteuid()) {
        const QString owner = accountName(info.st_uid), self = accountName(::geteuid());
        return deferred(QStringLiteral("it belongs to the account %1, and only a file's owner may keep other programs "
                                       "out of it while changing it (ZeltWin runs as %2)")
                            .arg(owner, self),
                        QStringLiteral("Until %1 owns the file (for example: chown %1 '%2', keeping the practice "
                                       "software able to write it), %3.")
                            .arg(self, record_.file, kSkipped));
    }
    return deferred(QStringLiteral("the file system grants no lease on it (%1)").arg(platform::systemErrorText(code)),
                    QStringLiteral("Until it does, %1.").arg(kSkipped));
}

Clearing Clearer::run()
{
    QString damage;
    const auto record = readSentRecord(recordPath_, &damage);
    if (!record) {
        if (damage.isEmpty()) return {};
        return dropRecord(Outcome::Dropped, damage);
    }
    record_ = *record;
    const int opened = ::open(QFile::encodeName(record_.file).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened < 0) {
        if (errno == ENOENT) return keepCopyAside(QStringLiteral("the file is gone"));
        const int code = errno;
        return deferred(QStringLiteral("ZeltWin may not write to it (%1)").arg(platform::systemErrorText(code)),
                        QStringLiteral("Until it may, %1.").arg(kSkipped));
    }
    const Descriptor fd(opened);
    if (!sameFile(fd.get(), record_)) return keepCopyAside(QStringLiteral("another file has taken its name"));
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && !(info.st_mode & 0222))
        return deferred(QStringLiteral("it is read-only"), QStringLiteral("Until it may be written, %1.").arg(kSkipped));
    if (const auto share = shareOf(fd.get()))
        return deferred(QStringLiteral("it lies on %1, where ZeltWin cannot keep a program that writes to it from "
                                       "another computer out of it while it changes it")
                            .arg(*share),
                        QStringLiteral("To have them removed, empty the file while the practice software is closed "
                                       "on every computer, or keep the file on this computer's own disk; until then, "
                                       "%1.")
                            .arg(kSkipped));
    if (const auto refused = takeWriteLease(fd.get(), options_.leaseWaitMs)) return whyNoLease(fd.get(), *refused);
    lease_.emplace(fd.get());
    Clearing done = underLease(fd.get());
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    if (lateOpener_) rescueLateOpener(fd.get(), done);
    return done;
}

Clearing Clearer::underLease(int fd)
{
    // A rewrite cut short comes first: until it is finished the file's front
    // is not what the record's sums describe.
    const FileFront front = checkFront(fd, record_);
    if (record_.lengthBeforeCut == kWrittenByAnEarlierVersion) {
        // Its copy tells nothing of how far that version got: a file that
        // still begins with the sent part was not changed yet and is
        // cleared afresh; otherwise the copy is kept aside.
        if (front != FileFront::Sent)
            return keepCopyAside(QStringLiteral("an earlier version of ZeltWin was cut short while it cleared it"));
        record_.unsentCopy = QByteArray();
    }
    if (!record_.unsentCopy.isNull()) return resumeRewrite(fd);
    if (front == FileFront::Changed)
        return dropRecord(Outcome::Dropped, QStringLiteral("it no longer begins with what was sent"));
    const qint64 length = lengthOf(fd);
    const qint64 rest = length - record_.sentLength();
    if (rest < 0) return failed(EIO);
    if (rest > kMostUnsentCopyBytes) return deferred(QStringLiteral("too much was added to it meanwhile"));
    QByteArray bytes;
    if (const auto error = readRange(fd, record_.sentLength(), rest, bytes)) return failed(*error);
    return rewrite(fd, bytes, length);
}

// A rewrite was cut short. Before the tail was zeroed, the file kept its
// length, so what lies beyond the recorded length was appended since.
// After it, zeros there tell that the cut has not happened; otherwise the
// file was cut and holds the copy and what was appended since: done.
Clearing Clearer::resumeRewrite(int fd)
{
    const QByteArray& copy = record_.unsentCopy;
    const qint64 span = record_.lengthBeforeCut;
    const qint64 length = lengthOf(fd);
    if (length < 0) return failed(errno);
    if (record_.tailZeroed) {
        if (!beginsWith(fd, copy))
            return keepCopyAside(QStringLiteral("it no longer begins with the claims the clearing put there"));
        const bool notCut = length >= span && allZeros(fd, copy.size(), span - copy.size());
        if (!notCut) {
            Clearing c = copy.isEmpty() && length == 0 && record_.deleteWhenCleared ? deleteEmptied(fd)
                                                                                     : dropRecord(Outcome::Cleared);
            if (c.outcome == Outcome::Cleared) c.kept = length;
            return c;
        }
        if (length == span) return cut(fd);
    } else if (length < span) {
        return keepCopyAside(QStringLiteral("it is shorter than the clearing left it"));
    }
    if (copy.size() + length - span > kMostUnsentCopyBytes)
        return deferred(QStringLiteral("too much was added to it meanwhile"));
    QByteArray appended;
    if (const auto error = readRange(fd, span, length - span, appended)) return failed(*error);
    return rewrite(fd, copy + appended, length);
}

// Puts `copy` alone into the file of `length` bytes: the copy is kept in
// the record first, with the length, after the file's content is on disk;
// then it is written over the file's front, zeros after it up to the
// length, and the record says so before the file is cut.
Clearing Clearer::rewrite(int fd, const QByteArray& copy, qint64 length)
{
    if (::fsync(fd) != 0) return failed(errno);
    record_.unsentCopy = copy.isNull() ? QByteArray("") : copy;
    record_.lengthBeforeCut = length;
    record_.tailZeroed = false;
    step("record");
    if (const auto error = writeSentRecord(recordPath_, record_)) return failed(*error);
    for (qint64 at = 0; at < copy.size(); at += kPieceBytes) {
        step("write");
        if (const auto error = writeAt(fd, at, QByteArrayView(copy).sliced(at, qMin(kPieceBytes, copy.size() - at))))
            return failed(*error);
    }
    step("zeros");
    const QByteArray zeros(qMin(kPieceBytes, length - copy.size()), '\0');
    for (qint64 at = copy.size(); at < length; at += zeros.size()) {
        if (const auto error = writeAt(fd, at, QByteArrayView(zeros).first(qMin(zeros.size(), length - at))))
            return failed(*error);
    }
    if (::fsync(fd) != 0) return failed(errno);
    record_.tailZeroed = true;
    step("record");
    if (const auto error = writeSentRecord(recordPath_, record_)) return failed(*error);
    return cut(fd);
}

// Cuts the file to the copy. Whatever was appended beyond the recorded
// length would be cut with it, so the cut is made only while the lease is
// surely held, and the file's length is checked against the record first.
Clearing Clearer::cut(int fd)
{
    const qint64 keep = record_.unsentCopy.size();
    step("cut");
    if (!lease_->surelyHeld() || lengthOf(fd) != record_.lengthBeforeCut)
        return result(Outcome::Failed, QStringLiteral("another program was let into it while it was being changed"));
    if (::ftruncate(fd, off_t(keep)) != 0 || ::fsync(fd) != 0) return failed(errno);
    QString doubt;
    if (!lease_->surelyHeld())
        doubt = QStringLiteral("ZeltWin was held up for %1 s while it cut the file, long enough for the system to let "
                               "another program in: look at the claims at the end of %2 for one cut short")
                    .arg(lease_->sinceSeenWholeMs() / 1000)
                    .arg(record_.file);
    Clearing c = keep == 0 && record_.deleteWhenCleared ? deleteEmptied(fd) : dropRecord(Outcome::Cleared, doubt);
    if (c.outcome == Outcome::Cleared) c.kept = keep;
    return c;
}

// The file is empty now, on disk. It is deleted when no one is about to
// open it.
Clearing Clearer::deleteEmptied(int fd)
{
    QString notDeleted;
    bool lateOpener = false;
    if (openerWaiting(fd)) {
        notDeleted = QStringLiteral("another program is opening it");
    } else {
        step("unlink");
        if (::unlink(QFile::encodeName(record_.file).constData()) != 0) {
            notDeleted = platform::systemErrorText(errno);
        } else {
            if (const auto folder = platform::syncFolderOf(record_.file)) return failed(*folder);
            const QElapsedTimer started = [] {
                QElapsedTimer t;
                t.start();
                return t;
            }();
            while (!openerWaiting(fd) && started.elapsed() < kDeletedFileGraceMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lateOpener = openerWaiting(fd);
        }
    }
    Clearing c = dropRecord(notDeleted.isEmpty() ? Outcome::Deleted : Outcome::Cleared);
    if (!notDeleted.isEmpty()) {
        c.emptiedInsteadOfDeleted = true;
        c.why = notDeleted;
    }
    lateOpener_ = lateOpener && c.outcome == Outcome::Deleted;
    return c;
}

// A program that looked the file up just before it was deleted opens the
// deleted file once the lease is released. Once it has let go (the lease
// can be had again), or the wait is over, what it wrote there is appended
// under the name in one write, as a practice program appends; what cannot
// be put back is kept beside the record. `done` says which.
void Clearer::rescueLateOpener(int fd, Clearing& done) const
{
    QElapsedTimer waited;
    waited.start();
    bool letGo = false;
    while (!(letGo = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) && waited.elapsed() < options_.lateOpenerWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (letGo) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    struct stat info {};
    QByteArray added;
    if (::fstat(fd, &info) != 0 || readRange(fd, 0, info.st_size, added)) {
        done.lateOpener = QStringLiteral("A program opened %1 just as it was deleted; what it wrote there could not "
                                         "be read (%2).")
                              .arg(record_.file, platform::systemErrorText(errno));
        return;
    }
    QString stillOpen;
    if (!letGo) {
        const QStringList holders = programsHolding(quint64(info.st_dev), quint64(info.st_ino));
        stillOpen = QStringLiteral(" %1 still has the deleted file open: what it writes there from now on is not in "
                                   "%2; close it and look at the file before the next send.")
                        .arg(holders.isEmpty() ? QStringLiteral("A program") : holders.join(QStringLiteral(", ")),
                             record_.file);
    }
    if (added.isEmpty()) {
        if (!stillOpen.isEmpty()) done.lateOpener = stillOpen.mid(1);
        return;
    }
    platform::FileResult putBack;
    const int out = ::open(QFile::encodeName(record_.file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                           info.st_mode & 07777);
    if (out < 0) {
        putBack = platform::FileError{errno, record_.file, platform::systemErrorText(errno)};
    } else {
        std::optional<int> code = platform::writeAllTo(out, added);
        if (!code && ::fsync(out) != 0) code = errno;
        ::close(out);
        putBack = code ? platform::FileResult(platform::FileError{*code, record_.file, platform::systemErrorText(*code)})
                       : platform::syncFolderOf(record_.file);
    }
    if (!putBack) {
        done.lateOpener = QStringLiteral("A program opened %1 just as it was deleted; the %2 bytes it wrote there were "
                                         "put back under its name.%3")
                              .arg(record_.file)
                              .arg(added.size())
                              .arg(stillOpen);
        return;
    }
    const QFileInfo record(recordPath_);
    const QString keptFile = record.dir().filePath(record.completeBaseName() + QStringLiteral("Kept.txt"));
    const auto kept = platform::writeWholeFile(keptFile, added);
    done.lateOpener = QStringLiteral("A program opened %1 just as it was deleted; the %2 bytes it wrote there could "
                                     "not be put back (%3) and %4.%5")
                          .arg(record_.file)
                          .arg(added.size())
                          .arg(platform::describe(*putBack),
                               kept ? QStringLiteral("could not be kept either (%1)").arg(platform::describe(*kept))
                                    : QStringLiteral("are kept in %1").arg(keptFile),
                               stillOpen);
}

} // namespace

Clearing finishClearing(const QString& recordPath, const ClearingOptions& options)
{
    return Clearer(recordPath, options).run();
}

} // namespace zeltwin
