#pragma once
// The summary of an "ECF" claim file: one record of 101 characters for each
// claim record ("1" line and its "2" line) in SVPICKUP.LOG beside the claim
// file; the previous non-empty summary is kept as SVPICKUP.ZLT.

#include "send_run.h"

#include <QByteArray>
#include <QString>

namespace zeltwin {

inline constexpr qsizetype kEcfRecordLength = 101;

// The record for a claim line and the line after it (which fills the
// second half only when it begins with "2").
QString ecfSummaryRecord(const QString& claimLine, const QString& nextLine);

// Writes the summary of the batch beside `claimFile`: its claims from
// `from` on. What lies before is a part sent earlier that is still waiting
// to be cleared from the file; it is not sent again, so it is not counted.
void writeEcfSummary(SendRun& run, const QString& claimFile, qint64 from);

} // namespace zeltwin
