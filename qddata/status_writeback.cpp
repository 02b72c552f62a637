#include "status_writeback.h"

#include <set>
#include <span>

namespace qddata {

namespace {

// The write-back of a batch runs a few statements for many claims at once,
// at most this many claims a statement.
constexpr qsizetype kClaimsPerStatement = 100;

QString repeated(const QString& piece, qsizetype count, const QString& separator)
{
    QStringList pieces;
    for (qsizetype i = 0; i < count; ++i) pieces << piece;
    return pieces.join(separator);
}

QString claimStatusSql(qsizetype count)
{
    return QStringLiteral(R"(update "Ins Claim Info" set "Claim status" = 2 Where "Submit ID" in (%1))")
        .arg(repeated(QStringLiteral("?"), count, QStringLiteral(", ")));
}

QString ledgerStatusSql(qsizetype count)
{
    return QStringLiteral(R"(update "Ledger history" set "Insurance status" = 2 Where "Tx Code ID" > 99 And (%1))")
        .arg(repeated(QStringLiteral(R"(("Prim Submit ID" = ? And "Patient persion ID" = ?))"), count,
                      QStringLiteral(" Or ")));
}

// Either sending code counts: a claim re-sent on the same day gets no second entry.
QString sentTodaySql(qsizetype count)
{
    return QStringLiteral(R"(select "Prim Submit ID", "Patient Persion ID" from "Ledger History" )"
                          R"(Where (%1) AND ("Tx Code ID" = 61 OR "Tx Code ID" = 63) )"
                          R"(AND ("Entry date" = ?))")
        .arg(keyIn(QStringLiteral(R"("Prim Submit ID")"), count));
}

const QString kSentEntrySql = QStringLiteral(
    R"(insert into "Ledger history" ( "Respons Person ID", "Patient Persion ID", "Entry date", )"
    R"("Service date", "Tx Code ID", "Producer Employee ID", )"
    R"("Provider Employee ID", "AR Owner Employee ID", "Trans type", )"
    R"("Prim Submit ID") VALUES (?, ?, ?, ?, ?, ?, ?, ?, 8, ?))");

qint64 keyOf(const TextRecord& claim, const char* column)
{
    return wholeNumberKey(claim[QLatin1String(column)], QStringLiteral("\"%1\"").arg(QLatin1String(column)));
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
    QVariantList ids;
    QVariantList pairs;
    for (const Marking& m : part) {
        ids << m.submitId;
        pairs << m.submitId << m.patient;
    }
    db.run(claimStatusSql(part.size()), ids).finish();
    db.run(ledgerStatusSql(part.size()), pairs).finish();
}

void readSentEntries(PracticeDatabase& db, std::span<const Marking> part, const QString& isoDate, SentEntries& sent)
{
    QVariantList keys;
    for (const Marking& m : part) keys << m.submitId;
    keys << isoDate;
    QSqlQuery& query = db.run(sentTodaySql(part.size()), keys);
    while (query.next()) {
        const auto id = wholeNumber(readTextColumn(query.value(0)));
        const auto patient = wholeNumber(readTextColumn(query.value(1)));
        if (id && patient) sent.emplace(*id, *patient);
    }
    query.finish();
}

void recordTheSending(PracticeDatabase& db, const Marking& m, const QString& isoDate)
{
    const qint64 responsible = keyOf(*m.claim, "RespPersonID");
    const qint64 dentist = keyOf(*m.claim, "Billing Dr Emp ID");
    const int code = (*m.claim)[QStringLiteral("Submission type")] == QStringLiteral("0") ? 61 : 63;
    db.run(kSentEntrySql, {responsible, m.patient, isoDate, isoDate, code, dentist, dentist, dentist, m.submitId})
        .finish();
}

QString markedSentSql(qsizetype count)
{
    return QStringLiteral(R"(select "Submit ID" from "Ins Claim Info" Where "Claim status" = 2 And "Submit ID" in (%1))")
        .arg(repeated(QStringLiteral("?"), count, QStringLiteral(", ")));
}

} // namespace

std::set<qint64> claimsMarkedSent(PracticeDatabase& db, const QList<qint64>& keys)
{
    std::set<qint64> marked;
    for (qsizetype first = 0; first < keys.size(); first += kClaimsPerStatement) {
        const QList<qint64> part = keys.mid(first, kClaimsPerStatement);
        QVariantList bound;
        for (const qint64 key : part) bound << key;
        QSqlQuery& query = db.run(markedSentSql(part.size()), bound);
        while (query.next())
            if (const auto key = wholeNumber(readTextColumn(query.value(0)))) marked.insert(*key);
        query.finish();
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
    const QString isoDate = today.toString(Qt::ISODate);
    std::vector<Marking> markings;
    for (const TextRecord& claim : claims)
        if (!claim[QStringLiteral("Submit ID")].isEmpty())
            markings.push_back({&claim, keyOf(claim, "Submit ID"), keyOf(claim, "Patient person ID")});

    SentEntries sent;
    for (std::size_t first = 0; first < markings.size(); first += kClaimsPerStatement) {
        const std::span<const Marking> part(markings.data() + first,
                                            std::min<std::size_t>(kClaimsPerStatement, markings.size() - first));
        updateStatuses(db, part);
        readSentEntries(db, part, isoDate, sent);
        for (const Marking& m : part) {
            if (!recordsTheSending(*m.claim) || !sent.emplace(m.submitId, m.patient).second) continue;
            recordTheSending(db, m, isoDate);
        }
    }
}

} // namespace qddata
