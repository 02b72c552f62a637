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
constexpr qint64 kMostKeptBytes = 32 * 1024 * 1024;

struct SentSegment {
    qint64 length = 0;
    QByteArray sha256;
};

struct SentRecord {
    QString file;                    // the claim or statement file
    quint64 device = 0, inode = 0;   // that file's identity when its batch was sent
    bool deleteWhenCleared = false;  // a file left with nothing else is deleted, else emptied
    QList<SentSegment> sent;         // the confirmed batches, in file order from its start
    // Set while the unsent rest is being written back to the front of the
    // file: the bytes the file must then begin with (null: not begun).
    // Kept in the record itself, so one rename makes rest and state durable.
    QByteArray kept;
    // How many bytes at the file's front `kept` already ends with: what had
    // been added since an interrupted write-back, taken into a new one.
    qint64 absorbed = 0;

    qint64 sentLength() const;
};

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
// Removes a file of ours (a record) and syncs its folder;
// one that is absent already is fine.
platform::FileResult removeOwnFile(const QString& path);

// Adds `n` bytes of the open file from `at` to `digest`; the error number
// when they could not all be read.
std::optional<int> digestRange(int fd, qint64 at, qint64 n, QCryptographicHash& digest);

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

// Whether claims added during an earlier send are held in the record of
// `file` alone, waiting to be written back to it (a full disk, or a kill
// and then a file another program keeps open): no batch can be made from
// the file until they are back.
bool writeBackPending(const QString& file, const QString& recordPath);

// The host confirmed the upload of `batch`: what was sent is added
// to the record of its file (a new record unless the batch began where the
// recorded part ends), before anything else happens. Nothing is recorded
// when the settings keep the sent file as it is.
platform::FileResult recordConfirmedBatch(const ProgramState& state, const PreparedBatch& batch,
                                          const CService& settings);

// The same for a batch whose file, length and digest are given.
platform::FileResult recordBatch(const QString& recordPath, const QString& file, bool deleteWhenCleared,
                                 qint64 offset, const SentSegment& batch);

} // namespace zeltwin
