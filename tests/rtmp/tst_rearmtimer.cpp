// The players' drain timer: fires once per start, a new start replaces the countdown, a stop
// (or a new start) also discards an expiry the event loop has not taken yet.
#include "rtmp/RearmTimer.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

using rtmp::RearmTimer;

namespace {
// Lets the countdown run out while the event loop is not looking.
void sleepPast(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

class TestRearmTimer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lightOnLinux()
    {
#ifdef Q_OS_LINUX
        RearmTimer t;
        QVERIFY(t.isLight());
#else
        QSKIP("the fallback timer runs here");
#endif
    }

    void firesOncePerStart()
    {
        RearmTimer t;
        QSignalSpy fired(&t, &RearmTimer::timeout);
        t.start(30);
        QTRY_COMPARE(fired.size(), 1);
        QTest::qWait(100);
        QCOMPARE(fired.size(), 1);
        t.start(0);
        QTRY_COMPARE(fired.size(), 2);
    }

    void restartMovesTheCountdown()
    {
        RearmTimer t;
        QSignalSpy fired(&t, &RearmTimer::timeout);
        t.start(20);
        t.start(1500);
        QTest::qWait(100);
        QCOMPARE(fired.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 1, 10000);
        QTest::qWait(100);
        QCOMPARE(fired.size(), 1);
    }

    // The countdown ran out before the loop saw it: what comes after the expiry decides.
    void expiryNotTakenYet_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("stopped") << false;
        QTest::newRow("started again") << true;
    }

    void expiryNotTakenYet()
    {
        QFETCH(bool, restart);
        RearmTimer t;
        QSignalSpy fired(&t, &RearmTimer::timeout);
        t.start(5);
        sleepPast(40);
        if (restart)
            t.start(1500);
        else
            t.stop();
        QTest::qWait(100);
        QCOMPARE(fired.size(), 0);
        if (!restart)
            return;
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 1, 10000);
    }

    void deletedWhileRunning()
    {
        auto *t = new RearmTimer;
        t->start(5);
        sleepPast(20);
        delete t;
        QTest::qWait(30); // the loop must not deliver to the deleted timer
    }
};

QTEST_GUILESS_MAIN(TestRearmTimer)
#include "tst_rearmtimer.moc"
