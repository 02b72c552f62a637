#include "far_side.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <unistd.h>

FarSide::~FarSide()
{
    if (running()) {
        process_.kill();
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
    const int fd = fd_;
    process_.setChildProcessModifier([fd, lineOnStdio] {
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

void FarSide::receiveZModem() { start(QStringLiteral("rz"), {QStringLiteral("-b"), QStringLiteral("-u")}, true); }

void FarSide::sendZModem(const QStringList& files)
{
    start(QStringLiteral("sz"), QStringList{QStringLiteral("-b")} + files, true);
}

void FarSide::receiveKermit()
{
    start(QStringLiteral("kermit"),
          {QStringLiteral("-Y"), QStringLiteral("-l"), QString::number(fd_), QStringLiteral("-i"), QStringLiteral("-r")},
          false);
}

void FarSide::sendKermit(const QStringList& files)
{
    start(QStringLiteral("kermit"),
          QStringList{QStringLiteral("-Y"), QStringLiteral("-l"), QString::number(fd_), QStringLiteral("-i"),
                      QStringLiteral("-s")} + files,
          false);
}

void FarSide::poll()
{
    if (running() || textSent_ || textAfterExit_.isEmpty()) return;
    textSent_ = true;
    [[maybe_unused]] const auto n = ::write(fd_, textAfterExit_.constData(), static_cast<size_t>(textAfterExit_.size()));
}

int FarSide::wait(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (running() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process_.waitForFinished(20);
    }
    poll();
    if (running()) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
