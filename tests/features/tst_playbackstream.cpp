// The recorded streams' rules without a server: buffers by status, the cue relay from the sync
// base only, the alignment after a seek, the drift check, and where the recorded users' streams
// stand on the timeline.
#include "core/KavantConstants.h"
#include "features/playback/PlaybackNetStream.h"
#include "features/playback/RecordedStreams.h"
#include "features/playback/TimeCodeSync.h"
#include "rtmp/AmfValue.h"

#include <QSignalSpy>
#include <QTest>

using K = KavantConstants;

// The streams are built with a null second argument, so status codes and time codes are fed in by
// hand through onStatusCode() and onTimeCodeEvent(), and the tests read back public fields and
// signals. Streams of one test share one PlaybackSyncState: what the sync base writes there is
// what the attendee's stream is measured against.
class TestPlaybackStream : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a row starts
    // from reset settings whatever the one before it did.
    void init() { K::resetSettings(); }
    void buffersByStatus_data();
    void buffersByStatus();
    void cuesFromTheSyncBaseOnly_data();
    void cuesFromTheSyncBaseOnly();
    void alignmentAfterSeek_data();
    void alignmentAfterSeek();
    void driftCheck_data();
    void driftCheck();
    void timelinePositions();
    void streamNames_data();
    void streamNames();
};

// Each status arrives when the buffer already stands at 30 from an earlier Full. The "buffer"
// column is therefore the value after both codes, and 30 in the last row means the code left it
// untouched. "shown" says whether bufferChanged is expected for the second code.
void TestPlaybackStream::buffersByStatus_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("buffer");
    QTest::addColumn<bool>("shown");
    // A repeated Full still announces itself, although the buffer is 30 before and after.
    QTest::newRow("full") << "NetStream.Buffer.Full" << 30.0 << true;
    QTest::newRow("empty") << "NetStream.Buffer.Empty" << 1.0 << false;
    QTest::newRow("start") << "NetStream.Play.Start" << 1.0 << false;
    QTest::newRow("low bandwidth") << "NetStream.Play.InsufficientBW" << 2.0 << true;
    QTest::newRow("not found changes nothing") << "NetStream.Play.StreamNotFound" << 30.0 << false;
}

void TestPlaybackStream::buffersByStatus()
{
    QFETCH(QString, code);
    QFETCH(double, buffer);
    QFETCH(bool, shown);
    PlaybackSyncState sync;
    PlaybackNetStream s(QStringLiteral("Ann"), nullptr, sync);
    // A new stream starts with the small buffer of 1 second. Without this check the rows that
    // expect 1.0 could not be told from a stream that had never been raised to 30.
    QCOMPARE(s.bufferTime(), 1.0);
    s.onStatusCode(QStringLiteral("NetStream.Buffer.Full"));
    // The spy is attached after the first Full on purpose: that code's own signal must not be
    // counted, or the expected counts of 0 and 1 would be off by one.
    QSignalSpy changed(&s, &PlaybackNetStream::bufferChanged);
    s.onStatusCode(code);
    QCOMPARE(s.bufferTime(), buffer);
    QCOMPARE(changed.size(), shown ? 1 : 0);
    // The resume confirmation sets resumeFlag whichever buffer status came before it.
    s.onStatusCode(QStringLiteral("NetStream.Unpause.Notify"));
    QVERIFY(s.resumeFlag);
}

// The rows amount to one rule: a cue is relayed when the stream is the sync base, unless playback
// runs from the beginning and the board is read from the file as well. Either of those two
// conditions alone does not stop the relay, which is what the last two rows check.
void TestPlaybackStream::cuesFromTheSyncBaseOnly_data()
{
    QTest::addColumn<bool>("base");
    QTest::addColumn<bool>("fromBeginning");
    QTest::addColumn<bool>("localBoard");
    QTest::addColumn<bool>("relayed");
    QTest::newRow("sync base") << true << false << false << true;
    QTest::newRow("attendee") << false << false << false << false;
    QTest::newRow("from the beginning, board from the file") << true << true << true << false;
    QTest::newRow("from the beginning, board from the stream") << true << true << false << true;
    QTest::newRow("board from the file, not from the beginning") << true << false << true << true;
}

void TestPlaybackStream::cuesFromTheSyncBaseOnly()
{
    QFETCH(bool, base);
    QFETCH(bool, fromBeginning);
    QFETCH(bool, localBoard);
    QFETCH(bool, relayed);
    PlaybackSyncState sync;
    // Both flags are set in the shared state before the stream is used, because the stream
    // consults that state and not a setting of its own.
    sync.fromBeginning = fromBeginning;
    sync.readLocalWBEventsFlag = localBoard;
    PlaybackNetStream s(QStringLiteral("Tom"), nullptr, sync, base);
    QSignalSpy cues(&s, &PlaybackNetStream::cuePointEvent);
    // The cue holds markup and dashes, so the comparison below also proves that the relay passes
    // the text on unchanged.
    s.onCuePointEvent(QStringLiteral("c-<h1>Tom 10:00:02</h1><h3>a - b</h3>"));
    QCOMPARE(cues.size(), relayed ? 1 : 0);
    if (relayed)
        QCOMPARE(cues.first().first().toString(), QStringLiteral("c-<h1>Tom 10:00:02</h1><h3>a - b</h3>"));
}

// The expected position is 40, plus the difference between 101 and the attendee's code, plus the
// delay. For 96 that is 40 + 5 = 45, and with a delay of -0.5 it is 44.5. For 110 the difference
// is -9, which gives 31. At 99 the difference of 2 is small enough to be dropped, but the delay
// still counts: 40 + 1.5 = 41.5.
void TestPlaybackStream::alignmentAfterSeek_data()
{
    QTest::addColumn<double>("attendeeCode");
    QTest::addColumn<double>("delay");
    QTest::addColumn<double>("seekTo");
    // The base reports 100 (kept as 101); the attendee was sought to 40.
    QTest::newRow("5 s behind") << 96.0 << 0.0 << 45.0;
    QTest::newRow("5 s behind, with delay") << 96.0 << -0.5 << 44.5;
    QTest::newRow("within the gap") << 99.0 << 0.0 << 40.0;
    QTest::newRow("within the gap, with delay") << 99.0 << 1.5 << 41.5;
    QTest::newRow("ahead") << 110.0 << 0.0 << 31.0;
}

// Plays a seek through in the order the streams depend on: the attendee is placed, the base seeks
// and resumes, its first confirmed time code becomes the reference, and then the attendee's first
// confirmed code is measured against it. Feeding the attendee first would leave nothing to compare
// with.
void TestPlaybackStream::alignmentAfterSeek()
{
    QFETCH(double, attendeeCode);
    QFETCH(double, delay);
    QFETCH(double, seekTo);
    PlaybackSyncState sync;
    sync.recordingWithTimeCode = true;
    // Each user still waiting to be aligned has an entry with false. The base's entry is removed
    // once it has its code, while the attendee's is turned to true.
    sync.timeCodeAdjustedMap = {{QStringLiteral("Tom"), false}, {QStringLiteral("Ann"), false}};
    PlaybackNetStream base(QStringLiteral("Tom"), nullptr, sync, true);
    PlaybackNetStream ann(QStringLiteral("Ann"), nullptr, sync);
    // The delay has to be in place before the attendee's time code arrives, since it is added to
    // the position worked out at that moment.
    ann.delayAdjustTime = delay;
    ann.seek(40);
    QSignalSpy wake(&base, &PlaybackNetStream::startStudentSyncWanted);
    QSignalSpy resumeAll(&ann, &PlaybackNetStream::resumeAllWanted);
    // The seek arms getTimeCodeFlag and lets the base run, because it must play for a moment to
    // deliver a time code from its new position.
    base.seek1(60);
    QVERIFY(base.getTimeCodeFlag && !base.isPaused);
    // A time code before the server confirmed the resume does not count.
    base.onTimeCodeEvent(99);
    QVERIFY(base.getTimeCodeFlag);
    base.onStatusCode(QStringLiteral("NetStream.Unpause.Notify"));
    base.onTimeCodeEvent(100);
    // The reference is one second above the reported code: 100 is kept as 101. Had the unconfirmed
    // 99 been taken, it would be 100 here.
    QCOMPARE(sync.syncAdjustBaseTimeCodeForSeek, 101.0);
    // With its code taken the base stops again and signals that the others may start, so it does
    // not run ahead while they align.
    QVERIFY(base.isPaused);
    QCOMPARE(wake.size(), 1);
    QVERIFY(!sync.timeCodeAdjustedMap.contains(QStringLiteral("Tom")));
    // Nothing is connected to startStudentSyncWanted in this test, so the attendee is armed by
    // hand as its own search for a time code would need.
    ann.getTimeCodeFlag = true;
    ann.onStatusCode(QStringLiteral("NetStream.Unpause.Notify"));
    ann.onTimeCodeEvent(attendeeCode);
    QCOMPARE(ann.seekOffset, seekTo);
    QVERIFY(ann.isPaused);
    QCOMPARE(sync.timeCodeAdjustedMap.value(QStringLiteral("Ann")), true);
    // With the base's entry gone, Ann's is the last one open. Her alignment completes the set, and
    // the request to resume everyone must come exactly once.
    QCOMPARE(resumeAll.size(), 1);
}

// A correction moves the stream by the drift plus half a second, counted from a current time of 0.
// So 200 - 196.5 = 3.5 gives 4.0, and 200 - 204 = -4 gives -3.5. A drift of 2 seconds is
// tolerated. In the paused rows the same 10 seconds are corrected or ignored depending on whether
// playback runs from the beginning.
void TestPlaybackStream::driftCheck_data()
{
    QTest::addColumn<double>("baseCode");
    QTest::addColumn<bool>("basePaused");
    QTest::addColumn<bool>("fromBeginning");
    QTest::addColumn<double>("attendeeCode");
    QTest::addColumn<double>("seekTo"); // -1: left alone
    QTest::newRow("3.5 s behind") << 200.0 << false << false << 196.5 << 4.0;
    QTest::newRow("2 s behind") << 200.0 << false << false << 198.0 << -1.0;
    QTest::newRow("4 s ahead") << 200.0 << false << false << 204.0 << -3.5;
    QTest::newRow("paused base, from the beginning") << 200.0 << true << true << 190.0 << -1.0;
    QTest::newRow("paused base, normal recording") << 200.0 << true << false << 190.0 << 10.5;
}

void TestPlaybackStream::driftCheck()
{
    QFETCH(double, baseCode);
    QFETCH(bool, basePaused);
    QFETCH(bool, fromBeginning);
    QFETCH(double, attendeeCode);
    QFETCH(double, seekTo);
    PlaybackSyncState sync;
    sync.recordingWithTimeCode = true;
    sync.fromBeginning = fromBeginning;
    PlaybackNetStream base(QStringLiteral("Tom"), nullptr, sync, true);
    PlaybackNetStream ann(QStringLiteral("Ann"), nullptr, sync);
    // The pause must come before the base's time code, because the base decides on its paused
    // state at the moment the code arrives.
    if (basePaused)
        base.pause();
    base.onTimeCodeEvent(baseCode);
    // A paused base that plays from the beginning does not publish its code, so the shared value
    // stays at -1 and the attendee has nothing to be compared with. That is why the row with 190
    // against 200 expects no seek.
    QCOMPARE(sync.syncAdjustBaseCurTimeCode, basePaused && fromBeginning ? -1.0 : baseCode);
    // A marker no row's correction produces: as long as it reads -1, no seek has happened. The
    // negative result of -3.5 stays distinct from it.
    ann.seekOffset = -1;
    // Only an armed stream is checked, and once.
    ann.onTimeCodeEvent(attendeeCode);
    QCOMPARE(ann.seekOffset, -1.0);
    ann.autoAdjustTimeCode = true;
    ann.onTimeCodeEvent(attendeeCode);
    // The check disarms itself in each row, also where the drift was small or the base had no code
    // to offer.
    QVERIFY(!ann.autoAdjustTimeCode);
    // Its current time is 0 (no server stream here): it goes to the drift and half a second.
    QCOMPARE(ann.seekOffset, seekTo == -1.0 ? -1.0 : seekTo);
    // Unlike the alignment after a seek, which leaves the stream paused until the others are
    // ready, a drift correction leaves it playing.
    if (seekTo != -1.0)
        QVERIFY(!ann.isPaused);
}

// The plan's logins are seconds relative to the presenter's login at 0, so earlier ones are
// negative. An "r" entry opens a stint and an "o" entry closes it. Ann's closed stints are -60 to
// -50, -30 to 10 and 20 to 30, which is 10, 40 and 10 seconds.
void TestPlaybackStream::timelinePositions()
{
    PlaybackSyncState sync;
    RecordedStreams streams(sync);
    RecordedStreamPlan plan;
    RecordedUser tom;
    tom.name = QStringLiteral("Tom");
    plan.presenter = tom;
    // Ann logged in 60 s before the presenter and was offline 20 s of that; once more after.
    plan.logins = {{-60, "Ann", "r", "0"}, {-50, "Ann", "o", "0"}, {-30, "Ann", "r", "0"},
                   {0, "Tom", "r", "1"},   {10, "Ann", "o", "0"},  {20, "Ann", "r", "0"},
                   {30, "Ann", "o", "0"},  {45, "Ann", "r", "0"}};
    streams.setPlan(plan);
    // The gap from -50 to -30 counts. Her later gap from 10 to 20 lies after the base and must not
    // be added.
    QCOMPARE(streams.offlineSecondsBeforeBase(QStringLiteral("Ann")), 20.0);
    QCOMPARE(streams.offlineSecondsBeforeBase(QStringLiteral("Tom")), 0.0);
    // Online time before a position: closed stints only.
    QCOMPARE(streams.findElapseTime(QStringLiteral("Ann"), -40), 10.0);
    // Position 15 falls between two stints, so the result is the sum of the first two: 10 + 40 =
    // 50.
    QCOMPARE(streams.findElapseTime(QStringLiteral("Ann"), 15), 50.0);
    // At the third login: the sum of the first stints.
    QCOMPARE(streams.findElapseTime(QStringLiteral("Ann"), 45), 60.0);
    // Tom has a single login that is not closed, so he has no finished stint to add up.
    QCOMPARE(streams.findElapseTime(QStringLiteral("Tom"), 45), 0.0);
}

// The attendee's name is built from the publish name "Ann~3", cut before the tilde unless whole
// names are asked for. The presenter's name ends in a fixed word instead, so the first two rows
// expect the same presenter name.
void TestPlaybackStream::streamNames_data()
{
    QTest::addColumn<bool>("includeSN");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("attendee");
    QTest::addColumn<QString>("presenter");
    QTest::newRow("name before ~") << false << "" << "" << "r1_77/77_Ann" << "r1_77/77_presenter";
    QTest::newRow("whole name") << true << "" << "" << "r1_77/77_Ann~3" << "r1_77/77_presenter";
    QTest::newRow("prefix and format") << false << "mp4:" << ".f4v" << "mp4:r1_77/77_Ann.f4v"
                                       << "mp4:r1_77/77_presenter.f4v";
    // Only the refused prefix is dropped. The format is judged separately, and ".flv" is still
    // appended to both names.
    QTest::newRow("a prefix outside the list is left out") << false << "../x?" << ".flv" << "r1_77/77_Ann.flv"
                                                           << "r1_77/77_presenter.flv";
}

void TestPlaybackStream::streamNames()
{
    QFETCH(bool, includeSN);
    QFETCH(QString, prefix);
    QFETCH(QString, format);
    QFETCH(QString, attendee);
    QFETCH(QString, presenter);
    PlaybackSyncState sync;
    RecordedStreams streams(sync);
    streams.setRecording(QStringLiteral("r1"), QStringLiteral("77"), includeSN);
    RecordedUser ann;
    ann.name = QStringLiteral("Ann");
    ann.publishName = QStringLiteral("Ann~3");
    ann.streamFileFormatPrefix = prefix;
    ann.streamFileFormat = format;
    RecordedStreamPlan plan;
    // One user serves as attendee and presenter, so a single row shows that the prefix and the
    // format reach both kinds of name.
    plan.presenter = ann;
    streams.setPlan(plan);
    QCOMPARE(streams.attendeeStreamName(ann), attendee);
    QCOMPARE(streams.presenterStreamName(), presenter);
}

// The test class is declared in this source file, so its generated meta-object code has to be
// included below it for the slots to be found.
QTEST_MAIN(TestPlaybackStream)
#include "tst_playbackstream.moc"
