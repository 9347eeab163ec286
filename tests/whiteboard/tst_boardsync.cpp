// The synchronisation layer: names, following the room's page, joining a page, every
// operation's call and arguments, echo suppression that never blocks the room, and nothing
// sent (or registered) while not connected.
#include "FakeBoardLink.h"
#include "features/whiteboard/board/SelectionManager.h"

#include <QSignalSpy>
#include <QTest>

using wb::Value;
using Slot = FakeBoardLink::Slot;

Q_DECLARE_METATYPE(QList<Slot>)

namespace {
// A's x as the board shows it right away, then once its own writes have been quiet long enough
// to give way: in the bag and on the drawing, with nothing left awaited.
void showsBeforeAndOnceQuiet(BoardFixture &f, wb::ShapeRef *a, int before, int after)
{
    QCOMPARE(a->propertyBag.getProperty(QStringLiteral("x")).toInt(), before);
    QTRY_COMPARE_WITH_TIMEOUT(a->propertyBag.getProperty(QStringLiteral("x")).toInt(), after,
                              wb::ConnectionManager::SETTLE_MS * 3);
    QTRY_COMPARE_WITH_TIMEOUT(f.board.getConnectionManager()->pendingOwnWriteSlots(), 0,
                              wb::ConnectionManager::SETTLE_MS * 3);
    QCOMPARE(static_cast<wb::OffscreenDisplay::Node *>(a->sprite)->x(), double(after));
}
} // namespace

class TestBoardSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { qRegisterMetaType<wb::PageEvent>(); }
    void connectNamesAndFollowsThePage();
    void ownPageAndRoomPage();
    void pageMessageAndResets();
    void disconnectAndClose();
    void operations_data();
    void operations();
    void deletions();
    void bringManyToFrontSorts();
    void nothingWhileNotConnected();
    void echoes_data();
    void echoes();
    void fullResyncRemovesWhatIsGone();
    void firstSyncRunsAfterPageDisplayed();
    void pageLeftFromItsOwnSync();
    void quietOwnWritesGiveWay_data();
    void quietOwnWritesGiveWay();
    void lettingOwnWritesGoShowsTheRoom_data();
    void lettingOwnWritesGoShowsTheRoom();
    void editAfterOwnMoveShowsTheRoom_data();
    void editAfterOwnMoveShowsTheRoom();
};

void TestBoardSync::connectNamesAndFollowsThePage()
{
    FakeBoardLink link;
    wb::OffscreenDisplay display;
    wb::WhiteboardManager board;
    board.registerDrawingArea(&display, 800, 600);
    int refreshed = 0;
    board.refreshPageNums = [&refreshed] { ++refreshed; };
    QSignalSpy pages(board.getPageController(), &wb::PageController::pageEvent);
    board.connectAs(&link, QStringLiteral("12_34"));
    QCOMPARE(link.callNames(), QStringList{"wb.12_34.connect"});
    QCOMPARE(link.opened, QStringList{"wb.12_34.pages"});
    link.change(QStringLiteral("wb.12_34.pages"), {{"c", 3}, {"l", 5}});
    QCOMPARE(link.opened.last(), QStringLiteral("wb.12_34.p3"));
    QCOMPARE(pages.size(), 2);
    auto e = pages.at(0).first().value<wb::PageEvent>();
    QCOMPARE(e.type, wb::PageEvent::PAGE_CHANGE);
    QCOMPARE(e.selectedPage, 3);
    QCOMPARE(e.pageCount, -1); // "c" came before "l"
    e = pages.at(1).first().value<wb::PageEvent>();
    QCOMPARE(e.type, wb::PageEvent::PAGE_COUNT_CHANGE);
    QCOMPARE(board.getPageController()->pageCount(), 5);
    QCOMPARE(refreshed, 1);
    // "c" to the page on show does nothing.
    link.change(QStringLiteral("wb.12_34.pages"), {{"c", 3}});
    QCOMPARE(link.opened.size(), 2);
    // Settings of the page on show.
    link.change(QStringLiteral("wb.12_34.pages"),
                {{"s3", Value::object({{"bg", 1}})}, {"s1", Value::object()}});
    QCOMPARE(pages.last().first().value<wb::PageEvent>().type, wb::PageEvent::PAGE_SETTINGS);
    QCOMPARE(pages.size(), 3);
    QCOMPARE(board.getPageController()->getCurrentPageSetting(QStringLiteral("bg")).toInt(), 1);
    QVERIFY(board.getPageController()->getPageSettings(4).isNull());
}

void TestBoardSync::ownPageAndRoomPage()
{
    BoardFixture f;
    f.link.change(QStringLiteral("wb.r.pages"), {{"l", 4}});
    wb::PageController *pc = f.board.getPageController();
    pc->setSelectedPage(-3);
    QCOMPARE(f.link.callNames(), QStringList{"wb.r.s"});
    QCOMPARE(f.link.calls.last().args.value(0).toInt(), 0);
    QCOMPARE(pc->selectedOwnPage(), 0); // stays until "c" changes
    pc->setSelectedOwnPage(4);
    QCOMPARE(pc->selectedOwnPage(), 3);
    QCOMPARE(f.link.opened.last(), QStringLiteral("wb.r.p3"));
    pc->setSelectedOwnPage(-5);
    QCOMPARE(pc->selectedOwnPage(), 0);
    pc->setSelectedOwnPage(2);
    QCOMPARE(f.link.calls.size(), 1); // nothing sent for own pages
    // The room's page moves a member on an own page too.
    f.link.change(QStringLiteral("wb.r.pages"), {{"c", 1}});
    QCOMPARE(pc->selectedOwnPage(), 1);
    // Back to the room's page: "gp", then the reply as own page.
    f.board.getConnectionManager()->gobackToCurrentGlobalPage();
    QCOMPARE(f.link.calls.last().name, QStringLiteral("wb.r.gp"));
    pc->setSelectedOwnPage(3);
    f.link.calls.last().reply(Value(1));
    QCOMPARE(pc->selectedOwnPage(), 1);
}

void TestBoardSync::pageMessageAndResets()
{
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0);
    wb::ConnectionManager *cm = f.board.getConnectionManager();
    cm->registerIgnorableSync(QStringLiteral("A.0"), 5);
    f.link.message(f.pageName(), QStringLiteral("c"));
    QVERIFY(f.table()->getShapes().isEmpty());
    QCOMPARE(cm->pendingOwnWriteSlots(), 0);
    cm->registerIgnorableSync(QStringLiteral("A.0"), 5);
    f.board.getPageController()->resetSyncIgnoreObjs();
    QCOMPARE(cm->pendingOwnWriteSlots(), 0);
    cm->registerIgnorableSync(QStringLiteral("A.0"), 5);
    cm->setSelectedOwnPage(0, true); // a forced join starts afresh
    QCOMPARE(cm->pendingOwnWriteSlots(), 0);
}

void TestBoardSync::disconnectAndClose()
{
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0);
    QSignalSpy pages(f.board.getPageController(), &wb::PageController::pageEvent);
    f.board.disconnect();
    QVERIFY(f.link.calls.isEmpty());
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages.at(0).first().value<wb::PageEvent>().type, wb::PageEvent::PAGE_CHANGE);
    QCOMPARE(pages.at(1).first().value<wb::PageEvent>().type, wb::PageEvent::PAGE_COUNT_CHANGE);
    QCOMPARE(pages.at(1).first().value<wb::PageEvent>().pageCount, -1);
    QCOMPARE(f.board.getConnectionManager()->getPagesLength(), 0);
    QCOMPARE(f.board.getConnectionManager()->getSelectedPage(), -1);
    QVERIFY(f.table()->getShapes().isEmpty());
    // The classroom connection's close disconnects the board and clears it.
    BoardFixture g;
    g.rectangle(QStringLiteral("B"), 0);
    g.link.close();
    QVERIFY(g.table()->getShapes().isEmpty());
    QCOMPARE(g.board.getConnectionManager()->getSelectedPage(), -1);
    g.board.getPageController()->globalUndo();
    QVERIFY(g.link.calls.isEmpty());
}

void TestBoardSync::operations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("args"); // the arguments as the board sends them, written out
    QTest::newRow("u") << "u"
                       << "wb.r.u"
                       << "A,[{i:0,v:5}]";
    QTest::newRow("bm") << "bm"
                        << "wb.r.bm"
                        << "[\"A\",\"B\"],3,-4";
    QTest::newRow("ps") << "ps"
                        << "wb.r.ps"
                        << "[{i:2,d:{0:10,1:20}}]";
    QTest::newRow("r") << "r"
                       << "wb.r.r"
                       << "A";
    QTest::newRow("sps") << "sps"
                         << "wb.r.sps"
                         << "-1,bg,7";
    QTest::newRow("cnp") << "cnp"
                         << "wb.r.cnp"
                         << "null";
    QTest::newRow("ud") << "ud"
                        << "wb.r.ud"
                        << "";
    QTest::newRow("rd") << "rd"
                        << "wb.r.rd"
                        << "";
    QTest::newRow("cp") << "cp"
                        << "wb.r.cp"
                        << "";
    QTest::newRow("cpa") << "cpa"
                         << "wb.r.cpa"
                         << "2";
    QTest::newRow("c") << "c"
                       << "wb.r.c"
                       << "";
}

void TestBoardSync::operations()
{
    QFETCH(QString, op);
    QFETCH(QString, name);
    QFETCH(QString, args);
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0);
    wb::ConnectionManager *cm = f.board.getConnectionManager();
    wb::PageController *pc = f.board.getPageController();
    if (op == "u")
        cm->updateShape(QStringLiteral("A"), {{QStringLiteral("0"), 5}});
    else if (op == "bm")
        cm->batchDrag({QStringLiteral("A"), QStringLiteral("B")}, 3, -4);
    else if (op == "ps")
        cm->paste({{2, {{QStringLiteral("0"), 10}, {QStringLiteral("1"), 20}}}});
    else if (op == "r")
        cm->bringToFront(f.table()->getShape(QStringLiteral("A")));
    else if (op == "sps")
        pc->setCurrentPageSetting(QStringLiteral("bg"), 7);
    else if (op == "cnp")
        pc->createPage();
    else if (op == "ud")
        pc->globalUndo();
    else if (op == "rd")
        pc->globalRedo();
    else if (op == "cp")
        pc->removeAllPages();
    else if (op == "cpa")
        pc->clearPageAt(2);
    else if (op == "c")
        pc->clearPage();
    QCOMPARE(f.link.callNames(), QStringList{name});
    QStringList written;
    for (const Value &v : f.link.calls.first().args)
        written.append(
            wb::echoText(v).replace(QLatin1Char('"'), QString()).replace(QLatin1String("\""), QString()));
    QString expected = args;
    QCOMPARE(written.join(QLatin1Char(',')), expected.remove(QLatin1Char('"')));
}

void TestBoardSync::deletions()
{
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0);
    f.rectangle(QStringLiteral("B"), 1);
    wb::ShapeRef *a = f.table()->getShape(QStringLiteral("A"));
    wb::ShapeRef *b = f.table()->getShape(QStringLiteral("B"));
    wb::ConnectionManager *cm = f.board.getConnectionManager();
    f.table()->getSelectionManager()->focusMultiple({a, b});
    cm->deleteShapes({});
    QCOMPARE(f.link.callNames(), QStringList{"wb.r.bd"});
    QCOMPARE(f.link.calls.last().args.value(0).itemCount(), 0);
    cm->deleteShapes({b, nullptr});
    QCOMPARE(wb::echoText(f.link.calls.last().args.value(0)), QStringLiteral("[\"B\"]"));
    QVERIFY(!static_cast<wb::OffscreenDisplay::Node *>(b->sprite)->isVisible());
    QCOMPARE(f.table()->getSelectionManager()->selected(), QList<wb::ShapeRef *>{a});
    // The record leaves when the room deletes the type slot.
    QVERIFY(f.table()->getShape(QStringLiteral("B")));
    f.link.connected = false;
    cm->deleteShape(a);
    QCOMPARE(f.link.calls.size(), 2);
    QVERIFY(static_cast<wb::OffscreenDisplay::Node *>(a->sprite)->isVisible());
    f.link.connected = true;
    cm->deleteShape(a);
    QCOMPARE(f.link.calls.last().name, QStringLiteral("wb.r.d"));
    QVERIFY(!static_cast<wb::OffscreenDisplay::Node *>(a->sprite)->isVisible());
}

void TestBoardSync::bringManyToFrontSorts()
{
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 7);
    f.rectangle(QStringLiteral("B"), 2);
    f.rectangle(QStringLiteral("C"), 4);
    wb::ShapeManager *t = f.table();
    wb::ConnectionManager *cm = f.board.getConnectionManager();
    QVERIFY(cm->bringManyToFront({t->getShape("A"), t->getShape("B"), t->getShape("C")}));
    QCOMPARE(wb::echoText(f.link.calls.last().args.value(0)), QStringLiteral("[\"B\",\"C\",\"A\"]"));
    QTest::ignoreMessage(QtWarningMsg, "bringManyToFront array contained a non ShapeRef object");
    QVERIFY(!cm->bringManyToFront({t->getShape("A"), nullptr}));
    QCOMPARE(f.link.calls.size(), 1);
}

void TestBoardSync::nothingWhileNotConnected()
{
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0);
    wb::ShapeRef *a = f.table()->getShape(QStringLiteral("A"));
    f.link.connected = false;
    a->propertyBag.setProperty(QStringLiteral("x"), 300);
    a->saveWithoutSync();
    a->save();
    f.board.getPageController()->setSelectedPage(1);
    f.board.getConnectionManager()->createShape(QStringLiteral("2"), a->propertyBag);
    QVERIFY(f.link.calls.isEmpty());
    // No own write is waiting for an echo that cannot come: the room's value applies.
    QCOMPARE(f.board.getConnectionManager()->pendingOwnWriteSlots(), 0);
    f.link.connected = true;
    f.page({{"A.0", 300}});
    f.page({{"A.0", 40}});
    QCOMPARE(a->propertyBag.getProperty(QStringLiteral("x")).toInt(), 40);
}

void TestBoardSync::echoes_data()
{
    QTest::addColumn<QList<int>>("own");          // own writes of A's x, in order
    QTest::addColumn<QList<QList<int>>>("lists"); // change lists of A's x from the room (-1: a full resync)
    QTest::addColumn<int>("x");                   // what the board shows at the end
    QTest::addColumn<int>("pending");             // own writes still awaiting their echo
    QTest::newRow("echo swallowed") << QList<int>{120} << QList<QList<int>>{{120}} << 120 << 0;
    QTest::newRow("then another member") << QList<int>{120} << QList<QList<int>>{{120}, {200}} << 200 << 0;
    QTest::newRow("two writes, both echoed")
        << QList<int>{100, 120} << QList<QList<int>>{{100}, {120}} << 120 << 0;
    // The server reported only the last of two writes: the room is not blocked afterwards.
    QTest::newRow("two writes, one change, then 200")
        << QList<int>{100, 120} << QList<QList<int>>{{120}, {200}} << 200 << 0;
    QTest::newRow("two writes, one change") << QList<int>{100, 120} << QList<QList<int>>{{120}} << 120 << 0;
    QTest::newRow("two writes, one change, then 100")
        << QList<int>{100, 120} << QList<QList<int>>{{120}, {100}} << 100 << 0;
    // An older echo is not shown again while the newer one is on its way.
    QTest::newRow("older echo") << QList<int>{100, 120} << QList<QList<int>>{{100}} << 120 << 1;
    // Another member's value overtook ours: applied, and our echo applies too.
    QTest::newRow("overtaken") << QList<int>{100} << QList<QList<int>>{{50}, {100}} << 100 << 0;
    QTest::newRow("overtaken, last word theirs")
        << QList<int>{100} << QList<QList<int>>{{100, 50}} << 50 << 0;
    QTest::newRow("full resync swallows the match") << QList<int>{120} << QList<QList<int>>{{-1}} << 120 << 0;
    // A resync carries final values: an older own value there is the room's, and applies.
    QTest::newRow("full resync with an older value")
        << QList<int>{100, 120} << QList<QList<int>>{{100}, {-2}} << 100 << 0;
}

void TestBoardSync::echoes()
{
    QFETCH(QList<int>, own);
    QFETCH(QList<QList<int>>, lists);
    QFETCH(int, x);
    QFETCH(int, pending);
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0, 10);
    wb::ShapeRef *a = f.table()->getShape(QStringLiteral("A"));
    wb::ConnectionManager *cm = f.board.getConnectionManager();
    for (int v : own) {
        a->propertyBag.setProperty(QStringLiteral("x"), v);
        a->saveWithoutSync();
    }
    int last = own.last();
    for (const QList<int> &list : lists) {
        if (list == QList<int>{-2}) {
            f.link.resync(f.pageName(), {{QStringLiteral("A"), 2}, {QStringLiteral("A.0"), last}});
            continue;
        }
        if (list == QList<int>{-1}) {
            // The server's copy holds our last write; it comes again as a whole.
            QList<Slot> all;
            for (const QString &n : f.link.objects.value(f.pageName())->propertyNames())
                all.append({n, n == QLatin1String("A.0") ? Value(last)
                                                         : f.link.objects.value(f.pageName())->property(n)});
            f.link.resync(f.pageName(), all);
            continue;
        }
        QList<Slot> slots;
        for (int v : list)
            slots.append({QStringLiteral("A.0"), v});
        f.page(slots);
        last = list.last();
    }
    QCOMPARE(a->propertyBag.getProperty(QStringLiteral("x")).toInt(), x);
    QCOMPARE(cm->pendingOwnWrites(QStringLiteral("A.0")), pending);
}

void TestBoardSync::fullResyncRemovesWhatIsGone()
{
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0);
    f.rectangle(QStringLiteral("B"), 1);
    QList<Slot> onlyB;
    for (const QString &n : f.link.objects.value(f.pageName())->propertyNames()) {
        if (n.startsWith(QLatin1Char('B')))
            onlyB.append({n, f.link.objects.value(f.pageName())->property(n)});
    }
    onlyB.append({QStringLiteral("B.0"), 77});
    f.link.resync(f.pageName(), onlyB);
    QVERIFY(!f.table()->getShape(QStringLiteral("A")));
    QCOMPARE(f.table()->getShape(QStringLiteral("B"))->propertyBag.getProperty(QStringLiteral("x")).toInt(),
             77);
    QCOMPARE(f.order(), QStringList{"B"});
}

void TestBoardSync::firstSyncRunsAfterPageDisplayed()
{
    FakeBoardLink link;
    wb::OffscreenDisplay display;
    wb::WhiteboardManager board;
    board.registerDrawingArea(&display, 800, 600);
    int displayed = 0;
    board.afterPageDisplayed = [&displayed] { ++displayed; };
    QSignalSpy pages(board.getPageController(), &wb::PageController::pageEvent);
    board.connectAs(&link, QStringLiteral("r"));
    link.change(QStringLiteral("wb.r.pages"), {{"s0", Value::object({{"k", 1}})}, {"c", 0}});
    QCOMPARE(displayed, 0);
    link.change(QStringLiteral("wb.r.p0"), {{"A", 2}});
    link.change(QStringLiteral("wb.r.p0"), {{"A.0", 2}});
    QCOMPARE(displayed, 1);
    QCOMPARE(pages.last().first().value<wb::PageEvent>().type, wb::PageEvent::PAGE_SETTINGS);
}

void TestBoardSync::pageLeftFromItsOwnSync()
{
    // A handler of the page's first synchronisation moves the board to another page: the page
    // object that is still reporting goes only after it has finished.
    BoardFixture f;
    f.link.change(QStringLiteral("wb.r.pages"), {{"l", 3}});
    f.board.afterPageDisplayed = [&f] { f.board.getPageController()->setSelectedOwnPage(2); };
    f.board.getPageController()->setSelectedOwnPage(1);
    f.link.change(QStringLiteral("wb.r.p1"), {{"A", 2}, {"A.0", 1}});
    QCOMPARE(f.board.getConnectionManager()->getSelectedOwnPage(), 2);
    QVERIFY(f.table()->getShapes().isEmpty());
    QTest::qWait(1);
    QVERIFY(!f.link.objects.value(QStringLiteral("wb.r.p1")));
}

void TestBoardSync::quietOwnWritesGiveWay_data()
{
    QTest::addColumn<QList<int>>("own");
    QTest::addColumn<QList<int>>("room"); // what the room delivers of A's x
    QTest::addColumn<int>("before");      // shown before the slot has been quiet long enough
    QTest::addColumn<int>("after");
    // The server folded the newer write into an undo of it: the older value is the room's.
    QTest::newRow("folded into an older value") << QList<int>{100, 120} << QList<int>{100} << 120 << 100;
    // The server refused the write (no drawing right): no echo ever comes.
    QTest::newRow("refused") << QList<int>{300} << QList<int>{} << 300 << 10;
    QTest::newRow("echoed") << QList<int>{100, 120} << QList<int>{100, 120} << 120 << 120;
}

void TestBoardSync::quietOwnWritesGiveWay()
{
    QFETCH(QList<int>, own);
    QFETCH(QList<int>, room);
    QFETCH(int, before);
    QFETCH(int, after);
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0, 10);
    wb::ShapeRef *a = f.table()->getShape(QStringLiteral("A"));
    for (int v : own) {
        // As an editor does: the drawing and the bag already show the new value.
        a->sprite->setPos(v, 20);
        a->propertyBag.setProperty(QStringLiteral("x"), v);
        a->saveWithoutSync();
    }
    for (int v : room)
        f.page({{QStringLiteral("A.0"), v}});
    showsBeforeAndOnceQuiet(f, a, before, after);
}

void TestBoardSync::lettingOwnWritesGoShowsTheRoom_data()
{
    QTest::addColumn<QList<int>>("own");
    QTest::addColumn<QList<int>>("room");  // what the room delivers of A's x before the reset
    QTest::addColumn<QList<int>>("later"); // and after it
    QTest::addColumn<int>("shown");        // right after the reset
    QTest::addColumn<int>("after");
    // Sent while the room was moving to another page: the server dropped it, no echo comes.
    QTest::newRow("dropped") << QList<int>{300} << QList<int>{} << QList<int>{} << 10 << 10;
    QTest::newRow("older echo in, newer on its way")
        << QList<int>{100, 120} << QList<int>{100} << QList<int>{120} << 100 << 120;
    // An echo that comes after the reset is the room's value like any other.
    QTest::newRow("echo after the reset") << QList<int>{300} << QList<int>{} << QList<int>{300} << 10 << 300;
    QTest::newRow("echoed") << QList<int>{100, 120} << QList<int>{100, 120} << QList<int>{} << 120 << 120;
}

void TestBoardSync::lettingOwnWritesGoShowsTheRoom()
{
    // The undo button lets the own writes awaiting their echo go at once, before the quiet
    // time has passed; what they left on the board must not outlive them.
    QFETCH(QList<int>, own);
    QFETCH(QList<int>, room);
    QFETCH(QList<int>, later);
    QFETCH(int, shown);
    QFETCH(int, after);
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0, 10);
    wb::ShapeRef *a = f.table()->getShape(QStringLiteral("A"));
    for (int v : own) {
        a->sprite->setPos(v, 20);
        a->propertyBag.setProperty(QStringLiteral("x"), v);
        a->saveWithoutSync();
    }
    for (int v : room)
        f.page({{QStringLiteral("A.0"), v}});
    f.board.getPageController()->resetSyncIgnoreObjs();
    QCOMPARE(f.board.getConnectionManager()->pendingOwnWriteSlots(), 0);
    QCOMPARE(a->propertyBag.getProperty(QStringLiteral("x")).toInt(), shown);
    QCOMPARE(static_cast<wb::OffscreenDisplay::Node *>(a->sprite)->x(), double(shown));
    for (int v : later)
        f.page({{QStringLiteral("A.0"), v}});
    QCOMPARE(a->propertyBag.getProperty(QStringLiteral("x")).toInt(), after);
    QCOMPARE(static_cast<wb::OffscreenDisplay::Node *>(a->sprite)->x(), double(after));
}

void TestBoardSync::editAfterOwnMoveShowsTheRoom_data()
{
    QTest::addColumn<QList<int>>("room"); // what the room delivers of A's x (-1: a full resync at 100)
    QTest::addColumn<int>("before");      // shown before the slot has been quiet long enough
    QTest::addColumn<int>("after");
    // The edit was undone while the deliveries were held: the server sends the move's value
    // once, and it is the room's value, not the echo that ends the wait.
    QTest::newRow("folded back to the move") << QList<int>{100} << 150 << 100;
    QTest::newRow("full resync at the move") << QList<int>{-1} << 100 << 100;
    QTest::newRow("both echoed") << QList<int>{100, 150} << 150 << 150;
    QTest::newRow("both echoed, then undone") << QList<int>{100, 150, 100} << 100 << 100;
    QTest::newRow("folded into the edit") << QList<int>{150} << 150 << 150;
}

void TestBoardSync::editAfterOwnMoveShowsTheRoom()
{
    // A move awaits its echo when an editor saves another value of the same slot with save(),
    // which the board shows at once too.
    QFETCH(QList<int>, room);
    QFETCH(int, before);
    QFETCH(int, after);
    BoardFixture f;
    f.rectangle(QStringLiteral("A"), 0, 10);
    wb::ShapeRef *a = f.table()->getShape(QStringLiteral("A"));
    a->propertyBag.setProperty(QStringLiteral("x"), 100);
    a->saveWithoutSync();
    a->propertyBag.setProperty(QStringLiteral("x"), 150);
    a->save();
    for (int v : room) {
        if (v < 0) {
            QList<Slot> all;
            for (const QString &n : f.link.objects.value(f.pageName())->propertyNames())
                all.append({n, n == QLatin1String("A.0") ? Value(100)
                                                         : f.link.objects.value(f.pageName())->property(n)});
            f.link.resync(f.pageName(), all);
        } else {
            f.page({{QStringLiteral("A.0"), v}});
        }
    }
    showsBeforeAndOnceQuiet(f, a, before, after);
}

QTEST_GUILESS_MAIN(TestBoardSync)
#include "tst_boardsync.moc"
