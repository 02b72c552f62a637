#pragma once
// The journal of a print-spool capture: one small file in the program folder
// that a capture fills before it takes the first spool file and marks
// committed once the batch is on the disk. The program may be ended anywhere
// in between (killed, or the power gone); the journal tells the next capture
// how to go on so that every claim is in the batch exactly once: not
// committed, the batch files are cut back to their sizes at the start and
// the spool files taken get their names back; committed, the spool files
// captured are deleted. Either way the journal is then emptied.
//
// One journal serves the claim and the statement capture: they may share a
// spool folder, and the next capture of either finishes what the last one
// left before it takes anything.
//
// The file stays, empty between captures: each capture then costs one
// synced write to start and one to commit, and the folder is synced only
// when the file is made. The start record and the commit mark each end in a
// line of their own, so a record the power cut short reads as not written
// (nothing was taken under a start record that was not on the disk, and
// nothing deleted under a mark that was not).

#include "platform/program_folder.h"
#include "platform/whole_file.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zeltwin {

// The moments of a capture at which the program may be ended (killed, or
// the power gone): a test stops a capture at one to see what the next
// capture makes of what is left. LeftFileDone: the next capture has put
// back or deleted one file that a capture cut short left.
enum class CaptureMoment { JournalWritten, FileTaken, LinesWritten, BatchSynced, Committed, FileDeleted, LeftFileDone };
using CaptureWatcher = std::function<void(CaptureMoment)>;

struct CaptureJournal {
    QString claimPath;
    qint64 claimSize = 0;   // at the start of the capture
    QString reportPath;
    qint64 reportSize = 0;
    QString spoolFolder;
    // Spool files that were under their working names before the capture
    // began (another program's): never touched.
    std::vector<QByteArray> earlier;
    // The batch is on the disk, with the lines of the spool files `captured`.
    bool committed = false;
    std::vector<QByteArray> captured;
};

QString captureJournalPath(const platform::ProgramFolder& folder);

// The start record of `journal`, and the commit mark of its `captured`.
QByteArray startRecord(const CaptureJournal& journal);
QByteArray commitMark(const std::vector<QByteArray>& captured);

// What a journal's text says.
struct JournalReading {
    enum class State {
        None,    // no start record on the disk: no capture to finish
        Damaged, // not what a capture writes
        Started, // the capture has not committed
        Committed,
    };
    State state = State::None;
    CaptureJournal journal;
};
JournalReading readJournal(const QByteArray& text);

// The journal file of one capture.
class JournalFile {
public:
    explicit JournalFile(QString path) : path_(std::move(path)) {}
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    const QString& path() const { return path_; }
    bool isOpen() const { return fd_ >= 0; }

    // Writes the start record in place of what the file held, synced.
    platform::FileResult start(const CaptureJournal& journal);
    // Adds the commit mark, synced.
    platform::FileResult commit(const std::vector<QByteArray>& captured);
    // After a failed commit, which may have left the mark in the file: cuts
    // the file back to its start record, synced. False when it could not.
    bool withdrawCommit();

private:
    platform::FileResult fail(int code);

    QString path_;
    int fd_ = -1;
    qint64 startSize_ = 0;
};

// Whether the journal at `path` holds a capture into `file` (its claim or
// report file) that was cut short before it committed. Until the next
// capture has cut that capture's lines back out, at the sizes the files
// had when it began, nothing may move the file's content.
bool captureCutShortOn(const QString& path, const QString& file);

// Empties the journal at `path`: no capture left to finish. The error
// number when it could not be emptied.
int emptyJournal(const QString& path);

// The error contexts of a batch file that could not be cut back, and of a
// journal that could not be written.
QString cutBackContext(const QString& path);
QString journalContext(const QString& path);

} // namespace zeltwin
