#include "wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <thread>

namespace modcfg {

void SafeDoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Wait(double ms)
{
    // A steady clock, not the tick counter: a wait can never end early at a
    // counter wrap, and it sleeps in the event loop instead of spinning.
    QDeadlineTimer deadline(qint64(ms < 0 ? 0 : ms + 0.999), Qt::PreciseTimer);
    SafeDoEvents();
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(deadline.remainingTime()));
        return;
    }
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(deadline.remainingTime(), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace modcfg
