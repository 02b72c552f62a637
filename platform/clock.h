#pragma once
// The clock every wait of the suite reads, and the one way a wait lets
// queued events run. Waits sleep on the event loop between their polls;
// tests drive a FakeClock so that long waits take no real time.

#include <QDateTime>
#include <functional>
#include <vector>

class QEventLoop;

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;

    // Seconds since local midnight, with fractions (the old runtime's Timer).
    virtual double secondsSinceMidnight() const = 0;

    // Local date and time now.
    virtual QDateTime now() const = 0;

    // Milliseconds from an arbitrary start on a clock that only moves
    // forward: what waits measure elapsed time on, so that midnight, a
    // change of the time of day or of daylight saving time neither cuts a
    // wait short nor makes it last for ever. Cheap to read.
    virtual qint64 monotonicMilliseconds() const = 0;

    // Lets queued events run and sleeps on the event loop for up to
    // `milliseconds` (0: only run what is queued). The sleep ends early
    // when wake() is called. Every wait loop calls this between its polls
    // and checks its own condition again afterwards.
    virtual void pump(int milliseconds) = 0;

    // Ends every sleep of pump() now running; called from an event a wait
    // is waiting for (input on a line). A pump whose queued events brought
    // a wake returns without sleeping.
    virtual void wake() = 0;
};

// Real time; pump() runs a local event loop bounded by a timer, so the
// process sleeps instead of spinning.
class SystemClock final : public Clock {
public:
    double secondsSinceMidnight() const override;
    QDateTime now() const override;
    qint64 monotonicMilliseconds() const override;
    void pump(int milliseconds) override;
    void wake() override;

private:
    // Event loops of the pumps now sleeping, innermost last.
    std::vector<QEventLoop*> sleeping_;
    quint64 wakes_ = 0;
};

// Lets events run and sleeps until `done` answers true or `seconds` have
// passed on the clock; true when `done` answered true. The poll interval is
// how long each sleep lasts. Elapsed time is measured on the monotonic
// clock, so a wait across midnight is not cut short.
bool waitUntil(Clock& clock, double seconds, const std::function<bool()>& done,
               int pollMilliseconds = 20);

// The same for a condition that only events change (a call's state, the
// window closing): `done` is asked again after every event handled at this
// wait's own level, so the wait ends as soon as it holds, and otherwise
// only every `fallbackMilliseconds`. An idle wait then wakes about once a
// second instead of at every poll. Events handled inside a nested wait
// (a session run from one of these events) leave that wait's sleep alone.
bool waitForChange(Clock& clock, double seconds, const std::function<bool()>& done,
                   int fallbackMilliseconds = 1000);

// Lets events run for `seconds` on the clock.
void pauseFor(Clock& clock, double seconds, int pollMilliseconds = 20);

// The clock of the running program.
Clock& systemClock();

} // namespace platform
