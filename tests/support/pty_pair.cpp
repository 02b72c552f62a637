/*
 * Opens a pseudo-terminal pair in raw mode and keeps the master for the test. The slave's device
 * path is what the product opens. send() and the receive calls move bytes through the master.
 * closeMaster() simulates a hang-up. holdDevice() takes the device's exclusive lock from a second
 * descriptor. A failed openpty leaves ok() false.
 */
#include "pty_pair.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace testing_support {

PtyPair::PtyPair()
{
    int slave = -1;
    char name[256] = {};
    // On failure every descriptor stays at -1, so the destructor closes nothing.
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
        master_ = -1;
        return;
    }
    termios t {};
    tcgetattr(master_, &t);
    // Raw mode passes bytes unchanged, with no echo, line editing or newline translation.
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    // Close-on-exec keeps programs started by the test from inheriting the descriptor.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    path_ = QString::fromLocal8Bit(name);
    // The slave stays open until the product has opened it, so the pair
    // does not report a hang-up before the test starts.
    slaveKeep_ = slave;
    fcntl(slaveKeep_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair()
{
    closeMaster();
    releaseDevice();
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
}

bool PtyPair::holdDevice()
{
    releaseDevice();
    // Non-blocking open keeps the call from waiting on the terminal. An earlier hold is released
    // first, so repeated calls do not leak descriptors.
    held_ = ::open(path_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (held_ < 0) return false;
    // LOCK_NB fails at once when another descriptor holds the lock. The descriptor just opened is
    // then closed again.
    if (flock(held_, LOCK_EX | LOCK_NB) == 0) return true;
    releaseDevice();
    return false;
}

void PtyPair::releaseDevice()
{
    if (held_ >= 0) ::close(held_);
    held_ = -1;
}

bool PtyPair::send(const QByteArray& bytes)
{
    qint64 done = 0;
    // Loops over partial writes. EINTR retries at once, and EAGAIN waits up to 50 ms for room. Any
    // other error, or a write of zero bytes, gives false.
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p { master_, POLLOUT, 0 };
            ::poll(&p, 1, 50);
            continue;
        }
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

QByteArray PtyPair::receiveFor(int timeoutMs)
{
    // An empty marker never matches, so all data that arrives within the whole timeout is read.
    return receiveUntil(QByteArray(), timeoutMs);
}

QByteArray PtyPair::receiveUntil(const QByteArray& marker, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    // Each pass pumps events, waits up to 10 ms for input and reads at most 4096 bytes.
    while (timer.elapsed() < timeoutMs) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        pollfd p { master_, POLLIN, 0 };
        if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<int>(n));
        }
        // The marker is searched for in everything gathered so far, so a marker split across two
        // reads is still found. Bytes read after it in the same read are returned too.
        if (!marker.isEmpty() && got.contains(marker)) break;
    }
    return got;
}

void PtyPair::closeMaster()
{
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

} // namespace testing_support
