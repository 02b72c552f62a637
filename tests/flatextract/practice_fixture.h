/*
 * Gives the page and run tests one practice whose records point at each other by id.
 * PracticeFixture holds one spec per record, and files() turns the specs into byte records of a
 * PracticeFiles set through the record_builder functions; a test then writes that set to a folder.
 * The claim names the report entry, the subscriber, the plan and the provider. The patient names
 * its address and primary insured, and that insured names the plan and the subscriber. A test may
 * change any spec or append raw records to the extra lists before calling files(), and
 * workingFiles lists what a run left in the folder.
 */
#pragma once
// One small practice with one complete claim, for the page and run tests:
// report entry 50 for JANE M DOE, subscriber JOHN Q DOE, carrier ACME
// DENTAL, dentist ALAN B SMITH, claim 900 with five treatment records.

#include "record_builder.h"

#include <QDir>
#include <QStringList>

namespace flat_testing {

// The files of a working folder, by name, without the lock file that keeps
// a second extractor out (it stays in the folder) and without outcome.txt,
// what the picker is told, which tests read on its own.
inline QStringList workingFiles(const QString& folder)
{
    // Only regular files, sorted by name, so a test can compare the list against a fixed expected
    // order.
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    files.removeAll(QStringLiteral("extractor.lock"));
    files.removeAll(QStringLiteral("outcome.txt"));
    return files;
}

// The same id is the report entry's id and the claim's reportId, which is what ties the claim to
// its entry.
inline constexpr qint64 kEntryId = 50;
inline constexpr qint64 kClaimId = 900;
// Used both as the entry's date and as the claim's date.
inline constexpr qint64 kClaimDate = 110500;      // 09/13/2002
inline constexpr qint64 kPatientBirth = 100000;
inline constexpr qint64 kSubscriberBirth = 99000;
inline const QByteArray kEntryText = "Prim Dent(DX) DOE, JANE-ACME DENTAL";

struct PracticeFixture {
    ReportSpec entry{.id = kEntryId, .number = 1, .date = kClaimDate, .keyword = "DX2000", .text = kEntryText};
    // insPartyId 2 is the subscriber's person id and planId 30 the plan's id. claimInfoId is 0 and
    // no claim-info record is written unless a test fills extraClaimInfos. totalBill equals the
    // first procedure's amount.
    ClaimSpec claim{.claimId = kClaimId, .patientId = 1, .insPartyId = 2, .planId = 30, .claimInfoId = 0,
                    .provId = "DR1", .claimDate = kClaimDate, .totalBill = 12345, .reportId = kEntryId,
                    .subId = "SUB123"};
    // Address 11 and insured 21 are the records below. secondaryInsuredId 0 matches no insured
    // record, and employerId 0 matches no employer.
    PersonSpec patient{.id = 1, .last = "DOE", .first = "JANE", .middle = "M", .patientIdText = "DOEJA0",
                       .sex = 2, .marital = 1, .addressId = 11, .birthDate = kPatientBirth, .employerId = 0,
                       .relationship = 3, .primaryInsuredId = 21, .secondaryInsuredId = 0};
    // employerId 61 links the one employer record, so only the subscriber has an employer.
    PersonSpec subscriber{.id = 2, .last = "DOE", .first = "JOHN", .middle = "Q", .sex = 1, .marital = 2,
                          .addressId = 12, .birthDate = kSubscriberBirth, .employerId = 61, .relationship = 1};
    InsuredSpec primaryInsured{.id = 21, .planId = 30, .subscriberId = 2, .signatureFlags = 1};
    PlanSpec plan{.planId = 30, .name = "ACME DENTAL", .address1 = "PO BOX 1", .city = "DALLAS",
                  .groupNumber = "GRP-77", .state = "TX", .postalCode = "75201", .address2 = "CLAIMS DEPT"};
    AddressSpec patientAddress{.id = 11, .line1 = "1 ELM ST", .city = "PLANO", .state = "TX", .postalCode = "75023",
                               .phone = "9725551234", .line2 = "APT 2"};
    AddressSpec subscriberAddress{.id = 12, .line1 = "9 OAK AVE", .city = "FRISCO", .state = "TX",
                                  .postalCode = "75034", .phone = "5551212"};
    EmployerSpec employer{.id = 61, .name = "WIDGET CO", .address = "5 MILL RD", .state = "TX", .postalCode = "75000"};
    ProviderSpec provider{.provId = "DR1", .last = "SMITH", .first = "ALAN", .middle = "B", .degrees = "DDS",
                          .address1 = "100 MAIN", .city = "DALLAS", .ssn = "123456789", .stateId = "LIC555",
                          .state = "TX", .zip = "75202", .phone = "2145550000", .address2 = "STE 9",
                          .provider = "NPI1234"};
    // Ids 501 to 503 are the procCodeId values the procedures refer to.
    QList<ProcedureCodeSpec> codes{{"02140", 501, "AMALGAM ONE SURFACE"}, {"D1110", 502, "PROPHY"},
                                   {"D7140", 503, "EXTRACTION"}};
    // Six records, all on this claim, dated 110490 to 110495, each below the claim date. One has
    // procCodeId 0, which matches no code. One has a negative amount and the letter 'U' in the
    // end-tooth byte. Two have startTooth 33 and 56, one of them with no end tooth.
    QList<ProcedureSpec> procedures{
        {.date = 110490, .procCodeId = 501, .claimId = kClaimId, .amount = 12345, .startTooth = 3,
         .endToothOrArea = 5, .surfaces = "MOD"},
        {.date = 110491, .procCodeId = 0, .claimId = kClaimId, .amount = 999},
        {.date = 110492, .procCodeId = 502, .claimId = kClaimId, .amount = 5, .startTooth = 14, .endToothOrArea = 19},
        {.date = 110493, .procCodeId = 503, .claimId = kClaimId, .amount = -50, .endToothOrArea = 'U',
         .surfaces = "R"},
        {.date = 110494, .procCodeId = 503, .claimId = kClaimId, .amount = 100, .startTooth = 33,
         .endToothOrArea = 35},
        {.date = 110495, .procCodeId = 503, .claimId = kClaimId, .amount = 100, .startTooth = 56},
    };
    // Empty by default; files() appends these raw records after the fixture's own, so a test can
    // add rows without touching the specs.
    QList<QByteArray> extraReports;
    QList<QByteArray> extraPersons, extraInsureds, extraPlans, extraClaimInfos, notes;

    // Builds fresh records from the current specs on each call. Claim infos and notes come only
    // from the extra lists, and claims, addresses, employers and providers have no extra list.
    PracticeFiles files() const
    {
        PracticeFiles f;
        f.reports = QList<QByteArray>{reportRecord(entry)} + extraReports;
        f.claims = {claimRecord(claim)};
        f.persons = QList<QByteArray>{personRecord(patient), personRecord(subscriber)} + extraPersons;
        f.insureds = QList<QByteArray>{insuredRecord(primaryInsured)} + extraInsureds;
        f.plans = QList<QByteArray>{planRecord(plan)} + extraPlans;
        f.addresses = {addressRecord(patientAddress), addressRecord(subscriberAddress)};
        f.employers = {employerRecord(employer)};
        f.providers = {providerRecord(provider)};
        // Records keep the list order, so record n of the file is element n of the list.
        for (const auto& c : codes) f.procedureCodes << procedureCodeRecord(c);
        for (const auto& p : procedures) f.procedures << procedureRecord(p);
        f.claimInfos = extraClaimInfos;
        f.notes = notes;
        return f;
    }
};

} // namespace flat_testing
