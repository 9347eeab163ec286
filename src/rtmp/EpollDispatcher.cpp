#include "rtmp/EpollDispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/epoll.h>
#include <sys/eventfd.h>
#endif

namespace rtmp {

namespace {
constexpr int kNotifierTypes = 3;
int slotOf(QSocketNotifier::Type type)
{
    return type == QSocketNotifier::Read ? 0 : type == QSocketNotifier::Write ? 1 : 2;
}
} // namespace

EpollDispatcher::EpollDispatcher(QObject *parent) : QAbstractEventDispatcher(parent)
{
#ifdef Q_OS_LINUX
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epoll >= 0 && m_wake >= 0) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = m_wake;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &e) == 0)
            return;
    }
    if (m_epoll >= 0)
        ::close(m_epoll);
    if (m_wake >= 0)
        ::close(m_wake);
    m_epoll = m_wake = -1;
#endif
}

EpollDispatcher::~EpollDispatcher()
{
    if (m_epoll >= 0)
        ::close(m_epoll);
    if (m_wake >= 0)
        ::close(m_wake);
}

qint64 EpollDispatcher::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

EpollDispatcher::Watch *EpollDispatcher::watchOf(int fd)
{
    for (Watch &w : m_watches)
        if (w.fd == fd)
            return &w;
    return nullptr;
}

// The descriptor's registration made to match its notifiers; false once it has none left.
bool EpollDispatcher::updateWatch(Watch &watch)
{
#ifdef Q_OS_LINUX
    epoll_event e{};
    e.data.fd = watch.fd;
    if (watch.notifiers[0])
        e.events |= EPOLLIN;
    if (watch.notifiers[1])
        e.events |= EPOLLOUT;
    if (watch.notifiers[2])
        e.events |= EPOLLPRI;
    if (e.events == 0) {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, watch.fd, nullptr);
        return false;
    }
    if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, watch.fd, &e) != 0 && errno == ENOENT)
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, watch.fd, &e);
#endif
    return true;
}

void EpollDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket());
    Watch *w = watchOf(fd);
    if (!w) {
        m_watches.push_back(Watch{fd, {}});
        w = &m_watches.back();
    }
    w->notifiers[slotOf(notifier->type())] = notifier;
    updateWatch(*w);
}

void EpollDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    Watch *w = watchOf(int(notifier->socket()));
    if (!w || w->notifiers[slotOf(notifier->type())] != notifier)
        return;
    w->notifiers[slotOf(notifier->type())] = nullptr;
    if (!updateWatch(*w))
        m_watches.erase(m_watches.begin() + (w - m_watches.data()));
}

void EpollDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object)
{
    m_timers.push_back(Timer{timerId, interval, timerType, object, nowMs() + interval, false});
}

bool EpollDispatcher::unregisterTimer(int timerId)
{
    const auto it = std::find_if(m_timers.begin(), m_timers.end(), [timerId](const Timer &t) { return t.id == timerId; });
    if (it == m_timers.end())
        return false;
    m_timers.erase(it);
    return true;
}

bool EpollDispatcher::unregisterTimers(QObject *object)
{
    const auto first = std::remove_if(m_timers.begin(), m_timers.end(), [object](const Timer &t) { return t.object == object; });
    const bool any = first != m_timers.end();
    m_timers.erase(first, m_timers.end());
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> out;
    for (const Timer &t : m_timers)
        if (t.object == object)
            out.append(TimerInfo(t.id, int(t.interval), t.type));
    return out;
}

int EpollDispatcher::remainingTime(int timerId)
{
    for (const Timer &t : m_timers)
        if (t.id == timerId)
            return int(qMax<qint64>(0, t.dueAt - nowMs()));
    return -1;
}

// From any thread: a post to this thread rings the eventfd once until the loop has seen it.
void EpollDispatcher::wakeUp()
{
    if (m_wake < 0 || m_wakePending.exchange(true))
        return;
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

void EpollDispatcher::interrupt()
{
    m_interrupted.store(true);
    wakeUp();
}

// Until the earliest timer is due (-1: none).
int EpollDispatcher::waitMs() const
{
    qint64 earliest = -1;
    for (const Timer &t : m_timers)
        if (!t.firing && (earliest < 0 || t.dueAt < earliest))
            earliest = t.dueAt;
    if (earliest < 0)
        return -1;
    return int(qBound(qint64(0), earliest - nowMs(), qint64(1) << 30));
}

// Each timer due gets its event once a turn; one started or restarted meanwhile waits its turn.
bool EpollDispatcher::sendDueTimers()
{
    if (m_timers.empty())
        return false;
    const qint64 now = nowMs();
    std::vector<int> due;
    for (const Timer &t : m_timers)
        if (!t.firing && t.dueAt <= now)
            due.push_back(t.id);
    for (const int id : due) {
        auto it = std::find_if(m_timers.begin(), m_timers.end(), [id](const Timer &t) { return t.id == id; });
        if (it == m_timers.end() || it->firing)
            continue;
        // The next time counts from the one due, not from the late wake-up (as a repeating
        // QTimer keeps its beat); a beat missed altogether is skipped.
        it->dueAt += qMax<qint64>(it->interval, 0);
        if (it->dueAt <= now)
            it->dueAt = now + it->interval;
        it->firing = true;
        QObject *object = it->object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        // The event may have killed it, or killed and reused the id for another.
        it = std::find_if(m_timers.begin(), m_timers.end(), [id](const Timer &t) { return t.id == id; });
        if (it != m_timers.end())
            it->firing = false;
    }
    return !due.empty();
}

bool EpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    m_interrupted.store(false);
    Q_EMIT awake();
    QCoreApplication::sendPostedEvents();
    bool handled = false;
#ifdef Q_OS_LINUX
    const bool mayWait = (flags & QEventLoop::WaitForMoreEvents) && !m_interrupted.load();
    const int timeout = mayWait ? waitMs() : 0;
    if (mayWait)
        Q_EMIT aboutToBlock();
    constexpr int kMaxEvents = 16;
    epoll_event events[kMaxEvents];
    int n = ::epoll_wait(m_epoll, events, kMaxEvents, timeout);
    if (n < 0)
        n = 0; // interrupted by a signal: the caller turns the loop again
    bool woken = false;
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_wake) {
            // Drained before the flag clears: a post in between still finds it set and is
            // sent below; one after rings again.
            quint64 count;
            [[maybe_unused]] const ssize_t r = ::read(m_wake, &count, sizeof count);
            m_wakePending.store(false);
            woken = true;
            continue;
        }
        const uint32_t got = events[i].events;
        const bool ready[kNotifierTypes] = {(got & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0,
                                            (got & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0, (got & EPOLLPRI) != 0};
        for (int type = 0; type < kNotifierTypes; ++type) {
            if (!ready[type] || (flags & QEventLoop::ExcludeSocketNotifiers))
                continue;
            // Looked up each time: an earlier notifier's slot may have removed this one.
            Watch *w = watchOf(fd);
            QSocketNotifier *notifier = w ? w->notifiers[type] : nullptr;
            if (!notifier)
                continue;
            QEvent activation(QEvent::SockAct);
            QCoreApplication::sendEvent(notifier, &activation);
            handled = true;
        }
    }
    if (woken) {
        QCoreApplication::sendPostedEvents();
        handled = true;
    }
#endif
    if (!(flags & QEventLoop::X11ExcludeTimers) && sendDueTimers())
        handled = true;
    return handled;
}

} // namespace rtmp
