#pragma once
// Result codes of the serial wait loop, read by the host session too.

#include <QByteArray>

namespace zeltwin {

inline constexpr int kWaitFound = 900;        // the awaited text arrived
inline constexpr int kWaitOverflow = 901;     // too much text came without it
inline constexpr int kWaitCancelled = -102;
inline constexpr int kWaitCarrierLost = -103;
inline constexpr int kWaitPortClosed = -104;
inline constexpr int kWaitNoPort = -105;
inline constexpr int kWaitTimedOut = -106;

// A wait's result code and the text it received: the text before the
// match, or everything when the wait failed; of several targets awaited,
// which one arrived.
struct WaitOutcome {
    int code = 0;
    QByteArray text;
    int matched = 0;
};

} // namespace zeltwin
