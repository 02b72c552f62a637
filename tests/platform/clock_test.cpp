#include "platform/clock.h"

#include "support/fake_clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using platform::FakeClock;

TEST(Waits, FakeClockRunsLongWaitsWithoutRealTime)
{
    FakeClock clock;
    QElapsedTimer real;
    real.start();
    EXPECT_FALSE(platform::waitUntil(clock, 900, [] { return false; }, 1000));
    EXPECT_LT(real.elapsed(), 2000);
    EXPECT_GE(clock.now(), FakeClock().now().addSecs(900));
}

TEST(Waits, WaitEndsWhenConditionHolds)
{
    FakeClock clock;
    int polls = 0;
    EXPECT_TRUE(platform::waitUntil(clock, 10, [&] { return ++polls == 3; }));
    EXPECT_EQ(polls, 3);
}

TEST(Waits, QueuedEventsRunDuringAWait)
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(platform::waitUntil(platform::systemClock(), 5, [&] { return fired; }));
}

TEST(Waits, WaitAcrossMidnightIsNotCutShort)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 58)));
    EXPECT_FALSE(platform::waitUntil(clock, 5, [] { return false; }, 500));
    EXPECT_EQ(clock.now().date(), QDate(2026, 3, 3));
    EXPECT_LT(clock.secondsSinceMidnight(), 10);
}

// A wake (input on a line) ends the sleep of every pump now sleeping, the
// outer ones included, and a pump whose queued events brought a wake does
// not sleep at all. Broken, each case sleeps a minute.
TEST(Waits, WakeEndsTheSleepsOfThePumps)
{
    platform::SystemClock clock;
    QElapsedTimer real;
    real.start();
    bool innerSlept = false;
    QTimer::singleShot(10, [&] {
        QTimer::singleShot(10, [&] { clock.wake(); });
        clock.pump(60000);
        innerSlept = true;
    });
    clock.pump(60000);
    EXPECT_TRUE(innerSlept);
    EXPECT_LT(real.elapsed(), 30000);

    real.restart();
    QTimer::singleShot(0, [&] { clock.wake(); });
    clock.pump(60000);
    EXPECT_LT(real.elapsed(), 30000);
}

// A clock that counts the pumps of a real one.
class CountingClock final : public platform::Clock {
public:
    double secondsSinceMidnight() const override { return real.secondsSinceMidnight(); }
    QDateTime now() const override { return real.now(); }
    qint64 monotonicMilliseconds() const override { return real.monotonicMilliseconds(); }
    void pump(int milliseconds) override
    {
        ++pumps;
        real.pump(milliseconds);
    }
    void wake() override { real.wake(); }

    platform::SystemClock real;
    int pumps = 0;
};

// A wait for a state that an event changes sleeps until that event, not
// poll by poll, and sees the change at once; a nested wait run from an
// event sleeps on undisturbed by the events it handles.
TEST(Waits, WaitForChangeSleepsUntilAnEvent)
{
    CountingClock clock;
    bool changed = false;
    QTimer::singleShot(700, [&] { changed = true; });
    QElapsedTimer real;
    real.start();
    EXPECT_TRUE(platform::waitForChange(clock, 10, [&] { return changed; }));
    EXPECT_GE(real.elapsed(), 690);
    EXPECT_LT(real.elapsed(), 900);
    EXPECT_LE(clock.pumps, 4);

    // Nothing happens: about one wake a second.
    clock.pumps = 0;
    EXPECT_FALSE(platform::waitForChange(clock, 2, [] { return false; }));
    EXPECT_LE(clock.pumps, 4);

    // Run from an event, an inner wait of its own: the ticks of a busy
    // timer at the inner level do not end its sleeps.
    clock.pumps = 0;
    QTimer busy;
    int ticks = 0;
    QObject::connect(&busy, &QTimer::timeout, [&] { ++ticks; });
    bool innerDone = false;
    QTimer::singleShot(50, [&] {
        busy.start(10);
        platform::pauseFor(clock, 0.5, 400);
        busy.stop();
        innerDone = true;
    });
    EXPECT_TRUE(platform::waitForChange(clock, 10, [&] { return innerDone; }));
    EXPECT_GT(ticks, 20);
    EXPECT_LE(clock.pumps, 8);
}
