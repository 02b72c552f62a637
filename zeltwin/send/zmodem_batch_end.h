#pragma once
// The end of a ZModem batch as the receiving side sees it. The sender's ZFIN
// header says every file is through; our receiver answers it with its own
// ZFIN and then waits for the sender's "over and out", which a stock sender
// often loses as it exits. What the line brings after the sender's ZFIN is
// the host's next text, not the transfer's, and must not go to the receiver.

#include <QByteArray>

namespace zeltwin {

class ZmodemBatchEnd {
public:
    // How many leading bytes of `fromLine` still belong to the transfer:
    // all of them until the sender's ZFIN header, then that header's own
    // line end, then none.
    qsizetype take(const QByteArray& fromLine);
    // Notes what our receiver wrote; true once it has answered the sender's
    // ZFIN with its own.
    bool receiverAnswered(const QByteArray& fromReceiver);
    bool senderFinished() const { return senderFinished_; }

private:
    QByteArray lineTail_;
    QByteArray receiverTail_;
    bool senderFinished_ = false;
    int lineEndLeft_ = 0;
    bool answered_ = false;
};

} // namespace zeltwin
