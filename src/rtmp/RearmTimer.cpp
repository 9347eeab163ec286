#include "rtmp/RearmTimer.h"

#include <QSocketNotifier>
#include <QTimer>

#if defined(Q_OS_LINUX) && __has_include(<sys/timerfd.h>)
#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>
#define LUMORA_HAVE_TIMERFD 1
#endif

namespace rtmp {

RearmTimer::RearmTimer(QObject *parent) : QObject(parent)
{
#ifdef LUMORA_HAVE_TIMERFD
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &RearmTimer::expired);
        return;
    }
#endif
    m_fallback = new QTimer(this);
    m_fallback->setSingleShot(true);
    connect(m_fallback, &QTimer::timeout, this, &RearmTimer::timeout);
}

RearmTimer::~RearmTimer()
{
#ifdef LUMORA_HAVE_TIMERFD
    if (m_fd >= 0) {
        // The dispatcher must stop watching the descriptor before it closes.
        delete m_notifier;
        ::close(m_fd);
    }
#endif
}

void RearmTimer::start(int ms)
{
#ifdef LUMORA_HAVE_TIMERFD
    if (m_fd >= 0) {
        ms = qMax(ms, 0);
        itimerspec spec{};
        spec.it_value.tv_sec = ms / 1000;
        // Zero would disarm: "now" is the smallest step instead.
        spec.it_value.tv_nsec = ms % 1000 ? long(ms % 1000) * 1000000 : ms ? 0 : 1;
        ::timerfd_settime(m_fd, 0, &spec, nullptr);
        return;
    }
#endif
    m_fallback->start(ms);
}

void RearmTimer::stop()
{
#ifdef LUMORA_HAVE_TIMERFD
    if (m_fd >= 0) {
        const itimerspec off{};
        ::timerfd_settime(m_fd, 0, &off, nullptr);
        return;
    }
#endif
    m_fallback->stop();
}

void RearmTimer::expired()
{
#ifdef LUMORA_HAVE_TIMERFD
    // Setting the timer again clears an expiry not read yet: then there is nothing to read and
    // the wake-up was for a countdown since replaced or stopped.
    quint64 expirations = 0;
    ssize_t n;
    do {
        n = ::read(m_fd, &expirations, sizeof expirations);
    } while (n < 0 && errno == EINTR);
    if (n != ssize_t(sizeof expirations))
        return;
    Q_EMIT timeout();
#endif
}

} // namespace rtmp
