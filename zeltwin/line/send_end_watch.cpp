#include "send_end_watch.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace zeltwin {
namespace {

// ------------------------------------------------------------------ ZModem

constexpr char kZpad = '*';
constexpr char kZdle = '\x18';
// Run-length frames escape their runs with this character.
constexpr char kZresc = '\x7e';
constexpr int kZsinit = 2, kZfile = 4, kZdata = 10, kZeof = 11, kZcommand = 18;
// A header's type and four position bytes; a variable-length header says
// how many bytes follow its type (at most 16).
constexpr int kHeaderBytes = 4;
constexpr int kVariableHeaderLimit = 16;
// The most of a ZFILE subpacket kept: its name and length come first.
constexpr qsizetype kFileInfoLimit = 1024;

// What the character after ZPAD ZDLE says of the frame: how its header is
// written and how the data subpackets after a binary header are.
struct FrameKind {
    bool hex = false;
    bool crc32 = false;         // of the header and the data: 4 bytes, else 2
    bool runLength = false;     // the data subpackets are run-length encoded
    bool variableLength = false; // the header gives its own length first
};

std::optional<FrameKind> frameKind(char c)
{
    switch (c) {
    case 'A': return FrameKind{};
    case 'B': return FrameKind{true, false, false, false};
    case 'C': return FrameKind{false, true, false, false};
    case 'D': return FrameKind{false, true, true, false};
    case 'a': return FrameKind{false, false, false, true};
    case 'b': return FrameKind{true, false, false, true};
    case 'c': return FrameKind{false, true, false, true};
    case 'd': return FrameKind{false, true, true, true};
    default: return std::nullopt;
    }
}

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

// Undoes the run-length encoding of a subpacket's bytes (after their ZDLE
// escapes): a byte stands for itself, ZRESC '@' for ZRESC, ZRESC and a
// count between ' ' and '?' for that many blanks less 29, ZRESC, a count
// from 'A' and a byte for that byte the count less 64 times.
class RunLength {
public:
    // How many times `c` stands for itself (the byte in `byte`); 0 while it
    // is part of a run not yet whole.
    qint64 take(char c, char& byte)
    {
        const int u = static_cast<unsigned char>(c);
        switch (pending_) {
        case kNone:
            if (c == kZresc) {
                pending_ = kEscape;
                return 0;
            }
            byte = c;
            return 1;
        case kEscape:
            pending_ = kNone;
            if (u >= 0x20 && u < 0x40) {
                byte = ' ';
                return u - 0x1d;
            }
            if (u == 0x40) {
                byte = kZresc;
                return 1;
            }
            pending_ = u;
            return 0;
        default: {
            const int count = pending_ - 0x40;
            pending_ = kNone;
            byte = c;
            // A count below one is no run: the byte counts once, the way a
            // misread errs (towards data having left).
            return std::max(1, count);
        }
        }
    }
    // The subpacket ended: a run left open stands for one ZRESC.
    qint64 end()
    {
        const bool open = pending_ != kNone;
        pending_ = kNone;
        return open ? 1 : 0;
    }

private:
    static constexpr int kNone = 0, kEscape = -1;
    int pending_ = kNone;
};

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
            startHeader(c);
            return;
        case State::BinaryHeader:
            if (const auto byte = decode(c)) takeHeaderByte(*byte);
            else if (frameEnd_) state_ = State::Search; // no header after all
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

    void startHeader(char c)
    {
        const auto kind = frameKind(c);
        state_ = State::Search;
        if (!kind) return;
        header_ = *kind;
        field_.clear();
        hexDigits_.clear();
        escaped_ = false;
        headerLength_ = header_.variableLength ? -1 : kHeaderBytes;
        state_ = header_.hex ? State::HexHeader : State::BinaryHeader;
    }

    // Bytes of the header: [length] type data CRC (the CRC is not checked).
    void takeHeaderByte(char byte)
    {
        if (headerLength_ < 0) {
            headerLength_ = static_cast<unsigned char>(byte);
            if (headerLength_ > kVariableHeaderLimit) state_ = State::Search;
            return;
        }
        field_ += byte;
        const int crc = header_.hex || !header_.crc32 ? 2 : 4;
        if (field_.size() == 1 + headerLength_ + crc) headerDone(field_);
    }

    // A hex header is the same bytes written as two hex digits each.
    void takeHexDigit(char c)
    {
        if (hexValue(c) < 0) {
            state_ = State::Search;
            return;
        }
        hexDigits_ += c;
        if (hexDigits_.size() < 2) return;
        const char byte = static_cast<char>(hexValue(hexDigits_.at(0)) * 16 + hexValue(hexDigits_.at(1)));
        hexDigits_.clear();
        takeHeaderByte(byte);
        // Nothing of ours follows a hex header as data.
        if (state_ == State::Subpacket) state_ = State::Search;
    }

    int dataCrcBytes() const { return data_.crc32 ? 4 : 2; }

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

    // `header`: type, the header's data (the position's lowest byte
    // first), CRC.
    void headerDone(const QByteArray& header)
    {
        const int type = static_cast<unsigned char>(header.at(0));
        state_ = State::Search;
        // The data subpackets after a binary header are written as it is.
        if (!header_.hex) data_ = header_;
        runLength_ = RunLength();
        if (type == kZeof) {
            lastDataSent_ = true;
        } else if (type == kZfile) {
            carries_ = Carries::FileInfo;
            ++fileNumber_;
            fileProgress_ = 0;
            fileInfo_.clear();
            fileLength_ = -1;
            state_ = State::Subpacket;
        } else if (type == kZdata) {
            carries_ = Carries::Data;
            offset_ = 0;
            for (int i = std::min(kHeaderBytes, headerLength_); i >= 1; --i)
                offset_ = offset_ * 256 + static_cast<unsigned char>(header.at(i));
            fileProgress_ = offset_;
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
            if (data_.runLength) carry(kZresc, runLength_.end());
            frameEnds_ = endsFrame(frameEnd_);
            crcLeft_ = dataCrcBytes();
            state_ = State::Crc;
            if (carries_ == Carries::FileInfo) fileLength_ = lengthInFileInfo(fileInfo_);
            return;
        }
        if (!byte) return;
        if (!data_.runLength) {
            carry(*byte, 1);
            return;
        }
        char plain = 0;
        carry(plain, runLength_.take(*byte, plain));
    }

    // `count` bytes `byte` of the subpacket's content.
    void carry(char byte, qint64 count)
    {
        if (count <= 0) return;
        if (carries_ == Carries::FileInfo && fileInfo_.size() < kFileInfoLimit)
            fileInfo_ += QByteArray(std::min(count, kFileInfoLimit - fileInfo_.size()), byte);
        if (carries_ != Carries::Data) return;
        offset_ += count;
        fileProgress_ = offset_;
        if (fileLength_ >= 0 && offset_ >= fileLength_) lastDataSent_ = true;
    }

    State state_ = State::Search;
    Carries carries_ = Carries::Nothing;
    FrameKind header_;
    FrameKind data_;
    RunLength runLength_;
    int headerLength_ = kHeaderBytes;
    int cancels_ = 0;
    int stars_ = 0;
    bool escaped_ = false;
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
// A packet ends at this until both sides have said which end they want.
constexpr char kDefaultPacketEnd = '\r';
// No packet of ours or theirs is longer (extended packets reach 9024).
constexpr qsizetype kPacketLimit = 10000;

// The fields of a Send-Init packet and of its acknowledgement.
constexpr int kEolField = 4, kQctlField = 5, kQbinField = 6, kCheckField = 7, kReptField = 8;

bool isPrefixCharacter(char c) { return (c >= 33 && c <= 62) || (c >= 96 && c <= 126); }

char field(const QByteArray& data, int index) { return index < data.size() ? data.at(index) : '\0'; }

// The end-of-line character a Send-Init asks the other side to end its
// packets with (a control character, written plus 32); nullopt when it
// names none.
std::optional<char> askedPacketEnd(const QByteArray& init)
{
    const int eol = static_cast<unsigned char>(field(init, kEolField)) - 32;
    if (eol < 1 || eol >= 32 || eol == kMark) return std::nullopt;
    return static_cast<char>(eol);
}

// Splits a stream into packets: what follows a mark up to the packet end.
class KermitPackets {
public:
    // The end-of-line character the packets end with from now on.
    void setPacketEnd(char end) { end_ = end; }

    template <typename Handle>
    void take(const QByteArray& bytes, Handle handle)
    {
        for (const char c : bytes) {
            if (c == kMark) {
                packet_.clear();
                inPacket_ = true;
            } else if (!inPacket_) {
                continue;
            } else if (c == end_) {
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
    char end_ = kDefaultPacketEnd;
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
            // The far side ends its packets, its acknowledgement of this one
            // first, as we ask.
            if (const auto end = askedPacketEnd(ourInit_)) theirs_.setPacketEnd(*end);
            return;
        case 'F':
            if (packet->seq == lastSeq_) return; // sent again
            lastSeq_ = packet->seq;
            ++fileNumber_;
            fileBytesSent_ = 0;
            fileProgress_ = 0;
            unacknowledged_.clear();
            return;
        case 'D': {
            const qint64 length = decodedLength(packet->data);
            unacknowledged_.insert(packet->seq, length);
            if (packet->seq == lastSeq_) return; // sent again
            lastSeq_ = packet->seq;
            fileBytesSent_ += length;
            if (fileNumber_ >= 0
                && (fileNumber_ >= fileSizes_.size() || fileBytesSent_ >= fileSizes_.at(fileNumber_)))
                lastDataSent_ = true;
            return;
        }
        case 'Z':
        case 'B':
            if (fileNumber_ >= 0) lastDataSent_ = true;
            return;
        default:
            return;
        }
    }

    void theirPacket(const QByteArray& raw)
    {
        if (raw.size() >= 3 && raw.at(2) == 'E') farSideCancelled_ = true;
        if (ourInit_.isEmpty()) return;
        const auto packet = parse(raw);
        if (!packet || packet->type != 'Y') return;
        if (!negotiated_) {
            if (packet->seq == 0) negotiate(packet->data);
            return;
        }
        // The far side has a data packet whole: its bytes count as gone.
        // (Bytes handed to the line may wait in its buffers for seconds.)
        if (const auto acknowledged = unacknowledged_.find(packet->seq); acknowledged != unacknowledged_.end()) {
            fileProgress_ += acknowledged.value();
            unacknowledged_.erase(acknowledged);
        }
    }

    // What both Send-Inits agreed on: our control prefix; the eighth-bit
    // prefix one side asked for and the other allowed; the block check and
    // the repeat prefix both named.
    void negotiate(const QByteArray& theirInit)
    {
        negotiated_ = true;
        // Our packets end from now on as the far side asked.
        if (const auto end = askedPacketEnd(theirInit)) ours_.setPacketEnd(*end);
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
    int lastSeq_ = -1;
    qint64 fileBytesSent_ = 0;
    // The file's data packets the far side has not acknowledged yet, by
    // number: their decoded lengths.
    QHash<int, qint64> unacknowledged_;
};

} // namespace

std::unique_ptr<SendEndWatch> makeZmodemSendEndWatch() { return std::make_unique<ZmodemSendEndWatch>(); }

std::unique_ptr<SendEndWatch> makeKermitSendEndWatch(QList<qint64> fileSizes)
{
    return std::make_unique<KermitSendEndWatch>(std::move(fileSizes));
}

} // namespace zeltwin
