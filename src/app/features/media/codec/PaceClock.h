#pragma once

#include <QtGlobal>

// When the tags of a stream read in bursts are due again. Each tag's delay is its arrival less
// its time stamp; over the last window or two the least and the greatest delay say how far
// apart its reads bunch it (up to the pace), and each tag is due at its time stamp plus the
// greatest delay. Tags gathered by their reader so come out as evenly as they were sent, each
// at most the pace after its own arrival, and a stream read at each arrival is not delayed at
// all; a late tag is due at once. A delay that grew for good (a slower path, time stamps that
// started over) is taken up within two windows.
class PaceClock
{
public:
    static constexpr qint64 WindowMs = 2000;

    explicit PaceClock(int paceMs = 0) : m_paceMs(qMax(0, paceMs)) {}
    int paceMs() const { return m_paceMs; }

    // When the tag with this time stamp, arriving now, is due, in ms of the caller's clock;
    // with no pace, now.
    qint64 dueAt(quint32 timestamp, qint64 nowMs)
    {
        if (m_paceMs == 0)
            return nowMs;
        const qint64 delay = nowMs - qint64(timestamp);
        if (!m_started || nowMs - m_windowAt >= WindowMs) {
            // The window starts over from the last one's figures (none for the first).
            m_least = m_started ? qMin(m_windowLeast, delay) : delay;
            m_greatest = m_started ? qMax(m_windowGreatest, delay) : delay;
            m_windowLeast = m_windowGreatest = delay;
            m_windowAt = nowMs;
            m_started = true;
        } else {
            m_least = qMin(m_least, delay);
            m_greatest = qMax(m_greatest, delay);
            m_windowLeast = qMin(m_windowLeast, delay);
            m_windowGreatest = qMax(m_windowGreatest, delay);
        }
        return qint64(timestamp) + m_least + qMin(m_greatest - m_least, qint64(m_paceMs));
    }

private:
    int m_paceMs;
    bool m_started = false;
    qint64 m_least = 0, m_greatest = 0, m_windowLeast = 0, m_windowGreatest = 0, m_windowAt = 0;
};
