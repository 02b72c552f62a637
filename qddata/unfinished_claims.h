#pragma once
// An esclaim.txt that an earlier request did not hand over (the program was
// stopped, a write or the rename failed) holds claims marked sent, which
// must go out, and perhaps claims after them that are not marked, which are
// cut off: they are still listed and will be extracted again. Which claims
// are marked is read back from the database for the claims esclaim.log
// names, never assumed.

#include "qddata/claim_journal.h"
#include "qddata/extractor_context.h"
#include "qddata/practice_database.h"

#include <QStringList>
#include <vector>

namespace qddata {

struct UnfinishedClaims {
    enum class State { None, Found, Stuck };
    State state = State::None;
    std::vector<JournalEntry> entries;
    // The first `marked` entries are marked sent: batches are marked in order.
    std::size_t marked = 0;

    // Where the files end after the marked claims.
    JournalEntry end() const { return marked == 0 ? JournalEntry{} : entries[marked - 1]; }
    QStringList markedIds() const;
    QStringList cutIds() const;
};

// Whether the folder holds an esclaim.txt with claims in it.
bool hasUnfinishedClaimFile(const MarkerFolder& folder);

// Reads esclaim.log and the marks of its claims back. An esclaim.txt
// without its log (left by an older version of this program) is kept aside
// for a person to look at. What could not be done is said.
UnfinishedClaims readBackUnfinished(const ExtractorContext& context, PracticeDatabase& db);

// The same, and hands the marked claims over as ecsfile.txt with
// report.zlt, as the request that wrote them would have; the answer of the
// request in hand names them. When QDECP has not yet taken an earlier
// ecsfile.txt they stay and wait for the next request.
void handOverUnfinished(const ExtractorContext& context);

} // namespace qddata
