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
