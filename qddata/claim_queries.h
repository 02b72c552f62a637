#pragma once
// The lookups that gather one claim from the practice database: the claim
// row, its main carrier and plan, the billing dentist and the practice; then
// the patient, the insured persons, the treatment lines and the second
// carrier and plan. A lookup that finds no row leaves its record empty; the
// last row stands when several come back. Each statement selects only the
// columns its record holds, reads the rows of many claims at once, finds
// them through an index of its key columns and is prepared once for the
// whole request. What is read is kept for the claims read ahead only, but
// for the carriers, plans and dentists: a practice has few of them and many
// claims, so each is read once per request.

#include "qddata/claim_data.h"
#include "qddata/practice_database.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qddata {

// A treatment line with the keys that tie it to its claims.
struct LineRow {
    std::optional<qint64> primSubmitId;
    std::optional<qint64> secdSubmitId;
    std::optional<qint64> patient; // none for a treatment-plan line
    TreatmentLine line;
};

struct LineRows {
    std::vector<LineRow> rows;
    std::map<qint64, std::vector<std::size_t>> bySubmitId; // row indices, in row order
};

// What was read for a stretch of claims: their rows and every row they
// name, the claims marked sent already among them. It holds values only,
// so it may be read on one thread and used on another.
struct ClaimStretch {
    std::set<qint64> ids; // those asked for, found or not
    std::set<qint64> markedSent;
    std::map<qint64, TextRecord> claims;
    std::map<qint64, TextRecord> patients; // of "Patient File"
    std::map<qint64, TextRecord> persons;
    std::map<qint64, TextRecord> carriers;
    std::map<std::pair<qint64, qint64>, TextRecord> plans; // by plan and company
    std::map<qint64, TextRecord> dentists;
    LineRows ledgerLines;
    LineRows planLines;
};

class ClaimReader {
public:
    explicit ClaimReader(PracticeDatabase& db) : db_(db) {}

    // Reads the rows of these claims (claim rows, patients, insured persons,
    // carriers, plans, dentists, treatment lines) with a few set-based
    // statements; load() then takes them from memory. Answers those of the
    // claims that are marked sent already (in any of their rows), read with
    // the claim rows. Throws DatabaseError.
    std::set<qint64> readAhead(const QList<qint64>& submitIds)
    {
        ClaimStretch stretch = readStretch(submitIds);
        return use(stretch);
    }

    // The same reading, kept apart: a reader on another connection reads the
    // next stretch while this one's claims are written.
    ClaimStretch readStretch(const QList<qint64>& submitIds);
    // Takes the claims of `stretch` for load() and leaves the stretch used
    // before in its place; answers those of its claims marked sent.
    std::set<qint64> use(ClaimStretch& stretch);

    // One claim, read ahead or, when it was not, read now. Throws
    // DatabaseError for a failing statement; UnusableValue for a claim that
    // is not there or a key that is not a whole number (an empty key
    // included) or does not fit 64 bits.
    ClaimData load(qint64 submitId);

    // How many claims readAhead() takes at once: as many as a statement
    // takes keys.
    qsizetype claimsReadAtOnce() const { return db_.keysPerStatement(); }

private:
    // The claims' rows; answers the claims marked sent already.
    std::set<qint64> readClaimRows(const QList<qint64>& submitIds, std::map<qint64, TextRecord>& into);
    // The rows of `table` whose `keyColumn` is one of `keys`, by key, as
    // many keys a statement as `listsPerStatement` key lists hold.
    void readByKey(const QString& table, const QString& keyColumn, const QStringList& columns,
                   const QList<qint64>& keys, std::map<qint64, TextRecord>& into, int listsPerStatement = 1);
    void readPlans(const QList<qint64>& planIds);
    // The carriers, plans and dentists of the stretch's claims, each read
    // once per request and copied into the stretch.
    void readSharedRows(ClaimStretch& stretch);
    const QString& statement(const QString& name, const std::function<QString()>& make);
    void readLines(bool fromPlan, const QList<qint64>& submitIds, LineRows& into);
    void takePatient(qint64 person, TextRecord& patient) const;
    void takeLines(const LineRows& from, qint64 submitId, std::optional<qint64> patient, ClaimData& data) const;

    PracticeDatabase& db_;
    // The practice row has no key: the same for every claim of a request.
    std::optional<TextRecord> practice_;
    // The claims load() takes.
    ClaimStretch current_;
    // Kept for the whole request, with the keys asked for (found or not).
    std::map<qint64, TextRecord> carriers_;
    std::map<std::pair<qint64, qint64>, TextRecord> plans_; // by plan and company
    std::map<qint64, TextRecord> dentists_;
    std::set<qint64> carriersAsked_;
    std::set<qint64> plansAsked_;
    std::set<qint64> dentistsAsked_;
    // The statements' texts by name.
    std::map<QString, QString> statements_;
};

} // namespace qddata
