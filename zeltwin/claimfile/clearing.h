#pragma once
// Clearing what confirmed uploads carried from the front of the claim or
// statement file, from the record of sent batches. Practice software
// appends to that file, often through a handle it keeps open, and may lock
// it with flock() or fcntl(): the file is changed only under a write lease,
// which the system grants only while nobody else has the file open and
// which holds off a new opener for the lease-break time at most, and only
// on a file system of this computer's own disks (on a share a lease keeps
// out no writer on another computer). The file stays the same file (never
// replaced by a rename). What was appended after the send is copied into
// the record, written over the file's front, the rest of the old length
// overwritten with zeros, and only then the file is cut, while the lease
// surely holds: an opener let in earlier appends beyond the old length,
// where nothing is written. A kill or a power cut at any point leaves a
// record from which the next start tells what reached the disk from what
// was appended later. A process stopped for longer than the lease-break
// time between the last look at the lease and the cut itself is not
// guarded against: the clearing then says that a claim may be cut short.

#include <QString>
#include <functional>

namespace zeltwin {

struct Clearing {
    enum class Outcome {
        NothingRecorded,  // no batch waits to be cleared
        Cleared,          // the sent part is gone; `kept` bytes added later are at the front
        Deleted,          // the file held just the sent part and was deleted
        Deferred,         // the file cannot be changed now (`why`, `nextStep`): the record stays, the part is not sent again
        Dropped,          // the record no longer fits the file (`why`): dropped, the file left as it is
        Failed,           // a step failed (`why`): the record stays and the clearing is tried again
    };
    Outcome outcome = Outcome::NothingRecorded;
    QString file;
    qint64 sent = 0;  // bytes of sent batches cleared, or left in the file for later
    qint64 kept = 0;  // bytes added after the send, kept at the front
    bool emptiedInsteadOfDeleted = false;  // `why` says why it was not deleted
    QString why;
    // What the office can do about a deferral that waits for it; empty when
    // the clearing finishes by itself once the file is free.
    QString nextStep;
    // A program opened the file as it was deleted: what became of what it
    // wrote there (empty when nobody did).
    QString lateOpener;
};

struct ClearingOptions {
    // How long a file that someone else has open is waited for.
    int leaseWaitMs = 500;
    // How long a program that opened the file as it was deleted is given to
    // write its claims and let go before they are put back under the name.
    int lateOpenerWaitMs = 10000;
    // Called with the name of each step that changes a file, just before
    // it: "record", "write" (before each piece of the rewrite), "zeros",
    // "cut", "unlink", "keep", "drop record". Tests end the process there
    // to stand for a kill, or stall it there.
    std::function<void(const char* step)> beforeStep;
};

// Finishes the clearing that the record at `recordPath` asks for.
Clearing finishClearing(const QString& recordPath, const ClearingOptions& options = {});

} // namespace zeltwin
