#include "status_writeback.h"

#include <set>
#include <span>

namespace qddata {

namespace {

QString repeated(const QString& piece, qsizetype count, const QString& separator)
{
    QStringList pieces;
    for (qsizetype i = 0; i < count; ++i) pieces << piece;
    return pieces.join(separator);
}

QString claimStatusSql(const PracticeDatabase& db)
{
    return QStringLiteral(R"(update "Ins Claim Info" set "Claim status" = 2 Where %1)")
        .arg(db.keyIn(QStringLiteral(R"("Submit ID")")));
}

// The lines of each claim's own patient: found through the claim key's
// index by the key list, each line's patient then told by its claim
// (one test per line, where a list of key pairs would be planned anew as
// as many alternatives each time). Its values: the keys, then each claim
// with its patient.
QString serverLedgerStatusSql(const PracticeDatabase& db)
{
    return QStringLiteral(R"(update "Ledger History" set "Insurance status" = 2 Where %1 And "Tx Code ID" > 99 )"
                          R"(And case "Prim Submit ID" %2 end)")
        .arg(db.keyIn(QStringLiteral(R"("Prim Submit ID")")),
             repeated(QStringLiteral(R"(when ? then "Patient Persion ID" = ?)"), db.keysPerStatement(),
                      QStringLiteral(" ")));
}

// SQLite's driver compiles the statement anew at every run, and its
// compiler takes time that grows with the square of the values of a case:
// there the claims and their patients are a table of values whose lines are
// looked up through the claim key's index. Its values: each claim with its
// patient.
QString sqliteLedgerStatusSql(const PracticeDatabase& db)
{
    return QStringLiteral(R"(update "Ledger History" set "Insurance status" = 2 Where rowid in )"
                          R"((select "Ledger History".rowid from (values %1) v cross join "Ledger History" )"
                          R"(on "Ledger History"."Prim Submit ID" = v.column1 )"
                          R"(and "Ledger History"."Patient Persion ID" = v.column2 where "Ledger History"."Tx Code ID" > 99))")
        .arg(repeated(QStringLiteral("(?, ?)"), db.keysPerStatement(), QStringLiteral(", ")));
}

// Today's entries of the claims; either sending code counts, so that a
// claim re-sent on the same day gets no second entry. The code is read,
// not tested: a test on it could be planned through the code's index,
// whose entries of today grow with every claim the request marks.
QString sentTodaySql(const PracticeDatabase& db)
{
    return QStringLiteral(R"(select %1, %2, "Tx Code ID" from "Ledger History" Where (%3) AND ("Entry date" = ?))")
        .arg(db.fullWidth(QStringLiteral(R"("Prim Submit ID")")),
             db.fullWidth(QStringLiteral(R"("Patient Persion ID")")), db.keyIn(QStringLiteral(R"("Prim Submit ID")")));
}

bool isSendingCode(const QString& code)
{
    return code == QStringLiteral("61") || code == QStringLiteral("63");
}

// The columns of a sending entry, as both inserts give them.
const QString kSentEntryColumns = QStringLiteral(
    R"(insert into "Ledger History" ( "Respons Person ID", "Patient Persion ID", "Entry date", "Service date", )"
    R"("Tx Code ID", "Producer Employee ID", "Provider Employee ID", "AR Owner Employee ID", "Trans type", )"
    R"("Prim Submit ID") )");

// The sending entries of `rows` claims in one statement, prepared once per
// number of rows: the parts of a request mostly hold the same number, and a
// statement each costs a server a round trip.
QString sentEntriesSql(qsizetype rows)
{
    return kSentEntryColumns + QStringLiteral("VALUES ")
           + repeated(QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, 8, ?)"), rows, QStringLiteral(", "));
}

// The same for SQLite, whose driver compiles every statement anew at each
// run: each entry's own values once (its day and its dentist's three
// columns are the same values), the day once for all.
QString sqliteSentEntriesSql(qsizetype rows)
{
    return kSentEntryColumns
           + QStringLiteral("select column1, column2, ?, ?, column3, column4, column4, column4, 8, column5 from (values ")
           + repeated(QStringLiteral("(?, ?, ?, ?, ?)"), rows, QStringLiteral(", ")) + QLatin1Char(')');
}

// The claims' status is read, not tested: a test on it could be planned
// through the status's index, whose statistics say little about how many
// claims a request has just marked.
QString markedSentSql(const PracticeDatabase& db)
{
    return QStringLiteral(R"(select %1, "Claim status" from "Ins Claim Info" Where %2)")
        .arg(db.fullWidth(QStringLiteral(R"("Submit ID")")), db.keyIn(QStringLiteral(R"("Submit ID")")));
}

qint64 keyOf(const TextRecord& claim, const char* column)
{
    return wholeNumberKey(claim[QLatin1String(column)], QLatin1String(column));
}

bool recordsTheSending(const TextRecord& claim)
{
    return claim[QStringLiteral("Submission type")] != QStringLiteral("2");
}

// A claim to mark, by its keys.
struct Marking {
    const TextRecord* claim;
    qint64 submitId;
    qint64 patient;
};

using SentEntries = std::set<std::pair<qint64, qint64>>; // claim and patient

void updateStatuses(PracticeDatabase& db, std::span<const Marking> part)
{
    QList<qint64> ids;
    QVariantList pairs;
    for (const Marking& m : part) {
        ids << m.submitId;
        pairs << m.submitId << m.patient;
    }
    // A shorter batch repeats its last claim: the statement keeps its shape.
    while (pairs.size() < 2 * db.keysPerStatement()) pairs << part.back().submitId << part.back().patient;
    const QVariantList keys = keyChunk(ids, 0, db.keysPerStatement());
    db.read(claimStatusSql(db), keys).finish();
    if (db.isSqlite())
        db.read(sqliteLedgerStatusSql(db), pairs).finish();
    else
        db.read(serverLedgerStatusSql(db), keys + pairs).finish();
}

void readSentEntries(PracticeDatabase& db, std::span<const Marking> part, const QDate& today, SentEntries& sent)
{
    QList<qint64> ids;
    for (const Marking& m : part) ids << m.submitId;
    QVariantList keys = keyChunk(ids, 0, db.keysPerStatement());
    keys << today;
    RowReader& rows = db.read(sentTodaySql(db), keys);
    while (rows.next()) {
        const auto id = rows.wholeNumber(0);
        const auto patient = rows.wholeNumber(1);
        if (id && patient && isSendingCode(rows.text(2))) sent.emplace(*id, *patient);
    }
    rows.finish();
}

// One claim's sending entry: who answers for it, the patient, the sending
// code, the dentist and the claim.
struct SentEntry {
    qint64 responsible;
    qint64 patient;
    int code;
    qint64 dentist;
    qint64 submitId;
};

SentEntry sentEntryOf(const Marking& m)
{
    const int code = (*m.claim)[QStringLiteral("Submission type")] == QStringLiteral("0") ? 61 : 63;
    return {keyOf(*m.claim, "RespPersonID"), m.patient, code, keyOf(*m.claim, "Billing Dr Emp ID"), m.submitId};
}

void recordTheSendings(PracticeDatabase& db, const std::vector<const Marking*>& unrecorded, const QDate& today)
{
    if (unrecorded.empty()) return;
    const auto rows = qsizetype(unrecorded.size());
    QVariantList values;
    if (db.isSqlite()) {
        values << today << today;
        for (const Marking* m : unrecorded) {
            const SentEntry e = sentEntryOf(*m);
            values << e.responsible << e.patient << e.code << e.dentist << e.submitId;
        }
        db.read(sqliteSentEntriesSql(rows), values).finish();
        return;
    }
    for (const Marking* m : unrecorded) {
        const SentEntry e = sentEntryOf(*m);
        values << e.responsible << e.patient << today << today << e.code << e.dentist << e.dentist << e.dentist
               << e.submitId;
    }
    db.read(sentEntriesSql(rows), values).finish();
}

} // namespace

std::set<qint64> claimsMarkedSent(PracticeDatabase& db, const QList<qint64>& keys)
{
    std::set<qint64> marked;
    const QString sql = markedSentSql(db);
    for (qsizetype first = 0; first < keys.size(); first += db.keysPerStatement()) {
        RowReader& rows = db.read(sql, keyChunk(keys, first, db.keysPerStatement()));
        while (rows.next()) {
            const auto key = rows.wholeNumber(0);
            if (key && rows.text(1) == QStringLiteral("2")) marked.insert(*key);
        }
        rows.finish();
    }
    return marked;
}

void checkWriteBackKeys(const TextRecord& claim)
{
    if (claim[QStringLiteral("Submit ID")].isEmpty()) return;
    keyOf(claim, "Submit ID");
    keyOf(claim, "Patient person ID");
    if (!recordsTheSending(claim)) return;
    keyOf(claim, "RespPersonID");
    keyOf(claim, "Billing Dr Emp ID");
}

void markClaimsSent(PracticeDatabase& db, const std::vector<TextRecord>& claims, const QDate& today)
{
    std::vector<Marking> markings;
    for (const TextRecord& claim : claims)
        if (!claim[QStringLiteral("Submit ID")].isEmpty())
            markings.push_back({&claim, keyOf(claim, "Submit ID"), keyOf(claim, "Patient person ID")});

    SentEntries sent;
    const auto perPart = std::size_t(db.keysPerStatement());
    for (std::size_t first = 0; first < markings.size(); first += perPart) {
        const std::span<const Marking> part(markings.data() + first, std::min(perPart, markings.size() - first));
        updateStatuses(db, part);
        readSentEntries(db, part, today, sent);
        std::vector<const Marking*> unrecorded;
        for (const Marking& m : part)
            if (recordsTheSending(*m.claim) && sent.emplace(m.submitId, m.patient).second) unrecorded.push_back(&m);
        recordTheSendings(db, unrecorded, today);
    }
}

} // namespace qddata
