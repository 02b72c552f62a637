#include "clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QThread>

namespace platform {

double SystemClock::secondsSinceMidnight() const
{
    const QTime t = QTime::currentTime();
    return t.msecsSinceStartOfDay() / 1000.0;
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

void SystemClock::pump(int milliseconds)
{
    if (!QCoreApplication::instance()) {
        if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (milliseconds <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(Clock& clock, double seconds, const std::function<bool()>& done, int pollMilliseconds)
{
    const QDateTime start = clock.now();
    const qint64 limitMs = static_cast<qint64>(seconds * 1000.0);
    for (;;) {
        if (done()) return true;
        if (start.msecsTo(clock.now()) >= limitMs) return false;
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
