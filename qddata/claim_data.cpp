#include "claim_data.h"

namespace qddata {

namespace columns {

// Only the columns the page, the report line, the later lookups and the
// write-back use: a column read and never used costs a description and a
// copy for every claim.

QStringList insClaimInfo()
{
    return {"Submit ID", "Submission type", "Total submitted", "Patient person ID", "RespPersonID",
            "Main ins person ID", "Main Ins Co ID", "Main Ins Plan ID", "Billing Dr Emp ID", "Second Ins person ID",
            "Main Ins Pat ID", "Second Ins co ID", "Second Ins Plan ID", "First visit date", "Place of service",
            "Num of X-rays submit", "Work related injury", "Descript of work inj", "Date of work injury",
            "Automobile injury", "Descript of auto inj", "Date of auto injury", "Other accident",
            "Initial proth plcmnt", "Reason for proth rpl", "Date of prior placmn", "Ortho treatment",
            "Date ortho placed", "Ortho months remain", "Narrative", "Pre Authorization no"};
}

QStringList insCoInfo()
{
    return {"Company Name", "Company Address 1", "Company Address 2", "Company City", "Company State", "Company ZIP",
            "PrecedeADACode"};
}

QStringList secondInsCoInfo()
{
    return {"Company Name"};
}

QStringList insPlanInfo()
{
    return {"Employer Name", "Employer City", "Employer State", "Employer ZIP", "Group Name", "Accept assignment",
            "Print sig on file"};
}

QStringList secondInsPlanInfo()
{
    return insPlanInfo().mid(0, 5);
}

QStringList employeeInfo()
{
    return {"SSN", "Ins form name", "Fed Tax ID#", "License #", "NatlProvID"};
}

QStringList practiceInfo()
{
    return {"Address 1", "Address 2", "City", "State", "ZIP", "Phone"};
}

QStringList patientFile()
{
    return {"Full time Student", "School name", "School City/State", "Prim relship to ins"};
}

QStringList patientPerson()
{
    return {"Last name", "First name", "Mid init", "LegalName", "Birthdate", "Sex", "Address", "Address 2",
            "City", "State", "ZIP", "Home phone", "Work phone 1", "Work phone 2", "Daytime phone"};
}

QStringList patientInfo()
{
    return patientPerson() + patientFile();
}

QStringList mainInsured()
{
    return {"Last name", "First name", "Mid init", "LegalName", "Birthdate", "SSN", "Sex", "Address", "Address 2",
            "City", "State", "ZIP", "Home phone", "Work phone 1", "Work phone 2", "Daytime phone"};
}

QStringList secondInsured()
{
    return mainInsured().mid(0, 7);
}

QStringList codeDefinition()
{
    return {"Medical Code", "Description"};
}

QStringList ledgerLine()
{
    return {"Service date", "Tooth number", "Tooth surfaces", "Quadrant", "Total amount"};
}

QStringList treatmentPlanLine()
{
    return {"Tooth number", "Tooth surfaces", "Quadrant", "Amount"};
}

} // namespace columns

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
    return claim["Second Ins person ID"] != QStringLiteral("0");
}

bool ClaimData::isPreEstimate() const
{
    return claim["Submission type"] == QStringLiteral("2");
}

} // namespace qddata
