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

// The whole-number keys the extractor reads: each is read at its full width.
const QSet<QString> kKeyColumns{
    "Submit ID", "Patient person ID", "RespPersonID", "Main ins person ID", "Main Ins Co ID", "Main Ins Plan ID",
    "Billing Dr Emp ID", "Second Ins person ID", "Second Ins co ID", "Second Ins Plan ID", "Insurance Co ID",
    "Ins Plan ID", "Ins Co ID", "Employee ID", "Person ID", "Prim Submit ID", "Secd Submit ID",
    "Patient Persion ID"};

QString selected(const PracticeDatabase& db, const QString& table, const QString& column)
{
    const QString name = quoted(table) + QLatin1Char('.') + quoted(column);
    if (kKeyColumns.contains(column)) return db.fullWidth(name);
    if (!kTextColumns.contains(column)) return name;
    return QStringLiteral("{fn SUBSTRING(%1, 1, %2)}").arg(name).arg(kValueCapacity);
}

// `"table"."a", "table"."b", ...`
QString columnList(const PracticeDatabase& db, const QString& table, const QStringList& columns)
{
    QStringList names;
    for (const QString& column : columns) names << selected(db, table, column);
    return names.join(QStringLiteral(", "));
}

QString selectFrom(const PracticeDatabase& db, const QString& table, const QStringList& columns, const QString& rest)
{
    return QStringLiteral("select %1 from %2 %3").arg(columnList(db, table, columns), quoted(table), rest);
}

// The rows of `table` whose `keyColumn` is one of a key list: the key, then
// `columns`. Rows come in the table's entry order where the engine keeps
// one, so that where one key has several rows the last one stands, as it
// does for a statement that looks up that key alone.
QString byKeySql(PracticeDatabase& db, const QString& table, const QString& keyColumn, const QStringList& columns,
                 qsizetype keysPerStatement)
{
    return selectFrom(db, table, QStringList{keyColumn} + columns,
                      QStringLiteral("Where ") + db.keyIn(quoted(keyColumn), keysPerStatement)
                          + db.byEntry(quoted(table)));
}

QString practiceSql(const PracticeDatabase& db)
{
    return selectFrom(db, QStringLiteral("Practice Info"), columns::practiceInfo(),
                      QStringLiteral(R"(Where "Name" is not null)"));
}

// The plan's company key, then its columns.
QStringList planColumns()
{
    return QStringList{QStringLiteral("Ins Co ID")} + columns::insPlanInfo();
}

// What orders a line: its entry, then its code row; a constant where the
// engine keeps no such order.
QString orderColumn(const QString& order)
{
    return order.isEmpty() ? QStringLiteral("0") : order;
}

// One branch of the line statement: the entry and code orders, the line's
// claim keys and patient, the code and description, then the line's own
// columns; `condition` picks the rows.
QString lineBranchSql(PracticeDatabase& db, bool fromPlan, const QString& condition)
{
    const QString table = fromPlan ? QStringLiteral("Tx Plan Details") : QStringLiteral("Ledger History");
    const QString codes = QStringLiteral("Tx Code Defs");
    const QString patient =
        fromPlan ? QStringLiteral("NULL") : columnList(db, table, {QStringLiteral("Patient Persion ID")});
    return QStringLiteral(R"(select %1, %2, %3, %4, %5, %6 from %7 inner join %8 on %7."Tx Code ID" = %8."Tx Code ID" Where %9)")
        .arg(orderColumn(db.entryOrder(quoted(table))), orderColumn(db.entryOrder(quoted(codes))),
             columnList(db, table, {QStringLiteral("Prim Submit ID"), QStringLiteral("Secd Submit ID")}), patient,
             columnList(db, codes, columns::codeDefinition()),
             columnList(db, table, fromPlan ? columns::treatmentPlanLine() : columns::ledgerLine()), quoted(table),
             quoted(codes), condition);
}

// The lines of a key list of claims. One branch per key column, so that
// each can be found through that column's index (a statement that tests
// both columns at once is planned as a pass over the whole table once the
// database has statistics); the second branch leaves out the rows the first
// one gave. The lines come in the order of their entries where the engine
// keeps one, the order a read of one claim gives.
QString linesSql(PracticeDatabase& db, bool fromPlan)
{
    const QString primary = db.keyIn(QStringLiteral(R"("Prim Submit ID")"));
    const QString table = quoted(fromPlan ? QStringLiteral("Tx Plan Details") : QStringLiteral("Ledger History"));
    const bool ordered = !db.entryOrder(table).isEmpty() || !db.entryOrder(quoted(QStringLiteral("Tx Code Defs"))).isEmpty();
    return lineBranchSql(db, fromPlan, primary) + QStringLiteral(" union all ")
           + lineBranchSql(db, fromPlan, QStringLiteral(R"(%1 and ("Prim Submit ID" is null or not %2))")
                                             .arg(db.keyIn(QStringLiteral(R"("Secd Submit ID")")), primary))
           + (ordered ? QStringLiteral(" order by 1, 2") : QString());
}

qint64 keyOf(const TextRecord& record, const QString& column)
{
    return wholeNumberKey(record[column], column);
}

QString textAt(const RowReader& rows, int column)
{
    return rows.text(column);
}

std::optional<qint64> numberAt(const RowReader& query, int column)
{
    return query.wholeNumber(column);
}

// The code and description, then the line's own columns from `column` on
// (the ledger's with its service date first).
TreatmentLine lineFrom(const RowReader& row, bool fromPlan, int column)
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

// The keys in `columns` of those `records` where they are whole numbers.
QList<qint64> keysOf(const std::map<qint64, TextRecord>& records, const QStringList& columns,
                     bool (*wanted)(const TextRecord&) = nullptr)
{
    std::set<qint64> keys;
    for (const auto& [id, record] : records)
        for (const QString& column : columns)
            if (const auto key = wholeNumber(record[column]); key && (!wanted || wanted(record))) keys.insert(*key);
    return QList<qint64>(keys.begin(), keys.end());
}

// The record stored under `key`, or every value empty when no row came.
template <class Key>
void take(const std::map<Key, TextRecord>& from, const Key& key, TextRecord& record)
{
    const auto found = from.find(key);
    if (found == from.end()) {
        record.clear();
        return;
    }
    record.copyValuesFrom(found->second);
}

// The key chunks of a statement with `lists` key lists, each bound to the
// same keys: one run per `keysPerStatement` keys.
std::vector<QVariantList> chunksOf(const QList<qint64>& keys, qsizetype keysPerStatement, int lists = 1)
{
    std::vector<QVariantList> chunks;
    for (qsizetype first = 0; first < keys.size(); first += keysPerStatement) {
        const QVariantList chunk = keyChunk(keys, first, keysPerStatement);
        QVariantList bound;
        for (int i = 0; i < lists; ++i) bound << chunk;
        chunks.push_back(bound);
    }
    return chunks;
}

// Those of `keys` not in `asked`.
QList<qint64> notAsked(const QList<qint64>& keys, const std::set<qint64>& asked)
{
    QList<qint64> fresh;
    for (qint64 key : keys)
        if (!asked.count(key)) fresh << key;
    return fresh;
}

} // namespace

// The statement's text is made once per request: made anew for every
// stretch of claims it cost as much as a part of the reading.
const QString& ClaimReader::statement(const QString& name, const std::function<QString()>& make)
{
    auto found = statements_.find(name);
    if (found == statements_.end()) found = statements_.emplace(name, make()).first;
    return found->second;
}

std::set<qint64> ClaimReader::readClaimRows(const QList<qint64>& submitIds, std::map<qint64, TextRecord>& into)
{
    // The claim's status, then its columns.
    const QString& sql = statement(QStringLiteral("claims"), [&] {
        return selectFrom(db_, QStringLiteral("Ins Claim Info"),
                          QStringList{QStringLiteral("Claim status")} + columns::insClaimInfo(),
                          QStringLiteral("Where ") + db_.keyIn(QStringLiteral(R"("Submit ID")"))
                              + db_.byEntry(QStringLiteral(R"("Ins Claim Info")")));
    });
    std::set<qint64> markedSent;
    for (const QVariantList& keys : chunksOf(submitIds, db_.keysPerStatement())) {
        RowReader& query = db_.read(sql, keys);
        // Several rows of one claim: the last one stands.
        while (query.next()) {
            // The claim's key is its first column.
            const auto id = query.wholeNumber(1);
            if (!id) continue;
            into.try_emplace(*id, columns::insClaimInfo()).first->second.fillFrom(query, 1);
            if (textAt(query, 0) == QStringLiteral("2")) markedSent.insert(*id);
        }
        query.finish();
    }
    return markedSent;
}

void ClaimReader::readByKey(const QString& table, const QString& keyColumn, const QStringList& columns,
                            const QList<qint64>& keys, std::map<qint64, TextRecord>& into, int listsPerStatement)
{
    const qsizetype keysPerStatement = listsPerStatement * db_.keysPerStatement();
    const QString& sql = statement(table, [&] { return byKeySql(db_, table, keyColumn, columns, keysPerStatement); });
    for (const QVariantList& chunk : chunksOf(keys, keysPerStatement)) {
        RowReader& query = db_.read(sql, chunk);
        while (query.next()) {
            if (const auto key = numberAt(query, 0)) into.try_emplace(*key, columns).first->second.fillFrom(query, 1);
        }
        query.finish();
    }
}

void ClaimReader::readPlans(const QList<qint64>& planIds)
{
    const QString& sql = statement(QStringLiteral("Ins Plan Info"), [&] {
        return byKeySql(db_, QStringLiteral("Ins Plan Info"), QStringLiteral("Ins Plan ID"), planColumns(),
                        db_.keysPerStatement());
    });
    for (const QVariantList& chunk : chunksOf(planIds, db_.keysPerStatement())) {
        RowReader& query = db_.read(sql, chunk);
        while (query.next()) {
            const auto plan = numberAt(query, 0);
            const auto company = numberAt(query, 1);
            if (plan && company)
                plans_.try_emplace({*plan, *company}, columns::insPlanInfo()).first->second.fillFrom(query, 2);
        }
        query.finish();
    }
}

void ClaimReader::readLines(bool fromPlan, const QList<qint64>& submitIds, LineRows& into)
{
    const QString& sql = statement(fromPlan ? QStringLiteral("plan lines") : QStringLiteral("ledger lines"),
                                   [&] { return linesSql(db_, fromPlan); });
    for (const QVariantList& chunk : chunksOf(submitIds, db_.keysPerStatement(), 3)) {
        RowReader& query = db_.read(sql, chunk);
        while (query.next()) {
            const LineRow row{numberAt(query, 2), numberAt(query, 3), numberAt(query, 4),
                              lineFrom(query, fromPlan, 5)};
            const std::size_t index = into.rows.size();
            into.rows.push_back(row);
            if (row.primSubmitId) into.bySubmitId[*row.primSubmitId].push_back(index);
            if (row.secdSubmitId && row.secdSubmitId != row.primSubmitId)
                into.bySubmitId[*row.secdSubmitId].push_back(index);
        }
        query.finish();
    }
}

void ClaimReader::readSharedRows(ClaimStretch& stretch)
{
    const auto& claims = stretch.claims;
    const QList<qint64> carriers = notAsked(
        keysOf(claims, {QStringLiteral("Main Ins Co ID"), QStringLiteral("Second Ins co ID")}), carriersAsked_);
    readByKey(QStringLiteral("Ins Co Info"), QStringLiteral("Insurance Co ID"), columns::insCoInfo(), carriers,
              carriers_);
    carriersAsked_.insert(carriers.begin(), carriers.end());
    const QList<qint64> plans =
        notAsked(keysOf(claims, {QStringLiteral("Main Ins Plan ID"), QStringLiteral("Second Ins Plan ID")}), plansAsked_);
    readPlans(plans);
    plansAsked_.insert(plans.begin(), plans.end());
    const QList<qint64> dentists = notAsked(keysOf(claims, {QStringLiteral("Billing Dr Emp ID")}), dentistsAsked_);
    readByKey(QStringLiteral("Employee List"), QStringLiteral("Employee ID"), columns::employeeInfo(), dentists,
              dentists_);
    dentistsAsked_.insert(dentists.begin(), dentists.end());

    const auto copy = [](const auto& from, const auto& key, auto& into) {
        if (const auto found = from.find(key); found != from.end()) into.insert(*found);
    };
    const auto keyIn = [](const TextRecord& claim, const char* column) {
        return wholeNumber(claim[QLatin1String(column)]);
    };
    for (const auto& [id, claim] : claims) {
        const auto carrier = keyIn(claim, "Main Ins Co ID");
        const auto secondCarrier = keyIn(claim, "Second Ins co ID");
        const auto plan = keyIn(claim, "Main Ins Plan ID");
        const auto secondPlan = keyIn(claim, "Second Ins Plan ID");
        const auto dentist = keyIn(claim, "Billing Dr Emp ID");
        if (carrier) copy(carriers_, *carrier, stretch.carriers);
        if (secondCarrier) copy(carriers_, *secondCarrier, stretch.carriers);
        if (plan && carrier) copy(plans_, std::pair{*plan, *carrier}, stretch.plans);
        if (secondPlan && secondCarrier) copy(plans_, std::pair{*secondPlan, *secondCarrier}, stretch.plans);
        if (dentist) copy(dentists_, *dentist, stretch.dentists);
    }
}

ClaimStretch ClaimReader::readStretch(const QList<qint64>& submitIds)
{
    ClaimStretch stretch;
    QList<qint64> ids;
    for (qint64 id : submitIds)
        if (stretch.ids.insert(id).second) ids << id;
    if (ids.isEmpty()) return stretch;

    stretch.markedSent = readClaimRows(ids, stretch.claims);
    const auto& claims = stretch.claims;
    const QList<qint64> patientKeys = keysOf(claims, {QStringLiteral("Patient person ID")});
    readByKey(QStringLiteral("Patient File"), QStringLiteral("Person ID"), columns::patientFile(), patientKeys,
              stretch.patients);
    // The patients and their insured, most of them the same people, in one
    // statement where they are no more than that. A person's key is his
    // alone, so a longer list is still planned as lookups.
    readByKey(QStringLiteral("Person File"), QStringLiteral("Person ID"), columns::mainInsured(),
              keysOf(claims, {QStringLiteral("Patient person ID"), QStringLiteral("Main ins person ID"),
                              QStringLiteral("Second Ins person ID")}),
              stretch.persons, 2);
    readSharedRows(stretch);
    const auto isPlan = [](const TextRecord& claim) {
        return claim[QStringLiteral("Submission type")] == QStringLiteral("2");
    };
    const auto isLedger = [](const TextRecord& claim) {
        return claim[QStringLiteral("Submission type")] != QStringLiteral("2");
    };
    readLines(false, keysOf(claims, {QStringLiteral("Submit ID")}, isLedger), stretch.ledgerLines);
    readLines(true, keysOf(claims, {QStringLiteral("Submit ID")}, isPlan), stretch.planLines);
    return stretch;
}

std::set<qint64> ClaimReader::use(ClaimStretch& stretch)
{
    std::swap(current_, stretch);
    return current_.markedSent;
}

// The claim's lines in the order of their entries, the first 25 (ledger
// lines only of the claim's patient).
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

// A patient is a row of "Patient File" joined with its row of "Person File":
// without either there is no patient row.
void ClaimReader::takePatient(qint64 person, TextRecord& patient) const
{
    patient.clear();
    const auto file = current_.patients.find(person);
    const auto name = current_.persons.find(person);
    if (file == current_.patients.end() || name == current_.persons.end()) return;
    for (const QString& column : columns::patientPerson()) patient.set(column, name->second[column]);
    for (const QString& column : columns::patientFile()) patient.set(column, file->second[column]);
}

ClaimData ClaimReader::load(qint64 submitId)
{
    if (!current_.ids.count(submitId)) readAhead({submitId});
    const ClaimStretch& read = current_;
    ClaimData data;
    if (!read.claims.count(submitId))
        throw UnusableValue(QStringLiteral("Unknown claim"), QStringLiteral("no claim has this Submit ID"));
    take(read.claims, submitId, data.claim);
    const qint64 carrier = keyOf(data.claim, QStringLiteral("Main Ins Co ID"));
    take(read.carriers, carrier, data.carrier);
    take(read.plans, std::pair{keyOf(data.claim, QStringLiteral("Main Ins Plan ID")), carrier}, data.plan);
    take(read.dentists, keyOf(data.claim, QStringLiteral("Billing Dr Emp ID")), data.dentist);
    if (!practice_) {
        practice_.emplace(columns::practiceInfo());
        practice_->fillFromLastRow(db_.run(practiceSql(db_)));
    }
    data.practice = *practice_;

    takePatient(keyOf(data.claim, QStringLiteral("Patient person ID")), data.patient);
    take(read.persons, keyOf(data.claim, QStringLiteral("Main ins person ID")), data.insured);
    if (data.hasSecondInsured())
        take(read.persons, keyOf(data.claim, QStringLiteral("Second Ins person ID")), data.secondInsured);

    const qint64 claimId = keyOf(data.claim, QStringLiteral("Submit ID"));
    if (data.isPreEstimate())
        takeLines(read.planLines, claimId, std::nullopt, data);
    else
        takeLines(read.ledgerLines, claimId, keyOf(data.claim, QStringLiteral("Patient person ID")), data);

    if (data.hasSecondInsured()) {
        const qint64 secondCarrier = keyOf(data.claim, QStringLiteral("Second Ins co ID"));
        take(read.carriers, secondCarrier, data.secondCarrier);
        take(read.plans, std::pair{keyOf(data.claim, QStringLiteral("Second Ins Plan ID")), secondCarrier},
             data.secondPlan);
    }
    return data;
}

} // namespace qddata
