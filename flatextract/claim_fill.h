#pragma once
// One claim of the report queue laid out on the claim page: a fixed chain
// of lookups in the practice data files, each value placed at the row and
// column of the paper claim form.

#include "data_records.h"
#include "practice_data.h"

#include "common/claim_page.h"
#include "common/report_line.h"

namespace flat {

// Whether the entry text names a pre-treatment estimate.
bool isPreEstimate(const QByteArray& entryText);

// "LAST, FIRST M" as the page and the report show a person.
QByteArray nameText(const Person& person);

// Clears the page and fills it for the report entry; answers the claim's
// report line.
common::ReportLine fillClaimPage(PracticeData& data, const ReportEntry& entry, common::ClaimPage& page);

} // namespace flat
