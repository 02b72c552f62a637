#pragma once
// The scrambled claim file. A 63-byte header holds a random order of the 63
// page rows; then every claim's rows follow in that order, each cut after
// its last non-blank and ended by CR LF, every byte shifted by the running
// entry of the order and masked with 0x55. The clearinghouse reads it back;
// the random order must come from the same generator as the one it expects.

#include "common/append_file.h"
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

    // Takes up the row order from a file's header again, to go on after
    // the key index `keyIndex`; false when the header holds no row order.
    bool resume(QByteArrayView header, int keyIndex);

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

// The scrambled claim file on disk, an AppendFile: bytes go in as whole
// claims; a claim whose bytes did not all reach the file is cut back out,
// so the file never ends in a torn claim. Appended claims become durable
// together at sync(); a failed sync cuts the file back to what the last
// good sync made durable, so a caller marks as sent only what sync()
// confirmed. When a cut-back itself fails the file is damaged() and must
// not be handed over.
class ScrambledClaimFile {
public:
    // A point of the file to cut back to: its length and the key index there.
    struct Mark {
        qint64 length = 0;
        int keyIndex = 0;
    };

    explicit ScrambledClaimFile(HeaderStyle style) : scrambler_(style) {}

    // Creates the file empty (truncating an older one).
    bool create(const QString& path);

    // Opens a file this class wrote, to append after its first `length`
    // bytes (whole claims); what stands after them is cut off. False when
    // the file is shorter or its header holds no row order.
    bool resume(const QString& path, qint64 length);

    bool started() const { return headerWritten_; }

    // The call that makes appended bytes durable (fdatasync by default); see
    // AppendFile::setSyncCall.
    void setSyncCall(std::function<int(int fd)> syncCall) { file_.setSyncCall(std::move(syncCall)); }
    void setCloseCall(std::function<int(int fd)> closeCall) { file_.setCloseCall(std::move(closeCall)); }
    void setWriteCall(AppendFile::WriteCall writeCall) { file_.setWriteCall(std::move(writeCall)); }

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

    // Where the file stands now, and takes every claim after `mark` back
    // out again, durably (claims that were synced but could not be marked
    // sent, say).
    Mark mark() const { return {file_.length(), scrambler_.keyIndex()}; }
    bool cutBackTo(const Mark& mark);

    // Bytes written, and bytes a good sync has made durable.
    qint64 length() const { return file_.length(); }
    qint64 durableLength() const { return file_.durableLength(); }

    // True when a failed write could not be cut back: the file may end in a
    // torn claim.
    bool damaged() const { return file_.damaged(); }

    // Closes the file; false when closing reported an error.
    bool close() { return file_.close(); }
    QString errorString() const { return file_.errorString(); }

private:
    // After the file was cut back to `mark`.
    void rewindTo(const Mark& mark);

    ClaimScrambler scrambler_;
    AppendFile file_;
    int durableKeyIndex_ = 0;
    bool headerWritten_ = false;
};

} // namespace common
