#pragma once

#include <QMetaMethod>

namespace rtmp {

// The connections to one signal, from its owner's connectNotify and disconnectNotify, so a hot
// path can skip an emission nobody receives. Never counted too low: one disconnect call may stand
// for several connections dropped at once, and a receiver's deletion may not call at all.
class ReceiverCount
{
public:
    explicit ReceiverCount(const QMetaMethod &signal) : m_signal(signal) {}

    void connected(const QMetaMethod &signal)
    {
        if (signal == m_signal)
            ++m_count;
    }
    void disconnected(const QMetaMethod &signal)
    {
        if (m_count > 0 && signal == m_signal)
            --m_count;
    }
    bool any() const { return m_count > 0; }

private:
    QMetaMethod m_signal;
    int m_count = 0;
};

} // namespace rtmp
