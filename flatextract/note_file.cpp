#include "note_file.h"

#include "platform/file_resolver.h"
#include "platform/program_folder.h"

#include <QtEndian>

#include <cerrno>
#include <unistd.h>

namespace flat {
namespace {

constexpr qint64 kHeaderBytes = 512;
constexpr qint64 kHeadBytes = 10;    // marker, total length, text length
constexpr qint64 kTextOffset = 10;   // within the body
constexpr quint8 kExamineMarker = 0xFA;
constexpr qint8 kClaimNoteType = 11;

struct NoteHead {
    bool examine = false;
    qint32 totalLength = 0;
    qint32 textLength = 0;
};

std::optional<NoteHead> readHead(QFile& file)
{
    char head[kHeadBytes];
    if (file.read(head, kHeadBytes) != kHeadBytes) return std::nullopt;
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
    if (!file_.isOpen() || !file_.seek(kHeaderBytes)) return;
    const qint64 fileSize = file_.size();
    for (;;) {
        const qint64 recordStart = file_.pos();
        const auto head = readHead(file_);
        if (!head || !lengthsHold(*head)) return;
        const qint64 recordEnd = recordStart + head->totalLength;
        if (recordEnd > fileSize) return;
        if (head->examine) {
            char owner[6];
            if (file_.read(owner, sizeof owner) != qint64(sizeof owner)) return;
            const RecordView view(owner, sizeof owner);
            if (view.i8(0) == kClaimNoteType && !firstClaimNote_.contains(view.i32(2)))
                firstClaimNote_.insert(view.i32(2), recordStart);
        }
        if (!file_.seek(recordEnd)) return;
    }
}

// Read on its own, past the stream's buffer: one note costs one read.
std::optional<ClaimNote> NoteFile::readNoteAt(qint64 recordStart)
{
    char head[kHeadBytes];
    if (!readAt(recordStart, head, kHeadBytes)) return std::nullopt;
    const qint32 textLength = qFromLittleEndian<qint32>(head + 6);
    QByteArray body(kTextOffset + qMin<qint64>(textLength, kMaxTextBytes), Qt::Uninitialized);
    if (!readAt(recordStart + kHeadBytes, body.data(), body.size())) return std::nullopt;
    const RecordView view(body.constData(), body.size());
    ClaimNote note;
    note.type = view.i8(0);
    note.ownerId = view.i32(2);
    note.text = view.text(kTextOffset, kMaxTextBytes);
    return note;
}

bool NoteFile::readAt(qint64 offset, char* into, qint64 bytes)
{
    qint64 got = 0;
    while (got < bytes) {
        const ssize_t n = ::pread(file_.handle(), into + got, size_t(bytes - got), off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += n;
    }
    return true;
}

} // namespace flat
