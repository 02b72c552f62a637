#pragma once
// esclaim.log, beside the claim file while a claims request writes it: one
// line per claim written, with its Submit ID and where esclaim.txt and
// report.zlt end after it. Claims are marked sent a batch at a time, in
// order, and only after the claim file, the report file and this file are
// durable, so after a crash the claims marked sent are exactly those up to
// the last line whose claim the database marks sent: a later request hands
// those over and cuts off the rest.

#include "common/append_file.h"

#include <QString>
#include <optional>
#include <vector>

namespace qddata {

struct JournalEntry {
    qint64 submitId = 0;
    qint64 claimFileEnd = 0;
    qint64 reportEnd = 0;
    qint64 journalEnd = 0; // where this file ends after the entry
};

class ClaimJournal {
public:
    bool create(const QString& path) { return file_.create(path); }
    // Goes on after the entries up to `length` bytes of an existing file.
    bool openAt(const QString& path, qint64 length) { return file_.openAt(path, length); }
    void setSyncCall(std::function<int(int fd)> syncCall) { file_.setSyncCall(std::move(syncCall)); }
    void setWriteCall(common::AppendFile::WriteCall writeCall) { file_.setWriteCall(std::move(writeCall)); }

    bool record(qint64 submitId, qint64 claimFileEnd, qint64 reportEnd);
    bool sync() { return file_.sync(); }
    void startWriteBack() { file_.startWriteBack(); }
    bool close() { return file_.close(); }
    QString errorString() const { return file_.errorString(); }

private:
    common::AppendFile file_;
};

// The entries of a journal, in order; a line cut short by a crash ends
// them. nullopt when there is no such file.
std::optional<std::vector<JournalEntry>> readJournal(const QString& path);

} // namespace qddata
