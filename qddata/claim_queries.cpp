#include "claim_queries.h"

namespace qddata {

namespace {

const QString kClaimSql = QStringLiteral(R"(select * from "Ins Claim Info" Where "submit ID" = ?)");
const QString kCarrierSql = QStringLiteral(R"(select * from "Ins Co Info" Where "Insurance Co ID" = ?)");
const QString kPlanSql = QStringLiteral(R"(select * from "Ins Plan Info" Where "Ins Plan ID" = ? and "Ins Co ID" = ?)");
const QString kDentistSql = QStringLiteral(R"(select * from "Employee List" Where "Employee ID" = ?)");
const QString kPracticeSql = QStringLiteral(R"(select * from "Practice Info" Where Name is not null)");
const QString kPatientSql = QStringLiteral(
    R"(SELECT * FROM "Patient File" INNER JOIN "Person file" ON "Patient File"."Person ID" = "Person file"."Person ID" )"
    R"(WHERE "Patient File"."Person ID" = ?)");
const QString kPersonSql = QStringLiteral(R"(select * from "Person File" Where "Person ID" = ?)");
const QString kLedgerLinesSql = QStringLiteral(
    R"(select * from "Ledger History" inner join "Tx Code Defs" on "Ledger History"."Tx Code ID" = "Tx Code Defs"."Tx Code ID" )"
    R"(Where ("Prim Submit ID" = ? OR "Secd Submit ID" = ?) AND "Patient Persion ID" = ?)");
const QString kPlanLinesSql = QStringLiteral(
    R"(select * from "Tx Plan Details" inner join "Tx Code Defs" on "Tx Plan Details"."Tx Code ID" = "Tx Code Defs"."Tx Code ID" )"
    R"(Where ("Prim Submit ID" = ? OR "Secd Submit ID" = ?))");

qint64 keyOf(const TextRecord& record, const QString& column)
{
    return wholeNumberKey(record[column], QStringLiteral("\"%1\"").arg(column));
}

void lookUp(PracticeDatabase& db, const QString& sql, const QVariantList& keys, TextRecord& record)
{
    record.fillFromLastRow(db.run(sql, keys));
}

TreatmentLine lineFrom(const TextRecord& row, const QString& feeColumn)
{
    return {row["Medical Code"], row["Service date"], row["Description"], row["Tooth number"],
            row["Tooth surfaces"], row["Quadrant"], row[feeColumn]};
}

} // namespace

void queryClaimAndProviders(PracticeDatabase& db, qint64 submitId, ClaimData& data)
{
    lookUp(db, kClaimSql, {submitId}, data.claim);
    const qint64 carrier = keyOf(data.claim, QStringLiteral("Main Ins Co ID"));
    lookUp(db, kCarrierSql, {carrier}, data.carrier);
    lookUp(db, kPlanSql, {keyOf(data.claim, QStringLiteral("Main Ins Plan ID")), carrier}, data.plan);
    lookUp(db, kDentistSql, {keyOf(data.claim, QStringLiteral("Billing Dr Emp ID"))}, data.dentist);
    lookUp(db, kPracticeSql, {}, data.practice);
}

void queryPatient(PracticeDatabase& db, ClaimData& data)
{
    lookUp(db, kPatientSql, {keyOf(data.claim, QStringLiteral("Patient person ID"))}, data.patient);
}

void queryInsured(PracticeDatabase& db, ClaimData& data)
{
    lookUp(db, kPersonSql, {keyOf(data.claim, QStringLiteral("Main ins person ID"))}, data.insured);
    if (data.hasSecondInsured())
        lookUp(db, kPersonSql, {keyOf(data.claim, QStringLiteral("Second Ins person ID"))}, data.secondInsured);
}

void queryTreatmentLines(PracticeDatabase& db, ClaimData& data)
{
    data.lines.fill(TreatmentLine{});
    const qint64 submitId = keyOf(data.claim, QStringLiteral("Submit ID"));
    const bool fromPlan = data.isPreEstimate();
    TextRecord row(fromPlan ? columns::treatmentPlanLine() : columns::ledgerLine());
    QSqlQuery& query = fromPlan
                           ? db.run(kPlanLinesSql, {submitId, submitId})
                           : db.run(kLedgerLinesSql, {submitId, submitId, keyOf(data.claim, QStringLiteral("Patient person ID"))});
    for (auto& line : data.lines) {
        if (!query.next()) break;
        row.fillFrom(query);
        line = lineFrom(row, fromPlan ? QStringLiteral("Amount") : QStringLiteral("Total amount"));
    }
    query.finish();
}

void querySecondCoverage(PracticeDatabase& db, ClaimData& data)
{
    if (!data.hasSecondInsured()) return;
    const qint64 carrier = keyOf(data.claim, QStringLiteral("Second Ins co ID"));
    lookUp(db, kCarrierSql, {carrier}, data.secondCarrier);
    lookUp(db, kPlanSql, {keyOf(data.claim, QStringLiteral("Second Ins Plan ID")), carrier}, data.secondPlan);
}

ClaimData loadClaim(PracticeDatabase& db, qint64 submitId)
{
    ClaimData data;
    queryClaimAndProviders(db, submitId, data);
    queryPatient(db, data);
    queryInsured(db, data);
    queryTreatmentLines(db, data);
    querySecondCoverage(db, data);
    return data;
}

} // namespace qddata
