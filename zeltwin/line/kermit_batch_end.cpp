#include "kermit_batch_end.h"

namespace zeltwin {

namespace {

constexpr char kMark = '\x01';   // every packet starts with it, and nothing else holds it
constexpr char kLineEnd = '\r';  // what Kermit sends after each packet
constexpr int kShortestPacket = 3; // number, type, one check character

} // namespace

bool KermitBatchEnd::Reader::next(char c)
{
    if (c == kMark) {
        part = Part::Length;
        return false;
    }
    switch (part) {
    case Part::Outside:
        return false;
    case Part::Length:
        // Counted from the number on, offset by 32. A long packet (0) is
        // one of data, never the last one: it is skipped up to the next mark.
        left = static_cast<unsigned char>(c) - 32;
        part = left >= kShortestPacket ? Part::Seq : Part::Outside;
        return false;
    case Part::Seq:
        packet.seq = c;
        --left;
        part = Part::Type;
        return false;
    case Part::Type:
        packet.type = c;
        --left;
        part = Part::Rest;
        return false;
    case Part::Rest:
        if (--left > 0) return false;
        part = Part::Outside;
        return true;
    }
    return false;
}

bool KermitBatchEnd::isLast(const Packet& packet) const
{
    if (packet.type == 'E') return true;
    if (!sending_) return packet.type == 'B';
    return packet.type == 'Y' && ourBreakSeq_ != 0 && packet.seq == ourBreakSeq_;
}

qsizetype KermitBatchEnd::take(const QByteArray& fromLine)
{
    if (finished_) {
        if (!lineEndLeft_ || fromLine.isEmpty()) return 0;
        lineEndLeft_ = false;
        return fromLine.at(0) == kLineEnd ? 1 : 0;
    }
    for (qsizetype i = 0; i < fromLine.size(); ++i) {
        if (!line_.next(fromLine.at(i)) || !isLast(line_.packet)) continue;
        finished_ = true;
        if (i + 1 == fromLine.size()) {
            lineEndLeft_ = true;
            return i + 1;
        }
        return fromLine.at(i + 1) == kLineEnd ? i + 2 : i + 1;
    }
    return fromLine.size();
}

void KermitBatchEnd::noteOurs(const QByteArray& fromOurs)
{
    for (const char c : fromOurs)
        if (ours_.next(c) && ours_.packet.type == 'B') ourBreakSeq_ = ours_.packet.seq;
}

} // namespace zeltwin
