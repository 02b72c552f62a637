#pragma once
// The records of the practice data files, decoded into plain values. Only
// the fields this program uses are kept. A default-constructed record is
// the empty record that a lookup without a match gives: zero numbers and
// empty texts, never another record's data.

#include "record_file.h"
#include "record_view.h"

#include <QByteArray>
#include <array>

namespace flat {

// Header and record sizes of the files read by the extractor.
namespace files {
inline constexpr RecordLayout kReport{"report.dat", 5320, 1330};
inline constexpr RecordLayout kClaim{"claim.dat", 3078, 385};
inline constexpr RecordLayout kProcedure{"proc_log.dat", 2420, 121};
inline constexpr RecordLayout kProcedureCode{"proc_co2.dat", 2862, 318};
inline constexpr RecordLayout kPerson{"pat_dat.dat", 3132, 522};
inline constexpr RecordLayout kCarrierPlan{"ins.dat", 3057, 437};
inline constexpr RecordLayout kInsured{"insured.dat", 2320, 80};
inline constexpr RecordLayout kEmployer{"emp_dat.dat", 2522, 210};
inline constexpr RecordLayout kProvider{"rsc_dat.dat", 3331, 555};
inline constexpr RecordLayout kAddress{"address.dat", 2492, 178};
inline constexpr RecordLayout kClaimInfo{"clminf.dat", 3402, 486};
inline constexpr const char* kNotes = "notes.dat";
} // namespace files

// One claim waiting to be sent (report.dat).
struct ReportEntry {
    qint16 live = 0;
    qint32 id = 0;
    qint16 number = 0;
    qint32 date = 0;
    QByteArray keyword;
    QByteArray text;

    static qint16 liveOf(const RecordView& r) { return r.i16(0); }
    static qint32 idOf(const RecordView& r) { return r.i32(2); }
    static qint16 numberOf(const RecordView& r) { return r.i16(6); }
    static qint32 dateOf(const RecordView& r) { return r.i32(10); }
    static constexpr qsizetype kKeywordBytes = 80;
    // The keyword, or its first `most` bytes for a caller that only tells
    // short keywords apart.
    static QByteArrayView keywordOf(const RecordView& r, qsizetype most = kKeywordBytes)
    {
        return r.textView(14, qMin(most, kKeywordBytes));
    }
    static QByteArrayView textOf(const RecordView& r) { return r.textView(94, 81); }
    static ReportEntry decode(const RecordView& r);
};

// claim.dat
struct ClaimRecord {
    qint32 claimId = 0;
    qint32 patientId = 0;
    qint32 insPartyId = 0;
    qint32 planId = 0;
    qint32 claimInfoId = 0;
    QByteArray provId;
    qint32 claimDate = 0;
    qint32 totalBill = 0;
    qint32 reportId = 0;
    QByteArray subId;

    static qint32 reportIdOf(const RecordView& r) { return r.i32(80); }
    static ClaimRecord decode(const RecordView& r);
};

// proc_log.dat: one treatment line.
struct ProcedureRecord {
    quint16 deleted = 0;
    qint32 date = 0;
    qint32 procCodeId = 0;
    qint32 preauthId = 0;
    qint32 claimId = 0;
    qint32 amount = 0;
    qint8 startTooth = 0;
    // Bytes 75 to 81: the end tooth code or the first area letter, then
    // six surface bytes.
    std::array<qint8, 7> toothBytes{};

    static quint16 deletedOf(const RecordView& r) { return r.u16(0); }
    static qint32 preauthIdOf(const RecordView& r) { return r.i32(24); }
    static qint32 claimIdOf(const RecordView& r) { return r.i32(28); }
    static ProcedureRecord decode(const RecordView& r);
};

// proc_co2.dat
struct ProcedureCode {
    QByteArray code;
    qint32 id = 0;
    QByteArray description;

    static qint32 idOf(const RecordView& r) { return r.i32(50); }
    static ProcedureCode decode(const RecordView& r);
};

// pat_dat.dat: patients and subscribers alike.
struct Person {
    qint32 id = 0;
    QByteArray lastName;
    QByteArray firstName;
    QByteArray middleInitial;
    QByteArray patientIdText;
    qint8 sex = 0;
    qint8 maritalStatus = 0;
    qint32 addressId = 0;
    qint32 birthDate = 0;
    qint32 employerId = 0;
    qint8 relationship = 0;
    qint32 primaryInsuredId = 0;
    qint32 secondaryInsuredId = 0;

    static qint16 liveOf(const RecordView& r) { return r.i16(0); }
    static qint32 idOf(const RecordView& r) { return r.i32(2); }
    static Person decode(const RecordView& r);
};

// ins.dat: a plan of an insurance carrier.
struct CarrierPlan {
    qint32 planId = 0;
    QByteArray name;
    QByteArray address1;
    QByteArray city;
    QByteArray groupNumber;
    QByteArray state;
    QByteArray postalCode;
    QByteArray address2;

    static qint16 liveOf(const RecordView& r) { return r.i16(2); }
    static qint32 planIdOf(const RecordView& r) { return r.i32(4); }
    static QByteArray nameOf(const RecordView& r) { return r.text(12, 32); }
    static CarrierPlan decode(const RecordView& r);
};

// insured.dat: one coverage of a person.
struct Insured {
    qint32 id = 0;
    qint32 planId = 0;
    qint32 subscriberId = 0;
    qint8 signatureFlags = 0;
    qint8 coverageKind = 0;

    static qint16 liveOf(const RecordView& r) { return r.i16(0); }
    static qint32 idOf(const RecordView& r) { return r.i32(2); }
    static Insured decode(const RecordView& r);
};

// emp_dat.dat
struct Employer {
    qint32 id = 0;
    QByteArray name;
    QByteArray address;
    QByteArray state;
    QByteArray postalCode;

    static qint32 idOf(const RecordView& r) { return r.i32(0); }
    static Employer decode(const RecordView& r);
};

// rsc_dat.dat: the billing dentist.
struct Provider {
    QByteArray provId;
    QByteArray lastName;
    QByteArray firstName;
    QByteArray middleInitial;
    QByteArray degrees;
    QByteArray address1;
    QByteArray city;
    QByteArray ssn;
    QByteArray stateId;
    QByteArray tin;
    QByteArray state;
    QByteArray zip;
    QByteArray phone;
    QByteArray address2;
    QByteArray provider;

    static QByteArray provIdOf(const RecordView& r) { return r.text(0, 4); }
    static QByteArray lastNameOf(const RecordView& r) { return r.text(7, 20); }
    static Provider decode(const RecordView& r);
};

// address.dat
struct Address {
    qint32 id = 0;
    QByteArray line1;
    QByteArray city;
    QByteArray state;
    QByteArray postalCode;
    QByteArray phone;
    QByteArray line2;

    static qint16 liveOf(const RecordView& r) { return r.i16(0); }
    static qint32 idOf(const RecordView& r) { return r.i32(2); }
    static Address decode(const RecordView& r);
};

// clminf.dat: the answers for the boxes of the claim form.
struct ClaimInfo {
    qint32 id = 0;
    qint32 box54Date = 0;
    qint32 box48Date = 0;
    qint8 workInjury = 0;        // box 56
    QByteArray workInjuryText;
    qint32 workInjuryDate = 0;
    qint8 accident = 0;          // box 57
    QByteArray accidentText;
    qint32 accidentDate = 0;
    qint8 prosthesis = 0;        // box 55
    QByteArray prosthesisReason;
    QByteArray priorPlacement;
    qint8 orthodontics = 0;      // box 54
    qint8 orthoMonths = 0;
    qint8 placeOfService = 0;    // box 49
    qint8 xrays = 0;             // box 53
    qint8 xrayCount = 0;
    QByteArray employerOrSchool;
    qint8 statusCode = 0;
    qint8 code = 0;
    QByteArray priorAuthorization;
    qint8 flag = 0;

    static qint16 liveOf(const RecordView& r) { return r.i16(0); }
    static qint32 idOf(const RecordView& r) { return r.i32(2); }
    static ClaimInfo decode(const RecordView& r);
};

// notes.dat: one note; type 11 is a claim note, owned by a CLAIMID.
struct ClaimNote {
    qint8 type = 0;
    qint32 ownerId = 0;
    QByteArray text;
};

} // namespace flat
