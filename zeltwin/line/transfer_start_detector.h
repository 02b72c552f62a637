#pragma once
// Spots the far side starting a file transfer toward us in the incoming
// bytes: the ZModem ZRQINIT header a sender opens with, or the Send-Init
// packet a Kermit sender opens with. Chunks may split either sequence.

#include <QByteArray>
#include <optional>

namespace zeltwin {

enum class Protocol;

class TransferStartDetector {
public:
    // The protocol whose start ends in `bytes`, if any.
    std::optional<Protocol> feed(const QByteArray& bytes);
    void reset() { tail_.clear(); }

private:
    QByteArray tail_;
};

} // namespace zeltwin
