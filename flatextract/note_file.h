#pragma once
// notes.dat: after a 512-byte header, records of varying length, each a
// two-byte marker, a 32-bit total length (marker and head included), a
// 32-bit text length and a body. Lengths come from the file and are never
// trusted: a record whose lengths cannot be right ends the scan, and no
// read reaches beyond the record or allocates more than the page can show.

#include "data_records.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace flat {

class NoteFile {
public:
    // The page shows a note on two rows of 140 characters at most.
    static constexpr qsizetype kMaxTextBytes = 280;

    bool open(const QString& folder);
    bool isOpen() const { return file_.isOpen(); }
    void close();

    // The first claim note (type 11) whose owner id is `claimId`; nullopt
    // when there is none before the end of the file or the first damaged
    // record. Its text is cut at kMaxTextBytes.
    std::optional<ClaimNote> read_claim_note(qint32 claimId);

private:
    void buildIndex();
    // Where a note's body starts and how much of it the page can show.
    struct NotePlace {
        qint64 bodyStart = 0;
        qint64 bodyBytes = 0;
    };
    std::optional<ClaimNote> readNoteAt(const NotePlace& place);
    bool readAt(qint64 offset, char* into, qint64 bytes, qint64 readAhead);

    QFile file_;
    std::vector<char> window_;
    qint64 windowStart_ = 0;
    bool indexed_ = false;
    QHash<qint32, NotePlace> firstClaimNote_;  // by claim id
};

} // namespace flat
