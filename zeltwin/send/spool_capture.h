#pragma once
// Print-spool capture: the "*.SPL" files that the practice software prints
// into the spool folder are read for the text items that follow configured
// key lines; each item goes to the claim (or statement) file with its page
// position, and one summary line per claim (patient, payer, date, total)
// goes to the report file beside it. Every spool file that was taken is
// deleted.
//
// Each spool file taken is appended whole to the outputs and deleted only
// once the outputs are on the disk; a journal says meanwhile how to finish
// a capture cut short (capture_journal.h). A file modified within the last
// seconds may still be being written and is left for the next send.

#include "batch_settings.h"
#include "capture_journal.h"
#include "send_run.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace zeltwin {

// The packed capture setting and the values read with it.
struct SpoolCaptureConfig {
    QString folder;
    QString indexKey = QStringLiteral(" M ");
    int indexOffset = 0;
    QString dataKey = QStringLiteral(" M ");
    int dataOffset = 0;
    QString claimMarker;      // empty: no marker handling
    bool markerOpens = false; // the marker opens a claim (or several per file)
    bool severalPerFile = false;
    QString endOfLine = QStringLiteral("\r\n");
    PositionTriple payer, patient, date, total;
    bool listing = true;      // collect the four summary fields
    bool statements = false;  // round brackets only
};

SpoolCaptureConfig spoolCaptureConfig(const BatchSettings& batch, bool listing);

// The end-of-line text of the capture setting's 8th field: decimal codes
// separated by single blanks; CR LF when that gives nothing but blanks.
QString spoolEndOfLine(const QString& codes);

// What one spool file adds to the claim file and to the report file.
struct SpoolFileOutput {
    QByteArray claimLines;
    QByteArray reportLines;
};

// Reads one spool file from `device` (the claim separator for the file
// first, then its items, claims and report lines).
SpoolFileOutput captureSpoolFile(QIODevice& device, const SpoolCaptureConfig& config);

// The capture step of the send.
StepEnd captureSpoolFiles(SendRun& run, const BatchSettings& batch, const CaptureWatcher& watcher = {});

} // namespace zeltwin
