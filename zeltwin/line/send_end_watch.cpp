#include "send_end_watch.h"

#include <algorithm>
#include <optional>

namespace zeltwin {
namespace {

// ------------------------------------------------------------------ ZModem

constexpr char kZpad = '*';
constexpr char kZdle = '\x18';
constexpr int kZsinit = 2, kZfile = 4, kZdata = 10, kZeof = 11, kZcommand = 18;
// A header's type and four position bytes.
constexpr int kHeaderBytes = 5;
constexpr int kHexHeaderDigits = 2 * kHeaderBytes + 4; // and a 16-bit CRC
// The most of a ZFILE subpacket kept: its name and length come first.
constexpr qsizetype kFileInfoLimit = 1024;

bool isFlowControl(char c) { return c == '\x11' || c == '\x13' || c == '\x91' || c == '\x93'; }
bool isFrameEnd(char c) { return c == 'h' || c == 'i' || c == 'j' || c == 'k'; }
// ZCRCE and ZCRCW end the frame; a header comes next.
bool endsFrame(char c) { return c == 'h' || c == 'k'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length a ZFILE subpacket gives after the file's name.
qint64 lengthInFileInfo(const QByteArray& info)
{
    const qsizetype nul = info.indexOf('\0');
    if (nul < 0) return -1;
    qint64 length = 0;
    qsizetype i = nul + 1;
    const qsizetype start = i;
    while (i < info.size() && i - start < 18 && info.at(i) >= '0' && info.at(i) <= '9')
        length = length * 10 + (info.at(i++) - '0');
    return i == start ? -1 : length;
}

class ZmodemSendEndWatch final : public SendEndWatch {
public:
    void noteOurs(const QByteArray& bytes) override
    {
        for (const char c : bytes) take(c);
    }
    // Five CANs in a row cancel a ZModem session; a receiver's frames
    // never hold more than one.
    void noteTheirs(const QByteArray& bytes) override
    {
        for (const char c : bytes) {
            cancels_ = c == kZdle ? cancels_ + 1 : 0;
            if (cancels_ >= 5) farSideCancelled_ = true;
        }
    }

private:
    enum class State { Search, Kind, BinaryHeader, HexHeader, Subpacket, Crc };
    enum class Carries { Nothing, FileInfo, Data };

    void take(char c)
    {
        switch (state_) {
        case State::Search:
            if (c == kZdle && stars_ > 0) state_ = State::Kind;
            stars_ = c == kZpad ? stars_ + 1 : 0;
            return;
        case State::Kind:
            field_.clear();
            hexDigits_.clear();
            escaped_ = false;
            crc32_ = c == 'C';
            state_ = c == 'A' || c == 'C' ? State::BinaryHeader : c == 'B' ? State::HexHeader : State::Search;
            return;
        case State::BinaryHeader:
            if (const auto byte = decode(c)) {
                field_ += *byte;
                if (field_.size() == kHeaderBytes + crcBytes()) headerDone(field_);
            }
            return;
        case State::HexHeader:
            takeHexDigit(c);
            return;
        case State::Subpacket:
            takeSubpacketByte(c);
            return;
        case State::Crc:
            if (decode(c) && --crcLeft_ == 0) state_ = frameEnds_ ? State::Search : State::Subpacket;
            return;
        }
    }

    int crcBytes() const { return crc32_ ? 4 : 2; }

    // One byte of a binary part with its ZDLE escape undone; nothing for the
    // escape itself, for flow control and for a frame end (which sets
    // frameEnd_).
    std::optional<char> decode(char c)
    {
        frameEnd_ = 0;
        if (escaped_) {
            escaped_ = false;
            if (isFrameEnd(c)) {
                frameEnd_ = c;
                return std::nullopt;
            }
            if (c == 'l') return '\x7f';
            if (c == 'm') return '\xff';
            return static_cast<char>(c ^ 0x40);
        }
        if (c == kZdle) {
            escaped_ = true;
            return std::nullopt;
        }
        if (isFlowControl(c)) return std::nullopt;
        return c;
    }

    void takeHexDigit(char c)
    {
        if (hexValue(c) < 0) {
            state_ = State::Search;
            return;
        }
        hexDigits_ += c;
        if (hexDigits_.size() < kHexHeaderDigits) return;
        QByteArray header;
        for (int i = 0; i < kHeaderBytes; ++i)
            header += static_cast<char>(hexValue(hexDigits_.at(2 * i)) * 16 + hexValue(hexDigits_.at(2 * i + 1)));
        hexDigits_.clear();
        headerDone(header);
        // Nothing of ours follows a hex header as data.
        if (state_ == State::Subpacket) state_ = State::Search;
    }

    void headerDone(const QByteArray& header)
    {
        hexDigits_.clear();
        const int type = static_cast<unsigned char>(header.at(0));
        state_ = State::Search;
        if (type == kZeof) {
            lastDataSent_ = true;
        } else if (type == kZfile) {
            carries_ = Carries::FileInfo;
            fileInfo_.clear();
            fileLength_ = -1;
            state_ = State::Subpacket;
        } else if (type == kZdata) {
            carries_ = Carries::Data;
            // The position's lowest byte comes first.
            offset_ = 0;
            for (int i = kHeaderBytes - 1; i >= 1; --i) offset_ = offset_ * 256 + static_cast<unsigned char>(header.at(i));
            state_ = State::Subpacket;
        } else if (type == kZsinit || type == kZcommand) {
            carries_ = Carries::Nothing;
            state_ = State::Subpacket;
        }
    }

    void takeSubpacketByte(char c)
    {
        const auto byte = decode(c);
        if (frameEnd_) {
            frameEnds_ = endsFrame(frameEnd_);
            crcLeft_ = crcBytes();
            state_ = State::Crc;
            if (carries_ == Carries::FileInfo) fileLength_ = lengthInFileInfo(fileInfo_);
            return;
        }
        if (!byte) return;
        if (carries_ == Carries::FileInfo && fileInfo_.size() < kFileInfoLimit) fileInfo_ += *byte;
        if (carries_ != Carries::Data) return;
        ++offset_;
        if (fileLength_ >= 0 && offset_ >= fileLength_) lastDataSent_ = true;
    }

    State state_ = State::Search;
    Carries carries_ = Carries::Nothing;
    int cancels_ = 0;
    int stars_ = 0;
    bool escaped_ = false;
    bool crc32_ = false;
    char frameEnd_ = 0;
    bool frameEnds_ = false;
    int crcLeft_ = 0;
    QByteArray field_;
    QByteArray hexDigits_;
    QByteArray fileInfo_;
    qint64 fileLength_ = -1;
    qint64 offset_ = 0;
};

// ------------------------------------------------------------------ Kermit

constexpr char kMark = '\x01';
constexpr char kPacketEnd = '\r';
// No packet of ours or theirs is longer (extended packets reach 9024).
constexpr qsizetype kPacketLimit = 10000;

// The fields of a Send-Init packet and of its acknowledgement.
constexpr int kQctlField = 5, kQbinField = 6, kCheckField = 7, kReptField = 8;

bool isPrefixCharacter(char c) { return (c >= 33 && c <= 62) || (c >= 96 && c <= 126); }

char field(const QByteArray& data, int index) { return index < data.size() ? data.at(index) : '\0'; }

// Splits a stream into packets: what follows a mark up to the packet end.
class KermitPackets {
public:
    template <typename Handle>
    void take(const QByteArray& bytes, Handle handle)
    {
        for (const char c : bytes) {
            if (c == kMark) {
                packet_.clear();
                inPacket_ = true;
            } else if (!inPacket_) {
                continue;
            } else if (c == kPacketEnd) {
                inPacket_ = false;
                handle(packet_);
            } else if (packet_.size() < kPacketLimit) {
                packet_ += c;
            } else {
                inPacket_ = false; // not a packet after all
            }
        }
    }

private:
    QByteArray packet_;
    bool inPacket_ = false;
};

class KermitSendEndWatch final : public SendEndWatch {
public:
    explicit KermitSendEndWatch(QList<qint64> fileSizes) : fileSizes_(std::move(fileSizes)) {}

    void noteOurs(const QByteArray& bytes) override
    {
        ours_.take(bytes, [this](const QByteArray& packet) { ourPacket(packet); });
    }

    void noteTheirs(const QByteArray& bytes) override
    {
        theirs_.take(bytes, [this](const QByteArray& packet) { theirPacket(packet); });
    }

private:
    struct Packet {
        int seq = 0;
        char type = 0;
        QByteArray data;
    };

    // LEN SEQ TYPE [LENX1 LENX2 HCHECK] DATA CHECK; the Send-Init exchange
    // itself always has a one-character check.
    std::optional<Packet> parse(const QByteArray& raw) const
    {
        if (raw.size() < 3) return std::nullopt;
        const char type = raw.at(2);
        const bool init = type == 'S' || (type == 'Y' && !negotiated_);
        const int check = init ? 1 : check_;
        const qsizetype start = raw.at(0) == ' ' ? 6 : 3;
        if (raw.size() < start + check) return std::nullopt;
        return Packet{raw.at(1) - 32, type, raw.mid(start, raw.size() - start - check)};
    }

    void ourPacket(const QByteArray& raw)
    {
        const auto packet = parse(raw);
        if (!packet) return;
        switch (packet->type) {
        case 'S':
            ourInit_ = packet->data;
            return;
        case 'F':
            ++file_;
            fileBytes_ = 0;
            lastDataSeq_ = -1;
            return;
        case 'D':
            if (packet->seq == lastDataSeq_) return; // sent again
            lastDataSeq_ = packet->seq;
            fileBytes_ += decodedLength(packet->data);
            if (file_ >= 0 && (file_ >= fileSizes_.size() || fileBytes_ >= fileSizes_.at(file_))) lastDataSent_ = true;
            return;
        case 'Z':
        case 'B':
            if (file_ >= 0) lastDataSent_ = true;
            return;
        default:
            return;
        }
    }

    void theirPacket(const QByteArray& raw)
    {
        if (raw.size() >= 3 && raw.at(2) == 'E') farSideCancelled_ = true;
        if (negotiated_ || ourInit_.isEmpty()) return;
        const auto packet = parse(raw);
        if (!packet || packet->type != 'Y' || packet->seq != 0) return;
        negotiate(packet->data);
    }

    // What both Send-Inits agreed on: our control prefix; the eighth-bit
    // prefix one side asked for and the other allowed; the block check and
    // the repeat prefix both named.
    void negotiate(const QByteArray& theirInit)
    {
        negotiated_ = true;
        const char qctl = field(ourInit_, kQctlField);
        if (isPrefixCharacter(qctl)) qctl_ = qctl;
        const char ourQbin = field(ourInit_, kQbinField);
        const char theirQbin = field(theirInit, kQbinField);
        if (isPrefixCharacter(ourQbin) && (theirQbin == 'Y' || theirQbin == ourQbin)) qbin_ = ourQbin;
        else if (ourQbin == 'Y' && isPrefixCharacter(theirQbin)) qbin_ = theirQbin;
        const char check = field(ourInit_, kCheckField);
        if (check >= '1' && check <= '3' && check == field(theirInit, kCheckField)) check_ = check - '0';
        const char rept = field(ourInit_, kReptField);
        if (isPrefixCharacter(rept) && rept == field(theirInit, kReptField)) rept_ = rept;
    }

    qint64 decodedLength(const QByteArray& data) const
    {
        qint64 length = 0;
        for (qsizetype i = 0; i < data.size(); ++i) {
            qint64 count = 1;
            if (rept_ && data.at(i) == rept_ && i + 2 < data.size()) {
                count = std::max(0, data.at(i + 1) - 32);
                i += 2;
            }
            if (qbin_ && data.at(i) == qbin_ && i + 1 < data.size()) ++i;
            if (data.at(i) == qctl_ && i + 1 < data.size()) ++i;
            length += count;
        }
        return length;
    }

    QList<qint64> fileSizes_;
    KermitPackets ours_;
    KermitPackets theirs_;
    QByteArray ourInit_;
    bool negotiated_ = false;
    char qctl_ = '#';
    char qbin_ = 0;
    char rept_ = 0;
    int check_ = 1;
    int file_ = -1;
    qint64 fileBytes_ = 0;
    int lastDataSeq_ = -1;
};

} // namespace

std::unique_ptr<SendEndWatch> makeZmodemSendEndWatch() { return std::make_unique<ZmodemSendEndWatch>(); }

std::unique_ptr<SendEndWatch> makeKermitSendEndWatch(QList<qint64> fileSizes)
{
    return std::make_unique<KermitSendEndWatch>(std::move(fileSizes));
}

} // namespace zeltwin
