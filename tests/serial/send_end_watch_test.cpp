// Whether the last of a file's data has left us, read from hand-made
// protocol frames: escapes and prefixes count as the bytes they stand for,
// data sent again is not counted twice, and a prefix the two sides did not
// agree on is a plain character. (Real programs' bytes: serial_transfer_test.)
#include "zeltwin/line/send_end_watch.h"

#include <gtest/gtest.h>

namespace {

using zeltwin::SendEndWatch;

// ------------------------------------------------------------------ ZModem

const QByteArray kZdle("\x18");

// A binary header (CRC-16): type and position, lowest byte first; the CRC
// is not checked here.
QByteArray zheader(char type, quint32 position = 0)
{
    QByteArray h = QByteArray("*") + kZdle + "A" + type;
    for (int i = 0; i < 4; ++i) h += static_cast<char>((position >> (8 * i)) & 0xff);
    return h + "\x01\x02";
}

// A data subpacket of already escaped bytes, ended by ZDLE and `end`.
QByteArray zsubpacket(const QByteArray& escaped, char end) { return escaped + kZdle + end + "\x03\x04"; }

QByteArray zfile(qint64 length)
{
    return zheader(4) + zsubpacket(QByteArray("CLAIMS.ABC") + '\0' + QByteArray::number(length) + " 0 100644", 'k');
}

bool zmodemSays(const QByteArray& ours, bool byteByByte = false)
{
    const auto watch = zeltwin::makeZmodemSendEndWatch();
    if (!byteByByte) watch->noteOurs(ours);
    for (const char c : byteByByte ? ours : QByteArray()) watch->noteOurs(QByteArray(1, c));
    return watch->lastDataSent();
}

TEST(SendEndWatch, ZmodemCountsTheFilesDataNotTheLinesBytes)
{
    // Ten bytes of data, four of them escaped (fourteen on the line).
    const QByteArray tenBytes = "ab" + kZdle + "X" + kZdle + "Q" + "cd" + kZdle + "l" + kZdle + "m" + "ef";
    struct Case {
        const char* name;
        QByteArray ours;
        bool lastDataSent;
    } cases[] = {
        {"all data, no ZEOF yet", zfile(10) + zheader(10) + zsubpacket(tenBytes, 'i'), true},
        {"escapes counted once", zfile(12) + zheader(10) + zsubpacket(tenBytes, 'h'), false},
        {"two subpackets, the second ends the frame",
         zfile(20) + zheader(10) + zsubpacket(tenBytes, 'i') + zsubpacket(tenBytes, 'h'), true},
        {"data from a position", zfile(15) + zheader(10, 5) + zsubpacket(tenBytes, 'h'), true},
        {"sent again from an earlier position",
         zfile(16) + zheader(10) + zsubpacket(tenBytes.left(6), 'h') + zheader(10, 3) + zsubpacket("xyz", 'h'), false},
        {"ZEOF", zfile(100) + zheader(10) + zsubpacket(tenBytes, 'h') + zheader(11, 10), true},
        {"the file's header only", zfile(10), false},
        {"text before the transfer", QByteArray("**B0100000023be50\r\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zmodemSays(c.ours), c.lastDataSent);
        EXPECT_EQ(zmodemSays(c.ours, true), c.lastDataSent) << "one byte at a time";
    }
}

// A far side that cancels says the send failed: ZModem's run of CANs, which
// none of a receiver's frames holds, or Kermit's error packet.
TEST(SendEndWatch, TheFarSideCancellingIsSeen)
{
    const auto zmodem = zeltwin::makeZmodemSendEndWatch();
    zmodem->noteTheirs("**\x18" "B0100000023be50\r\x8a\x11");
    EXPECT_FALSE(zmodem->farSideCancelled());
    zmodem->noteTheirs(QByteArray(10, '\x18') + QByteArray(10, '\b'));
    EXPECT_TRUE(zmodem->farSideCancelled());

    const auto kermit = zeltwin::makeKermitSendEndWatch({10});
    kermit->noteTheirs("\x01#!Y3\r");
    EXPECT_FALSE(kermit->farSideCancelled());
    kermit->noteTheirs("\x01*\"EDisk full5\r");
    EXPECT_TRUE(kermit->farSideCancelled());
}

// ------------------------------------------------------------------ Kermit

// A packet with a one-character check (`check` characters in all).
QByteArray kpacket(int seq, char type, const QByteArray& data, int check = 1)
{
    const QByteArray body = QByteArray(1, static_cast<char>(seq + 32)) + type + data + QByteArray(check, '!');
    return QByteArray("\x01") + static_cast<char>(body.size() + 32) + body + "\r";
}

// Send-Init fields: MAXL TIME NPAD PADC EOL QCTL QBIN CHKT REPT.
QByteArray sendInit(char qbin, char check, char rept)
{
    return QByteArray("~* @-#") + qbin + check + rept;
}

TEST(SendEndWatch, KermitDecodesWithThePrefixesBothSidesAgreedOn)
{
    struct Case {
        const char* name;
        QByteArray ourInit;
        QByteArray theirInit;
        QList<QByteArray> data; // the data packets' fields, in order
        qint64 size;
        bool lastDataSent;
    } cases[] = {
        {"control prefixes", sendInit('Y', '1', ' '), sendInit('Y', '1', ' '), {"#M#Jab", "cd"}, 6, true},
        {"one byte short", sendInit('Y', '1', ' '), sendInit('Y', '1', ' '), {"#M#Jab", "cd"}, 7, false},
        {"repeat counts", sendInit('Y', '3', '~'), sendInit('Y', '3', '~'), {"~%A#J"}, 6, true},
        {"repeat prefix not agreed: a plain tilde", sendInit('Y', '1', '~'), sendInit('Y', '1', ' '), {"~%A"}, 4,
         false},
        {"eighth-bit prefix agreed", sendInit('&', '1', ' '), sendInit('Y', '1', ' '), {"&A&#Mb"}, 3, true},
        {"an ampersand the sides did not agree on", sendInit('Y', '1', ' '), sendInit('Y', '1', ' '), {"&A&B"}, 4,
         true},
        {"a packet sent again counts once", sendInit('Y', '1', ' '), sendInit('Y', '1', ' '), {"abc", "abc"}, 6,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto watch = zeltwin::makeKermitSendEndWatch({c.size});
        watch->noteOurs(kpacket(0, 'S', c.ourInit));
        watch->noteTheirs(kpacket(0, 'Y', c.theirInit));
        const int check = c.ourInit.at(7) == c.theirInit.at(7) ? c.ourInit.at(7) - '0' : 1;
        watch->noteOurs(kpacket(1, 'F', "CLAIMS.ABC", check));
        // The second packet of "sent again" repeats the first one's number.
        const bool again = QByteArray(c.name).contains("again");
        for (int i = 0; i < c.data.size(); ++i) watch->noteOurs(kpacket(again ? 2 : 2 + i, 'D', c.data.at(i), check));
        EXPECT_EQ(watch->lastDataSent(), c.lastDataSent);
    }
}

TEST(SendEndWatch, KermitsEndOfFileOrLongPacketsCount)
{
    const auto eof = zeltwin::makeKermitSendEndWatch({1000});
    eof->noteOurs(kpacket(0, 'S', sendInit('Y', '1', ' ')) + kpacket(1, 'F', "X") + kpacket(2, 'D', "abc"));
    EXPECT_FALSE(eof->lastDataSent());
    eof->noteOurs(kpacket(3, 'Z', ""));
    EXPECT_TRUE(eof->lastDataSent());

    // An extended packet: LEN blank, then two length characters and a
    // header check before the data.
    const auto longPacket = zeltwin::makeKermitSendEndWatch({200});
    longPacket->noteOurs(kpacket(0, 'S', sendInit('Y', '1', ' ')) + kpacket(1, 'F', "X"));
    const QByteArray data(200, 'x');
    longPacket->noteOurs(QByteArray("\x01 \x22") + 'D' + static_cast<char>(32 + 2) + static_cast<char>(32 + 11) + '!'
                         + data + "!\r");
    EXPECT_TRUE(longPacket->lastDataSent());
}

} // namespace
