/*
 * Keeps the on-disk record of confirmed batches as line-based text, and compares claim files
 * against it. writeSentRecord writes a heading, the file name as hex, the file's identity, the
 * clearing mode, one line per batch, an optional digest of both ends and an optional kept copy of
 * unsent bytes. parseRecord reads that text back and rejects the whole record over any line it
 * cannot make sense of. recordBatch is the path a confirmed upload takes: it starts a new record
 * or joins an existing one, settle syncs the claim file and fills in its identity and ends digest,
 * and then the record is written whole. checkFront and unsentOffset compare an open file against a
 * record, by the ends digest when there is one and otherwise batch by batch.
 */
#include "sent_record.h"
#include "platform/system_error.h"

#include "platform/program_folder.h"
#include "zeltwin/shell/program_state.h"
#include "zeltwin/shell/send_result.h"
#include "zeltwin/shell/service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltwin {

namespace {

// First line of every record; parseRecord treats text that does not begin with exactly this line
// as no record.
const QByteArray kHeading = "zeltwin sent batches 1";
// Separates the keyed lines from the raw unsent copy. Everything after the first occurrence is
// taken byte for byte, so the copy may itself hold newlines.
const QByteArray kKeptMark = "\nkept\n";
// Largest record readSentRecord will load: the biggest unsent copy plus room for the keyed lines.
// A larger file is read as empty and so is reported as damaged.
constexpr qint64 kMostRecordBytes = kMostUnsentCopyBytes + 256 * 1024;
// digestRange reads at most this much per pread, so its buffer stays at 64 KiB however long the
// range is.
constexpr qint64 kChunkBytes = 64 * 1024;

// Gives key, decimal length and 64 hex digits, e.g. "sent 1200 " followed by the hex digest.
// parseSegment accepts exactly this three-word form.
QByteArray segmentLine(const char* key, const SentSegment& s)
{
    return QByteArray(key) + ' ' + QByteArray::number(s.length) + ' ' + s.sha256.toHex() + '\n';
}

// Requires a non-negative length and a hash word of exactly 64 characters that decodes to 32
// bytes. Both length checks are needed, since fromHex alone does not reject stray characters.
std::optional<SentSegment> parseSegment(const QList<QByteArray>& words)
{
    if (words.size() != 3) return std::nullopt;
    bool ok = false;
    const qint64 length = words[1].toLongLong(&ok);
    const QByteArray sha = QByteArray::fromHex(words[2]);
    if (!ok || length < 0 || sha.size() != 32 || words[2].size() != 64) return std::nullopt;
    return SentSegment{length, sha};
}

// Reads one line of the record into `r`; false when it makes no sense.
bool parseLine(const QByteArray& line, SentRecord& r)
{
    // A known key with the wrong number of words falls through to the final branch and fails the
    // record.
    const QList<QByteArray> words = line.split(' ');
    const QByteArray& key = words.first();
    bool ok = true;
    if (key == "file" && words.size() == 2) {
        // The name is stored as hex of its local 8-bit encoding, so spaces or newlines in a path
        // cannot break the one-line-per-field format.
        r.file = QFile::decodeName(QByteArray::fromHex(words[1]));
    } else if (key == "identity" && words.size() == 3) {
        bool inodeOk = false;
        // Both numbers must parse; a failure in either one fails the line.
        r.device = words[1].toULongLong(&ok);
        r.inode = words[2].toULongLong(&inodeOk);
        ok = ok && inodeOk;
    } else if (key == "clear" && words.size() == 2) {
        // Only the two words that writeSentRecord produces are accepted.
        ok = words[1] == "delete" || words[1] == "empty";
        r.deleteWhenCleared = words[1] == "delete";
    } else if (key == "ends" && words.size() == 2) {
        r.endsSha256 = QByteArray::fromHex(words[1]);
        ok = r.endsSha256.size() == 32 && words[1].size() == 64;
    } else if (key == "span" && words.size() == 2) {
        r.lengthBeforeCut = words[1].toLongLong(&ok);
        ok = ok && r.lengthBeforeCut >= 0;
    } else if (key == "zeroed" && words.size() == 1) {
        // The flag is carried by the line's presence alone; the line has no value.
        r.tailZeroed = true;
    } else if (key == "absorbed" && words.size() == 2) {
        // Written by an earlier version beside its copy; the copy alone counts.
        words[1].toLongLong(&ok);
    } else if (key == "sent") {
        // Unlike the other keys, sent may repeat. Each line appends one batch, so the order of the
        // lines is the order of the batches in the file.
        const auto segment = parseSegment(words);
        if (!segment) return false;
        r.sent.append(*segment);
    } else {
        // An unknown key rejects the whole record instead of being skipped.
        ok = false;
    }
    return ok;
}

std::optional<SentRecord> parseRecord(const QByteArray& text)
{
    // Only the text before the first kept mark is split into lines; without a mark, the whole text
    // is split.
    const qsizetype keptAt = text.indexOf(kKeptMark);
    QList<QByteArray> lines = text.left(keptAt < 0 ? text.size() : keptAt).split('\n');
    // Empty or unreadable input fails here, because its first line is not the heading.
    if (lines.isEmpty() || lines.takeFirst() != kHeading) return std::nullopt;
    SentRecord r;
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        if (!parseLine(line, r)) return std::nullopt;
    }
    // A record needs a file name and at least one batch; one without either counts as no record.
    if (r.file.isEmpty() || r.sent.isEmpty()) return std::nullopt;
    if (keptAt >= 0) {
        r.unsentCopy = text.mid(keptAt + kKeptMark.size());
        // A null copy means that no rewrite has begun. When the mark is present, the copy is
        // forced non-null even if it is empty (the mark at the very end of the text).
        if (r.unsentCopy.isNull()) r.unsentCopy = QByteArray("");
        // Without a span line before the mark, lengthBeforeCut becomes kWrittenByAnEarlierVersion.
        // With one, the length cannot be below the copy's size (a copy of 900 bytes with span 800
        // is rejected), because the copy came from inside that length.
        if (!text.left(keptAt).contains("\nspan ")) r.lengthBeforeCut = kWrittenByAnEarlierVersion;
        else if (r.lengthBeforeCut < r.unsentCopy.size()) return std::nullopt;
    }
    return r;
}

// Identity of an already open file, taken by fstat.
bool identityOf(int fd, quint64& device, quint64& inode)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    device = quint64(info.st_dev);
    inode = quint64(info.st_ino);
    return true;
}

// The path form also demands a regular file, so a folder or device that has the name never matches
// a record.
bool identityOf(const QString& path, quint64& device, quint64& inode)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    device = quint64(info.st_dev);
    inode = quint64(info.st_ino);
    return true;
}

} // namespace

// Sums the batch lengths, e.g. batches of 1200 and 800 give 2000: the offset where the unsent part
// begins.
qint64 SentRecord::sentLength() const
{
    qint64 total = 0;
    for (const SentSegment& s : sent) total += s.length;
    return total;
}

QString sentRecordPath(const QString& backupFolder, bool statements)
{
    return platform::joinPath(backupFolder, statements ? QStringLiteral("StatementSent.rec")
                                                       : QStringLiteral("ClaimsSent.rec"));
}

QString batchBackupPath(const QString& backupFolder, bool statements)
{
    return platform::joinPath(backupFolder, statements ? QStringLiteral("Statement.BAK") : QStringLiteral("Claims.BAK"));
}

// Hashes the whole file in one pass. Failing to open or read it gives a default-constructed
// SentContent.
SentContent contentOf(const QString& path, qint64 offset)
{
    QFile file(path);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !digest.addData(&file)) return {};
    return {file.size(), digest.result(), offset};
}

std::optional<SentRecord> readSentRecord(const QString& path, QString* damage)
{
    QFile file(path);
    if (!file.exists()) return std::nullopt;
    QByteArray text;
    // A file that cannot be opened, or that exceeds kMostRecordBytes, leaves text empty.
    // parseRecord then rejects it, so it is reported as damage rather than as absent.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMostRecordBytes) text = file.readAll();
    auto record = parseRecord(text);
    if (!record && damage) *damage = QStringLiteral("the record %1 of sent batches could not be read").arg(path);
    return record;
}

// Writes lines in the form parseLine reads back. The ends line is written only when a digest
// exists. The span, zeroed and kept parts are written only while unsentCopy is non-null.
platform::FileResult writeSentRecord(const QString& path, const SentRecord& r)
{
    QByteArray text = kHeading + '\n';
    text += "file " + QFile::encodeName(r.file).toHex() + '\n';
    text += "identity " + QByteArray::number(r.device) + ' ' + QByteArray::number(r.inode) + '\n';
    text += QByteArray("clear ") + (r.deleteWhenCleared ? "delete" : "empty") + '\n';
    for (const SentSegment& s : r.sent) text += segmentLine("sent", s);
    if (!r.endsSha256.isEmpty()) text += "ends " + r.endsSha256.toHex() + '\n';
    if (!r.unsentCopy.isNull()) {
        text += "span " + QByteArray::number(r.lengthBeforeCut) + '\n';
        if (r.tailZeroed) text += "zeroed\n";
        // The mark goes out without its leading newline, because the line before it already ends
        // in one. The copy follows raw.
        text += kKeptMark.mid(1) + r.unsentCopy;
    }
    // Creates the backup folder before the whole-file write, which needs the folder to exist.
    QDir().mkpath(QFileInfo(path).path());
    return platform::writeWholeFile(path, text);
}

platform::FileResult removeOwnFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // An absent file counts as removed; any other unlink error is returned.
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return platform::FileError{errno, path, platform::systemErrorText(errno)};
    // Syncs the folder so that the removal itself survives a power cut.
    return platform::syncFolderOf(path);
}

// Loops on pread so that a short read continues at the next offset. EINTR retries the read,
// reaching end of file before n bytes gives EIO, and any other failure returns errno.
std::optional<int> digestRange(int fd, qint64 at, qint64 n, QCryptographicHash& digest)
{
    QByteArray chunk(qMin(n, kChunkBytes), Qt::Uninitialized);
    while (n > 0) {
        const ssize_t got = ::pread(fd, chunk.data(), size_t(qMin(n, kChunkBytes)), off_t(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return EIO;
        digest.addData(QByteArrayView(chunk.constData(), got));
        at += got;
        n -= got;
    }
    return std::nullopt;
}

bool sameFile(int fd, const SentRecord& record)
{
    quint64 device = 0, inode = 0;
    return identityOf(fd, device, inode) && device == record.device && inode == record.inode;
}

QByteArray endsDigest(int fd, qint64 length)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Example: for length 200000, head is 65536 and tailFrom is 134464, so bytes 65536 to 134464
    // are not hashed. For 100000, tailFrom is clamped to 65536, so the two ranges just meet. For
    // 1000, head covers everything and the tail range is empty.
    const qint64 head = qMin(length, kEndBytes);
    const qint64 tailFrom = qMax(head, length - kEndBytes);
    // A failure returns an empty digest. That never equals a stored 32-byte one, so checkFront
    // then reports Changed.
    if (digestRange(fd, 0, head, digest) || digestRange(fd, tailFrom, length - tailFrom, digest)) return {};
    return digest.result();
}

FileFront checkFront(int fd, const SentRecord& record)
{
    // Identity is checked first, so a different file at the same path is OtherFile even if its
    // content matches.
    if (!sameFile(fd, record)) return FileFront::OtherFile;
    struct stat info {};
    // A file shorter than the recorded part cannot still begin with it.
    if (::fstat(fd, &info) != 0 || qint64(info.st_size) < record.sentLength()) return FileFront::Changed;
    if (!record.endsSha256.isEmpty())
        return endsDigest(fd, record.sentLength()) == record.endsSha256 ? FileFront::Sent : FileFront::Changed;
    // Without an ends digest, each batch is hashed at its own offset, so the cost grows with the
    // whole recorded part.
    qint64 at = 0;
    for (const SentSegment& s : record.sent) {
        QCryptographicHash digest(QCryptographicHash::Sha256);
        if (digestRange(fd, at, s.length, digest) || digest.result() != s.sha256) return FileFront::Changed;
        at += s.length;
    }
    return FileFront::Sent;
}

qint64 unsentOffset(const QString& file, const QString& recordPath)
{
    const auto record = readSentRecord(recordPath);
    if (!record) return 0;
    // Any failure here (no record, the file cannot be opened, a mismatch) gives 0, so the whole
    // file is treated as unsent.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return 0;
    const bool applies = checkFront(fd, *record) == FileFront::Sent;
    ::close(fd);
    return applies ? record->sentLength() : 0;
}

bool writeBackPending(const QString& file, const QString& recordPath)
{
    const auto record = readSentRecord(recordPath);
    quint64 device = 0, inode = 0;
    // Pending only while a kept copy exists and the path still names the file whose identity was
    // recorded.
    return record && !record->unsentCopy.isNull() && identityOf(file, device, inode) && device == record->device
           && inode == record->inode;
}

bool mayBeWritten(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // Needs a write bit in the mode and the system's own access check to pass; either one alone is
    // not enough.
    return ::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222)
           && ::access(name.constData(), W_OK) == 0;
}

// The file's content and name on disk, then its identity and the digest of
// both ends of the part `r` describes, once the file is seen to begin with
// it (the earlier part by its ends, the new batch whole). A file that does
// not gets no digest of its ends: the clearing then compares every batch
// and finds that the file has changed.
platform::FileResult settle(const QString& file, SentRecord& r)
{
    // Opened read-only; the fsync below pushes the file's content to disk before it is hashed.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return platform::FileError{errno, file, platform::systemErrorText(errno)};
    int code = 0;
    if (::fsync(fd) != 0) {
        code = errno;
    } else if (r.file.isEmpty() && !identityOf(fd, r.device, r.inode)) {
        code = errno;
    } else {
        // The new batch is taken off first so that checkFront and sentLength see only the earlier
        // part. Example: earlier batches total 2000 and the new batch is 500, so bytes 2000 to
        // 2500 are hashed, then the ends digest covers 2500.
        const SentSegment batch = r.sent.takeLast();
        const bool earlierHolds = r.sent.isEmpty() || checkFront(fd, r) == FileFront::Sent;
        QCryptographicHash digest(QCryptographicHash::Sha256);
        const qint64 offset = r.sentLength();
        const bool batchHolds = !digestRange(fd, offset, batch.length, digest) && digest.result() == batch.sha256;
        r.sent.append(batch);
        // The ends digest is set only when both the earlier part and the new batch match.
        // Otherwise it stays empty, checkFront compares batch by batch, and it finds the change.
        r.endsSha256 = earlierHolds && batchHolds ? endsDigest(fd, r.sentLength()) : QByteArray();
    }
    ::close(fd);
    if (code != 0) return platform::FileError{code, file, platform::systemErrorText(code)};
    // Syncs the folder as well, so the file's name is on disk before the record is written.
    return platform::syncFolderOf(file);
}

platform::FileResult recordBatch(const QString& recordPath, const QString& file, bool deleteWhenCleared,
                                 qint64 offset, const SentSegment& batch)
{
    SentRecord r;
    // Joining an existing record clears its rewrite state (copy, span, zeroed), since a new batch
    // is being added on top.
    if (offset > 0) {
        // The batch began after a part that is recorded already: it joins it.
        auto earlier = readSentRecord(recordPath);
        // The batch must start exactly where the record ends. A record of 2000 bytes with a batch
        // from 1500 returns ESTALE.
        if (!earlier || earlier->sentLength() != offset)
            return platform::FileError{ESTALE, recordPath, QStringLiteral("the earlier sent part is no longer recorded")};
        r = *earlier;
        r.unsentCopy = QByteArray();
        r.lengthBeforeCut = 0;
        r.tailZeroed = false;
    } else if (writeBackPending(file, recordPath)) {
        return platform::FileError{EBUSY, recordPath, QStringLiteral("claims of an earlier send wait in it")};
    }
    r.deleteWhenCleared = deleteWhenCleared;
    r.sent.append(batch);
    // Noted before settle, which takes the identity only while r.file is empty; the name is filled
    // in afterwards.
    const bool fresh = r.file.isEmpty();
    if (const auto error = settle(file, r)) return error;
    if (fresh) r.file = file;
    return writeSentRecord(recordPath, r);
}

platform::FileResult recordConfirmedBatch(const ProgramState& state, const PreparedBatch& batch, const CService& c)
{
    const bool statements = state.effectiveSessionMode() == QLatin1String("SENDSTATE");
    const QString zeroByte = statements ? c.StateZeroByte() : c.ZeroByte();
    const QString deleteFile = statements ? c.StateDelete() : c.ClaimDelete();
    const QString& file = batch.uploadPath(statements);
    // Returns no error and records nothing when the batch is empty or there is no file or backup
    // folder.
    if (batch.sent.size <= 0 || file.isEmpty() || state.BackupFolder.isEmpty()) return std::nullopt;
    if (zeroByte == QLatin1String("0") && deleteFile == QLatin1String("0")) return std::nullopt;
    // Recorded whatever the file allows: one that cannot be cleared is
    // skipped by every send instead, and the clearing says why.
    if (!QFileInfo(file).isFile()) return std::nullopt;
    // The file is to be deleted when cleared exactly when the ZeroByte setting is "0".
    return recordBatch(sentRecordPath(state.BackupFolder, statements), file, zeroByte == QLatin1String("0"),
                       batch.sent.offset, {batch.sent.size, batch.sent.sha256});
}

} // namespace zeltwin
