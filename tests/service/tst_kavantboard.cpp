// The classroom's whiteboard as the service serves it: sIDs and depths, the replies of "p",
// "ps" and "gp", what each operation writes into the page and pages objects, undo and redo over
// the room's history, and the objects written by the server alone.
#include "LocalService.h"
#include "MediaPeer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using rtmp::AmfValue;

namespace {

// Builds the list that "p" and "u" take: one object per pair, the index as text under "i" and the
// value under "v", so {0, 10} becomes i "0", v 10. The order given is kept.
AmfValue entries(const QList<QPair<int, AmfValue>> &values)
{
    QList<AmfValue> items;
    for (const auto &v : values)
        items.append(AmfValue::object(
            {{QStringLiteral("i"), QString::number(v.first)}, {QStringLiteral("v"), v.second}}));
    return AmfValue::strictArray(items);
}

AmfValue rect(int x)
{
    // Each index becomes a key suffix on the page. Only index 0 varies, so a test can tell its
    // shapes apart. The others are relied on by number: 5 at index 1 turns into 3 after a move by
    // -2, 999 at index 2 has to be dropped, and the empty value at index 8 has to leave no key.
    return entries({{0, x}, {1, 5}, {2, 999}, {3, 10}, {4, 10}, {5, 1}, {6, 0}, {7, -1}, {8, AmfValue()}});
}

} // namespace

// One service and one host connection serve all the tests, so the room's board outlives each of
// them. init() empties it first; without that, the depths and page counts expected below would
// depend on the order of the tests.
class TestKavantBoard : public QObject
{
    Q_OBJECT

    LocalService m_service;
    MediaClient m_host;
    // The same name stands written out in op()'s call prefix and in the shared object "wb.b.p0",
    // so all three have to change together.
    const QString m_board = QStringLiteral("b");

    // Calls the board operation and waits for its answer.
    AmfValue op(const QString &name, const QList<AmfValue> &args, bool *ok = nullptr)
    {
        bool done = false;
        rtmp::CallResult result;
        m_host.nc.call(
            QStringLiteral("wb.b.") + name,
            [&](const rtmp::CallResult &r) {
                result = r;
                done = true;
            },
            args);
        QElapsedTimer t;
        t.start();
        // The answer comes in through the event loop, so the wait has to keep it running; a plain
        // sleep would hold the callback back until the time was up.
        while (!done && t.elapsed() < 5000)
            QTest::qWait(5);
        // False both for an error answer and for none within five seconds. Callers that pass no
        // flag judge the operation by the page it leaves.
        if (ok)
            *ok = done && result.ok;
        return result.value;
    }
    // Asks the service itself over its test control, not the client's copy, so the checks see what
    // the server holds. A reply without "state" gives an empty object.
    QJsonObject state()
    {
        return m_service
            .mediaControl(QStringLiteral("board"), {{"room", "room5001_5001"}, {"board", m_board}})
            .value(QStringLiteral("state"))
            .toObject();
    }
    // Follows the room's current page and is fetched anew on each call, so a copy taken before an
    // operation has to be read again after it.
    QJsonObject page() { return state().value(QStringLiteral("page")).toObject(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        rtmp::AmfMembers record = classConnectRecord(QStringLiteral("5001"), QStringLiteral("Tom~30001"),
                                                     QStringLiteral("coordinator"));
        // The room in this address has to be the one state() asks about, or the operations and the
        // checks would look at different boards.
        m_host.open("rtmp://" + m_service.mediaHost() + "/kavant/room5001_5001", {AmfValue::object(record)});
        QCOMPARE(m_host.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
    }
    void init() { op(QStringLiteral("cp"), {}); }

    void createAndPaste();
    void updatesMovesAndOrder();
    void pagesAndSettings();
    void undoAndRedo();
    void objectsAreTheServers();
    void malformedCallsWriteNothing_data();
    void malformedCallsWriteNothing();
};

void TestKavantBoard::createAndPaste()
{
    bool ok = false;
    const AmfValue a = op(QStringLiteral("p"), {AmfValue("2"), rect(1)}, &ok);
    QVERIFY(ok);
    QVERIFY(a.isString());
    // Attribute keys are the sID, a dot and the index, so a dot inside an sID would make a shape's
    // own key look like an attribute.
    QVERIFY(!a.toString().contains(QLatin1Char('.')));
    const AmfValue b = op(QStringLiteral("p"), {AmfValue("2"), rect(2)});
    QVERIFY(a.toString() != b.toString());
    QJsonObject p = page();
    // The tool goes in as the text "2" and is stored as a number under the bare sID.
    QCOMPARE(p.value(a.toString()).toDouble(), 2.0);
    QCOMPARE(p.value(a.toString() + ".0").toDouble(), 1.0);
    // The depth is the server's (the client's 999 is dropped); an absent value writes nothing.
    QCOMPARE(p.value(a.toString() + ".2").toDouble(), 0.0);
    // Depths count up from 0 on the page: these two shapes hold 0 and 1, so the pasted ones below
    // get 2 and 3, whatever their own index 2 says (50 here).
    QCOMPARE(p.value(b.toString() + ".2").toDouble(), 1.0);
    QVERIFY(!p.contains(a.toString() + ".8"));
    // A paste answers the new sIDs in entry order, each on top.
    const AmfValue d =
        AmfValue::object({{QStringLiteral("0"), 7}, {QStringLiteral("1"), 8}, {QStringLiteral("2"), 50}});
    const AmfValue ids =
        op(QStringLiteral("ps"),
           {AmfValue::strictArray({AmfValue::object({{QStringLiteral("i"), 3}, {QStringLiteral("d"), d}}),
                                   AmfValue::object({{QStringLiteral("i"), 2}, {QStringLiteral("d"), d}})})});
    QCOMPARE(ids.itemCount(), 2);
    p = page();
    QCOMPARE(p.value(ids.at(0).toString()).toDouble(), 3.0);
    QCOMPARE(p.value(ids.at(0).toString() + ".2").toDouble(), 2.0);
    QCOMPARE(p.value(ids.at(1).toString() + ".2").toDouble(), 3.0);
    QCOMPARE(p.value(ids.at(1).toString() + ".1").toDouble(), 8.0);
}

void TestKavantBoard::updatesMovesAndOrder()
{
    const QString a = op(QStringLiteral("p"), {AmfValue("2"), rect(10)}).toString();
    const QString b = op(QStringLiteral("p"), {AmfValue("2"), rect(20)}).toString();
    const QString c = op(QStringLiteral("p"), {AmfValue("2"), rect(30)}).toString();
    op(QStringLiteral("u"), {a, entries({{3, 77}, {2, 40}})});
    // The offsets are added to indexes 0 and 1 of the listed shapes only: 10 + 5 = 15, 20 + 5 = 25
    // and 5 - 2 = 3, while c keeps its 30.
    op(QStringLiteral("bm"), {AmfValue::strictArray({a, b}), AmfValue(5.0), AmfValue(-2.0)});
    QJsonObject p = page();
    QCOMPARE(p.value(a + ".3").toDouble(), 77.0);
    QCOMPARE(p.value(a + ".2").toDouble(), 0.0); // "u" never writes the depth
    QCOMPARE(p.value(a + ".0").toDouble(), 15.0);
    QCOMPARE(p.value(b + ".0").toDouble(), 25.0);
    QCOMPARE(p.value(b + ".1").toDouble(), 3.0);
    QCOMPARE(p.value(c + ".0").toDouble(), 30.0);
    // New top depths in list order.
    op(QStringLiteral("br"), {AmfValue::strictArray({b, a})});
    p = page();
    // Depths 0, 1 and 2 were taken, so b, first in the list, gets 3 and a gets 4. Raising c next
    // gives 5: the depths left behind are not used again.
    QCOMPARE(p.value(b + ".2").toDouble(), 3.0);
    QCOMPARE(p.value(a + ".2").toDouble(), 4.0);
    op(QStringLiteral("r"), {c});
    QCOMPARE(page().value(c + ".2").toDouble(), 5.0);
    op(QStringLiteral("d"), {a});
    op(QStringLiteral("bd"), {AmfValue::strictArray({b})});
    p = page();
    // Matches the sID alone or followed by a dot, so that another shape whose sID merely starts
    // with the same characters is not counted as a leftover.
    QCOMPARE(p.keys().filter(QRegularExpression(QStringLiteral("^(") + a + "|" + b + ")(\\.|$)")).size(), 0);
    QVERIFY(p.contains(c));
}

void TestKavantBoard::pagesAndSettings()
{
    QJsonObject s = state();
    QCOMPARE(s.value("l").toInt(), 1);
    QCOMPARE(s.value("c").toInt(), 0);
    op(QStringLiteral("p"), {AmfValue("2"), rect(1)});
    // "s" with the page count adds a page and makes it the room's.
    op(QStringLiteral("s"), {AmfValue(1)});
    s = state();
    QCOMPARE(s.value("l").toInt(), 2);
    QCOMPARE(s.value("c").toInt(), 1);
    // The shape drawn above stays on page 0; the room now looks at page 1, which has nothing on
    // it.
    QVERIFY(s.value("page").toObject().isEmpty());
    QCOMPARE(op(QStringLiteral("gp"), {}).toInt(), 1);
    op(QStringLiteral("s"), {AmfValue(7)}); // beyond the count: nothing
    QCOMPARE(state().value("c").toInt(), 1);
    // Unlike an index beyond the count, a negative one is not ignored: -3 takes the room to page
    // 0.
    op(QStringLiteral("s"), {AmfValue(-3)});
    QCOMPARE(state().value("c").toInt(), 0);
    op(QStringLiteral("cnp"), {AmfValue::object({{QStringLiteral("bg"), 3}})});
    // Page -1 stands for the page the room is on. "cnp" added the third page without moving the
    // room, so the zoom lands in "s0" and not in "s2".
    op(QStringLiteral("sps"), {AmfValue(-1), AmfValue("zoom"), AmfValue(2)});
    s = state();
    QCOMPARE(s.value("l").toInt(), 3);
    QCOMPARE(s.value("pages").toObject().value("s2").toObject().value("bg").toInt(), 3);
    QCOMPARE(s.value("pages").toObject().value("s0").toObject().value("zoom").toInt(), 2);
    // "cpa" clears a page, "c" the room's page, "cp" leaves one empty page.
    QVERIFY(!page().isEmpty());
    op(QStringLiteral("cpa"), {AmfValue(0)});
    QVERIFY(page().isEmpty());
    op(QStringLiteral("cp"), {});
    s = state();
    QCOMPARE(s.value("l").toInt(), 1);
    // The page settings go as well: the zoom written to "s0" above must not turn up on the fresh
    // page.
    QVERIFY(s.value("pages").toObject().value("s0").isUndefined());
}

void TestKavantBoard::undoAndRedo()
{
    const QString a = op(QStringLiteral("p"), {AmfValue("2"), rect(10)}).toString();
    op(QStringLiteral("u"), {a, entries({{0, 99}})});
    // The history holds "p" and then "u". The first undo takes x from 99 back to 10, the second
    // removes the shape, and the two redos replay them in the original order.
    op(QStringLiteral("ud"), {});
    QCOMPARE(page().value(a + ".0").toDouble(), 10.0);
    op(QStringLiteral("ud"), {});
    QVERIFY(page().isEmpty());
    op(QStringLiteral("rd"), {});
    QCOMPARE(page().value(a + ".0").toDouble(), 10.0);
    op(QStringLiteral("rd"), {});
    QCOMPARE(page().value(a + ".0").toDouble(), 99.0);
    op(QStringLiteral("c"), {});
    QVERIFY(page().isEmpty());
    // Clearing is a step of its own in the history, so one undo brings the shape back as it last
    // was, with 99 and not 10.
    op(QStringLiteral("ud"), {});
    QCOMPARE(page().value(a + ".0").toDouble(), 99.0);
}

void TestKavantBoard::objectsAreTheServers()
{
    const QString a = op(QStringLiteral("p"), {AmfValue("2"), rect(10)}).toString();
    JoinedObject so(QStringLiteral("wb.b.p0"));
    QVERIFY(so.so.connectTo(&m_host.nc));
    QTRY_VERIFY(so.so.hasProperty(a));
    so.so.setProperty(a + QStringLiteral(".0"), AmfValue(555));
    so.so.setProperty(QStringLiteral("x"), AmfValue(1));
    // A dropped write gives no sign to wait for. The pause lets both writes reach the server;
    // without it the checks could pass just because nothing had arrived yet.
    QTest::qWait(200);
    QCOMPARE(page().value(a + ".0").toDouble(), 10.0);
    QVERIFY(!page().contains("x"));
    // Every change goes to every member, the sender included.
    op(QStringLiteral("u"), {a, entries({{0, 42}})});
    QTRY_COMPARE(so.so.property(a + QStringLiteral(".0")).toInt(), 42);
}

void TestKavantBoard::malformedCallsWriteNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("args"); // JSON
    QTest::newRow("unknown tool") << "p"
                                  << "[\"12\", []]";
    QTest::newRow("tool id not a number") << "p"
                                          << "[\"x\", []]";
    QTest::newRow("entries not a list") << "p"
                                        << "[\"2\", 5]";
    // Taken as it is, this index would form a key with two dots, the sID followed by ".0.1".
    QTest::newRow("index with a dot") << "u"
                                      << "[\"1\", [{\"i\": \"0.1\", \"v\": 3}]]";
    // This has the form of an attribute key, not of a shape's sID.
    QTest::newRow("sID with a dot") << "d"
                                    << "[\"1.0\"]";
    QTest::newRow("unknown operation") << "zz"
                                       << "[]";
}

void TestKavantBoard::malformedCallsWriteNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, args);
    // The page needs something on it beforehand, so that a stray delete would show in the
    // comparison as well as a stray write.
    const QString a = op(QStringLiteral("p"), {AmfValue("2"), rect(10)}).toString();
    QVERIFY(!a.isEmpty());
    const QJsonObject before = page();
    QList<AmfValue> list;
    // Turns the row's JSON into AMF arguments: texts, numbers and lists of objects whose members
    // are texts or numbers. Other kinds are left out without a word, so a new row that needs one
    // needs a branch here.
    const QJsonArray json = QJsonDocument::fromJson(args.toUtf8()).array();
    for (const QJsonValue &v : json) {
        if (v.isString())
            list.append(AmfValue(v.toString()));
        else if (v.isDouble())
            list.append(AmfValue(v.toDouble()));
        else if (v.isArray()) {
            QList<AmfValue> items;
            for (const QJsonValue &e : v.toArray()) {
                rtmp::AmfMembers m;
                const QJsonObject o = e.toObject();
                for (auto it = o.begin(); it != o.end(); ++it)
                    m.append({it.key(), it.value().isString() ? AmfValue(it.value().toString())
                                                              : AmfValue(it.value().toDouble())});
                items.append(AmfValue::object(m));
            }
            list.append(AmfValue::strictArray(items));
        }
    }
    // op() returns once the call is answered, with an error or not, so the page read next already
    // shows whatever the call did.
    op(name, list);
    QCOMPARE(page(), before);
}

// The guiless main makes a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestKavantBoard)
#include "tst_kavantboard.moc"
