#include "throttled_relay.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr int kTickMilliseconds = 10;
constexpr qsizetype kCarryLimit = 64;

// The programs share the descriptors' modes, so they stay blocking and are
// asked first.
bool ready(int fd, short events)
{
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & events);
}
} // namespace

ThrottledRelay::ThrottledRelay(int nearMaster, int bytesPerSecond)
    : farLine_(::open(QFile::encodeName(far_.devicePath()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC)),
      bytesPerSecond_(bytesPerSecond), outward_{nearMaster, farLine_, {}, 0}, inward_{farLine_, nearMaster, {}, 0}
{
    // The relay's end of the far pair passes bytes as they are, like a modem.
    termios t{};
    if (farLine_ >= 0 && ::tcgetattr(farLine_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(farLine_, TCSANOW, &t);
    }
    clock_.start();
    ticker_.setInterval(kTickMilliseconds);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
    ticker_.start();
}

ThrottledRelay::~ThrottledRelay()
{
    if (farLine_ >= 0) ::close(farLine_);
}

void ThrottledRelay::tick()
{
    move(outward_);
    move(inward_);
}

// Reads no more than the line's speed allows since the start, and hands
// on what the other end takes.
void ThrottledRelay::move(Direction& d)
{
    const qint64 allowed = clock_.elapsed() * bytesPerSecond_ / 1000 - d.moved;
    const qint64 room = std::min<qint64>(allowed, kCarryLimit - d.carried.size());
    if (room > 0 && ready(d.from, POLLIN)) {
        char buf[kCarryLimit];
        const ssize_t n = ::read(d.from, buf, static_cast<size_t>(room));
        if (n > 0) {
            d.carried.append(buf, static_cast<qsizetype>(n));
            d.moved += n;
        }
    } else if (room > 0 && d.carried.isEmpty()) {
        // An idle line builds up no allowance for a later burst.
        d.moved = std::max(d.moved, clock_.elapsed() * bytesPerSecond_ / 1000 - kCarryLimit);
    }
    if (d.carried.isEmpty() || !ready(d.to, POLLOUT)) return;
    const ssize_t w = ::write(d.to, d.carried.constData(), static_cast<size_t>(d.carried.size()));
    if (w > 0) d.carried.remove(0, w);
}
