#pragma once
// The clearinghouse's own fixed values that the settings start from.

namespace zeltwin::clearinghouse {

// The host's dial-in numbers, as digits: toll-free (also the `Number`
// setting's default) and local.
inline constexpr const char* kTollFreeNumber = "18005550100";
inline constexpr const char* kLocalNumber = "5550100";

// The host name of the clearinghouse web site (`WebSite`).
inline constexpr const char* kWebHost = "claims.zelt.example";

} // namespace zeltwin::clearinghouse
