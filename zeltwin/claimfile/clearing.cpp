#include "clearing.h"
#include "platform/lease_break_signal.h"
#include "platform/system_error.h"

#include "platform/whole_file.h"
#include "sent_record.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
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
// How long such a program is given to write its claim and let go.
constexpr int kLateOpenerWaitMs = 2000;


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

// Whether a program opens the file just deleted, within the grace.
bool openerReachesDeletedFile(int fd)
{
    QElapsedTimer waited;
    waited.start();
    while (!openerWaiting(fd) && waited.elapsed() < kDeletedFileGraceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return openerWaiting(fd);
}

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

// Writes all of `bytes` at the file's start.
std::optional<int> writeAt(int fd, const QByteArray& bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t put = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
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
    Clearing dropRecord(Outcome outcome, const QString& why = {});
    Clearing dropWithoutTheFile(const QString& why);
    Clearing underLease(int fd);
    Clearing resumeWriteBack(int fd);
    Clearing writeBack(int fd, const QByteArray& rest);
    Clearing writeFront(int fd, const QByteArray& bytes, const QByteArray& before);
    Clearing emptyOrDelete(int fd);
    void rescueLateOpener(int fd) const;

    QString recordPath_;
    const ClearingOptions& options_;
    SentRecord record_;
    bool lateOpener_ = false;  // someone opens the file just deleted
};

Clearing Clearer::dropRecord(Outcome outcome, const QString& why)
{
    step("drop record");
    if (const auto error = removeOwnFile(recordPath_)) return result(Outcome::Failed, platform::describe(*error));
    return result(outcome, why);
}

// The file the record is about is no more. Claims added during that send
// that wait in the record to go back into it are kept beside the record,
// where the user is told to find them.
Clearing Clearer::dropWithoutTheFile(const QString& why)
{
    if (record_.kept.isEmpty()) return dropRecord(Outcome::Dropped, why);
    const QFileInfo record(recordPath_);
    const QString keptFile = record.dir().filePath(record.completeBaseName() + QStringLiteral("Kept.txt"));
    step("keep");
    if (const auto error = platform::writeWholeFile(keptFile, record_.kept))
        return result(Outcome::Failed, platform::describe(*error));
    return dropRecord(Outcome::Dropped, QStringLiteral("%1; the %2 bytes added during the last send that were to go "
                                                       "back into it are kept in %3")
                                            .arg(why)
                                            .arg(record_.kept.size())
                                            .arg(keptFile));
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
        if (errno == ENOENT) return dropWithoutTheFile(QStringLiteral("the file is gone"));
        return failed(errno);
    }
    const Descriptor fd(opened);
    if (!sameFile(fd.get(), record_))
        return dropWithoutTheFile(QStringLiteral("another file has taken its name"));
    if (const auto refused = takeWriteLease(fd.get(), options_.leaseWaitMs)) {
        const QString why = *refused == EAGAIN
                                ? QStringLiteral("another program has it open")
                                : QStringLiteral("the file system grants no lease on it (%1)").arg(platform::systemErrorText(*refused));
        return result(Outcome::Deferred, why);
    }
    Clearing done = underLease(fd.get());
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    if (lateOpener_) rescueLateOpener(fd.get());
    return done;
}

Clearing Clearer::underLease(int fd)
{
    const FileFront front = checkFront(fd, record_);
    if (!record_.kept.isNull() && front != FileFront::Sent) return resumeWriteBack(fd);
    if (front == FileFront::Changed)
        return dropRecord(Outcome::Dropped, QStringLiteral("it no longer begins with what was sent"));
    const qint64 rest = lengthOf(fd) - record_.sentLength();
    if (rest < 0) return failed(EIO);
    if (rest == 0) return emptyOrDelete(fd);
    if (rest > kMostKeptBytes) return result(Outcome::Deferred, QStringLiteral("too much was added to it meanwhile"));
    QByteArray bytes;
    if (const auto error = readRange(fd, record_.sentLength(), rest, bytes)) return failed(*error);
    return writeBack(fd, bytes);
}

// A kill came while the rest was written back: the record holds it. A file
// that begins with it is done. Otherwise the file still holds what the
// record says it absorbed, followed by what was added since, which goes
// after the rest: written over the file's front in one write, which
// covers all of it, so until that write the file stays as it is.
Clearing Clearer::resumeWriteBack(int fd)
{
    if (beginsWith(fd, record_.kept)) {
        Clearing c = dropRecord(Outcome::Cleared);
        c.kept = record_.kept.size();
        return c;
    }
    const qint64 length = lengthOf(fd);
    QByteArray now;
    if (length < record_.absorbed) return failed(EIO);
    if (length > kMostKeptBytes) return result(Outcome::Deferred, QStringLiteral("too much was added to it meanwhile"));
    if (const auto error = readRange(fd, 0, length, now)) return failed(*error);
    record_.kept += now.mid(record_.absorbed);
    record_.absorbed = length;
    step("record");
    if (const auto error = writeSentRecord(recordPath_, record_)) return result(Outcome::Failed, platform::describe(*error));
    return writeFront(fd, record_.kept, now);
}

// Puts `rest` alone into the file: kept in the record first, then the file
// is emptied and the rest written in one write.
Clearing Clearer::writeBack(int fd, const QByteArray& rest)
{
    record_.kept = rest;
    record_.absorbed = 0;
    step("record");
    if (const auto error = writeSentRecord(recordPath_, record_)) return result(Outcome::Failed, platform::describe(*error));
    step("truncate");
    if (::ftruncate(fd, 0) != 0 || ::fsync(fd) != 0) return failed(errno);
    return writeFront(fd, rest, QByteArray());
}

// A write that fails part-way (a full disk) puts back what the file held
// before it, `before`, so the file stays as the record describes it and the
// next try starts from there.
Clearing Clearer::writeFront(int fd, const QByteArray& bytes, const QByteArray& before)
{
    step("write");
    if (const auto error = writeAt(fd, bytes)) {
        if (::ftruncate(fd, off_t(before.size())) == 0 && !writeAt(fd, before)) ::fsync(fd);
        return failed(*error);
    }
    if (::fsync(fd) != 0) return failed(errno);
    Clearing c = dropRecord(Outcome::Cleared);
    c.kept = bytes.size();
    return c;
}

// The file holds just the sent part. It is emptied first, so no copy of the
// sent claims survives whatever follows; it is deleted when asked and no
// one is about to open it.
Clearing Clearer::emptyOrDelete(int fd)
{
    step("truncate");
    if (::ftruncate(fd, 0) != 0 || ::fsync(fd) != 0) return failed(errno);
    if (!record_.deleteWhenCleared) return dropRecord(Outcome::Cleared);
    QString notDeleted;
    bool lateOpener = false;
    if (openerWaiting(fd)) {
        notDeleted = QStringLiteral("another program is opening it");
    } else {
        step("unlink");
        if (::unlink(QFile::encodeName(record_.file).constData()) != 0) {
            notDeleted = platform::systemErrorText(errno);
        } else {
            if (const auto folder = platform::syncFolderOf(record_.file)) return result(Outcome::Failed, platform::describe(*folder));
            lateOpener = openerReachesDeletedFile(fd);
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
// deleted file once the lease is released: once it has let go again (the
// lease can be had again), what it wrote there is appended under the name,
// in one write, as a practice program appends.
void Clearer::rescueLateOpener(int fd) const
{
    QElapsedTimer waited;
    waited.start();
    while (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0 && waited.elapsed() < kLateOpenerWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    QByteArray added;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0 || readRange(fd, 0, info.st_size, added)) return;
    const int out = ::open(QFile::encodeName(record_.file).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                           info.st_mode & 07777);
    if (out < 0) return;
    if (!platform::writeAllTo(out, added)) ::fsync(out);
    ::close(out);
}

} // namespace

Clearing finishClearing(const QString& recordPath, const ClearingOptions& options)
{
    return Clearer(recordPath, options).run();
}

} // namespace zeltwin
