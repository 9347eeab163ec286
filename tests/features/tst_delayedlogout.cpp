// The delayed logout alone, over a connection slot the test sets: which connection a pending
// logout still speaks for, one pending at a time, and the ways it ends early.
#include "features/classroom/DelayedLogout.h"
#include "rtmp/NetConnection.h"

#include <QTest>

#include <memory>

namespace {

struct LogoutWorld
{
    rtmp::NetConnection *nc = nullptr;
    QList<int> logouts;
    DelayedLogout delayed{{[this] { return nc; }, [this](int source) { logouts << source; }}, nullptr};
};

} // namespace

class TestDelayedLogout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void staleOrNot_data();
    void staleOrNot();
    void laterRequestKeepsOneLogout();
    void cancelledByALogout();
};

void TestDelayedLogout::staleOrNot_data()
{
    QTest::addColumn<bool>("openAtRequest");
    // What became of the connection meanwhile: "same", "gone", "replaced", "opened" or "none".
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("runNow"); // a class entry runs it before the second is up
    QTest::addColumn<bool>("loggedOut");

    for (const bool now : {false, true}) {
        const char *how = now ? ", run by the next entry" : ", after the second";
        QTest::addRow("the same connection%s", how) << true << "same" << now << true;
        QTest::addRow("its connection gone%s", how) << true << "gone" << now << false;
        QTest::addRow("another connection in its place%s", how) << true << "replaced" << now << false;
        QTest::addRow("none then, none now%s", how) << false << "none" << now << true;
        QTest::addRow("none then, a newer class now%s", how) << false << "opened" << now << false;
    }
}

void TestDelayedLogout::staleOrNot()
{
    QFETCH(bool, openAtRequest);
    QFETCH(QString, meanwhile);
    QFETCH(bool, runNow);
    QFETCH(bool, loggedOut);

    LogoutWorld w;
    auto first = std::make_unique<rtmp::NetConnection>();
    rtmp::NetConnection second;
    if (openAtRequest)
        w.nc = first.get();
    w.delayed.request(12);
    QVERIFY(w.delayed.isPending());
    if (meanwhile == QLatin1String("gone")) {
        // The slot still holds the same address, as a freed one may.
        first.reset();
    } else if (meanwhile == QLatin1String("replaced") || meanwhile == QLatin1String("opened")) {
        w.nc = &second;
    }

    if (runNow) {
        w.delayed.runNow();
    } else {
        QTest::qWait(700);
        QVERIFY(w.logouts.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!w.delayed.isPending(), 1000);
    }
    QVERIFY(!w.delayed.isPending());
    QCOMPARE(w.logouts, loggedOut ? QList<int>{12} : QList<int>{});
    // Whatever it did, it does it once.
    QTest::qWait(runNow ? 1200 : 200);
    QCOMPARE(w.logouts.size(), loggedOut ? 1 : 0);
}

void TestDelayedLogout::laterRequestKeepsOneLogout()
{
    LogoutWorld w;
    rtmp::NetConnection first;
    w.nc = &first;
    w.delayed.request(12);
    QTest::qWait(500);
    // The later request speaks for the same connection and does not restart the second.
    w.delayed.request(5);
    QTRY_COMPARE_WITH_TIMEOUT(w.logouts, QList<int>{5}, 800);
    QTest::qWait(800);
    QCOMPARE(w.logouts, QList<int>{5});
}

void TestDelayedLogout::cancelledByALogout()
{
    LogoutWorld w;
    rtmp::NetConnection first;
    w.nc = &first;
    w.delayed.request(12);
    w.delayed.cancel();
    QVERIFY(!w.delayed.isPending());
    w.delayed.runNow();
    QTest::qWait(1200);
    QVERIFY(w.logouts.isEmpty());
    // A new request after it waits its own second.
    w.delayed.request(7);
    QVERIFY(w.delayed.isPending());
    QTRY_COMPARE_WITH_TIMEOUT(w.logouts, QList<int>{7}, 1500);
}

QTEST_MAIN(TestDelayedLogout)
#include "tst_delayedlogout.moc"
