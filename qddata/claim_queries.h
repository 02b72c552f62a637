#pragma once
// The lookups that gather one claim from the practice database: the claim
// row, its main carrier and plan, the billing dentist and the practice; then
// the patient, the insured persons, the treatment lines and the second
// carrier and plan. A lookup that finds no row leaves its record empty; the
// last row stands when several come back. Each statement selects only the
// columns its record holds and is prepared once for the whole request.

#include "qddata/claim_data.h"
#include "qddata/practice_database.h"

#include <map>
#include <optional>

namespace qddata {

class ClaimReader {
public:
    explicit ClaimReader(PracticeDatabase& db) : db_(db) {}

    // Throws DatabaseError for a failing statement or a key that is not a
    // whole number (an empty key included).
    ClaimData load(qint64 submitId);

private:
    void queryClaimAndProviders(qint64 submitId, ClaimData& data);
    void queryPatient(ClaimData& data);
    void queryInsured(ClaimData& data);
    void queryTreatmentLines(ClaimData& data);
    void querySecondCoverage(ClaimData& data);
    void lookUp(const QString& sql, const QVariantList& keys, TextRecord& record);
    // A lookup whose rows many claims share (carrier, plan, dentist) runs
    // once per key and request.
    void lookUpShared(const QString& sql, const QVariantList& keys, TextRecord& record);

    PracticeDatabase& db_;
    std::map<QString, TextRecord> shared_; // by statement and keys
    // The practice row has no key: the same for every claim of a request.
    std::optional<TextRecord> practice_;
};

} // namespace qddata
