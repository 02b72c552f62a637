#include "practice_data.h"

#include "text_rules.h"

namespace flat {

PracticeData::PracticeData()
    : reports_(files::kReport), claims_(files::kClaim), procedures_(files::kProcedure),
      procedureCodes_(files::kProcedureCode), persons_(files::kPerson), carrierPlans_(files::kCarrierPlan),
      insureds_(files::kInsured), employers_(files::kEmployer), providers_(files::kProvider),
      addresses_(files::kAddress), claimInfos_(files::kClaimInfo)
{
}

bool PracticeData::openAll(const QString& dataFolder)
{
    // In the order the files have always been opened; every one is tried.
    bool all = true;
    for (FixedRecordFile* file : {&claims_, &procedures_, &procedureCodes_, &persons_, &carrierPlans_, &employers_,
                                  &addresses_, &providers_, &insureds_, &claimInfos_})
        all = file->open(dataFolder) && all;
    all = notes_.open(dataFolder) && all;
    all = reports_.open(dataFolder) && all;
    return all;
}

std::optional<ReportEntry> PracticeData::find_report_entry(qint32 id)
{
    const auto record = reports_.findFirst([id](const RecordView& r) {
        return ReportEntry::liveOf(r) == 0 && ReportEntry::idOf(r) == id;
    });
    if (!record) return std::nullopt;
    return ReportEntry::decode(*record);
}

std::optional<ClaimRecord> PracticeData::find_claim_for_report(qint32 reportId, const QByteArray& entryText)
{
    const auto record = claims_.findFirst([&](const RecordView& r) {
        if (ClaimRecord::reportIdOf(r) != reportId) return false;
        const Person patient = read_patient(ClaimRecord::decode(r).patientId);
        return entryNamesPatient(entryText, patient);
    });
    if (!record) return std::nullopt;
    return ClaimRecord::decode(*record);
}

Person PracticeData::read_patient(qint32 personId)
{
    const auto record = persons_.findFirst([personId](const RecordView& r) {
        return Person::liveOf(r) == 0 && Person::idOf(r) == personId;
    });
    return record ? Person::decode(*record) : Person{};
}

std::optional<CarrierPlan> PracticeData::find_insurance_carrier(qint32 planId, const QByteArray& key)
{
    const auto record = carrierPlans_.findFirst([&](const RecordView& r) {
        return CarrierPlan::liveOf(r) == 0 && CarrierPlan::planIdOf(r) == planId &&
               keyNamesCarrier(key, CarrierPlan::nameOf(r));
    });
    if (!record) return std::nullopt;
    return CarrierPlan::decode(*record);
}

Insured PracticeData::read_insured(qint32 insuredId)
{
    const auto record = insureds_.findFirst([insuredId](const RecordView& r) {
        return Insured::liveOf(r) == 0 && Insured::idOf(r) == insuredId;
    });
    return record ? Insured::decode(*record) : Insured{};
}

Address PracticeData::read_address(qint32 addressId)
{
    const auto record = addresses_.findFirst([addressId](const RecordView& r) {
        return Address::liveOf(r) == 0 && Address::idOf(r) == addressId;
    });
    return record ? Address::decode(*record) : Address{};
}

Employer PracticeData::read_employer(qint32 employerId)
{
    const auto record = employers_.findFirst([employerId](const RecordView& r) {
        return Employer::idOf(r) == employerId;
    });
    return record ? Employer::decode(*record) : Employer{};
}

Provider PracticeData::read_provider(const QByteArray& provId)
{
    const auto record = providers_.findFirst([&provId](const RecordView& r) {
        return equalIgnoringCase(Provider::provIdOf(r), provId) && Provider::lastNameOf(r).size() > 2;
    });
    return record ? Provider::decode(*record) : Provider{};
}

ClaimInfo PracticeData::read_claim_info(qint32 claimInfoId)
{
    const auto record = claimInfos_.findFirst([claimInfoId](const RecordView& r) {
        return ClaimInfo::liveOf(r) == 0 && ClaimInfo::idOf(r) == claimInfoId;
    });
    return record ? ClaimInfo::decode(*record) : ClaimInfo{};
}

ProcedureCode PracticeData::read_procedure_code(qint32 procCodeId)
{
    const auto record = procedureCodes_.findFirst([procCodeId](const RecordView& r) {
        return ProcedureCode::idOf(r) == procCodeId;
    });
    if (!record) return {};
    ProcedureCode code = ProcedureCode::decode(*record);
    if (code.code.startsWith('0')) code.code[0] = 'D';
    return code;
}

template <class Key>
std::optional<ProcedureRecord> PracticeData::nextProcedure(Key keyOf, qint32 key, bool first)
{
    if (first) procedures_.rewind();
    const auto record = procedures_.findNext([&](const RecordView& r) {
        return ProcedureRecord::deletedOf(r) == 0 && keyOf(r) == key;
    });
    if (!record) return std::nullopt;
    return ProcedureRecord::decode(*record);
}

std::optional<ProcedureRecord> PracticeData::next_procedure_for_claim(qint32 claimId, bool first)
{
    return nextProcedure(&ProcedureRecord::claimIdOf, claimId, first);
}

std::optional<ProcedureRecord> PracticeData::next_estimate_procedure_for_claim(qint32 preauthId, bool first)
{
    return nextProcedure(&ProcedureRecord::preauthIdOf, preauthId, first);
}

std::optional<ClaimNote> PracticeData::read_claim_note(qint32 claimId) { return notes_.read_claim_note(claimId); }

bool entryNamesPatient(const QByteArray& entryText, const Person& patient)
{
    const QByteArray name = patient.lastName + ", " + patient.firstName;
    for (qsizetype paren = entryText.indexOf(')'); paren >= 0; paren = entryText.indexOf(')', paren + 1)) {
        const QByteArray after = entryText.mid(paren + 2, name.size());
        if (after.size() == name.size() && equalIgnoringCase(after, name)) return true;
    }
    return false;
}

bool keyNamesCarrier(const QByteArray& key, const QByteArray& carrierName)
{
    if (equalIgnoringCase(key, "Secondary")) return true;
    const qsizetype comma = key.indexOf(',');
    const qsizetype dash = comma >= 0 ? key.indexOf('-', comma + 1) : -1;
    const QByteArray named = dash >= 0 ? key.mid(dash + 1) : key.mid(1);
    return equalIgnoringCase(named, carrierName);
}

} // namespace flat
