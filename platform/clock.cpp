#include "clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace platform {

double SystemClock::secondsSinceMidnight() const
{
    const QTime t = QTime::currentTime();
    return t.msecsSinceStartOfDay() / 1000.0;
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::monotonicMilliseconds() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::pump(int milliseconds)
{
    if (!QCoreApplication::instance()) {
        if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    const quint64 wakesBefore = wakes_;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A wake among the queued events: what it announced is there already.
    if (milliseconds <= 0 || wakes_ != wakesBefore) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    sleeping_.push_back(&loop);
    loop.exec();
    sleeping_.pop_back();
}

void SystemClock::wake()
{
    ++wakes_;
    // Outer sleepers end once the inner ones have returned to them.
    for (QEventLoop* loop : sleeping_) loop->quit();
}

bool waitUntil(Clock& clock, double seconds, const std::function<bool()>& done, int pollMilliseconds)
{
    const qint64 start = clock.monotonicMilliseconds();
    const qint64 limitMs = static_cast<qint64>(seconds * 1000.0);
    for (;;) {
        if (done()) return true;
        if (clock.monotonicMilliseconds() - start >= limitMs) return false;
        clock.pump(pollMilliseconds);
    }
}

void pauseFor(Clock& clock, double seconds, int pollMilliseconds)
{
    waitUntil(clock, seconds, [] { return false; }, pollMilliseconds);
}

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace platform
