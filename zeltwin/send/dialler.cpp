#include "dialler.h"

#include "platform/basic_runtime.h"
#include "zeltwin/shell/clearinghouse.h"

namespace zeltwin {

namespace {

// The digits laid out as text, so a leading zero stays.
QString layOut(const QString& digits)
{
    if (digits.size() == 7) return digits.left(3) + QLatin1Char('-') + digits.mid(3);
    return digits.left(1) + QLatin1Char('-') + digits.mid(1, 3) + QLatin1Char('-') + digits.mid(4, 3) +
           QLatin1Char('-') + digits.mid(7);
}

enum class WaitEnd { SessionOver, TimedOut, Closing };

WaitEnd waitForSession(SendRun& run)
{
    const auto& state = run.s.state;
    // The call's state and the window's closing change only in events.
    const bool over = platform::waitForChange(run.s.clock, kCallWaitSeconds,
                                              [&] { return !state.InSession || state.Unloading; });
    if (state.Unloading) return WaitEnd::Closing;
    return over ? WaitEnd::SessionOver : WaitEnd::TimedOut;
}

void placeCall(SendRun& run, const QString& number)
{
    const PlaceCallResult result = run.s.calls.placeCall(number, run.batch);
    if (!result.placed) {
        // No call is being placed: the window must not treat the line as
        // in a session (its closing would ask to cancel one).
        run.s.state.InSession = false;
        throw SendFault{RuntimeError{result.errorNumber, result.description}, result.holder};
    }
}

} // namespace

QString numberToDial(const QString& numberSetting, const QString& phone)
{
    if (zeltwin::clearinghouse::dialsAsTyped(phone)) return layOut(phone);
    const bool local = platform::basic::UCase(numberSetting).contains(QLatin1String("LOCAL"));
    return layOut(QString::fromLatin1(local ? zeltwin::clearinghouse::kLocalNumber : zeltwin::clearinghouse::kTollFreeNumber));
}

int redialsAllowed(const QString& dialAttempts)
{
    const auto value = platform::basic::CInt(platform::basic::Val(dialAttempts));
    if (!value || *value <= 0) return 1;
    return *value;
}

StepEnd dialHost(SendRun& run)
{
    auto& state = run.s.state;
    run.status(QStringLiteral("Configuring modem..."));
    const QString number = numberToDial(run.s.settings.Number(), run.s.settings.Phone());
    int redialsLeft = redialsAllowed(run.s.settings.DialAttempts());

    state.InSession = true;
    if (state.Unattended) return StepEnd::Next;

    for (;;) {
        placeCall(run, number);
        const WaitEnd waited = waitForSession(run);
        run.outcome = run.s.calls.sessionOutcome();
        if (waited == WaitEnd::Closing) return StepEnd::Leave;
        if (waited == WaitEnd::TimedOut) {
            // The call is still up after the whole wait: do not leave the
            // line off-hook.
            run.s.calls.hangUp();
            return StepEnd::Next;
        }
        if (!run.outcome.lineBusy) return StepEnd::Next;
        if (redialsLeft == 0) {
            // "<name> is busy" reads as if the program were: the office
            // must know it was the clearinghouse's line, and what to do.
            run.status(QStringLiteral("The clearinghouse's line (%1) was busy: please try again later")
                           .arg(run.s.settings.Name()));
            return StepEnd::Next;
        }

        state.InSession = true;
        run.status(QStringLiteral("Busy. Re-dial pending..."));
        bool closing = false;
        platform::waitForChange(run.s.clock, kRedialPauseSeconds, [&] { return closing = state.Unloading; });
        if (closing) return StepEnd::Leave;
        if (run.s.calls.holdsCall()) {
            run.status(QStringLiteral("Unable to re-dial. Modem not ready."));
            return StepEnd::Next;
        }
        run.status(QStringLiteral("Configuring modem..."));
        --redialsLeft;
    }
}

} // namespace zeltwin
