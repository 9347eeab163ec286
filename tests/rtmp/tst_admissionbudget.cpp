// The admission budget: who gives way when there is no room, and what a slot holds.

#include "rtmp/AdmissionBudget.h"

#include <QtTest>

#include <memory>

using rtmp::AdmissionBudget;

// Checks the eviction and bookkeeping rules of an admission budget by letting it call back whoever
// it throws out. Most tests give each holder a callback that appends its index to a local list, so
// the list shows who was evicted and in what order. Each test builds its own budget, so no state
// passes between them.
class TestAdmissionBudget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whoGivesWay_data();
    void whoGivesWay();
    void activityProtectsAHolder();
    void slotGoesBackWithItsHolder();
    void memoryComesFromOnePool();
};

void TestAdmissionBudget::whoGivesWay_data()
{
    // Holders admitted in order as "<peer>"; then one newcomer; the index of the one evicted.
    QTest::addColumn<QStringList>("holders");
    QTest::addColumn<QString>("newcomer");
    QTest::addColumn<int>("evicted");
    // Total 4, so one address may hold 3.
    QTest::newRow("room left") << QStringList{"a", "b"} << "c" << -1;
    QTest::newRow("an address at its share gives its own oldest")
        << QStringList{"b", "a", "a", "a"} << "a" << 1;
    // The "b" at index 0 is older, but "a" holds three slots to its one, so the oldest "a" goes.
    QTest::newRow("full: the address holding most gives way") << QStringList{"b", "a", "a", "a"} << "c" << 1;
    QTest::newRow("full: among equals the quietest") << QStringList{"a", "b", "b", "a"} << "c" << 0;
    // Three of four slots are taken, so one is free, yet the share of 3 still forces an eviction.
    QTest::newRow("share reached by a newcomer's own address") << QStringList{"a", "a", "a"} << "a" << 0;
}

void TestAdmissionBudget::whoGivesWay()
{
    QFETCH(QStringList, holders);
    QFETCH(QString, newcomer);
    QFETCH(int, evicted);

    AdmissionBudget budget(4);
    QCOMPARE(budget.perPeer(), 3);
    QList<int> gone;
    for (int i = 0; i < holders.size(); ++i)
        budget.admit(holders.at(i), [&gone, i] { gone.append(i); });
    // Setting up must evict no one, or the next check could not pin the eviction on the newcomer.
    QCOMPARE(gone, QList<int>());
    budget.admit(newcomer, [] {});
    QCOMPARE(gone, evicted < 0 ? QList<int>() : QList<int>{evicted});
    QVERIFY(budget.held() <= budget.total());
    QVERIFY(budget.heldBy(newcomer) <= budget.perPeer());
}

void TestAdmissionBudget::activityProtectsAHolder()
{
    AdmissionBudget budget(3);
    QList<int> gone;
    const auto first = budget.admit(QStringLiteral("a"), [&gone] { gone.append(0); });
    budget.admit(QStringLiteral("a"), [&gone] { gone.append(1); });
    // Without this touch index 0 would be the quietest "a" and go instead of index 1 when "c"
    // arrives.
    budget.touch(first);
    budget.admit(QStringLiteral("b"), [&gone] { gone.append(2); });
    budget.admit(QStringLiteral("c"), [&gone] { gone.append(3); });
    QCOMPARE(gone, QList<int>{1});
    QCOMPARE(budget.evictions(), quint64(1));
}

void TestAdmissionBudget::slotGoesBackWithItsHolder()
{
    AdmissionBudget budget(2);
    auto holder = std::make_unique<QObject>();
    const auto t = budget.admitFor(holder.get(), QStringLiteral("a"), [] {});
    QVERIFY(budget.reserve(t, 100));
    QCOMPARE(budget.heldBy(QStringLiteral("a")), 1);
    // Destroying the holder must return both its slot and its 100 reserved bytes, with no call to
    // release.
    holder.reset();
    QCOMPARE(budget.held(), 0);
    QCOMPARE(budget.reserved(), qint64(0));
    // Releasing a ticket whose slot is already back must not count it twice.
    budget.release(t);
    QCOMPARE(budget.held(), 0);
}

void TestAdmissionBudget::memoryComesFromOnePool()
{
    AdmissionBudget budget(8);
    budget.setMemory(1000);
    QList<int> gone;
    const auto a = budget.admit(QStringLiteral("a"), [&gone] { gone.append(0); });
    const auto b = budget.admit(QStringLiteral("a"), [&gone] { gone.append(1); });
    const auto c = budget.admit(QStringLiteral("b"), [&gone] { gone.append(2); });
    QVERIFY(budget.reserve(a, 600));
    QVERIFY(budget.reserve(b, 300));
    // The quietest holder of pool memory makes room.
    QVERIFY(budget.reserve(c, 400));
    QCOMPARE(gone, QList<int>{0});
    QCOMPARE(budget.reserved(), qint64(700));
    budget.unreserve(b);
    QCOMPARE(budget.reserved(), qint64(400));
    // More than the whole pool can't be met by any eviction, so it is refused.
    QVERIFY(!budget.reserve(c, 1001));
    QVERIFY(!budget.reserve(c, -1));
}

QTEST_GUILESS_MAIN(TestAdmissionBudget)
#include "tst_admissionbudget.moc"
