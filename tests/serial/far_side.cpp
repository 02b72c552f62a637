/*
 * Runs the far end of a serial-line test as a child process: rz or sz under a shell, or Kermit,
 * working in folder_ on the line descriptor fd_. start points all standard streams at the null
 * device and, in the child, starts a new process group. It then either puts the line in place of
 * stdin and stdout (ZModem) or keeps the descriptor open across exec for Kermit to take by number.
 * Both kinds write hostText_ onto the line after the transfer. wait polls until the process ends,
 * and the destructor kills the whole group.
 */
#include "far_side.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

FarSide::~FarSide()
{
    if (running()) {
        // The ZModem programs run under a shell: end the whole group, or a
        // sender whose receiver was killed keeps retrying long after the test.
        ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(3000);
    }
}

void FarSide::start(const QString& program, const QStringList& arguments, bool lineOnStdio)
{
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setWorkingDirectory(folder_);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    // fd_ is copied into a local so the lambda captures a plain int rather than this; the lambda
    // runs in the child between fork and exec.
    const int fd = fd_;
    process_.setChildProcessModifier([fd, lineOnStdio] {
        ::setpgid(0, 0);
        if (lineOnStdio) {
            ::dup2(fd, STDIN_FILENO);
            ::dup2(fd, STDOUT_FILENO);
        } else {
            ::fcntl(fd, F_SETFD, 0);
        }
    });
    process_.start();
    process_.waitForStarted();
}

namespace {

// Text for Kermit's OUTPUT command: every byte that is not a plain
// printable one (and the comma, which ends a command of -C) as \<decimal>.
QString kermitText(const QByteArray& bytes)
{
    QString text;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // The backslash is escaped as well, so "A,\r" becomes "A\44\13".
        if (u < 32 || u > 126 || c == ',' || c == '\\') text += QStringLiteral("\\%1").arg(u);
        else text += QLatin1Char(c);
    }
    return text;
}

} // namespace

void FarSide::startZModem(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOST_TEXT"), QString::fromLatin1(hostText_));
    process_.setProcessEnvironment(env);
    start(QStringLiteral("sh"),
          QStringList{QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\"; s=$?; printf %s \"$HOST_TEXT\"; exit $s"),
                      program} + arguments,
          true);
}

void FarSide::startKermit(const QString& command)
{
    QString commands = command;
    // Commands are joined with commas for -C; OUTPUT is added only when there is host text, and
    // exit always comes last so Kermit ends after the transfer.
    if (!hostText_.isEmpty()) commands += QStringLiteral(",output ") + kermitText(hostText_);
    commands += QStringLiteral(",exit");
    start(QStringLiteral("kermit"),
          {QStringLiteral("-Y"), QStringLiteral("-l"), QString::number(fd_), QStringLiteral("-i"), QStringLiteral("-C"),
           commands},
          false);
}

void FarSide::receiveZModem() { startZModem(QStringLiteral("rz"), {QStringLiteral("-b"), QStringLiteral("-u")}); }

void FarSide::sendZModem(const QStringList& files) { startZModem(QStringLiteral("sz"), QStringList{QStringLiteral("-b")} + files); }

void FarSide::receiveKermit() { startKermit(QStringLiteral("receive")); }

void FarSide::sendKermit(const QStringList& files) { startKermit(QStringLiteral("msend ") + files.join(QLatin1Char(' '))); }

int FarSide::wait(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Waits in 20 ms steps while handling events, so the near side in the same test keeps running
    // during the wait.
    while (running() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process_.waitForFinished(20);
    }
    // A timeout or a crash both give -1; otherwise the result is the program's exit code.
    if (running()) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
