#pragma once
// Result codes of the serial wait loop, read by the host session too.

namespace zeltwin {

inline constexpr int kWaitFound = 900;        // the awaited text arrived
inline constexpr int kWaitOverflow = 901;     // too much text came without it
inline constexpr int kWaitCancelled = -102;
inline constexpr int kWaitCarrierLost = -103;
inline constexpr int kWaitPortClosed = -104;
inline constexpr int kWaitNoPort = -105;
inline constexpr int kWaitTimedOut = -106;

} // namespace zeltwin
