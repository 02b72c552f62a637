#pragma once
// The far end of the test line: real sz, rz and kermit run on the pty
// master, in a folder of their own.

#include <QProcess>
#include <QString>
#include <QStringList>

class FarSide {
public:
    FarSide(int masterFd, QString folder) : fd_(masterFd), folder_(std::move(folder)) {}
    ~FarSide();

    void receiveZModem();                        // rz
    void sendZModem(const QStringList& files);   // sz
    void receiveKermit();                        // kermit, receive
    void sendKermit(const QStringList& files);   // kermit, msend

    // Waits for the far program to end; its exit code, or -1.
    int wait(int timeoutMs = 30000);
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // What the far side says on the line the moment its transfer is over,
    // as a host prints its next text (nothing by default); set it before
    // the transfer starts. Kermit says it itself, still running, so the
    // text may reach our side's Kermit before that one has ended; the
    // ZModem programs' shell says it as they exit.
    void setHostText(const QByteArray& text) { hostText_ = text; }

private:
    void start(const QString& program, const QStringList& arguments, bool lineOnStdio);
    void startZModem(const QString& program, const QStringList& arguments);
    void startKermit(const QString& command);
    int fd_;
    QString folder_;
    QProcess process_;
    QByteArray hostText_;
};
