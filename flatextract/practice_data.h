#pragma once
// The lookups into the practice data files that the claim page needs. Each
// scan starts over after the file's header and the first match wins; the
// two procedure readers instead go on after their last match. A lookup
// that finds nothing gives the empty record (or nullopt where the caller
// needs to know), never what an earlier lookup left behind.

#include "data_records.h"
#include "note_file.h"
#include "record_file.h"

#include <QString>
#include <optional>

namespace flat {

class PracticeData {
public:
    PracticeData();

    // Opens every data file in `dataFolder`; false when any failed (every
    // one is still tried).
    bool openAll(const QString& dataFolder);

    std::optional<ReportEntry> find_report_entry(qint32 id);
    std::optional<ClaimRecord> find_claim_for_report(qint32 reportId, const QByteArray& entryText);
    Person read_patient(qint32 personId);
    std::optional<CarrierPlan> find_insurance_carrier(qint32 planId, const QByteArray& key);
    Insured read_insured(qint32 insuredId);
    Address read_address(qint32 addressId);
    Employer read_employer(qint32 employerId);
    Provider read_provider(const QByteArray& provId);
    ClaimInfo read_claim_info(qint32 claimInfoId);
    ProcedureCode read_procedure_code(qint32 procCodeId);
    // `first` starts over for a new claim; later calls go on after the last
    // match, so one claim's lines come in file order and each once.
    std::optional<ProcedureRecord> next_procedure_for_claim(qint32 claimId, bool first);
    std::optional<ProcedureRecord> next_estimate_procedure_for_claim(qint32 preauthId, bool first);
    std::optional<ClaimNote> read_claim_note(qint32 claimId);

private:
    template <class Key>
    std::optional<ProcedureRecord> nextProcedure(Key keyOf, qint32 key, bool first);

    FixedRecordFile reports_;
    FixedRecordFile claims_;
    FixedRecordFile procedures_;
    FixedRecordFile procedureCodes_;
    FixedRecordFile persons_;
    FixedRecordFile carrierPlans_;
    FixedRecordFile insureds_;
    FixedRecordFile employers_;
    FixedRecordFile providers_;
    FixedRecordFile addresses_;
    FixedRecordFile claimInfos_;
    NoteFile notes_;
};

// Whether the report entry text names the patient: the text two characters
// after some ")" starts with "LAST, FIRST" (case ignored).
bool entryNamesPatient(const QByteArray& entryText, const Person& patient);

// Whether the carrier's name is the one the key names: any live plan for
// "Secondary", else the text after the first "-" that follows a comma (or
// from the second character when there is none), case ignored.
bool keyNamesCarrier(const QByteArray& key, const QByteArray& carrierName);

} // namespace flat
