#include "rtmp/ThreadsAtExit.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMutex>

namespace rtmp {

namespace {

struct Listed
{
    QMutex mutex;
    QHash<QThread *, std::function<bool()>> stops;
    bool postRoutineAdded = false;
};

Listed &listed()
{
    static Listed threads;
    return threads;
}

void stopListed()
{
    QHash<QThread *, std::function<bool()>> threads;
    {
        Listed &all = listed();
        QMutexLocker lock(&all.mutex);
        threads = all.stops;
    }
    // All told first, then waited for: they wind down side by side.
    QList<QThread *> stopped;
    for (auto it = threads.cbegin(); it != threads.cend(); ++it) {
        if (it.value()())
            stopped.append(it.key());
    }
    for (QThread *t : std::as_const(stopped)) {
        t->wait();
        delete t;
    }
}

} // namespace

void stopAtExit(QThread *thread, std::function<bool()> stop)
{
    Listed &all = listed();
    QMutexLocker lock(&all.mutex);
    if (!std::exchange(all.postRoutineAdded, true))
        qAddPostRoutine(&stopListed);
    all.stops.insert(thread, std::move(stop));
}

void forgetAtExit(QThread *thread)
{
    Listed &all = listed();
    QMutexLocker lock(&all.mutex);
    all.stops.remove(thread);
}

} // namespace rtmp
