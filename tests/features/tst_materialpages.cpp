// The page list on its own: upload colours by range position, the nearest visited entry, the
// visited marks of demo rooms and what goes to the server; and the slide loader's refusal of
// session folder parts that would change the request.
#include "features/whiteboard/MaterialPages.h"
#include "features/whiteboard/SlideLoader.h"

#include <QTest>

using rtmp::AmfValue;
using wb::MaterialPage;
using wb::MaterialPageList;

namespace {
// Fixture that stands in for the room around one page list. The hooks read these fields when they
// are called, so a test can change demo, pageCount or current after construction and the list sees
// the new value. The defaults are a student outside a demo room with no pages.
struct ListWorld
{
    bool demo = false;
    bool student = true;
    int pageCount = 0;
    int current = 0;
    // What the list sends and the combo indexes it asks for are recorded in call order. Both logs
    // and the fields above are declared before the list, so they are built before it and outlive
    // it.
    QList<QPair<QString, QList<AmfValue>>> sent;
    QList<int> combo;
    // The hooks capture this, so the fixture has to stay where it was built.
    MaterialPageList list{MaterialPageList::Hooks{
        [this] { return demo; }, [this] { return student; }, [] { return QStringLiteral("Amy~30001"); },
        [this] { return pageCount; }, [this] { return current; },
        [this](const QString &name, const QList<AmfValue> &args) { sent.append({name, args}); }}};
    ListWorld() { QObject::connect(&list, &MaterialPageList::comboIndexWanted, [this](int i) { combo.append(i); }); }
    // Page number and list position are the same here: the entry at position 3 is page 3.
    void fill(const QList<bool> &visited)
    {
        for (int i = 0; i < visited.size(); ++i)
            list.addMaterialPage(MaterialPage(i, visited.at(i)));
    }
};

// Builds the array form the server calls take. Visited flags can also be given this way, as 1 and
// 0.
AmfValue ints(const QList<int> &v)
{
    QList<AmfValue> out;
    for (int i : v)
        out.append(AmfValue(i));
    return AmfValue::strictArray(out);
}
} // namespace

class TestMaterialPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void uploadColours_data();
    void uploadColours();
    void availablePage_data();
    void availablePage();
    void markVisitedInDemoRooms();
    void serverListAndOwnName();
    void loginReplySelectsCurrentPage();
    void folderParts_data();
    void folderParts();
};

// A range's end is exclusive, and its colour follows its position among the comma-separated items.
// In "0-2,,3-5" pages 0 and 1 get the first colour, the empty item uses up the second, and pages 3
// and 4 get the third.
void TestMaterialPages::uploadColours_data()
{
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QStringList>("colours");
    const QString W = QStringLiteral("#FFFFFF");
    QTest::newRow("empty item keeps its number")
        << "0-2,,3-5" << QStringList{"#00FF00", "#00FF00", W, "#FFFF00", "#FFFF00", W, W, W};
    QTest::newRow("sixth and seventh share a colour")
        << "0-1,1-2,2-3,3-4,4-5,5-6,6-7"
        << QStringList{"#00FF00", "#0000FF", "#FFFF00", "#00FFFF", "#FF0000", "#FFFF99", "#FFFF99", W};
    // The first item paints pages 0 to 3, then the second repaints page 2 alone, so the order of
    // the items matters.
    QTest::newRow("later range overwrites") << "0-4,2-3" << QStringList{"#00FF00", "#00FF00", "#0000FF", "#00FF00", W, W, W, W};
    // 6-100 is cut at the last of the eight entries. Neither "x-2" nor "3" paints anything, so
    // pages 0 and 1 stay white.
    QTest::newRow("ranges past the list and broken items")
        << "6-100,x-2,3" << QStringList{W, W, W, W, W, W, "#00FF00", "#00FF00"};
    QTest::newRow("nothing") << "" << QStringList(8, W);
}

void TestMaterialPages::uploadColours()
{
    QFETCH(QString, ranges);
    QFETCH(QStringList, colours);
    ListWorld w;
    // Eight entries, to match the eight colours expected in each row.
    w.fill(QList<bool>(8, true));
    w.list.setUploadPagesFromSrvr(ranges);
    QStringList got;
    for (const MaterialPage &e : w.list.entries())
        got << e.bgColor;
    QCOMPARE(got, colours);
}

// Rows run against six entries of which 0 and 4 are visited. The search includes its starting
// entry, so starting at 4 gives 4, and -1 stands for no entry found.
void TestMaterialPages::availablePage_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("found");
    QTest::newRow("forward to 4") << 2 << true << 4;
    QTest::newRow("back to 0") << 2 << false << 0;
    QTest::newRow("nothing beyond 4") << 5 << true << -1;
    QTest::newRow("out of range") << 9 << false << -1;
    QTest::newRow("a visited start") << 4 << false << 4;
}

void TestMaterialPages::availablePage()
{
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, found);
    ListWorld w;
    w.fill({true, false, false, false, true, false});
    const auto entry = w.list.getAvailablePage(from, forward);
    QCOMPARE(entry ? entry->index : -1, found);
    // No entry is a valid result, so the page is read only when there is one.
    if (entry)
        QCOMPARE(entry->page, found);
}

void TestMaterialPages::markVisitedInDemoRooms()
{
    ListWorld w;
    w.demo = true;
    w.fill(QList<bool>(5, false));
    // Out of range: nothing marked, page 0 still reported with the list as it is.
    w.list.markPageVisited(7);
    QCOMPARE(w.list.getMaterialPageVisitedAry(), QList<bool>(5, false));
    QCOMPARE(w.sent.size(), 1);
    QCOMPARE(w.sent.at(0).first, QStringLiteral("updateMaterialPagesFromClient"));
    // Argument 2 carries the visited flags and argument 3 the page. Page 7 of five falls back to 0
    // here.
    QCOMPARE(w.sent.at(0).second.at(3).toInt(), 0);
    w.list.markPageVisited(3);
    QVERIFY(w.list.isPageVisited(3));
    QCOMPARE(w.sent.at(1).second.at(3).toInt(), 3);
    QCOMPARE(w.sent.at(1).second.at(2).size(), 5);
    QVERIFY(w.sent.at(1).second.at(2).at(3).toBool());

    // Outside demo rooms nothing is marked or sent; a rebuild from the count is all visited.
    ListWorld normal;
    normal.fill({false});
    normal.list.markPageVisited(0);
    QVERIFY(normal.sent.isEmpty());
    // The list had five entries with only page 3 visited; the rebuild replaces them, so neither
    // the old length nor the old flags survive.
    w.pageCount = 3;
    w.list.refreshPageNums();
    QCOMPARE(w.list.getMaterialPageVisitedAry(), (QList<bool>{true, true, true}));
}

void TestMaterialPages::serverListAndOwnName()
{
    ListWorld w;
    w.demo = true;
    w.current = 2;
    // The sender differs from the hook's own name, so the list is taken over. In a demo room the
    // flags stay as sent, the current page 2 is selected in the combo, and the upload ranges are
    // then asked for.
    w.list.setMaterialPagesFromSrvr(AmfValue("Tom~80001"), ints({0, 1, 2}),
                                    AmfValue::strictArray({AmfValue(true), AmfValue(false), AmfValue(true)}));
    QCOMPARE(w.list.getMaterialPageVisitedAry(), (QList<bool>{true, false, true}));
    QCOMPARE(w.combo, QList<int>{2});
    QCOMPARE(w.sent.size(), 1);
    QCOMPARE(w.sent.at(0).first, QStringLiteral("getUploadPagesFromClient"));

    // Under the member's own name: kept as it is, nothing asked.
    w.list.setMaterialPagesFromSrvr(AmfValue("Amy~30001"), ints({5}), AmfValue::strictArray({AmfValue(true)}));
    QCOMPARE(w.list.getMaterialPageNumAry(), (QList<int>{0, 1, 2}));
    QCOMPARE(w.sent.size(), 1);

    // A student left with an empty list rebuilds it from the board's pages.
    ListWorld empty;
    empty.pageCount = 2;
    // The own name normally keeps the existing list, but here there is none, so the count of 2
    // gives pages 0 and 1.
    empty.list.setMaterialPagesFromSrvr(AmfValue("Amy~30001"), ints({}), ints({}));
    QCOMPARE(empty.list.getMaterialPageNumAry(), (QList<int>{0, 1}));
    QVERIFY(empty.sent.isEmpty());

    // A broken array stops the rebuild with the entries made so far.
    ListWorld broken;
    // Page 0 is added, "x" is not a number and ends the loop, and page 2 is never reached.
    broken.list.setMaterialPagesFromSrvr(AmfValue::null(), AmfValue::strictArray({AmfValue(0), AmfValue("x"), AmfValue(2)}),
                                         ints({}));
    QCOMPARE(broken.list.getMaterialPageNumAry(), QList<int>{0});
}

void TestMaterialPages::loginReplySelectsCurrentPage()
{
    ListWorld w;
    // The reply marks page 1 as unvisited and gives -1 as the current page; the last index wanted
    // must still be 0, not -1.
    w.list.materialPagesResult(AmfValue::object({{QStringLiteral("num"), ints({0, 1})},
                                                 {QStringLiteral("visit"), ints({1, 0})},
                                                 {QStringLiteral("curPage"), AmfValue(-1)}}));
    QCOMPARE(w.list.getMaterialPageNumAry(), (QList<int>{0, 1}));
    // Outside demo rooms every entry is browsable.
    QCOMPARE(w.list.getMaterialPageVisitedAry(), (QList<bool>{true, true}));
    QCOMPARE(w.combo.last(), 0);
}

// An id becomes part of a request, so characters that would alter its query, path or fragment are
// refused, as are an empty id and one of 41 plain letters.
void TestMaterialPages::folderParts_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("safe");
    QTest::newRow("room id") << "room5040" << true;
    QTest::newRow("serial") << "2026122619300001" << true;
    QTest::newRow("room id with its underscore") << "session_9001" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("query") << "room1&filepath=x" << false;
    QTest::newRow("path") << "../etc" << false;
    QTest::newRow("fragment") << "a#b" << false;
    QTest::newRow("space") << "a b" << false;
    QTest::newRow("long") << QString(41, QLatin1Char('a')) << false;
}

void TestMaterialPages::folderParts()
{
    QFETCH(QString, id);
    QFETCH(bool, safe);
    QCOMPARE(wb::SlideLoader::isSafeId(id), safe);
}

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestMaterialPages)
#include "tst_materialpages.moc"
