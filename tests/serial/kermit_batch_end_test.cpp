// Where a Kermit transfer ends in the bytes from the line: up to its last
// packet and that packet's line end they belong to our Kermit, the rest is
// the host's next text, however the line splits it into chunks.

#include "zeltwin/line/kermit_batch_end.h"

#include <gtest/gtest.h>

using zeltwin::KermitBatchEnd;

namespace {

// A short packet with a one-character check and its line end.
QByteArray packet(int seq, char type, const QByteArray& data = {})
{
    QByteArray p;
    p += '\x01';
    p += char(32 + 3 + data.size());
    p += char(32 + seq);
    p += type;
    p += data;
    p += '#'; // the check; not verified here
    return p + '\r';
}

const QByteArray kText("\r\nUpload Successful\r\n");

struct Case {
    const char* what;
    bool sending;
    QByteArray ours; // what our Kermit said
    QByteArray stream;
    qsizetype transferBytes;
};

} // namespace

TEST(KermitBatchEnd, TheLastPacketAndItsLineEndAreTheTransfersAndTheRestIsNot)
{
    const QByteArray data = packet(3, 'D', "abc#M#J");
    const QByteArray farBreak = packet(5, 'B');
    const QByteArray ackOfOurBreak = packet(7, 'Y');
    // A long packet: length 0, then its own length fields; what it holds
    // looks like a Break but is data.
    const QByteArray longPacket = QByteArray("\x01 ") + "#D" + "!!" + "B" + QByteArray("B", 1) + "#\r";
    const Case cases[] = {
        {"a receive ends with the far side's Break", false, {}, data + farBreak + kText, data.size() + farBreak.size()},
        {"a send ends when the far side acknowledges our Break", true, packet(7, 'B'),
         packet(6, 'Y') + ackOfOurBreak + kText, packet(6, 'Y').size() + ackOfOurBreak.size()},
        {"an acknowledgement before our Break ends nothing", true, packet(6, 'Z'), ackOfOurBreak + kText,
         ackOfOurBreak.size() + kText.size()},
        {"an acknowledgement of another packet ends nothing", true, packet(8, 'B'), ackOfOurBreak + kText,
         ackOfOurBreak.size() + kText.size()},
        {"an error packet ends a send", true, {}, packet(2, 'E', "disk full") + kText, packet(2, 'E', "disk full").size()},
        {"an error packet ends a receive", false, {}, data + packet(4, 'E') + kText, data.size() + packet(4, 'E').size()},
        {"a long packet is no Break", false, {}, longPacket + kText, longPacket.size() + kText.size()},
    };
    for (const Case& c : cases) {
        // Every split of the stream into two chunks, the line end of the
        // last packet in the second chunk included.
        for (qsizetype at = 0; at <= c.stream.size(); ++at) {
            SCOPED_TRACE(std::string(c.what) + ", split at " + std::to_string(at));
            KermitBatchEnd end(c.sending);
            end.noteOurs(c.ours);
            const QByteArray first = c.stream.left(at);
            qsizetype taken = end.take(first);
            if (taken == first.size()) taken += end.take(c.stream.mid(at));
            else EXPECT_EQ(end.take(c.stream.mid(taken)), 0) << "nothing more once the transfer is over";
            EXPECT_EQ(taken, c.transferBytes);
        }
    }
}
