/*
 * Lays one claim's records onto a ClaimPage at the fixed rows and columns of the form, and builds
 * its report line. fillClaimPage clears the page, marks the claim kind, then runs the fill steps
 * in a fixed order through one Filler. The Filler turns each value into ANSI bytes in a reused
 * buffer before handing it to the page. Every value is compared as text: a flag is off only when
 * it is exactly "0", and a coded choice marks its box only for its exact code.
 */
#include "claim_page_fill.h"

#include "common/extract_dates.h"
#include "platform/ansi_text.h"

namespace qddata {

using common::ClaimPage;

namespace {

// Because only exactly "0" is off, isNotZero treats an empty value as set.
const QString kZero = QStringLiteral("0");

bool isNotZero(const QString& value)
{
    return value != kZero;
}

QByteArray ansi(const QString& text)
{
    return platform::toAnsi(text);
}

QByteArray money(const QString& text)
{
    // formatMoney works on bytes, so the text is converted first; claimReportLine converts the
    // result back to text.
    return common::formatMoney(ansi(text));
}

QString employerPlace(const TextRecord& plan)
{
    const QString city = plan["Employer City"];
    // Without a city the comma is left out. For example, an empty city with "TX" and "75001" gives
    // "TX 75001", while "Austin" gives "Austin, TX 75001".
    return city + (city.isEmpty() ? QString() : QStringLiteral(", ")) + plan["Employer State"] + QLatin1Char(' ')
           + plan["Employer ZIP"];
}

// Writes values of one record onto the page.
class Filler {
public:
    explicit Filler(ClaimPage& page) : page_(page) {}

    // A value goes to the page through one buffer, so that the hundred
    // values of a page make no text each.
    void put(int row, int column, int width, QStringView value)
    {
        page_.place(row, column, inAnsi(value), width);
    }
    void putBytes(int row, int column, int width, const QByteArray& value) { page_.place(row, column, value, width); }
    void whole(int row, int column, QStringView value) { page_.placeWhole(row, column, inAnsi(value)); }
    void whole(int row, int column, const QByteArray& value) { page_.placeWhole(row, column, value); }
    void markIf(bool condition, int row, int column)
    {
        if (condition) page_.mark(row, column);
    }

private:
    // The returned view points into buffer_ and is overwritten by the next call, so each put or
    // whole hands it to the page at once.
    QByteArrayView inAnsi(QStringView value)
    {
        buffer_.resize(0);
        platform::appendAnsi(buffer_, value);
        return buffer_;
    }

    ClaimPage& page_;
    QByteArray buffer_;
};

void fillCarrierAndPatient(const ClaimData& d, Filler& f)
{
    const TextRecord& c = d.claim;
    const TextRecord& co = d.carrier;
    const TextRecord& p = d.patient;
    f.put(3, 25, 15, c["Pre Authorization no"]);
    f.put(1, 50, 32, co["Company Name"]);
    f.put(2, 50, 32, co["Company Address 1"]);
    f.put(3, 50, 32, co["Company Address 2"]);
    f.put(4, 50, 32, co["Company City"]);
    f.put(4, 90, 2, co["Company State"]);
    f.put(4, 93, 10, co["Company ZIP"]);
    f.put(5, 50, 32, p["Address"]);
    f.put(6, 50, 32, p["Address 2"]);
    f.put(6, 0, 38, personName(p));
    f.put(6, 80, 32, p["City"]);
    f.put(6, 114, 2, p["State"]);
    f.put(7, 0, 10, p["Birthdate"]);
    // Each exact code marks its own box; any other value marks neither box.
    f.markIf(p["Sex"] == QStringLiteral("0"), 7, 50);
    f.markIf(p["Sex"] == QStringLiteral("1"), 7, 55);
    f.put(7, 60, 13, phoneOf(p));
    f.put(7, 94, 10, p["ZIP"]);
    const QString relation = p["Prim relship to ins"];
    // Codes "1" to "4" mark boxes four columns apart; any other value leaves all four blank.
    f.markIf(relation == QStringLiteral("1"), 8, 0);
    f.markIf(relation == QStringLiteral("2"), 8, 4);
    f.markIf(relation == QStringLiteral("3"), 8, 8);
    f.markIf(relation == QStringLiteral("4"), 8, 12);
    // Only exactly "0" skips the school; an empty flag still prints the school fields.
    if (isNotZero(p["Full time Student"])) {
        // The school's name, then its city and state over it as far as they reach.
        f.put(8, 60, 24, p["School name"]);
        f.put(8, 60, 45, p["School City/State"]);
    }
}

void fillMainInsured(const ClaimData& d, Filler& f)
{
    const TextRecord& c = d.claim;
    const TextRecord& plan = d.plan;
    const TextRecord& ins = d.insured;
    const QString patientId = c["Main Ins Pat ID"];
    // The carrier's patient ID is preferred; the insured's SSN is used only when that ID is empty.
    f.put(9, 0, 15, patientId.isEmpty() ? ins["SSN"] : patientId);
    f.put(9, 16, 32, plan["Employer Name"]);
    f.put(15, 60, 32, plan["Employer Name"]);
    f.put(15, 94, 45, employerPlace(plan));
    f.put(9, 50, 23, plan["Group Name"]);
    f.put(10, 0, 42, personName(ins));
    f.put(11, 0, 31, ins["Address"]);
    f.put(12, 0, 31, ins["Address 2"]);
    f.put(13, 0, 32, ins["City"]);
    f.put(13, 35, 2, ins["State"]);
    f.put(13, 40, 10, ins["ZIP"]);
    f.put(12, 45, 13, phoneOf(ins));
    f.put(14, 0, 10, ins["Birthdate"]);
    f.markIf(ins["Sex"] == QStringLiteral("0"), 14, 49);
    f.markIf(ins["Sex"] == QStringLiteral("1"), 14, 52);
}

void fillSignaturesAndSecond(const ClaimData& d, const QByteArray& today, Filler& f)
{
    // today is MM/DD/YYYY, so left(10) keeps the whole date and drops anything after it.
    const QByteArray date = today.left(10);
    f.putBytes(16, 20, 10, date);
    f.putBytes(16, 80, 10, date);
    if (isNotZero(d.plan["Print sig on file"])) f.put(16, 0, 17, QStringLiteral("SIGNATURE ON FILE"));
    if (isNotZero(d.plan["Accept assignment"])) f.put(16, 60, 17, QStringLiteral("SIGNATURE ON FILE"));
    f.markIf(isNotZero(d.patient["Full time Student"]), 14, 70);
    // This is the inverse of hasSecondInsured, so exactly one of this box and the one at column 83
    // is marked.
    f.markIf(d.claim["Second Ins person ID"] == kZero, 9, 74);
    if (!d.hasSecondInsured()) return;
    const TextRecord& ins = d.secondInsured;
    f.markIf(true, 9, 83);
    f.put(9, 124, 16, d.secondPlan["Group Name"]);
    f.put(9, 106, 11, ins["SSN"]);
    f.put(10, 60, 45, personName(ins));
    f.put(12, 60, 10, ins["Birthdate"]);
    f.markIf(ins["Sex"] == QStringLiteral("0"), 12, 85);
    f.markIf(ins["Sex"] == QStringLiteral("1"), 12, 88);
    f.put(12, 94, 32, d.secondCarrier["Company Name"]);
    f.put(13, 60, 32, d.secondPlan["Employer Name"]);
    f.put(13, 94, 45, employerPlace(d.secondPlan));
}

void fillDentistAndPractice(const ClaimData& d, Filler& f)
{
    const TextRecord& dr = d.dentist;
    const TextRecord& pr = d.practice;
    const QString taxId = dr["Fed Tax ID#"];
    f.put(17, 0, 38, dr["Ins form name"]);
    f.put(17, 70, 13, pr["Phone"]);
    f.put(17, 90, 14, dr["NatlProvID"]);
    // Without a federal tax ID the dentist's SSN is printed, and the box at column 87 is marked.
    f.put(17, 106, 15, taxId.isEmpty() ? dr["SSN"] : taxId);
    f.markIf(taxId.isEmpty(), 17, 87);
    f.put(18, 0, 30, pr["Address 1"]);
    // The practice address is printed twice: in the upper block, and again on rows 57 to 59.
    f.put(57, 65, 30, pr["Address 1"]);
    f.put(19, 0, 30, pr["Address 2"]);
    f.put(58, 65, 30, pr["Address 2"]);
    f.put(19, 50, 15, dr["License #"]);
    f.put(59, 25, 15, dr["License #"]);
    f.put(21, 0, 21, pr["City"]);
    f.put(59, 65, 21, pr["City"]);
    f.put(21, 34, 2, pr["State"]);
    f.put(59, 98, 2, pr["State"]);
    f.put(21, 40, 10, pr["ZIP"]);
    f.put(59, 101, 10, pr["ZIP"]);
}

void fillTreatmentFacts(const ClaimData& d, const QByteArray& today, Filler& f)
{
    const TextRecord& c = d.claim;
    f.put(19, 68, 10, c["First visit date"]);
    const QString place = c["Place of service"];
    f.markIf(place == QStringLiteral("0"), 19, 80);
    f.markIf(place == QStringLiteral("1"), 19, 90);
    f.markIf(place == QStringLiteral("2"), 19, 98);
    f.markIf(place == QStringLiteral("3"), 19, 105);
    const QString xrays = c["Num of X-rays submit"];
    // A count other than "0" marks this box and prints the count. Exactly "0" marks the box at
    // column 65 instead. An empty value marks this box and prints nothing.
    f.markIf(isNotZero(xrays), 21, 50);
    if (isNotZero(xrays)) f.put(21, 58, 3, xrays);
    f.markIf(xrays == kZero, 21, 65);
    const bool ortho = isNotZero(c["Ortho treatment"]);
    f.markIf(ortho, 20, 100);
    if (ortho) {
        f.put(22, 80, 10, c["Date ortho placed"]);
        f.put(22, 100, 3, c["Ortho months remain"]);
    }
    f.markIf(c["Ortho treatment"] == kZero, 20, 107);
    // The replacement reason and prior date are printed only when the initial-placement flag is
    // exactly "0".
    if (c["Initial proth plcmnt"] == kZero) {
        f.put(22, 34, 15, c["Reason for proth rpl"]);
        f.put(22, 54, 10, c["Date of prior placmn"]);
    }
    // This box is marked on every claim.
    f.markIf(true, 22, 0);
    const bool work = isNotZero(c["Work related injury"]);
    f.markIf(work, 23, 5);
    if (work) {
        f.put(24, 0, 10, c["Date of work injury"]);
        f.put(24, 12, 23, c["Descript of work inj"]);
    }
    f.markIf(c["Work related injury"] == kZero, 23, 0);
    const bool automobile = isNotZero(c["Automobile injury"]);
    f.markIf(automobile, 23, 62);
    if (automobile) {
        f.put(24, 60, 10, c["Date of auto injury"]);
        f.put(24, 72, 20, c["Descript of auto inj"]);
    }
    f.markIf(isNotZero(c["Other accident"]), 23, 70);
    // This box needs both the automobile flag and the other-accident flag to be exactly "0".
    f.markIf(c["Automobile injury"] == kZero && c["Other accident"] == kZero, 23, 80);
    if (!c["Narrative"].isEmpty()) f.whole(54, 0, c["Narrative"]);
    f.putBytes(59, 50, 10, today.left(10));
}

QString procedureCode(const QString& code, const TextRecord& carrier)
{
    // When the carrier's PrecedeADACode is set, a leading '0' becomes 'D'; for example, "02140"
    // prints as "D2140".
    if (code.startsWith(QLatin1Char('0')) && isNotZero(carrier["PrecedeADACode"]))
        return QLatin1Char('D') + code.mid(1);
    return code;
}

void fillTreatmentLines(const ClaimData& d, Filler& f)
{
    constexpr int kFirstRow = 31;
    constexpr int kLastRow = 50;
    constexpr int kPrintedSlots = 20;
    constexpr int kLongestCode = 19;
    int row = kFirstRow;
    // Only the first 20 of the 25 slots are read. A skipped slot takes no row, so printed lines
    // stay packed from row 31. At most 20 lines from row 31 end at row 50, so the row limit is
    // never passed.
    for (int i = 0; i < kPrintedSlots && row <= kLastRow; ++i) {
        const TreatmentLine& line = d.lines[i];
        if (line.procedureCode.isEmpty() || line.procedureCode.size() > kLongestCode) continue;
        f.whole(row, 0, line.serviceDate);
        f.whole(row, 12, line.tooth);
        // The surfaces are printed when present; otherwise the quadrant is printed.
        f.whole(row, 18, line.surfaces.isEmpty() ? line.quadrant : line.surfaces);
        f.whole(row, 34, procedureCode(line.procedureCode, d.carrier));
        f.put(row, 45, 41, line.description);
        f.whole(row, 88, money(line.fee));
        ++row;
    }
}

} // namespace

QString personName(const TextRecord& person)
{
    const QString legal = person["LegalName"];
    // For example, "Doe", first name "Jane", no legal name and middle initial "Q" give "Doe, Jane
    // Q". A blank initial leaves a trailing space.
    return person["Last name"] + QStringLiteral(", ") + (legal.isEmpty() ? person["First name"] : legal)
           + QLatin1Char(' ') + person["Mid init"];
}

QString phoneOf(const TextRecord& person)
{
    for (const char* column : {"Home phone", "Work phone 1", "Work phone 2", "Daytime phone"}) {
        const QString phone = person[QLatin1String(column)];
        // The columns are tried in the order listed, so a home phone shorter than 7 characters,
        // such as "555-12", is passed over.
        if (phone.size() >= 7) return phone;
    }
    return {};
}

void fillClaimPage(const ClaimData& data, const QByteArray& today, ClaimPage& page)
{
    // The fill steps only place and mark, so without clearing, a value or mark left from an
    // earlier claim would stay on the page.
    page.clear();
    // Row 0 marks a pre-estimate and row 1 a claim, both at column 0.
    page.mark(data.isPreEstimate() ? 0 : 1, 0);
    Filler filler(page);
    fillCarrierAndPatient(data, filler);
    fillMainInsured(data, filler);
    fillSignaturesAndSecond(data, today, filler);
    fillDentistAndPractice(data, filler);
    fillTreatmentFacts(data, today, filler);
    fillTreatmentLines(data, filler);
    filler.whole(52, 88, money(data.claim["Total submitted"]));
}

common::ReportLine claimReportLine(const ClaimData& data)
{
    // A pre-estimate leaves the date empty, and a claim shows its first slot's service date. The
    // total goes through formatMoney and back so it reads as it does on the page.
    return {personName(data.patient), data.carrier["Company Name"],
            data.isPreEstimate() ? QString() : data.lines[0].serviceDate,
            platform::fromAnsi(money(data.claim["Total submitted"]))};
}

} // namespace qddata
