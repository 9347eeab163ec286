// A member's drawing stage on a real classroom connection of the local service: gestures made
// with real pointer events reach the service as create calls, and the room's copy comes back to
// the drawer and to a classmate.
#include "../service/MediaPeer.h"
#include "LocalService.h"

#include "features/whiteboard/board/BoardLink.h"
#include "features/whiteboard/board/OffscreenDisplay.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/WhiteboardManager.h"
#include "features/whiteboard/stage/DrawingStage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTest>

using rtmp::AmfValue;

namespace {

const QString kSession = QStringLiteral("5001");
// Must match the room name that address() builds from kSession. It also forms call names: with the
// operation p, calls() asks for wb.room5001_5001.p.
const QString kBoard = QStringLiteral("room5001_5001");

// A tool's settings kept in a plain map: what is set is read back unchanged, and a name that was
// never set gives a default-constructed value.
class Menu : public wb::IWhiteboardMenuBar
{
public:
    void setSelectedShape(wb::ShapeRef *) override {}
    void setValue(const QString &name, const wb::Value &value) override { values.insert(name, value); }
    wb::Value getValue(const QString &name) const override { return values.value(name); }
    QHash<QString, wb::Value> values;
};

// Offers two tools, Rectangle at index 0 and Freehand at any other index, each with its own
// settings. The names are the ones the test passes to setTool. The menus are members, so pointers
// from menuBarOf() last only as long as the stack.
class Stack : public wb::MenuStack
{
public:
    Stack()
    {
        // This line colour is checked twice at the end: as a property of the classmate's rectangle
        // and as a red pixel on the drawer's stage.
        rect.values = {{QStringLiteral("lineSize"), 3},
                       {QStringLiteral("lineColor"), 0xFF0000},
                       {QStringLiteral("fillColor"), -1}};
        // The list of points starts empty; the stroke that comes back from the room must hold
        // three.
        pencil.values = {{QStringLiteral("lineSize"), 4},
                         {QStringLiteral("color"), 0xFF0000},
                         {QStringLiteral("points"), AmfValue::strictArray({})}};
    }
    int childCount() const override { return 2; }
    QString childName(int i) const override
    {
        return i ? QStringLiteral("Freehand") : QStringLiteral("Rectangle");
    }
    wb::IWhiteboardMenuBar *menuBarOf(int i) const override
    {
        return i ? const_cast<Menu *>(&pencil) : const_cast<Menu *>(&rect);
    }
    void setSelectedChild(int) override {}
    int selectedChild() const override { return 0; }
    Menu rect, pencil;
};

} // namespace

class TestStagePeer : public QObject
{
    Q_OBJECT

    LocalService m_service;
    QString address() const
    {
        return "rtmp://" + m_service.mediaHost() + "/kavant/room" + kSession + "_" + kSession;
    }
    // Gives the calls the service recorded from one user for one board operation. The array is
    // empty when the reply has none, so its size can be polled while a gesture is still on its
    // way.
    QJsonArray calls(const QString &user, const QString &op)
    {
        return m_service.mediaControl("calls", {{"user", user}, {"name", "wb." + kBoard + "." + op}})
            .value("calls")
            .toArray();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.errorString())); }
    void init() { m_service.resetMedia(); }
    void gesturesReachTheRoom();
};

void TestStagePeer::gesturesReachTheRoom()
{
    // The drawer: a host with the stage.
    MediaClient drawerClient;
    drawerClient.open(address(), {AmfValue::object(classConnectRecord(kSession, QStringLiteral("Tom~30001"),
                                                                      QStringLiteral("coordinator")))});
    QCOMPARE(drawerClient.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
    wb::NetBoardLink drawerLink(&drawerClient.nc);
    // Declared before the board, which is given its address: locals are destroyed in reverse
    // order, so the stack outlives the board.
    Stack stack;
    wb::WhiteboardManager board;
    board.registerMenuStack(&stack);
    wb::DrawingStage stage;
    stage.resize(800, 600);
    stage.setAreaSize(QSizeF(800, 600));
    stage.attach(&board);
    board.connectAs(&drawerLink, kBoard);
    stage.show();
    // A classmate with a board of its own.
    MediaClient mateClient;
    mateClient.open(address(), {AmfValue::object(classConnectRecord(kSession, QStringLiteral("Amy~30002"),
                                                                    QStringLiteral("student")))});
    QCOMPARE(mateClient.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
    wb::NetBoardLink mateLink(&mateClient.nc);
    wb::OffscreenDisplay mateDisplay(QSizeF(800, 600));
    wb::WhiteboardManager mate;
    mate.registerDrawingArea(&mateDisplay, 800, 600);
    mate.connectAs(&mateLink, kBoard);
    // These waits run the event loop, which lets both connections make progress, and hold back the
    // first gesture until each board reports page 0.
    QTRY_COMPARE_WITH_TIMEOUT(board.getConnectionManager()->getSelectedPage(), 0, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(mate.getConnectionManager()->getSelectedPage(), 0, 15000);

    QWidget *vp = stage.viewport();
    // Takes points in stage coordinates and maps each one to the viewport: press at the first,
    // move through the rest, release at the last. The list must not be empty.
    const auto drag = [&](QList<QPointF> pts) {
        QTest::mousePress(vp, Qt::LeftButton, {}, stage.toView(pts.first()));
        for (qsizetype i = 1; i < pts.size(); ++i) {
            const QPoint at = stage.toView(pts.at(i));
            // A move has no button as its cause, hence NoButton, but reports LeftButton as held,
            // which makes it a drag and not a hover.
            QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(vp, &move);
            // One display frame per move.
            QTest::qWait(40);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, stage.toView(pts.last()));
    };
    board.getToolManager()->setTool(QStringLiteral("Rectangle"));
    drag({{100, 100}, {130, 120}, {160, 140}});
    // Waits for the rectangle's call before the tool changes. The count is a running total, so the
    // 2 expected after the stroke means one call for each gesture.
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("Tom~30001"), QStringLiteral("p")).size(), 1, 15000);
    board.getToolManager()->setTool(QStringLiteral("Freehand"));
    drag({{300, 300}, {320, 310}, {340, 330}});
    QTRY_COMPARE_WITH_TIMEOUT(calls(QStringLiteral("Tom~30001"), QStringLiteral("p")).size(), 2, 15000);

    // The room's copy comes back to both boards, as the service wrote it.
    QTRY_COMPARE_WITH_TIMEOUT(mate.getShapeManager()->drawnCount(), 2, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(board.getShapeManager()->drawnCount(), 2, 15000);
    wb::ShapeRef *rect = nullptr, *stroke = nullptr;
    // Type 2 goes to rect and any other type to stroke. With two shapes, both pointers are set
    // only if exactly one is of type 2; two of a kind leave one null and fail the next check.
    for (wb::ShapeRef *s : mate.getShapes())
        (s->shapeType == 2 ? rect : stroke) = s;
    QVERIFY(rect && stroke);
    const auto num = [](wb::ShapeRef *s, const char *name) {
        return wb::toNumber(s->propertyBag.getProperty(QString::fromLatin1(name)));
    };
    QCOMPARE(num(rect, "x"), 100.0);
    QCOMPARE(num(rect, "y"), 100.0);
    // Follows from the drag's corners: 160 - 100 = 60 wide and 140 - 100 = 40 high.
    QCOMPARE(num(rect, "width"), 60.0);
    QCOMPARE(num(rect, "height"), 40.0);
    QCOMPARE(num(rect, "lineColor"), double(0xFF0000));
    QCOMPARE(num(stroke, "x"), 300.0);
    // One point for the press and one for each of the two moves; the release repeats the last
    // position and must not add a fourth.
    QCOMPARE(stroke->propertyBag.getProperty(QStringLiteral("points")).itemCount(), 3);
    // The drawer sees the room's rectangle once the preview is gone.
    board.getPageController()->selectedPage();
    QVERIFY(!stage.preview());
    const QImage img = stage.grab().toImage();
    // The point (100, 120) lies on the rectangle's left edge, halfway between its top at 100 and
    // its bottom at 140. The check uses limits and not an exact colour, which leaves room for
    // blending at the edge, while the low green rules out a white background.
    const QRgb edge = img.pixel(stage.toView({100, 120}));
    QVERIFY2(qRed(edge) > 200 && qGreen(edge) < 80, qPrintable(QString::number(edge, 16)));
}

QTEST_MAIN(TestStagePeer)
#include "tst_stagepeer.moc"
