/*
 * Writes the test practice files. RecordBuilder fills a zeroed buffer with little-endian integers
 * and raw text at given offsets, and one builder function per record kind places a spec's fields
 * at that file's offsets. dataFile and notesFile put a filler header in front of the records, and
 * PracticeFiles::writeTo writes all twelve files into one folder. Fields a spec leaves at zero or
 * empty leave their bytes zero. A note record instead carries a 10-byte head with its total and
 * text lengths, ahead of a body whose size follows the text.
 */
#include "record_builder.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace flat_testing {

// Keeps only the low byte of value, so 0xFE and -2 write the same byte. The offset must lie inside
// the record.
RecordBuilder& RecordBuilder::i8(int offset, int value)
{
    bytes_[offset] = char(quint8(value));
    return *this;
}

// Low byte first: 0x0101 at offset 4 writes 01 at 4 and 01 at 5. Bits above 16 are dropped, so
// 0xFFFF and -1 both give FF FF.
RecordBuilder& RecordBuilder::i16(int offset, int value)
{
    bytes_[offset] = char(quint8(value & 0xFF));
    bytes_[offset + 1] = char(quint8((value >> 8) & 0xFF));
    return *this;
}

// The value is cut to 32 bits through quint32, so -2 writes FE FF FF FF and 0x01020304 writes 04
// 03 02 01 at offset to offset + 3.
RecordBuilder& RecordBuilder::i32(int offset, qint64 value)
{
    const quint32 v = quint32(value);
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = char(quint8((v >> (8 * i)) & 0xFF));
    return *this;
}

// Copies every byte of value, zero bytes included, from offset on. A value longer than its field
// overwrites the next field, and the address decode test uses text(0, ...) to lay a whole record
// into a fresh builder.
RecordBuilder& RecordBuilder::text(int offset, const QByteArray& value)
{
    for (int i = 0; i < value.size(); ++i) bytes_[offset + i] = value[i];
    return *this;
}

// The header is headerBytes of 'H' rather than zeros, so header bytes read as a record never look
// like an empty one. Records are appended as given, with no check against recordBytes.
QByteArray dataFile(const FileShape& shape, const QList<QByteArray>& records)
{
    QByteArray bytes(shape.headerBytes, 'H');
    for (const QByteArray& r : records) bytes += r;
    return bytes;
}

// number is 16-bit at 6 and date starts at 10, so bytes 8 and 9 stay zero.
QByteArray reportRecord(const ReportSpec& s)
{
    return RecordBuilder(kReportDat.recordBytes)
        .i16(0, s.live).i32(2, s.id).i16(6, s.number).i32(10, s.date)
        .text(14, s.keyword).text(94, s.text)
        .bytes();
}

QByteArray claimRecord(const ClaimSpec& s)
{
    return RecordBuilder(kClaimDat.recordBytes)
        .i32(4, s.claimId).i32(8, s.patientId).i32(16, s.insPartyId).i32(20, s.planId).i32(28, s.claimInfoId)
        .text(32, s.provId).i32(56, s.claimDate).i32(64, s.totalBill).i32(80, s.reportId).text(90, s.subId)
        .bytes();
}

// deleted goes through i16, so 0xFFFF writes FF FF. The end-tooth byte at 75 and the surfaces from
// 76 are contiguous, and the reader test reads them back as one array that starts with
// endToothOrArea.
QByteArray procedureRecord(const ProcedureSpec& s)
{
    RecordBuilder b(kProcLogDat.recordBytes);
    b.i16(0, s.deleted).i32(16, s.date).i32(20, s.procCodeId).i32(24, s.preauthId).i32(28, s.claimId)
        .i32(40, s.amount).i8(74, s.startTooth).i8(75, s.endToothOrArea).text(76, s.surfaces);
    return b.bytes();
}

QByteArray procedureCodeRecord(const ProcedureCodeSpec& s)
{
    return RecordBuilder(kProcCo2Dat.recordBytes).text(0, s.code).i32(50, s.id).text(90, s.description).bytes();
}

// sex, marital and relationship are single bytes, and the two insured ids sit 8 bytes apart at 214
// and 222.
QByteArray personRecord(const PersonSpec& s)
{
    return RecordBuilder(kPatDat.recordBytes)
        .i16(0, s.live).i32(2, s.id).text(10, s.last).text(31, s.first).text(47, s.middle).text(113, s.patientIdText)
        .i8(154, s.sex).i8(156, s.marital).i32(160, s.addressId).i32(164, s.birthDate).i32(168, s.employerId)
        .i8(212, s.relationship).i32(214, s.primaryInsuredId).i32(222, s.secondaryInsuredId)
        .bytes();
}

// The live flag is at offset 2 here rather than 0, with planId at 4. address1 at 76 runs 31 bytes
// up to city at 107, which the decode test fills completely.
QByteArray planRecord(const PlanSpec& s)
{
    return RecordBuilder(kInsDat.recordBytes)
        .i16(2, s.live).i32(4, s.planId).text(12, s.name).text(76, s.address1).text(107, s.city)
        .text(194, s.groupNumber).text(246, s.state).text(267, s.postalCode).text(299, s.address2)
        .bytes();
}

QByteArray insuredRecord(const InsuredSpec& s)
{
    return RecordBuilder(kInsuredDat.recordBytes)
        .i16(0, s.live).i32(2, s.id).i32(6, s.planId).i32(10, s.subscriberId).i8(18, s.signatureFlags)
        .i8(52, s.coverageKind)
        .bytes();
}

// Has no live flag; the id is the record's first field.
QByteArray employerRecord(const EmployerSpec& s)
{
    return RecordBuilder(kEmpDat.recordBytes)
        .i32(0, s.id).text(4, s.name).text(67, s.address).text(124, s.state).text(145, s.postalCode)
        .bytes();
}

// Built from text fields only; tin at 179 is left empty by the fixture.
QByteArray providerRecord(const ProviderSpec& s)
{
    return RecordBuilder(kRscDat.recordBytes)
        .text(0, s.provId).text(7, s.last).text(28, s.first).text(44, s.middle).text(46, s.degrees)
        .text(67, s.address1).text(98, s.city).text(153, s.ssn).text(163, s.stateId).text(179, s.tin)
        .text(259, s.state).text(280, s.zip).text(295, s.phone).text(312, s.address2).text(431, s.provider)
        .bytes();
}

// The city at 37 and the state at 94 are followed by bytes no field uses, which the decode test
// fills with leftover text at 69 and 96.
QByteArray addressRecord(const AddressSpec& s)
{
    return RecordBuilder(kAddressDat.recordBytes)
        .i16(0, s.live).i32(2, s.id).text(6, s.line1).text(37, s.city).text(94, s.state).text(115, s.postalCode)
        .text(130, s.phone).text(147, s.line2)
        .bytes();
}

// Fields are not in offset order: workInjuryDate sits at 318 and accidentDate at 154, away from
// their flags and texts.
QByteArray claimInfoRecord(const ClaimInfoSpec& s)
{
    return RecordBuilder(kClminfDat.recordBytes)
        .i16(0, s.live).i32(2, s.id).i32(10, s.box54Date).i32(14, s.box48Date)
        .i8(18, s.workInjury).text(19, s.workInjuryText).i32(318, s.workInjuryDate)
        .i8(43, s.accident).text(47, s.accidentText).i32(154, s.accidentDate)
        .i8(68, s.prosthesis).text(69, s.prosthesisReason).text(244, s.priorPlacement)
        .i8(85, s.orthodontics).i8(86, s.orthoMonths).i8(112, s.placeOfService).i8(113, s.xrays)
        .i8(114, s.xrayCount).text(115, s.employerOrSchool).i8(139, s.statusCode).i8(140, s.code)
        .text(229, s.priorAuthorization).i8(257, s.flag)
        .bytes();
}

// The body holds type at 0, ownerId at 2 and the text from 10, plus one byte after the text that
// stays zero. A 5-byte text gives a 16-byte body and a total of 26, and textLength defaults to 5,
// without that zero byte.
QByteArray noteRecord(const NoteSpec& s)
{
    const qint64 bodyBytes = 10 + s.text.size() + 1;
    const qint64 total = s.totalLength.value_or(10 + bodyBytes);
    RecordBuilder head(10);
    // Both examine bytes are 0xFA when examine is set and zero otherwise; the total counts head
    // and body together.
    head.i8(0, s.examine ? 0xFA : 0x00).i8(1, s.examine ? 0xFA : 0x00).i32(2, total)
        .i32(6, s.textLength.value_or(s.text.size()));
    RecordBuilder body{int(bodyBytes)};
    body.i8(0, s.type).i32(2, s.ownerId).text(10, s.text);
    return head.bytes() + body.bytes();
}

QByteArray notesFile(const QList<QByteArray>& records)
{
    // Unlike dataFile, the header size is fixed at 512 bytes rather than taken from a FileShape.
    QByteArray bytes(512, 'H');
    for (const QByteArray& r : records) bytes += r;
    return bytes;
}

// Creates the folder and any missing parents, then writes each file whole, truncating any earlier
// one. The first failed open or short write throws, and the files written before it stay on disk.
void PracticeFiles::writeTo(const QString& folder) const
{
    QDir().mkpath(folder);
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write a practice data file");
    };
    write(kReportDat.name, dataFile(kReportDat, reports));
    write(kClaimDat.name, dataFile(kClaimDat, claims));
    write(kProcLogDat.name, dataFile(kProcLogDat, procedures));
    write(kProcCo2Dat.name, dataFile(kProcCo2Dat, procedureCodes));
    write(kPatDat.name, dataFile(kPatDat, persons));
    write(kInsDat.name, dataFile(kInsDat, plans));
    write(kInsuredDat.name, dataFile(kInsuredDat, insureds));
    write(kEmpDat.name, dataFile(kEmpDat, employers));
    write(kRscDat.name, dataFile(kRscDat, providers));
    write(kAddressDat.name, dataFile(kAddressDat, addresses));
    write(kClminfDat.name, dataFile(kClminfDat, claimInfos));
    write("notes.dat", notesFile(notes));
}

} // namespace flat_testing
