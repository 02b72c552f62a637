// Measures the serial wait loop against the cost of doing nothing:
//   - the processor time of a WaitForString while nothing arrives, beside
//     the anchor: the same process with the same line open and its event
//     loop idle for as long (nothing at all to do);
//   - how long after a prompt reaches the line the wait returns with it.
//
//   wait_benchmark [seconds] [prompts]      (defaults 30 and 20)

#include "bench_line.h"
#include "platform/clock.h"
#include "support/fake_prompter.h"
#include "support/pty_pair.h"
#include "zeltwin/line/modem_ware.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/shell/program_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct CpuShare {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double percent() const { return wallSeconds > 0 ? 100.0 * cpuSeconds / wallSeconds : 0; }
};

template <typename Work>
CpuShare measure(Work work)
{
    QElapsedTimer wall;
    wall.start();
    const double before = cpuSeconds();
    work();
    return {cpuSeconds() - before, wall.nsecsElapsed() / 1e9};
}

// The anchor: the event loop with the line open and nothing to do.
CpuShare idleLine(int seconds)
{
    return measure([seconds] {
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    });
}

// Milliseconds from a prompt's write on the far end to the wait's return,
// one figure per prompt; the prompts come at uneven moments.
std::vector<double> promptLatencies(zeltwin::ModemWare& ware, zeltwin::WaitPort& port,
                                    testing_support::PtyPair& pty, int prompts)
{
    std::vector<double> figures;
    for (int i = 0; i < prompts; ++i) {
        Steady::time_point sentAt;
        std::thread farSide([&pty, &sentAt, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30 + (i * 37) % 70));
            sentAt = Steady::now();
            pty.send("Logon ID: ");
        });
        ware.WaitForString(port, QStringLiteral("Logon ID"), 5, false, true);
        const Steady::time_point returnedAt = Steady::now();
        farSide.join();
        if (ware.GetWaitResult() != zeltwin::kWaitFound) {
            std::fprintf(stderr, "prompt %d not seen (result %d)\n", i, ware.GetWaitResult());
            continue;
        }
        figures.push_back(std::chrono::duration<double, std::milli>(returnedAt - sentAt).count());
    }
    std::sort(figures.begin(), figures.end());
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int prompts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    testing_support::PtyPair pty;
    zeltwin::SerialTerminal terminal;
    if (!openBenchLine(pty, terminal)) return 1;
    zeltwin::TerminalWaitPort port(terminal);
    ProgramState state;
    testing_support::FakePrompter prompter;
    zeltwin::ModemWare ware(platform::systemClock(), state, prompter);

    const CpuShare anchor = idleLine(seconds);
    const CpuShare ours = measure([&] {
        ware.WaitForString(port, QStringLiteral("Logon ID"), static_cast<qint16>(seconds), false, true);
    });
    std::printf("idle wait of %d s, nothing arriving (result %d)\n", seconds, ware.GetWaitResult());
    std::printf("  ours:   %.3f s CPU in %.2f s = %.3f%% of one core\n", ours.cpuSeconds, ours.wallSeconds,
                ours.percent());
    std::printf("  anchor: %.3f s CPU in %.2f s = %.3f%% of one core (the same line, event loop idle)\n",
                anchor.cpuSeconds, anchor.wallSeconds, anchor.percent());
    if (anchor.cpuSeconds > 0)
        std::printf("  ratio:  %.1fx\n", ours.cpuSeconds / anchor.cpuSeconds);
    else
        std::printf("  ratio:  - (the anchor used no measurable CPU)\n");

    const std::vector<double> latencies = promptLatencies(ware, port, pty, prompts);
    if (latencies.empty()) return 1;
    std::printf("prompt seen after its arrival, %zu prompts: median %.2f ms, max %.2f ms\n", latencies.size(),
                latencies[latencies.size() / 2], latencies.back());
    return 0;
}
