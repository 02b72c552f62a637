// Benchmark (not a test): a ZModem upload of the given size through the
// serial terminal control (ours) against plain sz (the anchor), each over a
// fresh pty pair at 230400 bit/s with real rz on the far end. The runs of
// the two alternate, so both see the same state of the machine. Each run
// is timed to the same two events:
//   - the sender is done: the control reports the transfer ended, or sz
//     has exited;
//   - the far side holds the whole file (its size reaches the upload's).
// Plain sz often loses its closing "OO" on a pty, and rz would then wait
// for it for about 30 s; that wait is not the sender's work, so neither run
// times it: once both events have happened, rz is given the same short
// grace to exit in both runs and then stopped, and the file it wrote is
// compared with the upload. Prints the medians, ours beside the anchor's,
// and their ratio.
//
//   zmodem_benchmark [kilobytes=5120] [runs=5]

#include "far_side.h"
#include "support/pty_pair.h"
#include "zeltwin/line/serial_terminal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using testing_support::PtyPair;
using zeltwin::SerialTerminal;

namespace {

// How long rz may take to exit on its own once the file is whole and the
// sender done, in either run, before it is stopped.
constexpr int kFarGraceMs = 200;

struct Timing {
    double senderMs = -1;
    double farWholeMs = -1;
    bool ok = false;
    bool farExitedItself = false;
};

QString makeFile(const QString& folder, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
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

// Follows one run: `senderRunning` tells whether the sender still works;
// the far file is looked at every millisecond, the same way in both runs.
class RunClock {
public:
    RunClock(const QString& farFile, qint64 size) : farFile_(farFile), size_(size) { t_.start(); }

    template <class SenderRunning>
    void follow(SenderRunning senderRunning, Timing& timing)
    {
        while (t_.elapsed() < 600000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (timing.senderMs < 0 && !senderRunning()) timing.senderMs = ms();
            if (timing.farWholeMs < 0 && QFileInfo(farFile_).size() >= size_) timing.farWholeMs = ms();
            if (timing.senderMs >= 0 && timing.farWholeMs >= 0) return;
            ::usleep(1000);
        }
    }

private:
    double ms() const { return t_.nsecsElapsed() / 1e6; }

    QString farFile_;
    qint64 size_;
    QElapsedTimer t_;
};

// Ends the far side the same way in both runs.
void endFarSide(FarSide& rz, Timing& timing)
{
    timing.farExitedItself = rz.wait(kFarGraceMs) == 0;
}

Timing throughControl(const QString& file)
{
    PtyPair pty;
    QTemporaryDir far;
    const QString farFile = far.path() + QStringLiteral("/UPLOAD.ABC");
    FarSide rz(pty.master(), far.path());
    SerialTerminal terminal;
    terminal.setCommPort(pty.devicePath());
    terminal.setSettings(QStringLiteral("230400,N,8,1"));
    terminal.setTransferWindowMode(0);
    if (!terminal.setPortOpen(true)) return {};
    rz.receiveZModem();
    Timing timing;
    RunClock clock(farFile, QFileInfo(file).size());
    terminal.setTransferProtocol(SerialTerminal::kProtocolZModem);
    terminal.setSendFile(file);
    clock.follow([&] { return terminal.transferStatus() > 0; }, timing);
    endFarSide(rz, timing);
    timing.ok = terminal.transferStatus() == 0 && sameFile(file, farFile);
    return timing;
}

Timing plain(const QString& file)
{
    PtyPair pty;
    QTemporaryDir far;
    const QString farFile = far.path() + QStringLiteral("/UPLOAD.ABC");
    FarSide rz(pty.master(), far.path());
    const int slave = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modes {};
    if (::tcgetattr(slave, &modes) == 0) {
        ::cfmakeraw(&modes);
        ::cfsetspeed(&modes, B230400);
        ::tcsetattr(slave, TCSANOW, &modes);
    }
    rz.receiveZModem();
    Timing timing;
    RunClock clock(farFile, QFileInfo(file).size());
    QProcess sz;
    sz.setStandardInputFile(QProcess::nullDevice());
    sz.setStandardOutputFile(QProcess::nullDevice());
    sz.setStandardErrorFile(QProcess::nullDevice());
    sz.setChildProcessModifier([slave] {
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
    });
    sz.start(QStringLiteral("sz"), {QStringLiteral("-b"), file});
    clock.follow([&] { return sz.state() != QProcess::NotRunning; }, timing);
    endFarSide(rz, timing);
    ::close(slave);
    timing.ok = sz.exitStatus() == QProcess::NormalExit && sz.exitCode() == 0 && sameFile(file, farFile);
    return timing;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Column {
    std::vector<double> sender, farWhole;
    int intact = 0, farExited = 0;
    void add(const Timing& t)
    {
        sender.push_back(t.senderMs);
        farWhole.push_back(t.farWholeMs);
        intact += t.ok;
        farExited += t.farExitedItself;
    }
};

void report(const char* measure, const std::vector<double>& ours, const std::vector<double>& anchor)
{
    const double o = median(ours), a = median(anchor);
    std::printf("%-34s ours %8.1f ms, anchor %8.1f ms, ratio %.2f\n", measure, o, a, o / a);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int kilobytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5120;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir folder;
    const QString file = makeFile(folder.path(), qsizetype(kilobytes) * 1024);
    std::printf("%d KB ZModem upload over a pty pair, %d runs each, alternating; anchor: plain sz to rz\n",
                kilobytes, runs);
    Column ours, anchor;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            ours.add(throughControl(file));
            anchor.add(plain(file));
        } else {
            anchor.add(plain(file));
            ours.add(throughControl(file));
        }
    }
    report("sender done", ours.sender, anchor.sender);
    report("whole file at the far side", ours.farWhole, anchor.farWhole);
    std::printf("intact: ours %d/%d, anchor %d/%d; far rz ended by itself: ours %d/%d, anchor %d/%d\n", ours.intact,
                runs, anchor.intact, runs, ours.farExited, runs, anchor.farExited, runs);
    return 0;
}
