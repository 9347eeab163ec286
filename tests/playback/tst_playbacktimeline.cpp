// The timeline of an opened recording without a screen: duration, automatic start and jump,
// position slider and labels, page stints, the end, the cue dispatcher, and the room rebuilt at
// positions of small sample recordings.
#include "features/playback/core/CueDispatcher.h"
#include "features/playback/core/EventFileParser.h"
#include "features/playback/core/PlaybackTimeline.h"
#include "core/data/RecordingEvent.h"
#include "features/playback/core/SeekRebuild.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr qint64 T = 1767085200000; // 2025-12-30 09:00:00 UTC

// A file that cannot be opened gives a recording with nothing in it; rebuildStreams asks ok()
// before it relies on the presenter.
ParsedRecording sample(const char *name, bool withAttendees = true)
{
    QFile f(QStringLiteral(LUMORA_SOURCE_DIR "/tests/playback/data/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return EventFileParser::processWBFile(RecordingEvent::fileLines(QString::fromUtf8(f.readAll())),
                                          withAttendees);
}

QString line(qint64 at, const QString &cue)
{
    return QString::number(at) + QLatin1Char('-') + cue;
}

// Builds a recording from bare cues. A cue without "@" lies at its place in the list: the first at
// 1 s, the second at 2 s. "100@p-2" lies at 100 s. With attendees off the zero point is the
// presenter's login, so these seconds are also positions.
ParsedRecording parse(const QStringList &cues, bool withAttendees = false)
{
    // One cue a second from T, the presenter first.
    QStringList lines{line(T, QStringLiteral("r-teacher~T|1|1"))};
    // The place counts cues with "@" too: in {"0@q-1", "c-..."} the chat cue lies at 2 s, not at 1
    // s. Lines go to the parser in list order and are not sorted by time.
    for (int i = 0; i < cues.size(); ++i)
        lines << (cues.at(i).contains(QLatin1String("@"))
                      ? line(T + cues.at(i).section(QLatin1Char('@'), 0, 0).toLongLong() * 1000,
                             cues.at(i).section(QLatin1Char('@'), 1))
                      : line(T + 1000 * (i + 1), cues.at(i)));
    return EventFileParser::processWBFile(lines, withAttendees);
}

// Every signal of a dispatcher as one line.
struct DispatchLog
{
    QStringList lines;
    // The lambdas hold a pointer to this object and are connected without a context object, so the
    // log has to stay where it is for as long as the dispatcher emits. The tests create it right
    // after the dispatcher and do not copy it.
    explicit DispatchLog(CueDispatcher &d)
    {
        QObject::connect(&d, &CueDispatcher::loginCue,
                         [this](auto n, auto r) { lines << "login " + n + " " + r; });
        QObject::connect(&d, &CueDispatcher::logoutCue,
                         [this](auto n, auto r) { lines << "logout " + n + " " + r; });
        QObject::connect(&d, &CueDispatcher::streamCue,
                         [this](CueDispatcher::StreamAction a, const QString &n) {
                             // The action is logged as its number, so the expected texts depend on
                             // the order of the StreamAction values; a value inserted in the
                             // middle shifts them.
                             lines << QStringLiteral("stream %1 ").arg(int(a)) + n;
                         });
        QObject::connect(&d, &CueDispatcher::chatCue, [this](auto p) { lines << "chat " + p; });
        QObject::connect(&d, &CueDispatcher::mouseCue, [this](double x, double y) {
            lines << QStringLiteral("mouse %1 %2").arg(x).arg(y);
        });
        QObject::connect(&d, &CueDispatcher::pointerCue, [this](double x, double y) {
            lines << QStringLiteral("pointer %1 %2").arg(x).arg(y);
        });
        QObject::connect(&d, &CueDispatcher::shapeCue, [this](auto p) { lines << "shape " + p; });
        QObject::connect(&d, &CueDispatcher::deleteShapeCue, [this](auto p) { lines << "delete " + p; });
        QObject::connect(&d, &CueDispatcher::clearShapesCue,
                         [this](auto) { lines << QStringLiteral("clear"); });
        QObject::connect(&d, &CueDispatcher::pageCue, [this](auto p) { lines << "page " + p; });
        QObject::connect(&d, &CueDispatcher::clockCue, [this](auto p) { lines << "clock " + p; });
        QObject::connect(&d, &CueDispatcher::clapCue, [this](auto p) { lines << "clap " + p; });
        QObject::connect(&d, &CueDispatcher::pollCue,
                         [this](auto n, auto v) { lines << "poll " + n + " " + v; });
        // The first flag stands for the mouse mark and the second for the pointer mark. A cue that
        // hides both gives one entry, "hide mouse pointer", not two.
        QObject::connect(&d, &CueDispatcher::marksHidden, [this](bool m, bool p) {
            lines << QStringLiteral("hide%1%2").arg(m ? " mouse" : "", p ? " pointer" : "");
        });
    }
};

// Puts the flags of a rebuilt stream into one text. "seek1 10 base resume" is a time code seek to
// 10 s of the stream that the others are timed by, which then runs on. "align" marks a stream that
// waits to be aligned.
QString streamLine(const SeekStream *s)
{
    // stream() gives null for a place the recording has no stream for; the rows expect "none"
    // there.
    if (!s)
        return QStringLiteral("none");
    QString t = s->touched ? QString() : QStringLiteral("untouched ");
    if (s->isLogout)
        t += QStringLiteral("logout ");
    if (s->seek)
        t += (s->timeCodeSeek ? QStringLiteral("seek1 ") : QStringLiteral("seek ")) +
             RecordingEvent::number(s->seekTo) + QLatin1Char(' ');
    if (s->syncBase)
        t += QStringLiteral("base ");
    if (s->awaitsAlignment)
        t += QStringLiteral("align ");
    t += s->resume ? QStringLiteral("resume") : QStringLiteral("paused");
    return t;
}

QString users(const PlaybackState &s)
{
    QStringList n;
    for (const PlaybackParticipant &u : s.users)
        n << u.name;
    return n.join(QLatin1Char(','));
}

// Field 4 tells which state of a shape was kept, since the test cues differ in it, and the last
// field is the sID: "a|1|10|-20|100|0|2|255|0|17" gives "100#17". Counting the sID from the right
// also holds for texts with bars in them.
QString shapeIds(const PlaybackState &s)
{
    QStringList n;
    for (const RecordEvent &e : s.shapes)
        n << e.publishName.section(QLatin1Char('|'), 4, 4) + QLatin1Char('#') +
                 e.publishName.section(QLatin1Char('|'), -1);
    return n.join(QLatin1Char(','));
}

} // namespace

// Timeline tests come first, then the dispatcher, then rebuilding by SeekRebuild. A timeline is
// given its recording, then the stream length, then it plays; the order matters because the length
// starts the automatic start. Handlers that timers would call are called directly, so no test
// waits and no event loop has to run.
class TestPlaybackTimeline : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void duration_data();
    void duration();
    void positionLabel_data();
    void positionLabel();
    void timeText_data();
    void timeText();
    void slider_data();
    void slider();
    void automaticStartAndJump();
    void endOfRecording();
    void localReplaysRideOnThePosition();
    void newRecordingForgetsTheLast();
    void pageStints_data();
    void pageStints();
    void pagePicked();
    void pageCueIndex_data();
    void pageCueIndex();
    void dispatcher_data();
    void dispatcher();
    void storedEventsGoWhole();
    void rebuildStreams_data();
    void rebuildStreams();
    void rebuildRoom_data();
    void rebuildRoom();
    void rebuildShapes_data();
    void rebuildShapes();
    void rebuildChat_data();
    void rebuildChat();
    void localLoginReplay();
};

void TestPlaybackTimeline::duration_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("streamLength");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("playEnabled");
    const QString teacher = QStringLiteral("r-teacher|1|1");
    // Amy comes 20 s after the presenter, so the gap is 20 and 600 - 20 = 580 s remain, which is 9
    // min 40 s.
    QTest::newRow("stream length less the gap")
        << QStringList{line(T, teacher), line(T + 20000, QStringLiteral("r-amy|0|1"))} << 600.0 << 580.0
        << "00:09:40" << true;
    // The last field of the settings line asks for the length from the file: the last logout at T
    // + 500000 less the first login at T makes 500 s, and the stream's 900 s are not used.
    QTest::newRow("length from the file")
        << QStringList{line(0, QStringLiteral("a-init4-0-1")), line(T, teacher),
                       line(T + 500000, QStringLiteral("o-teacher|1"))}
        << 900.0 << 500.0 << "00:08:20" << true;
    // Here the file's own length would be -5 s, since the last logout lies before the first login.
    // A length that is not positive falls back to the stream's 900 s.
    QTest::newRow("file's logout before its login: the stream's length")
        << QStringList{line(0, QStringLiteral("a-init4-0-1")), line(T - 5000, QStringLiteral("o-x|0")),
                       line(T, teacher)}
        << 900.0 << 900.0 << "00:15:00" << true;
    QTest::newRow("no length") << QStringList{line(T, teacher)} << 0.0 << 0.0 << "00:00:00" << false;
}

void TestPlaybackTimeline::duration()
{
    QFETCH(QStringList, lines);
    QFETCH(double, streamLength);
    QFETCH(bool, playEnabled);
    PlaybackTimeline tl;
    tl.setRecording(EventFileParser::processWBFile(lines, true));
    // The spy is connected after setRecording, so it counts what the stream length sets off and
    // nothing from opening.
    QSignalSpy enabled(&tl, &PlaybackTimeline::playEnabled);
    // Lengths are reported per user name, and one for another name must leave the duration at 0.
    // Otherwise the length of some other stream could start playback.
    tl.getStreamLengthFromSrvr(QStringLiteral("someone else"), 1234);
    QCOMPARE(tl.playbackDuration, 0.0);
    tl.getStreamLengthFromSrvr(PlaybackTimeline::PLAYBACK_USER, streamLength);
    QTEST(tl.playbackDuration, "duration");
    QTEST(tl.playbackDurationAllPages, "duration");
    QTEST(tl.durationText, "text");
    QCOMPARE(tl.mainVideoTitle, QStringLiteral("teacher"));
    QVERIFY(tl.isPlaybackChatReady);
    QCOMPARE(enabled.size(), playEnabled ? 1 : 0);
    // Without a length there is nothing to play, so the automatic start has to stay off together
    // with the play button.
    QCOMPARE(tl.autoStartTimer().isActive(), playEnabled);
    QCOMPARE(tl.autoStartTimer().interval(), 3000);
}

// The slider runs from 0 to 10 whatever the duration: 7.5 s of 30 s is 2.5. A position past the
// end sets slider and label back to zero and reports false.
void TestPlaybackTimeline::positionLabel_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("fromStop");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<double>("slider");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stops");
    QTest::newRow("within") << 30.0 << 7.5 << false << true << 2.5 << "00:00:07" << 0;
    QTest::newRow("past the end stops") << 30.0 << 31.0 << false << false << 0.0 << "00:00:00" << 1;
    // The same overrun with fromStop set asks for no further stop; a stop that updates the label
    // would otherwise ask for itself again.
    QTest::newRow("past the end from the stop") << 30.0 << 31.0 << true << false << 0.0 << "00:00:00" << 0;
    QTest::newRow("a few milliseconds") << 30.0 << 0.003 << false << true << 0.001 << "00:00:00" << 0;
    // With a duration of 0 the slider stays at 0 instead of dividing by it, while the label still
    // shows the time.
    QTest::newRow("no duration: slider at 0") << 0.0 << 12.0 << false << true << 0.0 << "00:00:12" << 0;
}

void TestPlaybackTimeline::positionLabel()
{
    QFETCH(double, duration);
    QFETCH(double, position);
    QFETCH(bool, fromStop);
    QFETCH(bool, shown);
    QFETCH(double, slider);
    PlaybackTimeline tl;
    tl.setRecording(parse({}));
    // Set directly, so that no stream length is reported and the automatic start plays no part
    // here.
    tl.playbackDuration = duration;
    QSignalSpy stops(&tl, &PlaybackTimeline::stopWanted);
    QCOMPARE(tl.setPlaybackPositionLabel(position, fromStop), shown);
    QCOMPARE(qRound(tl.sliderValue() * 1000) / 1000.0, slider);
    QTEST(tl.positionText(), "text");
    // Cast because QTEST needs the type of the column, and the size of a spy is wider than int in
    // newer Qt.
    QTEST(int(stops.size()), "stops");
    // Past the end, the slider's next change is no seek.
    QCOMPARE(tl.skipPosChanged, !shown);
}

void TestPlaybackTimeline::timeText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // 3725.5 s is 1 h, 2 min and 5.5 s; the fraction is cut, not rounded.
    QTest::newRow("hours, minutes, seconds") << 3725.5 << "01:02:05";
    QTest::newRow("negative") << -4.0 << "00:00:00";
    QTest::newRow("100 hours shows two digits") << 360000.0 << "10:00:00";
    QTest::newRow("580 s") << 580.0 << "00:09:40";
}

void TestPlaybackTimeline::timeText()
{
    QFETCH(double, seconds);
    QTEST(PlaybackTimeline::createPlaybackTimeString(seconds), "text");
}

void TestPlaybackTimeline::slider_data()
{
    QTest::addColumn<int>("pageEntry");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("position");
    QTest::newRow("whole recording") << 0 << 5.0 << 290.0;
    // Page 3 (index 2) shows from 100 s to 199.5 s.
    QTest::newRow("page 3 chosen") << 3 << 5.0 << 100 + 99.5 / 2;
}

// A slider value is measured on the chosen page when there is one and on the whole recording
// otherwise, so the page has to be picked before the slider moves.
void TestPlaybackTimeline::slider()
{
    QFETCH(int, pageEntry);
    QFETCH(double, value);
    PlaybackTimeline tl;
    // Page index 2 is on screen from 100 s. It ends half a second before the next page cue at 200
    // s, which gives the 99.5 s that the second row works with.
    tl.setRecording(parse({QStringLiteral("p-0"), QStringLiteral("100@p-2"), QStringLiteral("200@p-1")}));
    tl.getStreamLengthFromSrvr(PlaybackTimeline::PLAYBACK_USER, 580);
    tl.setPlaybackByPageData(3, QStringLiteral("All"));
    const PlaybackTimeline::PageChoice choice = tl.playbackPageChanged(pageEntry);
    QVERIFY(choice.seekTo.has_value());
    QSignalSpy seeks(&tl, &PlaybackTimeline::seekWanted);
    // Started by hand so that the check below can show that a seek stops it; left running, it
    // could move the slider back while the stream is still seeking.
    tl.playHeadTimer().start();
    const auto position = tl.playbackPosChangeHandler(value);
    QVERIFY(position);
    QTEST(*position, "position");
    QCOMPARE(seeks.size(), 1);
    QVERIFY(!tl.playHeadTimer().isActive());
    // After the play head ran past the end, the slider's next change is no seek.
    tl.setPlaybackPositionLabel(10000);
    // Running past the end sets the slider to 0, and that change must not be taken for a seek by
    // the user. The skip holds for one change: the first call gives nothing, the second seeks
    // again.
    QVERIFY(!tl.playbackPosChangeHandler(value));
    QVERIFY(tl.playbackPosChangeHandler(value));
}

// "q-2-120-600" asks for a jump to 600 s once 120 s have gone by. The test walks through the
// start, the jump, a pause and a resume, calling the handlers in place of the timers.
void TestPlaybackTimeline::automaticStartAndJump()
{
    PlaybackTimeline tl;
    tl.setRecording(parse({QStringLiteral("0@q-2-120-600")}));
    QSignalSpy seeks(&tl, &PlaybackTimeline::seekWanted);
    QSignalSpy plays(&tl, &PlaybackTimeline::playWanted);
    tl.getStreamLengthFromSrvr(PlaybackTimeline::PLAYBACK_USER, 900);
    QVERIFY(tl.autoStartTimer().isActive());
    // Stopped and called by hand, as the timer would do after its 3 s.
    tl.autoStartTimer().stop();
    tl.autoPlaybackHandler();
    QVERIFY(!tl.autoStartPlayback);
    QCOMPARE(plays.size(), 1);
    QCOMPARE(plays.first().first().toBool(), true); // from the beginning state
    // The status names what the play button does next, not what is going on: VIDEO_PAUSE while
    // playing, VIDEO_RESUME while paused, and VIDEO_PLAY before the start and after the end.
    QCOMPARE(tl.playStatus(), PlaybackTimeline::VIDEO_PAUSE);
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.first().first().toDouble(), 3.0);
    QVERIFY(tl.jumpTimer().isActive());
    // The file gives seconds and the timer wants milliseconds: 120 becomes 120000. It fires once,
    // or playback would be thrown back to 600 s again and again.
    QCOMPARE(tl.jumpTimer().interval(), 120000);
    QVERIFY(tl.jumpTimer().isSingleShot());
    tl.movePlayHeadAfterTimeTimerHandler();
    QCOMPARE(seeks.size(), 2);
    QCOMPARE(seeks.last().first().toDouble(), 600.0);
    QVERIFY(!tl.jumpTimer().isActive());
    // The play button now pauses, then resumes.
    tl.playback();
    QCOMPARE(tl.playStatus(), PlaybackTimeline::VIDEO_RESUME);
    QVERIFY(!tl.playHeadTimer().isActive());
    tl.playback();
    QCOMPARE(tl.playStatus(), PlaybackTimeline::VIDEO_PAUSE);
    QVERIFY(tl.playHeadTimer().isActive());
    // The argument tells a first start (true) from going on after a pause (false).
    QCOMPARE(plays.last().first().toBool(), false);
}

void TestPlaybackTimeline::endOfRecording()
{
    PlaybackTimeline tl;
    double streamTime = 100;
    bool ended = false;
    // The timeline asks these two functions for the stream's time and for whether it has ended.
    // They capture the locals by reference, so the test moves the stream by assigning to them.
    tl.setHooks({[&] { return streamTime; }, [&] { return ended; }});
    tl.setRecording(parse({QStringLiteral("r-amy|0|1")}, true)); // zero point at amy: gap 1 s
    tl.getStreamLengthFromSrvr(PlaybackTimeline::PLAYBACK_USER, 601);
    tl.play();
    QSignalSpy shown(&tl, &PlaybackTimeline::positionShown);
    QSignalSpy done(&tl, &PlaybackTimeline::recordingEnded);
    tl.playHeadTick();
    // Stream time less the gap: 100 - 1 = 99 s, shown as 1 min 39 s.
    QCOMPARE(tl.positionText(), QStringLiteral("00:01:39"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(done.size(), 0);
    // 601 - 1 is 600 s, exactly the duration and not past it, so it is the ended flag that ends
    // the recording here.
    streamTime = 601;
    ended = true;
    tl.playHeadTick();
    QCOMPARE(done.size(), 1);
    QCOMPARE(tl.playStatus(), PlaybackTimeline::VIDEO_PLAY);
    // The events are dropped at the end, and that is why the play button below does nothing until
    // a recording is set again.
    QVERIFY(tl.recording().playbackMap.isEmpty());
    // Play does nothing until the recording is opened again.
    QSignalSpy plays(&tl, &PlaybackTimeline::playWanted);
    tl.playback();
    QCOMPARE(plays.size(), 0);
    QVERIFY(!tl.playHeadTimer().isActive());
}

void TestPlaybackTimeline::localReplaysRideOnThePosition()
{
    // A file that replays its board (adjustment 2 s, the default interval): every 15th shown
    // position replays the board at the position moved by the gap and the adjustment.
    PlaybackTimeline tl;
    tl.setRecording(parse({QStringLiteral("r-amy|0|1"), QStringLiteral("0@q-1-2"), QStringLiteral("5@p-1"),
                           QStringLiteral("6@s-a|2|0|0|40|40|1|0|-1|18")},
                          true)); // zero point at amy, 1 s after the presenter
    tl.getStreamLengthFromSrvr(PlaybackTimeline::PLAYBACK_USER, 100);
    QSignalSpy board(&tl, &PlaybackTimeline::localBoardReplayDue);
    QSignalSpy logins(&tl, &PlaybackTimeline::localLoginReplayDue);
    // The 15th update falls on p = 13 and the 30th on p = 28. The two calls left over are too few
    // for a third replay.
    for (int p = 1; p <= 30; ++p)
        tl.setPlaybackPositionLabel(p);
    QCOMPARE(logins.size(), 0); // not from the beginning
    QCOMPARE(board.size(), 2);
    // Two label updates already went by (the recording set, the length): 13 + 15 more.
    const double q = board.first().first().toDouble();
    QCOMPARE(q, 13 + 1 - 2.0);
    // Position 13 plus the gap of 1 less the adjustment of 2 asks for the board at 12 s. From the
    // zero point the page cue lies at 4 s and the shape at 5 s, so both are on it.
    const SeekRebuild::BoardState at = SeekRebuild::boardAt(tl.recording(), q);
    QCOMPARE(at.page, QStringLiteral("1"));
    QCOMPARE(at.shapes.size(), 1);
    QCOMPARE(board.last().first().toDouble(), 28 + 1 - 2.0);
}

// Fills as much state as it can first (length, page list, a chosen page, a pending jump), then
// sets another recording and checks that none of it is left. New state in the timeline belongs in
// both halves of this test.
void TestPlaybackTimeline::newRecordingForgetsTheLast()
{
    PlaybackTimeline tl;
    tl.setRecording(parse({QStringLiteral("p-0"), QStringLiteral("p-1"), QStringLiteral("0@q-2-5-9")}));
    tl.getStreamLengthFromSrvr(PlaybackTimeline::PLAYBACK_USER, 100);
    tl.setPlaybackByPageData(2, QStringLiteral("All"));
    tl.playbackPageChanged(2);
    tl.autoPlaybackHandler();
    QVERIFY(tl.jumpTimer().isActive());
    tl.setRecording(EventFileParser::processWBFile({line(T, QStringLiteral("r-other|1|1"))}, false));
    QCOMPARE(tl.playbackDuration, 0.0);
    QCOMPARE(tl.durationText, QStringLiteral("00:00:00"));
    QVERIFY(tl.playbackPageMap().isEmpty());
    QVERIFY(tl.playbackPageNumArr().isEmpty());
    QVERIFY(!tl.curPlaybackPageEvt());
    // A jump left pending would throw the new recording to a position of the old one.
    QVERIFY(!tl.jumpTimer().isActive());
    // The automatic start has to wait for the new recording's own length; the old timer would
    // start it while its duration is still 0.
    QVERIFY(!tl.autoStartTimer().isActive());
    QVERIFY(tl.autoStartPlayback);
    QCOMPARE(tl.playStatus(), PlaybackTimeline::VIDEO_PLAY);
    QCOMPARE(tl.recording().presenterName(), QStringLiteral("other"));
    QVERIFY(!tl.recording().movePlayHeadAfterTimeIntFlag);
}

// A stint is one stretch of time a page is on screen, written as page:start-end. It ends half a
// second before the next page cue, and an end of -1 means until the end of the recording, so
// "1:30--1" is page index 1 from 30 s on.
void TestPlaybackTimeline::pageStints_data()
{
    QTest::addColumn<QStringList>("cues");
    QTest::addColumn<int>("slides");
    QTest::addColumn<QString>("stints");
    QTest::addColumn<QString>("combo");
    QTest::newRow("a run of the same page starts at its last cue")
        << QStringList{QStringLiteral("10@p-0"), QStringLiteral("20@p-0"), QStringLiteral("30@p-1")} << 2
        << "0:20-29.5 1:30--1"
        << "All,1,2";
    QTest::newRow("one slide, no further page") << QStringList{QStringLiteral("5@p-0")} << 1 << "0:5--1"
                                                << "All";
    // A page cue can point past the slides that are known. The list then grows to reach it: 10
    // slides and index 12 give entries up to 13, since entries count from 1.
    QTest::newRow("a cue past the slides")
        << QStringList{QStringLiteral("5@p-0"), QStringLiteral("9@p-12")} << 10 << "0:5-8.5 12:9--1"
        << "All,1,2,3,4,5,6,7,8,9,10,11,12,13";
    // Amy at 1 s is the zero point, so the cue at 0 s lies at -1 and is dropped, and the one at 8
    // s starts at 7. The dropped cue for index 3 does not lengthen the list either.
    QTest::newRow("cues before the zero point are left out")
        << QStringList{QStringLiteral("r-amy|0|1"), QStringLiteral("0@p-3"), QStringLiteral("8@p-1")} << 2
        << "1:7--1"
        << "All,1,2";
}

void TestPlaybackTimeline::pageStints()
{
    QFETCH(QStringList, cues);
    QFETCH(int, slides);
    PlaybackTimeline tl;
    // The first row's attendee moves the zero point to 1 s after the presenter.
    tl.setRecording(parse(cues, true));
    tl.setPlaybackByPageData(slides, QStringLiteral("All"));
    QStringList stints;
    QStringList pages = tl.playbackPageMap().keys();
    // Page keys are texts, and sorted as texts "12" would come before "5"; the stints are listed
    // by number.
    std::sort(pages.begin(), pages.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    for (const QString &page : pages)
        for (const PagePlaybackEvent &p : tl.playbackPageMap().value(page))
            stints << page + QLatin1Char(':') + RecordingEvent::number(p.startTime) + QLatin1Char('-') +
                          RecordingEvent::number(p.endTime);
    QTEST(stints.join(QLatin1Char(' ')), "stints");
    QTEST(tl.playbackPageNumArr().join(QLatin1Char(',')), "combo");
}

void TestPlaybackTimeline::pagePicked()
{
    PlaybackTimeline tl;
    tl.setRecording(parse({QStringLiteral("10@p-0"), QStringLiteral("40@p-1"), QStringLiteral("90@p-2")}));
    tl.getStreamLengthFromSrvr(PlaybackTimeline::PLAYBACK_USER, 300);
    tl.setPlaybackByPageData(4, QStringLiteral("All"));
    QSignalSpy stops(&tl, &PlaybackTimeline::stopWanted);
    // Page 1 runs from 0 until the second page first shows.
    auto c = tl.playbackPageChanged(1);
    QCOMPARE(stops.size(), 1);
    // value_or(-1) turns a missing seek into a failed comparison instead of reading an empty
    // optional.
    QCOMPARE(c.seekTo.value_or(-1), 0.0);
    QVERIFY(c.clearShapes);
    QCOMPARE(tl.playbackDuration, 40.0);
    QVERIFY(!tl.curPlaybackPageEvt());
    // Page 2: its first stint.
    c = tl.playbackPageChanged(2);
    QCOMPARE(c.seekTo.value_or(-1), 40.0);
    // From 40 s to half a second before the cue at 90 s: 49.5 s, with the fraction cut in the
    // label.
    QCOMPARE(tl.playbackDuration, 49.5);
    QCOMPARE(tl.durationText, QStringLiteral("00:00:49"));
    // The page on screen at the end lasts to the end.
    c = tl.playbackPageChanged(3);
    QCOMPARE(c.seekTo.value_or(-1), 90.0);
    // An open end is filled from the duration of the whole recording: 300 - 90 = 210 s.
    QCOMPARE(tl.playbackDuration, 210.0);
    tl.setPlaybackPositionLabel(195);
    // With a page chosen, positions still count from the start of the recording, while slider and
    // label count from the start of the page: 195 - 90 = 105 s, half of 210 s.
    QCOMPARE(tl.sliderValue(), 5.0);
    QCOMPARE(tl.positionText(), QStringLiteral("00:01:45"));
    // A page never shown is only shown.
    c = tl.playbackPageChanged(4);
    QVERIFY(!c.seekTo);
    QCOMPARE(c.showPage, QStringLiteral("3"));
    // All: the whole recording again.
    c = tl.playbackPageChanged(0);
    QCOMPARE(c.seekTo.value_or(-1), 0.0);
    QCOMPARE(tl.playbackDuration, 300.0);
}

// Page cues count from 0, so with 3 pages the indexes 0 to 2 are accepted and 3 is refused. An
// empty text is refused, whereas a text that is no number counts as page 0.
void TestPlaybackTimeline::pageCueIndex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("page"); // -1: refused
    QTest::newRow("last page") << "2" << 3 << 2;
    QTest::newRow("the count is one too many") << "3" << 3 << -1;
    QTest::newRow("past the count") << "7" << 3 << -1;
    QTest::newRow("empty") << "" << 3 << -1;
    QTest::newRow("not a number reads as 0") << "x" << 3 << 0;
    QTest::newRow("a fraction is cut") << "1.7" << 3 << 1;
}

void TestPlaybackTimeline::pageCueIndex()
{
    QFETCH(QString, text);
    QFETCH(int, pageCount);
    QTEST(PlaybackTimeline::pageCueIndex(text, pageCount).value_or(-1), "page");
}

// The expected text lists the signals in the order they are sent, joined by ";". The order is part
// of the contract: marks are hidden before the shape, page or mouse position that replaces them,
// and a login is reported before its stream is acted on.
void TestPlaybackTimeline::dispatcher_data()
{
    QTest::addColumn<QString>("cue");
    QTest::addColumn<bool>("fromStream");
    QTest::addColumn<bool>("fromBeginning");
    QTest::addColumn<QString>("expected");
    QTest::newRow("chat with dashes, whole")
        << "c-<h1>a</h1><h3>x - y - z</h3>" << true << false << "chat <h1>a</h1><h3>x - y - z</h3>";
    // The "~1" suffix is cut from the name in both signals.
    QTest::newRow("attendee login") << "r-amy~1|0|1" << true << false << "login amy 0;stream 1 amy";
    QTest::newRow("attendee login from the beginning")
        << "r-amy~1|0|2" << true << true << "login amy 0;stream 0 amy";
    // The presenter's login acts on a stream just in recordings from the beginning, as the next
    // row shows. An attendee's login does so in both modes, with a different action.
    QTest::newRow("presenter login") << "r-teacher~T|1|1" << true << false << "login teacher 1";
    QTest::newRow("presenter login from the beginning")
        << "r-teacher~T|1|2" << true << true << "login teacher 1;stream 2 teacher";
    // A name of blanks is replaced, so user list and stream get the same "N/A" instead of an empty
    // name.
    QTest::newRow("blank name") << "r- |0" << true << false << "login N/A 0;stream 1 N/A";
    QTest::newRow("presenter logout from the beginning")
        << "o-teacher|1" << true << true << "logout teacher 1;stream 3 teacher";
    QTest::newRow("attendee logout from the beginning")
        << "o-amy|0" << true << true << "logout amy 0;stream 4 amy";
    QTest::newRow("logout") << "o-amy|0" << true << false << "logout amy 0;stream 5 amy";
    QTest::newRow("mouse at negative x") << "m--5|7" << true << false << "hide pointer;mouse -5 7";
    QTest::newRow("pointer") << "x-5|7" << true << false << "hide mouse;pointer 5 7";
    QTest::newRow("shape") << "s-a|1|-10|20|100|0|2|255|0|17" << true << false
                           << "hide mouse pointer;shape a|1|-10|20|100|0|2|255|0|17";
    QTest::newRow("delete") << "d-17" << true << false << "delete 17";
    QTest::newRow("clear") << "l-" << true << false << "hide mouse pointer;clear";
    QTest::newRow("page") << "p-2" << true << false << "hide mouse pointer;page 2";
    QTest::newRow("clock") << "t-1767085200000" << true << false << "clock 1767085200000";
    QTest::newRow("clap") << "h-1" << true << false << "clap 1";
    QTest::newRow("poll of a name with its suffix") << "e-amy~1|3" << false << false << "poll amy 3";
    QTest::newRow("nav tab") << "n-1" << true << false << "";
    // Unknown codes pass without a signal, so a recording with a cue this player does not know
    // still plays on.
    QTest::newRow("unknown code") << "y-1" << true << false << "";
    // A "q" kind 3 file drops the stream's page and shape cues; stored ones still play.
    QTest::newRow("page from the stream, board from the file") << "p-2" << true << false << "<dropped>";
    QTest::newRow("stored page, board from the file")
        << "p-2" << false << false << "hide mouse pointer;page 2";
}

void TestPlaybackTimeline::dispatcher()
{
    QFETCH(QString, cue);
    QFETCH(bool, fromStream);
    QFETCH(bool, fromBeginning);
    QFETCH(QString, expected);
    CueDispatcher d;
    // The name of the row switches the mode on: rows with "board from the file" in it run as a "q"
    // kind 3 recording. Renaming such a row changes what it tests.
    const bool fileOnly = QByteArray(QTest::currentDataTag()).contains("board from the file");
    // "ps" names the codes p and s. It is handed over for each row but has no effect while
    // fileOnly is false, which the plain "page" and "shape" rows show.
    d.setRecording(fromBeginning, fileOnly, QStringLiteral("ps"));
    DispatchLog log(d);
    d.playbackCuePointEventString(cue, fromStream);
    // "<dropped>" in the table stands for no signal at all, so it is compared as an empty text.
    QCOMPARE(log.lines.join(QLatin1Char(';')), expected == QLatin1String("<dropped>") ? QString() : expected);
}

void TestPlaybackTimeline::storedEventsGoWhole()
{
    // Stored events reach the dispatcher with their whole text: a "~" in a text shape or a
    // poll's name suffix cuts nothing.
    const ParsedRecording rec = sample("class-with-attendees.txt");
    CueDispatcher d;
    DispatchLog log(d);
    d.playbackCuePointEvent(rec.list(QStringLiteral("p1")).first());
    d.playbackCuePointEvent(rec.list(QStringLiteral("e")).first());
    QCOMPARE(log.lines,
             (QStringList{QStringLiteral("hide mouse pointer"),
                          QStringLiteral("shape a|7|5|5|50|20|0|a|b ~ c|Arial|12|true|false|false|18"),
                          QStringLiteral("poll amy 3")}));
}

void TestPlaybackTimeline::rebuildStreams_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("presenter");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("amy");
    QTest::addColumn<QString>("carol");
    // Whether the streams may run on at once. It is false in the sample that has other streams to
    // align, and true in the one from the beginning.
    QTest::addColumn<bool>("resumeNow");
    // Presenter at 0, bob before it at -5 s, amy at 20 s (out 120 s, in 180 s), carol at 200 s.
    QTest::newRow("before amy came") << "class-with-attendees.txt" << 10.0 << "seek1 10 base resume"
                                     << "seek 15 align resume"
                                     << "untouched paused"
                                     << "untouched paused" << false;
    QTest::newRow("amy away") << "class-with-attendees.txt" << 150.0 << "seek1 150 base resume"
                              << "seek 155 align resume"
                              << "logout paused"
                              << "untouched paused" << false;
    // Amy's stream did not grow while she was away: 200 s less her login at 20 s less the 60 s
    // away is 120 s. Carol logs in at exactly 200 s and is already counted, with a seek to 0.
    QTest::newRow("amy back: less her 60 s away")
        << "class-with-attendees.txt" << 200.0 << "seek1 200 base resume"
        << "seek 205 align resume"
        << "seek 120 align resume"
        << "seek 0 align resume" << false;
    // From the beginning: the presenter at -5 s, away from 100 s to 200 s.
    QTest::newRow("from the beginning, presenter there")
        << "from-the-beginning.txt" << 50.0 << "seek1 55 base resume"
        << "none"
        << "none"
        << "none" << true;
    QTest::newRow("from the beginning, presenter away")
        << "from-the-beginning.txt" << 150.0 << "logout paused"
        << "none"
        << "none"
        << "none" << true;
    // 250 + 5 - 100 = 155: time since the login less the absence, as for amy above.
    QTest::newRow("from the beginning, presenter back")
        << "from-the-beginning.txt" << 250.0 << "seek1 155 base resume"
        << "none"
        << "none"
        << "none" << true;
}

void TestPlaybackTimeline::rebuildStreams()
{
    QFETCH(QString, file);
    QFETCH(double, position);
    const ParsedRecording rec = sample(file.toLatin1().constData());
    QVERIFY(rec.ok());
    const PlaybackState s = SeekRebuild::stateAt(rec, position);
    // The second argument is the place in the parser's list of that kind, in login order, so After
    // 0 is amy and After 1 is carol.
    QTEST(streamLine(s.stream(SeekStream::Presenter, 0)), "presenter");
    QTEST(streamLine(s.stream(SeekStream::Before, 0)), "before");
    QTEST(streamLine(s.stream(SeekStream::After, 0)), "amy");
    QTEST(streamLine(s.stream(SeekStream::After, 1)), "carol");
    QTEST(s.resumeNow, "resumeNow");
    // The time code starts anew when a presenter who is away comes back, and that matters just in
    // recordings from the beginning. The presenter's stream is read without a null check here,
    // which the ok() check above allows.
    QCOMPARE(s.presenterTimeCodeReset,
             s.stream(SeekStream::Presenter, 0)->isLogout && rec.playbackStartFromBeginning);
    QCOMPARE(s.clockTime, rec.playbackTimeBase + position * 1000 + rec.startTimeGap);
}

void TestPlaybackTimeline::rebuildRoom_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("users");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("polls");
    QTest::newRow("start") << 3.0 << "bob,teacher"
                           << "0"
                           << "";
    // Staff log in as well but are left out of the list; amy has logged out at 120 s and returns
    // at 180 s.
    QTest::newRow("amy away, staff never listed") << 150.0 << "bob,teacher"
                                                  << "0"
                                                  << "";
    QTest::newRow("everyone") << 200.0 << "bob,teacher,amy,carol"
                              << "0"
                              << "";
    // The page is an index from 0, so "1" is the second page. Poll entries keep the name with its
    // suffix, as they are stored.
    QTest::newRow("second page, a poll") << 215.0 << "bob,teacher,amy,carol"
                                         << "1"
                                         << "amy~1|3";
    // Both votes are handed on in file order, and the last wins when they are applied one after
    // the other. Sorting this list would change the result.
    QTest::newRow("the last poll wins") << 250.0 << "bob,teacher,amy,carol"
                                        << "1"
                                        << "amy~1|3,amy~1|5";
    QTest::newRow("the presenter gone") << 300.0 << "bob,amy,carol"
                                        << "1"
                                        << "amy~1|3,amy~1|5";
}

void TestPlaybackTimeline::rebuildRoom()
{
    QFETCH(double, position);
    const PlaybackState s = SeekRebuild::stateAt(sample("class-with-attendees.txt"), position);
    QTEST(users(s), "users");
    QTEST(s.page, "page");
    QStringList polls;
    for (const RecordEvent &e : s.polls)
        polls << e.publishName;
    QTEST(polls.join(QLatin1Char(',')), "polls");
}

// Cues lie one second apart from 1 s on. A shape is known by its sID: a "u" cue replaces the state
// kept for it, "d" removes it, and "l" removes what was drawn until then.
void TestPlaybackTimeline::rebuildShapes_data()
{
    QTest::addColumn<QStringList>("cues");
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("shapes"); // width#sID in drawing order
    const QString a = QStringLiteral("s-a|1|10|-20|100|0|2|255|0|17");
    const QString u1 = QStringLiteral("s-u|1|10|-20|150|0|2|255|0|17");
    const QString u2 = QStringLiteral("s-u|1|10|-20|200|0|2|255|0|17");
    const QString b = QStringLiteral("s-a|2|0|0|40|40|1|0|-1|18");
    QTest::newRow("latest state once") << QStringList{a, u1, u2} << 10.0 << "200#17";
    // The cue at exactly 2 s counts and the one at 3 s does not yet, so the width is 150.
    QTest::newRow("as of an earlier position") << QStringList{a, u1, u2} << 2.0 << "150#17";
    QTest::newRow("drawn, changed twice, deleted")
        << QStringList{a, u1, u2, QStringLiteral("d-17"), b} << 10.0 << "40#18";
    QTest::newRow("before the last clear: gone") << QStringList{a, b, QStringLiteral("l-")} << 10.0 << "";
    // A "u" cue carries the full record, so a change that arrives after the clear brings the shape
    // back by itself; two such changes still give one shape.
    QTest::newRow("changed after a clear: drawn once")
        << QStringList{a, b, QStringLiteral("l-"), u1, u2} << 10.0 << "200#17";
    // A changed shape moves to the end of the drawing order: 17 was drawn first but lies above 18
    // after its change.
    QTest::newRow("drawing order of the last changes") << QStringList{a, b, u1} << 10.0 << "40#18,150#17";
    QTest::newRow("only the current page") << QStringList{a, QStringLiteral("p-1"), b} << 10.0 << "40#18";
    // The delete cue finds the shape by the last field of its record. Counting from the left would
    // take part of the text for the sID and leave the shape on the board.
    QTest::newRow("a text whose text holds a bar, then deleted")
        << QStringList{QStringLiteral("s-a|7|5|5|50|20|0|x|y|Arial|12|true|false|false|19"),
                       QStringLiteral("d-19")}
        << 10.0 << "";
}

void TestPlaybackTimeline::rebuildShapes()
{
    QFETCH(QStringList, cues);
    QFETCH(double, position);
    const PlaybackState s = SeekRebuild::stateAt(parse(cues), position);
    QTEST(shapeIds(s), "shapes");
}

// A stored chat cue is a head and a message with a bar between them. It is split at the first bar,
// so later bars, dashes and "~" stay in the message.
void TestPlaybackTimeline::rebuildChat_data()
{
    QTest::addColumn<QStringList>("cues");
    QTest::addColumn<QString>("lines");
    QTest::newRow("to everyone, whole")
        << QStringList{QStringLiteral("c-<h1>teacher 09:00:01</h1>|a - b ~ c|d")}
        << "<h1>teacher 09:00:01</h1><h3>a - b ~ c|d</h3>";
    // Lines are judged by the name in their head: one with " to " in it was private, and the
    // prefixes IT_ and CS_ mark staff. Of the four lines just bob's is written back.
    QTest::newRow("private and staff lines are not written back")
        << QStringList{QStringLiteral("c-<h1>amy to teacher 09:00:01</h1>|psst"),
                       QStringLiteral("c-<h1>IT_x 09:00:02</h1>|it"),
                       QStringLiteral("c-<h1>CS_y 09:00:03</h1>|cs"),
                       QStringLiteral("c-<h1>bob 09:00:04</h1>|hi")}
        << "<h1>bob 09:00:04</h1><h3>hi</h3>";
    // Without a bar there is no message, and the line is skipped instead of shown empty.
    QTest::newRow("no message part") << QStringList{QStringLiteral("c-<h1>bob 09:00:04</h1>")} << "";
    QTest::newRow("a file that replays its board stores chat as a line")
        << QStringList{QStringLiteral("0@q-1"), QStringLiteral("c-<h1>bob 09:00:04</h1>|hi - there"),
                       QStringLiteral("c-<h1>bob to amy 09:00:05</h1>|no")}
        << "<h1>bob 09:00:04</h1><h3>hi - there</h3>";
}

void TestPlaybackTimeline::rebuildChat()
{
    QFETCH(QStringList, cues);
    // Position 100 lies behind the cues of each row, so whatever is not in the result was left out
    // by a rule and not by its time.
    const PlaybackState s = SeekRebuild::stateAt(parse(cues), 100);
    QTEST(s.chatLines.join(QLatin1Char(';')), "lines");
}

void TestPlaybackTimeline::localLoginReplay()
{
    // From the beginning: the presenter leaves at 100 s and comes back at 200 s.
    const ParsedRecording rec = sample("from-the-beginning.txt");
    // Remembers which logins and logouts have been replayed. The caller keeps it between calls,
    // because the timeline asks again and again while the position moves on.
    QSet<int> replayed;
    QCOMPARE(SeekRebuild::localLoginCues(rec, 50, 0, replayed), QStringList());
    // The call gives the cues between its two positions: the logout at 100 s lies between 50 and
    // 150. The call above has an empty range, since 0 lies before 50.
    QCOMPARE(SeekRebuild::localLoginCues(rec, 50, 150, replayed), QStringList{QStringLiteral("o-teacher|1")});
    // The range from 50 to 210 holds the logout too, but it is already in the set, so just the
    // login at 200 s is returned. The next call, to 220 s, finds nothing new.
    QCOMPARE(SeekRebuild::localLoginCues(rec, 50, 210, replayed), QStringList{QStringLiteral("r-teacher|1")});
    QCOMPARE(SeekRebuild::localLoginCues(rec, 50, 220, replayed), QStringList());
    // Through the dispatcher they drive the presenter's stream.
    CueDispatcher d;
    d.setRecording(true, false, QString());
    DispatchLog log(d);
    // Cleared because the login would otherwise count as replayed. The range now starts at 150 s,
    // behind the logout, so the login is the one cue left.
    replayed.clear();
    for (const QString &cue : SeekRebuild::localLoginCues(rec, 150, 210, replayed))
        d.playbackCuePointEventString(cue);
    QCOMPARE(log.lines, QStringList({QStringLiteral("login teacher 1"), QStringLiteral("stream 2 teacher")}));
}

QTEST_GUILESS_MAIN(TestPlaybackTimeline)
#include "tst_playbacktimeline.moc"
