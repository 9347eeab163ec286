// The board's manager and controllers: tool selection and the menu bar it shows, the creation
// and selection switches, clearing, edge corrections, shortcuts, and the per-frame poll while
// a button is held.
#include "FakeBoardLink.h"
#include "features/whiteboard/board/BoardSeams.h"
#include "features/whiteboard/board/SelectionManager.h"

#include <QSignalSpy>
#include <QTest>

using wb::Value;

namespace {

// Stands in for a tool's menu bar by recording what the board pushes into it. The shape pointer is
// only borrowed, and reading a name that was never set gives a default Value.
struct FakeMenu : wb::IWhiteboardMenuBar
{
    void setSelectedShape(wb::ShapeRef *s) override { shape = s; }
    void setValue(const QString &name, const Value &value) override { values.insert(name, value); }
    Value getValue(const QString &name) const override { return values.value(name); }
    wb::ShapeRef *shape = nullptr;
    QHash<QString, Value> values;
};

// Offers bars for five tools only, so a test can pick a tool such as Wedge that has no entry here.
// A name and its bar share one index across the two lists.
struct FakeStack : wb::MenuStack
{
    FakeStack()
    {
        for (const char *n : {"Select", "Line", "Rectangle", "Circle", "Text"})
            names.append(QString::fromLatin1(n));
        // The bars are sized once and the vector does not change afterwards, so the pointers that
        // menuBarOf hands to the board stay valid for the life of the stack.
        menus.resize(names.size());
    }
    int childCount() const override { return int(names.size()); }
    QString childName(int i) const override { return names.at(i); }
    // The interface asks for a mutable bar from a const method, hence the cast. The stack in these
    // tests is never a const object, so writing through the pointer is allowed.
    wb::IWhiteboardMenuBar *menuBarOf(int i) const override { return const_cast<FakeMenu *>(&menus[i]); }
    void setSelectedChild(int i) override { selected = i; }
    int selectedChild() const override { return selected; }
    QString shown() const { return selected < 0 ? QString() : names.at(selected); }
    // The name must be one of the five above, since indexOf returns -1 for others and the result
    // is used unchecked as an index.
    FakeMenu &menu(const QString &n) { return menus[names.indexOf(n)]; }
    QStringList names;
    std::vector<FakeMenu> menus;
    // -1 means that no bar has been chosen yet, which shown() turns into an empty name.
    int selected = -1;
};

// Counts the calls that reach the stage and keeps the last scale. Tool changes and mouse presses
// are accepted but not counted, so a test can't conclude anything about them from here.
struct CountingStage : wb::BoardStage
{
    void setTool(const QString &) override {}
    void removeCurrentShape() override { ++removed; }
    void onMouseDown() override {}
    void onSimulateMouse() override { ++frames; }
    void onMouseUp() override { ++ups; }
    void onKeyDown(int) override { ++keys; }
    void onResize() override { ++resizes; }
    void setScale(double s) override { scale = s; }
    int removed = 0, frames = 0, ups = 0, keys = 0, resizes = 0;
    double scale = 0;
};

struct ManagedBoard : BoardFixture
{
    ManagedBoard()
    {
        board.registerMenuStack(&stack);
        board.registerDrawingArea(&display, 800, 600, &stage);
        link.change(QStringLiteral("wb.r.pages"), {{"c", 1}});
        link.change(QStringLiteral("wb.r.pages"), {{"c", 0}});
        // Forget whatever the setup sent, so that the call lists compared in the tests hold only
        // what the test itself caused.
        link.calls.clear();
    }
    // Feeds a shape in as page slots: one slot under the id holding the tool number, then
    // "id.index" slots for its properties. Most values are index + 1, so index 0 gets 1 and index
    // 3 gets 4. The id "slide" is special: it is the one that receives ppt 1, every other id gets
    // 0.
    void shape(const QString &id, int tool, int depth)
    {
        QList<FakeBoardLink::Slot> slots{{id, tool}};
        const auto &props = board.getToolManager()->getTool(tool)->getPropertyBagSource();
        for (int i = 0; i < props.size(); ++i) {
            const QString &n = props.at(i).name;
            const Value v = n == QLatin1String("depth") ? Value(depth)
                            : n == QLatin1String("ppt") ? Value(id == QLatin1String("slide") ? 1 : 0)
                            : n == QLatin1String("src") ? Value("u")
                                                        : Value(i + 1);
            // Optional properties are left out, yet i still counts them, because the number in the
            // slot key must be the property's position in the tool's full list.
            if (props.at(i).required)
                slots.append({id + QLatin1Char('.') + QString::number(i), v});
        }
        page(slots);
    }
    wb::ShapeRef *get(const char *id) { return table()->getShape(QString::fromLatin1(id)); }
    FakeStack stack;
    CountingStage stage;
};

} // namespace

// Qt Test runs a function once for each row of its _data partner. Each test builds its own
// ManagedBoard, so no board state passes from one row to the next.
class TestBoardManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function. QSignalSpy keeps signal arguments as
    // QVariant, which needs the event type registered; registering it again is harmless.
    void init() { qRegisterMetaType<wb::ToolEvent>(); }
    void setToolAndTheMenuBar();
    void creationAndSelectionSwitches();
    void clearShapesLeavesPictures();
    void edgeCorrections_data();
    void edgeCorrections();
    void shortcuts_data();
    void shortcuts();
    void charToKeycode_data();
    void charToKeycode();
    void readingThePageDropsThePreview();
    void pollWhileHeld();
    void drawModes();
};

void TestBoardManager::setToolAndTheMenuBar()
{
    ManagedBoard b;
    QSignalSpy tools(b.board.getToolController(), &wb::ToolController::toolEvent);
    QCOMPARE(b.board.getToolController()->selectedTool(), QStringLiteral("none"));
    b.shape("r1", 2, 0);
    b.shape("r2", 2, 1);
    b.shape("c1", 3, 2);
    wb::SelectionManager *sel = b.board.getSelectionManager();
    // Two of one kind: the kind's bar, filled from the first, writing to both.
    sel->focusMultiple({b.get("r1"), b.get("r2")});
    // The bar follows the selection at the moment of the call, which is why the selection is set
    // first and Select is chosen again after each change of it.
    QVERIFY(b.board.getToolManager()->setTool(QStringLiteral("Select")));
    QCOMPARE(b.stack.shown(), QStringLiteral("Rectangle"));
    FakeMenu &bar = b.stack.menu(QStringLiteral("Rectangle"));
    // Two shapes reach the bar as one group object rather than as either shape, so the cast must
    // succeed before the group's own bag can be used.
    auto *group = dynamic_cast<wb::GroupShapeRef *>(bar.shape);
    QVERIFY(group);
    QCOMPARE(bar.values.value(QStringLiteral("x")).toInt(),
             b.get("r1")->propertyBag.getProperty("x").toInt());
    group->gpropertyBag.setProperty(QStringLiteral("lineColor"), 0x123456);
    // One save on the group sends one update for each shape in it, here two.
    group->save();
    QCOMPARE(b.link.callNames(), (QStringList{"wb.r.u", "wb.r.u"}));
    // The event names the chosen tool, Select, even though the bar on show belongs to Rectangle.
    QCOMPARE(tools.last().first().value<wb::ToolEvent>().selectedTool, QStringLiteral("Select"));
    // Two kinds: Select's own bar.
    sel->focusMultiple({b.get("r1"), b.get("c1")});
    b.board.getToolManager()->setTool(QStringLiteral("Select"));
    QCOMPARE(b.stack.shown(), QStringLiteral("Select"));
    // One shape: its own tool's bar, filled from it.
    sel->focusSingleShape(b.get("c1"));
    b.board.getToolManager()->setTool(QStringLiteral("Select"));
    QCOMPARE(b.stack.shown(), QStringLiteral("Circle"));
    QCOMPARE(b.stack.menu(QStringLiteral("Circle")).shape, b.get("c1"));
    // Another tool drops the selection.
    sel->focusMultiple({b.get("r1"), b.get("r2")});
    QVERIFY(b.board.getToolManager()->setTool(QStringLiteral("Line")));
    QVERIFY(sel->selected().isEmpty());
    QCOMPARE(b.stack.shown(), QStringLiteral("Line"));
    QCOMPARE(b.board.getToolController()->selectedTool(), QStringLiteral("Line"));
    // A tool without a bar in the stack leaves the form as it was.
    QVERIFY(b.board.getToolManager()->setTool(QStringLiteral("Wedge")));
    QCOMPARE(b.stack.shown(), QStringLiteral("Line"));
    // Wedge above is a real tool that merely lacks a bar, so it was accepted. Eraser is no tool at
    // all: the call fails and Wedge stays selected.
    QVERIFY(!b.board.getToolManager()->setTool(QStringLiteral("Eraser")));
    QCOMPARE(b.board.getToolController()->selectedTool(), QStringLiteral("Wedge"));
}

void TestBoardManager::creationAndSelectionSwitches()
{
    ManagedBoard b;
    b.board.getToolManager()->setTool(QStringLiteral("Line"));
    // Switching creation off while a drawing tool is active falls back to Select at once, and
    // later requests for a drawing tool are refused without changing the selected tool.
    b.board.setEnableCreation(false);
    QCOMPARE(b.board.getToolController()->selectedTool(), QStringLiteral("Select"));
    QVERIFY(!b.board.getToolManager()->setTool(QStringLiteral("Text")));
    QCOMPARE(b.board.getToolController()->selectedTool(), QStringLiteral("Select"));
    b.board.setEnableCreation(true);
    QVERIFY(b.board.getToolManager()->setTool(QStringLiteral("Text")));
    b.shape("r1", 2, 0);
    b.board.getToolManager()->setTool(QStringLiteral("Select"));
    b.board.getSelectionManager()->focusSingleShape(b.get("r1"));
    // Switching selection off also empties the current selection, and from then on focusing a
    // shape reports false.
    b.board.setEnableSelection(false);
    QVERIFY(b.board.getSelectionManager()->selected().isEmpty());
    QCOMPARE(b.stack.shown(), QStringLiteral("Select"));
    QVERIFY(!b.board.getSelectionManager()->focusSingleShape(b.get("r1")));
}

// Both pictures use tool 10, one with ppt 1 and one with ppt 0, and neither is deleted. The lines
// go in descending depth: l2 at 3, then l1 at 2.
void TestBoardManager::clearShapesLeavesPictures()
{
    ManagedBoard b;
    b.shape("slide", 10, 0);
    b.shape("pic", 10, 1);
    b.shape("l1", 1, 2);
    b.shape("l2", 1, 3);
    // Only the type slot arrives, without any property, so this line is never drawn; the two
    // expected deletes show that clearing passes over it.
    b.page({{"undrawn", 1}});
    b.board.clearShapes();
    QCOMPARE(b.link.callNames(), (QStringList{"wb.r.d", "wb.r.d"}));
    QCOMPARE(b.link.calls.at(0).args.value(0).toString(), QStringLiteral("l2"));
    QCOMPARE(b.link.calls.at(1).args.value(0).toString(), QStringLiteral("l1"));
}

// The area is 800 wide. A value of -7 needs +7 to get back to 0, and 900 needs 800 - 900 = -100,
// but that far edge is enforced only in fixed mode.
void TestBoardManager::edgeCorrections_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("correction");
    QTest::newRow("left of 0") << "DRAW_MODE_SCALE" << -7 << 7;
    QTest::newRow("beyond, fixed") << "DRAW_MODE_FIXED" << 900 << -100;
    QTest::newRow("beyond, scrolling") << "DRAW_MODE_SCROLLING" << 900 << 0;
    QTest::newRow("beyond, scale") << "DRAW_MODE_SCALE" << 900 << 0;
    QTest::newRow("inside, fixed") << "DRAW_MODE_FIXED" << 400 << 0;
}

void TestBoardManager::edgeCorrections()
{
    QFETCH(QString, mode);
    QFETCH(int, v);
    QFETCH(int, correction);
    ManagedBoard b;
    b.board.setDrawMode(mode);
    QCOMPARE(b.board.getXCorrectionFromValue(v), correction);
    // The area is 200 less high than wide, so the same rows serve for y after a shift: 900 becomes
    // 700, and 600 - 700 is again -100. Negative values need no shift because both axes start at
    // 0.
    QCOMPARE(b.board.getYCorrectionFromValue(v < 0 ? v : v - 200), v < 0 ? correction : correction);
}

void TestBoardManager::shortcuts_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("Escape on the focused board") << true << false << true;
    QTest::newRow("Escape elsewhere") << false << false << false;
    QTest::newRow("Shift+Escape") << true << true << false;
}

void TestBoardManager::shortcuts()
{
    QFETCH(bool, focused);
    QFETCH(bool, shift);
    QFETCH(bool, dropped);
    ManagedBoard b;
    b.shape("r1", 2, 0);
    wb::ShapeController *sc = b.board.getShapeController();
    // The callback runs only if the board has focus and Shift is not held; the three rows cover
    // one case that passes and the two that block it.
    b.board.getKeyController()->registerShortcut(
        wb::WhiteboardManager::KEY_ESCAPE, [sc] { sc->deselectShapes(); }, true);
    b.board.getSelectionManager()->focusSingleShape(b.get("r1"));
    b.board.focusChanged(focused);
    if (shift)
        b.board.keyDown(wb::WhiteboardManager::KEY_SHIFT);
    b.board.keyDown(wb::WhiteboardManager::KEY_ESCAPE);
    QCOMPARE(b.board.getSelectionManager()->selected().isEmpty(), dropped);
    // Key state is tracked even when the board is not focused, since this check also holds in the
    // row without focus. A key that was never pressed, such as 99, reads as up.
    QVERIFY(b.board.isKeyDown(wb::WhiteboardManager::KEY_ESCAPE));
    b.board.keyUp(wb::WhiteboardManager::KEY_ESCAPE);
    QVERIFY(!b.board.isKeyDown(wb::WhiteboardManager::KEY_ESCAPE));
    QVERIFY(!b.board.isKeyDown(99));
    // The stage hears key presses only while the board has focus, and Shift counts as a press of
    // its own, which gives 2 with Shift and 1 without.
    QCOMPARE(b.stage.keys, focused ? (shift ? 2 : 1) : 0);
}

// Letters map to the code of their capital, so "a" gives 65, and digits to their character code.
// The two signs tested both end up at 47, so the result can't be turned back into a character.
void TestBoardManager::charToKeycode_data()
{
    QTest::addColumn<QString>("c");
    QTest::addColumn<int>("code");
    QTest::newRow("a") << "a" << 65;
    QTest::newRow("Z") << "Z" << 90;
    QTest::newRow("7") << "7" << 55;
    QTest::newRow("0") << "0" << 48;
    QTest::newRow("#") << "#" << 47;
    QTest::newRow("%") << "%" << 47;
}

void TestBoardManager::charToKeycode()
{
    QFETCH(QString, c);
    QFETCH(int, code);
    QCOMPARE(wb::KeyController::charToKeycode(c.at(0)), code);
}

// Asking for the selected page has a side effect on the stage, while asking for the viewed page
// has none: the removal count is still 1 after the second read.
void TestBoardManager::readingThePageDropsThePreview()
{
    ManagedBoard b;
    QCOMPARE(b.board.getPageController()->selectedPage(), 0);
    QCOMPARE(b.stage.removed, 1);
    QCOMPARE(b.board.getPageController()->selectedViewPage(), 0);
    QCOMPARE(b.stage.removed, 1);
}

void TestBoardManager::pollWhileHeld()
{
    ManagedBoard b;
    int tracked = 0;
    b.board.whiteboardPointerTrack = [&tracked](double, double) { ++tracked; };
    b.board.pointerDown(1, 1);
    QVERIFY(!b.board.isPolling()); // not focused
    b.board.pointerUp();
    b.board.focusChanged(true);
    b.board.pointerDown(2, 2);
    QVERIFY(b.board.isPolling());
    // Frames come from the event loop, so this keeps processing events until at least two have
    // run.
    QTRY_VERIFY(b.stage.frames >= 2);
    b.board.pointerUp();
    QVERIFY(!b.board.isPolling());
    const int frames = b.stage.frames;
    // Gives a poll that is still running time to show itself as an extra frame.
    QTest::qWait(50);
    QCOMPARE(b.stage.frames, frames);
    // Two presses with their releases give 2, however many frames ran in between, and the pair
    // made without focus counts as well.
    QCOMPARE(tracked, 2);
    QCOMPARE(b.stage.ups, 2);
}

void TestBoardManager::drawModes()
{
    ManagedBoard b;
    QCOMPARE(b.board.drawMode(), wb::WhiteboardManager::DRAW_MODE_SCALE);
    // Preset to something other than 1, so that the check below proves the mode change wrote the
    // scale.
    b.stage.scale = 2;
    // Taken as a baseline because the setup may already have caused resizes.
    const int resizes = b.stage.resizes;
    b.board.setDrawMode(wb::WhiteboardManager::DRAW_MODE_SCROLLING);
    QCOMPARE(b.stage.scale, 1.0);
    QTRY_COMPARE(b.stage.resizes, resizes + 2); // once now, once on the next frame
}

QTEST_GUILESS_MAIN(TestBoardManager)
#include "tst_boardmanager.moc"
