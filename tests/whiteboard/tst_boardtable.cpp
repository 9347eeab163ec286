// The shape table: slots before the type, drawing once drawable, redrawing with a change event,
// the display order by depth (sparse: moves and removals change no other shape's place), the
// slide that stays, clearing, bounds, staged focus and presses.
#include "FakeBoardLink.h"
#include "features/whiteboard/board/BoardSeams.h"
#include "features/whiteboard/board/SelectionManager.h"

#include <QSignalSpy>
#include <QTest>

using wb::Value;
using Slot = FakeBoardLink::Slot;

// Most tests here feed lists of room slots to a board through a fake link, then read back the
// shape table, the offscreen display, the selection or the emitted events. A slot named by a bare
// id such as "A" carries the shape's type, and "A.3" carries its property 3; an undefined Value
// stands for a deletion. Data flows from link to table to display, so what a test sends, and in
// which order, decides when a shape is drawn. Each test builds its own board, so no shapes or
// selection carry over between tests.
class TestBoardTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs init() before each test function and data row. QSignalSpy can only hold argument
    // types known to the meta-type system, and registering the same type again just returns the
    // same id.
    void init() { qRegisterMetaType<wb::ShapeEvent>(); }
    void slotsBeforeTheType();
    void unknownToolMakesNothing();
    void droppedSlotNames_data();
    void droppedSlotNames();
    void remoteChangeRedraws();
    void displayOrderByDepth_data();
    void displayOrderByDepth();
    void farDepthCostsNothing();
    void removalAndSlide();
    void clearEmptiesEverything();
    void slideSetsTheBase_data();
    void slideSetsTheBase();
    void stagedFocus_data();
    void stagedFocus();
    void selectionRebuiltOncePerList();
    void pressRouting();
};

// Rectangle "7" arrives in four lists: three properties, the type, four more properties, and the
// last one. It is drawn only when all eight slots 0 to 7 and the type are present, so the spy must
// stay at zero until "7.7" comes.
void TestBoardTable::slotsBeforeTheType()
{
    BoardFixture f;
    // A spy records only what is emitted after it is built, so it is set up before the first slot
    // arrives.
    QSignalSpy shapes(f.board.getShapeController(), &wb::ShapeController::shapeEvent);
    f.page({{"7.0", 10}, {"7.1", 20}, {"7.2", 0}});
    wb::ShapeRef *s = f.table()->getShape(QStringLiteral("7"));
    QVERIFY(s);
    QVERIFY(!s->hasType());
    // With no type known, the indexes cannot be given property names yet, so the three values wait
    // in _propertyRef.
    QCOMPARE(s->_propertyRef.size(), 3);
    f.page({{"7", 2}});
    // The type gives the held indexes their names: index 1 becomes "y", so the 20 sent as "7.1" is
    // found there.
    QCOMPARE(s->propertyBag.getProperty(QStringLiteral("y")).toInt(), 20);
    QVERIFY(!s->propertyBag.isDirty()); // the room's values are not sent back
    QVERIFY(!s->isDrawn);
    f.page({{"7.3", 30}, {"7.4", 40}, {"7.5", 1}, {"7.6", 0}});
    QVERIFY(!s->isDrawn);
    QCOMPARE(shapes.size(), 0);
    f.page({{"7.7", -1}});
    QVERIFY(s->isDrawn);
    QCOMPARE(shapes.size(), 1);
    QCOMPARE(shapes.first().first().value<wb::ShapeEvent>().type, wb::ShapeEvent::NEW_SHAPE);
    // The sprite is cast without a runtime check; this holds because the fixture's display is an
    // OffscreenDisplay, whose nodes are of this type.
    auto *node = static_cast<wb::OffscreenDisplay::Node *>(s->sprite);
    QCOMPARE(node->x(), 10.0);
    QCOMPARE(node->y(), 20.0);
    QCOMPARE(f.display.count(), 1);
    // The type again (a resync) does not put the held early values back.
    f.page({{"7.0", 99}});
    // x was held as 10 before the type and has since been changed to 99. If a repeated type
    // replayed the held values, x would fall back to 10 and the shape could be announced twice.
    f.page({{"7", 2}});
    QCOMPARE(s->propertyBag.getProperty(QStringLiteral("x")).toInt(), 99);
    QCOMPARE(shapes.size(), 1); // drawn once
}

void TestBoardTable::unknownToolMakesNothing()
{
    BoardFixture f;
    // Three ways for a type to name no tool: a number with no tool behind it, text that is not a
    // number, and a fraction. The table must not even keep an entry for them.
    f.page({{"X", 99}, {"Y", "abc"}, {"Z", 2.5}});
    QVERIFY(!f.table()->getShape(QStringLiteral("X")));
    QVERIFY(!f.table()->getShape(QStringLiteral("Y")));
    QVERIFY(!f.table()->getShape(QStringLiteral("Z")));
    // The tool id may come as its decimal text.
    f.page({{"W", "2"}});
    // The text "2" ends up as the integer 2, the same type that the numeric slot gives.
    QCOMPARE(f.table()->getShape(QStringLiteral("W"))->shapeType, std::optional<int>(2));
}

// A slot name is kept only as an id, one dot and a plain decimal index. The value sent is 5 in
// every row, so the name alone decides the result.
void TestBoardTable::droppedSlotNames_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("kept");
    QTest::newRow("sID and index") << "a.3" << true;
    QTest::newRow("two dots") << "a.1.2" << false;
    QTest::newRow("no index") << "a." << false;
    QTest::newRow("no sID") << ".1" << false;
    QTest::newRow("not decimal") << "a.1x" << false;
    QTest::newRow("sign") << "a.-1" << false;
    // 99999999999 is above 2147483647, the largest 32-bit int, so it cannot be taken as an int
    // index.
    QTest::newRow("huge index") << "a.99999999999" << false;
}

void TestBoardTable::droppedSlotNames()
{
    QFETCH(QString, slot);
    QFETCH(bool, kept);
    BoardFixture f;
    f.page({{slot, 5}});
    // The board starts with no shapes, so a kept slot shows up as exactly one entry, even though
    // its type never arrives and it is not drawn.
    QCOMPARE(f.table()->getShapes().size(), kept ? 1 : 0);
}

void TestBoardTable::remoteChangeRedraws()
{
    BoardFixture f;
    QSignalSpy changes(f.board.getShapeController(), &wb::ShapeController::shapeChange);
    f.rectangle(QStringLiteral("A"), 0);
    wb::ShapeRef *a = f.table()->getShape(QStringLiteral("A"));
    auto *node = static_cast<wb::OffscreenDisplay::Node *>(a->sprite);
    // The count is taken after the first drawing, so the checks below measure only the redraws
    // caused by later slots.
    const int draws = node->draws();
    f.page({{"A.3", 300}, {"A.6", 0xff}});
    // Both slots come in one list, yet the node is redrawn for each of them, and each one gives
    // its own change event.
    QCOMPARE(node->draws(), draws + 2); // once per slot
    QCOMPARE(changes.size(), 2);
    const auto e = changes.first().first().value<wb::ShapeChangeEvent>();
    QCOMPARE(e.type, wb::ShapeChangeEvent::SHAPE_CHANGE);
    // Index 3 of a rectangle is reported by its property name, "width", together with the new
    // value 300.
    QCOMPARE(e.property, QStringLiteral("width"));
    QCOMPARE(e.value().toInt(), 300);
    QCOMPARE(node->bounds().width(), 300.0);
    // An index the tool lacks: redrawn, no event.
    f.page({{"A.40", 1}});
    QCOMPARE(node->draws(), draws + 3);
    QCOMPARE(changes.size(), 2);
}

// Each row plays its steps in order and compares the final stacking, lowest first. Depths are
// sparse: only their relative order counts, so "a=0, b=1, c=5, d=3" gives a, b, d, c with nothing
// held for 2 and 4.
void TestBoardTable::displayOrderByDepth_data()
{
    QTest::addColumn<QStringList>("steps"); // "id=depth" arrivals, "id~depth" depth changes, "-id" deletions
    QTest::addColumn<QStringList>("order");
    QTest::newRow("depth 5 after two") << QStringList{"a=0", "b=1", "c=5"} << QStringList{"a", "b", "c"};
    QTest::newRow("3 fills a gap below 5")
        << QStringList{"a=0", "b=1", "c=5", "d=3"} << QStringList{"a", "b", "d", "c"};
    // Depth -1 means the top and stays there: b arrives later with depth 7 and still goes below t.
    QTest::newRow("-1 goes on top") << QStringList{"a=4", "t=-1", "b=7"} << QStringList{"a", "b", "t"};
    QTest::newRow("brought to 6") << QStringList{"a=0", "b=1", "c=5", "d=3", "a~6"}
                                  << QStringList{"b", "d", "c", "a"};
    QTest::newRow("1 to 4 over a gap")
        << QStringList{"a=0", "b=1", "c=2", "d=3", "b~4"} << QStringList{"a", "c", "d", "b"};
    QTest::newRow("removal keeps the rest")
        << QStringList{"a=0", "b=1", "c=2", "d=3", "e=4", "-d"} << QStringList{"a", "b", "c", "e"};
    QTest::newRow("arrival order does not matter")
        << QStringList{"c=9", "a=2", "b=5"} << QStringList{"a", "b", "c"};
    // Two shapes may share a depth; neither replaces the other, and here the first to arrive stays
    // lower.
    QTest::newRow("a clash keeps both") << QStringList{"a=1", "b=1"} << QStringList{"a", "b"};
    QTest::newRow("not a depth: top") << QStringList{"a=x", "b=3"} << QStringList{"b", "a"};
}

void TestBoardTable::displayOrderByDepth()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, order);
    BoardFixture f;
    for (const QString &step : steps) {
        // Only a leading minus marks a deletion. A step such as "t=-1" starts with its id and so
        // falls through to the arrival code, with the minus as part of the depth.
        if (step.startsWith(QLatin1Char('-'))) {
            // An undefined value in the type slot is what removes the shape; the id is the step
            // without its minus.
            f.page({{step.mid(1), Value()}});
            continue;
        }
        const bool move = step.contains(QLatin1Char('~'));
        const QStringList parts = step.split(move ? QLatin1Char('~') : QLatin1Char('='));
        bool isNumber = false;
        // toInt() reports failure through isNumber instead of throwing. For "x" it is false, and
        // the text itself is then sent as the depth.
        const int depth = parts.at(1).toInt(&isNumber);
        const Value v = isNumber ? Value(depth) : Value(parts.at(1));
        if (move)
            f.page({{parts.at(0) + QStringLiteral(".2"), v}});
        else if (isNumber)
            f.rectangle(parts.at(0), depth);
        else {
            // The shape is first drawn at depth 0 and then given the text as its depth. In the row
            // "a=x, b=3", a would end up below b if the text were ignored; it must end up above.
            f.rectangle(parts.at(0), 0);
            f.page({{parts.at(0) + QStringLiteral(".2"), v}});
        }
    }
    QCOMPARE(f.order(), order);
    // The display list stacks the drawings the same way.
    QStringList drawn;
    // The table's own order and the display's child list are separate lists, so both are compared;
    // a move applied to only one of them would fail here.
    for (wb::BoardNode *n : f.display.children())
        drawn.append(n->shape->sID);
    QCOMPARE(drawn, order);
}

// A depth of one billion must not create filler entries for the unused depths below it: three
// shapes give three display nodes. The shape at depth 2 arrives last and still lands between the
// other two.
void TestBoardTable::farDepthCostsNothing()
{
    BoardFixture f;
    f.rectangle(QStringLiteral("a"), 0);
    f.rectangle(QStringLiteral("far"), 1000000000);
    f.rectangle(QStringLiteral("b"), 2);
    QCOMPARE(f.order(), (QStringList{"a", "b", "far"}));
    QCOMPARE(f.display.count(), 3);
    QCOMPARE(f.table()->drawnCount(), 3);
}

void TestBoardTable::removalAndSlide()
{
    BoardFixture f;
    QSignalSpy shapes(f.board.getShapeController(), &wb::ShapeController::shapeEvent);
    // Type 10 with these nine properties makes the slide, which the table reports as material.
    f.page({{"S", 10},
            {"S.0", 0},
            {"S.1", 0},
            {"S.2", 0},
            {"S.3", 701},
            {"S.4", 526},
            {"S.5", "http://x/1.png"},
            {"S.6", 1},
            {"S.7", -1},
            {"S.8", 1}});
    f.rectangle(QStringLiteral("A"), 1);
    QVERIFY(f.table()->getShape(QStringLiteral("S"))->isMaterial());
    // A property slot's deletion is passed over; the type slot's removes the shape.
    f.page({{"A.3", Value()}});
    QVERIFY(f.table()->getShape(QStringLiteral("A")));
    // Events from drawing the slide and the rectangle are dropped, so the single event counted
    // next can only be the deletion.
    shapes.clear();
    f.page({{"A", Value()}});
    QVERIFY(!f.table()->getShape(QStringLiteral("A")));
    QCOMPARE(shapes.size(), 1);
    QCOMPARE(shapes.first().first().value<wb::ShapeEvent>().type, wb::ShapeEvent::SHAPE_DELETED);
    // The slide is never removed.
    f.page({{"S", Value()}});
    QVERIFY(f.table()->getShape(QStringLiteral("S")));
    // A has been removed, and S is still in the display order although its type slot was deleted.
    QCOMPARE(f.order(), QStringList{"S"});
}

// Clearing has to cover three states at once: a drawn shape (A), one that holds a slot but has no
// type (U), and an id waiting for focus that has no shape yet (Q).
void TestBoardTable::clearEmptiesEverything()
{
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0);
    f.page({{"U.0", 1}}); // undrawn
    f.table()->stagedFocus(QStringLiteral("Q"));
    QSignalSpy selection(f.board.getShapeController(), &wb::ShapeController::whiteboardEvent);
    f.table()->clear();
    QVERIFY(f.table()->getShapes().isEmpty());
    QCOMPARE(f.display.count(), 0);
    QVERIFY(!selection.isEmpty());
    // Other whiteboard events may come first, so only the last one is required to be the selection
    // change.
    QCOMPARE(selection.last().first().value<wb::WhiteboardEvent>().type,
             wb::WhiteboardEvent::SELECTION_CHANGE);
    // A staged focus does not outlive the page.
    f.rectangle(QStringLiteral("Q"), 0);
    // Q is now drawn, which would have selected it had its staged focus survived clear().
    QVERIFY(f.table()->getSelectionManager()->selected().isEmpty());
}

void TestBoardTable::slideSetsTheBase_data()
{
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<QSizeF>("base");
    // The slide sets a base of at least 701 by 526: an area of 500 by 400 is raised to that, while
    // 900 by 700 is already larger and is kept.
    QTest::newRow("small area") << QSizeF(500, 400) << QSizeF(701, 526);
    QTest::newRow("large area") << QSizeF(900, 700) << QSizeF(900, 700);
}

void TestBoardTable::slideSetsTheBase()
{
    QFETCH(QSizeF, area);
    QFETCH(QSizeF, base);
    // Locals are destroyed in reverse order, so the board goes first, while the link and display
    // whose addresses it was given still exist.
    FakeBoardLink link;
    wb::OffscreenDisplay display(area);
    wb::WhiteboardManager board;
    board.registerDrawingArea(&display, area.width(), area.height());
    board.connectAs(&link, QStringLiteral("r"));
    link.change(QStringLiteral("wb.r.pages"), {{"c", 0}});
    link.change(QStringLiteral("wb.r.p0"), {{"S", 10},
                                            {"S.0", 0},
                                            {"S.1", 0},
                                            {"S.2", 0},
                                            {"S.3", 100},
                                            {"S.4", 100},
                                            {"S.5", "u"},
                                            {"S.6", 1},
                                            {"S.7", -1},
                                            {"S.8", 1}});
    // The slide is only 100 by 100 here, so the expected base comes from the minimum and the area,
    // not from the slide's own size.
    QCOMPARE(display.base(), base);
    // Any other shape fits the stage to the content.
    link.change(QStringLiteral("wb.r.p0"), {{"A", 2},
                                            {"A.0", 1000},
                                            {"A.1", 10},
                                            {"A.2", 1},
                                            {"A.3", 50},
                                            {"A.4", 50},
                                            {"A.5", 1},
                                            {"A.6", 0},
                                            {"A.7", 0}});
    // The rectangle starts at x 1000 and is 50 wide, so the content reaches 1050, more than either
    // area.
    QCOMPARE(display.base().width(), 1050.0);
    // And shrinks back when that shape moves in.
    link.change(QStringLiteral("wb.r.p0"), {{"A.0", 100}});
    // At x 100 the content ends at 150, so the area's own width applies again. In the small row
    // that is 500, not the 701 set when the slide arrived.
    QCOMPARE(display.base().width(), area.width());
    // Uncapped, this rectangle would reach 100 + 2000 = 2100.
    link.change(QStringLiteral("wb.r.p0"), {{"A.3", 2000}});
    // A rectangle is drawn no further than the board's extent (1752, less its 5-unit margin).
    QCOMPARE(display.base().width(), 1747.0);
}

// The room's reply naming a new shape and the slots of that shape can arrive in either order. With
// the Select tool both orders end with it selected; with Freehand it is not.
void TestBoardTable::stagedFocus_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("replyFirst");
    QTest::addColumn<bool>("selected");
    QTest::newRow("reply before the shape") << "Select" << true << true;
    QTest::newRow("reply after the shape") << "Select" << false << true;
    QTest::newRow("stroke tool in use") << "Freehand" << true << false;
}

void TestBoardTable::stagedFocus()
{
    QFETCH(QString, tool);
    QFETCH(bool, replyFirst);
    QFETCH(bool, selected);
    BoardFixture f;
    QVERIFY(f.board.getToolManager()->setTool(tool));
    wb::PropertyBag bag;
    f.board.getConnectionManager()->createShape(QStringLiteral("2"), bag);
    QCOMPARE(f.link.calls.size(), 1);
    // The reply callback is kept aside so that the test can choose when the room answers, before
    // or after the shape is drawn.
    const auto reply = f.link.calls.first().reply;
    if (replyFirst)
        reply(Value("N"));
    // Never before it has been drawn: the depth comes last.
    f.page({{"N", 2}, {"N.0", 1}, {"N.1", 1}, {"N.3", 5}, {"N.4", 5}, {"N.5", 1}, {"N.6", 0}, {"N.7", 0}});
    QVERIFY(f.table()->getSelectionManager()->selected().isEmpty());
    // The depth completes the shape. With the reply first, this drawing triggers the selection;
    // otherwise the later reply finds the shape already drawn.
    f.page({{"N.2", 0}});
    if (!replyFirst)
        reply(Value("N"));
    const QList<wb::ShapeRef *> sel = f.table()->getSelectionManager()->selected();
    QCOMPARE(sel.size(), selected ? 1 : 0);
    if (selected)
        QCOMPARE(sel.first()->sID, QStringLiteral("N"));

    // A paste of three with two drawn: nothing until the third, then all three together.
    BoardFixture g;
    g.rectangle(QStringLiteral("P1"), 0);
    g.rectangle(QStringLiteral("P2"), 1);
    g.board.getConnectionManager()->paste({});
    // The reply names three shapes, of which P3 does not exist yet. Selecting P1 and P2 at once
    // would show half a group, so the whole set waits for P3.
    g.link.calls.first().reply(Value::strictArray({"P1", "P2", "P3"}));
    QVERIFY(g.table()->getSelectionManager()->selected().isEmpty());
    g.rectangle(QStringLiteral("P3"), 2);
    QCOMPARE(g.table()->getSelectionManager()->selected().size(), 3);
}

// Three slots of a selected shape arrive in one list. The selection is rebuilt once for the list,
// unlike the drawing, which is redone for each slot.
void TestBoardTable::selectionRebuiltOncePerList()
{
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0);
    wb::SelectionManager *sel = f.table()->getSelectionManager();
    QVERIFY(sel->focusSingleShape(f.table()->getShape(QStringLiteral("A"))));
    // Focusing the shape may itself count as a refocus, so the count is read after it.
    const int before = sel->refocusCount();
    f.page({{"A.0", 50}, {"A.1", 60}, {"A.3", 70}});
    QCOMPARE(sel->refocusCount(), before + 1);
}

namespace {
// Stands in for the real stage and only counts the calls it gets; the downs counter tells whether
// a press was passed on to start a creation.
struct CountingStage : wb::BoardStage
{
    void setTool(const QString &) override {}
    void removeCurrentShape() override { ++removed; }
    void onMouseDown() override { ++downs; }
    void onSimulateMouse() override { ++frames; }
    void onMouseUp() override { ++ups; }
    void onKeyDown(int) override {}
    void onResize() override {}
    void setScale(double) override {}
    int removed = 0, downs = 0, frames = 0, ups = 0;
};
} // namespace

// The same press on a shape has different results depending on the tool, the Shift key and whether
// selection is enabled. Presses are made by calling handleDown() directly, so no mouse events are
// needed.
void TestBoardTable::pressRouting()
{
    FakeBoardLink link;
    wb::OffscreenDisplay display;
    CountingStage stage;
    wb::WhiteboardManager board;
    board.registerDrawingArea(&display, 800, 600, &stage);
    board.connectAs(&link, QStringLiteral("r"));
    link.change(QStringLiteral("wb.r.pages"), {{"c", 0}});
    for (const char *id : {"A", "B"})
        link.change(QStringLiteral("wb.r.p0"), {{id, 2},
                                                {QString::fromLatin1(id) + ".0", 1},
                                                {QString::fromLatin1(id) + ".1", 1},
                                                {QString::fromLatin1(id) + ".2", id[0] == 'A' ? 0 : 1},
                                                {QString::fromLatin1(id) + ".3", 5},
                                                {QString::fromLatin1(id) + ".4", 5},
                                                {QString::fromLatin1(id) + ".5", 1},
                                                {QString::fromLatin1(id) + ".6", 0},
                                                {QString::fromLatin1(id) + ".7", 0}});
    wb::ShapeManager *table = board.getShapeManager();
    wb::ShapeRef *a = table->getShape("A");
    wb::ShapeRef *b = table->getShape("B");
    // Another tool: a press on a shape starts a creation over it.
    board.getToolManager()->setTool(QStringLiteral("Line"));
    // The press goes on to the stage and leaves the selection empty, so a new line can begin on
    // top of an existing shape.
    table->handleDown(a);
    QCOMPARE(stage.downs, 1);
    QVERIFY(table->getSelectionManager()->selected().isEmpty());
    board.getToolManager()->setTool(QStringLiteral("Select"));
    // The Select tool: a press starts a drag of the shape, the release selects it.
    table->handleDown(a);
    QVERIFY(table->getSelectionManager()->isDragging());
    // The press alone only begins the drag; the selection is checked after the release.
    table->getSelectionManager()->releaseDrag();
    QCOMPARE(table->getSelectionManager()->selected(), QList<wb::ShapeRef *>{a});
    // Shift adds.
    board.keyDown(wb::WhiteboardManager::KEY_SHIFT);
    table->handleDown(b);
    board.keyUp(wb::WhiteboardManager::KEY_SHIFT);
    // With Shift held, a stays selected and b is added after it.
    QCOMPARE(table->getSelectionManager()->selected(), (QList<wb::ShapeRef *>{a, b}));
    // Selection off: nothing.
    table->getSelectionManager()->disposeEditor();
    board.setEnableSelection(false);
    table->handleDown(a);
    QVERIFY(table->getSelectionManager()->selected().isEmpty());
}

// The guiless main creates a QCoreApplication only, so these tests cannot use widgets. The moc
// file is included below because a Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBoardTable)
#include "tst_boardtable.moc"
