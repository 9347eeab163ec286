// The media I/O threads' own dispatcher: what Qt's objects on such a thread rely on (queued
// calls from other threads, timers of every kind, deferred deletes, socket notifiers, the quit
// that ends the thread) each on a thread that runs it.
#include "rtmp/EpollDispatcher.h"

#include <QPointer>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

#include <sys/socket.h>
#include <unistd.h>

using rtmp::EpollDispatcher;

namespace {
// Run on the thread with its context object; calls done(result) once, from that thread.
using Scenario = std::function<void(QObject *context, std::function<void(int)> done)>;

// A connected pair with a byte already written to the first's peer: the first is readable.
struct SocketPair
{
    int fds[2] = {-1, -1};
    explicit SocketPair(int type)
    {
        if (::socketpair(AF_UNIX, type | SOCK_NONBLOCK, 0, fds) == 0) {
            const char c = 'x';
            [[maybe_unused]] const ssize_t n = ::write(fds[1], &c, 1);
        }
    }
    ~SocketPair()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};
} // namespace

Q_DECLARE_METATYPE(Scenario)

class tst_EpollDispatcher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runsOnItsThread_data();
    void runsOnItsThread();
    void postsFromManyThreadsAllArrive();
};

void tst_EpollDispatcher::runsOnItsThread_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<int>("expected");

    QTest::newRow("queued call") << Scenario([](QObject *, std::function<void(int)> done) { done(1); }) << 1;
    QTest::newRow("single shot") << Scenario([](QObject *c, std::function<void(int)> done) {
        QTimer::singleShot(3, c, [done] { done(1); });
    }) << 1;
    QTest::newRow("zero timer") << Scenario([](QObject *c, std::function<void(int)> done) {
        QTimer::singleShot(0, c, [done] { done(1); });
    }) << 1;
    // Stopped in its third event: a fourth would show by the time a later timer comes.
    QTest::newRow("repeating, stopped from its own event") << Scenario([](QObject *c, std::function<void(int)> done) {
        auto *t = new QTimer(c);
        auto *count = new int(0);
        QObject::connect(t, &QTimer::timeout, c, [t, count, c, done] {
            if (++*count == 3) {
                t->stop();
                QTimer::singleShot(30, c, [count, done] {
                    done(*count);
                    delete count;
                });
            }
        });
        t->start(1);
    }) << 3;
    QTest::newRow("single shot restarted from its own event") << Scenario([](QObject *c, std::function<void(int)> done) {
        auto *t = new QTimer(c);
        t->setSingleShot(true);
        auto *count = new int(0);
        QObject::connect(t, &QTimer::timeout, c, [t, count, done] {
            if (++*count < 4) {
                t->start(1);
            } else {
                done(*count);
                delete count;
            }
        });
        t->start(1);
    }) << 4;
    // The earlier one comes first although it was started second.
    QTest::newRow("timers in their order") << Scenario([](QObject *c, std::function<void(int)> done) {
        auto *order = new QList<int>;
        QTimer::singleShot(40, c, [order, done] {
            order->append(2);
            done(*order == QList<int>{1, 2} ? 1 : 0);
            delete order;
        });
        QTimer::singleShot(1, c, [order] { order->append(1); });
    }) << 1;
    QTest::newRow("deferred delete") << Scenario([](QObject *c, std::function<void(int)> done) {
        auto *o = new QObject(c);
        QObject::connect(o, &QObject::destroyed, c, [done] { done(1); });
        o->deleteLater();
    }) << 1;
    QTest::newRow("socket readable") << Scenario([](QObject *c, std::function<void(int)> done) {
        auto *pair = new SocketPair(SOCK_DGRAM);
        auto *n = new QSocketNotifier(pair->fds[0], QSocketNotifier::Read, c);
        QObject::connect(n, &QSocketNotifier::activated, c, [n, pair, done] {
            char b[4];
            const bool read = ::read(pair->fds[0], b, sizeof b) == 1;
            n->setEnabled(false);
            n->deleteLater();
            delete pair;
            done(read ? 1 : 0);
        });
    }) << 1;
    // Data left unread keeps a notifier firing; a disabled one is not called again.
    QTest::newRow("socket notifier disabled from its slot") << Scenario([](QObject *c, std::function<void(int)> done) {
        auto *pair = new SocketPair(SOCK_DGRAM);
        auto *n = new QSocketNotifier(pair->fds[0], QSocketNotifier::Read, c);
        auto *count = new int(0);
        QObject::connect(n, &QSocketNotifier::activated, c, [n, count] {
            if (++*count == 2)
                n->setEnabled(false);
        });
        QTimer::singleShot(30, c, [n, count, pair, done] {
            done(*count);
            delete count;
            delete n;
            delete pair;
        });
    }) << 2;
    // Two notifiers on one descriptor: the first deletes the second before its turn.
    QTest::newRow("notifier deleted by another's slot") << Scenario([](QObject *c, std::function<void(int)> done) {
        auto *pair = new SocketPair(SOCK_STREAM);
        auto *reader = new QSocketNotifier(pair->fds[0], QSocketNotifier::Read, c);
        auto *writer = new QSocketNotifier(pair->fds[0], QSocketNotifier::Write, c);
        auto *calls = new int(0);
        QObject::connect(reader, &QSocketNotifier::activated, c, [reader, writer, calls] {
            ++*calls;
            delete writer;
            reader->setEnabled(false);
        });
        QObject::connect(writer, &QSocketNotifier::activated, c, [reader, writer, calls] {
            ++*calls;
            delete reader;
            writer->setEnabled(false);
        });
        QTimer::singleShot(30, c, [calls, pair, done] {
            done(*calls);
            delete calls;
            delete pair;
        });
    }) << 1;
}

void tst_EpollDispatcher::runsOnItsThread()
{
    QFETCH(Scenario, scenario);
    QFETCH(int, expected);
    QThread thread;
    auto *dispatcher = new EpollDispatcher;
    QVERIFY(dispatcher->isValid());
    thread.setEventDispatcher(dispatcher);
    auto *context = new QObject;
    context->moveToThread(&thread);
    thread.start();
    QSemaphore finished;
    std::atomic<int> result{-1};
    std::atomic<QThread *> ranOn{nullptr};
    QMetaObject::invokeMethod(context, [&, context] {
        scenario(context, [&](int r) {
            if (result.exchange(r) == -1) {
                ranOn = QThread::currentThread();
                finished.release();
            }
        });
    }, Qt::QueuedConnection);
    // A bound on a hang, not a time measured.
    const bool done = finished.tryAcquire(1, 10000);
    // Deleted as the thread ends, after the quit from this thread ends its loop.
    context->deleteLater();
    thread.quit();
    QVERIFY(thread.wait(10000));
    QVERIFY(done);
    QCOMPARE(result.load(), expected);
    QCOMPARE(ranOn.load(), &thread);
}

// Every post wakes the loop or finds it awake: none is left waiting for a later one.
void tst_EpollDispatcher::postsFromManyThreadsAllArrive()
{
    QThread thread;
    thread.setEventDispatcher(new EpollDispatcher);
    auto *context = new QObject;
    context->moveToThread(&thread);
    thread.start();
    constexpr int kPosters = 4, kEach = 2000;
    std::atomic<int> got{0};
    QSemaphore all;
    QList<QThread *> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.append(QThread::create([&] {
            for (int i = 0; i < kEach; ++i) {
                QMetaObject::invokeMethod(context, [&] {
                    if (++got == kPosters * kEach)
                        all.release();
                }, Qt::QueuedConnection);
                if (i % 64 == 0)
                    QThread::yieldCurrentThread();
            }
        }));
        posters.last()->start();
    }
    for (QThread *p : std::as_const(posters)) {
        QVERIFY(p->wait(10000));
        delete p;
    }
    QVERIFY(all.tryAcquire(1, 10000));
    QCOMPARE(got.load(), kPosters * kEach);
    context->deleteLater();
    thread.quit();
    QVERIFY(thread.wait(10000));
}

QTEST_GUILESS_MAIN(tst_EpollDispatcher)
#include "tst_epolldispatcher.moc"
