#pragma once
// A pty pair for tests of the serial line: the product opens the device
// path of the slave end; the test (or a far-side program) holds the master.

#include <QByteArray>
#include <QString>

namespace testing_support {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0; }
    int master() const { return master_; }
    // The device path the product opens.
    const QString& devicePath() const { return path_; }

    // Writes all bytes to the master end (blocking).
    bool send(const QByteArray& bytes);
    // Reads what the master end receives until `done` sees it complete or
    // `timeoutMs` pass; pumps the Qt event loop between reads so the
    // product's notifiers run.
    QByteArray receiveFor(int timeoutMs);
    QByteArray receiveUntil(const QByteArray& marker, int timeoutMs);
    // Closes the master end: the far side hangs up.
    void closeMaster();
    // Opens the device path once more and takes its exclusive lock, as
    // another program holding the modem does; false when the lock is
    // already taken. releaseDevice() lets it go again.
    bool holdDevice();
    void releaseDevice();

private:
    int master_ = -1;
    int slaveKeep_ = -1;
    int held_ = -1;
    QString path_;
};

} // namespace testing_support
