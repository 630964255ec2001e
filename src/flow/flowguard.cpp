/*
 * Counts nested scopes so that only the outermost one announces busy and idle and resets the stop
 * request.
 */
#include "flowguard.h"

#include <QMetaObject>

namespace modcfg {

FlowGuard::FlowGuard(QObject *parent)
    : QObject(parent)
{
}

void FlowGuard::requestStop()
{
    if (!isBusy() || m_stopRequested)
        return;
    m_stopRequested = true;
    emit stopRequested();
}

FlowGuard::Scope::Scope(FlowGuard &guard)
    : m_guard(guard)
{
    // Tests the depth before the increment: 0 to 1 announces busy, 1 to 2 stays silent.
    if (m_guard.m_depth++ == 0) {
        m_guard.m_stopRequested = false;
        emit m_guard.busyChanged(true);
    }
}

FlowGuard::Scope::~Scope()
{
    if (--m_guard.m_depth > 0)
        return;
    m_guard.m_stopRequested = false;
    emit m_guard.busyChanged(false);
    FlowGuard *guard = &m_guard;
    // With the guard as context, the queued call is dropped if the guard is destroyed first.
    QMetaObject::invokeMethod(
        guard, [guard] { emit guard->idle(); }, Qt::QueuedConnection);
}

} // namespace modcfg
