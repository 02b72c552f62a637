/*
 * Waits on the serial terminal control for host text. WaitForString zeroes the control's receive
 * settings, runs runWait's polling loop, and restores the settings afterwards. runWait's buffer
 * starts with the bytes left after the previous match. SetWaitResult keeps each outcome code in
 * lastWaitResult_. Pause and elapsedSince measure time in seconds since midnight and allow for the
 * clock passing midnight. WaitTransferDone first waits for a transfer to start, then for its
 * status to stop being positive.
 */
#include "modem_ware.h"

#include "platform/ansi_text.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "zeltwin/shell/program_state.h"

#include <exception>

namespace zeltwin {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// Raw host text is shown in pieces longer than this, each after a pause.
constexpr qsizetype kDisplayPiece = 32;
constexpr double kDisplayPauseSeconds = 2.0;
constexpr double kTransferPollSeconds = 2.0;

} // namespace

// One wait's working state: the bytes received so far, those not yet shown in debug mode, and the
// start and deadline in seconds since midnight.
struct ModemWare::Wait {
    WaitPort& port;
    QByteArray target;
    bool checkCarrier;
    bool cutBeforeMatch;
    QByteArray buffer;
    QByteArray pendingDisplay;
    double start = 0;
    double deadline = 0;
};

ModemWare::ModemWare(platform::Clock& clock, ProgramState& state, platform::Prompter& prompter)
    : clock_(clock), state_(state), prompter_(prompter)
{
}

int ModemWare::SetWaitResult(int code)
{
    lastWaitResult_ = static_cast<qint16>(code);
    return lastWaitResult_;
}

QByteArray ModemWare::WaitForString(WaitPort& port, const QString& target, qint16 timeoutSeconds, bool checkCarrier,
                                    bool cutBeforeMatch)
{
    return WaitForString(port, platform::toAnsi(target), timeoutSeconds, checkCarrier, cutBeforeMatch);
}

QByteArray ModemWare::WaitForString(WaitPort& port, const QByteArray& target, qint16 timeoutSeconds,
                                    bool checkCarrier, bool cutBeforeMatch)
{
    if (!port.hasCommPort()) {
        SetWaitResult(kWaitNoPort);
        return {};
    }
    if (!port.portOpen()) {
        SetWaitResult(kWaitPortClosed);
        return {};
    }
    Wait wait{port, target, checkCarrier, cutBeforeMatch, {}, {}, 0, 0};
    try {
        const SavedSettings saved = zeroReceiveSettings(port);
        SetWaitResult(0);
        // Bytes left after the last match begin this wait's buffer, so a prompt that arrived
        // together with the previous one is found at once.
        wait.buffer = receiveRemainder_;
        wait.start = clock_.secondsSinceMidnight();
        // Near midnight the deadline may pass 86400; runWait compares it against the start plus
        // the elapsed time, not against the raw clock.
        wait.deadline = wait.start + timeoutSeconds;
        QByteArray result = runWait(wait);
        restoreReceiveSettings(port, saved);
        return result;
    } catch (const std::exception& e) {
        // The control's receive settings stay at 0 and the result at 0.
        prompter_.message(QString::fromLocal8Bit(e.what()), platform::Buttons::Ok, platform::Icon::None, QString());
        return wait.buffer;
    }
}

ModemWare::SavedSettings ModemWare::zeroReceiveSettings(WaitPort& port)
{
    SavedSettings saved;
    saved.autoProcess = port.autoProcess();
    // Each setting is changed only when it is non-zero, and restoreReceiveSettings sets back only
    // those.
    if (saved.autoProcess != 0) port.setAutoProcess(0);
    saved.rThreshold = port.rThreshold();
    if (saved.rThreshold != 0) port.setRThreshold(0);
    // Raw text can only be shown on a terminal that emulates one.
    if (state_.DebugMode && port.emulation() == 0) state_.DebugMode = false;
    saved.inputLen = port.inputLen();
    if (saved.inputLen != 0) port.setInputLen(0);
    return saved;
}

void ModemWare::restoreReceiveSettings(WaitPort& port, const SavedSettings& saved)
{
    if (saved.inputLen != 0) port.setInputLen(saved.inputLen);
    if (saved.autoProcess != 0) port.setAutoProcess(saved.autoProcess);
    if (saved.rThreshold != 0) port.setRThreshold(saved.rThreshold);
}

QByteArray ModemWare::runWait(Wait& wait)
{
    qsizetype searchedLength = 0;
    bool searchedOnce = false;
    for (;;) {
        if (!searchedOnce || wait.buffer.size() != searchedLength) {
            // Earlier positions were searched already; a match may still
            // begin in the last target-length characters.
            const qsizetype from =
                searchedOnce ? std::max<qsizetype>(0, searchedLength - wait.target.size() + 1) : 0;
            const qsizetype at = wait.buffer.indexOf(wait.target, from);
            if (at >= 0) {
                if (state_.DebugMode) {
                    Pause(kDisplayPauseSeconds);
                    wait.port.disp(wait.pendingDisplay);
                }
                // The bytes after the match are kept to begin the next wait. When the result is
                // not cut, the returned text contains them as well.
                receiveRemainder_ = wait.buffer.mid(at + wait.target.size());
                SetWaitResult(kWaitFound);
                return wait.cutBeforeMatch ? wait.buffer.left(at) : wait.buffer;
            }
            searchedLength = wait.buffer.size();
            searchedOnce = true;
        }
        if (wait.port.inBufferCount() != 0) {
            const QByteArray chunk = wait.port.input();
            clock_.pump(0);
            wait.buffer += chunk;
            if (state_.DebugMode) {
                wait.pendingDisplay += chunk;
                if (wait.pendingDisplay.size() > kDisplayPiece) showPending(wait);
            }
            // Past kBufferLimit bytes the wait gives up and drops the carried bytes.
            if (wait.buffer.size() > kBufferLimit) {
                receiveRemainder_.clear();
                SetWaitResult(kWaitOverflow);
                return wait.buffer;
            }
        } else if (!wait.pendingDisplay.isEmpty()) {
            showPending(wait);
        }
        if (wait.checkCarrier && !wait.port.cdHolding()) {
            SetWaitResult(kWaitCarrierLost);
            return wait.buffer;
        }
        // Example: a start of 86390 with 12 seconds gives a deadline of 86402. At a reading of 5
        // after midnight, elapsedSince gives 15, and 86390 + 15 passes the deadline.
        if (elapsedSince(wait.start) + wait.start >= wait.deadline) {
            SetWaitResult(kWaitTimedOut);
            return wait.buffer;
        }
        clock_.pump(kPollMilliseconds);
    }
}

void ModemWare::showPending(Wait& wait)
{
    Pause(kDisplayPauseSeconds);
    wait.port.disp(wait.pendingDisplay);
    clock_.pump(0);
    wait.pendingDisplay.clear();
}

// Seconds from `start` (a reading of the timer) to now; a reading below the
// start means the timer passed midnight.
double ModemWare::elapsedSince(double start) const
{
    double now = clock_.secondsSinceMidnight();
    if (now < start) now += kSecondsPerDay;
    return now - start;
}

void ModemWare::Pause(double seconds)
{
    const double start = clock_.secondsSinceMidnight();
    double end = start + seconds;
    bool movedForMidnight = false;
    do {
        clock_.pump(kPollMilliseconds);
        const double now = clock_.secondsSinceMidnight();
        // Example: starting at 86399 for 2 seconds gives an end of 86401. A reading of 0.5 shows
        // midnight has passed, so end becomes 1 and the pause ends once the clock reaches 1. The
        // flag keeps the day from being taken off twice.
        if (now < start && !movedForMidnight) {
            end -= kSecondsPerDay;
            movedForMidnight = true;
        }
        if (now >= end) return;
    } while (true);
}

void ModemWare::WaitTransferDone(WaitPort& port)
{
    const double start = clock_.secondsSinceMidnight();
    while (port.transferStatus() == 0) {
        // A transfer that has not started within kTransferStartSeconds is abandoned; the second
        // loop then runs only if the status is still positive.
        if (elapsedSince(start) >= kTransferStartSeconds) {
            port.abandonTransfer();
            break;
        }
        clock_.pump(kPollMilliseconds);
    }
    // A status still positive two polls after its program went away will
    // not change any more.
    int pollsWithoutProgram = 0;
    while (port.transferStatus() > 0) {
        Pause(kTransferPollSeconds);
        // The count starts again whenever the program is seen running, so only two polls in a row
        // without it abandon the transfer.
        pollsWithoutProgram = port.transferProgramRunning() ? 0 : pollsWithoutProgram + 1;
        if (pollsWithoutProgram >= 2) port.abandonTransfer();
    }
}

} // namespace zeltwin
