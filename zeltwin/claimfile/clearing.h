#pragma once
// Clearing what confirmed uploads carried from the front of the claim or
// statement file, from the record of sent batches. Practice software
// appends to that file, often through a handle it keeps open, and may lock
// it with flock() or fcntl(): the file is changed only under a write lease,
// which the system grants only while nobody else has the file open and
// which holds off a new opener for the moments of the change. Nobody can
// then hold a lock or write meanwhile. The file stays the same file (never
// replaced by a rename); what was appended after the send is written back
// to its front, from a copy kept in the record, so a kill at any step
// leaves the next send exactly the unsent claims.

#include <QString>
#include <functional>

namespace zeltwin {

struct Clearing {
    enum class Outcome {
        NothingRecorded,  // no batch waits to be cleared
        Cleared,          // the sent part is gone; `kept` bytes added later are at the front
        Deleted,          // the file held just the sent part and was deleted
        Deferred,         // the file could not be changed now (`why`): the record stays, the part is not sent again
        Dropped,          // the record no longer fits the file (`why`): dropped, the file left as it is
        Failed,           // a step failed (`why`): the record stays and the clearing is tried again
    };
    Outcome outcome = Outcome::NothingRecorded;
    QString file;
    qint64 sent = 0;  // bytes of sent batches cleared, or left in the file for later
    qint64 kept = 0;  // bytes added after the send, kept at the front
    bool emptiedInsteadOfDeleted = false;  // `why` says why it was not deleted
    QString why;
};

struct ClearingOptions {
    // How long a file that someone else has open is waited for.
    int leaseWaitMs = 500;
    // Called with the name of each step that changes a file, just before
    // it: "record", "truncate", "write", "unlink", "keep", "drop record". Tests end
    // the process there to stand for a kill.
    std::function<void(const char* step)> beforeStep;
};

// Finishes the clearing that the record at `recordPath` asks for.
Clearing finishClearing(const QString& recordPath, const ClearingOptions& options = {});

} // namespace zeltwin
