#pragma once
// Clearing what an upload carried from the front of the claim or statement
// file, in place. Practice software may keep that file open and append to
// it all day, so the file stays the same file (never replaced by a rename):
// the part sent is cut from its front and whatever was appended after the
// send moves to the front, on the same inode. This also works where the
// file may be written but its folder may not.

#include "zeltwin/shell/program_state.h"

#include <QString>

namespace zeltwin::listing {

struct SentPartRemoval {
    enum class Outcome {
        Cleared,       // the sent part is gone; `kept` bytes appended later are at the front
        Deleted,       // the file held just the sent part and was deleted
        StartChanged,  // the file no longer begins with what was sent: left untouched
        Unchanged,     // a failure before the file was changed (`error`)
        Damaged,       // a failure after the file began to change (`error`)
    };
    Outcome outcome = Outcome::Unchanged;
    qint64 kept = 0;
    // Deleting was asked but refused (a folder we may not write): the file
    // was emptied in place instead; `error` says why.
    bool emptiedInsteadOfDeleted = false;
    QString error;
};

// Removes the first `sent.size` bytes of the file at `path` when they are
// what was sent (by SHA-256). With `deleteWhenOnlySent`, a file that holds
// nothing else is deleted; a claim appended in the moment of the deletion
// is written back under the same name. Every write, sync and truncate is
// checked; the length is checked again just before the truncate, so that a
// claim appended meanwhile is moved too.
SentPartRemoval removeSentPart(const QString& path, const SentContent& sent, bool deleteWhenOnlySent);

} // namespace zeltwin::listing
