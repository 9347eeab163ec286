// The class's board against the local service: the recording cues of the board as the service
// received them under every guard, and the mouse and pointer shared between the member's app and
// a second client in the same room.
#include "ClassFixture.h"
#include "LocalService.h"

#include "../service/MediaPeer.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/stage/DrawingStage.h"
#include "features/whiteboard/view/Whiteboard.h"
#include "rtmp/SharedObject.h"
#include "ui/Lumora.h"
#include "widgets/LayoutScale.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using rtmp::AmfValue;

namespace {

AmfValue entry(int i, const AmfValue &v)
{
    return AmfValue::object({{QStringLiteral("i"), QString::number(i)}, {QStringLiteral("v"), v}});
}

// Callbacks a second client received, by name.
struct Received
{
    QList<QPair<QString, QList<AmfValue>>> calls;
    void listen(rtmp::NetConnection &nc, const QString &name, int args)
    {
        nc.client()->add(name, args, [this, name](const QList<AmfValue> &a) {
            calls.append({name, a});
            return AmfValue();
        });
    }
    QStringList texts(const QString &name) const
    {
        QStringList out;
        for (const auto &c : calls) {
            if (c.first != name)
                continue;
            QStringList parts;
            for (const AmfValue &v : c.second)
                parts.append(v.isNumber() ? QString::number(v.toDouble()) : v.toString());
            out.append(parts.join(QLatin1Char(' ')));
        }
        return out;
    }
};

} // namespace

class TestBoardSharing : public QObject
{
    Q_OBJECT

    LocalService m_service;
    static constexpr auto ROOM = "room5001_5001";
    static constexpr auto HOST = "Teacher Tom~80001";

    bool enterClass(Lumora &app)
    {
        app.ensurePages();
        return enterServiceClass(app, m_service);
    }
    bool openHost(MediaClient &host)
    {
        rtmp::AmfMembers record =
            classConnectRecord(QStringLiteral("5001"), QLatin1String(HOST), QStringLiteral("coordinator"));
        host.open("rtmp://" + m_service.mediaHost() + "/kavant/" + QLatin1String(ROOM),
                  {AmfValue::object(record)});
        return host.firstCode() == QLatin1String("NetConnection.Connect.Success");
    }
    // The cue texts the service kept from that user, oldest first.
    QStringList cues(const QString &user) const
    {
        QStringList out;
        const QJsonArray all = m_service.mediaControl(QStringLiteral("cues"), {{"room", ROOM}})
                                   .value(QStringLiteral("cues"))
                                   .toArray();
        for (const QJsonValue &v : all) {
            if (v[QStringLiteral("user")].toString() == user && v[QStringLiteral("at")].toDouble() > 0)
                out.append(v[QStringLiteral("text")].toString());
        }
        return out;
    }
    // The cues after a marker cue the test sends itself: the calls arrive in order.
    QStringList cuesSince(Lumora &app, const QString &marker)
    {
        const QStringList all = cues(app.classroom().loggedInSuccessUserName);
        const qsizetype at = all.lastIndexOf(marker);
        return at < 0 ? QStringList() : all.mid(at + 1);
    }
    void mark(Lumora &app, const QString &marker)
    {
        app.classroom().nc->call(QStringLiteral("sendCuePointEvent"), nullptr, {AmfValue(marker)});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        QVERIFY(loadEnglishBundle());
    }
    void init()
    {
        QVERIFY(resetClassWorld(m_service));
    }

    void cuesAsTheServiceReceivedThem();
    void mouseAndPointerBetweenTwoClients();
    void drawingRightFirstCallAndFullScreen();
    void memberDrawsWithEveryToolButton();
};

void TestBoardSharing::cuesAsTheServiceReceivedThem()
{
    Lumora app;
    QVERIFY(enterClass(app));
    ClassroomController &c = app.classroom();
    WhiteboardController &wbc = app.whiteboard();
    wb::WhiteboardManager &board = wbc.whiteboard();
    QTRY_COMPARE_WITH_TIMEOUT(board.getConnectionManager()->getSelectedPage(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(wbc.enableDrawing, 10000);
    QVERIFY(c.recordStatus);
    const QString me = c.loggedInSuccessUserName;
    MediaClient host;
    QVERIFY(openHost(host));
    const QString prefix = board.getConnectionManager()->prefix();
    const auto draw = [&](int tool, const QList<AmfValue> &entries) {
        host.nc.call(prefix + QStringLiteral("p"), nullptr,
                     {AmfValue(QString::number(tool)), AmfValue::strictArray(entries)});
    };
    const auto drawnIds = [&board] {
        QStringList ids;
        for (wb::ShapeRef *s : board.getShapeManager()->displayOrder())
            ids.append(s->sID);
        return ids;
    };

    // Another member's shapes are recorded by every member with the right in a recorded class.
    mark(app, QStringLiteral("mark-1"));
    draw(2, {entry(0, 10), entry(1, 20), entry(3, 100), entry(4, 50), entry(5, 2), entry(6, 0xff0000),
             entry(7, -1)});
    draw(6, {entry(0, 35), entry(1, 40), entry(3, 4), entry(4, 0xff0000),
             entry(5, AmfValue::strictArray({AmfValue::object({{"x", 0}, {"y", 0}}),
                                             AmfValue::object({{"x", 3}, {"y", 5}}),
                                             AmfValue::object({{"x", 8}, {"y", 9}})}))});
    draw(7, {entry(0, 5), entry(1, 6), entry(3, 250), entry(4, 60), entry(5, 0), entry(6, "Hello"),
             entry(7, "Arial"), entry(8, 20), entry(10, true)});
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 3, 10000);
    QStringList ids = drawnIds();
    mark(app, QStringLiteral("mark-2"));
    QTRY_COMPARE_WITH_TIMEOUT(cues(me).contains(QStringLiteral("mark-2")), true, 10000);
    QStringList got = cues(me);
    got = got.mid(got.indexOf(QStringLiteral("mark-1")) + 1);
    got.removeAll(QStringLiteral("mark-2"));
    QCOMPARE(got, (QStringList{QStringLiteral("s-a|2|10|20|100|50|2|16711680|-1|") + ids.at(0),
                               QStringLiteral("s-a|6|35|40|null|null|4|16711680|0,0|3,5|8,9|") + ids.at(1),
                               QStringLiteral("s-a|7|5|6|250|60|0|Hello|Arial|20|false|true|false|") +
                                   ids.at(2)}));

    // A deletion is recorded with the sID.
    host.nc.call(prefix + QStringLiteral("d"), nullptr, {AmfValue(ids.at(0))});
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 2, 10000);
    mark(app, QStringLiteral("mark-3"));
    QTRY_COMPARE_WITH_TIMEOUT(cues(me).contains(QStringLiteral("mark-3")), true, 10000);
    got = cues(me);
    QCOMPARE(got.at(got.indexOf(QStringLiteral("mark-3")) - 1), QStringLiteral("d-") + ids.at(0));

    // Without the right, or in a class that is not recorded, no shape or delete cue; the clear's
    // cue goes out in either case.
    wbc.enableWhiteboard(false);
    draw(3, {entry(0, 1), entry(1, 2), entry(3, 30), entry(4, 30), entry(5, 1), entry(6, 0), entry(7, -1)});
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 3, 10000);
    wbc.enableWhiteboard(true);
    c.recordStatus = false;
    draw(4, {entry(0, 1), entry(1, 2), entry(3, 30), entry(4, 30), entry(5, 1), entry(6, 0), entry(7, -1),
             entry(8, 1)});
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 4, 10000);
    QVERIFY(wbc.view());
    wbc.view()->clearAllShapes();
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 0, 10000);
    mark(app, QStringLiteral("mark-4"));
    QTRY_COMPARE_WITH_TIMEOUT(cues(me).contains(QStringLiteral("mark-4")), true, 10000);
    got = cues(me);
    got = got.mid(got.indexOf(QStringLiteral("mark-3")) + 1);
    QCOMPARE(got, (QStringList{QStringLiteral("l-"), QStringLiteral("mark-4")}));

    // The board left and joined again (the next class on the same board): still one record per
    // shape.
    c.recordStatus = true;
    wbc.disconnect();
    wbc.connectWhiteboardomponents(QStringLiteral("room5001"));
    QTRY_COMPARE_WITH_TIMEOUT(board.getConnectionManager()->getSelectedPage(), 0, 10000);
    draw(2, {entry(0, 7), entry(1, 8), entry(3, 40), entry(4, 30), entry(5, 1), entry(6, 0), entry(7, -1)});
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 1, 10000);
    const QString again = board.getShapeManager()->displayOrder().first()->sID;
    mark(app, QStringLiteral("mark-4b"));
    QTRY_COMPARE_WITH_TIMEOUT(cues(me).contains(QStringLiteral("mark-4b")), true, 10000);
    got = cues(me);
    got = got.mid(got.indexOf(QStringLiteral("mark-4")) + 1);
    QCOMPARE(got,
             (QStringList{QStringLiteral("s-a|2|7|8|40|30|1|0|-1|") + again, QStringLiteral("mark-4b")}));
    wbc.view()->clearAllShapes();
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 0, 10000);
    mark(app, QStringLiteral("mark-4c"));

    // A member who may draw moves the room's page: a page cue in a recorded class.
    c.recordStatus = true;
    host.nc.call(prefix + QStringLiteral("cnp"), nullptr, {AmfValue::null()});
    QTRY_COMPARE_WITH_TIMEOUT(wbc.view()->pager.pageCount(), 2, 10000);
    wbc.view()->nextPage();
    QTRY_COMPARE_WITH_TIMEOUT(board.getConnectionManager()->getSelectedPage(), 1, 10000);

    // While a recording is replayed, nothing of the board is a cue.
    app.isPlayback = true;
    draw(2,
         {entry(0, 10), entry(1, 20), entry(3, 100), entry(4, 50), entry(5, 2), entry(6, 0), entry(7, -1)});
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 1, 10000);
    wbc.view()->clearAllShapes();
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 0, 10000);
    app.isPlayback = false;
    mark(app, QStringLiteral("mark-5"));
    QTRY_COMPARE_WITH_TIMEOUT(cues(me).contains(QStringLiteral("mark-5")), true, 10000);
    got = cues(me);
    got = got.mid(got.indexOf(QStringLiteral("mark-4c")) + 1);
    QCOMPARE(got, (QStringList{QStringLiteral("p-1"), QStringLiteral("mark-5")}));
}

void TestBoardSharing::mouseAndPointerBetweenTwoClients()
{
    Lumora app;
    QVERIFY(enterClass(app));
    ClassroomController &c = app.classroom();
    WhiteboardController &wbc = app.whiteboard();
    wb::WhiteboardManager &board = wbc.whiteboard();
    QTRY_COMPARE_WITH_TIMEOUT(board.getConnectionManager()->getSelectedPage(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(wbc.enableDrawing, 10000);
    Whiteboard *view = wbc.view();
    QVERIFY(view);
    const QString me = c.loggedInSuccessUserName;
    MediaClient host;
    Received got;
    got.listen(host.nc, QStringLiteral("webPointerFromSrvr"), 3);
    got.listen(host.nc, QStringLiteral("webMouseFromSrvr"), 3);
    got.listen(host.nc, QStringLiteral("resetWebPointerFromSrvr"), 0);
    got.listen(host.nc, QStringLiteral("resetWebMouseFromSrvr"), 0);
    QVERIFY(openHost(host));
    const QString prefix = board.getConnectionManager()->prefix();
    host.nc.call(prefix + QStringLiteral("p"), nullptr,
                 {AmfValue(QStringLiteral("2")),
                  AmfValue::strictArray({entry(0, 10), entry(1, 20), entry(3, 100), entry(4, 50), entry(5, 2),
                                         entry(6, 0), entry(7, -1)})});
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 1, 10000);

    // The consultant points: the member sees the pointer where it was meant.
    host.nc.call(QStringLiteral("webPointerFromClient"), nullptr,
                 {AmfValue(QLatin1String(HOST)), AmfValue::number(100), AmfValue::number(60)});
    QTRY_VERIFY_WITH_TIMEOUT(!view->imgPointer->isHidden(), 10000);
    QCOMPARE(wbc.sharing().pointerPos(), QPointF(125, 60));

    // The member's taps in pointer mode: beside the shapes, on a shape, and too near the edge.
    view->pointer();
    QVERIFY(wbc.sharing().showWBPointerFlag);
    board.pointerDown(40, 200); // the board beside the shapes
    board.pointerUp();
    board.pointerDown(60, 40); // on the rectangle at (10, 20): 50, 20 into it
    board.pointerUp();
    board.pointerDown(20, 300); // too near the edge
    board.pointerUp();
    board.pointerDown(28, 25); // in the corner
    board.pointerUp();
    QTRY_COMPARE_WITH_TIMEOUT(got.texts(QStringLiteral("webPointerFromSrvr")).size(), 2, 10000);
    QCOMPARE(got.texts(QStringLiteral("webPointerFromSrvr")),
             (QStringList{me + QStringLiteral(" 15 200"), me + QStringLiteral(" 35 40")}));
    mark(app, QStringLiteral("mark-p"));
    QTRY_COMPARE_WITH_TIMEOUT(cues(me).contains(QStringLiteral("mark-p")), true, 10000);
    QStringList recorded = cues(me);
    recorded = recorded.mid(0, recorded.indexOf(QStringLiteral("mark-p")));
    QCOMPARE(recorded.filter(QRegularExpression(QStringLiteral("^x-"))),
             (QStringList{QStringLiteral("x-65|208"), QStringLiteral("x-60|40")}));

    // Ending pointer mode hides the member's pointer for everybody.
    view->pointer();
    QVERIFY(!wbc.sharing().showWBPointerFlag);
    QTRY_COMPARE_WITH_TIMEOUT(got.texts(QStringLiteral("resetWebPointerFromSrvr")).size(), 1, 10000);

    // Mouse sharing: real moves over the canvas, sent only beyond 15 units on either axis.
    view->showMouse();
    QVERIFY(wbc.sharing().showWBMouseFlag);
    // Moves as the window delivers them: to the stage under the pointer, no button held; the
    // stage gives the board position.
    wb::DrawingStage *stage = wbc.stage();
    QVERIFY(stage);
    QWidget *surface = stage->viewport();
    for (int x : {100, 110, 120, 130, 150}) {
        const QPointF local(x, 100);
        QMouseEvent move(QEvent::MouseMove, local, surface->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
    }
    const auto sent = [&](int x, int y) -> QString {
        const QPointF b = stage->toBoard(QPointF(x, y));
        return me + QStringLiteral(" %1 %2").arg(qRound(b.x())).arg(qRound(b.y()));
    };
    QTRY_COMPARE_WITH_TIMEOUT(got.texts(QStringLiteral("webMouseFromSrvr")).size(), 3, 10000);
    QCOMPARE(got.texts(QStringLiteral("webMouseFromSrvr")),
             (QStringList{sent(100, 100), sent(120, 100), sent(150, 100)}));

    // The consultant's mouse shows on the member's board; the consultant's reset ends the
    // member's mouse sharing too.
    host.nc.call(QStringLiteral("webMouseFromClient"), nullptr,
                 {AmfValue(QLatin1String(HOST)), AmfValue::number(200), AmfValue::number(90)});
    QTRY_COMPARE_WITH_TIMEOUT(wbc.sharing().mousePos(), QPointF(200, 90), 10000);
    QVERIFY(!view->imgMouse->isHidden());
    host.nc.call(QStringLiteral("resetWebMouseFromClient"), nullptr, {AmfValue(QLatin1String(HOST))});
    QTRY_VERIFY_WITH_TIMEOUT(!wbc.sharing().showWBMouseFlag, 10000);
    QVERIFY(view->imgMouse->isHidden());
    QVERIFY(!view->button(QStringLiteral("btnMouse"))->isChecked());
}

// The first drawing switch of the app's life is applied although the right was already off; the
// next same one is not. Leaving full screen gives the board column the whole rest of the width.
void TestBoardSharing::drawingRightFirstCallAndFullScreen()
{
    const double dpi = Lumora::dpiRate;
    Lumora::dpiRate = 0.8;
    {
        Lumora app;
        app.ensurePages();
        WhiteboardController &wbc = app.whiteboard();
        QTRY_VERIFY(wbc.view());
        Whiteboard *view = wbc.view();
        view->enableWhiteboard(true); // as if another switch had opened it
        QVERIFY(!wbc.enableDrawing);
        wbc.enableWhiteboard(false);
        QVERIFY(view->toolBox->isHidden());
        QVERIFY(!view->button(QStringLiteral("btnLine"))->isEnabled());
        QCOMPARE(view->toolBox->toolTip(), app.bundleText(QStringLiteral("lblWBNotAvail")));
        QVERIFY(!view->toolBox->toolTip().isEmpty());
        view->enableWhiteboard(true);
        wbc.enableWhiteboard(false); // the same value again: nothing
        QVERIFY(!view->toolBox->isHidden());
        wbc.enableWhiteboard(true);
        QCOMPARE(view->toolBox->maximumWidth(), qRound(40 * 0.8));
        QVERIFY(view->toolBox->toolTip().isEmpty());

        app.ui.vboxKavant->show();
        app.placePageControls();
        app.isWhiteboardFullScreen = false;
        app.fullScreenWhiteboardSwitch();
        QVERIFY(app.isWhiteboardFullScreen);
        QVERIFY(app.pageUi.vboxLeftSide->isHidden());
        app.fullScreenWhiteboardSwitch();
        QVERIFY(!app.isWhiteboardFullScreen);
        QCOMPARE(app.pageUi.vboxLeftSide->width(), qRound(280 * 0.8));
        QCOMPARE(app.ui.pnlMainVideo->height(), qRound(280 * 0.8));
        QWidget *right = app.ui.vboxKavant->findChild<QWidget *>(QStringLiteral("vboxRightSide"));
        if (right)
            QCOMPARE(right->property("percentWidth").toDouble(), 100.0);
    }
    Lumora::dpiRate = dpi;
}

// The member with the drawing right draws with each tool button by real presses on the stage; a
// second client in the room reads the same shapes from the room's page.
void TestBoardSharing::memberDrawsWithEveryToolButton()
{
    Lumora app;
    QVERIFY(enterClass(app));
    WhiteboardController &wbc = app.whiteboard();
    wb::WhiteboardManager &board = wbc.whiteboard();
    QTRY_COMPARE_WITH_TIMEOUT(board.getConnectionManager()->getSelectedPage(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(wbc.enableDrawing, 10000);
    Whiteboard *view = wbc.view();
    wb::DrawingStage *stage = wbc.stage();
    QVERIFY(view && stage);
    app.resize(1280, 800);
    app.placePageControls();
    app.ui.vboxKavant->show();
    app.ui.whiteboard->show();
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QTRY_VERIFY(stage->viewport()->width() > 400 && stage->viewport()->height() > 200);

    MediaClient host;
    QVERIFY(openHost(host));
    rtmp::SharedObject page(board.getConnectionManager()->prefix() + QStringLiteral("p0"), true);
    QVERIFY(page.connectTo(&host.nc));

    const QList<QPair<QString, int>> buttons{{"btnFreehand", 6}, {"btnHighlighter", 11}, {"btnLine", 1},
                                             {"btnRect", 2},     {"btnCircle", 3},       {"btnTriangle", 4}};
    QWidget *surface = stage->viewport();
    int n = 0;
    for (const auto &[button, tool] : buttons) {
        QTest::mouseClick(view->button(button), Qt::LeftButton);
        QCOMPARE(board.getToolController()->selectedTool(), board.getToolManager()->getTool(tool)->getName());
        const QPoint from(40 + (n % 3) * 250, 40 + (n / 3) * 180); // apart, so no press lands on a shape
        QTest::mousePress(surface, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(surface, from + QPoint(10 * step, 20 * step));
            QTest::qWait(20); // a displayed frame between moves, as a hand gives them
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, from + QPoint(40, 80));
        ++n;
        QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), n, 10000);
        QCOMPARE(board.getShapeManager()->displayOrder().last()->shapeType.value_or(-1), tool);
    }
    QStringList mine;
    for (wb::ShapeRef *s : board.getShapeManager()->displayOrder())
        mine.append(s->sID + QLatin1Char(':') + QString::number(s->shapeType.value_or(-1)));
    const auto theirs = [&page] {
        QStringList out;
        for (const QString &slot : page.propertyNames())
            if (!slot.contains(QLatin1Char('.')))
                out.append(slot + QLatin1Char(':') + QString::number(page.property(slot).toInt()));
        return out;
    };
    mine.sort();
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            QStringList t = theirs();
            t.sort();
            return t;
        }(),
        mine, 10000);
}

QTEST_MAIN(TestBoardSharing)
#include "tst_boardsharing.moc"
