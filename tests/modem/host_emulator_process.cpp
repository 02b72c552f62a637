/*
 * Runs the host emulator as a child process on the master end of a pty pair and reads back its
 * log. The constructor picks a log name unique to this process and instance. start passes the
 * master to the child as descriptor kLineFd, drops the test's own copy, then waits for "ready" in
 * the log. The destructor kills an emulator that is still running and removes the log.
 */
#include "host_emulator_process.h"

#include "support/pty_pair.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <unistd.h>

namespace {
// Where the line reaches the emulator: a descriptor number clear of the
// ones a child process starts with.
constexpr int kLineFd = 100;
} // namespace

HostEmulatorProcess::HostEmulatorProcess()
{
    static int count = 0;
    // The pid and a per-process counter keep logs apart, e.g. host-emulator-4242-2.log for a
    // test's second emulator.
    logPath_ = QDir::temp().filePath(QStringLiteral("host-emulator-%1-%2.log").arg(QCoreApplication::applicationPid()).arg(++count));
    // Removing an old file keeps a stale "ready" from satisfying waitForLog.
    QFile::remove(logPath_);
}

HostEmulatorProcess::~HostEmulatorProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
    QFile::remove(logPath_);
}

bool HostEmulatorProcess::start(testing_support::PtyPair& pty, const QStringList& options)
{
    process_.setProgram(QStringLiteral(HOST_EMULATOR));
    process_.setArguments(QStringList{QStringLiteral("--fd"), QString::number(kLineFd), QStringLiteral("--log"), logPath_,
                                      QStringLiteral("--idle-timeout"), QStringLiteral("60")}
                          + options);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int master = pty.master();
    // Runs in the child before the program starts, so the master lands on the descriptor that --fd
    // names.
    process_.setChildProcessModifier([master] { ::dup2(master, kLineFd); });
    process_.start();
    if (!process_.waitForStarted(5000)) return false;
    pty.closeMaster();
    return waitForLog(QStringLiteral("ready"));
}

QString HostEmulatorProcess::log() const
{
    QFile f(logPath_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll());
}

bool HostEmulatorProcess::waitForLog(const QString& text, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (log().contains(text)) return true;
        // Events run between reads so the test's line and timers go on while it waits; the sleep
        // limits how often the file is read again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    // A last check after the deadline still counts text written during the final sleep.
    return log().contains(text);
}
