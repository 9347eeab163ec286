#pragma once

#include <QAbstractEventDispatcher>

#include <atomic>
#include <vector>

namespace rtmp {

// A lean event loop for a media I/O thread: one epoll wait over the thread's sockets and an
// eventfd that other threads' posts ring, with the thread's few timers as its time-out. Where
// the stock dispatcher goes through a general main-context each turn (several sources prepared,
// polled and checked), a wake-up here is one wait and the work it brings. Qt's objects run on it
// unchanged: socket notifiers, timers, queued calls, deferred deletes. Linux only (isValid()
// false elsewhere or when the descriptors cannot be had: use the stock dispatcher then).
class EpollDispatcher : public QAbstractEventDispatcher
{
    Q_OBJECT
public:
    explicit EpollDispatcher(QObject *parent = nullptr);
    ~EpollDispatcher() override;

    bool isValid() const { return m_epoll >= 0 && m_wake >= 0; }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;
    void wakeUp() override;
    void interrupt() override;

private:
    struct Watch
    {
        int fd = -1;
        QSocketNotifier *notifiers[3] = {}; // read, write, exception
    };
    struct Timer
    {
        int id = 0;
        qint64 interval = 0;
        Qt::TimerType type = Qt::CoarseTimer;
        QObject *object = nullptr;
        qint64 dueAt = 0; // ms on the steady clock
        bool firing = false; // in its timer event: not sent again from within it
    };
    static qint64 nowMs();
    Watch *watchOf(int fd);
    bool updateWatch(Watch &watch);
    int waitMs() const;
    bool sendDueTimers();

    int m_epoll = -1;
    int m_wake = -1;
    std::atomic<bool> m_wakePending{false};
    std::atomic<bool> m_interrupted{false};
    std::vector<Watch> m_watches;
    std::vector<Timer> m_timers;
};

} // namespace rtmp
