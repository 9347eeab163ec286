// Two boards on two real classroom connections of the local service, driven by a seeded script
// of edits from both sides while the service holds, coalesces and resyncs its deliveries: at
// each quiescence both shape tables equal the server's slots and each other.
#include "LocalService.h"
#include "MediaPeer.h"

#include "features/whiteboard/board/BoardLink.h"
#include "features/whiteboard/board/OffscreenDisplay.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

using rtmp::AmfValue;

namespace {

const QString kSession = QStringLiteral("5001");
// Has to agree with address(): session 5001 gives the room room5001_5001, which serverState() also
// names in its request.
const QString kBoard = QStringLiteral("room5001_5001");

// Turns a client value into the JSON form the service reports its state in, so that slots() can be
// compared with the server's page directly. Arrays and objects are converted recursively; whatever
// matches no branch, undefined included, becomes null.
QJsonValue jsonOf(const AmfValue &v)
{
    if (v.isNumber())
        return v.toDouble();
    if (v.isBool())
        return v.toBool();
    if (v.isString())
        return v.toString();
    if (v.isArray()) {
        QJsonArray a;
        for (qsizetype i = 0; i < v.itemCount(); ++i)
            a.append(jsonOf(v.at(i)));
        return a;
    }
    if (v.isObject()) {
        QJsonObject o;
        for (qsizetype i = 0; i < v.memberCount(); ++i)
            o.insert(v.memberName(i), jsonOf(v.memberValue(i)));
        return o;
    }
    return QJsonValue();
}

// One member's board on its own classroom connection.
struct Member
{
    // The declaration order matters: the link points at client.nc, and the board at the link and
    // the display. Destruction runs the other way, so the board goes before the things it was
    // given.
    MediaClient client;
    std::unique_ptr<wb::NetBoardLink> link;
    wb::OffscreenDisplay display{QSizeF(800, 600)};
    wb::WhiteboardManager board;
    QString name;

    bool enter(const QString &address, const QString &userName, const QString &role)
    {
        name = userName;
        rtmp::AmfMembers record = classConnectRecord(kSession, userName, role);
        client.open(address, {AmfValue::object(record)});
        // The link is made only on an accepted connection; after a false return it is null and the
        // board is not connected, so the caller has to stop there.
        if (client.firstCode() != QLatin1String("NetConnection.Connect.Success"))
            return false;
        link = std::make_unique<wb::NetBoardLink>(&client.nc);
        // The drawing area is registered before connectAs, so the board has its display when the
        // first shapes arrive.
        board.registerDrawingArea(&display, 800, 600);
        board.connectAs(link.get(), kBoard);
        return true;
    }
    wb::ShapeManager *table() const { return board.getShapeManager(); }
    wb::ConnectionManager *cm() { return board.getConnectionManager(); }
    // Only shapes already drawn count. The script picks its targets here, so it does not edit a
    // shape that is in the table but not yet on the display.
    QList<wb::ShapeRef *> drawn() const
    {
        QList<wb::ShapeRef *> out;
        for (wb::ShapeRef *s : table()->getShapes()) {
            if (s->isDrawn)
                out.append(s);
        }
        return out;
    }
    // The table as the server would write it: slot name to value, and the display order.
    QJsonObject slots() const
    {
        // The method shares its name with a Qt keyword macro, so this file has to be built without
        // those macros; the test class says Q_SLOTS for the same reason.
        QJsonObject out;
        for (wb::ShapeRef *s : table()->getShapes()) {
            // A shape without a type has no slot of its own to compare, so it is left out whole.
            if (!s->shapeType)
                continue;
            out.insert(s->sID, double(*s->shapeType));
            const auto *props = s->_propertyArray;
            // A property's slot number is its index in the type's property array. A shape "7" of
            // type 2 with x 10 at index 0 gives "7": 2 and "7.0": 10. Unset properties are left
            // out, so a slot missing on the server must be undefined here too.
            for (int i = 0; props && i < props->size(); ++i) {
                const AmfValue v = s->propertyBag.getProperty(props->at(i).name);
                if (!v.isUndefined())
                    out.insert(s->sID + QLatin1Char('.') + QString::number(i), jsonOf(v));
            }
        }
        return out;
    }
    QStringList order() const
    {
        QStringList out;
        for (wb::ShapeRef *s : table()->displayOrder())
            out.append(s->sID);
        return out;
    }
};

// Derives the display order from the server's slots. Keys without a dot are the shapes, and slot 2
// of a shape is its depth: with "a.2" at 5 and "b.2" at 3 the result is b, a. Equal depths fall
// back to comparing the ids as strings, so "10" comes before "9"; a shape without slot 2 counts as
// depth 0.
QStringList orderOf(const QJsonObject &page)
{
    QList<QPair<double, QString>> byDepth;
    for (auto it = page.begin(); it != page.end(); ++it) {
        if (!it.key().contains(QLatin1Char('.')))
            byDepth.append({page.value(it.key() + QStringLiteral(".2")).toDouble(), it.key()});
    }
    std::sort(byDepth.begin(), byDepth.end());
    QStringList out;
    for (const auto &p : byDepth)
        out.append(p.second);
    return out;
}

// Compact JSON cut to 600 characters, to keep a failure message readable.
QString describe(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)).left(600);
}

} // namespace

// Runs both tests against one service process. A test opens its own two connections through
// Member, drives the boards, and asks the service over mediaControl for its stored state and for
// the calls it recorded. Everything runs in one thread, so the boards receive deliveries only
// while a test waits in the event loop.
class TestBoardConverge : public QObject
{
    Q_OBJECT

    LocalService m_service;
    QString address() const
    {
        return "rtmp://" + m_service.mediaHost() + "/kavant/room" + kSession + "_" + kSession;
    }
    // An answer without a state gives an empty object, which then reads as an empty page.
    QJsonObject serverState()
    {
        return m_service.mediaControl(QStringLiteral("board"), {{"room", "room5001_5001"}, {"board", kBoard}})
            .value(QStringLiteral("state"))
            .toObject();
    }
    // Waits until both boards show the server's page with the server's slots; false (with what
    // differs) after the bound.
    bool settle(Member &a, Member &b, QString *why)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            // Runs the event loop so that both connections can take in what the service sent;
            // without it neither board would change between two passes.
            QTest::qWait(30);
            const QJsonObject state = serverState();
            const QJsonObject page = state.value(QStringLiteral("page")).toObject();
            // A missing page number becomes -1 rather than 0, so that it does not pass for the
            // first page.
            const int c = state.value(QStringLiteral("c")).toInt(-1);
            const QStringList order = orderOf(page);
            QString diff;
            // The checks go from coarse to fine and stop at the first difference per member:
            // tables are comparable only on the same page, and the order only for equal tables. A
            // difference may just mean a delivery is still on its way, so it is kept as text and
            // the next pass starts afresh.
            for (Member *m : {&a, &b}) {
                if (m->board.getConnectionManager()->getSelectedPage() != c)
                    diff += m->name + QStringLiteral(" shows page ") +
                            QString::number(m->board.getConnectionManager()->getSelectedPage()) +
                            QStringLiteral(", the room ") + QString::number(c) + QLatin1Char('\n');
                else if (m->slots() != page)
                    diff += m->name + QStringLiteral(" table ") + describe(m->slots()) +
                            QStringLiteral("\nserver ") + describe(page) + QLatin1Char('\n');
                else if (m->order() != order)
                    diff += m->name + QStringLiteral(" order ") + m->order().join(QLatin1Char(',')) +
                            QStringLiteral(" server ") + order.join(QLatin1Char(',')) + QLatin1Char('\n');
            }
            if (diff.isEmpty())
                return true;
            // Tested after the comparison, so at least one full comparison is made, and *why
            // describes the last pass only.
            if (t.elapsed() > 8000) {
                *why = diff;
                return false;
            }
        }
    }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.errorString())); }
    // Runs before each test function and each data row. The tests count on a fresh room: one
    // expects an empty page and exactly one recorded call, and the seeded rows all use the same
    // room.
    void init() { m_service.resetMedia(); }

    void editWithoutTheRightIsRefused();
    void seededScriptConverges_data();
    void seededScriptConverges();
};

void TestBoardConverge::editWithoutTheRightIsRefused()
{
    Member host, student;
    QVERIFY(host.enter(address(), QStringLiteral("Tom~30001"), QStringLiteral("coordinator")));
    QVERIFY(student.enter(address(), QStringLiteral("Amy~30002"), QStringLiteral("student")));
    // The board has to be on the room's page before the edits are tried.
    QTRY_COMPARE(student.cm()->getSelectedPage(), 0);
    wb::PropertyBag bag;
    for (const auto &[k, v] : std::initializer_list<std::pair<const char *, int>>{{"x", 1},
                                                                                  {"y", 2},
                                                                                  {"width", 3},
                                                                                  {"height", 4},
                                                                                  {"lineSize", 1},
                                                                                  {"lineColor", 0},
                                                                                  {"fillColor", 0}})
        bag.setProperty(QString::fromLatin1(k), v);
    // Two kinds of edit are tried without the right: a new shape and a change of the room's page.
    student.cm()->createShape(QStringLiteral("2"), bag);
    student.board.getPageController()->setSelectedPage(1);
    // A refusal gives nothing to wait for on the boards, so the test waits for the recorded call
    // instead. Reading the state sooner would find an empty page whether or not the edits were
    // accepted.
    QTRY_VERIFY(!m_service.mediaControl("calls", {{"user", "Amy~30002"}, {"name", "wb." + kBoard + ".s"}})
                     .value("calls")
                     .toArray()
                     .isEmpty());
    // The service received both and wrote nothing.
    QCOMPARE(m_service.mediaControl("calls", {{"user", "Amy~30002"}, {"name", "wb." + kBoard + ".p"}})
                 .value("calls")
                 .toArray()
                 .size(),
             1);
    QJsonObject state = serverState();
    QVERIFY(state.value("page").toObject().isEmpty());
    QCOMPARE(state.value("l").toInt(), 1);
    // The host's edit goes through and reaches both.
    host.cm()->createShape(QStringLiteral("2"), bag);
    QTRY_COMPARE(student.drawn().size(), 1);
    QTRY_COMPARE(host.drawn().size(), 1);
    // Given the drawing right, the student may edit.
    host.client.nc.call(QStringLiteral("updateDrawFromClient"), {},
                        {AmfValue(QStringLiteral("Amy~30002")), AmfValue(QStringLiteral("1"))});
    // The grant and the student's next edit travel on two different connections, so nothing orders
    // them but this pause.
    QTest::qWait(100);
    student.cm()->createShape(QStringLiteral("2"), bag);
    // The host's own shape and the student's: the second one shows that the right took effect.
    QTRY_COMPARE(host.drawn().size(), 2);
}

// Each row is one seed. The same seed gives the same stream of random numbers, but the script also
// depends on which shapes have arrived when it picks one, so a rerun can take a different course.
void TestBoardConverge::seededScriptConverges_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << quint32(1);
    QTest::newRow("seed 29") << quint32(29);
    QTest::newRow("seed 4242") << quint32(4242);
    QTest::newRow("seed 77001") << quint32(77001);
    QTest::newRow("seed 314159") << quint32(314159);
}

// Plays 14 rounds of 10 steps, each step by one of the two members, and lets the boards settle
// after each round. A round runs with live deliveries or with deliveries held until its end.
void TestBoardConverge::seededScriptConverges()
{
    QFETCH(quint32, seed);
    Member host, student;
    QVERIFY(host.enter(address(), QStringLiteral("Tom~30001"), QStringLiteral("coordinator")));
    QVERIFY(student.enter(address(), QStringLiteral("Amy~30002"), QStringLiteral("student")));
    // Without this grant the student's steps would be refused and only the host's edits would be
    // tested.
    host.client.nc.call(QStringLiteral("updateDrawFromClient"), {},
                        {AmfValue(QStringLiteral("Amy~30002")), AmfValue(QStringLiteral("1"))});
    QTRY_COMPARE(student.cm()->getSelectedPage(), 0);
    QRandomGenerator rng(seed);
    // Gives null for an empty list, and then draws no random number.
    const auto pick = [&rng](const QList<wb::ShapeRef *> &list) {
        return list.isEmpty() ? nullptr : list.at(rng.bounded(int(list.size())));
    };
    // The sizes start at 10 and the line at 1, so no shape is empty: width and height run from 10
    // to 209, lineSize from 1 to 8.
    const auto rect = [&rng] {
        wb::PropertyBag bag;
        bag.setProperty(QStringLiteral("x"), rng.bounded(700));
        bag.setProperty(QStringLiteral("y"), rng.bounded(500));
        bag.setProperty(QStringLiteral("width"), 10 + rng.bounded(200));
        bag.setProperty(QStringLiteral("height"), 10 + rng.bounded(200));
        bag.setProperty(QStringLiteral("lineSize"), 1 + rng.bounded(8));
        bag.setProperty(QStringLiteral("lineColor"), int(rng.bounded(0xffffff)));
        bag.setProperty(QStringLiteral("fillColor"), -1);
        return bag;
    };
    // The steps that took effect in this round, printed when it does not settle.
    QStringList kinds;
    for (int round = 0; round < 14; ++round) {
        // The first two rounds are live; later ones draw a mode. In the other modes the service is
        // told to hold before the first step, so the whole round's edits meet at the release.
        const int mode = round < 2 ? 0 : rng.bounded(3); // 0 live, 1 coalesced, 2 resync
        if (mode)
            m_service.mediaControl("board", {{"action", "hold"}});
        // Set once the student looks at an own page; the rest of the round's steps then go to the
        // host.
        bool studentAway = false;
        for (int step = 0; step < 10; ++step) {
            // The draw comes first in the condition, so it uses up one random number even while
            // the student is away.
            Member &m = (rng.bounded(2) == 0 || studentAway) ? host : student;
            // Out of 13 values, creating has two and the unsynced writes have three (3, 4 and 12),
            // so they come up more often than the rest.
            const int kind = int(rng.bounded(13));
            // Null while the member has nothing drawn; the cases that need a shape then do nothing
            // and record no kind.
            wb::ShapeRef *s = pick(m.drawn());
            switch (kind) {
            case 0:
            case 1:
                m.cm()->createShape(QStringLiteral("2"), rect());
                kinds << "create";
                break;
            case 2:
                if (s) {
                    s->propertyBag.setProperty(QStringLiteral("x"), rng.bounded(700));
                    s->propertyBag.setProperty(QStringLiteral("lineColor"), int(rng.bounded(0xffffff)));
                    s->save();
                    kinds << "update";
                }
                break;
            case 3:
            case 4:
                if (s) {
                    // As an editor does while the user drags a handle: several writes in a row.
                    for (int i = 0; i < 3; ++i) {
                        s->propertyBag.setProperty(QStringLiteral("width"), 5 + rng.bounded(300));
                        s->saveWithoutSync();
                    }
                    kinds << "saveWithoutSync";
                }
                break;
            case 5: {
                // Three picks that may hit the same shape, so the group has one to three members,
                // or none on an empty board. Moving a shape twice here would put it ahead of the
                // single offset sent for it.
                QList<wb::ShapeRef *> group;
                for (int i = 0; i < 3; ++i) {
                    if (wb::ShapeRef *g = pick(m.drawn()); g && !group.contains(g))
                        group.append(g);
                }
                if (group.isEmpty())
                    break;
                // Both offsets run from -20 to 20.
                const int dx = int(rng.bounded(41)) - 20, dy = int(rng.bounded(41)) - 20;
                QStringList ids;
                for (wb::ShapeRef *g : group) {
                    // The shape moves locally by the same offset that batchDrag sends. The new
                    // absolute values are registered under the slot names, x as ".0" and y as
                    // ".1", before the call goes out: x 100 with dx -20 registers 80.
                    const double x = wb::toNumber(g->propertyBag.getProperty(QStringLiteral("x"))) + dx;
                    const double y = wb::toNumber(g->propertyBag.getProperty(QStringLiteral("y"))) + dy;
                    g->propertyBag.setProperty(QStringLiteral("x"), x);
                    g->propertyBag.setProperty(QStringLiteral("y"), y);
                    m.cm()->registerIgnorableSync(g->sID + QStringLiteral(".0"), x);
                    m.cm()->registerIgnorableSync(g->sID + QStringLiteral(".1"), y);
                    g->redraw();
                    ids.append(g->sID);
                }
                m.cm()->batchDrag(ids, dx, dy);
                kinds << "batch move";
                break;
            }
            case 6:
                if (s) {
                    m.cm()->deleteShape(s);
                    kinds << "delete";
                }
                break;
            case 7:
                if (s) {
                    // Either one shape or the first three drawn; mid() gives fewer when there are
                    // fewer.
                    if (rng.bounded(2))
                        m.cm()->bringToFront(s);
                    else
                        m.cm()->bringManyToFront(m.drawn().mid(0, 3));
                    kinds << "to front";
                }
                break;
            case 8:
                if (s) {
                    wb::ShapeClone clone(*s);
                    wb::ConnectionManager::PasteEntry e;
                    e.i = *clone.shapeType;
                    const auto &props = m.board.getToolManager()->getTool(e.i)->getPropertyBagSource();
                    // Builds the entry by slot number from a copy of the shape. Slots 0 and 1, x
                    // and y, are shifted by 15, so x 100 becomes 115; slot 2 is skipped because it
                    // holds the depth of the original. Unset properties are not sent.
                    for (int i = 0; i < props.size(); ++i) {
                        const AmfValue v = clone.propertyBag.getProperty(props.at(i).name);
                        if (i == 2 || v.isUndefined())
                            continue;
                        e.d.append({QString::number(i), i < 2 ? AmfValue(v.toDouble() + 15) : v});
                    }
                    m.cm()->paste({e});
                    kinds << "paste";
                }
                break;
            case 9:
                // The undo button: the values the undo restores apply even where they equal
                // a pending own write.
                m.board.getPageController()->resetSyncIgnoreObjs();
                // Undo is twice as likely as redo: two of the three values are not zero.
                if (rng.bounded(3))
                    m.board.getPageController()->globalUndo();
                else
                    m.board.getPageController()->globalRedo();
                kinds << "undo";
                break;
            case 10:
                if (&m == &host) {
                    const int count = host.board.getPageController()->pageCount();
                    // Only the host moves the room's page. The index runs from 0 to the page count
                    // inclusive, so with 2 pages it is 0, 1 or 2.
                    host.board.getPageController()->setSelectedPage(int(rng.bounded(count + 1)));
                    kinds << "page move";
                }
                break;
            case 11:
                // Needs a second page, so that there is another one to look at.
                if (&m == &student && student.board.getPageController()->pageCount() > 1) {
                    // A student looks at an own page; it makes no edits there.
                    student.board.getPageController()->setSelectedOwnPage(
                        int(rng.bounded(student.board.getPageController()->pageCount())));
                    studentAway = true;
                    kinds << "own page";
                }
                break;
            default:
                if (s) {
                    s->propertyBag.setProperty(QStringLiteral("y"), rng.bounded(500));
                    s->saveWithoutSync();
                    kinds << "saveWithoutSync";
                }
                break;
            }
            // Up to 14 ms in the event loop, so that deliveries arrive between the steps at
            // varying points; with 0 the next step follows almost at once.
            QTest::qWait(int(rng.bounded(15)));
        }
        // Has to come before settle(): while the service holds its deliveries, the boards cannot
        // catch up with the server.
        if (mode)
            m_service.mediaControl("board",
                                   {{"action", "release"}, {"mode", mode == 1 ? "coalesce" : "resync"}});
        // settle() wants both boards on the room's page, so the student has to leave the own page
        // first.
        if (studentAway)
            student.cm()->gobackToCurrentGlobalPage();
        QString why;
        QVERIFY2(
            settle(host, student, &why),
            qPrintable(
                QStringLiteral("round %1 (%2): %3").arg(round).arg(kinds.join(QLatin1Char(','))).arg(why)));
        // Cleared so that a failure lists the steps of its own round only.
        kinds.clear();
    }
    // The script did something worth checking.
    QVERIFY(host.drawn().size() + m_service.mediaControl("calls", {{"name", "wb." + kBoard + ".p"}})
                                      .value("calls")
                                      .toArray()
                                      .size() >
            5);
    // Both orders already matched the server's after the last round; this compares them with each
    // other.
    QCOMPARE(host.order(), student.order());
}

// Runs the tests under a QCoreApplication, whose event loop the waits need, with no GUI. The moc
// file is included below because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestBoardConverge)
#include "tst_boardconverge.moc"
