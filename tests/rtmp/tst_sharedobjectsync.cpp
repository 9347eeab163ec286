// Client shared objects against the server's slot store, wired through the message codec
// without a network: what one client changes reaches the others as change lists.
#include "rtmp/ServerSharedObject.h"
#include "rtmp/SharedObject.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using rtmp::AmfValue;
using rtmp::ServerSharedObject;
using rtmp::SharedObject;
using rtmp::SharedObjectMessage;
using Change = SharedObject::Change;

namespace {
// Routes client messages to the store and deliveries back, each through encode/decode and
// the event loop, as a connection would.
class Hub : public QObject
{
public:
    ServerSharedObject store{QStringLiteral("users_so")};
    // Does not own its objects: they are children of the hub and are deleted with it. The key is
    // the member id the store uses in its deliveries.
    QHash<quint64, SharedObject *> clients;
    // Counted once a message has been decoded and before the store handles it, so deliveries to
    // clients are not included.
    int messagesFromClients = 0;

    // The sender keeps the id and encoding given here. The hub keeps ownership of the returned
    // object, so a test must not delete it.
    SharedObject *add(quint64 id, bool amf3)
    {
        auto *so = new SharedObject(QStringLiteral("users_so"), false, this);
        clients.insert(id, so);
        so->setSender([this, id, amf3](const SharedObjectMessage &m) {
            // Encoded at once, so the queued call carries its own bytes and does not depend on the
            // message after the sender returns.
            const QByteArray wire = m.encode(amf3);
            // Queued, so the client's call returns before the store sees the message. Tests can
            // therefore look at the local state first, and must turn the event loop to see the
            // reply.
            QMetaObject::invokeMethod(
                this,
                [this, id, amf3, wire] {
                    SharedObjectMessage in;
                    QString error;
                    // On failure this marks the test failed and leaves only the lambda, so the
                    // store never gets the message.
                    QVERIFY2(SharedObjectMessage::decode(wire, amf3, &in, &error), qPrintable(error));
                    ++messagesFromClients;
                    // Every reply uses the encoding of the client that wrote, so all clients of
                    // one hub should be added with the same one.
                    deliver(store.handle(id, in), amf3);
                },
                Qt::QueuedConnection);
        });
        return so;
    }
    // Runs synchronously: when it returns, each client named in the list has handled its messages,
    // in list order.
    void deliver(const QList<ServerSharedObject::Delivery> &out, bool amf3)
    {
        for (const auto &d : out) {
            SharedObjectMessage back;
            QString error;
            QVERIFY(SharedObjectMessage::decode(d.message.encode(amf3), amf3, &back, &error));
            if (SharedObject *so = clients.value(d.member))
                so->handleMessage(back);
        }
    }
};

// The spy must hold at least one emission, so wait for a sync before calling this.
QList<Change> lastSync(const QSignalSpy &spy)
{
    return spy.last().at(0).value<QList<Change>>();
}
} // namespace

class TestSharedObjectSync : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<QList<Change>>(); }

    void joinAndChangeLists_data()
    {
        QTest::addColumn<bool>("amf3");
        QTest::newRow("amf0") << false;
        QTest::newRow("amf3") << true;
    }
    void joinAndChangeLists()
    {
        QFETCH(bool, amf3);
        Hub hub;
        const AmfValue ann = AmfValue::object({{"role", "coordinator"}, {"seqNum", 1}});
        // No client has joined yet, so the returned deliveries can be dropped. Both clients learn
        // of the slot when they join.
        hub.store.setSlot(QStringLiteral("Ann~1"), ann);
        SharedObject *a = hub.add(1, amf3);
        SharedObject *b = hub.add(2, amf3);
        // The spies exist before the joins, so the join is sync 1 and the first write is sync 2 in
        // the counts below.
        QSignalSpy syncA(a, &SharedObject::sync);
        QSignalSpy syncB(b, &SharedObject::sync);
        a->join();
        b->join();
        QTRY_VERIFY(a->isConnected() && b->isConnected());
        QCOMPARE(lastSync(syncA),
                 (QList<Change>{{QStringLiteral("clear"), {}, {}, false},
                                {QStringLiteral("change"), QStringLiteral("Ann~1"), {}, false}}));
        QCOMPARE(a->property(QStringLiteral("Ann~1"))["role"], AmfValue("coordinator"));
        // AMF0 has a single number type, a double, so only AMF3 can bring the 1 back as an
        // integer.
        if (amf3)
            QVERIFY(a->property(QStringLiteral("Ann~1"))["seqNum"].isInteger());

        // a writer gets "success", everyone else "change" with the old value
        const AmfValue seen = b->property(QStringLiteral("Ann~1"));
        QCOMPARE(seen["role"], AmfValue("coordinator"));
        // The old value had to be copied before this write, because the change replaces what b
        // holds.
        a->setProperty(QStringLiteral("Ann~1"), AmfValue("x"));
        QTRY_COMPARE(syncB.size(), 2);
        QCOMPARE(lastSync(syncB),
                 (QList<Change>{{QStringLiteral("change"), QStringLiteral("Ann~1"), seen, true}}));
        QTRY_COMPARE(syncA.size(), 2);
        QCOMPARE(lastSync(syncA),
                 (QList<Change>{{QStringLiteral("success"), QStringLiteral("Ann~1"), {}, false}}));

        // a server-side delete reaches both as "delete" with the old value
        hub.deliver(hub.store.removeSlot(QStringLiteral("Ann~1")), amf3);
        // No wait is needed: the delete was delivered directly and not through the queue.
        QCOMPARE(lastSync(syncB),
                 (QList<Change>{{QStringLiteral("delete"), QStringLiteral("Ann~1"), AmfValue("x"), true}}));
        QVERIFY(!b->hasProperty(QStringLiteral("Ann~1")));
        QCOMPARE(a->version(), hub.store.version());
    }

    // The filter refuses client writes only: the server's own setSlot below still stores its
    // value, which the client must return to.
    void refusedWriteIsRejected()
    {
        Hub hub;
        hub.store.setWriteFilter([](auto, const QString &, const AmfValue &) { return false; });
        hub.store.setSlot(QStringLiteral("k"), AmfValue("server"));
        SharedObject *a = hub.add(1, true);
        QSignalSpy sync(a, &SharedObject::sync);
        a->join();
        QTRY_VERIFY(a->isConnected());
        a->setProperty(QStringLiteral("k"), AmfValue("mine"));
        // The event loop does not turn between the two writes, and both refusals are expected in
        // one sync: the join is sync 1, this pair sync 2.
        a->setProperty(QStringLiteral("new"), AmfValue("mine"));
        QCOMPARE(a->property(QStringLiteral("k")), AmfValue("mine")); // local at once
        QTRY_COMPARE(sync.size(), 2);
        QCOMPARE(lastSync(sync),
                 (QList<Change>{{QStringLiteral("reject"), QStringLiteral("k"), {}, false},
                                {QStringLiteral("reject"), QStringLiteral("new"), {}, false}}));
        // A refused write is undone: an existing slot goes back to the server's value, and one the
        // server never had disappears.
        QCOMPARE(a->property(QStringLiteral("k")), AmfValue("server"));
        QVERIFY(!a->hasProperty(QStringLiteral("new")));
    }

    void messagesReachEveryMember()
    {
        Hub hub;
        SharedObject *a = hub.add(1, false);
        SharedObject *b = hub.add(2, false);
        a->join();
        b->join();
        QTRY_VERIFY(a->isConnected() && b->isConnected());
        QSignalSpy gotA(a, &SharedObject::messageReceived);
        QSignalSpy gotB(b, &SharedObject::messageReceived);
        a->send(QStringLiteral("raiseHand"), {AmfValue("Ann~1"), AmfValue(true)});
        // The sender gets its own message back through the store too, so both spies are checked.
        QTRY_COMPARE(gotB.size(), 1);
        QTRY_COMPARE(gotA.size(), 1);
        QCOMPARE(gotB[0][0].toString(), QStringLiteral("raiseHand"));
        QCOMPARE(gotB[0][1].value<QList<AmfValue>>(), (QList<AmfValue>{AmfValue("Ann~1"), AmfValue(true)}));
    }

    void updateRateBatchesChanges()
    {
        Hub hub;
        SharedObject *a = hub.add(1, false);
        a->setFps(4); // one flush per 250 ms
        a->join();
        QTRY_VERIFY(a->isConnected());
        // Taken after the join, so the join traffic does not count towards the batches.
        const int before = hub.messagesFromClients;
        QElapsedTimer clock;
        clock.start();
        // 20 rounds of at least 25 ms take 500 ms or more, which is about two flush periods of 250
        // ms.
        for (int i = 0; i < 20; ++i) {
            a->setProperty(QStringLiteral("n"), AmfValue(double(i)));
            QTest::qWait(25);
        }
        // The last value, 19, may still be waiting for a flush when the loop ends. Counting before
        // it arrives could miss that message.
        QTRY_COMPARE(hub.store.slot(QStringLiteral("n")), AmfValue(19.0));
        const int sent = hub.messagesFromClients - before;
        // 500 ms of changes at 4 per second: a handful of messages, far fewer than 20 changes
        QVERIFY2(sent >= 2 && sent <= 5, qPrintable(QString::number(sent)));
    }

    void closeStopsTraffic()
    {
        Hub hub;
        SharedObject *a = hub.add(1, false);
        a->join();
        QTRY_VERIFY(a->isConnected());
        a->close();
        QTRY_VERIFY(hub.store.isEmpty());
        a->setProperty(QStringLiteral("k"), AmfValue(1.0));
        // Gives a wrongly sent message time to pass through the queue. Without this wait the check
        // below would hold even if one had been sent.
        QTest::qWait(20);
        QVERIFY(!hub.store.hasSlot(QStringLiteral("k")));
    }
};

// Provides the core application whose event loop the queued calls and the waits rely on, with no
// display needed.
QTEST_GUILESS_MAIN(TestSharedObjectSync)
#include "tst_sharedobjectsync.moc"
