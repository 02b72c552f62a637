// Measures the processor time a WaitForString uses while nothing arrives:
// a wait that polls in sleeps should cost next to nothing.
//
//   wait_benchmark [seconds]      (default 30)

#include "platform/clock.h"
#include "support/fake_prompter.h"
#include "support/pty_pair.h"
#include "zeltwin/send/modem_ware.h"
#include "zeltwin/send/serial_terminal.h"
#include "zeltwin/shell/program_state.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    testing_support::PtyPair pty;
    zeltwin::SerialTerminal terminal;
    terminal.setCommPort(pty.devicePath());
    if (!pty.ok() || !terminal.setPortOpen(true)) {
        std::fprintf(stderr, "cannot open a pty pair\n");
        return 1;
    }
    zeltwin::TerminalWaitPort port(terminal);
    ProgramState state;
    testing_support::FakePrompter prompter;
    zeltwin::ModemWare ware(platform::systemClock(), state, prompter);

    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = cpuSeconds();
    ware.WaitForString(port, QStringLiteral("Logon ID"), static_cast<qint16>(seconds), false, true);
    const double cpu = cpuSeconds() - cpuBefore;
    const double elapsed = wall.elapsed() / 1000.0;

    std::printf("WaitForString, nothing arriving: result %d after %.2f s wall, %.3f s CPU (%.2f%% of one core)\n",
                ware.GetWaitResult(), elapsed, cpu, 100.0 * cpu / elapsed);
    return 0;
}
