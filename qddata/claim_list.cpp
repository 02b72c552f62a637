#include "claim_list.h"

#include "qddata/text_record.h"
#include "platform/ansi_text.h"

#include <map>
#include <set>
#include <vector>

namespace qddata {

namespace {

// The list statement; its keys read at their full width.
QString listSql(const PracticeDatabase& db, bool withEstimates)
{
    const QString select =
        QStringLiteral(R"(select %1, "Submitted date", "Submission type", %2, "Claim status", "PatientLName", )"
                       R"("PatientFName", %3 from "Ins Claim Info" )")
            .arg(db.fullWidth(QStringLiteral(R"("Submit ID")")), db.fullWidth(QStringLiteral(R"("Patient person ID")")),
                 db.fullWidth(QStringLiteral(R"("Main Ins Co ID")")));
    const QString kinds = withEstimates ? QStringLiteral(R"(and ("Submission type" = 1 or "Submission type" = 2))")
                                        : QStringLiteral(R"(and ("Submission type" = 1))");
    return select
           + QStringLiteral(R"(Where ("Submitted date" > '2004-01-01')  and ("Claim status" = 1 or "Claim status" = 2) )")
           + QLatin1Char(' ') + kinds + QStringLiteral(R"(  order by "Submitted date", "PatientLName", "PatientFName" )");
}

// Claims listed together, whose carrier names are read with one statement.
constexpr qsizetype kClaimsPerNameRead = 500;

// In the order of listSql().
const QStringList kListColumns{"Submit ID",    "Submitted date", "Submission type", "Patient person ID",
                               "Claim status", "PatientLName",   "PatientFName",    "Main Ins Co ID"};

// A tab or a line break inside a value would shift the fields or lines of
// the list, so such characters of the field that starts at `start` are
// written as blanks.
void blankSeparatorsFrom(QByteArray& line, qsizetype start)
{
    for (char* c = line.data() + start; c != line.data() + line.size(); ++c)
        if (*c == '\t' || *c == '\r' || *c == '\n') *c = ' ';
}

// A value of a line of the list, in Windows-1252.
void appendField(QByteArray& line, QStringView value)
{
    const qsizetype start = line.size();
    platform::appendAnsi(line, value);
    blankSeparatorsFrom(line, start);
}

// Carrier names by carrier key, read as the list meets new carriers: a
// practice has few carriers and many claims, so each is read once per list.
// A claim whose carrier key is empty or not a number has no carrier to look
// up: it is listed with an empty carrier name, like a carrier without a
// row, rather than ending the whole list. Of several rows of one carrier
// the last one stands, as for a lookup of that carrier alone.
class CarrierNames {
public:
    explicit CarrierNames(PracticeDatabase& db) : db_(db) {}

    // Reads the names of these claims' carriers not read before, a hundred
    // carriers a statement.
    void learn(const std::vector<TextRecord>& claims)
    {
        std::set<qint64> keys;
        for (const TextRecord& claim : claims)
            if (const auto key = wholeNumber(claim[QStringLiteral("Main Ins Co ID")]); key && !asked_.count(*key))
                keys.insert(*key);
        if (keys.empty()) return;
        asked_.insert(keys.begin(), keys.end());
        const QList<qint64> list(keys.begin(), keys.end());
        const QString sql = QStringLiteral(R"(select %1, "Company Name" from "Ins Co Info" Where %2%3)")
                                .arg(db_.fullWidth(QStringLiteral(R"("Insurance Co ID")")),
                                     db_.keyIn(QStringLiteral(R"("Insurance Co ID")")),
                                     db_.byEntry(QStringLiteral(R"("Ins Co Info")")));
        for (qsizetype first = 0; first < list.size(); first += db_.keysPerStatement()) {
            RowReader& rows = db_.read(sql, keyChunk(list, first, db_.keysPerStatement()));
            while (rows.next())
                if (const auto key = rows.wholeNumber(0)) names_.insert_or_assign(*key, rows.text(1));
            rows.finish();
        }
    }

    QString of(const TextRecord& claim) const
    {
        const auto key = wholeNumber(claim[QStringLiteral("Main Ins Co ID")]);
        const auto name = key ? names_.find(*key) : names_.end();
        return name == names_.end() ? QString() : name->second;
    }

private:
    PracticeDatabase& db_;
    std::set<qint64> asked_;
    std::map<qint64, QString> names_;
};

// "Prim Dent Ins. Last, First ( Carrier )" as one field.
void appendClaimText(QByteArray& line, const TextRecord& row, const QString& carrier)
{
    const qsizetype start = line.size();
    line += row["Submission type"] == QLatin1String("2") ? "Pre-estimate   " : "Prim Dent Ins. ";
    platform::appendAnsi(line, row["PatientLName"]);
    line += ", ";
    platform::appendAnsi(line, row["PatientFName"]);
    line += " ( ";
    platform::appendAnsi(line, carrier);
    line += " )";
    blankSeparatorsFrom(line, start);
}

} // namespace

bool listsPreEstimates(char action)
{
    return action == 'p' || action == 'P';
}

namespace {

// Writes the lines of these claims.
void writeLines(CarrierNames& carriers, QIODevice& out, const std::vector<TextRecord>& claims)
{
    carriers.learn(claims);
    QByteArray line;
    for (const TextRecord& claim : claims) {
        line.clear();
        appendField(line, claim["Submitted date"]);
        line += '\t';
        appendClaimText(line, claim, carriers.of(claim));
        line += '\t';
        appendField(line, claim["Claim status"]);
        line += '\t';
        appendField(line, claim["Submit ID"]);
        line += "\r\n";
        out.write(line);
    }
}

} // namespace

void writeClaimList(PracticeDatabase& db, QIODevice& out, char action)
{
    TextRecord claim(kListColumns);
    std::vector<TextRecord> claims;
    CarrierNames carriers(db);
    RowReader& rows = db.read(listSql(db, listsPreEstimates(action)));
    while (rows.next()) {
        claim.fillFrom(rows);
        if (claim["Claim status"] != QLatin1String("1")) continue;
        claims.push_back(claim);
        if (claims.size() < std::size_t(kClaimsPerNameRead)) continue;
        writeLines(carriers, out, claims);
        claims.clear();
    }
    rows.finish();
    writeLines(carriers, out, claims);
}

} // namespace qddata
