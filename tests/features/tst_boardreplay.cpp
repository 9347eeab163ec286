// The replayed board without a screen: shape cue records read into the board's shapes, and the
// board kept in the app (pages, shapes, the clear that spares pictures) as the board shows it.
#include "features/playback/BoardReplay.h"
#include "features/playback/LocalBoardLink.h"
#include "features/whiteboard/board/ConnectionManager.h"
#include "features/whiteboard/board/OffscreenDisplay.h"
#include "features/whiteboard/board/ShapeManager.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/board/WhiteboardManager.h"

#include <QtTest>

#include <cmath>

class TestBoardReplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shapeOfRecord_data();
    void shapeOfRecord();
    void localBoard();
};

namespace {
QString describe(const wb::Value &v)
{
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNumber())
        return std::isnan(v.toDouble()) ? QStringLiteral("nan") : QString::number(v.toDouble(), 'g', 12);
    if (v.isString())
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    if (v.isArray()) {
        QStringList items;
        for (qsizetype i = 0; i < v.itemCount(); ++i)
            items.append(describe(v.at(i).member(u"x")) + QLatin1Char(',') +
                         (v.at(i).member(u"y").isUndefined() ? QStringLiteral("-") : describe(v.at(i).member(u"y"))));
        return QLatin1Char('[') + items.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return QStringLiteral("?");
}
} // namespace

void TestBoardReplay::shapeOfRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("tool"); // -1: nothing drawn
    QTest::addColumn<QStringList>("properties");
    QTest::newRow("line") << "a|1|10|20|100|0|2|255|0|17" << 1
                          << QStringList{"x=10", "y=20", "width=100", "height=0", "lineSize=2", "color=255", "type=0",
                                         "sID=17"};
    QTest::newRow("rectangle changed") << "u|2|-10|20|150|80|2|0|16777215|1" << 2
                                       << QStringList{"width=150", "fillColor=16777215", "sID=1"};
    QTest::newRow("text placeholder with a line feed") << "a|7|1|2|3|4|0|Text\n|Arial|12|false|false|false|5" << -1
                                                       << QStringList();
    QTest::newRow("text trimmed, styles by their word")
        << "a|7|1|2|3|4|0| Hello | there |Arial|12|true|false|true|5" << 7
        << QStringList{"text=\"Hello | there\"", "font=\"Arial\"", "fontSize=12", "bold=true", "italic=false",
                       "underline=true", "sID=5"};
    QTest::newRow("freehand: three points, the last field the id")
        << "a|6|0|0|10|10|3|255|1,2|3,4|5|9" << 6 << QStringList{"points=[1,2 3,4 5,-]", "color=255", "sID=9"};
    QTest::newRow("image: a drawn picture") << "a|10|0|0|50|50|1|-1|http://h/p.png|4" << 10
                                            << QStringList{"src=\"http://h/p.png\"", "ppt=0", "sID=4"};
    QTest::newRow("not a number") << "a|2|x|20|100|80|2|0|-1|8" << 2 << QStringList{"x=nan", "sID=8"};
    QTest::newRow("polygon is not replayed") << "a|5|0|0|10|10|1|0|-1|5|3" << -1 << QStringList();
    QTest::newRow("empty") << "" << -1 << QStringList();
}

void TestBoardReplay::shapeOfRecord()
{
    QFETCH(QString, record);
    QFETCH(int, tool);
    QFETCH(QStringList, properties);
    const auto shape = BoardReplay::shapeOf(record);
    QCOMPARE(shape.has_value(), tool >= 0);
    if (!shape)
        return;
    QCOMPARE(shape->tool, tool);
    for (const QString &p : properties) {
        const QString name = p.section(QLatin1Char('='), 0, 0);
        QVERIFY2(shape->bag.hasProperty(name), qPrintable(name));
        QCOMPARE(name + QLatin1Char('=') + describe(shape->bag.getProperty(name)), p);
    }
}

void TestBoardReplay::localBoard()
{
    wb::OffscreenDisplay display{QSizeF(800, 600)};
    wb::WhiteboardManager board;
    board.registerDrawingArea(&display, 800, 600);
    LocalBoardLink link;
    board.connectAs(&link, LocalBoardLink::ROOM);
    const auto shapes = [&board] {
        QStringList out;
        for (wb::ShapeRef *s : board.getShapes())
            out.append(QString::number(s->shapeType.value_or(-1)) + QLatin1Char(':') +
                       QString::number(s->propertyBag.getProperty(QStringLiteral("sID")).toDouble()));
        return out;
    };
    QTRY_COMPARE(board.getConnectionManager()->getSelectedOwnPage(), 0);

    // A slide and a rectangle on page 0.
    wb::PropertyBag slide;
    for (const auto &[k, v] : {std::pair{"x", 5.0}, {"y", 5.0}, {"width", 701.0}, {"height", 526.0}, {"lineSize", 1.0},
                               {"lineColor", -1.0}, {"ppt", 1.0}, {"sID", 0.0}})
        slide.setProperty(QLatin1String(k), wb::Value(v));
    slide.setProperty(QStringLiteral("src"), wb::Value(QStringLiteral("http://127.0.0.1:1/s1.png")));
    board.getConnectionManager()->createShape(QStringLiteral("10"), slide);
    board.getConnectionManager()->createShape(QStringLiteral("2"), BoardReplay::shapeOf("a|2|10|20|30|40|2|0|-1|7")->bag);
    QTRY_COMPARE(shapes(), (QStringList{"10:0", "2:7"}));

    // Page 2 asked while there is one page: pages 1 and 2 are made, the board shows page 2.
    link.selectPage(2);
    QCOMPARE(link.pageCount(), 3);
    QTRY_COMPARE(board.getConnectionManager()->getSelectedOwnPage(), 2);
    QTRY_VERIFY(shapes().isEmpty());
    // Back on page 0: its shapes are still there; the clear takes the rectangle, not the slide.
    link.selectPage(0);
    QTRY_COMPARE(shapes(), (QStringList{"10:0", "2:7"}));
    link.clearShapes();
    QTRY_COMPARE(shapes(), QStringList{"10:0"});
    // Only what the board's own calls did is kept: nothing goes anywhere else.
    QVERIFY(link.operations.contains(QStringLiteral("p")));
}

QTEST_MAIN(TestBoardReplay)
#include "tst_boardreplay.moc"
