// Measures the dial wait while the modem is silent (the call being placed,
// nothing on the line) against doing nothing: how often the process wakes
// and how much processor time it takes, for
//   - the anchor: the same process, the same line open, its event loop idle;
//   - a wait that polls every 50 ms (how the dial wait used to wait);
//   - the dial wait as it waits now (platform::waitForChange);
// and how soon the dial wait ends after the event that ends the call.
//
//   dial_wait_benchmark [seconds]      (default 20)

#include "bench_line.h"
#include "platform/clock.h"
#include "support/pty_pair.h"
#include "zeltwin/line/serial_terminal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

struct Usage {
    double cpuSeconds = 0;
    long wakeUps = 0; // voluntary context switches of this thread: each sleep that ended
};

Usage usageNow()
{
    rusage u {};
    getrusage(RUSAGE_THREAD, &u);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {seconds(u.ru_utime) + seconds(u.ru_stime), u.ru_nvcsw};
}

void report(const char* name, int seconds, const std::function<void()>& work)
{
    QElapsedTimer wall;
    wall.start();
    const Usage before = usageNow();
    work();
    const Usage after = usageNow();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    std::printf("  %-34s %6.1f wake-ups/s, %.3f%% of one core (%d s)\n", name,
                (after.wakeUps - before.wakeUps) / wallSeconds,
                100.0 * (after.cpuSeconds - before.cpuSeconds) / wallSeconds, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    testing_support::PtyPair pty;
    zeltwin::SerialTerminal terminal;
    if (!openBenchLine(pty, terminal)) return 1;
    platform::Clock& clock = platform::systemClock();
    const auto never = [] { return false; };

    std::printf("dial wait, modem silent:\n");
    report("anchor (event loop idle)", seconds, [&] {
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    report("polling every 50 ms (before)", seconds, [&] { platform::waitUntil(clock, seconds, never, 50); });
    report("ours (waits for events)", seconds, [&] { platform::waitForChange(clock, seconds, never); });

    // The call ends at uneven moments: how long until the wait sees it.
    std::vector<double> latencies;
    for (int i = 0; i < 10; ++i) {
        bool ended = false;
        QElapsedTimer sinceEnd;
        QTimer::singleShot(100 + (i * 37) % 300, [&] {
            ended = true;
            sinceEnd.start();
        });
        platform::waitForChange(clock, 10, [&] { return ended; });
        latencies.push_back(sinceEnd.nsecsElapsed() / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("  the wait ends after the call's end: median %.2f ms, max %.2f ms\n", latencies[5], latencies.back());
    return 0;
}
