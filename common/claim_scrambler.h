#pragma once
// The scrambled claim file. A 63-byte header holds a random order of the 63
// page rows; then every claim's rows follow in that order, each cut after
// its last non-blank and ended by CR LF, every byte shifted by the running
// entry of the order and masked with 0x55. The clearinghouse reads it back;
// the random order must come from the same generator as the one it expects.

#include "common/claim_page.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <cstdint>

namespace common {

// The linear congruential generator of the C runtime the clearinghouse
// format was made with (not the C library's rand() of this platform):
// state = state * 214013 + 2531011, each draw bits 16 to 30 of the state.
class CRuntimeRandom {
public:
    explicit CRuntimeRandom(std::uint32_t seed) : state_(seed) {}
    int next();

private:
    std::uint32_t state_;
};

using LinePermutation = std::array<std::uint8_t, ClaimPage::kRows>;

// The row order for a seed: 63 draws modulo 62; a value already taken by an
// earlier entry is replaced by the next of the values no draw gave, in
// ascending order.
LinePermutation drawLinePermutation(std::uint32_t seed);

// How the header stores the row order: the database extractor masks each
// entry with 0x55, the flat-file extractor stores them as they are.
enum class HeaderStyle { Masked, Plain };

inline constexpr std::uint8_t kScrambleMask = 0x55;

// Encoder state of one scrambled file: the row order and the key index,
// which runs on without reset over all rows and claims of the file.
class ClaimScrambler {
public:
    explicit ClaimScrambler(HeaderStyle style) : style_(style) {}

    bool started() const { return started_; }

    // Draws the row order from `seed`, resets the key index and answers the
    // header bytes.
    QByteArray start(std::uint32_t seed);

    // The encoded rows of one claim (only after start()).
    QByteArray encodeClaim(const ClaimPage& page);

    const LinePermutation& permutation() const { return permutation_; }
    int keyIndex() const { return keyIndex_; }
    void setKeyIndex(int index) { keyIndex_ = index; }

private:
    void encodeByte(std::uint8_t c, QByteArray& out);

    HeaderStyle style_;
    bool started_ = false;
    LinePermutation permutation_{};
    int keyIndex_ = 0;
};

// The scrambled claim file on disk. Every write is checked: a claim counts
// as written only when all its bytes reached the file; a failed claim is
// taken back out again, so the file never holds a torn claim.
class ScrambledClaimFile {
public:
    explicit ScrambledClaimFile(HeaderStyle style) : scrambler_(style) {}

    // Creates the file empty (truncating an older one).
    bool create(const QString& path);

    bool started() const { return scrambler_.started(); }

    // Draws the row order and writes the header.
    bool start(std::uint32_t seed);

    // Appends one claim; true only when its bytes are written and flushed
    // to the disk.
    bool writeClaim(const ClaimPage& page);

    void close();
    QString errorString() const { return file_.errorString(); }

private:
    bool appendDurably(const QByteArray& bytes);

    ClaimScrambler scrambler_;
    QFile file_;
};

} // namespace common
