#pragma once
// Marks claims as sent in the practice database once their pages are
// durably in the claim file: the claim's status, the insurance status of
// its ledger lines, and a ledger entry that records the sending, at most
// one a day per claim.

#include "qddata/claim_data.h"
#include "qddata/practice_database.h"

#include <QDate>
#include <QList>
#include <set>
#include <vector>

namespace qddata {

// Checks, before the claim's page is written, that the keys its write-back
// needs are whole numbers, so that a page never goes out for a claim that
// could not be marked. Throws DatabaseError naming the column.
void checkWriteBackKeys(const TextRecord& claim);

// Marks every claim of a batch, inside the caller's transaction, so that
// either every change of every claim is made or none. A claim without a
// Submit ID is left alone. Throws DatabaseError.
void markClaimsSent(PracticeDatabase& db, const std::vector<TextRecord>& claims, const QDate& today);

// Which of the claims `keys` (Submit IDs) are marked sent already.
// Throws DatabaseError.
std::set<qint64> claimsMarkedSent(PracticeDatabase& db, const QList<qint64>& keys);

} // namespace qddata
