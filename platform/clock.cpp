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

namespace {

// Wakes the clock's sleepers at each event handled no deeper than `level`
// nested event loops: the level of the wait's own sleep.
class WakeOnEvents final : public QObject {
public:
    WakeOnEvents(Clock& clock, int level) : clock_(clock), level_(level)
    {
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    }
    ~WakeOnEvents() override
    {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        // Events of other threads' objects do not concern the wait.
        if (QThread::currentThread() == thread() && QThread::currentThread()->loopLevel() <= level_) clock_.wake();
        return false;
    }

private:
    Clock& clock_;
    int level_;
};

} // namespace

bool waitForChange(Clock& clock, double seconds, const std::function<bool()>& done, int fallbackMilliseconds)
{
    // The pump sleeps in an event loop of its own, one level down.
    WakeOnEvents waker(clock, QThread::currentThread()->loopLevel() + 1);
    return waitUntil(clock, seconds, done, fallbackMilliseconds);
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
