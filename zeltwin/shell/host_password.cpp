#include "host_password.h"

#include "platform/ansi_text.h"
#include "platform/basic_runtime.h"

#include <array>
#include <cmath>

namespace zeltwin {
namespace {

// The derivation's constants. Changing any of them changes every site's
// password, so they must match the host's copy.
constexpr std::array<char, 10> kDigitLetters{'Q', 'H', 'W', 'K', 'R', 'T', 'M', 'Z', 'P', 'X'};
constexpr double kDivisor = 3.0;
constexpr int kWindowLow = 66;
constexpr int kWindowHigh = 85;
constexpr int kWindowStep = 15;
// Each output character is base + its offset, in this order.
constexpr std::array<int, 6> kOffsets{2, 5, 0, 6, 3, 1};

QByteArray workingCopy(const QString& siteId)
{
    QByteArray copy = platform::toAnsi(platform::basic::UCase(platform::basic::Trim(siteId)));
    for (qsizetype i = 0; i < std::min<qsizetype>(3, copy.size()); ++i) {
        const char c = copy[i];
        if (c >= '0' && c <= '9') copy[i] = kDigitLetters[static_cast<size_t>(c - '0')];
    }
    return copy;
}

int baseOf(const QByteArray& copy)
{
    auto code = [](char c) { return static_cast<int>(static_cast<unsigned char>(c)); };
    const int sum = code(copy[0]) + code(copy[1]) + code(copy[copy.size() - 1]);
    // Halves go to the even neighbour, as the default rounding mode does.
    int base = static_cast<int>(std::nearbyint(sum / kDivisor));
    if (base >= kWindowHigh) base -= kWindowStep;
    if (base < kWindowLow) base += kWindowStep;
    return base;
}

} // namespace

QString MakeHostPassword(const QString& siteId)
{
    const QByteArray copy = workingCopy(siteId);
    if (copy.size() < 2) return {};
    const int base = baseOf(copy);
    QByteArray password;
    for (int offset : kOffsets) password += static_cast<char>(base + offset);
    return platform::fromAnsi(password);
}

} // namespace zeltwin
