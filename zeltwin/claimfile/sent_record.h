#pragma once
// A confirmed batch, remembered on disk until its sent part is cleared from
// the claim or statement file. It is written before anything else once the
// host confirms an upload: a kill, or a file that another program holds
// open, then cannot make the same claims go out twice. The next send starts
// after the recorded part, and the clearing is finished from the record
// when the file is free. The record is ours: it is replaced whole (written
// beside, synced, renamed); the claim file itself is never renamed.

#include "platform/whole_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class CService;
class QCryptographicHash;
struct PreparedBatch;
struct ProgramState;
struct SentContent;

namespace zeltwin {

// The most claims appended during a session that are moved to the front
// of the file at once; a larger rest is left for later.
constexpr qint64 kMostUnsentCopyBytes = 32 * 1024 * 1024;

struct SentSegment {
    qint64 length = 0;
    QByteArray sha256;
};

struct SentRecord {
    QString file;                    // the claim or statement file
    quint64 device = 0, inode = 0;   // that file's identity when its batch was sent
    bool deleteWhenCleared = false;  // a file left with nothing else is deleted, else emptied
    QList<SentSegment> sent;         // the confirmed batches, in file order from its start
    // SHA-256 of both ends of the recorded part (its first and its last
    // kEndBytes, the whole of a shorter part): what a send checks, so that
    // its cost does not grow with a recorded part that cannot be cleared.
    // A rewrite that leaves both ends as they were goes unseen. Empty in a
    // record that predates it: the whole part is checked then.
    QByteArray endsSha256;
    // Set while the clearing puts the unsent claims alone into the file: a
    // copy of them, as they stood after the sent part when it began (null:
    // no rewrite begun). The file ends with exactly these bytes once done.
    QByteArray unsentCopy;
    // The file's length when that rewrite began. The rewrite only writes
    // below it until the file is cut, so what lies beyond it was appended
    // meanwhile, by a program let in after a kill or a power cut.
    // kWrittenByAnEarlierVersion in a record whose copy an earlier version
    // of the program made, which did not note the length.
    qint64 lengthBeforeCut = 0;
    // The bytes from the copy's length to `lengthBeforeCut` are zeros on
    // disk and the file is being cut to the copy's length: zeros there tell
    // that the cut has not happened. This takes claims to be text: claims
    // appended later that began with as many NUL bytes would be taken for
    // those zeros.
    bool tailZeroed = false;

    qint64 sentLength() const;
};

constexpr qint64 kWrittenByAnEarlierVersion = -1;

// How much of each end of the recorded part `endsSha256` covers.
constexpr qint64 kEndBytes = 64 * 1024;

// Where the record lives: beside the backups.
QString sentRecordPath(const QString& backupFolder, bool statements);
// The backup of the last batch prepared ("Claims.BAK", "Statement.BAK").
QString batchBackupPath(const QString& backupFolder, bool statements);
// The size and digest of the file at `path`, as what a batch carried from
// `offset` on in its own file; size -1 when it cannot be read.
SentContent contentOf(const QString& path, qint64 offset);

// The record at `path`; nullopt when there is none. A record that cannot be
// read or makes no sense is reported in `damage` and counts as none.
std::optional<SentRecord> readSentRecord(const QString& path, QString* damage = nullptr);
platform::FileResult writeSentRecord(const QString& path, const SentRecord& record);
// Whether this user may write the file at `path`: a regular file with a
// write bit (one with none is read-only, whoever asks) that the system lets
// this user write, by its owner, group or other bits or its ACL.
bool mayBeWritten(const QString& path);

// Removes a file of ours (a record) and syncs its folder;
// one that is absent already is fine.
platform::FileResult removeOwnFile(const QString& path);

// Adds `n` bytes of the open file from `at` to `digest`; the error number
// when they could not all be read.
std::optional<int> digestRange(int fd, qint64 at, qint64 n, QCryptographicHash& digest);
// The digest of both ends of the first `length` bytes of the open file;
// empty when they could not be read.
QByteArray endsDigest(int fd, qint64 length);

// How an open file stands to a record.
enum class FileFront {
    Sent,       // the same file, and it still begins with every recorded batch
    OtherFile,  // another file now has that name
    Changed,    // the same file, but it no longer begins with what was sent (or could not be read)
};
FileFront checkFront(int fd, const SentRecord& record);
bool sameFile(int fd, const SentRecord& record);

// Where the unsent part of `file` begins: the recorded sent length when the
// record at `recordPath` is about that file and it still begins with the
// recorded batches; 0 otherwise.
qint64 unsentOffset(const QString& file, const QString& recordPath);

// Whether the clearing of `file` was cut short while it put the unsent
// claims back at the file's front (a full disk, a kill or a power cut, and
// then a file that cannot be changed): the file may not hold them as they
// are, so no batch can be made from it until the clearing is finished.
bool writeBackPending(const QString& file, const QString& recordPath);

// The host confirmed the upload of `batch`: what was sent is added
// to the record of its file (a new record unless the batch began where the
// recorded part ends), before anything else happens. The file and its
// folder are synced first, so the record never describes content that a
// power cut could still take back. Nothing is recorded when the settings
// keep the sent file as it is.
platform::FileResult recordConfirmedBatch(const ProgramState& state, const PreparedBatch& batch,
                                          const CService& settings);

// The same for a batch whose file, length and digest are given.
platform::FileResult recordBatch(const QString& recordPath, const QString& file, bool deleteWhenCleared,
                                 qint64 offset, const SentSegment& batch);

} // namespace zeltwin
