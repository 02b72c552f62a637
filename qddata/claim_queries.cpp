#include "claim_queries.h"

namespace qddata {

namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// `"table"."a", "table"."b", ...`
QString columnList(const QString& table, const QStringList& columns)
{
    QStringList names;
    for (const QString& column : columns) names << quoted(table) + QLatin1Char('.') + quoted(column);
    return names.join(QStringLiteral(", "));
}

QString selectFrom(const QString& table, const QStringList& columns, const QString& rest)
{
    return QStringLiteral("select %1 from %2 %3").arg(columnList(table, columns), quoted(table), rest);
}

const QString kClaimSql =
    selectFrom(QStringLiteral("Ins Claim Info"), columns::insClaimInfo(), QStringLiteral(R"(Where "submit ID" = ?)"));
const QString kCarrierWhere = QStringLiteral(R"(Where "Insurance Co ID" = ?)");
const QString kCarrierSql = selectFrom(QStringLiteral("Ins Co Info"), columns::insCoInfo(), kCarrierWhere);
const QString kSecondCarrierSql = selectFrom(QStringLiteral("Ins Co Info"), columns::secondInsCoInfo(), kCarrierWhere);
const QString kPlanWhere = QStringLiteral(R"(Where "Ins Plan ID" = ? and "Ins Co ID" = ?)");
const QString kPlanSql = selectFrom(QStringLiteral("Ins Plan Info"), columns::insPlanInfo(), kPlanWhere);
const QString kSecondPlanSql = selectFrom(QStringLiteral("Ins Plan Info"), columns::secondInsPlanInfo(), kPlanWhere);
const QString kDentistSql =
    selectFrom(QStringLiteral("Employee List"), columns::employeeInfo(), QStringLiteral(R"(Where "Employee ID" = ?)"));
const QString kPracticeSql =
    selectFrom(QStringLiteral("Practice Info"), columns::practiceInfo(), QStringLiteral("Where Name is not null"));
const QString kPatientSql =
    QStringLiteral(R"(SELECT %1, %2 FROM "Patient File" INNER JOIN "Person file" )"
                   R"(ON "Patient File"."Person ID" = "Person file"."Person ID" WHERE "Patient File"."Person ID" = ?)")
        .arg(columnList(QStringLiteral("Person file"), columns::patientPerson()),
             columnList(QStringLiteral("Patient File"), columns::patientFile()));
const QString kInsuredWhere = QStringLiteral(R"(Where "Person ID" = ?)");
const QString kInsuredSql = selectFrom(QStringLiteral("Person File"), columns::mainInsured(), kInsuredWhere);
const QString kSecondInsuredSql = selectFrom(QStringLiteral("Person File"), columns::secondInsured(), kInsuredWhere);

QString linesSql(const QString& table, const QStringList& lineColumns, const QString& condition)
{
    return QStringLiteral(R"(select %1, %2 from %3 inner join "Tx Code Defs" on %3."Tx Code ID" = "Tx Code Defs"."Tx Code ID" )"
                          R"(Where %4)")
        .arg(columnList(QStringLiteral("Tx Code Defs"), columns::codeDefinition()), columnList(table, lineColumns),
             quoted(table), condition);
}

const QString kLedgerLinesSql =
    linesSql(QStringLiteral("Ledger History"), columns::ledgerLine(),
             QStringLiteral(R"(("Prim Submit ID" = ? OR "Secd Submit ID" = ?) AND "Patient Persion ID" = ?)"));
const QString kPlanLinesSql = linesSql(QStringLiteral("Tx Plan Details"), columns::treatmentPlanLine(),
                                       QStringLiteral(R"(("Prim Submit ID" = ? OR "Secd Submit ID" = ?))"));

qint64 keyOf(const TextRecord& record, const QString& column)
{
    return wholeNumberKey(record[column], QStringLiteral("\"%1\"").arg(column));
}

QString textAt(const QSqlQuery& query, int column)
{
    return readTextColumn(query.value(column));
}

// A row of the line statements: code and description, then the line's own
// columns (the ledger's with its service date first).
TreatmentLine lineFrom(const QSqlQuery& row, bool fromPlan)
{
    TreatmentLine line;
    line.procedureCode = textAt(row, 0);
    line.description = textAt(row, 1);
    int column = 2;
    if (!fromPlan) line.serviceDate = textAt(row, column++);
    line.tooth = textAt(row, column++);
    line.surfaces = textAt(row, column++);
    line.quadrant = textAt(row, column++);
    line.fee = textAt(row, column);
    return line;
}

} // namespace

void ClaimReader::lookUp(const QString& sql, const QVariantList& keys, TextRecord& record)
{
    record.fillFromLastRow(db_.run(sql, keys));
}

void ClaimReader::lookUpShared(const QString& sql, const QVariantList& keys, TextRecord& record)
{
    QString key = sql;
    for (const QVariant& value : keys) key += QLatin1Char('\n') + value.toString();
    const auto found = shared_.find(key);
    if (found != shared_.end()) {
        record = found->second;
        return;
    }
    lookUp(sql, keys, record);
    shared_.emplace(key, record);
}

void ClaimReader::queryClaimAndProviders(qint64 submitId, ClaimData& data)
{
    lookUp(kClaimSql, {submitId}, data.claim);
    const qint64 carrier = keyOf(data.claim, QStringLiteral("Main Ins Co ID"));
    lookUpShared(kCarrierSql, {carrier}, data.carrier);
    lookUpShared(kPlanSql, {keyOf(data.claim, QStringLiteral("Main Ins Plan ID")), carrier}, data.plan);
    lookUpShared(kDentistSql, {keyOf(data.claim, QStringLiteral("Billing Dr Emp ID"))}, data.dentist);
    if (!practice_) {
        practice_.emplace(columns::practiceInfo());
        lookUp(kPracticeSql, {}, *practice_);
    }
    data.practice = *practice_;
}

void ClaimReader::queryPatient(ClaimData& data)
{
    lookUp(kPatientSql, {keyOf(data.claim, QStringLiteral("Patient person ID"))}, data.patient);
}

void ClaimReader::queryInsured(ClaimData& data)
{
    lookUp(kInsuredSql, {keyOf(data.claim, QStringLiteral("Main ins person ID"))}, data.insured);
    if (data.hasSecondInsured())
        lookUp(kSecondInsuredSql, {keyOf(data.claim, QStringLiteral("Second Ins person ID"))}, data.secondInsured);
}

void ClaimReader::queryTreatmentLines(ClaimData& data)
{
    data.lines.fill(TreatmentLine{});
    const qint64 submitId = keyOf(data.claim, QStringLiteral("Submit ID"));
    const bool fromPlan = data.isPreEstimate();
    QSqlQuery& query =
        fromPlan ? db_.run(kPlanLinesSql, {submitId, submitId})
                 : db_.run(kLedgerLinesSql, {submitId, submitId, keyOf(data.claim, QStringLiteral("Patient person ID"))});
    for (auto& line : data.lines) {
        if (!query.next()) break;
        line = lineFrom(query, fromPlan);
    }
    query.finish();
}

void ClaimReader::querySecondCoverage(ClaimData& data)
{
    if (!data.hasSecondInsured()) return;
    const qint64 carrier = keyOf(data.claim, QStringLiteral("Second Ins co ID"));
    lookUpShared(kSecondCarrierSql, {carrier}, data.secondCarrier);
    lookUpShared(kSecondPlanSql, {keyOf(data.claim, QStringLiteral("Second Ins Plan ID")), carrier}, data.secondPlan);
}

ClaimData ClaimReader::load(qint64 submitId)
{
    ClaimData data;
    queryClaimAndProviders(submitId, data);
    queryPatient(data);
    queryInsured(data);
    queryTreatmentLines(data);
    querySecondCoverage(data);
    return data;
}

} // namespace qddata
