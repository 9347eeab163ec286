// The server's batch writes and its full resynchronisation of a shared object: one message per
// member, and the client's copy afterwards equal to the server's.
#include "rtmp/ServerSharedObject.h"
#include "rtmp/SharedObject.h"

#include <QSignalSpy>
#include <QTest>

using rtmp::AmfValue;
using rtmp::ServerSharedObject;
using rtmp::SharedObject;
using rtmp::SharedObjectEvent;

class TestSharedObjectBatch : public QObject
{
    Q_OBJECT

    // Hands the deliveries for one member to its client copy.
    static void deliver(const QList<ServerSharedObject::Delivery> &out, ServerSharedObject::MemberId member,
                        SharedObject &client, int *messages = nullptr)
    {
        for (const auto &d : out) {
            if (d.member != member)
                continue;
            if (messages)
                ++*messages;
            client.handleMessage(d.message);
        }
    }

private Q_SLOTS:
    void batchAndResync();
};

void TestSharedObjectBatch::batchAndResync()
{
    qRegisterMetaType<QList<SharedObject::Change>>();
    ServerSharedObject server(QStringLiteral("wb.r.p0"), true);
    SharedObject a(QStringLiteral("wb.r.p0"), true), b(QStringLiteral("wb.r.p0"), true);
    a.setSender([](const rtmp::SharedObjectMessage &) {});
    b.setSender([](const rtmp::SharedObjectMessage &) {});
    a.join();
    b.join();
    deliver(server.join(1), 1, a);
    deliver(server.join(2), 2, b);
    deliver(server.setSlots({{"1", 2}, {"1.0", 10}, {"1.1", 20}}), 1, a);

    QSignalSpy syncs(&b, &SharedObject::sync);
    int messages = 0;
    const auto out = server.setSlots({{"1.0", 11}, {"1.1", AmfValue()}, {"gone", AmfValue()}, {"2", 3}});
    QCOMPARE(out.size(), 2); // one message per member
    deliver(out, 1, a);
    deliver(out, 2, b, &messages);
    QCOMPARE(messages, 1);
    QCOMPARE(syncs.size(), 1);
    const auto changes = syncs.first().first().value<QList<SharedObject::Change>>();
    QCOMPARE(changes.size(), 3); // removing an absent slot is no change
    QCOMPARE(changes.at(1).code, QStringLiteral("delete"));
    QCOMPARE(a.property(QStringLiteral("1.0")).toInt(), 11);
    QVERIFY(!a.hasProperty(QStringLiteral("1.1")));
    QVERIFY(!server.hasSlot(QStringLiteral("1.1")));

    // A resync: the cleared copy refilled, every slot as a change.
    syncs.clear();
    deliver(server.resync(), 2, b);
    QCOMPARE(syncs.size(), 1);
    const auto again = syncs.first().first().value<QList<SharedObject::Change>>();
    QCOMPARE(again.first().code, QStringLiteral("clear"));
    QCOMPARE(again.size(), 1 + server.slotNames().size());
    QCOMPARE(b.propertyNames(), server.slotNames());
    for (const QString &k : server.slotNames())
        QVERIFY(b.property(k) == server.slot(k));
    QVERIFY(server.setSlots({}).isEmpty());
}

QTEST_GUILESS_MAIN(TestSharedObjectBatch)
#include "tst_sharedobjectbatch.moc"
