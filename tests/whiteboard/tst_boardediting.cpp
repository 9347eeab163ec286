// Selection, the shape editors and the shape operations on a board whose room is a recording
// fake: handle drags with their edge rules, the single drag and the nudges within the board's
// edges, the group move as one batch move, flips, bring to front and the clipboard, each checked
// by the calls the board sent and the values the shapes hold.
#include "FakeBoardLink.h"
#include "features/whiteboard/board/SelectionManager.h"
#include "features/whiteboard/board/ShapeController.h"
#include "features/whiteboard/board/edit/MoveEditors.h"
#include "features/whiteboard/board/edit/ResizeEditors.h"
#include "features/whiteboard/board/edit/TextEditor.h"

#include <QSignalSpy>
#include <QTest>

using wb::Value;

namespace {

// A board showing page 0 of room "r", with shapes put straight into the page's slots.
struct EditBoard : BoardFixture
{
    // The tool matters for selection: with a stroke tool in use the selection manager refuses
    // shapes, as strokeIsMovedNotReshaped shows.
    EditBoard() { board.getToolManager()->setTool(QStringLiteral("Select")); }
    wb::ShapeRef *get(const QString &id) { return table()->getShape(id); }
    wb::SelectionManager *sel() { return board.getSelectionManager(); }
    // A drawn shape of that tool from its values by index (0 x, 1 y, 3 width, 4 height).
    wb::ShapeRef *shape(const QString &id, int tool, int depth, QList<QPair<int, Value>> values)
    {
        // Tool, depth and values travel in one message. The fake link delivers it during the call
        // to page, so the shape can be looked up right after.
        QList<FakeBoardLink::Slot> slots{{id, tool}, {id + QStringLiteral(".2"), depth}};
        for (const auto &v : values)
            slots.append({id + QLatin1Char('.') + QString::number(v.first), v.second});
        page(slots);
        return get(id);
    }
    // The values go into the slots as given, so a negative width makes a mirrored rectangle; the
    // clipboard test uses that.
    wb::ShapeRef *rect(const QString &id, double x, double y, double w, double h, int depth = 0)
    {
        return shape(id, 2, depth, {{0, x}, {1, y}, {3, w}, {4, h}, {5, 1}, {6, 0}, {7, -1}});
    }
    wb::ShapeRef *stamp(const QString &id, double x, double y, double w, double h)
    {
        return shape(id, 8, 0, {{0, x}, {1, y}, {3, w}, {4, h}, {5, 0}, {6, 1}});
    }
    wb::ShapeRef *text(const QString &id, double x, double y, double w, double h)
    {
        return shape(id, 7, 0,
                     {{0, x},
                      {1, y},
                      {3, w},
                      {4, h},
                      {5, 0},
                      {6, QStringLiteral("Hi")},
                      {7, QStringLiteral("_sans")},
                      {8, 8}});
    }
    wb::ShapeRef *line(const QString &id, double x, double y, double w, double h)
    {
        return shape(id, 1, 0, {{0, x}, {1, y}, {3, w}, {4, h}, {5, 2}, {6, 0}, {7, 0}});
    }
    void at(double x, double y) { board.setPointerPos(QPointF(x, y)); }
    // A press, moves through the points and a release, as the stage hands them on.
    void gesture(QPointF from, const QList<QPointF> &path, bool shift = false)
    {
        // Shift is held from before the press until after the release, because the editors' edge
        // rules depend on it. The last line lets it go, so that the next gesture starts plain.
        board.syncModifiers(shift, false);
        at(from.x(), from.y());
        // An open editor gets the press first. If it does not take it, the press goes to the shape
        // last in display order whose sprite covers the point; on an empty place there is nothing
        // to press and the moves follow without a drag.
        if (!sel()->pressEditor(from)) {
            QStringList hits;
            for (wb::ShapeRef *s : table()->displayOrder()) {
                if (s->sprite && s->sprite->bounds().contains(from))
                    hits.append(s->sID);
            }
            if (!hits.isEmpty())
                table()->handleDown(get(hits.last()));
        }
        for (const QPointF &p : path) {
            at(p.x(), p.y());
            // The move's arguments are whole numbers, so the exact position has to be set through
            // at() first. The rows that drag to -30.5 or -20.25 expect the fraction in the result,
            // which the rounded values could not give.
            sel()->handleMouseMove(qRound(p.x()), qRound(p.y()));
        }
        sel()->releaseDrag();
        board.syncModifiers(false, false);
    }
    // The calls of one operation, each as its arguments.
    QList<QList<Value>> sent(const QString &op) const
    {
        QList<QList<Value>> out;
        for (const auto &c : link.calls) {
            // The full name is compared, so "b" would not match "bm". The prefix holds the room
            // name "r" that BoardFixture connects with.
            if (c.name == QStringLiteral("wb.r.") + op)
                out.append(c.args);
        }
        return out;
    }
    // An update's entries as index to number.
    static QMap<int, double> entries(const Value &list)
    {
        // An entry carries its index as a string under "i" and its value under "v". The map sorts
        // by index, so the order of the entries is lost; a test that cares about order or about
        // text has to read the list itself.
        QMap<int, double> out;
        for (qsizetype i = 0; i < list.itemCount(); ++i)
            out.insert(list.at(i).member("i").toString().toInt(), wb::toNumber(list.at(i).member("v")));
        return out;
    }
};

// Gives x, y, width and height in that order, from the shape's property bag and not from its
// sprite. These are the values a later save would send.
QList<double> box(const wb::ShapeRef *s)
{
    QList<double> out;
    for (const char *n : {"x", "y", "width", "height"})
        out.append(wb::toNumber(s->propertyBag.getProperty(QLatin1String(n))));
    return out;
}

} // namespace

// Each test builds its own EditBoard, so no selection, clipboard or recorded call carries over
// between tests or rows.
class TestBoardEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the slot of the same name ending in _data and runs it once per
    // row, so the two have to be renamed together.
    void handlesSitOnTheBox_data();
    void handlesSitOnTheBox();
    void handleDrags_data();
    void handleDrags();
    void handleDragSurvivesRefocus();
    void lineEndPoints_data();
    void lineEndPoints();
    void singleDragStaysOnTheBoard_data();
    void singleDragStaysOnTheBoard();
    void groupMove_data();
    void groupMove();
    void strokeIsMovedNotReshaped();
    void nudges_data();
    void nudges();
    void selectionRules();
    void flips_data();
    void flips();
    void bringToFront();
    void createByToolName_data();
    void createByToolName();
    void clipboard_data();
    void clipboard();
    void cutPastesOnce();
    void textFitsItsHeight_data();
    void textFitsItsHeight();
    void textIsSentAsTyped_data();
    void textIsSentAsTyped();
};

void TestBoardEditing::handlesSitOnTheBox_data()
{
    // Handle positions are relative to the editor and lie 3 units up and left of the point they
    // mark. For the 100 x 50 box the right column is 100 - 3 = 97, the middle one 50 - 3 = 47, and
    // the rows are -3, 25 - 3 = 22 and 50 - 3 = 47. In the held case the overlay is 47 wide: the
    // right column is 44 and the middle, 23.5 - 3 = 20.5, is expected at 21.
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");
    QTest::addColumn<QList<double>>("columns"); // left, middle, right handle x
    QTest::addColumn<QList<double>>("rows");    // top, middle, bottom handle y
    QTest::addColumn<double>("areaWidth");
    QTest::newRow("inside") << 10.0 << 100.0 << QList<double>{-3, 47, 97} << QList<double>{-3, 22, 47}
                            << 100.0;
    // Near the largest extent only the overlay is held inside; the shape keeps its width.
    QTest::newRow("past the extent") << 1700.0 << 100.0 << QList<double>{-3, 21, 44}
                                     << QList<double>{-3, 22, 47} << 47.0;
}

void TestBoardEditing::handlesSitOnTheBox()
{
    QFETCH(double, x);
    QFETCH(double, width);
    QFETCH(QList<double>, columns);
    QFETCH(QList<double>, rows);
    QFETCH(double, areaWidth);
    EditBoard b;
    wb::ShapeRef *r = b.rect("A", x, 20, width, 50);
    QVERIFY(b.sel()->focusSingleShape(r));
    auto *e = b.sel()->getLastEditor();
    QVERIFY(e);
    QCOMPARE(e->getName(), QStringLiteral("standardEditor"));
    QCOMPARE(e->pos(), QPointF(x, 20));
    // Read anew from the editor at each call, so the checks see the layout made by the focus
    // above.
    const auto h = [e](const QString &n) { return e->handle(n)->pos; };
    using R = wb::ResizeEditor;
    QCOMPARE(h(R::TOP_LEFT), QPointF(columns[0], rows[0]));
    QCOMPARE(h(R::MIDDLE_LEFT), QPointF(columns[0], rows[1]));
    QCOMPARE(h(R::BOTTOM_LEFT), QPointF(columns[0], rows[2]));
    QCOMPARE(h(R::TOP_MIDDLE), QPointF(columns[1], rows[0]));
    QCOMPARE(h(R::TOP_RIGHT), QPointF(columns[2], rows[0]));
    QCOMPARE(h(R::RIGHT_MIDDLE), QPointF(columns[2], rows[1]));
    QCOMPARE(h(R::RIGHT_BOTTOM), QPointF(columns[2], rows[2]));
    QCOMPARE(h(R::MIDDLE_BOTTOM), QPointF(columns[1], rows[2]));
    // The overlay's width and the shape's own are checked apart: holding the overlay inside the
    // board must not write a smaller width into the shape.
    QCOMPARE(e->outlines().first().rect.width(), areaWidth);
    QCOMPARE(box(r).at(2), width);
}

void TestBoardEditing::handleDrags_data()
{
    QTest::addColumn<QString>("kind"); // rect, stamp, text
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QPointF>("to"); // the pointer's last board position
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QList<double>>("expected"); // x, y, width, height after the release
    using R = wb::ResizeEditor;
    // A rectangle 100 x 50 at (10, 20).
    QTest::newRow("right edge") << "rect" << R::RIGHT_MIDDLE << QPointF(150, 40) << false
                                << QList<double>{10, 20, 140, 50};
    // The new width is 150 - 10 = 140, and Shift copies it to the height, whatever the pointer's y
    // says as long as it is below the top.
    QTest::newRow("right edge, Shift squares")
        << "rect" << R::RIGHT_MIDDLE << QPointF(150, 40) << true << QList<double>{10, 20, 140, 140};
    // Above the top the height is the negated width, held at the board's top edge.
    QTest::newRow("Shift above the top negates")
        << "rect" << R::RIGHT_MIDDLE << QPointF(150, 10) << true << QList<double>{10, 20, 140, -20};
    // Dragging the bottom makes the height the leading side: 100 - 20 = 80, and the width follows
    // it.
    QTest::newRow("bottom, Shift from the height")
        << "rect" << R::MIDDLE_BOTTOM << QPointF(60, 100) << true << QList<double>{10, 20, 80, 80};
    // The right edge stays at 110 and the bottom at 70, so the size becomes 110 - 30 = 80 by 70 -
    // 35 = 35.
    QTest::newRow("top left keeps the far edges")
        << "rect" << R::TOP_LEFT << QPointF(30, 35) << false << QList<double>{30, 35, 80, 35};
    QTest::newRow("Shift does nothing on the top left")
        << "rect" << R::TOP_LEFT << QPointF(30, 35) << true << QList<double>{30, 35, 80, 35};
    // The edge is held near 0 but keeps the pointer's fraction: -30.5 gives x -0.5. The right edge
    // stays at 110, hence a width of 110.5.
    QTest::newRow("left edge past the board's edge")
        << "rect" << R::MIDDLE_LEFT << QPointF(-30.5, 40) << false << QList<double>{-0.5, 20, 110.5, 50};
    // A rectangle may turn inside out: the origin stays at (10, 20) and the size becomes 4 - 10 =
    // -6 by 8 - 20 = -12.
    QTest::newRow("right past the left edge goes negative")
        << "rect" << R::RIGHT_BOTTOM << QPointF(4, 8) << false << QList<double>{10, 20, -6, -12};
    // Here the origin is what moves. The top goes to 90 while the bottom stays at 70, so the
    // height is 70 - 90 = -20.
    QTest::newRow("top past the bottom goes negative")
        << "rect" << R::TOP_MIDDLE << QPointF(50, 90) << false << QList<double>{10, 90, 100, -20};
    // A stamp 40 x 40 at (100, 100): never below 20 x 20.
    QTest::newRow("stamp onto its own corner")
        << "stamp" << R::RIGHT_BOTTOM << QPointF(100, 100) << false << QList<double>{100, 100, 20, 20};
    // The pointer at 150 is past the stamp's right edge at 140. The width stops at 20 and x still
    // follows the pointer, so the right edge is pushed on to 170.
    QTest::newRow("stamp's left edge pushes it along")
        << "stamp" << R::MIDDLE_LEFT << QPointF(150, 120) << false << QList<double>{150, 100, 20, 40};
    // The width is 160 - 100 = 60 and the height takes the same value, since Shift squares a stamp
    // as it does a rectangle.
    QTest::newRow("stamp squared") << "stamp" << R::RIGHT_MIDDLE << QPointF(160, 120) << true
                                   << QList<double>{100, 100, 60, 60};
    // A text box 200 x 60 at (50, 50): 45 x 20 at least, no Shift rule.
    QTest::newRow("text box at its minimum")
        << "text" << R::RIGHT_BOTTOM << QPointF(60, 55) << true << QList<double>{50, 50, 45, 20};
    // The width grows to 300 - 50 = 250. Shift is held, yet the height stays at 60.
    QTest::newRow("text box wider") << "text" << R::RIGHT_MIDDLE << QPointF(300, 20) << true
                                    << QList<double>{50, 50, 250, 60};
}

void TestBoardEditing::handleDrags()
{
    QFETCH(QString, kind);
    QFETCH(QString, handle);
    QFETCH(QPointF, to);
    QFETCH(bool, shift);
    QFETCH(QList<double>, expected);
    EditBoard b;
    wb::ShapeRef *s = kind == QLatin1String("rect")    ? b.rect("A", 10, 20, 100, 50)
                      : kind == QLatin1String("stamp") ? b.stamp("A", 100, 100, 40, 40)
                                                       : b.text("A", 50, 50, 200, 60);
    QVERIFY(b.sel()->focusSingleShape(s));
    wb::ShapeEditor *e = b.sel()->getLastEditor();
    // Adding 3 to a handle's position gives the edge point it marks, so the drag starts without an
    // offset. For the rectangle's right edge that is (10, 20) + (97, 22) + (3, 3) = (110, 45).
    const QPointF grab = e->pos() + e->handle(handle)->pos + QPointF(3, 3);
    // Cleared after the selection, so that the updates counted below come from the drag.
    b.link.calls.clear();
    // The halfway point makes the drag take two steps. The result has to depend on the last one
    // alone, and the step between must not send an update of its own.
    b.gesture(grab, {(grab + to) / 2, to}, shift);
    QCOMPARE(box(s), expected);
    // The release saves once: one update of the changed values, the editor back around the box.
    const auto updates = b.sent(QStringLiteral("u"));
    QCOMPARE(updates.size(), 1);
    QCOMPARE(updates.first().at(0).toString(), QStringLiteral("A"));
    const QMap<int, double> got = EditBoard::entries(updates.first().at(1));
    // box() leaves out the depth, which is index 2. Indexes 0 and 1 match its places directly,
    // while 3 and 4, width and height, move down to 2 and 3.
    for (auto it = got.cbegin(); it != got.cend(); ++it)
        QCOMPARE(it.value(), expected.at(it.key() < 2 ? it.key() : it.key() - 1));
    QVERIFY(!e->inDrag());
    // The same editor object is expected after the save: it is placed around the new box again and
    // not swapped for another one.
    QCOMPARE(b.sel()->getLastEditor(), e);
    QCOMPARE(e->pos(), QPointF(expected[0], expected[1]));
}

void TestBoardEditing::handleDragSurvivesRefocus()
{
    EditBoard b;
    wb::ShapeRef *r = b.rect("A", 10, 20, 100, 50);
    // B is there for two reasons: its slot changes in the same list as A's without adding a
    // rebuild, and it is the selection that follows when A is removed.
    b.rect("B", 300, 20, 30, 30, 1);
    QVERIFY(b.sel()->focusSingleShape(r));
    wb::ShapeEditor *e = b.sel()->getLastEditor();
    const QPointF grab = e->pos() + e->handle(wb::ResizeEditor::RIGHT_MIDDLE)->pos + QPointF(3, 3);
    b.at(grab.x(), grab.y());
    QVERIFY(b.sel()->pressEditor(grab));
    b.at(150, 40);
    b.sel()->handleMouseMove(150, 40);
    // Another member recolours the shape mid-drag: one rebuild for the change list, drag kept.
    const int before = b.sel()->refocusCount();
    // Three slots change, two of them on the selected shape. The rebuild is counted per change
    // list and not per slot, and it must not let go of the handle held by the pointer.
    b.page({{QStringLiteral("A.6"), 0x00ff00}, {QStringLiteral("A.5"), 3}, {QStringLiteral("B.0"), 310}});
    QCOMPARE(b.sel()->refocusCount(), before + 1);
    QVERIFY(e->inDrag());
    b.at(170, 40);
    b.sel()->handleMouseMove(170, 40);
    b.sel()->releaseDrag();
    // The drag went on from where it was: the right edge follows the pointer to 170, giving 170 -
    // 10 = 160. The single update below shows that neither the rebuild nor the moves sent anything
    // by themselves.
    QCOMPARE(box(r), (QList<double>{10, 20, 160, 50}));
    QCOMPARE(b.sent(QStringLiteral("u")).size(), 1);
    // A drag cut short by the shape's removal acts on no later selection.
    QVERIFY(b.sel()->focusSingleShape(r));
    // The right edge now lies at 170 and not at 110, so its handle is found 60 further to the
    // right.
    QVERIFY(b.sel()->pressEditor(grab + QPointF(60, 0)));
    // The undefined value deletes the slot that holds A's tool, which removes the shape while its
    // drag is still open. Its pointer r must not be used from here on.
    b.page({{QStringLiteral("A"), Value()}});
    QVERIFY(!b.get("A"));
    QVERIFY(b.sel()->focusSingleShape(b.get("B")));
    b.at(400, 90);
    // No press comes before this move, so a drag left over from A would now change B. B keeps the
    // x of 310 it got from the page change above.
    b.sel()->handleMouseMove(400, 90);
    b.sel()->releaseDrag();
    QCOMPARE(box(b.get("B")), (QList<double>{310, 20, 30, 30}));
}

void TestBoardEditing::lineEndPoints_data()
{
    QTest::addColumn<int>("hook"); // 1 start, 2 end
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QList<double>>("expected");
    // A line from (50, 50) to (150, 100).
    QTest::newRow("start moves, end stays") << 1 << QPointF(70, 40) << QList<double>{70, 40, 80, 60};
    // As with a rectangle's left edge, the fraction is kept: x becomes -0.25. The end stays at
    // (150, 100), so the size is 150.25 by 100 - 60 = 40.
    QTest::newRow("start past the left edge")
        << 1 << QPointF(-20.25, 60) << QList<double>{-0.25, 60, 150.25, 40};
    // The start stays and the size takes the sign of the direction: 20 - 50 = -30 and 30 - 50 =
    // -20. A line has no smallest size here.
    QTest::newRow("end past the start") << 2 << QPointF(20, 30) << QList<double>{50, 50, -30, -20};
}

void TestBoardEditing::lineEndPoints()
{
    QFETCH(int, hook);
    QFETCH(QPointF, to);
    QFETCH(QList<double>, expected);
    EditBoard b;
    wb::ShapeRef *l = b.line("L", 50, 50, 100, 50);
    QVERIFY(b.sel()->focusSingleShape(l));
    wb::ShapeEditor *e = b.sel()->getLastEditor();
    QCOMPARE(e->getName(), QStringLiteral("lineEditor"));
    // The end points themselves are pressed, which are the middles of the two hooks.
    const QPointF grab = hook == 1 ? QPointF(50, 50) : QPointF(150, 100);
    b.link.calls.clear();
    // Shift is held throughout, though the expected sizes, such as 80 x 60, are not squared: the
    // key has no effect on a line's ends.
    b.gesture(grab, {to}, true);
    QCOMPARE(box(l), expected);
    QCOMPARE(b.sent(QStringLiteral("u")).size(), 1);
    // The hook is placed relative to the line's start, 3 units up and left of the end. In the
    // first row, with a size of 80 x 60, that is (77, 57).
    QCOMPARE(e->handle(QStringLiteral("hook2"))->pos, QPointF(expected[2] - 3, expected[3] - 3));
}

void TestBoardEditing::singleDragStaysOnTheBoard_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPointF>("expected");
    // A rectangle 100 x 50 at (40, 40), grabbed 10 into it.
    QTest::newRow("a plain move") << QPointF(150, 90) << QPointF(140, 80);
    // The grab is 10 into the shape, so a pointer at -20 asks for x -30 and gets 0. The y is not
    // held back by this: 90 - 10 = 80.
    QTest::newRow("left edge held at 0") << QPointF(-20, 90) << QPointF(0, 80);
    QTest::newRow("top edge held at 0") << QPointF(150, -10) << QPointF(140, 0);
}

void TestBoardEditing::singleDragStaysOnTheBoard()
{
    QFETCH(QPointF, to);
    QFETCH(QPointF, expected);
    EditBoard b;
    QList<QString> recorded;
    // The hook receives the shape and a short action string. Joining that with the id lets one
    // list show the action, the shape and the number of records.
    b.board.recordNewShape = [&recorded](wb::ShapeRef *s, const QString &a) { recorded.append(a + s->sID); };
    wb::ShapeRef *r = b.rect("A", 40, 40, 100, 50);
    // Nothing is selected beforehand, so no editor takes the press and it reaches the shape
    // through handleDown. Pressing and dragging thus works in one gesture, without a click to
    // select first.
    b.gesture(QPointF(50, 50), {QPointF(60, 60), to});
    QCOMPARE(QPointF(box(r)[0], box(r)[1]), expected);
    // Selected again at its new place; one update of x and y, its echo swallowed; one record.
    QCOMPARE(b.sel()->selected(), QList<wb::ShapeRef *>{r});
    QCOMPARE(b.sel()->getLastEditor()->pos(), expected);
    const auto updates = b.sent(QStringLiteral("u"));
    QCOMPARE(updates.size(), 1);
    const QMap<int, double> e = EditBoard::entries(updates.first().at(1));
    // The default of -1 makes a missing x fail. Without it a lost entry would read as 0 and pass
    // in the row that expects the left edge at 0.
    QCOMPARE(e.value(0, -1), expected.x());
    QCOMPARE(recorded, QStringList{QStringLiteral("uA")});
    b.page({{QStringLiteral("A.0"), expected.x()}, {QStringLiteral("A.1"), expected.y()}});
    QCOMPARE(QPointF(box(r)[0], box(r)[1]), expected);
}

void TestBoardEditing::groupMove_data()
{
    QTest::addColumn<QPointF>("by");
    QTest::addColumn<QPointF>("moved");
    QTest::newRow("30 right, 10 down") << QPointF(30, 10) << QPointF(30, 10);
    // A press and release without a move still sends the batch move, with a distance of 0 by 0. A
    // keyboard nudge that cannot move anything sends nothing, as the nudge rows show.
    QTest::newRow("a tap") << QPointF(0, 0) << QPointF(0, 0);
    // The group's box starts at x 20: it stops at the left edge.
    QTest::newRow("against the left edge") << QPointF(-50, 0) << QPointF(-20, 0);
}

// A group is moved by one call holding the ids and a common distance. The shapes' own values have
// to be changed locally at the same time, since this link sends no echo that would do it.
void TestBoardEditing::groupMove()
{
    QFETCH(QPointF, by);
    QFETCH(QPointF, moved);
    EditBoard b;
    QList<wb::ShapeRef *> shapes{b.rect("A", 20, 30, 40, 40, 0), b.rect("B", 100, 50, 40, 40, 1),
                                 b.stamp("C", 200, 30, 40, 40)};
    // Selection order is the marquee's or the Shift-presses' order.
    QVERIFY(b.sel()->focusMultiple({shapes[2], shapes[0], shapes[1]}));
    QCOMPARE(b.sel()->getLastEditor()->getName(), QStringLiteral("BasicEditor"));
    QCOMPARE(b.sel()->getLastEditor()->pos(), QPointF(20, 30));
    b.link.calls.clear();
    // The point lies on B and inside the group's box, which spans (20, 30) to (240, 90). The press
    // therefore reaches the open group editor and moves all three shapes.
    const QPointF grab(110, 60);
    b.gesture(grab, {grab + by / 2, grab + by});
    const auto bm = b.sent(QStringLiteral("bm"));
    QCOMPARE(bm.size(), 1);
    QStringList ids;
    for (qsizetype i = 0; i < bm.first().at(0).itemCount(); ++i)
        ids.append(bm.first().at(0).at(i).toString());
    // The ids go out in the order of the selection and not by depth or creation.
    QCOMPARE(ids, (QStringList{"C", "A", "B"}));
    // The distance sent is the one applied after holding the group at the edge: in the last row
    // -50 was asked for and -20 is sent.
    QCOMPARE(QPointF(bm.first().at(1).toDouble(), bm.first().at(2).toDouble()), moved);
    QVERIFY(b.sent(QStringLiteral("u")).isEmpty());
    QCOMPARE(QPointF(box(shapes[0])[0], box(shapes[0])[1]), QPointF(20, 30) + moved);
    QCOMPARE(QPointF(box(shapes[2])[0], box(shapes[2])[1]), QPointF(200, 30) + moved);
    // The room's echo of the move is the member's own; a later save sends no position again.
    for (wb::ShapeRef *s : shapes)
        QVERIFY(!s->propertyBag.isDirty());
    // A pending own write marks an echo to be ignored when it arrives. An axis that did not move
    // must have none: a mark left waiting could swallow another member's change.
    QCOMPARE(b.board.getConnectionManager()->pendingOwnWrites(QStringLiteral("A.0")), moved.x() != 0 ? 1 : 0);
    QCOMPARE(b.board.getConnectionManager()->pendingOwnWrites(QStringLiteral("A.1")), moved.y() != 0 ? 1 : 0);
}

void TestBoardEditing::strokeIsMovedNotReshaped()
{
    EditBoard b;
    // The points are relative to the shape's origin at (100, 100). The first lies at x 80, left of
    // the origin, and the second at (130, 140), so the drawn box cannot be derived from x, y,
    // width and height.
    wb::ShapeRef *s = b.shape("F", 6, 0,
                              {{0, 100},
                               {1, 100},
                               {3, 4},
                               {4, 0},
                               {5, Value::strictArray({Value::object({{"x", -20}, {"y", 0}}),
                                                       Value::object({{"x", 30}, {"y", 40}})})}});
    b.board.getToolManager()->setTool(QStringLiteral("Select"));
    QVERIFY(b.sel()->focusSingleShape(s));
    wb::ShapeEditor *e = b.sel()->getLastEditor();
    QCOMPARE(e->getName(), QStringLiteral("blankEditor"));
    QVERIFY(e->handles().isEmpty());
    // The box lies over the stroke, which reaches left of its origin.
    const QRectF drawn = s->sprite->bounds();
    // The outline is relative to the editor, so it is moved by the editor's position before it is
    // compared with the sprite's box on the board. A difference below one unit is accepted.
    QVERIFY(qAbs(e->outlines().first().rect.translated(e->pos()).left() - drawn.left()) < 1);
    b.link.calls.clear();
    // There are no handles to hit, so a press inside the box moves the whole stroke. The origin
    // goes from (100, 100) to (125, 105) and the points keep their relative values.
    b.gesture(drawn.center(), {drawn.center() + QPointF(25, 5)});
    QCOMPARE(QPointF(box(s)[0], box(s)[1]), QPointF(125, 105));
    QCOMPARE(b.sent(QStringLiteral("u")).size(), 1);
    // With a stroke tool in use nothing is selected at all.
    b.board.getToolManager()->setTool(QStringLiteral("Marker"));
    QVERIFY(!b.sel()->focusSingleShape(s));
    // A group is refused as well, so the tool check does not depend on how many shapes are given.
    QVERIFY(!b.sel()->focusMultiple({s, s}));
}

void TestBoardEditing::nudges_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("call");  // "u", "bm" or "" for nothing sent
    QTest::addColumn<QPointF>("moved"); // how far the first selected shape moved
    // A at (10, 4), B at (60, 50).
    QTest::newRow("Right on one shape") << QStringList{"A"} << 39 << false << "u" << QPointF(1, 0);
    // A starts at x 10, so the ten units bring it exactly to the left edge without being cut
    // short.
    QTest::newRow("Shift+Left on one, ten units") << QStringList{"A"} << 37 << true << "u" << QPointF(-10, 0);
    // A is the highest shape with its top at 4, so the ten units upwards become 4 for the whole
    // group. B moves the same distance although it has room for more.
    QTest::newRow("Shift+Up on a group, top at 4")
        << QStringList{"A", "B"} << 38 << true << "bm" << QPointF(0, -4);
    QTest::newRow("Down on a group") << QStringList{"B", "A"} << 40 << false << "bm" << QPointF(0, 1);
    // C already lies at x 0 and holds the group back, so B does not move either and no call is
    // made.
    QTest::newRow("Left on a group at the edge")
        << QStringList{"C", "B"} << 37 << false << "" << QPointF(0, 0);
}

// Keyboard moves send at once, where a drag waits for the release. One shape goes out as an update
// and a group as a batch move.
void TestBoardEditing::nudges()
{
    QFETCH(QStringList, selected);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QString, call);
    QFETCH(QPointF, moved);
    EditBoard b;
    QList<QString> recorded;
    b.board.recordNewShape = [&recorded](wb::ShapeRef *s, const QString &a) { recorded.append(a + s->sID); };
    b.rect("A", 10, 4, 30, 30, 0);
    b.rect("B", 60, 50, 30, 30, 1);
    b.rect("C", 0, 100, 30, 30, 2);
    QList<wb::ShapeRef *> shapes;
    for (const QString &id : selected)
        shapes.append(b.get(id));
    if (shapes.size() == 1)
        QVERIFY(b.sel()->focusSingleShape(shapes.first()));
    else
        QVERIFY(b.sel()->focusMultiple(shapes));
    const QList<double> before = box(shapes.first());
    b.link.calls.clear();
    const int rebuilt = b.sel()->refocusCount();
    // Shift comes in as a key press here, the other way besides syncModifiers by which the board
    // learns of it.
    if (shift)
        b.board.keyDown(wb::WhiteboardManager::KEY_SHIFT);
    b.sel()->keyNavigate(key);
    const QList<double> after = box(shapes.first());
    QCOMPARE(QPointF(after[0] - before[0], after[1] - before[1]), moved);
    QStringList names = b.link.callNames();
    // The complete list of calls is compared, so a nudge that sent an additional call would fail
    // as well.
    QCOMPARE(names, call.isEmpty() ? QStringList() : QStringList{QStringLiteral("wb.r.") + call});
    if (call == QLatin1String("bm")) {
        const auto bm = b.sent(QStringLiteral("bm")).first();
        QCOMPARE(QPointF(bm.at(1).toDouble(), bm.at(2).toDouble()), moved);
        QCOMPARE(bm.at(0).itemCount(), qsizetype(selected.size()));
        // Every moved position's echo is the member's own.
        for (wb::ShapeRef *s : shapes)
            QCOMPARE(b.board.getConnectionManager()->pendingOwnWrites(s->sID + (moved.x() ? ".0" : ".1")), 1);
    } else if (call == QLatin1String("u")) {
        const auto u = b.sent(QStringLiteral("u")).first();
        // The axis that did not move is left out of the update, so it cannot overwrite what
        // another member did to it.
        QCOMPARE(EditBoard::entries(u.at(1)).keys(), QList<int>{moved.x() != 0 ? 0 : 1});
    }
    // The editor is rebuilt in every case; a nudge is never recorded.
    QVERIFY(b.sel()->refocusCount() > rebuilt);
    QCOMPARE(b.sel()->selected(), shapes);
    QVERIFY(recorded.isEmpty());
}

void TestBoardEditing::selectionRules()
{
    EditBoard b;
    QSignalSpy changes(b.sel(), &wb::SelectionManager::selectionChanged);
    wb::ShapeRef *a = b.rect("A", 10, 10, 30, 30, 0);
    // A shape of another tool, which serves as the selectable partner of the slide at the end of
    // the test.
    wb::ShapeRef *c = b.shape("C", 3, 1, {{0, 100}, {1, 10}, {3, 30}, {4, 30}, {5, 1}, {6, 0}, {7, -1}});
    wb::ShapeRef *r = b.rect("R", 200, 10, 30, 30, 2);
    // Shift-press adds; the group editor opens.
    QVERIFY(b.sel()->focusSingleShape(a));
    QCOMPARE(b.sel()->selectedIds(), QStringList{"A"});
    b.board.keyDown(wb::WhiteboardManager::KEY_SHIFT);
    b.table()->handleDown(r);
    // Let go before the next steps, so that later selections replace the current one and do not
    // add to it.
    b.board.keyUp(wb::WhiteboardManager::KEY_SHIFT);
    QCOMPARE(b.sel()->selectedIds(), (QStringList{"A", "R"}));
    QCOMPARE(b.sel()->getLastEditor()->getName(), QStringLiteral("BasicEditor"));
    QVERIFY(!changes.isEmpty());
    // A change list touching two selected shapes rebuilds once.
    const int before = b.sel()->refocusCount();
    b.page(
        {{QStringLiteral("A.6"), 0x00ff00}, {QStringLiteral("R.6"), 0x00ff00}, {QStringLiteral("R.5"), 4}});
    QCOMPARE(b.sel()->refocusCount(), before + 1);
    // Removing one leaves the other selected alone, with its own editor.
    b.sel()->removeShapeFromFocus(a);
    QCOMPARE(b.sel()->selectedIds(), QStringList{"R"});
    QCOMPARE(b.sel()->getLastEditor()->getName(), QStringLiteral("standardEditor"));
    // Escape's deselection drops it; the editor is hidden.
    wb::ShapeEditor *e = b.sel()->getLastEditor();
    // Emptied so that the count below belongs to the deselection, which has to announce itself
    // exactly once.
    changes.clear();
    b.board.getShapeController()->deselectShapes();
    QVERIFY(b.sel()->selectedIds().isEmpty());
    QVERIFY(!e->isVisible());
    QCOMPARE(changes.size(), 1);
    // The slide is never selected.
    wb::ShapeRef *slide = b.shape(
        "S", 10, 0,
        {{0, 0}, {1, 0}, {3, 700}, {4, 500}, {5, QStringLiteral("http://x/1.png")}, {6, 0}, {7, 0}, {8, 1}});
    // Makes sure the shape counts as material, so that the refusal below is due to that and not to
    // a shape set up wrongly.
    QVERIFY(slide->isMaterial());
    QVERIFY(!b.sel()->focusSingleShape(slide));
    // In a group the slide is left out and the rest is still selected; the call fails for the
    // slide alone.
    QVERIFY(b.sel()->focusMultiple({slide, c}));
    QCOMPARE(b.sel()->selectedIds(), QStringList{"C"});
}

void TestBoardEditing::flips_data()
{
    // A flip mirrors about the middle of the selection's box: x becomes left + right - x and the
    // width changes sign. For two rectangles over 0 to 40, the one at 30 goes to 40 - 30 = 10 with
    // a width of -10.
    QTest::addColumn<QList<QList<double>>>("shapes"); // x, width of each (height 10 at y 0)
    QTest::addColumn<QList<int>>("tools");
    QTest::addColumn<QList<QList<double>>>("expected");
    QTest::newRow("one rectangle") << QList<QList<double>>{{10, 50}} << QList<int>{2}
                                   << QList<QList<double>>{{60, -50}};
    QTest::newRow("two rectangles") << QList<QList<double>>{{0, 10}, {30, 10}} << QList<int>{2, 2}
                                    << QList<QList<double>>{{40, -10}, {10, -10}};
    // A stamp is not mirrored itself but takes the mirrored place. The box is 0 to 50, so the
    // stamp at 30 with a width of 20 goes to 50 - 30 - 20 = 0 and stays 20 wide.
    QTest::newRow("a stamp moves, keeps its width")
        << QList<QList<double>>{{0, 10}, {30, 20}} << QList<int>{2, 8}
        << QList<QList<double>>{{50, -10}, {0, 20}};
    // Its mirrored place is the one it already has, 10 + 60 - 10 - 50 = 10, so nothing changes and
    // no update is due.
    QTest::newRow("a text box alone stays")
        << QList<QList<double>>{{10, 50}} << QList<int>{7} << QList<QList<double>>{{10, 50}};
}

void TestBoardEditing::flips()
{
    QFETCH(QList<QList<double>>, shapes);
    QFETCH(QList<int>, tools);
    QFETCH(QList<QList<double>>, expected);
    EditBoard b;
    QList<wb::ShapeRef *> list;
    for (int i = 0; i < shapes.size(); ++i) {
        const QString id = QStringLiteral("S") + QString::number(i);
        const double x = shapes[i][0], w = shapes[i][1];
        if (tools[i] == 2)
            list.append(b.rect(id, x, 0, w, 10, i));
        else if (tools[i] == 8)
            list.append(b.stamp(id, x, 0, w, 10));
        else
            list.append(b.text(id, x, 0, w, 10));
    }
    if (list.size() == 1)
        QVERIFY(b.sel()->focusSingleShape(list.first()));
    else
        QVERIFY(b.sel()->focusMultiple(list));
    b.link.calls.clear();
    wb::ShapeController *sc = b.board.getShapeController();
    sc->flipSelectedHorizontally();
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE((QList<double>{box(list[i])[0], box(list[i])[2]}), expected[i]);
    int changed = 0;
    // Counts the shapes whose row expects a change; one update is due for each of them and none
    // for a shape that stays.
    for (int i = 0; i < list.size(); ++i)
        changed += expected[i] != shapes[i] ? 1 : 0;
    QCOMPARE(b.sent(QStringLiteral("u")).size(), changed);
    // A second flip restores every box.
    sc->flipSelectedHorizontally();
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE((QList<double>{box(list[i])[0], box(list[i])[2]}), shapes[i]);
    // The vertical flip does the same with y and the height.
    if (tools.first() == 2) {
        // Acts on the shape it is given, about that shape's own middle: y 0 with height 10 becomes
        // y 10 with height -10. The x values have been restored by the second flip before this.
        sc->flipShapeVertically(list.first());
        QCOMPARE((QList<double>{box(list[0])[1], box(list[0])[3]}), (QList<double>{10, -10}));
    }
}

void TestBoardEditing::bringToFront()
{
    EditBoard b;
    wb::ShapeRef *a = b.rect("A", 0, 0, 10, 10, 5);
    wb::ShapeRef *c = b.rect("C", 20, 0, 10, 10, 1);
    wb::ShapeRef *d = b.rect("D", 40, 0, 10, 10, 3);
    wb::ShapeController *sc = b.board.getShapeController();
    // Selected as A, C, D, which is not their depth order, so that the order of the ids sent can
    // be told apart from the order of selection.
    QVERIFY(b.sel()->focusMultiple({a, c, d}));
    sc->bringSelectedToFront();
    QCOMPARE(b.link.callNames(), QStringList{"wb.r.br"});
    QStringList ids;
    const Value list = b.sent(QStringLiteral("br")).first().at(0);
    for (qsizetype i = 0; i < list.itemCount(); ++i)
        ids.append(list.at(i).toString());
    // The ids go from the lowest depth to the highest, C at 1, D at 3 and A at 5, so the shapes
    // keep their order among themselves once they are in front.
    QCOMPARE(ids, (QStringList{"C", "D", "A"}));
    b.link.calls.clear();
    QVERIFY(b.sel()->focusSingleShape(c));
    // A single shape uses a call of its own, "r", with its id as the first argument in place of a
    // list.
    sc->bringSelectedToFront();
    QCOMPARE(b.link.callNames(), QStringList{"wb.r.r"});
    QCOMPARE(b.sent(QStringLiteral("r")).first().at(0).toString(), QStringLiteral("C"));
    // One shape through the list form sends nothing.
    b.link.calls.clear();
    sc->bringShapesToFront({c});
    QVERIFY(b.link.calls.isEmpty());
}

void TestBoardEditing::createByToolName_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<bool>("creation");
    QTest::addColumn<int>("result");
    using C = wb::ShapeOperations::Created;
    const QStringList all{"x", "y", "width", "height", "lineSize", "lineColor", "fillColor"};
    QTest::newRow("rectangle") << "Rectangle" << all << true << int(C::Sent);
    QTest::newRow("without lineSize")
        << "Rectangle" << QStringList{"x", "y", "width", "height", "lineColor", "fillColor"} << true
        << int(C::MissingRequired);
    QTest::newRow("no such tool") << "Hexagon" << all << true << int(C::NoSuchTool);
    // The name is wrong as well, but the switch is looked at first: the result is CreationOff and
    // no warning about the name is printed.
    QTest::newRow("creation off, before the name") << "Hexagon" << all << false << int(C::CreationOff);
}

void TestBoardEditing::createByToolName()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, given);
    QFETCH(bool, creation);
    QFETCH(int, result);
    EditBoard b;
    b.board.setEnableCreation(creation);
    QHash<QString, Value> props;
    // The values count up from 10 in the order of the names, so x is 10, y is 11 and width is 12.
    // A value that lands under the wrong index can be recognised by its number.
    for (int i = 0; i < given.size(); ++i)
        props.insert(given[i], Value::number(10 + i));
    // Not a property of the rectangle. The index list checked below has no place for it, so it has
    // to be dropped without making the creation fail.
    props.insert(QStringLiteral("extra"), QStringLiteral("kept out"));
    // Has to be set before the call that prints it. Qt Test also fails the test if the expected
    // message does not come.
    if (result == int(wb::ShapeOperations::Created::NoSuchTool))
        QTest::ignoreMessage(QtWarningMsg, "No such shape type: Hexagon");
    const bool sent = b.board.getShapeController()->createShape(tool, props);
    QCOMPARE(int(b.board.getShapeController()->lastCreateResult()), result);
    QCOMPARE(sent, result == int(wb::ShapeOperations::Created::Sent));
    QCOMPARE(b.sent(QStringLiteral("p")).size(), sent ? 1 : 0);
    if (!sent)
        return;
    const auto p = b.sent(QStringLiteral("p")).first();
    QCOMPARE(p.at(0).toString(), QStringLiteral("2"));
    // Seven properties are given and eight are expected: index 8 is filled in by the board. Index
    // 2, the depth, is absent.
    QStringList indexes;
    for (qsizetype i = 0; i < p.at(1).itemCount(); ++i)
        indexes.append(p.at(1).at(i).member("i").toString());
    // Every property of the tool in index order, the depth left to the server.
    QCOMPARE(indexes, (QStringList{"0", "1", "3", "4", "5", "6", "7", "8"}));
    // The third entry is index 3, the width, because the depth is left out of the list.
    QCOMPARE(wb::toNumber(p.at(1).at(2).member("v")), 12.0);
}

void TestBoardEditing::clipboard_data()
{
    QTest::addColumn<QList<QList<double>>>("copies"); // x, width of each (y 10, height 10)
    QTest::addColumn<bool>("atPoint");
    QTest::addColumn<QPointF>("where");
    QTest::addColumn<QList<double>>("pastedX");
    // The group's left edge goes to the point and the distances inside it are kept: 20 becomes
    // 100, a shift of 80, and 60 becomes 140.
    QTest::newRow("a group to the point")
        << QList<QList<double>>{{20, 10}, {60, 10}} << true << QPointF(100, 50) << QList<double>{100, 140};
    // A left edge beyond the board counts as 0, so the shift is 100 and not 110: -10 becomes 90
    // and 30 becomes 130.
    QTest::newRow("a group reaching left of the board")
        << QList<QList<double>>{{-10, 10}, {30, 10}} << true << QPointF(100, 50) << QList<double>{90, 130};
    // The width is negative, so the shape covers -30 to 0. Moving by 10 would leave its left edge
    // at -20; it is held at 0, which puts x at 30.
    QTest::newRow("by an offset, left edge held at 0")
        << QList<QList<double>>{{0, -30}} << false << QPointF(10, 10) << QList<double>{30};
}

void TestBoardEditing::clipboard()
{
    QFETCH(QList<QList<double>>, copies);
    QFETCH(bool, atPoint);
    QFETCH(QPointF, where);
    QFETCH(QList<double>, pastedX);
    EditBoard b;
    QList<wb::ShapeRef *> list;
    for (int i = 0; i < copies.size(); ++i)
        list.append(b.rect(QStringLiteral("S") + QString::number(i), copies[i][0], 10, copies[i][1], 10, i));
    wb::ShapeController *sc = b.board.getShapeController();
    QSignalSpy clip(sc, &wb::ShapeController::whiteboardEvent);
    sc->copyShapes(list);
    QCOMPARE(clip.size(), 1);
    QVERIFY(sc->hasClipboardItems());
    // Cleared so that the paste is the first call in the list, where its reply is fetched further
    // down.
    b.link.calls.clear();
    QVERIFY(atPoint ? sc->pasteAtPoint(int(where.x()), int(where.y()))
                    : sc->pasteAtOffset(int(where.x()), int(where.y())));
    const auto ps = b.sent(QStringLiteral("ps"));
    QCOMPARE(ps.size(), 1);
    const Value records = ps.first().at(0);
    QCOMPARE(records.itemCount(), qsizetype(copies.size()));
    // A record holds the tool number under "i" and the values under "d", keyed by index. That
    // differs from an update, which is a list of pairs, so entries() cannot read it.
    for (qsizetype i = 0; i < records.itemCount(); ++i) {
        QCOMPARE(records.at(i).member("i").toInt(), 2);
        const QMap<int, double> d = [&] {
            QMap<int, double> out;
            const Value m = records.at(i).member("d");
            for (qsizetype k = 0; k < m.memberCount(); ++k)
                out.insert(m.memberName(k).toInt(), wb::toNumber(m.memberValue(k)));
            return out;
        }();
        QVERIFY2(!d.contains(2), "a paste record never carries the depth");
        QCOMPARE(d.value(0), pastedX.at(i));
        // Pasting at a point puts the top at that point's y, while an offset is added to the
        // copied y: 10 + 10 = 20 in the last row.
        QCOMPARE(d.value(1), atPoint ? where.y() : 10 + where.y());
        QCOMPARE(d.value(3), copies[i][1]);
    }
    // The reply's ids select all the new shapes together once they are drawn.
    b.link.calls.first().reply(Value::strictArray({QStringLiteral("N0"), QStringLiteral("N1")}));
    if (copies.size() == 2) {
        b.rect("N0", 100, 50, 10, 10, 5);
        // With one of the two ids drawn the selection has to wait. It is made when the last of
        // them arrives, so the group editor opens on the complete group.
        QVERIFY(b.sel()->selected().isEmpty());
        b.rect("N1", 140, 50, 10, 10, 6);
        QCOMPARE(b.sel()->selectedIds(), (QStringList{"N0", "N1"}));
    }
    // A copy pastes again.
    QVERIFY(sc->paste());
}

void TestBoardEditing::cutPastesOnce()
{
    EditBoard b;
    wb::ShapeRef *a = b.rect("A", 10, 10, 20, 20, 0);
    wb::ShapeRef *c = b.rect("C", 50, 10, 20, 20, 1);
    wb::ShapeController *sc = b.board.getShapeController();
    // Nothing has been copied yet, so the paste reports failure.
    QVERIFY(!sc->paste());
    QVERIFY(b.sel()->focusMultiple({a, c}));
    b.link.calls.clear();
    // Copies the selection and deletes it with one batch call. The link sends no removal back, so
    // the shapes still exist here and a can be looked at below.
    sc->cut();
    QCOMPARE(b.link.callNames(), QStringList{"wb.r.bd"});
    QCOMPARE(b.sent(QStringLiteral("bd")).first().at(0).itemCount(), 2);
    // Hidden at once, without waiting for the room to confirm the deletion.
    QVERIFY(!static_cast<wb::OffscreenDisplay::Node *>(a->sprite)->isVisible());
    QVERIFY(b.sel()->selected().isEmpty());
    QCOMPARE(sc->clipboard().size(), 2);
    QVERIFY(sc->paste());
    QCOMPARE(b.sent(QStringLiteral("ps")).first().at(0).itemCount(), 2);
    // After a cut the first paste empties the clipboard, where a copy can be pasted again.
    QVERIFY(!sc->paste());
    QVERIFY(!sc->hasClipboardItems());
    // A cut with nothing selected leaves an empty clipboard.
    sc->cut();
    QVERIFY(!sc->hasClipboardItems());
    QVERIFY(!sc->paste());
}

namespace {
// A field whose text measures 10 units a character, 16 a line.
struct MeasuredField : wb::BoardNode
{
    void setPos(double, double) override {}
    void setVisible(bool) override {}
    void clearDrawing() override {}
    void setDrawnBox(const QRectF &) override {}
    QRectF bounds() const override { return {}; }
    // The height is 16 however long the text is, and nothing is wrapped here. The number of lines
    // therefore has to come from fittedHeight, which compares the measured width with the box.
    QSizeF measureText(const QString &text, const wb::NodeText &) const override
    {
        return {10.0 * double(text.size()), 16};
    }
};
} // namespace

void TestBoardEditing::textFitsItsHeight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("height");
    // A box 200 wide: one line of 30, and two lines of 40 in all whose first measures 20.
    QTest::newRow("one line") << "abc" << 21.8;
    // The carriage return ends a line, so there are two lines although both are far narrower than
    // 200: 2 * 16 * 1.05 + 5 = 38.6.
    QTest::newRow("two lines") << "a\rbcd" << 38.6;
    // 25 characters measure 250, more than the box's 200, so the single typed line takes the
    // height of two.
    QTest::newRow("a line wrapped") << QString(25, QLatin1Char('x')) << 2 * 16 * 1.05 + 5;
}

void TestBoardEditing::textFitsItsHeight()
{
    QFETCH(QString, text);
    QFETCH(double, height);
    MeasuredField field;
    // The rows give the height with 5 added to what fittedHeight returns, the same margin the
    // typing test expects: one line is 16 * 1.05 + 5 = 21.8. The small tolerance is for
    // floating-point rounding.
    QVERIFY(qAbs(wb::TextEditor::fittedHeight(&field, text, 200) + 5 - height) < 1e-9);
}

void TestBoardEditing::textIsSentAsTyped_data()
{
    QTest::addColumn<bool>("demo");
    QTest::newRow("a normal room") << false;
    QTest::newRow("a demonstration room") << true;
}

// The same typing is run in both kinds of room. They have to end with the same text but differ in
// when it is sent and in the height of the last update.
void TestBoardEditing::textIsSentAsTyped()
{
    QFETCH(bool, demo);
    EditBoard b;
    // A hook the board asks for the kind of room; it has to be in place before the text is edited.
    b.board.textDelayMode = [demo] { return demo; };
    QStringList recorded;
    b.board.recordNewShape = [&recorded](wb::ShapeRef *s, const QString &a) { recorded.append(a + s->sID); };
    wb::ShapeRef *t = b.text("T", 50, 50, 200, 60);
    // The cast holds because the fixture registers an OffscreenDisplay, whose nodes are the
    // shapes' sprites. It gives access to typing, which the general node type does not offer here.
    auto *node = static_cast<wb::OffscreenDisplay::Node *>(t->sprite);
    // Let go without an edit: nothing sent, nothing recorded.
    QVERIFY(b.sel()->focusSingleShape(t));
    QCOMPARE(b.sel()->getLastEditor()->getName(), QStringLiteral("textEditor"));
    QVERIFY(node->takesInput());
    b.sel()->disposeEditor();
    QVERIFY(!node->takesInput());
    // Nothing has cleared the list since the board was built, so this also shows that drawing and
    // selecting a text box send no call.
    QVERIFY(b.link.calls.isEmpty());
    QVERIFY(recorded.isEmpty());

    QVERIFY(b.sel()->focusSingleShape(t));
    b.link.calls.clear();
    node->typeText(QStringLiteral("H"));
    // Typing hands over the whole text so far and not the added letter, so the field now reads
    // "Hi".
    node->typeText(QStringLiteral("Hi"));
    const double fitted = wb::TextEditor::fittedHeight(t->sprite, QStringLiteral("Hi"), 200) + 5;
    // The box's height follows the text in both rooms, from 60 down to the fitted height of one
    // line. What differs is whether that is sent right away.
    QCOMPARE(wb::toNumber(t->propertyBag.getProperty(QStringLiteral("height"))), fitted);
    // Every edit goes out at once in a normal room; nothing while typing in a demonstration one.
    QCOMPARE(b.sent(QStringLiteral("u")).size(), demo ? 0 : 2);
    QVERIFY(recorded.isEmpty());
    b.board.getShapeController()->deselectShapes();
    const auto updates = b.sent(QStringLiteral("u"));
    // In a normal room the last edit has already been sent, so letting go adds no update. In a
    // demonstration room letting go sends the one that was held back.
    QCOMPARE(updates.size(), demo ? 1 : 2);
    const Value entries = updates.last().at(1);
    QString sentText;
    // A value no box has, so that an update without a height fails the comparison.
    double sentHeight = -1;
    for (qsizetype i = 0; i < entries.itemCount(); ++i) {
        if (entries.at(i).member("i").toString() == QLatin1String("6"))
            sentText = entries.at(i).member("v").toString();
        if (entries.at(i).member("i").toString() == QLatin1String("4"))
            sentHeight = wb::toNumber(entries.at(i).member("v"));
    }
    QCOMPARE(sentText, QStringLiteral("Hi"));
    // The update sent on letting go in a demonstration room carries 10 units more than the fitted
    // height; those sent while typing carry the fitted height itself.
    QCOMPARE(sentHeight, demo ? fitted + 10 : fitted);
    // Recorded once, when let go.
    QCOMPARE(recorded, QStringList{QStringLiteral("aT")});
}

// Runs without a window system, which is enough because the board draws into the offscreen
// display.
QTEST_GUILESS_MAIN(TestBoardEditing)
#include "tst_boardediting.moc"
