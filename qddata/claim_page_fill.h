#pragma once
// Lays one claim out on the claim page image at the fixed rows and columns
// of the printed claim form, and gives its claim report line.

#include "common/claim_page.h"
#include "common/report_line.h"
#include "qddata/claim_data.h"

namespace qddata {

// `today` is MM/DD/YYYY.
void fillClaimPage(const ClaimData& data, const QByteArray& today, common::ClaimPage& page);

common::ReportLine claimReportLine(const ClaimData& data);

// Last name, ", ", the legal name when there is one or else the first
// name, " ", middle initial.
QString personName(const TextRecord& person);

// The first of the home, work and daytime phones with at least 7 characters.
QString phoneOf(const TextRecord& person);

} // namespace qddata
