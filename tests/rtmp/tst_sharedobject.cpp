/*
 * Checks the shared object code in two layers: the message format on the wire, and the server's
 * copy of the data that members join and change. The format tests encode and decode in both AMF
 * forms, compare against bytes written by hand, and feed in broken payloads that must be refused
 * with an error. The server tests need no network: each request is passed to the object as a
 * message from a numbered member, and the object returns the deliveries it wants sent. Comparing
 * those per member shows who learns what, while the version number decides whether a write was
 * based on current data.
 */
#include "rtmp/ServerSharedObject.h"
#include "rtmp/SharedObjectMessage.h"

#include <QTest>

using rtmp::AmfValue;
using rtmp::ServerSharedObject;
using rtmp::SharedObjectEvent;
using rtmp::SharedObjectMessage;
using Ev = SharedObjectEvent;

// Lets a whole message be a column of test data in roundTrip_data(). The macro has to stand at
// global scope, outside any namespace.
Q_DECLARE_METATYPE(rtmp::SharedObjectMessage)

namespace {
// Version 0 stands for a request that names no version. Such a write is not checked for being out
// of date.
SharedObjectMessage message(const QList<Ev> &events, quint32 version = 0)
{
    SharedObjectMessage m;
    m.name = QStringLiteral("users_so");
    m.version = version;
    m.events = events;
    return m;
}

// Joins the events of all deliveries to one member, in order. The tests thus fix what a member is
// told and in which order, but not how it is spread over messages. An empty list means that the
// member was told nothing.
QList<Ev> eventsFor(const QList<ServerSharedObject::Delivery> &out, ServerSharedObject::MemberId member)
{
    QList<Ev> events;
    for (const auto &d : out) {
        if (d.member == member)
            events += d.message.events;
    }
    return events;
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
} // namespace

class TestSharedObject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<SharedObjectMessage>("msg");
        // Covers text, a number, a boolean and a number too large for 32 bits, all within one slot
        // value.
        const AmfValue slot = AmfValue::object({{"id", "7"},
                                                {"role", "student"},
                                                {"classType", 2.0},
                                                {"liveDelay", false},
                                                {"connectTime", 1.7e12}});
        QTest::newRow("initial sync")
            << message({{Ev::UseSuccess, {}, {}, {}},
                        {Ev::Clear, {}, {}, {}},
                        {Ev::Change, QStringLiteral("Ann~3"), slot, {}},
                        {Ev::Change, QStringLiteral("\u5f20~1"), AmfValue("x"), {}}},
                       4);
        QTest::newRow("requests") << message({{Ev::Use, {}, {}, {}},
                                              {Ev::RequestChange, QStringLiteral("k"), AmfValue(1.5), {}},
                                              {Ev::RequestRemove, QStringLiteral("gone"), {}, {}},
                                              {Ev::Release, {}, {}, {}}});
        // A message carries its arguments in the fourth field and leaves the value empty. Null and
        // a nested array are included because they must survive as arguments too.
        QTest::newRow("message") << message(
            {{Ev::SendMessage,
              QStringLiteral("raise"),
              {},
              {AmfValue("Ann"), AmfValue(nullptr), AmfValue::strictArray({1.0, 2.0})}}});
        QTest::newRow("answers") << message(
            {{Ev::Success, QStringLiteral("k"), {}, {}},
             {Ev::Remove, QStringLiteral("j"), {}, {}},
             {Ev::Status, QStringLiteral("SharedObject.BadPersistence"), AmfValue("error"), {}}});
    }
    void roundTrip()
    {
        QFETCH(SharedObjectMessage, msg);
        // Each row goes through both forms, since the same content has to come back whichever one
        // the connection uses.
        for (bool amf3 : {false, true}) {
            SharedObjectMessage back;
            QString error;
            QVERIFY2(SharedObjectMessage::decode(msg.encode(amf3), amf3, &back, &error), qPrintable(error));
            QCOMPARE(back, msg);
        }
    }

    void wireLayout()
    {
        // name, version, flags (2 = persistent), reserved, then type + length + body per event
        SharedObjectMessage m = message({{Ev::Change, QStringLiteral("a"), AmfValue(true), {}},
                                         {Ev::Success, QStringLiteral("b"), {}, {}}},
                                        3);
        m.name = QStringLiteral("so");
        m.persistent = true;
        // Read in order: length 2 and "so", version 3, flags 2, reserved 0. The change event (04)
        // has a body of 5 bytes: 2 for the key length, 1 for "a", 2 for the boolean. The success
        // event (05) has 3: the key length and "b".
        const QByteArray amf0 = hex("0002736f"
                                    "00000003"
                                    "00000002"
                                    "00000000"
                                    "04"
                                    "00000005"
                                    "000161"
                                    "0101"
                                    "05"
                                    "00000003"
                                    "000162");
        QCOMPARE(m.encode(false).toHex(), amf0.toHex());
        // The AMF3 form puts a format byte 0 in front, and simple values stay in AMF0, so the rest
        // is byte for byte the same.
        QCOMPARE(m.encode(true).toHex(), QByteArray(hex("00") + amf0).toHex());
        // An object in the AMF3 form travels behind the switch marker.
        SharedObjectMessage o =
            message({{Ev::Change, QStringLiteral("a"), AmfValue::object({{"x", 1}}), {}}});
        o.name = QStringLiteral("so");
        // After the key "a" comes 11, which switches to AMF3, and then 0a, the AMF3 marker for an
        // object.
        QVERIFY(o.encode(true).contains(hex("000161110a")));
    }

    void rawAmf3Values()
    {
        // Format byte 3: values are AMF3 without the switch marker.
        const QByteArray payload = hex("03"
                                       "0002736f"
                                       "00000001"
                                       "00000000"
                                       "00000000"
                                       "04"
                                       "00000005"
                                       "000161"
                                       "0403"
                                       "02"
                                       "00000000");
        SharedObjectMessage m;
        QString error;
        QVERIFY2(SharedObjectMessage::decode(payload, true, &m, &error), qPrintable(error));
        // The second event has a length of 0 and still counts as an event.
        QCOMPARE(m.events.size(), 2);
        QCOMPARE(m.events[0].value, AmfValue(3));
        QCOMPARE(m.events[1].type, Ev::Type(2));
    }

    void hostile_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("amf3");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("empty amf3") << QByteArray() << true;
        // The layouts tested above use 0 and 3 as the format byte, and 7 must be refused although
        // a well-formed header follows.
        QTest::newRow("bad format byte") << hex("07"
                                                "0002736f000000000000000000000000")
                                         << true;
        // The length claims 255 bytes of name while 2 are left.
        QTest::newRow("name beyond end") << hex("00ff736f") << false;
        // The name is complete, but 3 of the 12 bytes for version, flags and reserved are there.
        QTest::newRow("header cut") << hex("0002736f000000") << false;
        QTest::newRow("no name") << hex("0000"
                                        "00000000"
                                        "00000000"
                                        "00000000")
                                 << false;
        // The claimed length is the largest signed 32-bit number, with one byte left. Adding it to
        // a 32-bit position would overflow, so it has to be compared with what remains.
        QTest::newRow("event length beyond end") << hex("0002736f000000000000000000000000"
                                                        "04"
                                                        "7fffffff"
                                                        "00")
                                                 << false;
        QTest::newRow("event header cut") << hex("0002736f000000000000000000000000"
                                                 "04"
                                                 "0000")
                                          << false;
        // The event length of 4 is honest, but the body ends right after the marker for a string,
        // before that string's length.
        QTest::newRow("change value cut") << hex("0002736f000000000000000000000000"
                                                 "04"
                                                 "00000004"
                                                 "00016102")
                                          << false;
        QTest::newRow("change without key") << hex("0002736f000000000000000000000000"
                                                   "04"
                                                   "00000000")
                                            << false;
        // The body holds a boolean where the name of the handler should be, so the type is wrong
        // rather than the length.
        QTest::newRow("message without handler") << hex("0002736f000000000000000000000000"
                                                        "06"
                                                        "00000002"
                                                        "0101")
                                                 << false;
    }
    void hostile()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, amf3);
        SharedObjectMessage m;
        QString error;
        QVERIFY(!SharedObjectMessage::decode(payload, amf3, &m, &error));
        // A refusal has to give a reason as well, since callers print the error text.
        QVERIFY(!error.isEmpty());
    }

    void unknownEventSkipped()
    {
        // Type 2a is not known, but its length of 2 tells how far to skip. The event behind it
        // must still be read correctly, and the unknown one leaves no trace in the list.
        const QByteArray payload = hex("0002736f000000000000000000000000"
                                       "2a"
                                       "00000002"
                                       "abcd"
                                       "05"
                                       "00000003"
                                       "000162");
        SharedObjectMessage m;
        QString error;
        QVERIFY(SharedObjectMessage::decode(payload, false, &m, &error));
        QCOMPARE(m.events, (QList<Ev>{{Ev::Success, QStringLiteral("b"), {}, {}}}));
    }

    void joinGetsWholeState()
    {
        ServerSharedObject so(QStringLiteral("users_so"));
        // Three writes make version 3, although just two slots exist: the second write to "a"
        // replaces the value and counts again.
        so.setSlot(QStringLiteral("a"), 1);
        so.setSlot(QStringLiteral("b"), 2);
        so.setSlot(QStringLiteral("a"), 3);
        const auto out = so.join(1);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].message.version, 3u);
        // Clear comes before the changes so that a client that joins again drops its old copy
        // first. Each slot appears once, with its latest value.
        QCOMPARE(out[0].message.events, (QList<Ev>{{Ev::UseSuccess, {}, {}, {}},
                                                   {Ev::Clear, {}, {}, {}},
                                                   {Ev::Change, QStringLiteral("a"), AmfValue(3), {}},
                                                   {Ev::Change, QStringLiteral("b"), AmfValue(2), {}}}));
    }

    void writes_data()
    {
        QTest::addColumn<quint32>("requestVersion");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("current version") << 2u << true << true;
        QTest::newRow("no version") << 0u << true << true;
        // The object is at version 2 when the request arrives, so a write based on version 1 has
        // missed a change.
        QTest::newRow("stale version") << 1u << true << false;
        QTest::newRow("refused by the application") << 2u << false << false;
    }
    void writes()
    {
        QFETCH(quint32, requestVersion);
        QFETCH(bool, allowed);
        QFETCH(bool, accepted);
        ServerSharedObject so(QStringLiteral("users_so"));
        // The filter covers requests from members. In the refused row it returns false from the
        // start, yet the two setSlot() calls below still take effect.
        so.setWriteFilter([allowed](auto, const QString &, const AmfValue &) { return allowed; });
        so.join(1);
        so.join(2);
        so.setSlot(QStringLiteral("k"), AmfValue("older"));
        so.setSlot(QStringLiteral("k"), AmfValue("old")); // version 2
        const auto out = so.handle(
            1, message({{Ev::RequestChange, QStringLiteral("k"), AmfValue("new"), {}}}, requestVersion));
        if (accepted) {
            QCOMPARE(so.slot(QStringLiteral("k")), AmfValue("new"));
            QCOMPARE(so.version(), 3u);
            // The writer already has the new value and gets just a confirmation, while the other
            // member gets the value itself.
            QCOMPARE(eventsFor(out, 1), (QList<Ev>{{Ev::Success, QStringLiteral("k"), {}, {}}}));
            QCOMPARE(eventsFor(out, 2), (QList<Ev>{{Ev::Change, QStringLiteral("k"), AmfValue("new"), {}}}));
        } else {
            QCOMPARE(so.slot(QStringLiteral("k")), AmfValue("old"));
            // The writer may already show its own value, so a refusal sends it the current one to
            // put its copy right. The other member saw nothing change and is told nothing.
            QCOMPARE(eventsFor(out, 1), (QList<Ev>{{Ev::Change, QStringLiteral("k"), AmfValue("old"), {}}}));
            QVERIFY(eventsFor(out, 2).isEmpty());
        }
    }

    void firstWriterWins()
    {
        ServerSharedObject so(QStringLiteral("so"));
        so.join(1);
        so.join(2);
        so.setSlot(QStringLiteral("k"), 0); // both have seen version 1
        // This write moves the object from version 1 to 2. The next request still names version 1,
        // so it is stale and its sender gets back the value 1 that the first writer set.
        so.handle(1, message({{Ev::RequestChange, QStringLiteral("k"), AmfValue(1), {}}}, 1));
        const auto out =
            so.handle(2, message({{Ev::RequestChange, QStringLiteral("k"), AmfValue(2), {}}}, 1));
        QCOMPARE(so.slot(QStringLiteral("k")), AmfValue(1));
        QCOMPARE(eventsFor(out, 2), (QList<Ev>{{Ev::Change, QStringLiteral("k"), AmfValue(1), {}}}));
    }

    void deletesAndMessages()
    {
        ServerSharedObject so(QStringLiteral("so"));
        so.join(1);
        so.join(2);
        so.setSlot(QStringLiteral("k"), 5);
        // Both events travel in one message and are handled in order. The member that asked for
        // the removal gets Success and the other gets Remove, while the broadcast goes to
        // everyone, its sender included.
        auto out = so.handle(1, message({{Ev::RequestRemove, QStringLiteral("k"), {}, {}},
                                         {Ev::SendMessage, QStringLiteral("hello"), {}, {AmfValue(9)}}}));
        QVERIFY(!so.hasSlot(QStringLiteral("k")));
        const Ev msg{Ev::SendMessage, QStringLiteral("hello"), {}, {AmfValue(9)}};
        QCOMPARE(eventsFor(out, 1), (QList<Ev>{{Ev::Success, QStringLiteral("k"), {}, {}}, msg}));
        QCOMPARE(eventsFor(out, 2), (QList<Ev>{{Ev::Remove, QStringLiteral("k"), {}, {}}, msg}));
        QVERIFY(so.removeSlot(QStringLiteral("k")).isEmpty()); // already gone: nothing to tell
    }

    void outsidersAndLimits()
    {
        ServerSharedObject so(QStringLiteral("so"));
        so.join(1);
        // a connection that never joined cannot write or broadcast
        QVERIFY(so.handle(9, message({{Ev::RequestChange, QStringLiteral("k"), AmfValue(1), {}},
                                      {Ev::SendMessage, QStringLiteral("x"), {}, {}}}))
                    .isEmpty());
        QVERIFY(!so.hasSlot(QStringLiteral("k")));
        so.setMaxSlots(2);
        so.handle(1, message({{Ev::RequestChange, QStringLiteral("a"), AmfValue(1), {}},
                              {Ev::RequestChange, QStringLiteral("b"), AmfValue(1), {}}}));
        // Both slots are taken, so "c" is refused. It has no current value to send back, so the
        // writer is told to remove it. Overwriting "a" needs no new slot and is accepted in the
        // same message.
        const auto out = so.handle(1, message({{Ev::RequestChange, QStringLiteral("c"), AmfValue(1), {}},
                                               {Ev::RequestChange, QStringLiteral("a"), AmfValue(2), {}}}));
        QCOMPARE(so.slotNames(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(eventsFor(out, 1), (QList<Ev>{{Ev::Remove, QStringLiteral("c"), {}, {}},
                                               {Ev::Success, QStringLiteral("a"), {}, {}}}));
        // Member 1 is the last one left, so its release has to leave the object empty.
        so.handle(1, message({{Ev::Release, {}, {}, {}}}));
        QVERIFY(so.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSharedObject)
#include "tst_sharedobject.moc"
