// The class's board view without the shell: the tool box's toggle rules, the form and the
// cursor, pointer mode, the tools' class defaults, enabling, the page moves of hosts, drawers and
// students, undo, clear and remove, and the board's recording cue records for every tool.
#include "../whiteboard/FakeBoardLink.h"

#include "core/KavantConstants.h"
#include "features/whiteboard/BoardCues.h"
#include "features/whiteboard/BoardEditCommands.h"
#include "features/whiteboard/PointerSharing.h"
#include "features/whiteboard/bars/WhiteboardCntrForm.h"
#include "features/whiteboard/view/BoardPager.h"
#include "features/whiteboard/view/Whiteboard.h"
#include "widgets/LayoutScale.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using K = KavantConstants;
using wb::Value;

namespace {

// A board view over a fixture board, in a window with the class page's tool control form.
struct ViewFixture
{
    // Builds the board first, then the form, the buttons and the hooks, and only then the view
    // that receives them all. Tests change the public flags afterwards and look at the recorded
    // calls, errors and cues.
    explicit ViewFixture(bool joinPage = true) : board(joinPage)
    {
        // The view takes the right 600 of the 900 pixels, which leaves 300 on the left where the
        // form can open beside a pressed button.
        window.resize(900, 700);
        form = new QWidget(&window);
        form->setObjectName(QStringLiteral("wbCntrForm"));
        QList<QPushButton *> buttons;
        for (const QString &name : ToolButtons::buttonNames()) {
            // No button is handed over for this name. buttonToggles() and enabling() still ask the
            // view for every listed name, so the view has to answer for this one too.
            if (name == QLatin1String("btnReloadPpt"))
                continue;
            auto *b = new QPushButton;
            b->setObjectName(name);
            buttons.append(b);
        }
        // The hooks capture the fixture and read its flags at the moment they are called, so a
        // test can flip loggedIn or playback after construction and the next press sees it.
        Whiteboard::Env env;
        env.board = &board.board;
        env.sharing = &sharing;
        env.cues = &cues;
        env.loggedIn = [this] { return loggedIn; };
        env.isHost = [this] { return host; };
        env.mayDraw = [this] { return mayDraw; };
        env.recorded = [this] { return recorded; };
        env.playback = [this] { return playback; };
        env.text = [](const QString &key) -> QString { return QStringLiteral("text of ") + key; };
        env.error = [this](const QString &text) { errors.append(text); };
        // The reference return type is spelled out because the view clears the id through it. A
        // lambda with a deduced return type would give a copy, and the tests that expect lastText
        // to be empty after a press could not work.
        env.lastEmptyTextShape = [this]() -> QString & { return lastText; };
        env.lastRectShape = [this]() -> QString & { return lastRect; };
        view = new Whiteboard(env, buttons, form, &window);
        view->setGeometry(300, 0, 600, 700);
        view->enableWhiteboard(true); // the drawing right, as the class applies it
        window.show();
        // Drops the calls made while the board was set up and enabled, so callNames() reports only
        // what the test itself causes.
        board.link.calls.clear();
    }
    // Gives the names of the room calls in sending order and leaves out their arguments, which is
    // enough to tell a delete from an undo or a clear.
    QStringList callNames() const
    {
        QStringList out;
        for (const auto &c : board.link.calls)
            out.append(c.name);
        return out;
    }
    // Sends a real press and release to the button's centre, so the checked state, the enabled
    // state and the press position all take part.
    void click(const QString &name) { QTest::mouseClick(view->button(name), Qt::LeftButton); }

    // The defaults describe a student in a recorded live class who holds the drawing right. Tests
    // change only the flag they are about.
    bool loggedIn = true, host = false, mayDraw = true, recorded = true, playback = false;
    QStringList errors, sent;
    QString lastText, lastRect;
    BoardFixture board;
    // The guards come in the order fixed true, recorded, may draw, playback; the last callback
    // collects the cue texts in sent. Like the view's hooks they read the flags live.
    BoardCues cues{BoardCues::Guards{[] { return true; }, [this] { return recorded; },
                                     [this] { return mayDraw; }, [this] { return playback; },
                                     [this](const QString &t) { sent.append(t); }}};
    // Built from the cues, so it has to be declared after them.
    PointerSharing sharing{
        PointerSharing::Link{[] { return nullptr; }, [] { return QStringLiteral("Amy~1"); }}, cues};
    // Owns the view and the form as child widgets. Because members are destroyed in reverse order,
    // its place after board, cues and sharing makes the view go first, while the objects it points
    // to still exist.
    QWidget window;
    QWidget *form = nullptr;
    Whiteboard *view = nullptr;
};

} // namespace

// Two kinds of test share this class. Those about the tool box click real buttons in a
// ViewFixture; those about page moves, cue records, cue guards and edit commands build the single
// object they need and record its callbacks in local lists. The _data slots supply the rows for
// the test of the same name.
class TestBoardView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonToggles_data();
    void buttonToggles();
    void formSitsLeftOfThePress();
    void pointerModeMarksWithARedRectangle();
    void toolsStartFromTheClassDefaults();
    void enabling_data();
    void enabling();
    void pageMoves_data();
    void pageMoves();
    void undoLeavesALoneSlide();
    void clearDeletesEachDrawnShapeThenCues();
    void removeNeedsASelection();
    void pressingAToolDropsAnEmptyText();
    void cueRecords_data();
    void cueRecords();
    void cueGuards_data();
    void cueGuards();
    void editCommandsNeedTheRight_data();
    void editCommandsNeedTheRight();
};

void TestBoardView::buttonToggles_data()
{
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QString>("selected"); // the one checked button, "" for none
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("formHeight"); // 0: hidden
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("textMode");

    // Converts the literals to QString because a streamed value must have exactly the type of its
    // column. textMode is false unless a row says otherwise.
    const auto row = [](const char *name, QStringList presses, const char *selected, const char *tool,
                        int height, int cursor, bool text = false) {
        QTest::newRow(name) << presses << QString::fromLatin1(selected) << QString::fromLatin1(tool) << height
                            << cursor << text;
    };
    // A press on a free tool checks it, and a second press releases it and returns to Select with
    // the form hidden. A third press therefore gives the same state as the first.
    row("line once", {"btnLine"}, "btnLine", "Line", 150, 3);
    row("line twice", {"btnLine", "btnLine"}, "", "Select", 0, 0);
    row("line three times", {"btnLine", "btnLine", "btnLine"}, "btnLine", "Line", 150, 3);
    row("line then rectangle", {"btnLine", "btnRect"}, "btnRect", "Rectangle", 150, 3);
    row("circle", {"btnCircle"}, "btnCircle", "Circle", 150, 3);
    // The triangle's form is 190 high against 150 for the other outlined shapes, before scaling.
    // Freehand and highlighter use a shorter one of 70.
    row("triangle", {"btnTriangle"}, "btnTriangle", "Triangle", 190, 3);
    row("freehand", {"btnFreehand"}, "btnFreehand", "Freehand", 70, 1);
    row("highlighter", {"btnHighlighter"}, "btnHighlighter", "Marker", 70, 2);
    // Text opens the form but leaves the cursor at 0. The next row checks that choosing another
    // tool also ends text mode.
    row("text", {"btnText"}, "btnText", "Text", 150, 0, true);
    row("text then line", {"btnText", "btnLine"}, "btnLine", "Line", 150, 3);
    // Pointer mode borrows the Rectangle tool without offering its form, so the tool's name alone
    // does not tell whether the user chose a rectangle.
    row("pointer", {"btnPointer"}, "btnPointer", "Rectangle", 0, 0);
    row("pointer twice", {"btnPointer", "btnPointer"}, "", "Select", 0, 0);
    row("mouse", {"btnMouse"}, "btnMouse", "Select", 0, 4);
    // Undo, clear and remove act once and do not stay checked. Pressing one also releases the tool
    // that was active, which ends in the same state as pressing that tool twice.
    row("line then undo", {"btnLine", "btnUndo"}, "", "Select", 0, 0);
    row("freehand then clear", {"btnFreehand", "btnClearShapes"}, "", "Select", 0, 0);
    row("circle then remove", {"btnCircle", "btnRemoveShapes"}, "", "Select", 0, 0);
}

void TestBoardView::buttonToggles()
{
    QFETCH(QStringList, presses);
    QFETCH(QString, selected);
    QFETCH(QString, tool);
    QFETCH(int, formHeight);
    QFETCH(int, cursor);
    QFETCH(bool, textMode);
    // A new fixture per row, since the outcome depends on the presses that went before.
    ViewFixture f;
    for (const QString &p : presses)
        f.click(p);
    // Looks at the whole tool box, so a second button left checked fails as well. An empty
    // selected matches no name and requires all of them to be unchecked.
    for (const QString &name : ToolButtons::buttonNames())
        QCOMPARE(f.view->button(name)->isChecked(), name == selected);
    QCOMPARE(f.board.board.getToolController()->selectedTool(), tool);
    QCOMPARE(f.form->isVisible(), formHeight > 0);
    // The row's height is unscaled: at a rate of 1.5, 150 becomes 225. A hidden form's height is
    // not checked, as 0 in the row only stands for hidden.
    if (formHeight > 0)
        QCOMPARE(f.form->height(), qRound(formHeight * LayoutScale::dpiRate));
    QCOMPARE(int(f.view->buttons.cursorType()), cursor);
    QCOMPARE(f.view->textMode, textMode);
}

void TestBoardView::formSitsLeftOfThePress()
{
    ViewFixture f;
    f.click(QStringLiteral("btnLine"));
    QPushButton *line = f.view->button(QStringLiteral("btnLine"));
    // The form is a child of the window, so the press has to be expressed in window coordinates
    // before the two can be compared. The centre is where click() presses.
    const QPoint press = line->mapTo(&f.window, line->rect().center());
    // QRect::right() is x + width - 1, hence the added one. With a press at x = 400, the form
    // would cover pixels up to 374 and its outer edge would be 375, 25 to the left of the press.
    QCOMPARE(f.form->geometry().right() + 1, press.x() - 25);
    QCOMPARE(f.form->y(), press.y());
    // The next press moves it.
    f.click(QStringLiteral("btnRect"));
    QPushButton *rect = f.view->button(QStringLiteral("btnRect"));
    QCOMPARE(f.form->y(), rect->mapTo(&f.window, rect->rect().center()).y());
}

void TestBoardView::pointerModeMarksWithARedRectangle()
{
    ViewFixture f;
    f.click(QStringLiteral("btnPointer"));
    QVERIFY(f.sharing.showWBPointerFlag);
    // The mode starts with a position outside the board, even though the pointer image is already
    // unhidden.
    QCOMPARE(f.sharing.pointerPos(), QPointF(-100, -100));
    QVERIFY(!f.view->imgPointer->isHidden());
    QCOMPARE(f.board.board.getToolController()->selectedTool(), QStringLiteral("Rectangle"));
    // Entering the mode sets the Rectangle bar's own values to red and a line of 3, so the marking
    // rectangle takes its look from the same bar as a drawn one.
    WhiteboardMenuBar *bar = f.view->cntrForm->bar(QStringLiteral("Rectangle"));
    QCOMPARE(bar->getValue(QStringLiteral("lineColor")).toInt(), 0xFF0000);
    QCOMPARE(bar->getValue(QStringLiteral("lineSize")).toInt(), 3);
    // The rectangle of the last tap goes with the buttons' reset.
    f.board.rectangle(QStringLiteral("R"), 0);
    // Stands in for a tap by naming a rectangle already on the page as the last mark. Leaving the
    // mode has to delete it from the room and clear the id, or the mark would stay on the board.
    f.lastRect = QStringLiteral("R");
    f.click(QStringLiteral("btnPointer"));
    QVERIFY(!f.sharing.showWBPointerFlag);
    QVERIFY(f.view->imgPointer->isHidden());
    QCOMPARE(f.board.board.getToolController()->selectedTool(), QStringLiteral("Select"));
    QCOMPARE(f.callNames(), QStringList{QStringLiteral("wb.r.d")});
    QVERIFY(f.lastRect.isEmpty());
    // Mouse sharing ends pointer mode.
    f.click(QStringLiteral("btnPointer"));
    // The two modes exclude each other: starting the mouse has to switch the pointer's flag off
    // before only the mouse's remains set.
    f.click(QStringLiteral("btnMouse"));
    QVERIFY(!f.sharing.showWBPointerFlag);
    QVERIFY(f.sharing.showWBMouseFlag);
    // Without a class neither mode starts.
    ViewFixture out;
    // Set after construction, so the view itself was built as in a class and only the presses find
    // the user logged out.
    out.loggedIn = false;
    out.click(QStringLiteral("btnPointer"));
    out.click(QStringLiteral("btnMouse"));
    QVERIFY(!out.sharing.showWBPointerFlag && !out.sharing.showWBMouseFlag);
}

void TestBoardView::toolsStartFromTheClassDefaults()
{
    ViewFixture f;
    // Reads from the bar that belongs to the named tool, not from the one on show, so the defaults
    // can be checked before a button is pressed.
    const auto value = [&f](const char *tool, const char *name) {
        return f.view->cntrForm->bar(QLatin1String(tool))->getValue(QLatin1String(name)).toInt();
    };
    QCOMPARE(value("Text", "color"), 0xFF0000);
    QCOMPARE(value("Text", "fontSize"), 8);
    QCOMPARE(value("Line", "color"), 0xFF0000);
    QCOMPARE(value("Marker", "color"), 0xFFFF00);
    QCOMPARE(value("Marker", "lineSize"), 16);
    QCOMPARE(value("Freehand", "color"), 0xFF0000);
    QCOMPARE(value("Freehand", "lineSize"), 4);
    // Filling in the defaults for all these tools must not leave one of them selected.
    QCOMPARE(f.board.board.getToolController()->selectedTool(), QStringLiteral("Select"));
    // The menu bar shown is the selected tool's.
    f.click(QStringLiteral("btnHighlighter"));
    // The cast to the interface gives both sides the same pointer type, which QCOMPARE needs. The
    // bar is looked up as Marker, the tool name behind btnHighlighter.
    QCOMPARE(f.board.board.getToolManager()->getSelectedMenu(),
             static_cast<wb::IWhiteboardMenuBar *>(f.view->cntrForm->bar(QStringLiteral("Marker"))));
}

void TestBoardView::enabling_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("playback");
    QTest::addColumn<bool>("boxShown");
    QTest::addColumn<double>("alpha");
    QTest::newRow("on") << true << false << true << K::ENABLED_ALPHA;
    QTest::newRow("off") << false << false << false << K::DISABLED_ALPHA;
    // Playback hides the box and dims the buttons even when the right is on. The enabled state
    // still follows the on column alone, so alpha and isEnabled() differ in this row.
    QTest::newRow("on in playback") << true << true << false << K::DISABLED_ALPHA;
    QTest::newRow("off in playback") << false << true << false << K::DISABLED_ALPHA;
}

void TestBoardView::enabling()
{
    QFETCH(bool, on);
    QFETCH(bool, playback);
    QFETCH(bool, boxShown);
    QFETCH(double, alpha);
    const double dpi = LayoutScale::dpiRate;
    // Set before the fixture so that the view is built and enabled under the same rate, whatever
    // the screen running the test uses.
    LayoutScale::dpiRate = 1.5;
    ViewFixture f;
    f.playback = playback;
    // The fixture has already enabled the board with playback off. This second call is the one
    // that sees the row's playback flag, and in the off rows it has a shown box to take away.
    f.view->enableWhiteboard(on);
    // The rate is shared by the whole program. It is put back before the first comparison, because
    // a failing QCOMPARE returns at once and would leave 1.5 for the tests that follow.
    LayoutScale::dpiRate = dpi;
    QCOMPARE(!f.view->toolBox->isHidden(), boxShown);
    QCOMPARE(f.view->toolBox->maximumWidth(), boxShown ? 60 : 0);
    // The board's new position may need a pass of the event loop to arrive, so this comparison is
    // retried; the maximum width above is expected at once.
    QTRY_COMPARE(f.view->cvsWhiteboard->x(), boxShown ? 60 : 0);
    for (const QString &name : ToolButtons::buttonNames()) {
        QCOMPARE(f.view->button(name)->isEnabled(), on);
        QCOMPARE(f.view->buttonAlpha(name), alpha);
    }
}

void TestBoardView::pageMoves_data()
{
    // movesRoom separates those who turn the page for the class from a student who only turns
    // their own. The visited pages matter to the student rows: they limit where the student may
    // go.
    QTest::addColumn<bool>("movesRoom");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("visited");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("move"); // next, prev, first, last, or "chooser N"
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shown"); // "room N", "own N" or ""

    using L = QList<int>;
    QTest::newRow("host next") << true << 3 << L{0} << 0 << "next" << 1 << "room 1";
    // A step past either end stays on that page but is still sent, so the room hears "room 2"
    // although the index did not change.
    QTest::newRow("host next on the last page") << true << 3 << L{0} << 2 << "next" << 2 << "room 2";
    QTest::newRow("host prev on the first page") << true << 3 << L{0} << 0 << "prev" << 0 << "room 0";
    QTest::newRow("drawer last") << true << 4 << L{0} << 1 << "last" << 3 << "room 3";
    QTest::newRow("drawer first") << true << 4 << L{0} << 2 << "first" << 0 << "room 0";
    QTest::newRow("host to an unvisited page") << true << 4 << L{0} << 0 << "chooser 3" << 3 << "room 3";
    QTest::newRow("student next visited") << false << 4 << L{0, 1} << 0 << "next" << 1 << "own 1";
    // From page 2 the student's next step passes over 3 and 4, which were not visited, and lands
    // on 5.
    QTest::newRow("student skips to the next visited")
        << false << 6 << L{0, 2, 5} << 2 << "next" << 5 << "own 5";
    // Nothing visited lies ahead, so the index stays and, unlike for the host at the last page, no
    // move is made.
    QTest::newRow("student with nothing visited ahead") << false << 6 << L{0, 1, 2} << 2 << "next" << 2 << "";
    QTest::newRow("student back to a visited page") << false << 4 << L{0, 2} << 2 << "prev" << 0 << "own 0";
    // The chooser has already put the index on 3 when the pager refuses it, so the pager has to
    // set it back to 0.
    QTest::newRow("student chooses an unvisited page") << false << 4 << L{0} << 0 << "chooser 3" << 0 << "";
    QTest::newRow("student chooses a visited page")
        << false << 4 << L{0, 3} << 0 << "chooser 3" << 3 << "own 3";
    // Without pages even someone who moves the room causes no move, and the index stays 0 rather
    // than going to -1 or 1.
    QTest::newRow("empty page list") << true << 0 << L{} << 0 << "next" << 0 << "";
}

void TestBoardView::pageMoves()
{
    QFETCH(bool, movesRoom);
    QFETCH(int, count);
    QFETCH(QList<int>, visited);
    QFETCH(int, start);
    QFETCH(QString, move);
    QFETCH(int, index);
    QFETCH(QString, shown);
    QStringList moves, cues;
    // The hooks are, in order: a fixed true, whether the user moves the room, the room's move, the
    // own move and the page cue. Recording both kinds of move in one list also catches a step that
    // makes both.
    BoardPager pager(BoardPager::Hooks{[] { return true; }, [movesRoom] { return movesRoom; },
                                       [&moves](int p) { moves.append(QStringLiteral("room %1").arg(p)); },
                                       [&moves](int p) { moves.append(QStringLiteral("own %1").arg(p)); },
                                       [&cues](int p) { cues.append(QString::number(p)); }});
    // The count comes first so that the visited marks and the start page fall inside a known
    // range. None of these steps may count as a move, because moves is later compared with the
    // single result of the step under test.
    pager.setPageCount(count);
    for (int v : visited)
        pager.markPageVisited(v);
    pager.pageShown(start);
    if (move == QLatin1String("next"))
        pager.nextPage();
    else if (move == QLatin1String("prev"))
        pager.prevPage();
    else if (move == QLatin1String("first"))
        pager.firstPage();
    else if (move == QLatin1String("last"))
        pager.lastPage();
    else {
        // Follows the chooser's order: the selected index changes first and the pager is told
        // afterwards. oldSelectedMaterialIndex still holds the start page then, which is what a
        // refused choice returns to.
        pager.setSelectedIndex(move.section(QLatin1Char(' '), 1).toInt());
        pager.wbPageChanged(BoardPager::FROM_CHOOSER);
    }
    QCOMPARE(pager.selectedIndex(), index);
    // Both indexes must agree after accepted and refused moves alike, or the next step would start
    // from the wrong page.
    QCOMPARE(pager.oldSelectedMaterialIndex, index);
    QCOMPARE(moves, shown.isEmpty() ? QStringList() : QStringList{shown});
    // Only a move of the room is a page cue; the room's page is visited from then on.
    QCOMPARE(cues,
             shown.startsWith(QLatin1String("room")) ? QStringList{QString::number(index)} : QStringList());
    if (shown.startsWith(QLatin1String("room")))
        QVERIFY(pager.isPageVisited(index));
}

void TestBoardView::undoLeavesALoneSlide()
{
    ViewFixture f;
    // Only the slide on the page: nothing goes to the room.
    f.board.page({{QStringLiteral("S"), 10},
                  {QStringLiteral("S.0"), 0},
                  {QStringLiteral("S.1"), 0},
                  {QStringLiteral("S.2"), 0},
                  {QStringLiteral("S.3"), 100},
                  {QStringLiteral("S.4"), 100},
                  {QStringLiteral("S.5"), QStringLiteral("http://m/1.png")},
                  {QStringLiteral("S.6"), 0},
                  {QStringLiteral("S.7"), 0},
                  {QStringLiteral("S.8"), 1}});
    // Makes sure the slide was taken in as a shape. Otherwise an empty page would also send
    // nothing and the next check would prove little.
    QCOMPARE(f.board.board.getShapes().size(), 1);
    f.click(QStringLiteral("btnUndo"));
    QVERIFY(f.callNames().isEmpty());
    // With a drawn shape beside it, own writes awaiting their echo are let go and the room undoes.
    f.board.rectangle(QStringLiteral("R"), 1);
    // Adds one own write that waits for its echo. The count of 1 before the press and 0 after it
    // shows that undo itself lets go of the entry.
    f.board.board.getConnectionManager()->registerIgnorableSync(QStringLiteral("R.0"), Value(5));
    QCOMPARE(f.board.board.getConnectionManager()->pendingOwnWriteSlots(), 1);
    f.click(QStringLiteral("btnUndo"));
    QCOMPARE(f.callNames(), QStringList{QStringLiteral("wb.r.ud")});
    QCOMPARE(f.board.board.getConnectionManager()->pendingOwnWriteSlots(), 0);
}

void TestBoardView::clearDeletesEachDrawnShapeThenCues()
{
    ViewFixture f;
    f.recorded = false; // sent whether or not the class is recorded
    f.board.rectangle(QStringLiteral("A"), 0);
    f.board.rectangle(QStringLiteral("B"), 1);
    f.click(QStringLiteral("btnClearShapes"));
    // The button sends one wb.r.d for each of the two shapes, not the single wb.r.c that
    // BoardEditCommands::clearPage() sends.
    QCOMPARE(f.callNames(), (QStringList{QStringLiteral("wb.r.d"), QStringLiteral("wb.r.d")}));
    // One clear cue covers both deletions. Its payload is empty, so the text ends at the dash.
    QCOMPARE(f.sent, QStringList{QStringLiteral("l-")});
    // Out of a class the button does nothing.
    f.loggedIn = false;
    // sent is not emptied in between, so a size still at 1 means this press added nothing.
    f.click(QStringLiteral("btnClearShapes"));
    QCOMPARE(f.sent.size(), 1);
}

void TestBoardView::removeNeedsASelection()
{
    ViewFixture f;
    f.board.rectangle(QStringLiteral("A"), 0);
    f.click(QStringLiteral("btnRemoveShapes"));
    // The text hook puts "text of " before the key, which shows that the message was looked up by
    // key and not written out in the view.
    QCOMPARE(f.errors, QStringList{QStringLiteral("text of lblSelectShape")});
    QVERIFY(f.callNames().isEmpty());
    // Selects through the controller, so the second press differs from the first only in having a
    // selection. The error count stays at 1 because errors keeps the earlier message.
    f.board.board.getShapeController()->selectShape(f.board.table()->getShape(QStringLiteral("A")));
    f.click(QStringLiteral("btnRemoveShapes"));
    QCOMPARE(f.callNames(), QStringList{QStringLiteral("wb.r.d")});
    QCOMPARE(f.errors.size(), 1);
}

void TestBoardView::pressingAToolDropsAnEmptyText()
{
    ViewFixture f;
    // Puts a text shape of type 7 on the page. Slot .6 holds the words, the only thing besides the
    // id that differs between the two cases.
    const auto text = [&f](const QString &id, const QString &value) {
        f.board.page({{id, 7},
                      {id + QStringLiteral(".0"), 10},
                      {id + QStringLiteral(".1"), 10},
                      {id + QStringLiteral(".3"), 250},
                      {id + QStringLiteral(".4"), 60},
                      {id + QStringLiteral(".5"), 0xFF0000},
                      {id + QStringLiteral(".6"), value},
                      {id + QStringLiteral(".7"), QStringLiteral("Arial")},
                      {id + QStringLiteral(".8"), 20}});
    };
    text(QStringLiteral("T"), QString());
    // Names the shape as the board's last empty text, as if it had just been placed. Pressing
    // another tool then deletes it, provided it really has no words.
    f.lastText = QStringLiteral("T");
    f.click(QStringLiteral("btnLine"));
    QCOMPARE(f.callNames(), QStringList{QStringLiteral("wb.r.d")});
    QVERIFY(f.lastText.isEmpty());
    // A text with words stays; either way the board forgets it.
    f.board.link.calls.clear();
    // The id is again noted as an empty text, but the shape now says "hello". The view has to look
    // at the current words and not rely on the note alone.
    text(QStringLiteral("U"), QStringLiteral("hello"));
    f.lastText = QStringLiteral("U");
    f.click(QStringLiteral("btnRect"));
    QVERIFY(f.callNames().isEmpty());
    QVERIFY(f.lastText.isEmpty());
}

void TestBoardView::cueRecords_data()
{
    // A record is joined by bars: action, tool number, x, y, width, height, then the tool's own
    // values and last the shape's id, which is 7 throughout.
    QTest::addColumn<int>("tool");
    QTest::addColumn<QVariantMap>("props");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("record"); // "" when none is built

    const auto pts = [](std::initializer_list<std::pair<int, int>> list) {
        QVariantList out;
        for (auto [x, y] : list)
            out.append(QVariantMap{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}});
        return out;
    };
    const QVariantMap box{{"x", 10}, {"y", 20}, {"width", 80}, {"height", 60}};
    // Lays the row's properties over a copy of the box, so rows list only what is special to their
    // tool and box itself stays unchanged.
    const auto with = [&box](QVariantMap more) {
        QVariantMap m = box;
        m.insert(more);
        return m;
    };
    // Here 2 is the line size, 16711680 is 0xFF0000 in decimal, 3 is the line's type and 7 the id.
    QTest::newRow("line") << 1 << with({{"lineSize", 2}, {"color", 16711680}, {"type", 3}}) << "a"
                          << "a|1|10|20|80|60|2|16711680|3|7";
    QTest::newRow("rectangle") << 2 << with({{"lineSize", 3}, {"lineColor", 255}, {"fillColor", -1}}) << "u"
                               << "u|2|10|20|80|60|3|255|-1|7";
    QTest::newRow("circle") << 3 << with({{"lineSize", 1}, {"lineColor", 0}, {"fillColor", 65280}}) << "a"
                            << "a|3|10|20|80|60|1|0|65280|7";
    QTest::newRow("triangle") << 4 << with({{"lineSize", 1}, {"lineColor", 0}, {"fillColor", 0}, {"type", 1}})
                              << "a"
                              << "a|4|10|20|80|60|1|0|0|1|7";
    // Polygon and wedge have no values of their own in the record: one empty field stands between
    // the height and the id, whatever line, fill or angle the shape carries.
    QTest::newRow("polygon") << 5 << with({{"lineSize", 1}, {"lineColor", 0}, {"fillColor", 0}}) << "u"
                             << "u|5|10|20|80|60||7";
    QTest::newRow("wedge") << 9 << with({{"angle", 90}}) << "a"
                           << "a|9|10|20|80|60||7";
    // A stroke has no width or height, and the missing properties are written as null so that the
    // later fields keep their places. Each point adds a field "x,y", so the record's length varies
    // and the id is found at the end.
    QTest::newRow("freehand") << 6
                              << QVariantMap{{"x", 35},
                                             {"y", 40},
                                             {"lineSize", 4},
                                             {"color", 16711680},
                                             {"points", pts({{0, 0}, {3, 5}, {8, 9}})}}
                              << "a"
                              << "a|6|35|40|null|null|4|16711680|0,0|3,5|8,9|7";
    // The fraction of x survives as 1.5, and a stroke of one point still gives a record.
    QTest::newRow("marker")
        << 11
        << QVariantMap{{"x", 1.5}, {"y", 2}, {"lineSize", 16}, {"color", 16776960}, {"points", pts({{0, 0}})}}
        << "u"
        << "u|11|1.5|2|null|null|16|16776960|0,0|7";
    // The three flags before the id are bold, italic and underline. Those not set on the shape are
    // written as false, which keeps the field count fixed.
    QTest::newRow("text")
        << 7
        << with({{"color", 0}, {"text", "Hi there"}, {"font", "Arial"}, {"fontSize", 20}, {"italic", true}})
        << "a"
        << "a|7|10|20|80|60|0|Hi there|Arial|20|false|true|false|7";
    QTest::newRow("text all set") << 7
                                  << with({{"color", 0},
                                           {"text", "x"},
                                           {"font", "Arial"},
                                           {"fontSize", 8},
                                           {"bold", true},
                                           {"italic", false},
                                           {"underline", true}})
                                  << "a"
                                  << "a|7|10|20|80|60|0|x|Arial|8|true|false|true|7";
    // A text without words gives no record at all, as opposed to a record with an empty field.
    QTest::newRow("empty text") << 7 << with({{"color", 0}, {"text", ""}, {"font", "Arial"}, {"fontSize", 8}})
                                << "a"
                                << "";
    QTest::newRow("stamp") << 8 << with({{"fillColor", 255}, {"type", 2}}) << "a"
                           << "a|8|10|20|80|60|255|2|7";
    // The ppt property decides whether there is a record but is not written into it: with 0 the
    // picture counts as drawn, with 1 it is a slide and is left out.
    QTest::newRow("image") << 10
                           << with(
                                  {{"lineSize", 1}, {"lineColor", -1}, {"src", "http://m/a.png"}, {"ppt", 0}})
                           << "u"
                           << "u|10|10|20|80|60|1|-1|http://m/a.png|7";
    QTest::newRow("slide") << 10
                           << with(
                                  {{"lineSize", 1}, {"lineColor", -1}, {"src", "http://m/a.png"}, {"ppt", 1}})
                           << "a"
                           << "";
    // The property may also arrive as the string "1", which has to mean a slide just like the
    // number.
    QTest::newRow("slide as text") << 10 << with({{"src", "s"}, {"ppt", "1"}}) << "u"
                                   << "";
}

void TestBoardView::cueRecords()
{
    QFETCH(int, tool);
    QFETCH(QVariantMap, props);
    QFETCH(QString, action);
    QFETCH(QString, record);
    wb::ShapeRef shape(QStringLiteral("7"));
    shape.shapeType = tool;
    // A named std::function because the conversion calls itself for nested lists and maps, as for
    // the points of a stroke; a plain auto lambda could not refer to itself.
    const std::function<Value(const QVariant &)> amf = [&amf](const QVariant &v) -> Value {
        // Keeps integers, fractional numbers, booleans and strings apart, so shapeCueRecord()
        // meets typed values. The literals in the rows are held as QString and take the default
        // branch.
        switch (v.typeId()) {
        case QMetaType::Int:
            return Value::integer(v.toInt());
        case QMetaType::Double:
            return Value::number(v.toDouble());
        case QMetaType::Bool:
            return Value(v.toBool());
        case QMetaType::QVariantList: {
            QList<Value> items;
            for (const QVariant &i : v.toList())
                items.append(amf(i));
            return Value::strictArray(items);
        }
        case QMetaType::QVariantMap: {
            rtmp::AmfMembers m;
            const QVariantMap map = v.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                m.append({it.key(), amf(it.value())});
            return Value::object(m);
        }
        default:
            return Value(v.toString());
        }
    };
    for (auto it = props.begin(); it != props.end(); ++it)
        shape.propertyBag.setProperty(it.key(), amf(it.value()));
    const std::optional<QString> built = BoardCues::shapeCueRecord(shape, action);
    QCOMPARE(built.value_or(QString()), record);
    // value_or() makes a missing record and an empty one look alike above. This check tells them
    // apart: an empty text or a slide must give no value.
    QCOMPARE(built.has_value(), !record.isEmpty());
}

void TestBoardView::cueGuards_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<bool>("mayDraw");
    QTest::addColumn<bool>("playback");
    QTest::addColumn<QStringList>("sent");

    // Lists the cues in the order cueGuards() calls for them, so a row also fixes the order of
    // what remains.
    const QStringList all{"s-a|2|1|2|3|4|1|0|-1|9", "d-9", "l-", "p-3", "p-4", "m-120|45", "x-15|20"};
    QTest::newRow("recorded, may draw") << true << true << false << all;
    // Without the right, the shape, the deletion, the mouse and the pointer drop out. The clear
    // and both page cues do not depend on it.
    QTest::newRow("recorded, no right") << true << false << false << QStringList{"l-", "p-3", "p-4"};
    // When the class is not recorded, recordPage(3) is dropped while recordLoaderPage(4) still
    // goes out, as does the clear. That is the difference between the two page calls.
    QTest::newRow("not recorded, may draw") << false << true << false << QStringList{"l-", "p-4"};
    QTest::newRow("not recorded, no right") << false << false << false << QStringList{"l-", "p-4"};
    // Playback silences all seven cues even though the other guards would let them through;
    // otherwise a replay would produce new cues of its own.
    QTest::newRow("replay") << true << true << true << QStringList();
}

void TestBoardView::cueGuards()
{
    QFETCH(bool, recorded);
    QFETCH(bool, mayDraw);
    QFETCH(bool, playback);
    QFETCH(QStringList, sent);
    QStringList out;
    BoardCues cues(BoardCues::Guards{[] { return true; }, [=] { return recorded; }, [=] { return mayDraw; },
                                     [=] { return playback; }, [&out](const QString &t) { out.append(t); }});
    wb::ShapeRef rect(QStringLiteral("9"));
    rect.shapeType = 2;
    // The first element names std::pair so that the list's type can be deduced, and the remaining
    // braces convert to it. Together they give the record "a|2|1|2|3|4|1|0|-1|9".
    for (auto [name, v] : {std::pair{"x", 1},
                           {"y", 2},
                           {"width", 3},
                           {"height", 4},
                           {"lineSize", 1},
                           {"lineColor", 0},
                           {"fillColor", -1}})
        rect.propertyBag.setProperty(QLatin1String(name), Value::integer(v));
    // All seven calls are made in every row, and only the guards decide which of them reach out.
    cues.recordNewShape(&rect, QStringLiteral("a"));
    cues.recordDeletedShape(QStringLiteral("9"));
    cues.recordClear();
    cues.recordPage(3);
    cues.recordLoaderPage(4);
    cues.recordMouse(120, 45);
    cues.recordPointer(15, 20);
    QCOMPARE(out, sent);
}

void TestBoardView::editCommandsNeedTheRight_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("mayEdit");
    QTest::addColumn<QStringList>("calls");
    // Makes two rows per command. Without the right the expected list is empty, so a command must
    // send nothing rather than a reduced form of its call.
    for (bool right : {true, false}) {
        const auto row = [right](const char *command, QStringList calls) {
            QTest::addRow("%s %s", command, right ? "with the right" : "without it")
                << QString::fromLatin1(command) << right << (right ? calls : QStringList());
        };
        row("globalUndo", {"wb.r.ud"});
        row("globalRedo", {"wb.r.rd"});
        row("clearPage", {"wb.r.c"});
        row("removeAllPages", {"wb.r.cp"});
        // Cutting and deleting reach the room as the same call; one shape is selected, so one
        // delete is expected.
        row("cutSelection", {"wb.r.d"});
        row("deleteSelected", {"wb.r.d"});
    }
    // The playback's slide download clears the pages whatever the right.
    QTest::newRow("removeAllPages forced") << "removeAllPages force" << false << QStringList{"wb.r.cp"};
}

void TestBoardView::editCommandsNeedTheRight()
{
    QFETCH(QString, command);
    QFETCH(bool, mayEdit);
    QFETCH(QStringList, calls);
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0);
    // Cut and delete work on the selection, so the shape is selected for all commands. The calls
    // are emptied afterwards to leave out anything the preparation sent.
    f.board.getShapeController()->selectShape(f.table()->getShape(QStringLiteral("A")));
    f.link.calls.clear();
    int emptied = 0;
    // The last callback counts how often the page list is emptied. It must run once when the pages
    // are removed, and not at all when the right is missing or another command is used.
    BoardEditCommands commands(
        f.board, [mayEdit] { return mayEdit; }, [&emptied] { ++emptied; });
    // A name without a branch of its own ends in deleteSelected(), so a row for a new command
    // needs a branch here as well.
    if (command == QLatin1String("globalUndo"))
        commands.globalUndo();
    else if (command == QLatin1String("globalRedo"))
        commands.globalRedo();
    else if (command == QLatin1String("clearPage"))
        commands.clearPage();
    else if (command == QLatin1String("removeAllPages"))
        commands.removeAllPages();
    else if (command == QLatin1String("removeAllPages force"))
        commands.removeAllPages(true);
    else if (command == QLatin1String("cutSelection"))
        commands.cutSelection();
    else
        commands.deleteSelected();
    QStringList names;
    for (const auto &c : f.link.calls)
        names.append(c.name);
    QCOMPARE(names, calls);
    // The page list goes with the pages.
    QCOMPARE(emptied, calls.contains(QStringLiteral("wb.r.cp")) ? 1 : 0);
}

// Starts a full QApplication, which the windows, buttons and mouse presses of these tests need.
QTEST_MAIN(TestBoardView)
#include "tst_boardview.moc"
