#pragma once
// The lookups into the practice data files that the claim page needs. Each
// lookup answers the first record of the file that matches; the two
// procedure readers instead go on after their last match. The files are
// read through once per run to index them by the key each lookup searches
// (see KeyIndex). A lookup that finds nothing gives the empty record (or
// nullopt where the caller needs to know), never what an earlier lookup
// left behind.

#include "data_records.h"
#include "lookup_memo.h"
#include "note_file.h"
#include "record_file.h"
#include "record_index.h"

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
    std::optional<ProcedureRecord> nextProcedure(KeyIndex& index, qint32 key, bool first);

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

    KeyIndex reportsById_;
    KeyIndex claimsByReportId_;
    KeyIndex proceduresByClaimId_;
    KeyIndex proceduresByPreauthId_;
    KeyIndex procedureCodesById_;
    KeyIndex personsById_;
    KeyIndex carrierPlansByPlanId_;
    KeyIndex insuredsById_;
    KeyIndex employersById_;
    KeyIndex providersByProvId_;
    KeyIndex addressesById_;
    KeyIndex claimInfosById_;
    LookupMemo<qint32, ProcedureCode> procedureCodeById_;
    LookupMemo<qint32, Employer> employerById_;
    LookupMemo<QByteArray, Provider> providerById_;  // by the id in lower case
    // The record after the last procedure matched: where the next line of
    // the same claim is looked for.
    qint32 procedureCursor_ = 0;
};

// Whether the report entry text names the patient: the text two characters
// after some ")" starts with "LAST, FIRST" (case ignored).
bool entryNamesPatient(const QByteArray& entryText, const Person& patient);

// Whether the carrier's name is the one the key names: any live plan for
// "Secondary", else the text after the first "-" that follows a comma (or
// from the second character when there is none), case ignored.
bool keyNamesCarrier(const QByteArray& key, const QByteArray& carrierName);

} // namespace flat
