/*
 * Test clock whose time moves only through pump, advance and setNow. pump also processes queued
 * events and can sleep for real.
 */
#include "fake_clock.h"

#include <QCoreApplication>
#include <QThread>


namespace platform {

FakeClock::FakeClock(QDateTime start) : now_(std::move(start)) {}

double FakeClock::secondsSinceMidnight() const
{
    return now_.time().msecsSinceStartOfDay() / 1000.0;
}

QDateTime FakeClock::now() const { return now_; }

void FakeClock::pump(int milliseconds)
{
    ++pumps_;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A zero or negative request still moves time by 1 ms, so loops waiting on the clock advance.
    int step = milliseconds > 0 ? milliseconds : 1;
    if (realSleepMs_ > 0) {
        QThread::msleep(static_cast<unsigned long>(realSleepMs_));
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
        // With a real sleep of 50 ms, pump(100) moves fake time by 10 ms, while pump(15) moves it
        // by 15 ms.
        if (step > kLongestWholeStep) step = kLongSleepStep;
    }
    now_ = now_.addMSecs(step);
    monotonicMs_ += step;
    // The hook sees the time after this pump's step.
    if (hook_) hook_(now_);
}

void FakeClock::advance(double seconds)
{
    // Truncates toward zero: 0.0019 seconds moves the clock by 1 ms.
    const qint64 ms = static_cast<qint64>(seconds * 1000.0);
    now_ = now_.addMSecs(ms);
    monotonicMs_ += ms;
}

void FakeClock::setNow(const QDateTime& when) { now_ = when; }

} // namespace platform
