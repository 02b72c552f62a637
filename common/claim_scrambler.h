#pragma once
// The scrambled claim file. A 63-byte header holds a random order of the 63
// page rows; then every claim's rows follow in that order, each cut after
// its last non-blank and ended by CR LF, every byte shifted by the running
// entry of the order and masked with 0x55. The clearinghouse reads it back;
// the random order must come from the same generator as the one it expects.

#include "common/claim_page.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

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
    HeaderStyle style_;
    bool started_ = false;
    LinePermutation permutation_{};
    int keyIndex_ = 0;
};

// The scrambled claim file on disk, written straight to the file (no
// buffer that could still fail at close). Bytes go in as whole claims; a
// claim whose bytes did not all reach the file is cut back out again, so
// the file never ends in a torn claim. Appended claims become durable
// together at sync(); a failed sync cuts the file back to what the last
// good sync made durable, so a caller marks as sent only what sync()
// confirmed. When a cut-back itself fails the file is damaged() and must
// not be handed over.
class ScrambledClaimFile {
public:
    explicit ScrambledClaimFile(HeaderStyle style) : scrambler_(style) {}
    ~ScrambledClaimFile();
    ScrambledClaimFile(const ScrambledClaimFile&) = delete;
    ScrambledClaimFile& operator=(const ScrambledClaimFile&) = delete;

    // Creates the file empty (truncating an older one).
    bool create(const QString& path);

    bool started() const { return headerWritten_; }

    // How appended bytes are made durable (fdatasync by default); tests
    // put in one that fails.
    void setSyncCall(std::function<int(int fd)> syncCall) { syncCall_ = std::move(syncCall); }

    // Draws the row order and appends the header.
    bool start(std::uint32_t seed);

    // Appends one claim (not yet durable). False when its bytes could not
    // all be written; the claim is then taken back out.
    bool appendClaim(const ClaimPage& page);

    // Makes everything appended so far durable. On failure the claims
    // appended since the last good sync are cut back out.
    bool sync();

    // Starts writing what was appended since the last sync to the disk,
    // without waiting, so that the next sync() has less left to wait for.
    void startWriteBack();

    // Appends one claim and makes it durable at once.
    bool writeClaim(const ClaimPage& page) { return appendClaim(page) && sync(); }

    // Bytes written, and bytes a good sync has made durable.
    qint64 length() const { return length_; }
    qint64 durableLength() const { return durable_.length; }

    // True when a failed write could not be cut back: the file may end in a
    // torn claim.
    bool damaged() const { return damaged_; }

    // Closes the file; false when closing reported an error.
    bool close();
    QString errorString() const { return error_; }

private:
    struct Mark {
        qint64 length = 0;
        int keyIndex = 0;
    };

    bool append(const QByteArray& bytes);
    bool cutBackTo(const Mark& mark);
    bool fail(int error);
    Mark here() const { return {length_, scrambler_.keyIndex()}; }

    ClaimScrambler scrambler_;
    int fd_ = -1;
    qint64 length_ = 0;
    Mark durable_;
    bool headerWritten_ = false;
    bool damaged_ = false;
    QString error_;
    std::function<int(int)> syncCall_;
};

} // namespace common
