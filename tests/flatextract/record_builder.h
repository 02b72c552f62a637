#pragma once
// Builds practice data files byte by byte for the tests: each record is a
// block of zero bytes into which fields are written at their offsets,
// little-endian. The offsets here are written down from the file layouts
// on their own, so a wrong offset in the product shows up as a failure.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace flat_testing {

class RecordBuilder {
public:
    explicit RecordBuilder(int size) : bytes_(size, '\0') {}
    RecordBuilder& i8(int offset, int value);
    RecordBuilder& i16(int offset, int value);
    RecordBuilder& i32(int offset, qint64 value);
    // The text's bytes, with no terminator (the record is zero already).
    RecordBuilder& text(int offset, const QByteArray& value);
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

struct FileShape {
    const char* name;
    int headerBytes;
    int recordBytes;
};

inline constexpr FileShape kReportDat{"report.dat", 5320, 1330};
inline constexpr FileShape kClaimDat{"claim.dat", 3078, 385};
inline constexpr FileShape kProcLogDat{"proc_log.dat", 2420, 121};
inline constexpr FileShape kProcCo2Dat{"proc_co2.dat", 2862, 318};
inline constexpr FileShape kPatDat{"pat_dat.dat", 3132, 522};
inline constexpr FileShape kInsDat{"ins.dat", 3057, 437};
inline constexpr FileShape kInsuredDat{"insured.dat", 2320, 80};
inline constexpr FileShape kEmpDat{"emp_dat.dat", 2522, 210};
inline constexpr FileShape kRscDat{"rsc_dat.dat", 3331, 555};
inline constexpr FileShape kAddressDat{"address.dat", 2492, 178};
inline constexpr FileShape kClminfDat{"clminf.dat", 3402, 486};

// A header of 'H' bytes followed by the records.
QByteArray dataFile(const FileShape& shape, const QList<QByteArray>& records);

struct ReportSpec {
    int live = 0;
    qint64 id = 0;
    int number = 0;
    qint64 date = 0;
    QByteArray keyword = "ED2000";
    QByteArray text;
};
QByteArray reportRecord(const ReportSpec& s);

struct ClaimSpec {
    qint64 claimId = 0, patientId = 0, insPartyId = 0, planId = 0, claimInfoId = 0;
    QByteArray provId;
    qint64 claimDate = 0, totalBill = 0, reportId = 0;
    QByteArray subId;
};
QByteArray claimRecord(const ClaimSpec& s);

struct ProcedureSpec {
    int deleted = 0;
    qint64 date = 0, procCodeId = 0, preauthId = 0, claimId = 0, amount = 0;
    int startTooth = 0;
    int endToothOrArea = 0;
    QByteArray surfaces; // up to six letters at 76 to 81
};
QByteArray procedureRecord(const ProcedureSpec& s);

struct ProcedureCodeSpec {
    QByteArray code;
    qint64 id = 0;
    QByteArray description;
};
QByteArray procedureCodeRecord(const ProcedureCodeSpec& s);

struct PersonSpec {
    int live = 0;
    qint64 id = 0;
    QByteArray last, first, middle, patientIdText;
    int sex = 0, marital = 0;
    qint64 addressId = 0, birthDate = 0, employerId = 0;
    int relationship = 0;
    qint64 primaryInsuredId = 0, secondaryInsuredId = 0;
};
QByteArray personRecord(const PersonSpec& s);

struct PlanSpec {
    int live = 0;
    qint64 planId = 0;
    QByteArray name, address1, city, groupNumber, state, postalCode, address2;
};
QByteArray planRecord(const PlanSpec& s);

struct InsuredSpec {
    int live = 0;
    qint64 id = 0, planId = 0, subscriberId = 0;
    int signatureFlags = 0, coverageKind = 0;
};
QByteArray insuredRecord(const InsuredSpec& s);

struct EmployerSpec {
    qint64 id = 0;
    QByteArray name, address, state, postalCode;
};
QByteArray employerRecord(const EmployerSpec& s);

struct ProviderSpec {
    QByteArray provId, last, first, middle, degrees, address1, city, ssn, stateId, tin, state, zip, phone, address2,
        provider;
};
QByteArray providerRecord(const ProviderSpec& s);

struct AddressSpec {
    int live = 0;
    qint64 id = 0;
    QByteArray line1, city, state, postalCode, phone, line2;
};
QByteArray addressRecord(const AddressSpec& s);

struct ClaimInfoSpec {
    int live = 0;
    qint64 id = 0;
    qint64 box54Date = 0, box48Date = 0;
    int workInjury = 0;
    QByteArray workInjuryText;
    qint64 workInjuryDate = 0;
    int accident = 0;
    QByteArray accidentText;
    qint64 accidentDate = 0;
    int prosthesis = 0;
    QByteArray prosthesisReason, priorPlacement;
    int orthodontics = 0, orthoMonths = 0, placeOfService = 0, xrays = 0, xrayCount = 0;
    QByteArray employerOrSchool;
    int statusCode = 0, code = 0;
    QByteArray priorAuthorization;
    int flag = 0;
};
QByteArray claimInfoRecord(const ClaimInfoSpec& s);

// One note record of notes.dat. `totalLength` and `textLength` default to
// the right values; a test may set them wrong on purpose.
struct NoteSpec {
    bool examine = true;
    int type = 11;
    qint64 ownerId = 0;
    QByteArray text;
    std::optional<qint64> totalLength;
    std::optional<qint64> textLength;
};
QByteArray noteRecord(const NoteSpec& s);
// The 512-byte header followed by the records.
QByteArray notesFile(const QList<QByteArray>& records);

// The twelve data files of a practice, written into one folder.
struct PracticeFiles {
    QList<QByteArray> reports, claims, procedures, procedureCodes, persons, plans, insureds, employers, providers,
        addresses, claimInfos, notes;
    // Writes every file into `folder`.
    void writeTo(const QString& folder) const;
};

} // namespace flat_testing
