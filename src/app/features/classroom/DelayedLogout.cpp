#include "features/classroom/DelayedLogout.h"
#include "rtmp/NetConnection.h"

#include <QTimer>

DelayedLogout::DelayedLogout(Hooks hooks, QObject *parent) : QObject(parent), m_hooks(std::move(hooks)) {}

void DelayedLogout::request(int source)
{
    if (m_pending) {
        m_pending->source = source;
        return;
    }
    rtmp::NetConnection *nc = m_hooks.connectionHook();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    m_pending = Pending{source, QPointer<rtmp::NetConnection>(nc), nc != nullptr, timer};
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (!m_pending || m_pending->timer != timer)
            return;
        const Pending p = *m_pending;
        m_pending.reset();
        finish(p);
    });
    timer->start(1000);
}

void DelayedLogout::runNow()
{
    if (!m_pending)
        return;
    const Pending p = *m_pending;
    m_pending.reset();
    finish(p);
}

void DelayedLogout::cancel()
{
    if (!m_pending)
        return;
    m_pending->timer->deleteLater();
    m_pending.reset();
}

void DelayedLogout::finish(const Pending &p)
{
    p.timer->deleteLater();
    // The connection it was meant for is gone, or a newer class holds the connection now:
    // that class is not this logout's to end.
    rtmp::NetConnection *nc = m_hooks.connectionHook();
    const bool stale = p.hadConnection ? (!p.target || p.target != nc) : nc != nullptr;
    if (!stale)
        m_hooks.logoutHook(p.source);
}
