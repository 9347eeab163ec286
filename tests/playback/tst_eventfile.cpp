// The recording event format as the live cue writers write it and the replay reads it back, the
// shape cue record's fields, and the event file parser over small sample files (CRLF, with an
// "a init4" line) and inline tables. Headless: the parser links no widgets.
#include "features/playback/core/EventFileParser.h"
#include "core/data/RecordingEvent.h"
#include "features/playback/core/ShapeCueRecord.h"

#include <QFile>
#include <QtTest>

#include <ctime>

namespace {

// A full UTC hour on purpose: rows add 1800000 ms to land on minute 30 and 3600000 ms to land on
// minute 0, so a T at 09:10 would break the half hour rows of zeroPoint. The same digits are
// spelled out as text in readLine_data and writers_data, and the sample files are checked against
// T, so a new value has to change there too.
constexpr qint64 T = 1767085200000; // 2025-12-30 09:00:00 UTC

// A file that cannot be opened gives an empty list, so the tests fail at their first count or ok()
// check instead of here. LUMORA_SOURCE_DIR has to be a string literal from the build, since it is
// glued to the literal after it.
QStringList sampleLines(const char *name)
{
    QFile f(QStringLiteral(LUMORA_SOURCE_DIR "/tests/playback/data/") + QLatin1String(name));
    // Opened without QIODevice::Text: that flag would turn CRLF into a bare line feed while
    // reading, and fileLines would no longer be tested on the line ends the samples hold.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return RecordingEvent::fileLines(QString::fromUtf8(f.readAll()));
}

// Adds the time and one dash; the cue brings its own code and dash. line(0, "a-init4") gives
// "0-a-init4".
QString line(qint64 at, const QString &cue)
{
    return QString::number(at) + QLatin1Char('-') + cue;
}

// Keeps the order of the list, so one string comparison checks who is in it, in which order and
// how often. An empty list gives an empty string.
QString names(const QList<RecordEvent> &list)
{
    QStringList n;
    for (const RecordEvent &r : list)
        n << r.name;
    return n.join(QLatin1Char(','));
}

} // namespace

// The tests climb from one cue, to one line, to one shape record, to whole recordings, so the
// first failing test is usually the closest to the cause. Qt Test runs the private slots in this
// order and calls a slot ending in _data before the test of the same name to fill its table. The
// tests share no members; what they have in common is the time zone set in initTestCase.
class TestEventFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readCue_data();
    void readCue();
    void readLine_data();
    void readLine();
    void writers_data();
    void writers();
    void shapeRecord_data();
    void shapeRecord();
    void sampleClassWithAttendees();
    void sampleFromTheBeginning();
    void zeroPoint_data();
    void zeroPoint();
    void roomType_data();
    void roomType();
    void streamFields_data();
    void streamFields();
    void specialSettings_data();
    void specialSettings();
    void noPresenter_data();
    void noPresenter();
    void wholeTextAsLines_data();
    void wholeTextAsLines();
    void malformedLines_data();
    void malformedLines();
};

// Qt Test calls this once, ahead of the first test. With the zone at UTC+5:30, T + 1800000 is
// 09:30 UTC but 15:00 here, and T + 3600000 is 10:00 UTC but 15:30 here, so a parser that read the
// local clock would pick the wrong cue in zeroPoint and sampleFromTheBeginning.
void TestEventFile::initTestCase()
{
    // A zone half an hour off UTC: minute 30 of the class's clock is minute 0 here.
    qputenv("TZ", "Asia/Kolkata");
    // Makes the C library take up the changed TZ now; localtime_r, for one, is not required to
    // look at the variable again by itself.
    tzset();
}

// A cue is split at its first dash and the rest belongs to the payload, further dashes included.
// The rows put dashes in chat text, in front of a number and at the very end.
void TestEventFile::readCue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("payload");
    QTest::newRow("chat with dashes") << "c-<h1>amy 10:00:01</h1><h3>well - done - !</h3>"
                                      << "c"
                                      << "<h1>amy 10:00:01</h1><h3>well - done - !</h3>";
    QTest::newRow("negative x") << "s-a|1|-10|20|100|0|2|255|0|17"
                                << "s"
                                << "a|1|-10|20|100|0|2|255|0|17";
    // The first dash separates, the second is the minus sign: "m--3|4" is code m with payload
    // "-3|4". Splitting at each dash would lose the sign.
    QTest::newRow("mouse at negative x") << "m--3|4"
                                         << "m"
                                         << "-3|4";
    QTest::newRow("clear") << "l-"
                           << "l"
                           << "";
    QTest::newRow("no dash") << "n"
                             << "n"
                             << "";
}

void TestEventFile::readCue()
{
    QFETCH(QString, text);
    const RecordingEvent e = RecordingEvent::fromCue(text);
    QTEST(e.code, "code");
    QTEST(e.payload, "payload");
    // cueText() writes the dash even when the payload is empty. "l-" therefore comes back
    // unchanged, while "n", which had no dash, comes back as "n-".
    QCOMPARE(e.cueText(), text.contains(QLatin1Char('-')) ? text : text + QLatin1Char('-'));
}

// A line has two separating dashes: time before the first, code up to the second, payload after
// it. In "0-a-init4-5-1" the payload is "init4-5-1", which still has to be split by whoever reads
// the settings.
void TestEventFile::readLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("timeValid");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("payload");
    // The numbers are cast because QTest checks the streamed type against the column's type; a
    // plain 0 would be an int and not match the qint64 column.
    QTest::newRow("init") << "0-a-init4-5-1" << true << qint64(0) << "a"
                          << "init4-5-1";
    QTest::newRow("payload keeps its dashes") << "1767085200000-c-<h1>a</h1>|x-y-z" << true << T << "c"
                                              << "<h1>a</h1>|x-y-z";
    QTest::newRow("clear, empty payload") << "12-l-" << true << qint64(12) << "l"
                                          << "";
    QTest::newRow("two fields") << "7-r" << true << qint64(7) << "r"
                                << "";
    // An unreadable time does not discard the line: code and payload are still read, time is 0 and
    // timeValid is the one sign that this 0 is not a real time such as the one in the "init" row.
    QTest::newRow("no time") << "abc-r-amy|0" << false << qint64(0) << "r"
                             << "amy|0";
}

void TestEventFile::readLine()
{
    QFETCH(QString, line);
    const RecordingEvent e = RecordingEvent::fromLine(line);
    QTEST(e.timeValid, "timeValid");
    QTEST(e.time, "time");
    QTEST(e.code, "code");
    QTEST(e.payload, "payload");
}

// The writers run while the table is built, so writers() merely compares finished strings. The
// expected texts are written out by hand rather than composed, because recordings that already
// exist hold exactly these bytes.
void TestEventFile::writers_data()
{
    // The bytes the live writers put on the wire, as the classroom sent them before the writer
    // was shared.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("login")
        << RecordingEvent::login(QStringLiteral("amy~1"), QStringLiteral("0"), 20).cueText()
        << "r-amy~1|0|20";
    QTest::newRow("logout") << RecordingEvent::logout(QStringLiteral("tom~2"), QStringLiteral("1")).cueText()
                            << "o-tom~2|1";
    QTest::newRow("chat") << RecordingEvent::chat(QStringLiteral("<h1>a 10:00:00</h1><h3>x-y</h3>")).cueText()
                          << "c-<h1>a 10:00:00</h1><h3>x-y</h3>";
    QTest::newRow("page") << RecordingEvent::page(3).cueText() << "p-3";
    QTest::newRow("delete") << RecordingEvent::deleteShape(QStringLiteral("17")).cueText() << "d-17";
    QTest::newRow("clear") << RecordingEvent::clearShapes().cueText() << "l-";
    // Whole numbers are written without a decimal point and fractions with one: -3.5 and 4 become
    // "-3.5|4", and the separating dash in front makes "m--3.5|4".
    QTest::newRow("mouse") << RecordingEvent::mouse(-3.5, 4).cueText() << "m--3.5|4";
    QTest::newRow("pointer") << RecordingEvent::pointer(12, 0.25).cueText() << "x-12|0.25";
    QTest::newRow("clock") << RecordingEvent::clock(T).cueText() << "t-1767085200000";
    QTest::newRow("clap") << RecordingEvent::clapHands().cueText() << "h-1";
    // page() builds a cue, and the time is set afterwards by the caller. fileLine() puts that time
    // in front of what cueText() would give: "p-0" becomes "1767085200000-p-0".
    RecordingEvent stamped = RecordingEvent::page(0);
    stamped.time = T;
    QTest::newRow("file line") << stamped.fileLine() << "1767085200000-p-0";
}

void TestEventFile::writers()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
    // And read back by the replay as written.
    const RecordingEvent back = RecordingEvent::fromCue(expected);
    QCOMPARE(back.cueText(), expected);
}

// The second field of a record is the tool number and decides how the rest is read; the last field
// is the sID in the rows that are accepted. An empty kind means that read() must refuse the
// record.
void TestEventFile::shapeRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sID");
    QTest::addColumn<QString>("property"); // name=value of the field that matters
    QTest::newRow("line") << "a|1|10|20|100|0|2|255|0|17"
                          << "Line"
                          << "17"
                          << "color=255";
    QTest::newRow("triangle") << "u|4|1|2|3|4|1|2|3|0|21"
                              << "Triangle"
                              << "21"
                              << "type=0";
    // The text itself may hold bars, so the fields behind it have to be found from the right. A
    // text without a bar makes 14 fields and this one makes 15; reading the font at a fixed index
    // 8 would give "right ~ x" instead of Arial.
    QTest::newRow("text with a bar inside") << "a|7|5|5|50|20|0|left|right ~ x|Arial|12|true|false|false|18"
                                            << "Text"
                                            << "18"
                                            << "text=left|right ~ x";
    QTest::newRow("text font after the bar") << "a|7|5|5|50|20|0|a|b|Arial|12|true|false|true|19"
                                             << "Text"
                                             << "19"
                                             << "font=Arial";
    // The same rule for an address: src runs from index 8 up to the field before the sID, here two
    // fields joined again by their bar.
    QTest::newRow("image address with a bar") << "a|10|0|0|80|60|1|-1|http://h/p.png?a=1|b=2|30"
                                              << "Image"
                                              << "30"
                                              << "src=http://h/p.png?a=1|b=2";
    // Points are fields of the form "x,y" between the fixed fields and the sID, as many as the
    // stroke has. Here there are three, and shapeRecord checks their number and the last pair.
    QTest::newRow("freehand") << "a|6|0|0|9|9|2|0|1,2|3,4|5,6|44"
                              << "Freehand"
                              << "44"
                              << "lineSize=2";
    QTest::newRow("stamp") << "a|8|0|0|9|9|255|2|8"
                           << "Stamp"
                           << "8"
                           << "type=2";
    // Tool 5 is refused by read(), and getShapeSID answers "-1" for it instead of taking the last
    // field, 3.
    QTest::newRow("polygon") << "a|5|0|0|9|9||3"
                             << ""
                             << "-1"
                             << "";
}

void TestEventFile::shapeRecord()
{
    QFETCH(QString, record);
    QFETCH(QString, kind);
    QFETCH(QString, property);
    // Checked ahead of the early return, so a refused record has its sID tested as well. For
    // accepted records the check further down makes sure that read() finds the same sID as this
    // shortcut.
    QTEST(ShapeCueRecord::getShapeSID(record), "sID");
    const auto r = ShapeCueRecord::read(record);
    QCOMPARE(r.has_value(), !kind.isEmpty());
    if (!r)
        return;
    QCOMPARE(r->kind, kind);
    QTEST(r->sID, "sID");
    const QString name = property.section(QLatin1Char('='), 0, 0);
    // Takes all that follows the first "=", because a value can hold that sign itself: the image
    // row's src contains "a=1" and "b=2", and cutting at the second "=" would shorten the expected
    // address.
    QCOMPARE(r->property(name), property.section(QLatin1Char('='), 1));
    if (r->tool == 6) {
        QCOMPARE(r->points.size(), 3);
        QCOMPARE(r->points.at(2), qMakePair(QStringLiteral("5"), QStringLiteral("6")));
    }
    if (r->tool == 1)
        QCOMPARE(r->x, 10.0);
}

void TestEventFile::sampleClassWithAttendees()
{
    const QStringList lines = sampleLines("class-with-attendees.txt");
    // The count is taken after fileLines has split the text, so a change to the sample file that
    // adds or drops a line shows up here first and not as a puzzling difference further down.
    QCOMPARE(lines.size(), 19); // the empty line is no line
    const ParsedRecording rec = EventFileParser::processWBFile(lines, true);
    QVERIFY(rec.ok());
    QVERIFY(rec.recordingWithTimeCode);
    QCOMPARE(rec.roomType, 1);
    QVERIFY(!rec.isPlaybackWebcastSession);
    QCOMPARE(rec.presenterName(), QStringLiteral("teacher"));
    QCOMPARE(rec.presenterRecordEvent->publishName, QStringLiteral("teacher~T"));
    QCOMPARE(rec.presenterRecordEvent->streamFileFormatPrefix, QStringLiteral("pfx_"));
    QCOMPARE(rec.presenterRecordEvent->streamFileFormat, QStringLiteral(".flv"));
    // Bob came before the presenter: the zero point stays at the presenter's login.
    QCOMPARE(rec.playbackTimeBase, double(T));
    QCOMPARE(rec.startTimeGap, 0.0);
    QCOMPARE(names(rec.beforePlaybackStreamList), QStringLiteral("bob"));
    // Mind the units: entries of the list before the presenter keep the absolute time in
    // milliseconds, here T - 5000, while entries of the list after the presenter hold seconds from
    // the zero point, such as amy's 20.0 below.
    QCOMPARE(rec.beforePlaybackStreamList.first().time, double(T - 5000));
    QCOMPARE(rec.beforePlaybackStreamList.first().delayAdjustTime, -0.5);
    // Amy once although she logs in twice; staff get no stream.
    QCOMPARE(names(rec.afterPlaybackStreamList), QStringLiteral("amy,carol"));
    QCOMPARE(rec.afterPlaybackStreamList.at(0).time, 20.0);
    QCOMPARE(rec.afterPlaybackStreamList.at(0).volume, 0.5);
    QCOMPARE(rec.afterPlaybackStreamList.at(1).streamFileFormatPrefix, QStringLiteral("cam_"));
    QCOMPARE(rec.afterPlaybackStreamList.at(1).streamFileFormat, QStringLiteral(".mp4"));
    // First login and last logout stay absolute milliseconds as well. They span everybody, so
    // bob's login five seconds before the presenter is the first.
    QCOMPARE(rec.firstPlaybackLoginTime, double(T - 5000));
    QCOMPARE(rec.lastPlaybackLogoutTime, double(T + 300000));
    // The map keeps logins that the stream lists leave out, such as amy's second one and those of
    // staff; seeking needs them to know who was in the room.
    QCOMPARE(rec.list(QStringLiteral("r")).size(), 8);
    // Board cues by page, whole, the negative y kept.
    QCOMPARE(rec.list(QStringLiteral("p0")).size(), 2);
    // Shape cues are filed under "p" plus the page index and stored without their code letter,
    // while the page cues themselves are filed under "p".
    QCOMPARE(rec.list(QStringLiteral("p0")).first().publishName,
             QStringLiteral("a|1|10|-20|100|0|2|255|0|17"));
    QCOMPARE(rec.list(QStringLiteral("p1")).size(), 1);
    const RecordEvent &text = rec.list(QStringLiteral("p1")).first();
    QCOMPARE(text.publishName, QStringLiteral("a|7|5|5|50|20|0|a|b ~ c|Arial|12|true|false|false|18"));
    QCOMPARE(ShapeCueRecord::getShapeSID(text.publishName), QStringLiteral("18"));
    QCOMPARE(rec.list(QStringLiteral("p")).size(), 2);
    // Chat whole: its "-", "~" and "|" stay.
    QCOMPARE(rec.list(QStringLiteral("c")).first().publishName,
             QStringLiteral("<h1>teacher 09:00:21</h1>|hello - world ~ ok|tail"));
    QCOMPARE(rec.list(QStringLiteral("e")).size(), 2);
    // The stored poll keeps the "~1" behind the name; the dispatcher takes it off when the cue is
    // played.
    QCOMPARE(rec.list(QStringLiteral("e")).first().publishName, QStringLiteral("amy~1|3"));
    // Settings lines are used up while parsing and are not stored as events. Asking list() for a
    // code without events gives an empty list.
    QCOMPARE(rec.list(QStringLiteral("a")).size(), 0);
}

void TestEventFile::sampleFromTheBeginning()
{
    const ParsedRecording rec = EventFileParser::processWBFile(sampleLines("from-the-beginning.txt"), true);
    QVERIFY(rec.ok());
    QVERIFY(rec.playbackStartFromBeginning);
    QVERIFY(!rec.playbackStartWithAttendees);
    QVERIFY(rec.isPlaybackWebcastSession);
    QCOMPARE(rec.roomType, 2);
    // Minute 30 of the class's UTC clock, not of this device's zone.
    QCOMPARE(rec.playbackTimeBase, double(T + 1800000));
    // Seconds from the zero point, negative for what came earlier: the presenter logged in 5 s
    // before minute 30, and the first login of the file lies 10 s before it.
    QCOMPARE(rec.presenterRecordEvent->time, -5.0);
    QCOMPARE(rec.presenterRecordEvent->volume, 0.8);
    QVERIFY(rec.beforePlaybackStreamList.isEmpty());
    QVERIFY(rec.afterPlaybackStreamList.isEmpty());
    QCOMPARE(rec.list(QStringLiteral("r")).first().time, -10.0);
}

// The zero point is the file time that becomes position 0, and the gap is how many seconds it lies
// after the presenter's login. The rows go through the rules that choose it, first for room type 1
// and then for type 2, which plays from the beginning and has a gap of 0.
void TestEventFile::zeroPoint_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("withAttendees");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("gap");
    const QString teacher = QStringLiteral("r-teacher~T|1|1"), amy = QStringLiteral("r-amy~1|0|1");
    // The presenter comes at T and amy 20 s later, so position 0 is T + 20000 and the first 20 s
    // of the presenter's stream are skipped.
    QTest::newRow("first attendee is the zero point")
        << QStringList{line(T, teacher), line(T + 20000, amy)} << true << double(T + 20000) << 20.0;
    // The offset of the settings line is added to the attendee's login: 20 s + 5 s puts the zero
    // point at T + 25000, and the gap grows with it to 25.
    QTest::newRow("start offset moves it later")
        << QStringList{line(0, QStringLiteral("a-init4-5")), line(T, teacher), line(T + 20000, amy)} << true
        << double(T + 25000) << 25.0;
    QTest::newRow("presenter left before the attendee came")
        << QStringList{line(T, teacher), line(T + 10000, QStringLiteral("o-teacher~T|1")),
                       line(T + 20000, amy)}
        << true << double(T) << 0.0;
    QTest::newRow("without attendees")
        << QStringList{line(T, teacher), line(T + 20000, amy)} << false << double(T) << 0.0;
    const QString ftb = QStringLiteral("r-teacher~T|1|2");
    QTest::newRow("from the beginning: first login of anybody")
        << QStringList{line(T + 60000, amy), line(T + 90000, ftb)} << true << double(T + 60000) << 0.0;
    // What counts is the time of the line, not the payload: the cue says "1", but its line is
    // stamped 09:30 UTC. It comes ahead of the login at 09:31 and becomes the zero point.
    QTest::newRow("from the beginning: half hour clock cue before the logins")
        << QStringList{line(T + 1800000, QStringLiteral("t-1")), line(T + 1860000, ftb)} << true
        << double(T + 1800000) << 0.0;
    QTest::newRow("from the beginning: init4 at time 0 keeps the first login")
        << QStringList{line(0, QStringLiteral("a-init4")), line(T + 60000, ftb),
                       line(T + 1800000, QStringLiteral("t-1"))}
        << true << double(T + 60000) << 0.0;
    // 10:00 UTC is 15:30 in the zone set by initTestCase. Reading the local clock would take this
    // cue for a half hour, so the row expects the first login instead.
    QTest::newRow("from the beginning: minute 30 of the local zone only")
        << QStringList{line(T + 60000, ftb), line(T + 3600000, QStringLiteral("t-1"))} << true
        << double(T + 60000) << 0.0;
}

void TestEventFile::zeroPoint()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, withAttendees);
    const ParsedRecording rec = EventFileParser::processWBFile(lines, withAttendees);
    QVERIFY(rec.ok());
    QTEST(rec.playbackTimeBase, "base");
    QTEST(rec.startTimeGap, "gap");
    // Every event lies at (line time - zero point) / 1000.
    QFETCH(double, base);
    const RecordEvent &firstLogin = rec.list(QStringLiteral("r")).first();
    // With the first row's numbers: the first login is at T and the base at T + 20000, so the
    // stored time has to be -20.
    QCOMPARE(firstLogin.time, (rec.firstPlaybackLoginTime - base) / 1000);
}

// The first login whose role field is 1 fixes the room type, and later host logins do not change
// it. When that login has no third field the type is 1, even though the next line of the first row
// says 2.
void TestEventFile::roomType_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("roomType");
    QTest::addColumn<bool>("fromBeginning");
    QTest::newRow("first host login without a room type")
        << QStringList{line(T, QStringLiteral("r-teacher|1")), line(T + 1, QStringLiteral("r-teacher|1|2"))}
        << 1 << false;
    QTest::newRow("a chat line whose second field is 1 decides nothing")
        << QStringList{line(T, QStringLiteral("c-<h1>x</h1>|1|2")),
                       line(T + 1, QStringLiteral("r-teacher|1|8"))}
        << 8 << false;
    QTest::newRow("webcast 2 is from the beginning")
        << QStringList{line(T, QStringLiteral("r-teacher|1|2"))} << 2 << true;
    QTest::newRow("an attendee's room type decides nothing")
        << QStringList{line(T, QStringLiteral("r-amy|0|2")), line(T + 1, QStringLiteral("r-teacher|1|1"))}
        << 1 << false;
}

void TestEventFile::roomType()
{
    QFETCH(QStringList, lines);
    const ParsedRecording rec = EventFileParser::processWBFile(lines, true);
    QTEST(rec.roomType, "roomType");
    QTEST(rec.playbackStartFromBeginning, "fromBeginning");
}

// Behind name, role and room type come optional stream fields. A "2" announces a delay in seconds,
// with "!" in front for a negative one; another number is the volume; text is the prefix, followed
// by the format. Fields that are absent or unreadable leave delay 0, volume 1 and empty strings.
void TestEventFile::streamFields_data()
{
    QTest::addColumn<QString>("attendee");
    QTest::addColumn<double>("delay");
    QTest::addColumn<double>("volume");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("format");
    QTest::newRow("negative delay") << "r-amy|0|1|2|!0.5" << -0.5 << 1.0 << ""
                                    << "";
    QTest::newRow("delay") << "r-amy|0|1|2|1.25" << 1.25 << 1.0 << ""
                           << "";
    QTest::newRow("delay not a number") << "r-amy|0|1|2|!x" << 0.0 << 1.0 << ""
                                        << "";
    QTest::newRow("volume") << "r-amy|0|1|0.3" << 0.0 << 0.3 << ""
                            << "";
    QTest::newRow("prefix and format") << "r-amy|0|1|mp4:|.f4v" << 0.0 << 1.0 << "mp4:"
                                       << ".f4v";
    QTest::newRow("prefix alone") << "r-amy|0|1|mp4:" << 0.0 << 1.0 << "mp4:"
                                  << "";
}

void TestEventFile::streamFields()
{
    QFETCH(QString, attendee);
    // Once before the presenter, once after: both lists read the fields alike.
    for (const bool before : {true, false}) {
        QStringList lines{line(T, QStringLiteral("r-teacher|1|1"))};
        // The attendee goes in front of the presenter's line with an earlier time or behind it
        // with a later one, so file order and time order agree. Both lists are filled even though
        // attendees are switched off for the zero point.
        lines.insert(before ? 0 : 1, line(before ? T - 1000 : T + 1000, attendee));
        const ParsedRecording rec = EventFileParser::processWBFile(lines, false);
        const QList<RecordEvent> &list = before ? rec.beforePlaybackStreamList : rec.afterPlaybackStreamList;
        QCOMPARE(list.size(), 1);
        QTEST(list.first().delayAdjustTime, "delay");
        QTEST(list.first().volume, "volume");
        QTEST(list.first().streamFileFormatPrefix, "prefix");
        QTEST(list.first().streamFileFormat, "format");
    }
}

// The expected text has three groups: the settings of the "a" line, the board replay set by "q" 1
// and 3, and the jump set by "q" 2. Each row changes its own group and shows that the others keep
// their defaults, among them an interval of 15.
void TestEventFile::specialSettings_data()
{
    QTest::addColumn<QString>("cue");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a: init4, offset, length flag") << "a-init4-5-1"
                                                   << "tc 1 start 5 len 1 | 0 0 15 | 0 0 0 |";
    QTest::newRow("a: other tag") << "a-init3"
                                  << "tc 0 start 0 len 0 | 0 0 15 | 0 0 0 |";
    QTest::newRow("q 1") << "q-1-2.5-10"
                         << "tc 0 start 0 len 0 | 1 2.5 10 | 0 0 0 |";
    QTest::newRow("q 1 without fields") << "q-1"
                                        << "tc 0 start 0 len 0 | 1 0 15 | 0 0 0 |";
    QTest::newRow("q 2") << "q-2-120-600"
                         << "tc 0 start 0 len 0 | 0 0 15 | 1 120 600 |";
    // Kind 3 sets the list of cue codes and the interval but leaves the flag of kind 1 at 0. Both
    // kinds write to the same interval.
    QTest::newRow("q 3") << "q-3-ps-7"
                         << "tc 0 start 0 len 0 | 0 0 7 | 0 0 0 | only ps";
}

void TestEventFile::specialSettings()
{
    QFETCH(QString, cue);
    const ParsedRecording rec =
        EventFileParser::processWBFile({line(0, cue), line(T, QStringLiteral("r-teacher|1|1"))}, false);
    QString got = QStringLiteral("tc %1 start %2 len %3 | %4 %5 %6 | %7 %8 %9 |")
                      .arg(rec.recordingWithTimeCode)
                      .arg(rec.startTimeParam)
                      .arg(rec.recordLenParam)
                      .arg(rec.readLocalWBEventsFlag)
                      .arg(rec.readLocalWBEventAdjust)
                      .arg(rec.readLocalWBEventTimeInterval)
                      .arg(rec.movePlayHeadAfterTimeIntFlag)
                      .arg(rec.movePlayHeadAfterTimeStart)
                      .arg(rec.movePlayHeadAfterTime);
    // Added just when the flag is set, so the rows without "only" also prove that it stayed off.
    if (rec.readLocalWBEventsOnlyFlag)
        got += QStringLiteral(" only ") + rec.readLocalWBEventTypes;
    QTEST(got, "expected");
}

// A presenter is a login with role 1. The last row has the same two fields in a chat line, which
// must not be taken for one.
void TestEventFile::noPresenter_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("attendees only") << QStringList{line(T, QStringLiteral("r-amy|0|1"))};
    QTest::newRow("empty lines") << QStringList{QString(), QString()};
    QTest::newRow("host role in a chat line") << QStringList{line(T, QStringLiteral("c-x|1|1"))};
}

void TestEventFile::noPresenter()
{
    QFETCH(QStringList, lines);
    const ParsedRecording rec = EventFileParser::processWBFile(lines, true);
    QVERIFY(!rec.ok());
    QCOMPARE(rec.errorKey, QStringLiteral("lblPresenterRecordNotFound"));
    QVERIFY(!rec.presenterRecordEvent);
}

void TestEventFile::wholeTextAsLines_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("with attendees") << "class-with-attendees.txt";
    QTest::newRow("from the beginning") << "from-the-beginning.txt";
}

// processWBFileText and the path through fileLines have to agree, or a recording would play
// differently depending on how it was loaded. The raw text is needed here, so the file is read
// again instead of through sampleLines.
void TestEventFile::wholeTextAsLines()
{
    // The file's text read at once gives the timeline its lines give.
    QFETCH(QString, file);
    QFile f(QStringLiteral(LUMORA_SOURCE_DIR "/tests/playback/data/") + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const ParsedRecording a = EventFileParser::processWBFile(RecordingEvent::fileLines(text), true);
    const ParsedRecording b = EventFileParser::processWBFileText(text, true);
    QCOMPARE(b.playbackTimeBase, a.playbackTimeBase);
    QCOMPARE(b.startTimeGap, a.startTimeGap);
    QCOMPARE(b.presenterName(), a.presenterName());
    QCOMPARE(names(b.afterPlaybackStreamList), names(a.afterPlaybackStreamList));
    // The key count is compared first because the loop walks the keys of one side; an extra key on
    // the other side would go unnoticed.
    QCOMPARE(b.playbackMap.keys().size(), a.playbackMap.keys().size());
    for (auto it = a.playbackMap.cbegin(); it != a.playbackMap.cend(); ++it) {
        const QList<RecordEvent> &other = b.list(it.key());
        // QCOMPARE leaves the function when it fails, so the indexed access below runs on lists of
        // equal length.
        QCOMPARE(other.size(), it.value().size());
        for (int i = 0; i < other.size(); ++i) {
            QCOMPARE(other.at(i).publishName, it.value().at(i).publishName);
            QCOMPARE(other.at(i).time, it.value().at(i).time);
        }
    }
}

// These rows pin no particular result, just the promises checked in malformedLines.
void TestEventFile::malformedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("dashes only") << "-\r\n--\r\n---\r\n";
    QTest::newRow("no code") << "1--\r\n2-\r\n";
    QTest::newRow("bars only") << "5-r-|||\r\n6-o-|\r\n";
    QTest::newRow("empty settings") << "5-q-\r\n5-a-\r\n5-q-2--\r\n";
    // The first time has 23 digits and does not fit into 64 bits, the second is beyond the range
    // of a double, and the third is text that a double parser may read as not a number.
    QTest::newRow("huge and odd times") << "99999999999999999999999-r-x|1|1\r\n1e400-p-1\r\nnan-r-y|1|1\r\n";
    QTest::newRow("a bare line feed") << "5-r-t|1|1\n6-o-t|1\r\n\r\n\r\n";
}

void TestEventFile::malformedLines()
{
    // Whatever the file holds, the parser answers with a timeline or the missing presenter.
    QFETCH(QString, text);
    const ParsedRecording rec = EventFileParser::processWBFileText(text, true);
    // ok() and the stored presenter have to say the same, because callers read the presenter's
    // fields after asking ok().
    QCOMPARE(rec.ok(), rec.presenterRecordEvent.has_value());
    for (const auto &list : rec.playbackMap)
        for (const RecordEvent &e : list)
            QVERIFY(qIsFinite(e.time));
}

// Starts a QCoreApplication without a display. The .moc include below it is needed because a class
// with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestEventFile)
#include "tst_eventfile.moc"
