/*
 * Fills one claim page image from the practice data for a report entry and returns that claim's
 * report line. PageFiller clears the page, marks it as a pre-estimate or a claim, and looks up the
 * claim record. From the record's ids it gathers the claim info, carrier, patient, employers,
 * insured, addresses, provider and subscriber into a ClaimRecords, then places each block of the
 * form at fixed rows and columns. Without a claim record, only a notice and a zero total come out.
 * Treatment lines come from the claim's procedures or estimate procedures, at most twenty.
 */
#include "claim_fill.h"

#include "field_formats.h"
#include "text_rules.h"

#include "platform/ansi_text.h"

namespace flat {
namespace {

using common::ClaimPage;

const QByteArray kSignatureOnFile = "SIGNATURE ON FILE";
const QByteArray kCarrierNotFound = "Insurance Company Not Found";
// Treatment lines use rows 31 to 50, one row per procedure that has a code.
constexpr int kFirstTreatmentRow = 31;
constexpr int kMaxTreatmentLines = 20;
// Line amounts and the claim total on row 52 all end in this column, so their decimal points line
// up.
constexpr int kAmountEndColumn = 94;

void placeText(ClaimPage& page, int row, int column, const QByteArray& text)
{
    page.place(row, column, text, ClaimPage::kColumns);
}

// Right-aligned so that the last character lands in `endColumn`.
void placeEndingAt(ClaimPage& page, int row, int endColumn, const QByteArray& text)
{
    // Example: a 7-character amount ending at column 94 starts at 88. A text longer than
    // endColumn+1 keeps only its rightmost endColumn+1 characters and starts at 0.
    const int start = qMax(0, endColumn + 1 - int(text.size()));
    placeText(page, row, start, text.right(endColumn + 1));
}

void markIf(ClaimPage& page, bool condition, int row, int column)
{
    if (condition) page.mark(row, column);
}

QByteArray dentistNameText(const Provider& p)
{
    // The middle initial and its blank are added only when present, so no double blank appears.
    QByteArray name = p.firstName + ' ';
    if (!p.middleInitial.isEmpty()) name += p.middleInitial + ' ';
    return name + p.lastName + ' ' + p.degrees;
}

QByteArray employerAddressText(const Employer& e)
{
    QByteArray text = e.address;
    if (!text.isEmpty()) text += ", ";
    // The comma goes in only after a non-empty address; with no address, the text starts straight
    // at the state.
    return text + e.state + ' ' + e.postalCode;
}

// Everything the page needs of one claim, gathered by the lookup chain.
struct ClaimRecords {
    ReportEntry entry;
    // Chooses estimate procedures over procedures, and leaves dates off the treatment lines.
    bool preEstimate = false;
    ClaimRecord claim;
    // Set only when the claim's claim info id is above zero; claimInfo stays default otherwise.
    bool hasClaimInfo = false;
    ClaimInfo claimInfo;
    // nullopt when no carrier is found; the page and the report line then use the not-found text.
    std::optional<CarrierPlan> carrier;
    Person patient;
    // Set when the patient's employerId is above zero; the employer record is read only then.
    bool patientEmployed = false;
    Employer patientEmployer;
    Insured primaryInsured;
    Address patientAddress;
    Provider provider;
    Person subscriber;
    Address subscriberAddress;
    bool subscriberEmployed = false;
    Employer subscriberEmployer;
};

class PageFiller {
public:
    // Holds only references, so the data and the page must outlive the filler; fillClaimPage uses
    // it for a single call.
    PageFiller(PracticeData& data, ClaimPage& page) : data_(data), page_(page) {}

    common::ReportLine fill(const ReportEntry& entry);

private:
    void readClaimInfo(ClaimRecords& r);
    void readPatientSide(ClaimRecords& r);
    void readSubscriber(ClaimRecords& r);
    void placeClaimHead(const ClaimRecords& r);
    void placeCarrier(const ClaimRecords& r);
    void placePatient(const ClaimRecords& r);
    void placeSubscriber(const ClaimRecords& r);
    void placeEmploymentMarks(const ClaimRecords& r);
    void placeSecondary(const ClaimRecords& r);
    void placeDentist(const Provider& p);
    void placeClaimInfoBoxes(const ClaimRecords& r);
    void placeNote(const ClaimRecord& claim);
    void placeTreatmentLines(const ClaimRecords& r);
    void placeTreatmentLine(int row, const ProcedureRecord& procedure);
    void placeTooth(int row, const ProcedureRecord& procedure);
    void placeAreaOrSurfaces(int row, const ProcedureRecord& procedure);

    PracticeData& data_;
    ClaimPage& page_;
};

common::ReportLine PageFiller::fill(const ReportEntry& entry)
{
    // Cleared first, so nothing of the previous claim stays on a reused page.
    page_.clear();
    ClaimRecords r;
    r.entry = entry;
    r.preEstimate = isPreEstimate(entry.text);
    const auto claim = data_.find_claim_for_report(entry.id, entry.text);
    // Row 0 marks a pre-estimate and row 1 a claim, at column 0; this mark is set even when the
    // claim is not found.
    page_.mark(r.preEstimate ? 0 : 1, 0);
    common::ReportLine line;
    if (!claim) {
        // Every later lookup is keyed by the claim record: without it there
        // is nothing true to put on the page but the notice.
        placeText(page_, 0, 1, "Valid Claim Not Found");
        // The returned line then has empty patient, carrier and date, and a zero total as
        // format_cents writes it.
        line.total = QString::fromLatin1(format_cents(0));
        return line;
    }
    r.claim = *claim;
    readClaimInfo(r);
    readPatientSide(r);
    placeClaimHead(r);
    placeCarrier(r);
    placePatient(r);
    // Must run after readPatientSide, because a self-insured subscriber reuses the patient and the
    // patient address read there.
    readSubscriber(r);
    placeSubscriber(r);
    placeEmploymentMarks(r);
    placeSecondary(r);
    placeDentist(r.provider);
    placeClaimInfoBoxes(r);
    placeNote(r.claim);
    placeTreatmentLines(r);

    // The report line's date has its slashes turned into blanks.
    line.patient = platform::fromAnsi(nameText(r.patient));
    line.carrier = platform::fromAnsi(r.carrier ? r.carrier->name : kCarrierNotFound);
    line.date = platform::fromAnsi(dateText(r.claim.claimDate).replace('/', ' '));
    line.total = QString::fromLatin1(format_cents(r.claim.totalBill));
    return line;
}

void PageFiller::readClaimInfo(ClaimRecords& r)
{
    // An id of zero or below means the claim has no claim info.
    r.hasClaimInfo = r.claim.claimInfoId > 0;
    if (r.hasClaimInfo) r.claimInfo = data_.read_claim_info(r.claim.claimInfoId);
}

void PageFiller::readPatientSide(ClaimRecords& r)
{
    r.carrier = data_.find_insurance_carrier(r.claim.planId, r.entry.text);
    r.patient = data_.read_patient(r.claim.patientId);
    r.patientEmployed = r.patient.employerId > 0;
    if (r.patientEmployed) r.patientEmployer = data_.read_employer(r.patient.employerId);
    r.primaryInsured = data_.read_insured(r.patient.primaryInsuredId);
    r.patientAddress = data_.read_address(r.patient.addressId);
    r.provider = data_.read_provider(r.claim.provId);
}

void PageFiller::readSubscriber(ClaimRecords& r)
{
    // When the insured party is the patient, the patient and address already read are reused
    // rather than read again.
    if (r.claim.insPartyId != r.claim.patientId) {
        r.subscriber = data_.read_patient(r.claim.insPartyId);
        r.subscriberAddress = data_.read_address(r.subscriber.addressId);
    } else {
        r.subscriber = r.patient;
        r.subscriberAddress = r.patientAddress;
    }
    r.subscriberEmployed = r.subscriber.employerId > 0;
    if (r.subscriberEmployed) r.subscriberEmployer = data_.read_employer(r.subscriber.employerId);
}

void PageFiller::placeClaimHead(const ClaimRecords& r)
{
    if (!r.hasClaimInfo) return;
    // Claim info code 2 marks row 2 and a positive flag marks row 3, both at column 0; without
    // claim info the head stays empty.
    markIf(page_, r.claimInfo.code == 2, 2, 0);
    markIf(page_, r.claimInfo.flag > 0, 3, 0);
    page_.place(3, 25, r.claimInfo.priorAuthorization, 15);
}

void PageFiller::placeCarrier(const ClaimRecords& r)
{
    // A missing carrier prints the not-found text in the name place and leaves the carrier's
    // address rows blank.
    if (!r.carrier) {
        placeText(page_, 1, 50, kCarrierNotFound);
        return;
    }
    const CarrierPlan& c = *r.carrier;
    page_.place(1, 50, c.name, 32);
    page_.place(2, 50, c.address1, 32);
    page_.place(3, 50, c.address2, 31);
    page_.place(4, 50, c.city, 31);
    page_.place(4, 90, c.state, 2);
    page_.place(4, 93, c.postalCode, 5);
}

void PageFiller::placePatient(const ClaimRecords& r)
{
    const Person& p = r.patient;
    const Address& a = r.patientAddress;
    page_.place(5, 50, a.line1, 31);
    placeText(page_, 6, 0, nameText(p));
    page_.place(6, 50, a.line2, 31);
    page_.place(6, 80, a.city, 32);
    page_.place(6, 114, a.state, 2);
    placeText(page_, 7, 0, dateText(p.birthDate));
    page_.place(7, 25, p.patientIdText, 6);
    markIf(page_, p.sex == 1, 7, 50);
    markIf(page_, p.sex == 2, 7, 55);
    placeText(page_, 7, 60, format_phone_number(a.phone));
    page_.place(7, 94, a.postalCode, 5);
    // Relationships 1 to 4 mark columns 0, 4, 8 and 12 of row 8; any other value marks none.
    for (int relationship = 1; relationship <= 4; ++relationship)
        markIf(page_, p.relationship == relationship, 8, (relationship - 1) * 4);
    // Claim info's employer-or-school text takes precedence over the patient's employer record;
    // with neither, the field stays empty.
    if (r.hasClaimInfo) {
        page_.place(8, 60, r.claimInfo.employerOrSchool, 24);
    } else if (r.patientEmployed) {
        page_.place(8, 60, r.patientEmployer.name, 32);
        placeText(page_, 8, 93, employerAddressText(r.patientEmployer));
    }
}

void PageFiller::placeSubscriber(const ClaimRecords& r)
{
    const Person& s = r.subscriber;
    const Address& a = r.subscriberAddress;
    page_.place(9, 0, r.claim.subId, 16);
    if (r.subscriberEmployed) page_.place(9, 16, r.subscriberEmployer.name, 32);
    if (r.carrier) page_.place(9, 50, r.carrier->groupNumber, 23);
    placeText(page_, 10, 0, nameText(s));
    page_.place(11, 0, a.line1, 31);
    page_.place(12, 0, a.line2, 31);
    placeText(page_, 12, 45, format_phone_number(a.phone));
    page_.place(13, 0, a.city, 32);
    page_.place(13, 35, a.state, 2);
    page_.place(13, 40, a.postalCode, 5);
    placeText(page_, 14, 0, dateText(s.birthDate));
    // Marital status 2, 1 and anything above 2 mark columns 28, 32 and 36; zero and below mark
    // nothing.
    markIf(page_, s.maritalStatus == 2, 14, 28);
    markIf(page_, s.maritalStatus == 1, 14, 32);
    markIf(page_, s.maritalStatus > 2, 14, 36);
    markIf(page_, s.sex == 1, 14, 49);
    markIf(page_, s.sex == 2, 14, 52);
    if (r.subscriberEmployed) {
        page_.place(15, 60, r.subscriberEmployer.name, 32);
        placeText(page_, 15, 94, employerAddressText(r.subscriberEmployer));
    }
    const QByteArray claimDate = dateText(r.claim.claimDate);
    // Flag 1 fills both signature blocks, 3 only the one at column 0, and 2 only the one at column
    // 60; each block is dated with the claim date.
    const qint8 flags = r.primaryInsured.signatureFlags;
    if (flags == 1 || flags == 3) {
        placeText(page_, 16, 0, kSignatureOnFile);
        placeText(page_, 16, 20, claimDate);
    }
    if (flags == 1 || flags == 2) {
        placeText(page_, 16, 60, kSignatureOnFile);
        placeText(page_, 16, 80, claimDate);
    }
}

void PageFiller::placeEmploymentMarks(const ClaimRecords& r)
{
    // An employed subscriber marks column 60 and ignores the claim info status. Otherwise status 2
    // or 6 marks column 70, and 1 or 5 marks column 80.
    if (r.subscriberEmployed) {
        page_.mark(14, 60);
    } else if (r.hasClaimInfo) {
        const qint8 status = r.claimInfo.statusCode;
        markIf(page_, status == 2 || status == 6, 14, 70);
        markIf(page_, status == 1 || status == 5, 14, 80);
    }
}

void PageFiller::placeSecondary(const ClaimRecords& r)
{
    const qint32 secondaryId = r.patient.secondaryInsuredId;
    // Secondary id 0 marks column 74 and stops. Any other value, negative included, marks 77 and
    // reads a second insured.
    if (secondaryId == 0) {
        page_.mark(9, 74);
        return;
    }
    page_.mark(9, 77);
    const Insured insured = data_.read_insured(secondaryId);
    // The text "Secondary" goes to the carrier lookup where the primary lookup passes the entry
    // text.
    const auto carrier = data_.find_insurance_carrier(insured.planId, "Secondary");
    const Person subscriber = data_.read_patient(insured.subscriberId);
    markIf(page_, insured.coverageKind == 0, 9, 83);
    markIf(page_, insured.coverageKind != 0, 9, 96);
    if (carrier) page_.place(9, 106, carrier->groupNumber, 23);
    placeText(page_, 10, 60, nameText(subscriber));
    placeText(page_, 12, 60, dateText(subscriber.birthDate));
    markIf(page_, subscriber.sex == 1, 12, 85);
    // Any sex other than 1 marks column 88, unlike the patient and subscriber blocks, where only 2
    // marks.
    markIf(page_, subscriber.sex != 1, 12, 88);
    page_.place(12, 94, carrier ? carrier->name : kCarrierNotFound, 32);
    if (subscriber.employerId > 0) {
        const Employer employer = data_.read_employer(subscriber.employerId);
        page_.place(13, 60, employer.name, 32);
        placeText(page_, 13, 94, employerAddressText(employer));
    }
}

void PageFiller::placeDentist(const Provider& p)
{
    placeText(page_, 17, 0, dentistNameText(p));
    placeText(page_, 17, 70, format_phone_number(p.phone));
    page_.place(17, 90, p.provider, 14);
    // The TIN is used when present, otherwise the SSN.
    if (p.tin.isEmpty())
        page_.place(17, 106, p.ssn, 9);
    else
        page_.place(17, 106, p.tin, 15);
    // Each provider value goes to two places on the form; for example, address1 goes to row 18
    // column 0 and to row 57 column 65.
    struct Twice { const QByteArray& value; int width, row1, col1, row2, col2; };
    for (const Twice& t : {Twice{p.address1, 30, 18, 0, 57, 65}, Twice{p.address2, 30, 19, 0, 58, 65},
                           Twice{p.stateId, 15, 19, 50, 59, 25}, Twice{p.city, 21, 21, 0, 59, 65},
                           Twice{p.state, 2, 21, 34, 59, 98}, Twice{p.zip, 5, 21, 40, 59, 101}}) {
        page_.place(t.row1, t.col1, t.value, t.width);
        page_.place(t.row2, t.col2, t.value, t.width);
    }
}

void PageFiller::placeClaimInfoBoxes(const ClaimRecords& r)
{
    if (!r.hasClaimInfo) {
        // These are the boxes that claim info with place of service 0, no x-rays, no orthodontics,
        // no work injury and accident 3 would mark, without the accident date and text.
        for (auto [row, column] : {std::pair{19, 80}, {21, 65}, {20, 107}, {23, 0}, {23, 80}}) page_.mark(row, column);
        return;
    }
    const ClaimInfo& c = r.claimInfo;
    placeText(page_, 19, 68, dateText(c.box48Date));
    constexpr int kPlaceColumns[] = {80, 90, 98, 105};
    // Place of service 0 to 3 picks one of four columns; any other value marks none.
    if (c.placeOfService >= 0 && c.placeOfService <= 3) page_.mark(19, kPlaceColumns[c.placeOfService]);
    if (c.xrays != 0) {
        page_.mark(21, 50);
        placeText(page_, 21, 58, QByteArray::number(c.xrayCount));
    } else {
        page_.mark(21, 65);
    }
    // Orthodontics 1 marks column 100; any other value marks 107.
    page_.mark(20, c.orthodontics == 1 ? 100 : 107);
    placeText(page_, 22, 80, dateText(c.box54Date));
    if (c.orthoMonths > 0) placeText(page_, 22, 100, QByteArray::number(c.orthoMonths));
    if (c.prosthesis == 1) page_.mark(22, 0);
    if (c.prosthesis == 2) {
        page_.place(22, 34, c.prosthesisReason, 15);
        page_.place(22, 54, c.priorPlacement, 12);
        page_.mark(22, 5);
    }
    if (c.workInjury == 0) {
        page_.mark(23, 0);
    } else {
        page_.mark(23, 5);
        placeText(page_, 24, 0, dateText(c.workInjuryDate));
        page_.place(24, 12, c.workInjuryText, 23);
    }
    constexpr int kAccidentColumns[] = {62, 70, 80};
    // Accident 1 to 3 marks column 62, 70 or 80 and prints the accident date and text; other
    // values print nothing.
    if (c.accident >= 1 && c.accident <= 3) {
        page_.mark(23, kAccidentColumns[c.accident - 1]);
        placeText(page_, 24, 60, dateText(c.accidentDate));
        page_.place(24, 72, c.accidentText, 20);
    }
}

void PageFiller::placeNote(const ClaimRecord& claim)
{
    const auto note = data_.read_claim_note(claim.claimId);
    if (!note) return;
    // Breaks become blanks. The note fills at most two rows: the first kColumns characters on row
    // 54 and the next kColumns on row 55; the rest is dropped.
    const QByteArray text = withBlanksForBreaks(note->text);
    page_.place(54, 0, text.left(ClaimPage::kColumns), ClaimPage::kColumns);
    page_.place(55, 0, text.mid(ClaimPage::kColumns, ClaimPage::kColumns), ClaimPage::kColumns);
}

void PageFiller::placeTreatmentLines(const ClaimRecords& r)
{
    const qint32 claimId = r.claim.claimId;
    // fetch(true) starts the loop and fetch(false) continues it; an empty result ends it.
    auto fetch = [&](bool first) {
        return r.preEstimate ? data_.next_estimate_procedure_for_claim(claimId, first)
                             : data_.next_procedure_for_claim(claimId, first);
    };
    int line = 0;
    for (auto procedure = fetch(true); procedure; procedure = fetch(false)) {
        // A record without a procedure code is no treatment line.
        if (procedure->procCodeId == 0) continue;
        const int row = kFirstTreatmentRow + line;
        if (!r.preEstimate) placeText(page_, row, 0, dateText(procedure->date));
        placeTreatmentLine(row, *procedure);
        // The loop stops after the 20th placed line. The claim total on row 52 is the claim
        // record's totalBill, not a sum of the printed lines.
        if (++line == kMaxTreatmentLines) break;
    }
    placeEndingAt(page_, 52, kAmountEndColumn, format_cents(r.claim.totalBill));
    placeText(page_, 59, 50, dateText(r.claim.claimDate));
}

void PageFiller::placeTreatmentLine(int row, const ProcedureRecord& procedure)
{
    const ProcedureCode code = data_.read_procedure_code(procedure.procCodeId);
    page_.place(row, 34, code.code, 10);
    page_.place(row, 45, code.description, 41);
    placeTooth(row, procedure);
    placeAreaOrSurfaces(row, procedure);
    placeEndingAt(page_, row, kAmountEndColumn, format_cents(procedure.amount));
}

void PageFiller::placeTooth(int row, const ProcedureRecord& procedure)
{
    const int start = procedure.startTooth;
    if (start <= 0) return;
    placeText(page_, row, 12, toothText(start));
    const int end = procedure.toothBytes[0];
    // An end code that names no tooth (0 and below) is no range either.
    if (end <= 0 || end >= 61 || end == start) return;
    // The range goes to column 13 when that column is still blank after the start tooth, else to
    // 14. For example, a two-character start tooth fills columns 12 and 13, so "-" goes to 14.
    const int column = page_.at(row, 13) == ClaimPage::kBlank ? 13 : 14;
    placeText(page_, row, column, '-' + toothText(end));
}

void PageFiller::placeAreaOrSurfaces(int row, const ProcedureRecord& procedure)
{
    const auto& bytes = procedure.toothBytes;
    // Surfaces count as present when the first byte is above 64 or any of bytes 1 to 5 is
    // non-zero.
    bool present = bytes[0] > 64;
    for (int i = 1; i <= 5; ++i) present = present || bytes[i] != 0;
    if (!present) return;
    QByteArray letters;
    // Takes every byte from 65 to 91 in all of toothBytes, in order.
    for (qint8 b : bytes)
        if (b >= 65 && b <= 91) letters.append(char(b));
    // Letters starting with U or L and then R or L (for example "UR") form an area and go to
    // column 12, over any tooth text; otherwise they are surfaces at column 18.
    const bool area = letters.size() >= 2 && (letters[0] == 'U' || letters[0] == 'L') &&
                      (letters[1] == 'R' || letters[1] == 'L');
    placeText(page_, row, area ? 12 : 18, letters);
}

} // namespace

bool isPreEstimate(const QByteArray& entryText)
{
    // Any of the three prefixes, compared without case, makes the entry a pre-estimate.
    for (const char* prefix : {"Prm PreEst(ED2000)", "Prm Dent PreEst(DX", "Prm Dent PreEst(DW"})
        if (startsWithIgnoringCase(entryText, prefix)) return true;
    return false;
}

QByteArray nameText(const Person& person)
{
    // Gives last name, comma, first name and middle initial; with no initial, a trailing blank
    // remains.
    return person.lastName + ", " + person.firstName + ' ' + person.middleInitial;
}

common::ReportLine fillClaimPage(PracticeData& data, const ReportEntry& entry, common::ClaimPage& page)
{
    // A new PageFiller for each call, so nothing carries over between claims except the page
    // contents, which fill clears.
    return PageFiller(data, page).fill(entry);
}

} // namespace flat
