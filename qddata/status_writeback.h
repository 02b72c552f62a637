#pragma once
// Marks a claim as sent in the practice database once it is in the claim
// file: the claim's status, the insurance status of its ledger lines, and a
// ledger entry that records the sending, at most one a day per claim.

#include "qddata/claim_data.h"
#include "qddata/practice_database.h"

#include <QDate>

namespace qddata {

// Runs as one transaction: either every change is made or none. A claim
// without a Submit ID is left alone. Throws DatabaseError (after rolling
// back), also for keys that are not whole numbers.
void markClaimSent(PracticeDatabase& db, const TextRecord& claim, const QDate& today);

} // namespace qddata
