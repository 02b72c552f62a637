#pragma once
// The low-level waiting of the program: the receive loop that reads the
// serial terminal control until an awaited text arrives, the store of the
// last wait's result code, the timed pause, and the wait for the end of a
// file transfer. Every wait sleeps on the event loop between its polls, so
// the window, the telephony and the transfer events run inside it; a wait
// for text sleeps until the line has input or its coarse tick comes round
// (for the deadline and the carrier check), and measures elapsed time on
// the monotonic clock.

#include "wait_port.h"
#include "wait_results.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct ProgramState;

namespace platform {
class Clock;
class Prompter;
} // namespace platform

namespace zeltwin {

class ModemWare {
public:
    // More received characters than this without the target end a wait.
    static constexpr qsizetype kBufferLimit = 16384;
    // The longest a wait sleeps when nothing arrives: how late it may see a
    // carrier that drops without a word on the line, or the Hangup key.
    static constexpr int kTickMilliseconds = 100;
    // A transfer whose status has not turned positive by then never started.
    static constexpr double kTransferStartSeconds = 30.0;

    ModemWare(platform::Clock& clock, ProgramState& state, platform::Prompter& prompter);

    // Reads `port` until `target` (exact bytes) arrives, the time is up, the
    // carrier drops (when checked) or too much came without it. Returns the
    // text before the match (all of it with cutBeforeMatch false), or the
    // whole buffer when the wait failed; the code goes to GetWaitResult().
    QByteArray WaitForString(WaitPort& port, const QByteArray& target, qint16 timeoutSeconds, bool checkCarrier,
                             bool cutBeforeMatch);
    // The same for a prompt given as text (Windows-1252 on the line).
    QByteArray WaitForString(WaitPort& port, const QString& target, qint16 timeoutSeconds, bool checkCarrier,
                             bool cutBeforeMatch);
    // The same for whichever of `targets` arrives first (the earliest on the
    // line; of two at one place, the first listed); MatchedTarget() says
    // which, after a wait that found one.
    QByteArray WaitForFirst(WaitPort& port, const QList<QByteArray>& targets, qint16 timeoutSeconds,
                            bool checkCarrier, bool cutBeforeMatch);
    int MatchedTarget() const { return matchedTarget_; }

    int SetWaitResult(int code);
    int GetWaitResult() const { return lastWaitResult_; }

    // Lets events run for `seconds`; lasts its full length across midnight.
    void Pause(double seconds);

    // Waits for the transfer just started on `port` to end. A transfer that
    // does not start within kTransferStartSeconds, or whose program is gone
    // while its status still says running, is ended as failed (status -1).
    void WaitTransferDone(WaitPort& port);

    // What arrived after the last matched text; the next wait starts with it.
    const QByteArray& ReceiveRemainder() const { return receiveRemainder_; }

private:
    struct SavedSettings {
        int autoProcess = 0;
        int rThreshold = 0;
        int inputLen = 0;
    };
    struct Wait;

    SavedSettings zeroReceiveSettings(WaitPort& port);
    static void restoreReceiveSettings(WaitPort& port, const SavedSettings& saved);
    QByteArray runWait(Wait& wait);
    bool searchTarget(Wait& wait);
    QByteArray found(Wait& wait);
    bool takeChunk(Wait& wait);
    QByteArray endOnCarrierLoss(Wait& wait);
    QByteArray searchAfterClose(WaitPort& port, const QList<QByteArray>& targets, bool cutBeforeMatch);
    void showPending(Wait& wait);
    qint64 elapsedSince(qint64 startMs) const;

    platform::Clock& clock_;
    ProgramState& state_;
    platform::Prompter& prompter_;
    qint16 lastWaitResult_ = 0;
    int matchedTarget_ = 0;
    QByteArray receiveRemainder_;
};

} // namespace zeltwin
