#pragma once
// The host emulator started on the far end of a test's pty pair. The test
// gives up its own hold on the master end, so that the emulator closing it
// is a real hang-up of the line.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing_support {
class PtyPair;
}

class HostEmulatorProcess {
public:
    HostEmulatorProcess();
    ~HostEmulatorProcess();

    // Starts the emulator on `pty`'s master end with these options besides
    // the line and the log; false when it did not start.
    bool start(testing_support::PtyPair& pty, const QStringList& options);
    // What the emulator logged so far.
    QString log() const;
    // Lets events run until the log holds `text` or `timeoutMs` pass.
    bool waitForLog(const QString& text, int timeoutMs = 5000) const;

private:
    QString logPath_;
    QProcess process_;
};
