// The tools' drawing as the outline calls they make, without a screen: geometry, and the bounds
// kept before drawing.
#include "features/whiteboard/board/BoardDisplay.h"
#include "features/whiteboard/board/DrawingTools.h"
#include "features/whiteboard/board/DrawingUtil.h"
#include "features/whiteboard/board/PropertyBag.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <QLineF>
#include <QTest>

#include <cmath>

using wb::Value;

namespace {

// A node that keeps what a tool drew: the segments and curves in its own coordinates.
class RecordingNode : public wb::BoardNode
{
public:
    void setPos(double, double) override {}
    void setVisible(bool) override {}
    // The pen and the box are left as they were. A test that reuses a node for several drawings
    // relies on the tool calling this first, or segments would add up.
    void clearDrawing() override { lines.clear(), moves.clear(), curves = 0; }
    void setDrawnBox(const QRectF &b) override { box = b; }
    QRectF bounds() const override { return box; }
    // Starting points are kept in their own list, so a test can check where an outline begins; a
    // move adds no segment.
    void moveTo(double x, double y) override
    {
        pen = {x, y};
        moves.append(pen);
    }
    void lineTo(double x, double y) override
    {
        // The segment must be built before the pen moves, since it starts at the old pen position.
        lines.append(QLineF(pen, {x, y}));
        pen = {x, y};
    }
    // The control point is ignored: tests look only at how many curves were drawn and where the
    // last one ended.
    void curveTo(double, double, double x, double y) override
    {
        ++curves;
        pen = {x, y};
    }
    QPointF pen;
    QList<QLineF> lines;
    QList<QPointF> moves;
    int curves = 0;
    QRectF box;
};

// The tolerance applies to each axis separately. With 0.05, expected values can be written to two
// decimals, such as 7.07 for 7.0711.
bool near(const QPointF &a, const QPointF &b, double tol = 0.05)
{
    return std::fabs(a.x() - b.x()) <= tol && std::fabs(a.y() - b.y()) <= tol;
}

// Builds the property value for a stroke: a strict array of objects, each with an x and a y, in
// drawing order.
Value points(const QList<QPointF> &list)
{
    QList<Value> items;
    for (const QPointF &p : list)
        items.append(Value::object({{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}}));
    return Value::strictArray(items);
}

} // namespace

// The tools draw into a recording node from a board that has no display or link attached;
// drawShape() needs only the node and a property bag.
class TestToolDrawing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void polygonAndArrowGeometry();
    void dashedLine();
    void strokePointsBounded();
};

void TestToolDrawing::polygonAndArrowGeometry()
{
    wb::WhiteboardManager board;
    wb::ToolManager *tools = board.getToolManager();
    RecordingNode n;
    wb::PropertyBag bag;
    bag.setProperty(QStringLiteral("width"), 100);
    bag.setProperty(QStringLiteral("height"), 80);
    bag.setProperty(QStringLiteral("points"), 4);
    bag.setProperty(QStringLiteral("lineColor"), 0);
    bag.setProperty(QStringLiteral("fillColor"), 0);
    tools->getToolByName(QStringLiteral("Polygon"))->drawShape(&n, bag);
    QCOMPARE(n.lines.size(), 4);
    // The corners lie on an ellipse with centre (50, 40) and radii 50 and 40, beginning at (50, 0)
    // and going on to (0, 40). Four segments for four corners means the outline is closed.
    const QList<QPointF> want{{50, 0}, {0, 40}, {50, 80}, {100, 40}};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(near(n.lines.at(i).p1(), want.at(i)), qPrintable(QString::number(i)));
    // Too few sides, or sides past the bound, still draw safely.
    bag.setProperty(QStringLiteral("points"), 2);
    tools->getToolByName(QStringLiteral("Polygon"))->drawShape(&n, bag);
    // The node still held four segments from the drawing before, so zero also shows that the tool
    // cleared it.
    QCOMPARE(n.lines.size(), 0);
    bag.setProperty(QStringLiteral("points"), 1e9);
    tools->getToolByName(QStringLiteral("Polygon"))->drawShape(&n, bag);
    // A billion sides are cut to the limit instead of being looped over.
    QCOMPARE(n.lines.size(), wb::MAX_POLYGON_SIDES);

    wb::PropertyBag line;
    line.setProperty(QStringLiteral("width"), 100);
    line.setProperty(QStringLiteral("height"), 0);
    line.setProperty(QStringLiteral("type"), 2);
    tools->getToolByName(QStringLiteral("Line"))->drawShape(&n, line);
    // The shaft is one segment and the arrowhead at either end adds two, five in all.
    QCOMPARE(n.lines.size(), 5);
    // A barb is 10 long at 45 degrees, so it reaches 10 × 0.7071 = 7.07 along and across the line.
    // At the far end that gives 100 - 7.07 = 92.93, where either barb may come first.
    QVERIFY(near(n.lines.at(1).p2(), {7.07, 7.07}) && near(n.lines.at(2).p2(), {7.07, -7.07}));
    QVERIFY(near(n.lines.at(3).p2(), {92.93, -7.07}) || near(n.lines.at(3).p2(), {92.93, 7.07}));
    QVERIFY(near(n.lines.at(1).p1(), {0, 0}) && near(n.lines.at(3).p1(), {100, 0}));

    // The wedge's arc: one curve per 45 degrees at most, a full turn at most.
    wb::PropertyBag wedge;
    wedge.setProperty(QStringLiteral("width"), 100);
    wedge.setProperty(QStringLiteral("height"), 80);
    wedge.setProperty(QStringLiteral("angle"), 100);
    tools->getToolByName(QStringLiteral("Wedge"))->drawShape(&n, wedge);
    // 100 / 45 is 2.2, rounded up to three curves.
    QCOMPARE(n.curves, 3);
    wedge.setProperty(QStringLiteral("angle"), -1e12);
    tools->getToolByName(QStringLiteral("Wedge"))->drawShape(&n, wedge);
    // The huge negative angle is limited to one full turn, 360 / 45 = 8 curves.
    QCOMPARE(n.curves, 8);
    // The outline returns to the centre of the 100 by 80 box.
    QVERIFY(near(n.pen, {50, 40}));

    RecordingNode c;
    wb::DrawingUtil::drawCircle(&c, 0, 0, 100, 80);
    QCOMPARE(c.curves, 8);
    // The ellipse starts at the middle of its right side and must end there too, or it would leave
    // a gap.
    QVERIFY(near(c.moves.first(), {100, 40}) && near(c.pen, {100, 40}));
}

void TestToolDrawing::dashedLine()
{
    RecordingNode n;
    // With dashes and gaps of 5 on a length of 12, the first dash covers 0 to 5, the gap 5 to 10,
    // and the last dash is cut short at 12 instead of running on to 15.
    wb::DrawingUtil::drawDashLine(&n, {0, 0}, {12, 0}, 5, 5);
    QCOMPARE(n.lines.size(), 2);
    QCOMPARE(n.lines.at(0), QLineF(0, 0, 5, 0));
    QCOMPARE(n.lines.at(1), QLineF(10, 0, 12, 0));
    QCOMPARE(n.pen, QPointF(12, 0));
}

void TestToolDrawing::strokePointsBounded()
{
    wb::WhiteboardManager board;
    // A stroke's points are bounded before drawing.
    QList<QPointF> many;
    // The points fill rows of 300, so no two are equal: point 299 is (299, 0) and point 300 is (0,
    // 1). None could be dropped as a repeat, so the count below depends on the limit alone.
    for (int i = 0; i < 20000; ++i)
        many.append({double(i % 300), double(i / 300)});
    RecordingNode n;
    wb::PropertyBag bag;
    bag.setProperty(QStringLiteral("color"), 0);
    bag.setProperty(QStringLiteral("points"), points(many));
    board.getToolManager()->getToolByName(QStringLiteral("Freehand"))->drawShape(&n, bag);
    // A stroke through n points has n - 1 segments.
    QCOMPARE(n.lines.size(), wb::MAX_STROKE_POINTS - 1);
    // An empty list or an invisible colour draws no line.
    bag.setProperty(QStringLiteral("points"), Value::strictArray({}));
    board.getToolManager()->getToolByName(QStringLiteral("Marker"))->drawShape(&n, bag);
    // The node is reused, so the long stroke's segments must be gone as well, even though there is
    // nothing new to draw.
    QCOMPARE(n.lines.size(), 0);
}

QTEST_MAIN(TestToolDrawing)
#include "tst_tooldrawing.moc"
