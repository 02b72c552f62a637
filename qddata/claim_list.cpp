#include "claim_list.h"

#include "qddata/text_record.h"
#include "platform/ansi_text.h"

namespace qddata {

namespace {

const QString kListSelect = QStringLiteral(
    R"(select "Submit ID", "Submitted Date", "Submission type", "Patient person ID", "Claim status", "PatientLname", )"
    R"("PatientFname", "Main Ins Co ID" from "Ins Claim Info" )");
const QString kClaimsOnly = kListSelect + QStringLiteral(
    R"(Where ("submitted Date" > '2004-01-01')  and ("Claim status" = 1 or "Claim status" = 2) )"
    R"( and ("Submission type" = 1) )"
    R"( order by "submitted Date", "PatientLname", "PatientFname" )");
const QString kWithEstimates = kListSelect + QStringLiteral(
    R"(Where ("submitted Date" > '2004-01-01')  and ("Claim status" = 1 or "Claim status" = 2) )"
    R"( and ("Submission type" = 1 or "Submission type" = 2) )"
    R"( order by "submitted Date", "PatientLname", "PatientFname" )");
const QString kCarrierNameSql = QStringLiteral(R"(select "Company Name" from "Ins Co Info" Where "Insurance Co ID" = ?)");

// In the order of kListSelect.
const QStringList kListColumns{"Submit ID",    "Submitted Date", "Submission type", "Patient person ID",
                               "Claim status", "PatientLname",   "PatientFname",    "Main Ins Co ID"};

// A tab or a line break inside a value would shift the fields or lines of
// the list, so such characters are written as blanks.
QString fieldText(QString value)
{
    for (QChar& c : value)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return value;
}

// A claim whose carrier key is empty or not a number has no carrier to
// look up: it is listed with an empty carrier name, like a carrier without
// a row, rather than ending the whole list.
QString carrierName(PracticeDatabase& db, const QString& carrierId)
{
    const auto key = wholeNumber(carrierId);
    if (!key) return {};
    TextRecord carrier(QStringList{QStringLiteral("Company Name")});
    carrier.fillFromLastRow(db.run(kCarrierNameSql, {*key}));
    return carrier[QStringLiteral("Company Name")];
}

QString claimText(const TextRecord& row, const QString& carrier)
{
    const QString label = row[QStringLiteral("Submission type")] == QStringLiteral("2")
                              ? QStringLiteral("Pre-estimate   ")
                              : QStringLiteral("Prim Dent Ins. ");
    return label + row[QStringLiteral("PatientLname")] + QStringLiteral(", ") + row[QStringLiteral("PatientFname")]
           + QStringLiteral(" ( ") + carrier + QStringLiteral(" )");
}

void write(QIODevice& out, const QString& text)
{
    out.write(platform::toAnsi(text));
}

} // namespace

bool listsPreEstimates(char action)
{
    return action == 'p' || action == 'P';
}

void writeClaimList(PracticeDatabase& db, QIODevice& out, char action)
{
    TextRecord claim(kListColumns);
    QSqlQuery& query = db.run(listsPreEstimates(action) ? kWithEstimates : kClaimsOnly);
    while (query.next()) {
        claim.fillFrom(query);
        if (claim[QStringLiteral("Claim status")] != QStringLiteral("1")) continue;
        write(out, fieldText(claim[QStringLiteral("Submitted Date")]) + QLatin1Char('\t'));
        const QString carrier = carrierName(db, claim[QStringLiteral("Main Ins Co ID")]);
        write(out, fieldText(claimText(claim, carrier)) + QLatin1Char('\t')
                       + fieldText(claim[QStringLiteral("Claim status")]) + QLatin1Char('\t')
                       + fieldText(claim[QStringLiteral("Submit ID")]) + QStringLiteral("\r\n"));
    }
    query.finish();
}

} // namespace qddata
