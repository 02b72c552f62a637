#include "transfer_start_detector.h"

#include "transfer_job.h"

namespace zeltwin {

namespace {

// ZPAD ZPAD ZDLE 'B' then the frame type 00 (ZRQINIT) in hex.
const QByteArray kZmodemRequest("**\x18" "B00");
constexpr qsizetype kTailKept = 8;

// A Kermit packet: SOH, length, sequence 0 (a blank), type 'S'.
bool hasKermitSendInit(const QByteArray& bytes)
{
    for (qsizetype i = 0; i + 3 < bytes.size(); ++i) {
        if (bytes.at(i) != '\x01') continue;
        const char length = bytes.at(i + 1);
        if (length >= ' ' + 3 && length <= '~' && bytes.at(i + 2) == ' ' && bytes.at(i + 3) == 'S') return true;
    }
    return false;
}

} // namespace

std::optional<Protocol> TransferStartDetector::feed(const QByteArray& bytes)
{
    const QByteArray window = tail_ + bytes;
    tail_ = window.right(kTailKept);
    if (window.contains(kZmodemRequest)) {
        tail_.clear();
        return Protocol::ZModem;
    }
    if (hasKermitSendInit(window)) {
        tail_.clear();
        return Protocol::Kermit;
    }
    return std::nullopt;
}

} // namespace zeltwin
