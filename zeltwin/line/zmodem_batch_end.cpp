#include "zmodem_batch_end.h"

namespace zeltwin {

namespace {

// A ZFIN hex header from ZDLE on: 'B', type 08, four zero bytes, its CRC.
// Both sides send exactly this; the CRC makes a match inside file data
// (where a ZDLE never stands before 'B' unless control characters are
// escaped) as good as impossible.
const QByteArray kZfin("\x18" "B0800000000022d");
// A hex header ends with CR and LF (the LF may carry the high bit).
constexpr int kHeaderLineEnd = 2;

bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\x8a' || c == '\x8d'; }

// Whether `bytes`, after what `tail` kept of earlier chunks, hold a ZFIN;
// `end` gets the offset in `bytes` just past it.
bool findZfin(QByteArray& tail, const QByteArray& bytes, qsizetype* end = nullptr)
{
    const QByteArray window = tail + bytes;
    const qsizetype found = window.indexOf(kZfin);
    if (found < 0) {
        tail = window.right(kZfin.size() - 1);
        return false;
    }
    if (end) *end = found + kZfin.size() - tail.size();
    tail.clear();
    return true;
}

} // namespace

qsizetype ZmodemBatchEnd::take(const QByteArray& fromLine)
{
    qsizetype at = 0;
    if (!farFinished_) {
        if (!findZfin(lineTail_, fromLine, &at)) return fromLine.size();
        farFinished_ = true;
        lineEndLeft_ = kHeaderLineEnd;
    }
    while (at < fromLine.size() && lineEndLeft_ > 0 && isLineEnd(fromLine.at(at))) {
        ++at;
        --lineEndLeft_;
    }
    if (at < fromLine.size()) lineEndLeft_ = 0; // something else follows: the header is over
    return at;
}

bool ZmodemBatchEnd::oursAnswered(const QByteArray& fromOurs)
{
    if (answered_) return true;
    if (!farFinished_) {
        oursTail_.clear();
        return false;
    }
    answered_ = findZfin(oursTail_, fromOurs);
    return answered_;
}

} // namespace zeltwin
