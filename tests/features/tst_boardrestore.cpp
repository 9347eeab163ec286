// The board restore's sorting of the recorded lines into one list per page and its per-page
// replay order; the material viewer's addresses and its reading of a listing.
#include "core/KavantConstants.h"
#include "features/whiteboard/BoardRestore.h"
#include "features/whiteboard/MaterialViewerList.h"

#include <QSignalSpy>
#include <QTest>

using K = KavantConstants;
using Lists = QMap<QString, QStringList>;

// The want column passes through a QVariant in addColumn<Lists>() and QFETCH, so the type has to
// be known to the meta-object system. The alias also keeps the comma between the map's two
// template arguments from splitting a macro argument.
Q_DECLARE_METATYPE(Lists)

class TestBoardRestore : public QObject
{
    Q_OBJECT

    static Lists lists(const wb::BoardRestore &r)
    {
        // Flattens each event to "code:payload", which compares and prints as plain strings. The
        // time is lost here, so sorting() checks it separately.
        Lists out;
        for (auto it = r.playbackMap.cbegin(); it != r.playbackMap.cend(); ++it)
            for (const wb::RecordEvent &e : it.value())
                out[it.key()] << e.code + QLatin1Char(':') + e.payload;
        return out;
    }

private Q_SLOTS:
    void sorting_data();
    void sorting();
    void replayNewestFirstSkippingDeleted();
    void viewerAddresses_data();
    void viewerAddresses();
    void viewerListing_data();
    void viewerListing();
    void viewerSteps();
};

void TestBoardRestore::sorting_data()
{
    // A line reads time, code and payload, split by dashes: "1000-s-2|4" becomes "s:2|4" in the
    // list of the page current at that point.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Lists>("want");
    QTest::addColumn<int>("maxPage");
    QTest::newRow("no lines at all") << QStringList() << Lists() << 0;
    QTest::newRow("shapes before the first page event: page 0")
        << QStringList{"1000-s-2|4", "2000-l-3"} << Lists{{"p0", {"s:2|4", "l:3"}}} << 0;
    QTest::newRow("code a and other codes leave the lists")
        << QStringList{"1000-a-x", "1100-c-hello", "1200-m-3|4", "", "1300-s-1"} << Lists{{"p0", {"s:1"}}} << 0;
    // Only the first two dashes separate fields; the minus signs and the dash in "a-b" belong to
    // the payload.
    QTest::newRow("a payload with dashes stays whole")
        << QStringList{"1000-s-2|-5|-10|a-b"} << Lists{{"p0", {"s:2|-5|-10|a-b"}}} << 0;
    // The page event is itself the first entry of the list it opens. Going back to page 1 does not
    // lower maxPage from 3.
    QTest::newRow("page 3, then page 1: the highest stays")
        << QStringList{"1000-p-3", "1100-s-7", "1200-p-1", "1300-d-7"}
        << Lists{{"p3", {"p:3", "s:7"}}, {"p1", {"p:1", "d:7"}}} << 3;
    QTest::newRow("a line without a code") << QStringList{"garbage", "1000-p-2"} << Lists{{"p2", {"p:2"}}} << 2;
}

void TestBoardRestore::sorting()
{
    QFETCH(QStringList, lines);
    QFETCH(Lists, want);
    QFETCH(int, maxPage);
    wb::BoardRestore r;
    // The spy has to be connected before the read, since the signal is counted right after it.
    QSignalSpy reload(&r, &wb::BoardRestore::materialReloadWanted);
    r.readFileFromSrvrForRestore(lines);
    QCOMPARE(lists(r), want);
    QCOMPARE(r.maxPageNumForRestore, maxPage);
    // With or without lines, the material is loaded again.
    QCOMPARE(reload.size(), 1);
    // The recorded 1000 is stored as 1.0, so times are scaled down by a thousand. The condition
    // keeps first() away from rows that have no p2 list.
    if (!lines.isEmpty() && lines.last() == QLatin1String("1000-p-2"))
        QCOMPARE(r.playbackMap.value("p2").first().time, 1.0);
}

void TestBoardRestore::replayNewestFirstSkippingDeleted()
{
    QStringList replayed;
    // The first callback gives the shape's id, the payload up to the first bar: "5|old" and
    // "5|new" both yield "5", and the deletion's "6" matches "6|x". The second receives what is
    // replayed.
    wb::BoardRestore r({[](const wb::RecordEvent &e) { return e.payload.section(QLatin1Char('|'), 0, 0); },
                        [&replayed](const wb::RecordEvent &e) { replayed << e.code + QLatin1Char(':') + e.payload; }});
    // Read from the end, d-6 rules out shape 6, "5|new" is replayed, "6|x" is skipped, "5|old" is
    // superseded and the page event comes last.
    r.readFileFromSrvrForRestore({"1-p-1", "2-s-5|old", "3-s-6|x", "4-s-5|new", "5-d-6"});
    QVERIFY(r.playbackShapesForRestore(1));
    // Shape 5 once, in its newest form; shape 6 was deleted; the page event replays as well.
    QCOMPARE(replayed, (QStringList{"s:5|new", "p:1"}));
    // No line named page 4, so there is no list to replay and the call reports false.
    QVERIFY(!r.playbackShapesForRestore(4));
}

void TestBoardRestore::viewerAddresses_data()
{
    QTest::addColumn<QString>("course");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("page");
    QTest::newRow("a lesson") << "M10234" << "http://web/materials-png/php/listFiles.php?filepath=M10234&rnd=7"
                              << "http://web/materials-png/M10234/a%20b.png";
    // An empty course number selects the demo host and its lumora_ppt folder instead of the class
    // server.
    QTest::newRow("no lesson") << "" << "http://demo:81/materials-png/php/listFiles.php?filepath=lumora_ppt&rnd=7"
                               << "http://demo:81/materials-png/lumora_ppt/a%20b.png";
    // A course number that would add a parameter or change the path yields an empty listing
    // address. The empty page column skips the pageUrl() check.
    QTest::newRow("a query in the course number") << "M1&x=1" << "" << "";
    QTest::newRow("a path in the course number") << "../M1" << "" << "";
}

void TestBoardRestore::viewerAddresses()
{
    QFETCH(QString, course);
    QFETCH(QString, list);
    QFETCH(QString, page);
    // The hosts are shared static values, so they are set here before an address is built.
    K::WEB_SERVER_URL = QStringLiteral("http://web");
    K::LUMORA_DEMO_HOST = QStringLiteral("demo:81");
    QCOMPARE(wb::MaterialViewerList::listUrl(course, 7), list);
    if (!page.isEmpty())
        QCOMPARE(wb::MaterialViewerList::pageUrl(course, QStringLiteral("a b.png")), page);
}

void TestBoardRestore::viewerListing_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("entries as attributes")
        << QByteArray("<directory><file name=\"1.png\"/><file name=\"2.png\"/></directory>") << true
        << QStringList{"1.png", "2.png"};
    QTest::newRow("an entry as child elements")
        << QByteArray("<directory><file><name>1.png</name><w>2</w></file></directory>") << true
        << QStringList{"1.png"};
    // An empty directory is a valid answer and empties the list, while a reply without a directory
    // leaves the old one in place.
    QTest::newRow("no entry") << QByteArray("<directory/>") << true << QStringList();
    QTest::newRow("no directory") << QByteArray("<html>oops</html>") << false << QStringList{"kept.png"};
    // Slashes and the question mark are percent-encoded, so the name stays one path segment below
    // the lesson's folder.
    QTest::newRow("a name that leaves the folder")
        << QByteArray("<directory><file name=\"../../x?y\"/></directory>") << true << QStringList{"..%2F..%2Fx%3Fy"};
}

void TestBoardRestore::viewerListing()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, read);
    QFETCH(QStringList, files);
    K::WEB_SERVER_URL = QStringLiteral("http://web");
    wb::MaterialViewerList l;
    l.materialViewerUrlList = {QStringLiteral("http://web/materials-png/M1/kept.png")};
    // Starts away from 0 so that the reset after a good reply can be told from an index left alone
    // by a bad one.
    l.materialVIewerUrlIndex = 1;
    QCOMPARE(l.resultLoadMaterialViewer(reply, QStringLiteral("M1")), read);
    QStringList got;
    for (const QString &u : l.materialViewerUrlList)
        got << u.mid(QStringLiteral("http://web/materials-png/M1/").size());
    QCOMPARE(got, files);
    QCOMPARE(l.materialVIewerUrlIndex, read ? 0 : 1);
}

void TestBoardRestore::viewerSteps()
{
    wb::MaterialViewerList l;
    l.materialViewerUrlList = {QStringLiteral("a"), QStringLiteral("b")};
    // With two entries the valid indexes are 0 and 1. A step past either end returns false and
    // leaves the index where it was.
    QVERIFY(!l.prevMaterialViewerPage());
    QCOMPARE(l.materialVIewerUrlIndex, 0);
    QVERIFY(l.nextMaterialViewerPage());
    QCOMPARE(l.materialVIewerUrlIndex, 1);
    QVERIFY(!l.nextMaterialViewerPage());
    QCOMPARE(l.materialVIewerUrlIndex, 1);
    QVERIFY(l.prevMaterialViewerPage());
    QCOMPARE(l.materialVIewerUrlIndex, 0);
}

QTEST_GUILESS_MAIN(TestBoardRestore)
#include "tst_boardrestore.moc"
