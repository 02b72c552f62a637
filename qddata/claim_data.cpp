/*
 * Defines the column names each record of a claim holds, and builds a ClaimData whose records are
 * keyed by those lists. Each list is a function-local static built on its first call and returned
 * by reference, so it lives for the whole program. The derived lists are built from their sources:
 * the second plan's and second insured's lists are prefixes, and the patient's is a concatenation.
 * ClaimData's two queries compare the claim record's text values.
 */
#include "claim_data.h"

namespace qddata {

namespace columns {

// Only the columns the page, the report line, the later lookups and the
// write-back use: a column read and never used costs a description and a
// copy for every claim.

const QStringList& insClaimInfo()
{
    // The page fill, hasSecondInsured and isPreEstimate read the claim record by these exact
    // strings, so a name changed here must be changed at every one of those reads too.
    static const QStringList list = {"Submit ID", "Submission type", "Total submitted", "Patient person ID",
        "RespPersonID", "Main ins person ID", "Main Ins Co ID", "Main Ins Plan ID", "Billing Dr Emp ID",
        "Second Ins person ID", "Main Ins Pat ID", "Second Ins co ID", "Second Ins Plan ID", "First visit date",
        "Place of service", "Num of X-rays submit", "Work related injury", "Descript of work inj",
        "Date of work injury", "Automobile injury", "Descript of auto inj", "Date of auto injury", "Other accident",
        "Initial proth plcmnt", "Reason for proth rpl", "Date of prior placmn", "Ortho treatment",
        "Date ortho placed", "Ortho months remain", "Narrative", "Pre Authorization no"};
    return list;
}

const QStringList& insCoInfo()
{
    // PrecedeADACode decides whether a procedure code that starts with '0' is printed with a 'D'
    // in its place.
    static const QStringList list = {"Company Name", "Company Address 1", "Company Address 2", "Company City",
        "Company State", "Company ZIP", "PrecedeADACode"};
    return list;
}

const QStringList& secondInsCoInfo()
{
    // Only the name of the second carrier is printed.
    static const QStringList list = {"Company Name"};
    return list;
}

const QStringList& insPlanInfo()
{
    static const QStringList list = {"Employer Name", "Employer City", "Employer State", "Employer ZIP",
        "Group Name", "Accept assignment", "Print sig on file"};
    return list;
}

const QStringList& secondInsPlanInfo()
{
    // The first five plan columns, "Employer Name" through "Group Name"; only the main plan's
    // flags decide the signature lines.
    static const QStringList list = insPlanInfo().mid(0, 5);
    return list;
}

const QStringList& employeeInfo()
{
    // The page prints SSN in the tax ID field when "Fed Tax ID#" is empty.
    static const QStringList list = {"SSN", "Ins form name", "Fed Tax ID#", "License #", "NatlProvID"};
    return list;
}

const QStringList& practiceInfo()
{
    static const QStringList list = {"Address 1", "Address 2", "City", "State", "ZIP", "Phone"};
    return list;
}

const QStringList& patientFile()
{
    static const QStringList list = {"Full time Student", "School name", "School City/State", "Prim relship to ins"};
    return list;
}

const QStringList& patientPerson()
{
    static const QStringList list = {"Last name", "First name", "Mid init", "LegalName", "Birthdate", "Sex",
        "Address", "Address 2", "City", "State", "ZIP", "Home phone", "Work phone 1", "Work phone 2",
        "Daytime phone"};
    return list;
}

const QStringList& patientInfo()
{
    // The 15 person columns come first, then the 4 patient-file columns, 19 in all, in the order
    // the header states.
    static const QStringList list = patientPerson() + patientFile();
    return list;
}

const QStringList& mainInsured()
{
    static const QStringList list = {"Last name", "First name", "Mid init", "LegalName", "Birthdate", "SSN", "Sex",
        "Address", "Address 2", "City", "State", "ZIP", "Home phone", "Work phone 1", "Work phone 2",
        "Daytime phone"};
    return list;
}

const QStringList& secondInsured()
{
    // The first seven columns, "Last name" through "Sex": enough for the second insured's name,
    // SSN, birthdate and sex.
    static const QStringList list = mainInsured().mid(0, 7);
    return list;
}

const QStringList& codeDefinition()
{
    static const QStringList list = {"Medical Code", "Description"};
    return list;
}

const QStringList& ledgerLine()
{
    static const QStringList list = {"Service date", "Tooth number", "Tooth surfaces", "Quadrant", "Total amount"};
    return list;
}

const QStringList& treatmentPlanLine()
{
    static const QStringList list = {"Tooth number", "Tooth surfaces", "Quadrant", "Amount"};
    return list;
}

} // namespace columns

// Each record is given its column list. The 25 treatment-line slots are default-constructed with
// empty strings, and the page skips slots whose procedure code is empty.
ClaimData::ClaimData()
    : claim(columns::insClaimInfo()),
      carrier(columns::insCoInfo()),
      plan(columns::insPlanInfo()),
      dentist(columns::employeeInfo()),
      practice(columns::practiceInfo()),
      patient(columns::patientInfo()),
      insured(columns::mainInsured()),
      secondInsured(columns::secondInsured()),
      secondCarrier(columns::secondInsCoInfo()),
      secondPlan(columns::secondInsPlanInfo())
{
}

bool ClaimData::hasSecondInsured() const
{
    // Any text other than exactly "0" counts as a second insured, including "00" or an empty
    // value.
    return claim["Second Ins person ID"] != QStringLiteral("0");
}

bool ClaimData::isPreEstimate() const
{
    // Only the exact text "2" is a pre-estimate; every other submission type, "1" among them,
    // counts as a claim.
    return claim["Submission type"] == QStringLiteral("2");
}

} // namespace qddata
