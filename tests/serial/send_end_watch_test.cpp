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

// Every frame kind a sender may use once the receiver allows it: binary
// headers with a 16-bit (A) or 32-bit CRC (C), run-length encoded data (D),
// and each of them with a variable-length header (a, c, d), whose first byte
// gives the header's length.
struct FrameKind {
    char kind;
    int crcBytes;
    bool variable;
};

// A binary header: type and position, lowest byte first; the CRC is not
// checked here, but its length counts.
QByteArray zheaderOfKind(const FrameKind& k, char type, quint32 position = 0)
{
    QByteArray h = QByteArray("*") + kZdle + k.kind;
    if (k.variable) h += '\x04';
    h += type;
    for (int i = 0; i < 4; ++i) h += static_cast<char>((position >> (8 * i)) & 0xff);
    return h + QByteArray("\x01\x02\x03\x04").left(k.crcBytes);
}

QByteArray zsubpacketOfKind(const FrameKind& k, const QByteArray& escaped, char end)
{
    return escaped + kZdle + end + QByteArray("\x05\x06\x07\x08").left(k.crcBytes);
}

QByteArray zfileOfKind(const FrameKind& k, qint64 length)
{
    return zheaderOfKind(k, 4)
           + zsubpacketOfKind(k, QByteArray("CLAIMS.ABC") + '\0' + QByteArray::number(length) + " 0 100644", 'k');
}

// A hex header (always a 16-bit CRC), plain or with its length first.
QByteArray zhexHeader(char type, quint32 position, bool variable)
{
    QByteArray bytes(1, type);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((position >> (8 * i)) & 0xff);
    QByteArray h = QByteArray("**") + kZdle + (variable ? "b04" : "B") + bytes.toHex() + "a1b2";
    return h + "\r\x8a\x11";
}

TEST(SendEndWatch, ZmodemReadsEveryFrameKind)
{
    const QByteArray tenBytes = "ab" + kZdle + "X" + kZdle + "Q" + "cd" + kZdle + "l" + kZdle + "m" + "ef";
    const FrameKind kinds[] = {{'A', 2, false}, {'C', 4, false}, {'D', 4, false},
                               {'a', 2, true},  {'c', 4, true},  {'d', 4, true}};
    for (const FrameKind& k : kinds) {
        SCOPED_TRACE(std::string("frame kind ") + k.kind);
        const auto data = [&](quint32 from, const QList<std::pair<QByteArray, char>>& subpackets) {
            QByteArray bytes = zheaderOfKind(k, 10, from);
            for (const auto& [escaped, end] : subpackets) bytes += zsubpacketOfKind(k, escaped, end);
            return bytes;
        };
        struct Case {
            const char* name;
            QByteArray ours;
            bool lastDataSent;
        } cases[] = {
            {"all data", zfileOfKind(k, 10) + data(0, {{tenBytes, 'h'}}), true},
            {"one byte short", zfileOfKind(k, 11) + data(0, {{tenBytes, 'h'}}), false},
            // The CRC after a subpacket that goes on is no data: counted
            // short, its last bytes would make the file look whole.
            {"a subpacket that goes on, then one more byte", zfileOfKind(k, 12) + data(0, {{tenBytes, 'i'}, {"z", 'h'}}),
             false},
            {"and the byte that completes it", zfileOfKind(k, 11) + data(0, {{tenBytes, 'i'}, {"z", 'h'}}), true},
            {"data from a position", zfileOfKind(k, 15) + data(5, {{tenBytes, 'h'}}), true},
            {"ZEOF", zfileOfKind(k, 100) + data(0, {{tenBytes, 'h'}}) + zheaderOfKind(k, 11, 10), true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(zmodemSays(c.ours), c.lastDataSent);
            EXPECT_EQ(zmodemSays(c.ours, true), c.lastDataSent) << "one byte at a time";
        }
    }
}

// Run-length encoded data counts the bytes it stands for: a run of ten
// "x", a ZRESC of the data itself, a run of five blanks.
TEST(SendEndWatch, ZmodemRunLengthDataCountsWhatItStandsFor)
{
    const QByteArray runs = QByteArray("ab") + "\x7e\x4ax" + "\x7e@" + "\x7e\x22";
    const FrameKind rle{'D', 4, false};
    const FrameKind plain{'C', 4, false};
    struct Case {
        const char* name;
        FrameKind kind;
        qint64 size;
        bool lastDataSent;
    } cases[] = {
        {"runs decoded", rle, 18, true},
        {"one byte short", rle, 19, false},
        {"the same bytes without run-length encoding are nine bytes", plain, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray ours =
            zfileOfKind(c.kind, c.size) + zheaderOfKind(c.kind, 10) + zsubpacketOfKind(c.kind, runs, 'h');
        EXPECT_EQ(zmodemSays(ours), c.lastDataSent);
        EXPECT_EQ(zmodemSays(ours, true), c.lastDataSent) << "one byte at a time";
    }
}

// A sender's ZEOF in hex, with a fixed or a variable-length header.
TEST(SendEndWatch, ZmodemHexHeadersCount)
{
    for (const bool variable : {false, true}) {
        SCOPED_TRACE(variable ? "variable length" : "fixed length");
        const FrameKind k{'A', 2, false};
        EXPECT_FALSE(zmodemSays(zfileOfKind(k, 100) + zhexHeader(1, 0, variable))) << "a ZRINIT is no end";
        EXPECT_TRUE(zmodemSays(zfileOfKind(k, 100) + zhexHeader(11, 40, variable)));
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

// A packet with a check of `check` characters, ended by `end`.
QByteArray kpacket(int seq, char type, const QByteArray& data, int check = 1, char end = '\r')
{
    const QByteArray body = QByteArray(1, static_cast<char>(seq + 32)) + type + data + QByteArray(check, '!');
    return QByteArray("\x01") + static_cast<char>(body.size() + 32) + body + end;
}

// Send-Init fields: MAXL TIME NPAD PADC EOL QCTL QBIN CHKT REPT; the
// end-of-line character is written plus 32 ('-' for CR, '*' for LF).
QByteArray sendInit(char qbin, char check, char rept, char eol = '-')
{
    return QByteArray("~* @") + eol + '#' + qbin + check + rept;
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

// Each side ends its packets with the end-of-line character the other
// asked for in its Send-Init.
TEST(SendEndWatch, KermitSplitsPacketsWhereEachSideAskedThemToEnd)
{
    struct Case {
        const char* name;
        char ourEol, theirEol; // what each side asks of the other
        char ourEnd, theirEnd; // what each side's packets end with
        qint64 size;
        bool lastDataSent;
    } cases[] = {
        {"carriage returns", '-', '-', '\r', '\r', 5, true},
        {"the far side asks for line feeds", '-', '*', '\n', '\r', 5, true},
        {"we ask for line feeds", '*', '-', '\r', '\n', 5, true},
        // Its acknowledgement split where we asked: the repeat prefix agreed.
        {"we ask for line feeds: one byte short", '*', '-', '\r', '\n', 6, false},
        {"line feeds nobody asked for end no packet", '-', '-', '\n', '\r', 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto watch = zeltwin::makeKermitSendEndWatch({c.size});
        watch->noteOurs(kpacket(0, 'S', sendInit('Y', '1', '~', c.ourEol)));
        watch->noteTheirs(kpacket(0, 'Y', sendInit('Y', '1', '~', c.theirEol), 1, c.theirEnd));
        watch->noteOurs(kpacket(1, 'F', "CLAIMS.ABC", 1, c.ourEnd) + kpacket(2, 'D', "~%A", 1, c.ourEnd));
        EXPECT_EQ(watch->lastDataSent(), c.lastDataSent);
    }
}

// The file under way and how much of it the far side acknowledged, as a
// progress display reads them; a packet sent again counts once, and a file
// header sent again starts no new file.
TEST(SendEndWatch, KermitProgressIsTheDataTheFarSideAcknowledged)
{
    const auto watch = zeltwin::makeKermitSendEndWatch({9, 4});
    EXPECT_EQ(watch->fileNumber(), -1);
    watch->noteOurs(kpacket(0, 'S', sendInit('Y', '1', ' ')));
    watch->noteTheirs(kpacket(0, 'Y', sendInit('Y', '1', ' ')));
    watch->noteOurs(kpacket(1, 'F', "A") + kpacket(1, 'F', "A"));
    watch->noteTheirs(kpacket(1, 'Y', ""));
    EXPECT_EQ(watch->fileNumber(), 0);
    struct Step {
        const char* name;
        QByteArray ours, theirs;
        qint64 progress;
    } steps[] = {
        {"sent, not acknowledged", kpacket(2, 'D', "abc") + kpacket(3, 'D', "d#Jf"), "", 0},
        {"the second acknowledged first", "", kpacket(3, 'Y', ""), 3},
        {"a refused packet counts nothing", "", kpacket(2, 'N', ""), 3},
        {"sent again, then acknowledged", kpacket(2, 'D', "abc"), kpacket(2, 'Y', ""), 6},
        {"acknowledged twice", "", kpacket(2, 'Y', ""), 6},
        {"the next file starts afresh", kpacket(4, 'Z', "") + kpacket(5, 'F', "B") + kpacket(6, 'D', "gh"),
         kpacket(6, 'Y', ""), 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        watch->noteOurs(step.ours);
        watch->noteTheirs(step.theirs);
        EXPECT_EQ(watch->fileProgress(), step.progress);
    }
    EXPECT_EQ(watch->fileNumber(), 1);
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
