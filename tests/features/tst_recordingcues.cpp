// The board's live shape cue records read back by the replay: each tool's record as the board
// writes it gives the replay the same shape id and the same free text, also where the text or
// the picture's address holds "|" or "-", and the dispatcher hands the record over whole.
#include "features/playback/core/CueDispatcher.h"
#include "core/data/RecordingEvent.h"
#include "features/playback/core/ShapeCueRecord.h"
#include "features/whiteboard/BoardCues.h"
#include "features/whiteboard/board/ShapeRef.h"

#include <QSignalSpy>
#include <QtTest>

using wb::Value;

// One data-driven test takes a shape through the whole chain: property bag, written record, cue
// text, dispatcher, and the record read back. Writer and reader are checked against each other and
// not against a fixed string, so a change in the format must be made on both sides to keep this
// passing.
class TestRecordingCues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shapeRecordRoundTrip_data();
    void shapeRecordRoundTrip();
};

// An empty "freeName" means the row's tool has no free text, and the test then neither sets nor
// checks such a property. The position is the same negative x in each row, not just in the first.
void TestRecordingCues::shapeRecordRoundTrip_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("freeName"); // the free-text property, or none
    QTest::addColumn<QString>("freeText");
    QTest::addColumn<QString>("kind");
    QTest::newRow("line at a negative x") << 1 << ""
                                          << ""
                                          << "Line";
    QTest::newRow("text") << 7 << "text"
                          << "Hi there"
                          << "Text";
    // The characters in this text also occur as separators in the cues, and the text even ends in
    // a bar. A reader that simply split the record would cut it short or shift the fields after
    // it.
    QTest::newRow("text with bars, dashes and a tilde") << 7 << "text"
                                                        << "a|b - c ~ d|"
                                                        << "Text";
    QTest::newRow("image") << 10 << "src"
                           << "http://m/a.png"
                           << "Image";
    // The address holds a bar and then "y=-2", which looks like a field of its own. It must stay
    // part of "src".
    QTest::newRow("image address with a bar") << 10 << "src"
                                              << "http://m/a.png?x=1|y=-2"
                                              << "Image";
    QTest::newRow("freehand") << 6 << ""
                              << ""
                              << "Freehand";
}

void TestRecordingCues::shapeRecordRoundTrip()
{
    QFETCH(int, tool);
    QFETCH(QString, freeName);
    QFETCH(QString, freeText);
    wb::ShapeRef shape(QStringLiteral("42"));
    shape.shapeType = tool;
    // Taken by reference, so that the properties land in the shape itself. A copy would leave the
    // shape empty when the record is written.
    auto &bag = shape.propertyBag;
    // One set of properties serves all the tools. The negative numbers here and in lineColor put a
    // dash inside the record, where it must be read as a sign.
    bag.setProperty(QStringLiteral("x"), Value::integer(-15));
    bag.setProperty(QStringLiteral("y"), Value::integer(20));
    bag.setProperty(QStringLiteral("width"), Value::integer(80));
    bag.setProperty(QStringLiteral("height"), Value::integer(60));
    bag.setProperty(QStringLiteral("lineSize"), Value::integer(2));
    bag.setProperty(QStringLiteral("color"), Value::integer(255));
    bag.setProperty(QStringLiteral("lineColor"), Value::integer(-1));
    bag.setProperty(QStringLiteral("type"), Value::integer(0));
    bag.setProperty(QStringLiteral("font"), Value(QStringLiteral("Arial")));
    bag.setProperty(QStringLiteral("fontSize"), Value::integer(12));
    bag.setProperty(QStringLiteral("bold"), Value(true));
    bag.setProperty(QStringLiteral("ppt"), Value::integer(0));
    // Freehand is the one tool here with a list of points. Each point is an array of two numbers,
    // and the first one, (0, -1), brings in another negative value.
    if (tool == 6)
        bag.setProperty(QStringLiteral("points"),
                        Value::strictArray({Value::strictArray({Value::integer(0), Value::integer(-1)}),
                                            Value::strictArray({Value::integer(3), Value::integer(5)})}));
    if (!freeName.isEmpty())
        bag.setProperty(freeName, Value(freeText));

    const std::optional<QString> written = BoardCues::shapeCueRecord(shape, QStringLiteral("a"));
    // The writer returns an optional, and this check ends the test before an empty one would be
    // dereferenced.
    QVERIFY(written);
    // The record is wrapped into the full cue line, since that is the form the dispatcher takes
    // apart.
    const QString cue = RecordingEvent::shape(*written).cueText();

    // Through the dispatcher, as a stream delivers it.
    CueDispatcher d;
    QSignalSpy shapes(&d, &CueDispatcher::shapeCue);
    d.playbackCuePointEventString(cue, true);
    QCOMPARE(shapes.size(), 1);
    const QString record = shapes.first().first().toString();
    // Comparing the whole string shows that the dispatcher took off just the wrapping and did not
    // cut the record at a separator inside the free text.
    QCOMPARE(record, *written);

    // The id can be read on its own, without parsing the record. Both ways must give the same id,
    // which is checked again on the parsed result below.
    QCOMPARE(ShapeCueRecord::getShapeSID(record), QStringLiteral("42"));
    const auto back = ShapeCueRecord::read(record);
    QVERIFY(back);
    // QTEST compares directly with the row's "kind" column, which is why no QFETCH for it stands
    // above.
    QTEST(back->kind, "kind");
    QCOMPARE(back->sID, QStringLiteral("42"));
    QCOMPARE(back->x, -15.0);
    QCOMPARE(back->width, 80.0);
    if (!freeName.isEmpty())
        QCOMPARE(back->property(freeName), freeText);
    if (tool == 7) {
        QCOMPARE(back->property(QStringLiteral("font")), QStringLiteral("Arial"));
        QCOMPARE(back->property(QStringLiteral("bold")), QStringLiteral("true"));
        // "underline" was not put into the bag, so this pins the default: a property left out
        // reads back as "false" and not as an empty text. "bold" went in as a boolean and comes
        // back as the text "true".
        QCOMPARE(back->property(QStringLiteral("underline")), QStringLiteral("false"));
    }
    if (tool == 6) {
        QCOMPARE(back->points.size(), 2);
        // Points come back as pairs of text, not numbers, so the sign is compared as a character:
        // (0, -1) becomes "0" and "-1".
        QCOMPARE(back->points.first(), qMakePair(QStringLiteral("0"), QStringLiteral("-1")));
    }
}

// A failed row does not stop the others. Qt Test runs the function once per row, each with a new
// shape and a new dispatcher.
QTEST_MAIN(TestRecordingCues)
#include "tst_recordingcues.moc"
