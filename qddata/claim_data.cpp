#include "claim_data.h"

namespace qddata {

namespace columns {

QStringList insClaimInfo()
{
    return {"Submit ID", "Claim status", "Submission type", "Total submitted", "Submitted date",
            "Patient person ID", "RespPersonID", "Main ins person ID", "Main Ins Co ID", "Main Ins Plan ID",
            "Billing Dr Emp ID", "Second Ins person ID", "Related submit ID", "Main Rel to patient",
            "Main Ins Pat ID", "Second rel to patien", "Second desc of rel", "Second Ins co ID",
            "Second Ins Plan ID", "Second Ins Pat ID", "First visit date", "Place of service",
            "Num of X-rays submit", "Work related injury", "Descript of work inj", "Date of work injury",
            "Automobile injury", "Descript of auto inj", "Date of auto injury", "Other accident",
            "Descript of other", "Date of other injury", "Initial proth plcmnt", "Reason for proth rpl",
            "Date of prior placmn", "Ortho treatment", "Date ortho placed", "Ortho months remain", "Narrative",
            "Adtnl narrative ID", "Pre Authorization no", "Tracking number", "Dont print sig", "PatientLName",
            "PatientFName", "AutoInjuryState", "NumOfOralImages", "NumOfModels", "SubmittedClaim",
            "InpatientAdminDate", "InpatientDischargeDa"};
}

QStringList insCoInfo()
{
    return {"Insurance Co ID", "Company Name", "Company Address 1", "Company Address 2", "Company City",
            "Company State", "Company ZIP", "Elect Claims ID", "EC filing name", "Group num required",
            "Track EC as paper", "Form file name", "User type ID", "Inactive", "PrecedeADACode", "xADACodeChar",
            "PrintDocSigOnFile", "LastUpdated", "FeeSched"};
}

QStringList insPlanInfo()
{
    return {"Ins Plan ID", "Employer Name", "Employer Address", "Employer Address 2", "Employer City",
            "Employer State", "Employer ZIP", "Ins Co Name", "Ins Co ID", "Group Name", "Accept assignment",
            "Print sig on file", "FeeSched", "Inactive", "IsMedicalInsurance"};
}

QStringList employeeInfo()
{
    return {"Employee ID", "SSN", "Ins form name", "Fed Tax ID#", "State tax ID#", "License #",
            "Elect claims DOS nam", "Medicaid #", "NatlProvID"};
}

QStringList practiceInfo()
{
    return {"Name", "Address 1", "Address 2", "City", "State", "ZIP", "Phone"};
}

QStringList patientInfo()
{
    return {"Person ID", "Last name", "First name", "Mid init", "LegalName", "Birthdate", "SSN", "Sex",
            "Full time Student", "School name", "School City/State", "Primary Ins Pat ID", "Prim relship to ins",
            "Prim Desc of other", "Second Ins Pat ID", "Secnd relship to ins", "Secnd Desc of other", "Address",
            "Address 2", "City", "State", "ZIP", "Home phone", "Work phone 1", "Work phone 2", "Daytime phone"};
}

QStringList mainInsured()
{
    return {"Person ID", "Last name", "First name", "Mid init", "LegalName", "JrSr", "Address", "Address 2", "City",
            "State", "ZIP", "Birthdate", "SSN", "Sex", "Home phone", "Work phone 1", "Work phone 2", "Daytime phone"};
}

QStringList secondInsured()
{
    return mainInsured().mid(0, 14);
}

QStringList ledgerLine()
{
    return {"Prim Submit ID", "Patient Persion ID", "Tx Code ID", "Medical Code", "Service date", "Description",
            "Tooth number", "Tooth surfaces", "Quadrant", "Total amount", "Respons Person ID", "Secd Submit ID",
            "Prim Est ins pay", "Prim Actual ins pay", "Secd Est ins pay", "Secd Actual ins pay"};
}

QStringList treatmentPlanLine()
{
    return {"Prim Submit ID", "Tx Code ID", "Medical Code", "Description", "Tooth number", "Tooth surfaces",
            "Quadrant", "Amount", "Secd Submit ID", "Prim Est ins pay", "Prim Actual ins pay", "Secd Est ins pay",
            "Secd Actual ins pay"};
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
      secondCarrier(columns::insCoInfo()),
      secondPlan(columns::insPlanInfo())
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
