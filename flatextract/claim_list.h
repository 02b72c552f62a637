#pragma once
// The claim list: one line per claim of the practice's report queue that
// waits to be sent, in the form the claim picker imports.

#include "data_records.h"
#include "record_file.h"

#include <QByteArray>
#include <QIODevice>

namespace flat {

// 05/14/2002: no earlier entry is listed.
inline constexpr qint32 kFirstListedDay = 110378;

// Whether the entry is listed: a known source keyword, a text not starting
// "sec", dated from kFirstListedDay to today, live, and not the same id as
// the entry listed just before it.
bool isListed(const ReportEntry& entry, qint32 previousId, qint32 today);

// Date, entry text (81 characters at most), number and id, joined by TABs
// and ended by CR LF. A TAB or line break inside the text becomes a blank.
QByteArray claimListLine(const ReportEntry& entry);

// Writes the line of every listed entry of the file, in file order; false
// when a write failed.
bool writeClaimList(FixedRecordFile& reports, QIODevice& out, qint32 today);

} // namespace flat
