#pragma once
// The indexes a practice database has on the keys its programs look up, by
// the names the statistics of the tests and the benchmark give them.

namespace testing_support {

inline const char* const kPracticeIndexes[] = {
    R"(create index claim_submit on "Ins Claim Info" ("Submit ID"))",
    R"(create index claim_status on "Ins Claim Info" ("Claim status"))",
    R"(create index carrier_id on "Ins Co Info" ("Insurance Co ID"))",
    R"(create index plan_id on "Ins Plan Info" ("Ins Plan ID"))",
    R"(create index employee_id on "Employee List" ("Employee ID"))",
    R"(create index patient_id on "Patient File" ("Person ID"))",
    R"(create index person_id on "Person File" ("Person ID"))",
    R"(create index ledger_prim on "Ledger History" ("Prim Submit ID"))",
    R"(create index ledger_secd on "Ledger History" ("Secd Submit ID"))",
    R"(create index ledger_patient on "Ledger History" ("Patient Persion ID"))",
    R"(create index ledger_code on "Ledger History" ("Tx Code ID"))",
    R"(create index plan_prim on "Tx Plan Details" ("Prim Submit ID"))",
    R"(create index plan_secd on "Tx Plan Details" ("Secd Submit ID"))",
    R"(create index plan_code on "Tx Plan Details" ("Tx Code ID"))",
    R"(create index code_id on "Tx Code Defs" ("Tx Code ID"))",
};

} // namespace testing_support
