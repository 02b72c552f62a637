#pragma once
// The end of a ZModem batch on our side of the line. The far side's ZFIN
// header says the batch is over: a sender sends it once every file is
// through, a receiver sends it to answer ours. A receiver of ours answers the
// sender's ZFIN with its own and then waits for the sender's "over and out",
// which a stock sender often loses as it exits. What the line brings after
// the far side's ZFIN is the host's next text, not the transfer's, and must
// not go to our transfer program.

#include <QByteArray>

namespace zeltwin {

// What a ZModem sender says last, after the receiver's ZFIN.
inline const QByteArray kZmodemOverAndOut("OO");

class ZmodemBatchEnd {
public:
    // How many leading bytes of `fromLine` still belong to the transfer:
    // all of them until the far side's ZFIN header, then that header's own
    // line end, then none.
    qsizetype take(const QByteArray& fromLine);
    bool farSideFinished() const { return farFinished_; }
    // Notes what our program wrote; true once it has answered the far
    // side's ZFIN with its own.
    bool oursAnswered(const QByteArray& fromOurs);

private:
    QByteArray lineTail_;
    QByteArray oursTail_;
    bool farFinished_ = false;
    int lineEndLeft_ = 0;
    bool answered_ = false;
};

} // namespace zeltwin
