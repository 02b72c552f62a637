#include "claim_list.h"

#include "platform/ansi_text.h"

#include <map>
#include <optional>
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

// The columns of listSql().
enum ListColumn { SubmitId, SubmittedDate, SubmissionType, PatientPersonId, ClaimStatus, LastName, FirstName, CarrierId };

// A tab or a line break inside a value would shift the fields or lines of
// the list, so such characters of the field that starts at `start` are
// written as blanks.
void blankSeparatorsFrom(QByteArray& line, qsizetype start)
{
    char* const end = line.data() + line.size();
    for (char* c = end - (line.size() - start); c != end; ++c)
        if (uchar(*c) <= '\r' && (*c == '\t' || *c == '\r' || *c == '\n')) *c = ' ';
}

// A value of the row as a field of a line of the list, in Windows-1252.
void appendField(QByteArray& line, const RowReader& row, int column)
{
    const qsizetype start = line.size();
    row.appendAnsi(line, column);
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

    // Reads the names of these carriers not read before, as many carriers a
    // statement as it takes keys.
    void learn(const std::set<qint64>& carriers)
    {
        QList<qint64> list;
        for (qint64 key : carriers)
            if (asked_.insert(key).second) list << key;
        if (list.isEmpty()) return;
        const QString sql = QStringLiteral(R"(select %1, "Company Name" from "Ins Co Info" Where %2%3)")
                                .arg(db_.fullWidth(QStringLiteral(R"("Insurance Co ID")")),
                                     db_.keyIn(QStringLiteral(R"("Insurance Co ID")")),
                                     db_.byEntry(QStringLiteral(R"("Ins Co Info")")));
        for (qsizetype first = 0; first < list.size(); first += db_.keysPerStatement()) {
            RowReader& rows = db_.read(sql, keyChunk(list, first, db_.keysPerStatement()));
            while (rows.next()) {
                if (const auto key = rows.wholeNumber(0)) {
                    QByteArray name;
                    rows.appendAnsi(name, 1);
                    names_.insert_or_assign(*key, name);
                }
            }
            rows.finish();
        }
    }

    QByteArray of(std::optional<qint64> carrier) const
    {
        const auto name = carrier ? names_.find(*carrier) : names_.end();
        return name == names_.end() ? QByteArray() : name->second;
    }

private:
    PracticeDatabase& db_;
    std::set<qint64> asked_;
    std::map<qint64, QByteArray> names_; // in Windows-1252
};

// A line of the list but for its carrier's name, which comes between
// `head` and `tail`: "date<TAB>Prim Dent Ins. Last, First ( " and
// " )<TAB>status<TAB>Submit ID".
struct ListLine {
    QByteArray head;
    QByteArray tail;
    std::optional<qint64> carrier;
};

ListLine lineOf(const RowReader& row)
{
    ListLine line;
    appendField(line.head, row, SubmittedDate);
    line.head += '\t';
    const qsizetype claimText = line.head.size();
    line.head += row.text(SubmissionType) == QLatin1String("2") ? "Pre-estimate   " : "Prim Dent Ins. ";
    row.appendAnsi(line.head, LastName);
    line.head += ", ";
    row.appendAnsi(line.head, FirstName);
    line.head += " ( ";
    blankSeparatorsFrom(line.head, claimText);
    line.tail += " )\t";
    appendField(line.tail, row, ClaimStatus);
    line.tail += '\t';
    appendField(line.tail, row, SubmitId);
    line.tail += "\r\n";
    line.carrier = row.wholeNumber(CarrierId);
    return line;
}

// Writes these lines, their carriers' names read first.
void writeLines(CarrierNames& carriers, QIODevice& out, const std::vector<ListLine>& lines)
{
    std::set<qint64> keys;
    for (const ListLine& line : lines)
        if (line.carrier) keys.insert(*line.carrier);
    carriers.learn(keys);
    QByteArray whole;
    for (const ListLine& line : lines) {
        whole = line.head;
        const qsizetype name = whole.size();
        whole += carriers.of(line.carrier);
        blankSeparatorsFrom(whole, name);
        whole += line.tail;
        out.write(whole);
    }
}

} // namespace

bool listsPreEstimates(char action)
{
    return action == 'p' || action == 'P';
}

void writeClaimList(PracticeDatabase& db, QIODevice& out, char action)
{
    std::vector<ListLine> lines;
    CarrierNames carriers(db);
    RowReader& rows = db.read(listSql(db, listsPreEstimates(action)));
    while (rows.next()) {
        if (rows.text(ClaimStatus) != QLatin1String("1")) continue;
        lines.push_back(lineOf(rows));
        if (lines.size() < std::size_t(kClaimsPerNameRead)) continue;
        writeLines(carriers, out, lines);
        lines.clear();
    }
    rows.finish();
    writeLines(carriers, out, lines);
}

} // namespace qddata
