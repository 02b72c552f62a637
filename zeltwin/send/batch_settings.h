#pragma once
// The claim send and the statement send prepare their file the same way
// with different settings and names; this is the one place that says which.

#include "zeltwin/shell/service.h"

#include <QString>

namespace zeltwin {

struct PositionTriple {
    int line = 0;     // the vertical position the text item must have
    int fromX = 0;    // lowest horizontal position
    int toX = 0;      // highest horizontal position
};

struct BatchSettings {
    bool statements = false;
    QString repMethod;
    QString uploadPath;        // the file setting as stored
    QString repFormat;
    QString spoolFolder;       // the packed capture setting
    QString spoolQty;
    bool compress = false;
    QString payer, patient, date, total; // position triples as stored
    // What happens to the file once it was sent: flags "1" or "0" as stored.
    QString cleanCR, zeroByte, deleteFile;

    // Names and texts that differ between the two sends.
    QString reportName;        // "Report.ZLT" / "SReport.ZLT"
    QString connexPrefix;      // "C_" / "S_"
    QString backupName;        // "Claims.BAK" / "Statement.BAK"
    QString preparingStatus;   // "Preparing claim file..." / "Preparing statement file..."
    QString noFileMessage;     // "There are no claims to send." / "... statements ..."
    QString spoolMissingMessage;
    QString killContext;       // error context while a spool file is deleted
};

BatchSettings claimBatch(const CService& settings);
BatchSettings statementBatch(const CService& settings);

// "line,fromX,toX": each the numeric value of its text rounded to a whole
// number, 0 when it is not a number.
PositionTriple parsePositionTriple(const QString& text);

} // namespace zeltwin
