/*
 * Starts programs without waiting for them and follows them by process id. isRunning probes an id
 * with a null signal and the process's /proc state letter. stop relies on isRunning: it sends
 * SIGTERM, waits, then sends SIGKILL.
 */
#include "launcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace platform {

std::optional<qint64> ProcessLauncher::start(const QString& program, const QStringList& arguments,
                                             const QString& workingFolder)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, workingFolder, &pid)) return std::nullopt;
    return pid;
}

bool ProcessLauncher::isRunning(qint64 pid)
{
    // Zero or a negative id would make kill address a process group or every process, so such ids
    // count as not running.
    if (pid <= 0) return false;
    // startDetached double-forks, so the process is not our child: ask the
    // kernel whether it still exists and is not a zombie.
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == EPERM;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The stat line reads "pid (name) state …" and the name may itself hold ')', so the last
        // ')' is taken; the state letter sits two characters past it, after the space.
        const int close = line.lastIndexOf(')');
        if (close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'Z') return false;
    }
    return true;
}

void ProcessLauncher::stop(qint64 pid)
{
    if (!isRunning(pid)) return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // Up to 20 checks 50 ms apart, about one second, before the process is killed outright.
    for (int i = 0; i < 20 && isRunning(pid); ++i) QThread::msleep(50);
    if (isRunning(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace platform
