#pragma once
// The lookups that gather one claim from the practice database: the claim
// row, its main carrier and plan, the billing dentist and the practice; then
// the patient, the insured persons, the treatment lines and the second
// carrier and plan. A lookup that finds no row leaves its record empty; the
// last row stands when several come back.

#include "qddata/claim_data.h"
#include "qddata/practice_database.h"

namespace qddata {

// Throws DatabaseError for a failing statement, a missing column, or a key
// that is not a whole number (an empty key included).
ClaimData loadClaim(PracticeDatabase& db, qint64 submitId);

// The parts, in the order loadClaim runs them.
void queryClaimAndProviders(PracticeDatabase& db, qint64 submitId, ClaimData& data);
void queryPatient(PracticeDatabase& db, ClaimData& data);
void queryInsured(PracticeDatabase& db, ClaimData& data);
void queryTreatmentLines(PracticeDatabase& db, ClaimData& data);
void querySecondCoverage(PracticeDatabase& db, ClaimData& data);

} // namespace qddata
