#include "modem_ware.h"

#include "platform/ansi_text.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "zeltwin/shell/program_state.h"

#include <algorithm>
#include <exception>

namespace zeltwin {
namespace {

// Raw host text is shown in pieces longer than this, each after a pause.
constexpr qsizetype kDisplayPiece = 32;
constexpr double kDisplayPauseSeconds = 2.0;
constexpr double kTransferPollSeconds = 2.0;

qint64 toMilliseconds(double seconds) { return static_cast<qint64>(seconds * 1000.0 + 0.5); }

// For the length of a wait, input on the port ends the wait's sleep.
class WakeOnInput {
public:
    WakeOnInput(WaitPort& port, platform::Clock& clock) : port_(port)
    {
        port_.setInputWaker([&clock] { clock.wake(); });
    }
    ~WakeOnInput() { port_.setInputWaker({}); }
    WakeOnInput(const WakeOnInput&) = delete;
    WakeOnInput& operator=(const WakeOnInput&) = delete;

private:
    WaitPort& port_;
};

} // namespace

struct ModemWare::Wait {
    WaitPort& port;
    QList<QByteArray> targets;
    bool checkCarrier;
    bool cutBeforeMatch;
    qint64 timeoutMs;
    QByteArray buffer {};
    QByteArray pendingDisplay {};
    qint64 startMs = 0;
    // How much of the buffer was searched, and where which target stands.
    qsizetype searchedLength = 0;
    bool searchedOnce = false;
    qsizetype matchAt = -1;
    int matched = 0;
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
    return WaitForFirst(port, {target}, timeoutSeconds, checkCarrier, cutBeforeMatch);
}

QByteArray ModemWare::WaitForFirst(WaitPort& port, const QList<QByteArray>& targets, qint16 timeoutSeconds,
                                   bool checkCarrier, bool cutBeforeMatch)
{
    matchedTarget_ = 0;
    if (!port.hasCommPort()) {
        SetWaitResult(kWaitNoPort);
        return {};
    }
    if (!port.portOpen()) return searchAfterClose(port, targets, cutBeforeMatch);
    Wait wait{.port = port,
              .targets = targets,
              .checkCarrier = checkCarrier,
              .cutBeforeMatch = cutBeforeMatch,
              .timeoutMs = qint64(timeoutSeconds) * 1000};
    try {
        const SavedSettings saved = zeroReceiveSettings(port);
        SetWaitResult(0);
        wait.buffer = receiveRemainder_;
        wait.startMs = clock_.monotonicMilliseconds();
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
    const WakeOnInput wakeOnInput(wait.port, clock_);
    for (;;) {
        if (searchTarget(wait)) return found(wait);
        const bool took = wait.port.inBufferCount() != 0;
        if (took) {
            if (!takeChunk(wait)) return wait.buffer;
        } else if (!wait.pendingDisplay.isEmpty()) {
            showPending(wait);
        }
        if (wait.checkCarrier && !wait.port.cdHolding()) return endOnCarrierLoss(wait);
        const qint64 leftMs = wait.timeoutMs - elapsedSince(wait.startMs);
        if (leftMs <= 0) {
            SetWaitResult(kWaitTimedOut);
            return wait.buffer;
        }
        // A chunk just taken is searched at once; otherwise sleep until the
        // line has input or the tick comes round.
        if (!took) clock_.pump(static_cast<int>(std::min<qint64>(leftMs, kTickMilliseconds)));
    }
}

// Searches what the buffer gained since the last search; true when a
// target stands in it.
bool ModemWare::searchTarget(Wait& wait)
{
    if (wait.searchedOnce && wait.buffer.size() == wait.searchedLength) return false;
    wait.matchAt = -1;
    for (int i = 0; i < wait.targets.size(); ++i) {
        const QByteArray& target = wait.targets.at(i);
        // Earlier positions were searched already; a match may still begin
        // in the last target-length characters.
        const qsizetype from =
            wait.searchedOnce ? std::max<qsizetype>(0, wait.searchedLength - target.size() + 1) : 0;
        const qsizetype at = wait.buffer.indexOf(target, from);
        if (at >= 0 && (wait.matchAt < 0 || at < wait.matchAt)) {
            wait.matchAt = at;
            wait.matched = i;
        }
    }
    wait.searchedLength = wait.buffer.size();
    wait.searchedOnce = true;
    return wait.matchAt >= 0;
}

QByteArray ModemWare::found(Wait& wait)
{
    if (state_.DebugMode) {
        Pause(kDisplayPauseSeconds);
        wait.port.disp(wait.pendingDisplay);
    }
    receiveRemainder_ = wait.buffer.mid(wait.matchAt + wait.targets.at(wait.matched).size());
    matchedTarget_ = wait.matched;
    SetWaitResult(kWaitFound);
    return wait.cutBeforeMatch ? wait.buffer.left(wait.matchAt) : wait.buffer;
}

// Takes the waiting characters into the buffer; false when the buffer then
// holds more than the limit, which ends the wait.
bool ModemWare::takeChunk(Wait& wait)
{
    const QByteArray chunk = wait.port.input();
    clock_.pump(0);
    wait.buffer += chunk;
    if (state_.DebugMode) {
        wait.pendingDisplay += chunk;
        if (wait.pendingDisplay.size() > kDisplayPiece) showPending(wait);
    }
    if (wait.buffer.size() <= kBufferLimit) return true;
    receiveRemainder_.clear();
    SetWaitResult(kWaitOverflow);
    return false;
}

// The carrier is gone, yet what arrived before the loss (the host's last
// words, followed in the same read by the modem's NO CARRIER) may hold the
// target: everything still waiting is taken and searched before the wait
// ends as carrier lost.
QByteArray ModemWare::endOnCarrierLoss(Wait& wait)
{
    clock_.pump(0); // what the device still holds
    while (wait.port.inBufferCount() != 0)
        if (!takeChunk(wait)) return wait.buffer;
    if (searchTarget(wait)) return found(wait);
    SetWaitResult(kWaitCarrierLost);
    return wait.buffer;
}

// The port closed (the call ended under us), yet what arrived before it
// closed may hold the target: the host's confirmation, followed at once by
// its hang-up, must not be lost because the line went first.
QByteArray ModemWare::searchAfterClose(WaitPort& port, const QList<QByteArray>& targets, bool cutBeforeMatch)
{
    Wait wait{.port = port, .targets = targets, .checkCarrier = true, .cutBeforeMatch = cutBeforeMatch, .timeoutMs = 0};
    wait.buffer = receiveRemainder_;
    while (port.inBufferCount() != 0)
        if (!takeChunk(wait)) return {};
    if (!wait.buffer.isEmpty() && searchTarget(wait)) return found(wait);
    SetWaitResult(kWaitPortClosed);
    return {};
}

void ModemWare::showPending(Wait& wait)
{
    Pause(kDisplayPauseSeconds);
    wait.port.disp(wait.pendingDisplay);
    clock_.pump(0);
    wait.pendingDisplay.clear();
}

qint64 ModemWare::elapsedSince(qint64 startMs) const { return clock_.monotonicMilliseconds() - startMs; }

// Lasts its full length whatever the time of day does meanwhile (midnight
// included), as it is measured on the monotonic clock.
void ModemWare::Pause(double seconds)
{
    const qint64 startMs = clock_.monotonicMilliseconds();
    const qint64 lengthMs = toMilliseconds(seconds);
    qint64 leftMs = lengthMs;
    do {
        clock_.pump(static_cast<int>(std::clamp<qint64>(leftMs, 0, kTickMilliseconds)));
        leftMs = lengthMs - elapsedSince(startMs);
    } while (leftMs > 0);
}

void ModemWare::WaitTransferDone(WaitPort& port)
{
    const qint64 startMs = clock_.monotonicMilliseconds();
    while (port.transferStatus() == 0) {
        if (elapsedSince(startMs) >= toMilliseconds(kTransferStartSeconds)) {
            port.abandonTransfer();
            break;
        }
        clock_.pump(kTickMilliseconds);
    }
    // A status still positive two polls after its program went away will
    // not change any more.
    int pollsWithoutProgram = 0;
    while (port.transferStatus() > 0) {
        Pause(kTransferPollSeconds);
        pollsWithoutProgram = port.transferProgramRunning() ? 0 : pollsWithoutProgram + 1;
        if (pollsWithoutProgram >= 2) port.abandonTransfer();
    }
}

} // namespace zeltwin
