/*
 * Opens a tty device, claims it three ways, sets it raw, and moves bytes through it without
 * blocking, with hang-up and carrier tracking. open() runs in a fixed order: claimDevice() takes
 * the lock file, the descriptor, flock and TIOCEXCL; applySettings() sets termios; then two socket
 * notifiers are made. onReadable() fills the bounded input_ buffer, which the read methods drain,
 * while write() queues into pendingOutput_ and flushOutput() sends it as the device allows. Any
 * read or write error other than EAGAIN or EINTR goes through markHungUp(), which ends reading and
 * writing until close() resets the state.
 */
#include "serial_line.h"

#include "platform/system_error.h"

#include <QFile>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace zeltwin {

namespace {

// Longer result lines keep only their first 80 characters, so binary data with no CR or LF never
// grows resultLine_ past this; a "CONNECT" prefix still matches.
constexpr int kResultLineLimit = 80;
constexpr int kReadChunk = 4096;

// Only these rates pass: parse() and open() refuse any other, and applySettings() relies on that
// check when it dereferences the result.
std::optional<speed_t> speedFor(int baud)
{
    switch (baud) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return std::nullopt;
    }
}

// Any value other than 5, 6 or 7 gives 8 bits; parse() refuses values outside 5 to 8, but open()
// does not check dataBits.
tcflag_t dataBitsFlag(int bits)
{
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

} // namespace

// Example: " 9600, n ,8,1" gives baud 9600, parity 'N' (after trim and toUpper), 8 data bits and 1
// stop bit; "9600,N,8" (three fields) or "14400,N,8,1" (rate not in the table) gives nullopt.
std::optional<LineSettings> LineSettings::parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return std::nullopt;
    LineSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || !speedFor(s.baud)) return std::nullopt;
    const QString parity = parts[1].trimmed().toUpper();
    if (parity != QLatin1String("N") && parity != QLatin1String("E") && parity != QLatin1String("O"))
        return std::nullopt;
    s.parity = parity[0].toLatin1();
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8) return std::nullopt;
    s.stopBits = parts[3].trimmed().toInt(&ok);
    if (!ok || (s.stopBits != 1 && s.stopBits != 2)) return std::nullopt;
    return s;
}

QString LineSettings::toString() const
{
    return QStringLiteral("%1,%2,%3,%4").arg(baud).arg(QLatin1Char(parity)).arg(dataBits).arg(stopBits);
}

SerialLine::SerialLine(QObject* parent) : QObject(parent) {}

SerialLine::~SerialLine() { close(); }

// close() first releases any earlier claim, so reopening never stacks claims; on each failure
// close() releases whatever claimDevice() had already taken.
bool SerialLine::open(const QString& devicePath, const LineSettings& settings)
{
    close();
    error_.clear();
    holder_.clear();
    deviceInUse_ = false;
    if (!speedFor(settings.baud)) {
        error_ = QStringLiteral("Unsupported line speed %1").arg(settings.baud);
        return false;
    }
    if (!claimDevice(devicePath)) {
        const QString why = error_;
        close();
        error_ = why;
        return false;
    }
    path_ = devicePath;
    settings_ = settings;
    if (!applySettings()) {
        const QString why = error_;
        close();
        error_ = why;
        return false;
    }
    // The write notifier starts off; flushOutput() turns it on only while bytes wait in
    // pendingOutput_.
    readNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &SerialLine::onReadable);
    writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &SerialLine::onWritable);
    return true;
}

// The lock file comes first: a program that finds the port taken leaves
// it unopened, as opening alone may raise DTR under another's call.
bool SerialLine::claimDevice(const QString& devicePath)
{
    if (portLock_.claim(devicePath) == PortLock::Claim::Held) {
        refuseInUse(devicePath, portLock_.holder().describe(portLock_.path()));
        return false;
    }
    // Non-blocking so reads and writes return EAGAIN instead of stalling the event loop; O_NOCTTY
    // keeps the device from becoming our controlling terminal.
    fd_ = ::open(QFile::encodeName(devicePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        // Another program has the port in exclusive mode.
        if (errno == EBUSY) refuseInUse(devicePath, QString());
        else error_ = platform::systemErrorText(devicePath);
        return false;
    }
    if (!isatty(fd_)) {
        error_ = devicePath + QStringLiteral(" is not a serial device");
        return false;
    }
    if (!lockDevice(devicePath)) return false;
    // Set after flock succeeds, so a port already refused leaves the exclusive flag untouched.
    if (ioctl(fd_, TIOCEXCL) != 0) {
        error_ = platform::systemErrorText(devicePath);
        return false;
    }
    return true;
}

void SerialLine::refuseInUse(const QString& devicePath, const QString& holder)
{
    deviceInUse_ = true;
    holder_ = holder;
    error_ = devicePath + QStringLiteral(" is in use by ")
             + (holder.isEmpty() ? QStringLiteral("another program") : holder);
}

// Works when nothing is open: the notifiers are deleted before the descriptor goes, and each step
// either checks fd_ or only clears state.
void SerialLine::close()
{
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    if (fd_ >= 0) {
        // Exclusive mode belongs to the device, not to our descriptor: it
        // would outlive us where another descriptor keeps the device open.
        ioctl(fd_, TIOCNXCL);
        // Unlocked explicitly: a transfer program that inherited the
        // descriptor must not keep the device from the next open.
        flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    fd_ = -1;
    portLock_.release();
    input_.clear();
    pendingOutput_.clear();
    resultLine_.clear();
    learntCarrier_ = false;
    hungUp_ = false;
}

// An advisory lock on the open file: unlike exclusive tty mode it holds
// against root as well, and it goes with the descriptor when we close.
bool SerialLine::lockDevice(const QString& devicePath)
{
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) refuseInUse(devicePath, QString());
    else error_ = platform::systemErrorText(devicePath);
    return false;
}

bool SerialLine::applySettings()
{
    termios t {};
    if (tcgetattr(fd_, &t) != 0) {
        error_ = platform::systemErrorText(path_);
        return false;
    }
    // No hardware or XON/XOFF flow control, so those bytes pass through as data.
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL stops the driver from acting on the modem control lines; carrier is followed through
    // carrierDetect() instead.
    t.c_cflag |= CREAD | CLOCAL | dataBitsFlag(settings_.dataBits);
    if (settings_.parity != 'N') t.c_cflag |= PARENB;
    if (settings_.parity == 'O') t.c_cflag |= PARODD;
    if (settings_.stopBits == 2) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN 1 and VTIME 0 on a non-blocking descriptor, read() returns whatever is there, or
    // EAGAIN when nothing is.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const speed_t speed = *speedFor(settings_.baud);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    // Output resumed: a program before us may have left it stopped.
    if (tcsetattr(fd_, TCSANOW, &t) != 0 || tcflow(fd_, TCOON) != 0) {
        error_ = platform::systemErrorText(path_);
        return false;
    }
    return true;
}

void SerialLine::setReading(bool on)
{
    if (readNotifier_) readNotifier_->setEnabled(on && !hungUp_);
}

// Reads until the device has nothing more or input_ is full. Example: with input_ 100 bytes short
// of kInputLimit, room is 100; once those bytes arrive, reading is switched off until read() takes
// input_ back below the limit.
void SerialLine::onReadable()
{
    char chunk[kReadChunk];
    QByteArray fresh;
    while (input_.size() < kInputLimit) {
        const qint64 room = std::min<qint64>(sizeof chunk, kInputLimit - input_.size());
        const ssize_t n = ::read(fd_, chunk, static_cast<size_t>(room));
        if (n > 0) {
            const QByteArray bytes(chunk, static_cast<int>(n));
            trackResultCodes(bytes);
            input_.append(bytes);
            fresh.append(bytes);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        markHungUp(); // 0 or EIO: the far end is gone
        break;
    }
    if (input_.size() >= kInputLimit) setReading(false);
    // Captured before the signals: a listener's close() clears hungUp_.
    const bool hungUpNow = hungUp_;
    // Listeners may close the line; nothing below touches it afterwards.
    if (!fresh.isEmpty()) {
        emit received(fresh);
        emit readyRead();
    }
    if (hungUpNow) emit hangUp();
}

// Runs once per hang-up. Queued output is dropped because the device can no longer take it.
void SerialLine::markHungUp()
{
    if (hungUp_) return;
    hungUp_ = true;
    learntCarrier_ = false;
    setReading(false);
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    pendingOutput_.clear();
}

// Example: "CONNECT 9600\r\n": at '\r' the line "CONNECT 9600" sets learntCarrier_; the '\n' that
// follows closes an empty line, which changes nothing.
void SerialLine::trackResultCodes(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            const QByteArray line = resultLine_.trimmed();
            if (line.startsWith("CONNECT")) learntCarrier_ = true;
            else if (line == "NO CARRIER") learntCarrier_ = false;
            resultLine_.clear();
        } else if (resultLine_.size() < kResultLineLimit) {
            resultLine_.append(c);
        }
    }
}

QByteArray SerialLine::readAll()
{
    return read(input_.size());
}

// Negative counts clamp to 0 and give an empty result; taking bytes below the limit resumes
// reading.
QByteArray SerialLine::read(qint64 maxBytes)
{
    const qint64 n = std::clamp<qint64>(maxBytes, 0, input_.size());
    QByteArray taken = input_.left(n);
    input_.remove(0, n);
    if (input_.size() < kInputLimit) setReading(true);
    return taken;
}

// Example: with "AT\r\nOK" waiting, CR at index 2 is followed by LF, so read(4) returns "AT\r\n".
// A CR that is the last byte is returned alone, and an LF arriving after it later comes out as a
// line of its own.
QByteArray SerialLine::readLine()
{
    for (qint64 i = 0; i < input_.size(); ++i) {
        const char c = input_.at(i);
        if (c == '\n') return read(i + 1);
        if (c == '\r') {
            if (i + 1 >= input_.size()) return read(i + 1);
            return read(input_.at(i + 1) == '\n' ? i + 2 : i + 1);
        }
    }
    return {};
}

bool SerialLine::write(const QByteArray& bytes)
{
    if (!isOpen() || hungUp_) return false;
    pendingOutput_.append(bytes);
    flushOutput();
    return true;
}

// Writes as much as the device accepts in one go. EAGAIN leaves the rest for onWritable(); any
// other failure counts as a hang-up.
void SerialLine::flushOutput()
{
    qint64 sent = 0;
    while (!pendingOutput_.isEmpty()) {
        const ssize_t n = ::write(fd_, pendingOutput_.constData(), static_cast<size_t>(pendingOutput_.size()));
        if (n > 0) {
            pendingOutput_.remove(0, n);
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        markHungUp();
        emit hangUp();
        return;
    }
    if (writeNotifier_) writeNotifier_->setEnabled(!pendingOutput_.isEmpty());
    if (sent > 0) emit written(sent);
}

void SerialLine::onWritable() { flushOutput(); }

// 0 when closed or when the ioctl fails.
qint64 SerialLine::deviceOutputQueued() const
{
    int queued = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &queued) != 0) return 0;
    return std::max(queued, 0);
}

// TCOFLUSH also drops bytes the driver has taken but not yet transmitted.
void SerialLine::discardOutput()
{
    pendingOutput_.clear();
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
}

// TIOCMGET fails on a pty, so this is false there.
bool SerialLine::hasModemStatusLines() const
{
    int status = 0;
    return isOpen() && ioctl(fd_, TIOCMGET, &status) == 0;
}

// The DCD line wins where TIOCMGET works; the learnt value is used only where it fails.
bool SerialLine::carrierDetect() const
{
    if (!isOpen() || hungUp_) return false;
    int status = 0;
    if (ioctl(fd_, TIOCMGET, &status) == 0) return (status & TIOCM_CD) != 0;
    return learntCarrier_;
}

// A carrier drop emits hangUp() but does not mark the line hung up, so it stays readable and
// writable. With carrierWasUp false, only a device hang-up or error counts.
bool SerialLine::checkCallLost(bool carrierWasUp)
{
    if (!isOpen()) return false;
    if (hungUp_) return true;
    // No events asked for: only a hang-up or an error counts.
    pollfd p { fd_, 0, 0 };
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) {
        markHungUp();
        emit hangUp();
        return true;
    }
    if (!carrierWasUp || carrierDetect()) return false;
    emit hangUp();
    return true;
}

// readyRead() is emitted so readers look again at the bytes put back.
void SerialLine::unread(const QByteArray& bytes)
{
    if (bytes.isEmpty() || !isOpen()) return;
    input_.prepend(bytes);
    emit readyRead();
}

bool SerialLine::setDtr(bool on)
{
    if (!isOpen()) return false;
    // Dropping DTR clears the learnt carrier whether or not the ioctl succeeds.
    if (!on) learntCarrier_ = false;
    int bit = TIOCM_DTR;
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

} // namespace zeltwin
