/*
 * Builds the scrambled claim file in three layers. CRuntimeRandom feeds drawLinePermutation, which
 * gives the 63-entry row order; ClaimScrambler turns that order into the header and encodes each
 * claim's rows with a key index carried from claim to claim. ScrambledClaimFile writes both
 * through an AppendFile and, after a failed write, sync or cut-back, puts the key index back to
 * the one belonging to the file's new length.
 */
#include "claim_scrambler.h"

#include "common/extract_dates.h"

#include <QFile>
#include <cstring>


namespace common {

int CRuntimeRandom::next()
{
    state_ = state_ * 214013u + 2531011u;
    // The state wraps modulo 2^32; each draw is 15 bits, 0 to 32767.
    return int((state_ >> 16) & 0x7FFF);
}

LinePermutation drawLinePermutation(std::uint32_t seed)
{
    constexpr int rows = ClaimPage::kRows;
    CRuntimeRandom random(seed);
    LinePermutation drawn{};
    std::array<bool, rows> drawnSomewhere{};
    for (int i = 0; i < rows; ++i) {
        // Modulo 62 the draws give 0 to 61 only, so row 62 is never drawn and always lands among
        // the unused values.
        drawn[i] = std::uint8_t(random.next() % (rows - 1));
        drawnSomewhere[drawn[i]] = true;
    }

    std::array<std::uint8_t, rows> unused{};
    int unusedCount = 0;
    for (int value = 0; value < rows; ++value)
        if (!drawnSomewhere[value]) unused[unusedCount++] = std::uint8_t(value);

    // 63 draws with d distinct values leave 63 - d unused values and 63 - d repeats, so every
    // repeat finds an unused value; the first occurrence keeps its value, and no later draw can
    // equal an unused one.
    std::array<bool, rows> taken{};
    int nextUnused = 0;
    for (int i = 0; i < rows; ++i) {
        if (taken[drawn[i]]) drawn[i] = unused[nextUnused++];
        taken[drawn[i]] = true;
    }
    return drawn;
}

QByteArray ClaimScrambler::start(std::uint32_t seed)
{
    permutation_ = drawLinePermutation(seed);
    keyIndex_ = 0;
    started_ = true;
    QByteArray header(ClaimPage::kRows, '\0');
    for (int i = 0; i < ClaimPage::kRows; ++i)
        header[i] = char(style_ == HeaderStyle::Masked ? permutation_[i] ^ kScrambleMask
                                                       : permutation_[i]);
    return header;
}

bool ClaimScrambler::resume(QByteArrayView header, int keyIndex)
{
    // The stored order must be a permutation of 0 to 62; a byte out of range or repeated rejects
    // the header.
    if (header.size() != ClaimPage::kRows || keyIndex < 0 || keyIndex >= ClaimPage::kRows) return false;
    LinePermutation order{};
    std::array<bool, ClaimPage::kRows> seen{};
    for (int i = 0; i < ClaimPage::kRows; ++i) {
        const std::uint8_t stored = std::uint8_t(header[i]);
        order[i] = style_ == HeaderStyle::Masked ? stored ^ kScrambleMask : stored;
        if (order[i] >= ClaimPage::kRows || seen[order[i]]) return false;
        seen[order[i]] = true;
    }
    permutation_ = order;
    keyIndex_ = keyIndex;
    started_ = true;
    return true;
}

namespace {

// What each byte from key index k on is shifted by: the row order's entry
// for its key index, plus 64, repeated so that a whole row with its line
// break reads on from any k without wrapping. A row then encodes in a
// simple loop over bytes.
constexpr int kStreamLength = ClaimPage::kRows + ClaimPage::kColumns + 2;
using KeyStream = std::array<std::uint8_t, kStreamLength>;

KeyStream keyStreamOf(const LinePermutation& order)
{
    KeyStream stream{};
    // Indices run up to key + 141, with key at most 62 and a row at most 140 bytes, so at most
    // 203, inside the 205 entries.
    for (int i = 0; i < kStreamLength; ++i) stream[i] = std::uint8_t(order[i % ClaimPage::kRows] + 64);
    return stream;
}

// Encodes `row` and a line break into `out` from key index `key`; answers
// the key index after it.
int encodeRow(QByteArrayView row, const KeyStream& stream, int key, char*& out)
{
    const std::uint8_t* shift = stream.data() + key;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row.data());
    const qsizetype length = row.size();
    // Eight bytes at a time: each byte's sum wraps within its own byte.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t kMask8 = 0x0101010101010101ull * std::uint8_t(kScrambleMask);
    qsizetype i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, bytes + i, 8);
        std::memcpy(&b, shift + i, 8);
        // Adding only the low seven bits cannot carry across a byte (127 + 127 = 254); the top bit
        // is then the XOR of both top bits and that carry, giving each byte's sum modulo 256
        // whatever the byte order.
        const std::uint64_t sum = ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & ~kLow7);
        const std::uint64_t encoded = sum ^ kMask8;
        std::memcpy(out + i, &encoded, 8);
    }
    for (; i < length; ++i) out[i] = char(std::uint8_t(bytes[i] + shift[i]) ^ kScrambleMask);
    out[length] = char(std::uint8_t('\r' + shift[length]) ^ kScrambleMask);
    out[length + 1] = char(std::uint8_t('\n' + shift[length + 1]) ^ kScrambleMask);
    out += length + 2;
    // The key index advances one per byte written, CR and LF included, modulo 63.
    return int((key + length + 2) % ClaimPage::kRows);
}

} // namespace

QByteArray ClaimScrambler::encodeClaim(const ClaimPage& page)
{
    QByteArray out;
    if (!started_) return out;
    // Sized for the largest claim, every row full plus CR LF (8820 + 126 bytes), then truncated to
    // what the trimmed rows used.
    out.resize(ClaimPage::kCells + 2 * ClaimPage::kRows);
    const KeyStream stream = keyStreamOf(permutation_);
    int key = keyIndex_;
    char* next = out.data();
    for (int f = 0; f < ClaimPage::kRows; ++f) {
        const QByteArrayView row = page.row(permutation_[f]);
        key = encodeRow(row.first(trimmedLineLength(row)), stream, key, next);
    }
    keyIndex_ = key;
    out.truncate(next - out.data());
    return out;
}

bool ScrambledClaimFile::create(const QString& path)
{
    headerWritten_ = false;
    durableKeyIndex_ = 0;
    return file_.create(path);
}

bool ScrambledClaimFile::resume(const QString& path, qint64 length)
{
    if (length <= 0) return create(path);
    QFile file(path);
    if (length < ClaimPage::kRows || !file.open(QIODevice::ReadOnly)) return false;
    // Every byte after the header moved the key index on by one.
    const int keyIndex = int((length - ClaimPage::kRows) % ClaimPage::kRows);
    if (!scrambler_.resume(file.read(ClaimPage::kRows), keyIndex) || !file_.openAt(path, length)) return false;
    headerWritten_ = true;
    durableKeyIndex_ = keyIndex;
    return true;
}

void ScrambledClaimFile::rewindTo(const Mark& mark)
{
    scrambler_.setKeyIndex(mark.keyIndex);
    // Cut back before the end of the header, the file holds no header.
    if (mark.length < ClaimPage::kRows) headerWritten_ = false;
}

bool ScrambledClaimFile::start(std::uint32_t seed)
{
    if (!file_.isOpen()) return false;
    headerWritten_ = file_.append(scrambler_.start(seed));
    return headerWritten_;
}

bool ScrambledClaimFile::appendClaim(const ClaimPage& page)
{
    if (!file_.isOpen() || !headerWritten_) return false;
    // The mark is taken before encodeClaim advances the key index; a failed append was already cut
    // back by AppendFile, so only the key index needs restoring.
    const Mark before = mark();
    if (file_.append(scrambler_.encodeClaim(page))) return true;
    rewindTo(before);
    return false;
}

bool ScrambledClaimFile::sync()
{
    if (file_.sync()) {
        durableKeyIndex_ = scrambler_.keyIndex();
        return true;
    }
    // After a failed sync the file is cut back to its last durable length, so the key index goes
    // back to the one saved at that sync.
    rewindTo({file_.length(), durableKeyIndex_});
    return false;
}

void ScrambledClaimFile::startWriteBack()
{
    file_.startWriteBack();
}

bool ScrambledClaimFile::cutBackTo(const Mark& mark)
{
    if (!file_.cutBackTo(mark.length)) return false;
    rewindTo(mark);
    // AppendFile::cutBackTo synced the cut, so the mark's key index is now the durable one.
    durableKeyIndex_ = mark.keyIndex;
    return true;
}

} // namespace common
