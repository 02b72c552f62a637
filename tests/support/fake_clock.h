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
    void pump(int milliseconds) override;

    void advance(double seconds);
    void setNow(const QDateTime& when);

    // Extra real sleep per pump, for tests that wait on a real process.
    void setRealSleepMilliseconds(int ms) { realSleepMs_ = ms; }

    // Called after every pump with the fake time; a test can react to the
    // passing of time (answer a prompt, drop a line ...).
    void onPump(std::function<void(const QDateTime&)> hook) { hook_ = std::move(hook); }

    long long pumps() const { return pumps_; }

private:
    QDateTime now_;
    int realSleepMs_ = 0;
    long long pumps_ = 0;
    std::function<void(const QDateTime&)> hook_;
};

} // namespace platform
