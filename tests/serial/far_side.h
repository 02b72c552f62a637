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
    void receiveKermit();                        // kermit -r
    void sendKermit(const QStringList& files);   // kermit -s

    // Waits for the far program to end; its exit code, or -1.
    int wait(int timeoutMs = 30000);
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // What the far side says the moment its program has ended, as a host
    // prints its next text (nothing by default).
    void setTextAfterExit(const QByteArray& text) { textAfterExit_ = text; }
    // Call while waiting on anything else: finishes the far side's part
    // once its program has ended.
    void poll();

private:
    void start(const QString& program, const QStringList& arguments, bool lineOnStdio);
    int fd_;
    QString folder_;
    QProcess process_;
    QByteArray textAfterExit_;
    bool textSent_ = false;
};
