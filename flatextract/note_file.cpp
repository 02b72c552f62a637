#include "note_file.h"

#include "record_file.h"

#include "platform/file_resolver.h"
#include "platform/program_folder.h"

#include <QtEndian>

#include <cstring>

namespace flat {
namespace {

constexpr qint64 kHeaderBytes = 512;
constexpr qint64 kHeadBytes = 10;    // marker, total length, text length
constexpr qint64 kTextOffset = 10;   // within the body
constexpr quint8 kExamineMarker = 0xFA;
constexpr qint8 kClaimNoteType = 11;
constexpr qint64 kReadAheadBytes = 64 * 1024;  // for the one pass over the file

struct NoteHead {
    bool examine = false;
    qint32 totalLength = 0;
    qint32 textLength = 0;
};

NoteHead headOf(const char* head)
{
    NoteHead h;
    h.examine = quint8(head[0]) == kExamineMarker && quint8(head[1]) == kExamineMarker;
    h.totalLength = qFromLittleEndian<qint32>(head + 2);
    h.textLength = qFromLittleEndian<qint32>(head + 6);
    return h;
}

// Whether the lengths of a record can be right: the total covers the head,
// and a record to examine has room in its body for the fields and the text.
bool lengthsHold(const NoteHead& h)
{
    if (h.totalLength < kHeadBytes) return false;
    if (!h.examine) return true;
    const qint64 body = qint64(h.totalLength) - kHeadBytes;
    return h.textLength >= 0 && kTextOffset + h.textLength <= body;
}

} // namespace

bool NoteFile::open(const QString& folder)
{
    close();
    const auto path = platform::findExisting(platform::joinPath(folder, QString::fromLatin1(files::kNotes)));
    if (!path) return false;
    file_.setFileName(*path);
    return file_.open(QIODevice::ReadOnly);
}

void NoteFile::close()
{
    if (file_.isOpen()) file_.close();
    window_.clear();
    windowStart_ = 0;
    indexed_ = false;
    firstClaimNote_.clear();
}

std::optional<ClaimNote> NoteFile::read_claim_note(qint32 claimId)
{
    if (!indexed_) buildIndex();
    const auto at = firstClaimNote_.constFind(claimId);
    if (at == firstClaimNote_.constEnd()) return std::nullopt;
    return readNoteAt(*at);
}

// Walks the records from the header on, up to the end of the file or the
// first record whose lengths cannot be right, as a scan for any one claim
// would; the first claim note of each owner is the one a scan finds.
void NoteFile::buildIndex()
{
    indexed_ = true;
    firstClaimNote_.clear();
    if (!file_.isOpen()) return;
    const qint64 fileSize = file_.size();
    for (qint64 recordStart = kHeaderBytes;;) {
        // The head and the start of the body: type and owner id.
        char bytes[kHeadBytes + 6];
        if (!readAt(recordStart, bytes, kHeadBytes, kReadAheadBytes)) return;
        const NoteHead head = headOf(bytes);
        if (!lengthsHold(head)) return;
        const qint64 recordEnd = recordStart + head.totalLength;
        if (recordEnd > fileSize) return;
        if (head.examine) {
            if (!readAt(recordStart + kHeadBytes, bytes + kHeadBytes, 6, kReadAheadBytes)) return;
            const RecordView body(bytes + kHeadBytes, 6);
            if (body.i8(0) == kClaimNoteType && !firstClaimNote_.contains(body.i32(2)))
                firstClaimNote_.insert(body.i32(2), {recordStart + kHeadBytes,
                                                     kTextOffset + qMin<qint64>(head.textLength, kMaxTextBytes)});
        }
        recordStart = recordEnd;
    }
}

// Read on its own, past the stream's buffer: one note costs one read.
std::optional<ClaimNote> NoteFile::readNoteAt(const NotePlace& place)
{
    QByteArray body(place.bodyBytes, Qt::Uninitialized);
    if (!readAt(place.bodyStart, body.data(), body.size(), 0)) return std::nullopt;
    const RecordView view(body.constData(), body.size());
    ClaimNote note;
    note.type = view.i8(0);
    note.ownerId = view.i32(2);
    note.text = view.text(kTextOffset, kMaxTextBytes);
    return note;
}

// Served from the window of the file read last when it holds the bytes;
// else the window is read anew from `offset`, `readAhead` bytes or more.
bool NoteFile::readAt(qint64 offset, char* into, qint64 bytes, qint64 readAhead)
{
    const bool inWindow = offset >= windowStart_ && offset + bytes <= windowStart_ + qint64(window_.size());
    if (!inWindow) {
        window_.resize(size_t(qMax(bytes, readAhead)));
        window_.resize(size_t(flat::readAt(file_, offset, window_.data(), qint64(window_.size()))));
        windowStart_ = offset;
        if (qint64(window_.size()) < bytes) return false;
    }
    std::memcpy(into, window_.data() + (offset - windowStart_), size_t(bytes));
    return true;
}

} // namespace flat
