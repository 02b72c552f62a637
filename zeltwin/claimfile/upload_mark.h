#pragma once
// The mark of an upload under way: written and on the disk (file and
// folder synced) before the transfer of a batch begins, and settled once
// the host's word on it is known. A mark that outlives its program (a kill,
// a power cut) tells the next start and the next send that the batch may
// have reached the host, so it is not sent again without the user's word.

#include "platform/whole_file.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zeltwin {

struct UploadMark {
    QString file;       // the claim or statement file the batch came from
    qint64 bytes = 0;   // how much of it the batch carried
    QDateTime started;  // when the transfer began: the time the mark was written
};

// Where the mark of a claim or statement upload lives: beside the backups.
QString uploadMarkPath(const QString& backupFolder, bool statements);

// Puts the mark on the disk: written beside, synced, renamed, folder synced.
platform::FileResult writeUploadMark(const QString& path, const UploadMark& mark);
// The mark at `path`; nullopt when there is none. One that cannot be read
// still says an upload was under way (with no details).
std::optional<UploadMark> readUploadMark(const QString& path);
// Removes the mark and syncs its folder; an absent one is fine.
platform::FileResult removeUploadMark(const QString& path);

// What the window says of an upload that its program did not live to
// settle: the batch may be on the host.
QString unsettledUploadText(const UploadMark& mark, bool statements);

} // namespace zeltwin
