/*
 * Answers each lookup the claim page needs by asking a KeyIndex built over one FixedRecordFile for
 * the first record with the key that also passes a predicate, then decoding it. The predicates
 * repeat the key test and add the live flag or a text match, since the index key is only a first
 * sieve. Employer, provider and procedure code answers are kept in LookupMemo tables, so a
 * repeated key skips the search, even when it found nothing. Both procedure readers share one
 * cursor, so a claim's lines must be read through before another claim or an estimate starts.
 */
#include "practice_data.h"

#include "text_rules.h"

namespace flat {

namespace {

// A provider id as an index key: its (at most four) bytes folded to lower
// case, so ids that are equal without regard to case share a key. Ids that
// share a key need not be equal; the lookup still compares them.
qint32 providerKey(const QByteArray& provId)
{
    // Byte i goes to bits 8*i: "Ab1" gives 'a' | 'b' << 8 | '1' << 16; ids longer than four bytes
    // share a key when their first four bytes agree.
    quint32 key = 0;
    for (qsizetype i = 0; i < qMin<qsizetype>(provId.size(), 4); ++i)
        key |= quint32(quint8(lowerAscii(provId[i]))) << (8 * i);
    return qint32(key);
}

} // namespace

// Each index takes the file it covers and the function that reads the key from a record; several
// indexes may cover one file, as the claim and preauth indexes do for procedures.
PracticeData::PracticeData()
    : reports_(files::kReport), claims_(files::kClaim), procedures_(files::kProcedure),
      procedureCodes_(files::kProcedureCode), persons_(files::kPerson), carrierPlans_(files::kCarrierPlan),
      insureds_(files::kInsured), employers_(files::kEmployer), providers_(files::kProvider),
      addresses_(files::kAddress), claimInfos_(files::kClaimInfo),
      reportsById_(reports_, [](const RecordView& r) -> qint32 { return ReportEntry::idOf(r); }),
      claimsByReportId_(claims_, [](const RecordView& r) -> qint32 { return ClaimRecord::reportIdOf(r); }),
      proceduresByClaimId_(procedures_, [](const RecordView& r) -> qint32 { return ProcedureRecord::claimIdOf(r); }),
      proceduresByPreauthId_(procedures_,
                             [](const RecordView& r) -> qint32 { return ProcedureRecord::preauthIdOf(r); }),
      procedureCodesById_(procedureCodes_, [](const RecordView& r) -> qint32 { return ProcedureCode::idOf(r); }),
      personsById_(persons_, [](const RecordView& r) -> qint32 { return Person::idOf(r); }),
      carrierPlansByPlanId_(carrierPlans_, [](const RecordView& r) -> qint32 { return CarrierPlan::planIdOf(r); }),
      insuredsById_(insureds_, [](const RecordView& r) -> qint32 { return Insured::idOf(r); }),
      employersById_(employers_, [](const RecordView& r) -> qint32 { return Employer::idOf(r); }),
      providersByProvId_(providers_, [](const RecordView& r) { return providerKey(Provider::provIdOf(r)); }),
      addressesById_(addresses_, [](const RecordView& r) -> qint32 { return Address::idOf(r); }),
      claimInfosById_(claimInfos_, [](const RecordView& r) -> qint32 { return ClaimInfo::idOf(r); })
{
}

bool PracticeData::openAll(const QString& dataFolder)
{
    // In the order the files have always been opened; every one is tried.
    bool all = true;
    // The open comes before `&& all`, so one failed file does not stop the rest from being opened.
    for (FixedRecordFile* file : {&claims_, &procedures_, &procedureCodes_, &persons_, &carrierPlans_, &employers_,
                                  &addresses_, &providers_, &insureds_, &claimInfos_})
        all = file->open(dataFolder) && all;
    // The notes and report files are opened after the others, outside the loop, keeping that
    // order.
    all = notes_.open(dataFolder) && all;
    all = reports_.open(dataFolder) && all;
    return all;
}

std::optional<ReportEntry> PracticeData::find_report_entry(qint32 id)
{
    // Only a live record (live field 0) with exactly this id is taken; a deleted entry with the
    // same id is passed over for a later live one.
    const auto record = reportsById_.findFirst(id, [id](const RecordView& r) {
        return ReportEntry::liveOf(r) == 0 && ReportEntry::idOf(r) == id;
    });
    if (!record) return std::nullopt;
    return ReportEntry::decode(*record);
}

std::optional<ClaimRecord> PracticeData::find_claim_for_report(qint32 reportId, const QByteArray& entryText)
{
    // Several claims can share a report id; the one taken is the first whose patient, read from
    // the person file, is named in the entry text.
    const auto record = claimsByReportId_.findFirst(reportId, [&](const RecordView& r) {
        if (ClaimRecord::reportIdOf(r) != reportId) return false;
        // A missing patient gives an empty Person, whose name ", " then has to follow some ")" in
        // the text.
        const Person patient = read_patient(ClaimRecord::decode(r).patientId);
        return entryNamesPatient(entryText, patient);
    });
    if (!record) return std::nullopt;
    return ClaimRecord::decode(*record);
}

Person PracticeData::read_patient(qint32 personId)
{
    const auto record = personsById_.findFirst(personId, [personId](const RecordView& r) {
        return Person::liveOf(r) == 0 && Person::idOf(r) == personId;
    });
    return record ? Person::decode(*record) : Person{};
}

std::optional<CarrierPlan> PracticeData::find_insurance_carrier(qint32 planId, const QByteArray& key)
{
    // Matches the plan id and the key's carrier name together, so a plan id shared by several
    // carriers picks the one the key names.
    const auto record = carrierPlansByPlanId_.findFirst(planId, [&](const RecordView& r) {
        return CarrierPlan::liveOf(r) == 0 && CarrierPlan::planIdOf(r) == planId &&
               keyNamesCarrier(key, CarrierPlan::nameOf(r));
    });
    if (!record) return std::nullopt;
    return CarrierPlan::decode(*record);
}

Insured PracticeData::read_insured(qint32 insuredId)
{
    const auto record = insuredsById_.findFirst(insuredId, [insuredId](const RecordView& r) {
        return Insured::liveOf(r) == 0 && Insured::idOf(r) == insuredId;
    });
    return record ? Insured::decode(*record) : Insured{};
}

Address PracticeData::read_address(qint32 addressId)
{
    const auto record = addressesById_.findFirst(addressId, [addressId](const RecordView& r) {
        return Address::liveOf(r) == 0 && Address::idOf(r) == addressId;
    });
    return record ? Address::decode(*record) : Address{};
}

Employer PracticeData::read_employer(qint32 employerId)
{
    // The employer match has no live test: the first record with the id is taken, whatever its
    // live field holds.
    return employerById_.get(employerId, [&] {
        const auto record = employersById_.findFirst(employerId, [employerId](const RecordView& r) {
            return Employer::idOf(r) == employerId;
        });
        return record ? Employer::decode(*record) : Employer{};
    });
}

Provider PracticeData::read_provider(const QByteArray& provId)
{
    // The memo key is the lowered id, so "AB12" and "ab12" share one answer.
    QByteArray lowered = provId;
    for (char& c : lowered) c = lowerAscii(c);
    return providerById_.get(lowered, [&] {
        const auto record = providersByProvId_.findFirst(providerKey(provId), [&provId](const RecordView& r) {
            // Besides the id, the provider's last name must be longer than two bytes, so
            // short-named entries with the same id are passed over.
            return equalIgnoringCase(Provider::provIdOf(r), provId) && Provider::lastNameOf(r).size() > 2;
        });
        return record ? Provider::decode(*record) : Provider{};
    });
}

ClaimInfo PracticeData::read_claim_info(qint32 claimInfoId)
{
    const auto record = claimInfosById_.findFirst(claimInfoId, [claimInfoId](const RecordView& r) {
        return ClaimInfo::liveOf(r) == 0 && ClaimInfo::idOf(r) == claimInfoId;
    });
    return record ? ClaimInfo::decode(*record) : ClaimInfo{};
}

ProcedureCode PracticeData::read_procedure_code(qint32 procCodeId)
{
    // The memo keeps the rewritten code, so the rewrite runs once per id.
    return procedureCodeById_.get(procCodeId, [&] {
        const auto record = procedureCodesById_.findFirst(procCodeId, [procCodeId](const RecordView& r) {
            return ProcedureCode::idOf(r) == procCodeId;
        });
        ProcedureCode code = record ? ProcedureCode::decode(*record) : ProcedureCode{};
        // A leading '0' becomes 'D': "01110" is returned as "D1110"; an empty code is left as it
        // is.
        if (code.code.startsWith('0')) code.code[0] = 'D';
        return code;
    });
}

std::optional<ProcedureRecord> PracticeData::nextProcedure(KeyIndex& index, qint32 key, bool first)
{
    // `first` resets the cursor to the start; otherwise the search goes on from where the last
    // match left it, so each line comes once.
    if (first) procedureCursor_ = 0;
    const auto record = index.findFrom(procedureCursor_, key, [](const RecordView& r) {
        // Records whose deleted field is not zero are skipped, but they still move the cursor past
        // them.
        return ProcedureRecord::deletedOf(r) == 0;
    });
    if (!record) return std::nullopt;
    return ProcedureRecord::decode(*record);
}

std::optional<ProcedureRecord> PracticeData::next_procedure_for_claim(qint32 claimId, bool first)
{
    return nextProcedure(proceduresByClaimId_, claimId, first);
}

std::optional<ProcedureRecord> PracticeData::next_estimate_procedure_for_claim(qint32 preauthId, bool first)
{
    return nextProcedure(proceduresByPreauthId_, preauthId, first);
}

std::optional<ClaimNote> PracticeData::read_claim_note(qint32 claimId) { return notes_.read_claim_note(claimId); }

bool entryNamesPatient(const QByteArray& entryText, const Person& patient)
{
    const QByteArray name = patient.lastName + ", " + patient.firstName;
    // Every ")" is tried in turn, and the name is compared from two characters past it (past the
    // parenthesis and one separator): in "(A) Smith, John", ")" is at 2 and the text from 4
    // matches "SMITH, JOHN".
    for (qsizetype paren = entryText.indexOf(')'); paren >= 0; paren = entryText.indexOf(')', paren + 1)) {
        const QByteArray after = entryText.mid(paren + 2, name.size());
        // The size test rejects an entry that ends before the whole name fits.
        if (after.size() == name.size() && equalIgnoringCase(after, name)) return true;
    }
    return false;
}

bool keyNamesCarrier(const QByteArray& key, const QByteArray& carrierName)
{
    // "Secondary" accepts whatever plan the other tests have passed.
    if (equalIgnoringCase(key, "Secondary")) return true;
    const qsizetype comma = key.indexOf(',');
    const qsizetype dash = comma >= 0 ? key.indexOf('-', comma + 1) : -1;
    // "12,Main-Acme" names "Acme" (the dash after the comma); "XAcme" names "Acme" (a first
    // character dropped); "12,Acme" with no dash names "2,Acme".
    const QByteArray named = dash >= 0 ? key.mid(dash + 1) : key.mid(1);
    return equalIgnoringCase(named, carrierName);
}

} // namespace flat
