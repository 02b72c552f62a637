#pragma once
// Runs the event loop until `done` answers true or `timeoutMs` of real time
// pass; for tests that wait on real devices and processes.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace testing_support {

template <typename F>
bool pumpUntil(F done, int timeoutMs = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

} // namespace testing_support
