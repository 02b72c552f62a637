#include "status_writeback.h"

namespace qddata {

namespace {

const QString kClaimStatusSql =
    QStringLiteral(R"(update "Ins Claim Info" set "Claim status" = 2 Where "Submit ID" = ?)");
const QString kLedgerStatusSql = QStringLiteral(
    R"(update "Ledger history" set "Insurance status" = 2 Where "Prim Submit ID" = ? And "Patient persion ID" = ? And "Tx Code ID" > 99)");
// Either sending code counts: a claim re-sent on the same day gets no second entry.
const QString kSentTodaySql = QStringLiteral(
    R"(select "Tx Code ID" from "Ledger History" Where (("Prim Submit ID" = ?) AND ("Tx Code ID" = 61 OR "Tx Code ID" = 63) )"
    R"(AND ("Patient Persion ID" = ?) AND ("Entry date" = ?)))");
const QString kSentEntrySql = QStringLiteral(
    R"(insert into "Ledger history" ( "Respons Person ID", "Patient Persion ID", "Entry date", )"
    R"("Service date", "Tx Code ID", "Producer Employee ID", )"
    R"("Provider Employee ID", "AR Owner Employee ID", "Trans type", )"
    R"("Prim Submit ID") VALUES (?, ?, ?, ?, ?, ?, ?, ?, 8, ?))");

qint64 keyOf(const TextRecord& claim, const char* column)
{
    return wholeNumberKey(claim[QLatin1String(column)], QStringLiteral("\"%1\"").arg(QLatin1String(column)));
}

bool sentEntryExists(PracticeDatabase& db, qint64 submitId, qint64 patient, const QString& isoDate)
{
    QSqlQuery& query = db.run(kSentTodaySql, {submitId, patient, isoDate});
    const bool found = query.next();
    query.finish();
    return found;
}

bool recordsTheSending(const TextRecord& claim)
{
    return claim[QStringLiteral("Submission type")] != QStringLiteral("2");
}

void writeStatus(PracticeDatabase& db, const TextRecord& claim, const QString& isoDate)
{
    if (claim[QStringLiteral("Submit ID")].isEmpty()) return;
    const qint64 submitId = keyOf(claim, "Submit ID");
    const qint64 patient = keyOf(claim, "Patient person ID");
    db.run(kClaimStatusSql, {submitId}).finish();
    db.run(kLedgerStatusSql, {submitId, patient}).finish();
    if (!recordsTheSending(claim) || sentEntryExists(db, submitId, patient, isoDate)) return;

    const qint64 responsible = keyOf(claim, "RespPersonID");
    const qint64 dentist = keyOf(claim, "Billing Dr Emp ID");
    const int code = claim[QStringLiteral("Submission type")] == QStringLiteral("0") ? 61 : 63;
    db.run(kSentEntrySql, {responsible, patient, isoDate, isoDate, code, dentist, dentist, dentist, submitId}).finish();
}

} // namespace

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
    for (const TextRecord& claim : claims) writeStatus(db, claim, isoDate);
}

} // namespace qddata
