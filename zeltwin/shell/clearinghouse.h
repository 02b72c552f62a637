#pragma once
// The clearinghouse's own fixed values that the settings start from.

namespace zelt::clearinghouse {

// The host's toll-free dial-in number, as stored in the `Number` setting.
inline constexpr const char* kTollFreeNumber = "18005550100";

// The host name of the clearinghouse web site (`WebSite`).
inline constexpr const char* kWebHost = "claims.zelt.example";

} // namespace zelt::clearinghouse
