#pragma once
// The records of one claim as the claims request reads them from the
// practice database, each column by its name in the database. Each record
// holds the columns that are used later, nothing more.

#include "qddata/text_record.h"

#include <array>

namespace qddata {

// The columns each record holds, in the order its statement reads them.
namespace columns {
const QStringList& insClaimInfo();
const QStringList& insCoInfo();
const QStringList& secondInsCoInfo();
const QStringList& insPlanInfo();
const QStringList& secondInsPlanInfo();
const QStringList& employeeInfo();
const QStringList& practiceInfo();
const QStringList& patientFile();   // of "Patient File"
const QStringList& patientPerson(); // of "Person File"
const QStringList& patientInfo();   // patientPerson() then patientFile()
const QStringList& mainInsured();
const QStringList& secondInsured();
const QStringList& codeDefinition();    // of "Tx Code Defs", for every treatment line
const QStringList& ledgerLine();        // of "Ledger History"
const QStringList& treatmentPlanLine(); // of "Tx Plan Details"
} // namespace columns

// One procedure of a claim, from the ledger or from the treatment plan.
struct TreatmentLine {
    QString procedureCode;
    QString serviceDate; // empty for a treatment-plan line
    QString description;
    QString tooth;
    QString surfaces;
    QString quadrant;
    QString fee;
};

inline constexpr int kTreatmentLineSlots = 25;

struct ClaimData {
    ClaimData();

    TextRecord claim;
    TextRecord carrier;
    TextRecord plan;
    TextRecord dentist;
    TextRecord practice;
    TextRecord patient;
    TextRecord insured;
    TextRecord secondInsured;
    TextRecord secondCarrier;
    TextRecord secondPlan;
    std::array<TreatmentLine, kTreatmentLineSlots> lines;

    // Only "0" means there is no second insured.
    bool hasSecondInsured() const;
    bool isPreEstimate() const;
};

} // namespace qddata
