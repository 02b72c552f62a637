#include "note_file.h"

#include "platform/file_resolver.h"
#include "platform/program_folder.h"

#include <QtEndian>

namespace flat {
namespace {

constexpr qint64 kHeaderBytes = 512;
constexpr qint64 kHeadBytes = 10;    // marker, total length, text length
constexpr qint64 kTextOffset = 10;   // within the body
constexpr quint8 kExamineMarker = 0xFA;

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
    if (!file_.isOpen() || !file_.seek(kHeaderBytes)) return std::nullopt;
    const qint64 fileSize = file_.size();
    for (;;) {
        const qint64 recordStart = file_.pos();
        const auto head = readHead(file_);
        if (!head || !lengthsHold(*head)) return std::nullopt;
        const qint64 recordEnd = recordStart + head->totalLength;
        if (recordEnd > fileSize) return std::nullopt;
        if (head->examine) {
            const qint64 wanted = kTextOffset + qMin<qint64>(head->textLength, kMaxTextBytes);
            const QByteArray body = file_.read(wanted);
            if (body.size() != wanted) return std::nullopt;
            const RecordView view(body.constData(), body.size());
            ClaimNote note;
            note.type = view.i8(0);
            note.ownerId = view.i32(2);
            if (note.type == 11 && note.ownerId == claimId) {
                note.text = view.text(kTextOffset, kMaxTextBytes);
                return note;
            }
        }
        if (!file_.seek(recordEnd)) return std::nullopt;
    }
}

} // namespace flat
