#pragma once
// What one send carries from step to step: the batch the send procedure
// prepared, handed to the call's host session and to the listings after it,
// and how that session ended, handed back from the call to the send.
// Values of one send, never kept between sends.

#include "platform/whole_file.h"

#include <QByteArray>
#include <QString>

// What an upload carried: the claim or statement file as it was copied for
// sending, by size and SHA-256. A size of -1: nothing was copied. The
// digest is taken only where something needs it (the modem send, whose
// confirmation is recorded at once); the web hand-off leaves it empty
// until its upload is confirmed.
struct SentContent {
    qint64 size = -1;
    QByteArray sha256;
    // Where in the file the sent bytes began: after a part sent earlier
    // that could not be cleared yet.
    qint64 offset = 0;
    // The backup copy that holds what went, as it stood once written: while
    // it stands so, it is read as the batch without a digest taken again.
    platform::FileStamp backup = {};
};

struct PreparedBatch {
    // The claim / statement file the send prepared, names resolved.
    QString claimUploadPath;
    QString statementUploadPath;
    // Full path of the file to upload.
    QString uploadFileSpec;
    // The content of the file to send that the upload file was copied from;
    // after the session only that much of the file is cleared.
    SentContent sent;
    bool found = false;  // the send found a non-empty batch
    // The user kept the batch back: it may be on the host already.
    bool heldBack = false;

    const QString& uploadPath(bool statements) const { return statements ? statementUploadPath : claimUploadPath; }
};

// How one call and its host session ended.
struct SessionOutcome {
    bool lineBusy = false;         // the call ended on a busy line
    bool uploadSucceeded = false;  // the host confirmed the upload
    // The upload's transfer ended well, but the host's confirmation never
    // came: the batch may be on the host, so it is kept, not sent again blindly.
    bool uploadUnconfirmed = false;
    bool downloadSucceeded = false;  // the host confirmed the download
};
