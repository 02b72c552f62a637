// Benchmark (not a test): a 5 MB ZModem upload through the serial terminal
// control against plain sz to rz, each over a fresh pty pair with real rz
// on the far end. Prints the sender's time (until the transfer is reported
// done) and the time until the far rz has exited, median of several runs.

#include "far_side.h"
#include "support/pty_pair.h"
#include "zeltwin/send/serial_terminal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using testing_support::PtyPair;
using zeltwin::SerialTerminal;

namespace {

constexpr int kRuns = 9;
constexpr qsizetype kSize = 5 * 1024 * 1024;

struct Timing {
    double senderMs = 0;
    double farMs = 0;
    bool ok = false;
};

QString makeFile(const QString& folder)
{
    QByteArray bytes(kSize, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char& c : bytes) c = static_cast<char>(gen.bounded(256));
    const QString path = folder + QStringLiteral("/UPLOAD.ABC");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

bool sameFile(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.readAll() == fb.readAll();
}

Timing throughControl(const QString& file)
{
    PtyPair pty;
    QTemporaryDir far;
    FarSide rz(pty.master(), far.path());
    SerialTerminal terminal;
    terminal.setCommPort(pty.devicePath());
    terminal.setTransferWindowMode(0);
    if (!terminal.setPortOpen(true)) return {};
    rz.receiveZModem();
    QElapsedTimer t;
    t.start();
    terminal.setTransferProtocol(SerialTerminal::kProtocolZModem);
    terminal.setSendFile(file);
    while (terminal.transferStatus() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    Timing timing;
    timing.senderMs = t.nsecsElapsed() / 1e6;
    const int farExit = rz.wait(60000);
    timing.farMs = t.nsecsElapsed() / 1e6;
    timing.ok = terminal.transferStatus() == 0 && farExit == 0 && sameFile(file, far.path() + QStringLiteral("/UPLOAD.ABC"));
    return timing;
}

Timing plain(const QString& file)
{
    PtyPair pty;
    QTemporaryDir far;
    FarSide rz(pty.master(), far.path());
    const int slave = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    rz.receiveZModem();
    QElapsedTimer t;
    t.start();
    QProcess sz;
    sz.setStandardInputFile(QProcess::nullDevice());
    sz.setStandardOutputFile(QProcess::nullDevice());
    sz.setStandardErrorFile(QProcess::nullDevice());
    sz.setChildProcessModifier([slave] {
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
    });
    sz.start(QStringLiteral("sz"), {QStringLiteral("-b"), file});
    sz.waitForFinished(120000);
    Timing timing;
    timing.senderMs = t.nsecsElapsed() / 1e6;
    const int farExit = rz.wait(60000);
    timing.farMs = t.nsecsElapsed() / 1e6;
    ::close(slave);
    timing.ok = sz.exitCode() == 0 && farExit == 0 && sameFile(file, far.path() + QStringLiteral("/UPLOAD.ABC"));
    return timing;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* what, Timing (*run)(const QString&), const QString& file)
{
    std::vector<double> sender, far;
    int good = 0;
    for (int i = 0; i < kRuns; ++i) {
        const Timing t = run(file);
        sender.push_back(t.senderMs);
        far.push_back(t.farMs);
        good += t.ok;
    }
    std::printf("%-28s sender done: median %8.1f ms (min %8.1f, max %8.1f)   far rz exited: median %8.1f ms (max %8.1f)   intact %d/%d\n",
                what, median(sender), *std::min_element(sender.begin(), sender.end()),
                *std::max_element(sender.begin(), sender.end()), median(far),
                *std::max_element(far.begin(), far.end()), good, kRuns);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString file = makeFile(folder.path());
    std::printf("5 MB ZModem upload over a pty pair, %d runs each\n", kRuns);
    report("through the serial control", throughControl, file);
    report("plain sz to rz", plain, file);
    return 0;
}
