#pragma once
// One serial line over termios: a real serial port or a pty. Reads never
// block: a socket notifier on the event loop drains the device into a
// bounded buffer and announces the new bytes.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include "port_lock.h"

class QSocketNotifier;

namespace zeltwin {

// Speed, parity, data bits and stop bits, as in "9600,N,8,1".
struct LineSettings {
    int baud = 9600;
    char parity = 'N'; // N, E, O
    int dataBits = 8;  // 5 to 8
    int stopBits = 1;  // 1 or 2

    static std::optional<LineSettings> parse(const QString& text);
    QString toString() const;
};

class SerialLine : public QObject {
    Q_OBJECT
public:
    explicit SerialLine(QObject* parent = nullptr);
    ~SerialLine() override;

    // Where the next open puts its lock file: the system's lock folder
    // unless set (empty: no lock file).
    void setLockFolder(const QString& folder) { portLock_.setFolder(folder); }

    // Opens `devicePath` in raw mode at `settings`; false with errorString()
    // when the device cannot be opened or does not take the settings. The
    // open claims the device until close() as serial programs on Linux
    // claim it (a lock file with our process id, exclusive mode, and a lock
    // on the open device), so two programs never talk to one modem at once.
    bool open(const QString& devicePath, const LineSettings& settings = {});
    void close();
    // True when the last open failed because another open of the device
    // (another program, or another open of ours) holds its lock.
    bool deviceInUse() const { return deviceInUse_; }
    // After deviceInUse(): who holds the device, when its lock file says
    // ("minicom (process 812)"); empty when nothing says.
    QString holder() const { return holder_; }
    bool isOpen() const { return fd_ >= 0; }
    QString devicePath() const { return path_; }
    const LineSettings& settings() const { return settings_; }
    QString errorString() const { return error_; }

    // Queues bytes for the line and writes what the device takes now; the
    // rest goes out as the device drains. False when the line is closed or
    // has hung up.
    bool write(const QByteArray& bytes);
    qint64 bytesToWrite() const { return pendingOutput_.size(); }
    // Drops everything not yet gone out: what waits with us and what the
    // device still holds.
    void discardOutput();
    // Bytes the device has taken from us but not sent yet (0 where it
    // cannot tell, as a pty).
    qint64 deviceOutputQueued() const;

    // Received bytes not yet taken.
    qint64 bytesAvailable() const { return input_.size(); }
    QByteArray readAll();
    QByteArray read(qint64 maxBytes);
    // One line up to and including its LF (or a lone CR); empty when no
    // complete line waits.
    QByteArray readLine();
    QByteArray peek() const { return input_; }
    // Puts bytes taken from the line back in front of what waits.
    void unread(const QByteArray& bytes);

    // Whether the device reports modem status lines (a real port does, a pty
    // does not).
    bool hasModemStatusLines() const;
    // Carrier detect: the DCD status line where the device has one, otherwise
    // what the modem said last ("CONNECT ..." raises it, "NO CARRIER" or a
    // hang-up of the device drops it).
    bool carrierDetect() const;
    // Raises or drops DTR; false where the device has no such line. Dropping
    // it also forgets a carrier learnt from the modem's result codes, as the
    // modem ends the call.
    bool setDtr(bool on);

    // True once the far side has gone away (a pty whose other end closed).
    bool hungUp() const { return hungUp_; }
    // Looks at the line itself: a hang-up of the device, or the carrier
    // going after `carrierWasUp`, ends the call (hangUp() is emitted). True
    // when so.
    bool checkCallLost(bool carrierWasUp);

    // Upper bound of the receive buffer; the reader pauses while it is full
    // and the device's own buffer holds the far side back.
    static constexpr qint64 kInputLimit = 1 << 20;

signals:
    // New bytes arrived (`bytes` is just this chunk, already in the buffer).
    void received(const QByteArray& bytes);
    void readyRead();
    // The device reported a hang-up (the far end closed), or the carrier
    // went while a program owned the line.
    void hangUp();
    // `bytes` of our output went to the device.
    void written(qint64 bytes);

private:
    void onReadable();
    void onWritable();
    void flushOutput();
    void trackResultCodes(const QByteArray& bytes);
    bool applySettings();
    void setReading(bool on);
    void markHungUp();
    bool claimDevice(const QString& devicePath);
    bool lockDevice(const QString& devicePath);
    void refuseInUse(const QString& devicePath, const QString& holder);

    int fd_ = -1;
    QString path_;
    LineSettings settings_;
    QString error_;
    QByteArray input_;
    QByteArray pendingOutput_;
    QByteArray resultLine_;
    bool learntCarrier_ = false;
    bool hungUp_ = false;
    bool deviceInUse_ = false;
    QString holder_;
    PortLock portLock_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
};

} // namespace zeltwin
