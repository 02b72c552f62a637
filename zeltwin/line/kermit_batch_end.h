#pragma once
// The end of a Kermit transfer on our side of the line. A transfer ends
// with the sender's Break packet: a sender of ours is through once the far
// side acknowledges it, a receiver of ours once the far side's arrives;
// an Error packet ends it either way. A host prints its next text the
// moment its own Kermit is through, and Kermit reads ahead: what the line
// brings after that last packet (and its line end) must not go to our
// Kermit, which would swallow it.

#include <QByteArray>

namespace zeltwin {

class KermitBatchEnd {
public:
    explicit KermitBatchEnd(bool sending) : sending_(sending) {}

    // How many leading bytes of `fromLine` still belong to the transfer:
    // all of them until its last packet, then that packet's line end, then
    // none.
    qsizetype take(const QByteArray& fromLine);
    bool finished() const { return finished_; }
    // Notes what our Kermit wrote (its Break packet's number).
    void noteOurs(const QByteArray& fromOurs);

private:
    struct Packet {
        char seq = 0;
        char type = 0;
    };
    // Reads packets byte by byte: the state between calls.
    struct Reader {
        enum class Part { Outside, Length, Seq, Type, Rest } part = Part::Outside;
        int left = 0;
        Packet packet;
        // True when `c` completes a packet (then in `packet`).
        bool next(char c);
    };
    bool isLast(const Packet& packet) const;

    bool sending_;
    Reader line_;
    Reader ours_;
    char ourBreakSeq_ = 0; // 0: no Break of ours yet
    bool finished_ = false;
    bool lineEndLeft_ = false;
};

} // namespace zeltwin
