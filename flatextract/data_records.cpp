/*
 * Decodes each practice data record from a RecordView into the plain structs of data_records.h by
 * reading every field at a fixed byte offset with the view's typed readers (i8, i16, u16, i32,
 * text). Where a struct has a static accessor such as idOf, liveOf, reportIdOf or nameOf, decode
 * calls it, so that offset is written once and shared with callers that read records without
 * decoding them, as the claim list does with report entries. Each decode starts from a
 * default-constructed struct and fills only the fields listed, so any field it does not read keeps
 * its zero or empty value. The reads are independent of one another, so their order does not
 * matter.
 */
#include "data_records.h"

namespace flat {

ReportEntry ReportEntry::decode(const RecordView& r)
{
    ReportEntry e;
    e.live = liveOf(r);
    e.id = idOf(r);
    e.number = numberOf(r);
    e.date = dateOf(r);
    // keywordOf is called with its default limit of kKeywordBytes, so the whole 80-byte keyword is
    // kept, unlike the shortened view the claim list reads; toByteArray copies both texts so the
    // entry no longer depends on the record's buffer.
    e.keyword = keywordOf(r).toByteArray();
    e.text = textOf(r).toByteArray();
    return e;
}

ClaimRecord ClaimRecord::decode(const RecordView& r)
{
    ClaimRecord c;
    // claimId and patientId sit at offsets 4 and 8, while insPartyId follows at 16: the offsets of
    // a record are not packed end to end.
    c.claimId = r.i32(4);
    c.patientId = r.i32(8);
    c.insPartyId = r.i32(16);
    c.planId = r.i32(20);
    c.claimInfoId = r.i32(28);
    c.provId = r.text(32, 4);
    c.claimDate = r.i32(56);
    c.totalBill = r.i32(64);
    c.reportId = reportIdOf(r);
    c.subId = r.text(90, 16);
    return c;
}

ProcedureRecord ProcedureRecord::decode(const RecordView& r)
{
    ProcedureRecord p;
    p.deleted = deletedOf(r);
    p.date = r.i32(16);
    p.procCodeId = r.i32(20);
    p.preauthId = preauthIdOf(r);
    p.claimId = claimIdOf(r);
    p.amount = r.i32(40);
    // startTooth at offset 74 sits directly before the seven tooth bytes.
    p.startTooth = r.i8(74);
    // With seven elements, i runs from 0 to 6 and reads offsets 75 to 81, the byte right after
    // startTooth up to the last surface byte.
    for (size_t i = 0; i < p.toothBytes.size(); ++i) p.toothBytes[i] = r.i8(75 + qsizetype(i));
    return p;
}

ProcedureCode ProcedureCode::decode(const RecordView& r)
{
    ProcedureCode c;
    // The code text takes the first ten bytes, and the id is read further on at offset 50 by idOf.
    c.code = r.text(0, 10);
    c.id = idOf(r);
    c.description = r.text(90, 41);
    return c;
}

Person Person::decode(const RecordView& r)
{
    Person p;
    p.id = idOf(r);
    p.lastName = r.text(10, 21);
    p.firstName = r.text(31, 16);
    p.middleInitial = r.text(47, 1);
    p.patientIdText = r.text(113, 6);
    p.sex = r.i8(154);
    p.maritalStatus = r.i8(156);
    p.addressId = r.i32(160);
    p.birthDate = r.i32(164);
    p.employerId = r.i32(168);
    p.relationship = r.i8(212);
    p.primaryInsuredId = r.i32(214);
    p.secondaryInsuredId = r.i32(222);
    return p;
}

CarrierPlan CarrierPlan::decode(const RecordView& r)
{
    CarrierPlan c;
    c.planId = planIdOf(r);
    c.name = nameOf(r);
    // The city begins 31 bytes after the first address line, so the line
    // can hold no more than 31 characters without running into it.
    c.address1 = r.text(76, 31);
    c.city = r.text(107, 31);
    // The group number sits between the city and the state, at offset 194.
    c.groupNumber = r.text(194, 23);
    c.state = r.text(246, 2);
    c.postalCode = r.text(267, 5);
    c.address2 = r.text(299, 31);
    return c;
}

Insured Insured::decode(const RecordView& r)
{
    Insured i;
    i.id = idOf(r);
    i.planId = r.i32(6);
    i.subscriberId = r.i32(10);
    i.signatureFlags = r.i8(18);
    i.coverageKind = r.i8(52);
    return i;
}

Employer Employer::decode(const RecordView& r)
{
    Employer e;
    e.id = idOf(r);
    e.name = r.text(4, 32);
    e.address = r.text(67, 32);
    e.state = r.text(124, 2);
    e.postalCode = r.text(145, 5);
    return e;
}

Provider Provider::decode(const RecordView& r)
{
    Provider p;
    p.provId = provIdOf(r);
    p.lastName = lastNameOf(r);
    p.firstName = r.text(28, 15);
    p.middleInitial = r.text(44, 1);
    p.degrees = r.text(46, 21);
    p.address1 = r.text(67, 30);
    p.city = r.text(98, 21);
    p.ssn = r.text(153, 9);
    p.stateId = r.text(163, 15);
    p.tin = r.text(179, 15);
    p.state = r.text(259, 2);
    p.zip = r.text(280, 5);
    p.phone = r.text(295, 10);
    p.address2 = r.text(312, 30);
    p.provider = r.text(431, 14);
    return p;
}

Address Address::decode(const RecordView& r)
{
    Address a;
    a.id = idOf(r);
    a.line1 = r.text(6, 31);
    a.city = r.text(37, 32);
    a.state = r.text(94, 2);
    a.postalCode = r.text(115, 5);
    a.phone = r.text(130, 10);
    a.line2 = r.text(147, 31);
    return a;
}

ClaimInfo ClaimInfo::decode(const RecordView& r)
{
    ClaimInfo c;
    c.id = idOf(r);
    // The fields are assigned in the order of the form's boxes, not in file order: for example,
    // workInjuryDate is read at 318, accidentDate at 154, and priorPlacement at 244 lies just
    // after priorAuthorization at 229.
    c.box54Date = r.i32(10);
    c.box48Date = r.i32(14);
    c.workInjury = r.i8(18);
    c.workInjuryText = r.text(19, 23);
    c.workInjuryDate = r.i32(318);
    c.accident = r.i8(43);
    c.accidentText = r.text(47, 20);
    c.accidentDate = r.i32(154);
    c.prosthesis = r.i8(68);
    c.prosthesisReason = r.text(69, 15);
    c.priorPlacement = r.text(244, 12);
    c.orthodontics = r.i8(85);
    c.orthoMonths = r.i8(86);
    c.placeOfService = r.i8(112);
    c.xrays = r.i8(113);
    c.xrayCount = r.i8(114);
    c.employerOrSchool = r.text(115, 24);
    c.statusCode = r.i8(139);
    c.code = r.i8(140);
    c.priorAuthorization = r.text(229, 15);
    c.flag = r.i8(257);
    return c;
}

} // namespace flat
