// Where a ZModem batch ends in the bytes from the line: everything up to the
// far side's ZFIN header and its line end belongs to the transfer, the rest
// is the host's next text, however the line splits it into chunks.

#include "zeltwin/line/zmodem_batch_end.h"

#include <gtest/gtest.h>

using zeltwin::ZmodemBatchEnd;

namespace {

const QByteArray kZfin("**\x18" "B0800000000022d");
const QByteArray kText("\r\nDownload Successful\r\n");

struct Case {
    const char* what;
    QByteArray stream;
    qsizetype transferBytes; // leading bytes that belong to the transfer
};

// Feeds `stream` in two chunks split at `at`; the bytes taken in all.
qsizetype takenWithSplit(const QByteArray& stream, qsizetype at)
{
    ZmodemBatchEnd end;
    const QByteArray first = stream.left(at);
    const qsizetype taken = end.take(first);
    if (taken < first.size()) {
        EXPECT_EQ(end.take(stream.mid(at)), 0) << "nothing more once the batch is over";
        return taken;
    }
    return taken + end.take(stream.mid(at));
}

} // namespace

TEST(ZmodemBatchEnd, TakesTheTransferAndLeavesWhatFollowsWhereverTheLineSplitsIt)
{
    const QByteArray data("\x18" "A\x08\x01\x02 file data ** \x18" "B0900000000 not a ZFIN \r\n");
    const Case cases[] = {
        {"no ZFIN yet: all of it", data, data.size()},
        {"ZFIN with CR and high LF, then the host's text", data + kZfin + "\r\x8a" + kText,
         data.size() + kZfin.size() + 2},
        {"ZFIN, its line end, the sender's over-and-out", kZfin + "\r\nOO" + kText, kZfin.size() + 2},
        {"ZFIN without its line end", kZfin + "Download", kZfin.size()},
        {"ZFIN with only a CR", kZfin + "\rDownload", kZfin.size() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (qsizetype at = 0; at <= c.stream.size(); ++at)
            ASSERT_EQ(takenWithSplit(c.stream, at), c.transferBytes) << "split at " << at;
    }
}

TEST(ZmodemBatchEnd, OursAnswerCountsOnlyAfterTheFarSidesZfin)
{
    ZmodemBatchEnd end;
    EXPECT_FALSE(end.oursAnswered(kZfin)) << "our own ZFIN first is not an answer";
    end.take(kZfin + "\r\n");
    EXPECT_TRUE(end.farSideFinished());
    EXPECT_FALSE(end.oursAnswered(kZfin.left(7)));
    EXPECT_TRUE(end.oursAnswered(kZfin.mid(7) + "\r\x8a"));
}
