#include "claim_queries.h"

#include <QSet>

namespace qddata {

namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The free-text columns the extractor reads. Nothing stops a database from
// holding far more in one of them than its width (100 KB in a middle
// initial); the driver would hand all of it over, in pieces, at a cost that
// grows with the square of its length. The statement asks for no more than
// a value can hold (the ODBC scalar function, which the driver translates).
const QSet<QString> kTextColumns{
    "Main Ins Pat ID", "Descript of work inj", "Descript of auto inj", "Reason for proth rpl", "Narrative",
    "Pre Authorization no", "Company Name", "Company Address 1", "Company Address 2", "Company City",
    "Company State", "Company ZIP", "Employer Name", "Employer City", "Employer State", "Employer ZIP", "Group Name",
    "SSN", "Ins form name", "Fed Tax ID#", "License #", "NatlProvID", "Address 1", "Address 2", "City", "State",
    "ZIP", "Phone", "Last name", "First name", "Mid init", "LegalName", "Address", "Home phone", "Work phone 1",
    "Work phone 2", "Daytime phone", "School name", "School City/State", "Medical Code", "Description",
    "Tooth number", "Tooth surfaces", "Quadrant"};

QString selected(const QString& table, const QString& column)
{
    const QString name = quoted(table) + QLatin1Char('.') + quoted(column);
    if (!kTextColumns.contains(column)) return name;
    return QStringLiteral("{fn SUBSTRING(%1, 1, %2)}").arg(name).arg(kValueCapacity);
}

// `"table"."a", "table"."b", ...`
QString columnList(const QString& table, const QStringList& columns)
{
    QStringList names;
    for (const QString& column : columns) names << selected(table, column);
    return names.join(QStringLiteral(", "));
}

QString selectFrom(const QString& table, const QStringList& columns, const QString& rest)
{
    return QStringLiteral("select %1 from %2 %3").arg(columnList(table, columns), quoted(table), rest);
}

// `(?, ?, ...)` for `count` keys.
QString keyList(qsizetype count)
{
    QString marks = QStringLiteral("(?");
    for (qsizetype i = 1; i < count; ++i) marks += QStringLiteral(", ?");
    return marks + QLatin1Char(')');
}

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

QString claimsSql(qsizetype count)
{
    return selectFrom(QStringLiteral("Ins Claim Info"), columns::insClaimInfo(),
                      QStringLiteral(R"(Where "submit ID" in %1)").arg(keyList(count)));
}

// The person key, then the record's columns. The patient's person columns
// come from the persons read for the insured (a patient is most often the
// insured too): the two together are the join of "Patient File" and
// "Person file".
QString patientsSql(qsizetype count)
{
    return selectFrom(QStringLiteral("Patient File"), QStringList{QStringLiteral("Person ID")} + columns::patientFile(),
                      QStringLiteral(R"(Where "Person ID" in %1)").arg(keyList(count)));
}

QString personsSql(qsizetype count)
{
    return selectFrom(QStringLiteral("Person File"), QStringList{QStringLiteral("Person ID")} + columns::mainInsured(),
                      QStringLiteral(R"(Where "Person ID" in %1)").arg(keyList(count)));
}

// The line's claim keys and patient, the code and description, then the
// line's own columns.
QString linesSql(bool fromPlan, qsizetype count)
{
    const QString table = fromPlan ? QStringLiteral("Tx Plan Details") : QStringLiteral("Ledger History");
    const QString patient = fromPlan ? QStringLiteral("NULL") : columnList(table, {QStringLiteral("Patient Persion ID")});
    return QStringLiteral(R"(select %1, %2, %3, %4 from %5 inner join "Tx Code Defs" on %5."Tx Code ID" = "Tx Code Defs"."Tx Code ID" )"
                          R"(Where ("Prim Submit ID" in %6 OR "Secd Submit ID" in %6))")
        .arg(columnList(table, {QStringLiteral("Prim Submit ID"), QStringLiteral("Secd Submit ID")}), patient,
             columnList(QStringLiteral("Tx Code Defs"), columns::codeDefinition()),
             columnList(table, fromPlan ? columns::treatmentPlanLine() : columns::ledgerLine()), quoted(table),
             keyList(count));
}

qint64 keyOf(const TextRecord& record, const QString& column)
{
    return wholeNumberKey(record[column], QStringLiteral("\"%1\"").arg(column));
}

QString textAt(const QSqlQuery& query, int column)
{
    return readTextColumn(query.value(column));
}

std::optional<qint64> numberAt(const QSqlQuery& query, int column)
{
    return wholeNumber(textAt(query, column));
}

// The code and description, then the line's own columns from `column` on
// (the ledger's with its service date first).
TreatmentLine lineFrom(const QSqlQuery& row, bool fromPlan, int column)
{
    TreatmentLine line;
    line.procedureCode = textAt(row, column++);
    line.description = textAt(row, column++);
    if (!fromPlan) line.serviceDate = textAt(row, column++);
    line.tooth = textAt(row, column++);
    line.surfaces = textAt(row, column++);
    line.quadrant = textAt(row, column++);
    line.fee = textAt(row, column);
    return line;
}

QVariantList bound(const QList<qint64>& keys, int times = 1)
{
    QVariantList values;
    for (int i = 0; i < times; ++i)
        for (qint64 key : keys) values << key;
    return values;
}

// The keys of `column` of those `records` where it is a whole number.
QList<qint64> keysOf(const std::map<qint64, TextRecord>& records, const QString& column,
                     bool (*wanted)(const TextRecord&) = nullptr)
{
    std::set<qint64> keys;
    for (const auto& [id, record] : records)
        if (const auto key = wholeNumber(record[column]); key && (!wanted || wanted(record))) keys.insert(*key);
    return QList<qint64>(keys.begin(), keys.end());
}

// The record stored under `key`, or every value empty when no row came.
void take(const std::map<qint64, TextRecord>& from, qint64 key, TextRecord& record)
{
    const auto found = from.find(key);
    if (found == from.end()) {
        record.clear();
        return;
    }
    for (const QString& column : record.columns()) record.set(column, found->second[column]);
}

} // namespace

void ClaimReader::lookUp(const QString& sql, const QVariantList& keys, TextRecord& record)
{
    record.fillFromLastRow(db_.run(sql, keys));
}

void ClaimReader::lookUpShared(const QString& sql, const QVariantList& keys, TextRecord& record)
{
    // The statements are constants: their address names them.
    QString key = QString::number(quintptr(&sql), 16);
    for (const QVariant& value : keys) key += QLatin1Char(' ') + value.toString();
    const auto found = shared_.find(key);
    if (found != shared_.end()) {
        record = found->second;
        return;
    }
    lookUp(sql, keys, record);
    shared_.emplace(key, record);
}

void ClaimReader::readClaimRows(const QList<qint64>& submitIds)
{
    QSqlQuery& query = db_.run(claimsSql(submitIds.size()), bound(submitIds));
    TextRecord row(columns::insClaimInfo());
    // Several rows of one claim: the last one stands.
    while (query.next()) {
        row.fillFrom(query);
        if (const auto id = wholeNumber(row[QStringLiteral("Submit ID")])) claims_.insert_or_assign(*id, row);
    }
    query.finish();
}

void ClaimReader::readPersons(const QString& sql, const QList<qint64>& keys, const QStringList& columns,
                              std::map<qint64, TextRecord>& into)
{
    if (keys.isEmpty()) return;
    QSqlQuery& query = db_.run(sql, bound(keys));
    TextRecord row(columns);
    while (query.next()) {
        row.fillFrom(query, 1);
        if (const auto key = numberAt(query, 0)) into.insert_or_assign(*key, row);
    }
    query.finish();
}

void ClaimReader::readLines(bool fromPlan, const QList<qint64>& submitIds, LineRows& into)
{
    if (submitIds.isEmpty()) return;
    QSqlQuery& query = db_.run(linesSql(fromPlan, submitIds.size()), bound(submitIds, 2));
    while (query.next()) {
        const LineRow row{numberAt(query, 0), numberAt(query, 1), numberAt(query, 2), lineFrom(query, fromPlan, 3)};
        const std::size_t index = into.rows.size();
        into.rows.push_back(row);
        if (row.primSubmitId) into.bySubmitId[*row.primSubmitId].push_back(index);
        if (row.secdSubmitId && row.secdSubmitId != row.primSubmitId)
            into.bySubmitId[*row.secdSubmitId].push_back(index);
    }
    query.finish();
}

void ClaimReader::readAhead(const QList<qint64>& submitIds)
{
    readAheadIds_ = std::set<qint64>(submitIds.begin(), submitIds.end());
    claims_.clear();
    patients_.clear();
    persons_.clear();
    ledgerLines_ = {};
    planLines_ = {};
    if (submitIds.isEmpty()) return;

    readClaimRows(submitIds);
    const QList<qint64> patientKeys = keysOf(claims_, QStringLiteral("Patient person ID"));
    readPersons(patientsSql(patientKeys.size()), patientKeys, columns::patientFile(), patients_);
    std::set<qint64> persons(patientKeys.begin(), patientKeys.end());
    for (const QString& column : {QStringLiteral("Main ins person ID"), QStringLiteral("Second Ins person ID")})
        for (qint64 key : keysOf(claims_, column)) persons.insert(key);
    const QList<qint64> personKeys(persons.begin(), persons.end());
    readPersons(personsSql(personKeys.size()), personKeys, columns::mainInsured(), persons_);
    const auto isPlan = [](const TextRecord& claim) {
        return claim[QStringLiteral("Submission type")] == QStringLiteral("2");
    };
    const auto isLedger = [](const TextRecord& claim) {
        return claim[QStringLiteral("Submission type")] != QStringLiteral("2");
    };
    readLines(false, keysOf(claims_, QStringLiteral("Submit ID"), isLedger), ledgerLines_);
    readLines(true, keysOf(claims_, QStringLiteral("Submit ID"), isPlan), planLines_);
}

// The claim's lines in the order the data source gave them, the first 25
// (ledger lines only of the claim's patient).
void ClaimReader::takeLines(const LineRows& from, qint64 submitId, std::optional<qint64> patient, ClaimData& data) const
{
    data.lines.fill(TreatmentLine{});
    const auto found = from.bySubmitId.find(submitId);
    if (found == from.bySubmitId.end()) return;
    std::size_t slot = 0;
    for (std::size_t index : found->second) {
        if (slot == data.lines.size()) break;
        const LineRow& row = from.rows[index];
        if (patient && row.patient != patient) continue;
        data.lines[slot++] = row.line;
    }
}

// A patient is a row of "Patient File" joined with its row of "Person file":
// without either there is no patient row.
void ClaimReader::takePatient(qint64 person, TextRecord& patient) const
{
    patient.clear();
    const auto file = patients_.find(person);
    const auto name = persons_.find(person);
    if (file == patients_.end() || name == persons_.end()) return;
    for (const QString& column : columns::patientPerson()) patient.set(column, name->second[column]);
    for (const QString& column : columns::patientFile()) patient.set(column, file->second[column]);
}

ClaimData ClaimReader::load(qint64 submitId)
{
    if (!readAheadIds_.count(submitId)) readAhead({submitId});
    ClaimData data;
    take(claims_, submitId, data.claim);
    const qint64 carrier = keyOf(data.claim, QStringLiteral("Main Ins Co ID"));
    lookUpShared(kCarrierSql, {carrier}, data.carrier);
    lookUpShared(kPlanSql, {keyOf(data.claim, QStringLiteral("Main Ins Plan ID")), carrier}, data.plan);
    lookUpShared(kDentistSql, {keyOf(data.claim, QStringLiteral("Billing Dr Emp ID"))}, data.dentist);
    if (!practice_) {
        practice_.emplace(columns::practiceInfo());
        lookUp(kPracticeSql, {}, *practice_);
    }
    data.practice = *practice_;

    takePatient(keyOf(data.claim, QStringLiteral("Patient person ID")), data.patient);
    take(persons_, keyOf(data.claim, QStringLiteral("Main ins person ID")), data.insured);
    if (data.hasSecondInsured())
        take(persons_, keyOf(data.claim, QStringLiteral("Second Ins person ID")), data.secondInsured);

    const qint64 claimId = keyOf(data.claim, QStringLiteral("Submit ID"));
    if (data.isPreEstimate())
        takeLines(planLines_, claimId, std::nullopt, data);
    else
        takeLines(ledgerLines_, claimId, keyOf(data.claim, QStringLiteral("Patient person ID")), data);

    if (data.hasSecondInsured()) {
        const qint64 secondCarrier = keyOf(data.claim, QStringLiteral("Second Ins co ID"));
        lookUpShared(kSecondCarrierSql, {secondCarrier}, data.secondCarrier);
        lookUpShared(kSecondPlanSql, {keyOf(data.claim, QStringLiteral("Second Ins Plan ID")), secondCarrier},
                     data.secondPlan);
    }
    return data;
}

} // namespace qddata
