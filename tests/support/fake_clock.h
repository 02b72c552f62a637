#pragma once
// A clock for tests: time moves only when pump() is called (by the amount
// asked, times a speed factor) or when the test advances it. pump() still
// runs queued events, so signals from real devices are delivered.

#include "platform/clock.h"

#include <functional>

namespace platform {

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0)));

    double secondsSinceMidnight() const override;
    QDateTime now() const override;
    qint64 monotonicMilliseconds() const override { return monotonicMs_; }
    void pump(int milliseconds) override;
    void wake() override { ++wakes_; }

    // Moves the time of day and the monotonic clock on together.
    void advance(double seconds);
    // Sets the time of day only: the monotonic clock does not jump.
    void setNow(const QDateTime& when);

    // Extra real sleep per pump, for tests that wait on a real process.
    // Short polls (up to kLongestWholeStep) then move fake time by what they
    // ask; a longer sleep, which input from the line ends early in the
    // program, moves it by kLongSleepStep per pump, so that a wait for a
    // real program's text keeps pace with that program.
    void setRealSleepMilliseconds(int ms) { realSleepMs_ = ms; }
    static constexpr int kLongestWholeStep = 20;
    static constexpr int kLongSleepStep = 10;

    // Called after every pump with the fake time; a test can react to the
    // passing of time (answer a prompt, drop a line ...).
    void onPump(std::function<void(const QDateTime&)> hook) { hook_ = std::move(hook); }

    long long pumps() const { return pumps_; }
    long long wakes() const { return wakes_; }

private:
    QDateTime now_;
    qint64 monotonicMs_ = 0;
    int realSleepMs_ = 0;
    long long pumps_ = 0;
    long long wakes_ = 0;
    std::function<void(const QDateTime&)> hook_;
};

} // namespace platform
