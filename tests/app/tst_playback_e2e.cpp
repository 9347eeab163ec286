// A replay through the app against the local service, over real sockets: the recording lookup
// and its refusals, the playback connection and its version, the event file through the record
// store's folders (12 requests, 24 with a fall-back host) or the old server's file call, and the
// recorded streams of a packed class at their offsets: play, pause, resume, stop, a seek while
// paused with the time-code alignment, an attendee that never reports, drift, the end; pictures
// of the consultant's stream that move while playing and stand while paused; and a class the
// service recorded live, fetched back as the service wrote it.
#include "LocalService.h"
#include "MediaPeerLite.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/playback/EventFileFetch.h"
#include "features/playback/PlaybackController.h"
#include "features/playback/PlaybackNetStream.h"
#include "features/playback/PlaybackSession.h"
#include "features/playback/PlaybackVideo.h"
#include "features/playback/TimeCodeSync.h"
#include "rtmp/NetConnection.h"
#include "rtmp/NetStream.h"
#include "ui/Lumora.h"
#include "ui/dialogs/AlertForm.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using K = KavantConstants;
using rtmp::AmfValue;

namespace {
// The packed class (service/recordings/packed.json): its time base and its users.
constexpr double Base = 1764583200000.0;

RecordedStreamPlan packedPlan()
{
    RecordedStreamPlan plan;
    RecordedUser tom;
    tom.name = "Teacher Tom";
    tom.publishName = "Teacher Tom~80001";
    plan.presenter = tom;
    RecordedUser amy;
    amy.name = "Amy";
    amy.publishName = "Amy~30001";
    amy.time = Base - 5000;
    plan.before = {amy};
    RecordedUser ben;
    ben.name = "Ben";
    ben.publishName = "Ben~30002";
    ben.time = 10;
    plan.after = {ben};
    plan.logins = {{-5, "Amy", "r", "0"}, {0, "Teacher Tom", "r", "1"}, {10, "Ben", "r", "0"},
                   {15, "Amy", "o", "0"},  {18, "Amy", "r", "0"},         {25, "Ben", "o", "0"},
                   {28, "Amy", "o", "0"},  {30, "Teacher Tom", "o", "1"}};
    plan.playbackTimeBase = Base;
    return plan;
}
} // namespace

class TestPlaybackE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void eventFileChains_data();
    void eventFileChains();
    void refusedRecordings_data();
    void refusedRecordings();
    void oldServerFileCall();
    void oldServerWithoutFileTriesFallbackHost();
    void callbacksOnlyWhilePending();
    void streamsAtTheirOffsets();
    void seekWhilePausedAlignsAttendees();
    void driftCorrectionAndLeaving();
    void webcastSeekPlaysTheBase();
    void syncBaseFollowsWhoPlays();
    void liveRecordingFetchedBack();

private:
    std::unique_ptr<Lumora> app();
    // Opens a recording and waits for its event file; empty when none came.
    QStringList opened(Lumora &a, const QString &fileName, int timeoutMs = 15000);
    QJsonArray storeRequests();
    static QString shown(Lumora &a) { return a.alertMsgForm ? a.alertMsgForm->message() : QString(); }

    QTemporaryDir m_recordings;
    LocalService m_service;
    quint16 m_storePort = 0;
};

void TestPlaybackE2e::initTestCase()
{
    QVERIFY(m_recordings.isValid());
    QVERIFY2(m_service.start({QStringLiteral("--recordings"), m_recordings.path()}), qPrintable(m_service.errorString()));
    m_storePort = quint16(QUrl(m_service.listener(QStringLiteral("recordstore"))).port());
    QVERIFY(m_storePort > 0);
    QFile f(QStringLiteral(":/bundles/bundle_en_US.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    KavantModelLocator::getInstance()->bundle = QJsonDocument::fromJson(f.readAll()).object();
}

void TestPlaybackE2e::init()
{
    KavantConstants::resetSettings();
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
    const QString port = m_service.mediaHost().section(':', 1);
    K::PLAYBACK_MEDIA_HOSTS = {m_service.mediaHost(), QStringLiteral("localhost:") + port};
    K::RECORD_STORE_PORT = m_storePort;
    K::TIME_CODE_ADJUST_FREQ = 30000;
    m_service.testControl(QStringLiteral("recordstore/reset"));
    QVERIFY(m_service.resetClassWebRequests());
    QVERIFY(m_service.resetMedia());
}

std::unique_ptr<Lumora> TestPlaybackE2e::app()
{
    auto a = std::make_unique<Lumora>();
    a->ensurePages();
    a->webAuthHostName = m_service.host();
    return a;
}

QStringList TestPlaybackE2e::opened(Lumora &a, const QString &fileName, int timeoutMs)
{
    PlaybackSession &s = a.playback().session();
    QSignalSpy loaded(&s, &PlaybackSession::eventFileLoaded);
    s.open(fileName, QStringLiteral("30001"), QStringLiteral("mestrel"));
    if (!loaded.wait(timeoutMs) && loaded.isEmpty())
        return {};
    return loaded.first().first().toStringList();
}

QJsonArray TestPlaybackE2e::storeRequests()
{
    return m_service.testControl(QStringLiteral("recordstore/requests")).value(QStringLiteral("requests")).toArray();
}

void TestPlaybackE2e::eventFileChains_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("fallback");
    QTest::newRow("first folder") << "_recording_room8101_3_202612018101" << true << 1 << false;
    QTest::newRow("missing on the one host") << "_recording_room8198_1_202612018198" << false << 12 << false;
    QTest::newRow("missing on both hosts") << "_recording_room8199_1_202612018199" << false << 24 << true;
}

void TestPlaybackE2e::eventFileChains()
{
    QFETCH(QString, fileName);
    QFETCH(bool, found);
    QFETCH(int, requests);
    QFETCH(bool, fallback);
    auto a = app();
    PlaybackSession &s = a->playback().session();
    QSignalSpy failed(&s, &PlaybackSession::failed);
    const QStringList lines = opened(*a, fileName, found ? 15000 : 1);
    if (found) {
        QCOMPARE(lines.first(), QStringLiteral("0-a-init4"));
        QVERIFY(lines.contains(QStringLiteral("1764583200000-r-Teacher Tom~80001|1|1")));
        QCOMPARE(s.fmsVersion(), 4.5);
    } else {
        QVERIFY(failed.wait(20000));
        QCOMPARE(failed.first().first().toString(), QStringLiteral("lblTipsNoNetwork"));
        QCOMPARE(shown(*a), a->bundleText(QStringLiteral("lblTipsNoNetwork")));
    }
    // The lookup as the classroom web application received it.
    QCOMPARE(m_service.classWebRequestFields(QStringLiteral("getRecoding")),
             (QList<QStringList>{{"action=getRecoding", "fileName=" + fileName, "clientSn=30001",
                                  "compStatus=mestrel"}}));
    // The chain as the record store received it: the folders in their order, the month folder
    // for counts 0 to 4 and 10; with a fall-back host twelve more there, "recording" first.
    const QJsonArray got = storeRequests();
    QCOMPARE(got.size(), requests);
    const QStringList parts = fileName.split('_');
    const QString file = parts.at(2) + '_' + parts.at(4);
    const QString month = "wb_" + parts.at(4).left(6);
    const QString port = QString::number(m_storePort);
    for (int i = 0; i < got.size(); ++i) {
        const QJsonObject r = got.at(i).toObject();
        const bool second = i >= 12;
        const int count = second ? i - 12 : i;
        EventFileFetch::Step step = EventFileFetch::step(count);
        if (second && count == 0)
            step = {"recording", true, "utf8"};
        const QString want = QStringLiteral("/%1/%2/%3.%4")
                                 .arg(QLatin1String(step.folder), step.withMonth ? month : QStringLiteral("wb"), file,
                                      QLatin1String(step.extension));
        QCOMPARE(r.value("path").toString(), want);
        // The preferred host first (localhost), then the fall-back one.
        QCOMPARE(r.value("host").toString(), (fallback && !second ? "localhost:" : "127.0.0.1:") + port);
        const int rnd = r.value("query").toString().section('=', 1).toInt();
        QVERIFY(r.value("query").toString().startsWith("rnd=") && rnd >= 0 && rnd <= 1000);
    }
    QCOMPARE(got.size() > 12, fallback);
}

void TestPlaybackE2e::refusedRecordings_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("looksUp");
    QTest::newRow("valid 0") << "_recording_room8101_5_202612018101" << true;
    QTest::newRow("status 1") << "_recording_room8101_6_202612018101" << true;
    QTest::newRow("media host not listed") << "_recording_room8101_7_202612018101" << true;
    QTest::newRow("file name of another form") << "_recording_room8101_x_202612018101" << false;
    QTest::newRow("path in the file name") << "_recording_room8101/../3_202612018101" << false;
}

void TestPlaybackE2e::refusedRecordings()
{
    QFETCH(QString, fileName);
    QFETCH(bool, looksUp);
    auto a = app();
    PlaybackSession &s = a->playback().session();
    QSignalSpy failed(&s, &PlaybackSession::failed);
    s.open(fileName, QStringLiteral("30001"), QStringLiteral("mestrel"));
    QVERIFY(failed.wait(10000) || !failed.isEmpty());
    QCOMPARE(failed.first().first().toString(), QStringLiteral("lblRecordNotFound"));
    QCOMPARE(shown(*a), QStringLiteral("Recording not found"));
    QCOMPARE(m_service.classWebRequestFields(QStringLiteral("getRecoding")).size(), looksUp ? 1 : 0);
    // No playback connection was opened.
    for (const QJsonValue &c : m_service.mediaConnects())
        QVERIFY(!c.toObject().value("app").toString().startsWith(QLatin1String("kavantplayback")));
    QVERIFY(!a->classroom().nc);
}

void TestPlaybackE2e::oldServerFileCall()
{
    auto a = app();
    const QStringList lines = opened(*a, QStringLiteral("_recording_room8106_1_202612018106"));
    QCOMPARE(a->playback().session().fmsVersion(), 3.5);
    QCOMPARE(lines.first(), QStringLiteral("0-a-init4"));
    QVERIFY(lines.contains(QStringLiteral("1764583202000-c-<h1>Teacher Tom~80001 10:00:02</h1>|Hello - welcome to class")));
    // Nothing went to the record store: the server's call carried the file.
    QCOMPARE(storeRequests().size(), 0);
    const QJsonArray connects = m_service.mediaConnects();
    QCOMPARE(connects.size(), 1);
    const QJsonObject c = connects.first().toObject();
    QVERIFY(c.value("app").toString().startsWith("kavantplayback/202612018106_Lumora_"));
}

void TestPlaybackE2e::oldServerWithoutFileTriesFallbackHost()
{
    auto a = app();
    PlaybackSession &s = a->playback().session();
    QSignalSpy failed(&s, &PlaybackSession::failed);
    s.open(QStringLiteral("_recording_room8197_1_202612018197"), QStringLiteral("30001"), QStringLiteral("mestrel"));
    QVERIFY(failed.wait(20000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("lblRecordNotFound"));
    // One connection to the preferred host, then one to the fall-back host.
    QStringList hosts;
    for (const QJsonValue &c : m_service.mediaConnects())
        hosts.append(QUrl(c.toObject().value("tcUrl").toString()).host());
    QCOMPARE(hosts, (QStringList{"localhost", "127.0.0.1"}));
}

void TestPlaybackE2e::callbacksOnlyWhilePending()
{
    auto a = app();
    PlaybackSession &s = a->playback().session();
    QSignalSpy loaded(&s, &PlaybackSession::eventFileLoaded);
    QSignalSpy length(&s, &PlaybackSession::streamLengthArrived);
    // Nothing asked: a server's file or length is dropped.
    s.readFileFromSrvr(QStringLiteral("Lumora"), AmfValue::strictArray({AmfValue("0-a-init4")}));
    s.getStreamLengthFromSrvr(QStringLiteral("Lumora"), 12);
    QCOMPARE(loaded.size(), 0);
    QCOMPARE(length.size(), 0);
    QCOMPARE(opened(*a, QStringLiteral("_recording_room8106_1_202612018106")).first(), QStringLiteral("0-a-init4"));
    // Answered once; a second answer is not taken.
    s.readFileFromSrvr(QStringLiteral("Lumora"), AmfValue::strictArray({AmfValue("0-a-init4")}));
    QCOMPARE(loaded.size(), 1);
    QVERIFY(!s.isFileCallPending());
}

void TestPlaybackE2e::streamsAtTheirOffsets()
{
    auto a = app();
    PlaybackSession &s = a->playback().session();
    QVERIFY(!opened(*a, QStringLiteral("_recording_room8101_9_202612018101")).isEmpty());
    QSignalSpy length(&s, &PlaybackSession::streamLengthArrived);
    QSignalSpy cues(&s, &PlaybackSession::cuePointEvent);
    QSignalSpy complete(&s, &PlaybackSession::playComplete);
    s.startStreams(packedPlan(), {true, false, false, false});
    RecordedStreams &st = s.streams();
    // valid "2": attendees by their whole login name.
    QCOMPARE(st.presenterStreamName(), QStringLiteral("room8101_202612018101/202612018101_presenter"));
    QCOMPARE(st.attendeeStreamName(st.plan().before.first()), QStringLiteral("room8101_202612018101/202612018101_Amy~30001"));
    QVERIFY(length.wait(10000));
    QVERIFY(qAbs(length.first().first().toDouble() - 30) < 0.5);
    PlaybackNetStream *tom = st.presenterStream();
    PlaybackNetStream *amy = st.plan().before.first().ns;
    PlaybackNetStream *ben = st.plan().after.first().ns;
    QVERIFY(tom && amy && ben);
    QVERIFY(tom->isSyncAdjustBase && !amy->isSyncAdjustBase);
    // Preloaded where the time base finds them: Amy 5 s into her stream, the others at 0.
    QCOMPARE(amy->seekOffset, 5.0);
    QCOMPARE(ben->seekOffset, 0.0);
    // The time-code seek of the presenter plays it to its first time code; then play.
    QTest::qWait(1500);
    s.play();
    QVERIFY(QTest::qWaitFor([&] { return !tom->isPaused && !amy->isPaused; }, 2000));
    QVERIFY(ben->isPaused); // only the login cue starts a later attendee
    PlaybackVideo &video = a->playback().video();
    QVERIFY(QTest::qWaitFor([&] { return !video.picture().isNull(); }, 10000));
    QImage before = video.picture();
    QVERIFY(QTest::qWaitFor([&] { return video.picture() != before; }, 5000));
    // The sync base's cues reach the dispatcher; the attendees' do not exist.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const auto &c : cues)
                if (c.first().toString() == QLatin1String("c-<h1>Teacher Tom~80001 10:00:02</h1><h3>Hello - welcome to class</h3>"))
                    return true;
            return false;
        },
        6000));
    QVERIFY(amy->time() > 5.5);

    // Paused: the picture stands.
    s.pause();
    QTest::qWait(1500);
    const QImage paused = video.picture();
    const int shown = video.picturesShown();
    QTest::qWait(1500);
    QCOMPARE(video.picturesShown(), shown);
    QVERIFY(video.picture() == paused);
    // Resumed: it moves again.
    s.resume();
    QVERIFY(QTest::qWaitFor([&] { return video.picturesShown() > shown + 3; }, 5000));

    // Stop: back to where the preload put them.
    s.stop();
    QVERIFY(tom->isPaused && amy->isPaused && ben->isPaused);
    QCOMPARE(tom->seekOffset, 0.0);
    QCOMPARE(amy->seekOffset, 5.0);
    QCOMPARE(ben->seekOffset, 0.0);

    // Near the end, played to the end.
    tom->seek(28);
    tom->resume();
    QVERIFY(complete.wait(10000));
    QVERIFY(tom->stoppedFlag);
}

void TestPlaybackE2e::seekWhilePausedAlignsAttendees()
{
    auto a = app();
    PlaybackSession &s = a->playback().session();
    QVERIFY(!opened(*a, QStringLiteral("_recording_room8101_3_202612018101")).isEmpty());
    s.startStreams(packedPlan(), {true, false, false, false});
    RecordedStreams &st = s.streams();
    PlaybackNetStream *tom = st.presenterStream();
    PlaybackNetStream *ben = st.plan().after.first().ns;
    QSignalSpy resumed(&s.timeCodes(), &TimeCodeSync::resumedAll);
    QTest::qWait(1000);
    // A seek to 20 s while paused, as the rebuild lays it out: Ben wrongly at 4 s of his stream
    // (he is online from 10 s, so 10 s is right), and one attendee who never reports.
    PlaybackSyncState &sync = s.syncState();
    s.pause();
    sync.curPlayHeadTime = 20;
    sync.timeCodeAdjustedMap = {{"Teacher Tom", false}, {"Ben", false}, {"Ghost", false}};
    ben->seek(4);
    QElapsedTimer t;
    t.start();
    tom->seek1(20);
    // The presenter plays to its time code (the server confirms the resume), pauses and wakes
    // the attendees; Ben is moved by the time-code difference.
    QVERIFY(QTest::qWaitFor([&] { return sync.timeCodeAdjustedMap.value("Ben"); }, 5000));
    QCOMPARE(sync.syncAdjustBaseTimeCodeForSeek, tom->timeCodeForSeek + 1);
    QVERIFY2(qAbs(tom->timeCodeForSeek - 1020) <= 1, qPrintable(QString::number(tom->timeCodeForSeek)));
    QVERIFY2(qAbs(ben->timeCodeForSeek - 1014) <= 1, qPrintable(QString::number(ben->timeCodeForSeek)));
    QCOMPARE(ben->seekOffset, 4 + (sync.syncAdjustBaseTimeCodeForSeek - ben->timeCodeForSeek));
    QVERIFY(!sync.timeCodeAdjustedMap.contains("Teacher Tom"));
    // The one who never reports holds the replay up no longer than the attendee wait.
    QVERIFY(resumed.wait(8000));
    QVERIFY2(t.elapsed() >= TimeCodeSync::AttendeeWaitMs, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!tom->isPaused && !ben->isPaused);
}

void TestPlaybackE2e::driftCorrectionAndLeaving()
{
    K::TIME_CODE_ADJUST_FREQ = 1500;
    auto a = app();
    PlaybackSession &s = a->playback().session();
    QVERIFY(!opened(*a, QStringLiteral("_recording_room8101_3_202612018101")).isEmpty());
    s.startStreams(packedPlan(), {true, false, false, false});
    RecordedStreams &st = s.streams();
    PlaybackNetStream *tom = st.presenterStream();
    PlaybackNetStream *ben = st.plan().after.first().ns;
    QVERIFY(s.timeCodes().isDriftTimerActive());
    QTest::qWait(1000);
    // The presenter at 18 s, Ben 8 s behind where he belongs (8 s of his stream, online from 10 s).
    tom->seek(18);
    tom->resume();
    ben->seek(0);
    ben->resume();
    // A drift check finds him 6 s off and moves him by the difference and half a second.
    QVERIFY(QTest::qWaitFor([&] { return ben->seekOffset > 6; }, 8000));
    QVERIFY2(QTest::qWaitFor([&] { return qAbs(ben->time() - (tom->time() - 10)) < 1.5; }, 3000),
             qPrintable(QStringLiteral("%1 %2").arg(ben->time()).arg(tom->time())));
    // Leaving the playback page ends the replay and its drift timer.
    a->gotoMobilePage(K::MOBILE_PAGE_REVIEW_VIDEO);
    a->gotoMobilePage(K::MOBILE_PAGE_HOME);
    QVERIFY(!s.timeCodes().isDriftTimerActive());
    QVERIFY(!s.isOpen());
    QVERIFY(!st.presenterStream());
}

void TestPlaybackE2e::webcastSeekPlaysTheBase()
{
    auto a = app();
    PlaybackSession &s = a->playback().session();
    const QStringList lines = opened(*a, QStringLiteral("_recording_room8102_1_202612018102"));
    QVERIFY(lines.contains(QStringLiteral("1764583200000-r-Teacher Tom~80001|1|10")));
    QSignalSpy cues(&s, &PlaybackSession::cuePointEvent);
    RecordedStreamPlan plan;
    RecordedUser tom;
    tom.name = QStringLiteral("Teacher Tom");
    plan.presenter = tom;
    plan.playbackTimeBase = Base;
    s.startStreams(plan, {true, true, false, false});
    PlaybackNetStream *base = s.streams().presenterStream();
    QVERIFY(base && s.streams().plan().before.isEmpty() && s.streams().plan().after.isEmpty());
    QTest::qWait(1000);
    base->pause();
    QTest::qWait(500);
    // In a webcast a seek of the sync base plays it on by itself.
    base->seek(6);
    QVERIFY(!base->isPaused);
    // Its pictures move on from there, and so does its play head: the buffer filled before the
    // seek must not hold it where the seek landed.
    PlaybackVideo &video = a->playback().video();
    const int shown = video.picturesShown();
    QVERIFY(QTest::qWaitFor([&] { return video.picturesShown() > shown + 6; }, 5000));
    QVERIFY2(QTest::qWaitFor([&] { return base->time() > 7.5; }, 5000),
             qPrintable(QString::number(base->time())));
    // The clock events of the recording reach the dispatcher from its stream.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const auto &c : cues)
                if (c.first().toString() == QStringLiteral("t-%1").arg(qint64(Base) + 7000))
                    return true;
            return false;
        },
        5000));
}

void TestPlaybackE2e::syncBaseFollowsWhoPlays()
{
    // A from-the-beginning class with an attendee: the drift check makes whoever plays the base,
    // the consultant first; while he is away the attendee is, and with both paused nobody.
    K::TIME_CODE_ADJUST_FREQ = 400;
    auto a = app();
    PlaybackSession &s = a->playback().session();
    QVERIFY(!opened(*a, QStringLiteral("_recording_room8103_1_202612018103")).isEmpty());
    RecordedStreamPlan plan;
    RecordedUser tom;
    tom.name = QStringLiteral("Teacher Tom");
    plan.presenter = tom;
    RecordedUser ben;
    ben.name = QStringLiteral("Ben");
    ben.time = 2;
    plan.after = {ben};
    plan.logins = {{0, "Teacher Tom", "r", "1"}, {2, "Ben", "r", "0"}, {20, "Teacher Tom", "o", "1"}};
    plan.playbackTimeBase = Base;
    s.startStreams(plan, {true, true, true, false});
    PlaybackNetStream *tomStream = s.streams().presenterStream();
    PlaybackNetStream *benStream = s.streams().plan().after.first().ns;
    QVERIFY(tomStream && benStream);
    // Both play: the consultant is the base.
    tomStream->resume();
    benStream->resume();
    QVERIFY(
        QTest::qWaitFor([&] { return tomStream->isSyncAdjustBase && !benStream->isSyncAdjustBase; }, 3000));
    // The consultant logged out (his stream paused): the attendee takes over, and relays the cues.
    s.streams().removePlaybackPresenter(QStringLiteral("Teacher Tom~80001"));
    QVERIFY(
        QTest::qWaitFor([&] { return benStream->isSyncAdjustBase && !tomStream->isSyncAdjustBase; }, 3000));
    QSignalSpy cues(&s, &PlaybackSession::cuePointEvent);
    tomStream->onCuePointEvent(QStringLiteral("p-1"));
    benStream->onCuePointEvent(QStringLiteral("p-2"));
    QCOMPARE(cues.size(), 1);
    QCOMPARE(cues.first().first().toString(), QStringLiteral("p-2"));
    // Everybody paused: no base, and no base time code for the drift checks.
    benStream->pause();
    QVERIFY(
        QTest::qWaitFor([&] { return !benStream->isSyncAdjustBase && !tomStream->isSyncAdjustBase; }, 3000));
    // The consultant back: his again.
    tomStream->resume();
    QVERIFY(
        QTest::qWaitFor([&] { return tomStream->isSyncAdjustBase && !benStream->isSyncAdjustBase; }, 3000));
    // A seek forgets the choice until the next check.
    s.timeCodes().resetAutoSyncAdjustBaseStream();
    QVERIFY(!tomStream->isSyncAdjustBase && !benStream->isSyncAdjustBase);
}

void TestPlaybackE2e::liveRecordingFetchedBack()
{
    // A host and a student in recorded class 5001, each sending its cues.
    const QString room = QStringLiteral("rtmp://%1/kavant/room5001_5001").arg(m_service.mediaHost());
    LiteClassPeer host("5001", "Teacher Tom~80001", "coordinator"), amy("5001", "Amy~30001", "student");
    QVERIFY(host.join(room) && amy.join(room));
    host.nc.call("sendCuePointLoginEvent", nullptr, {AmfValue("r-Teacher Tom~80001|1|1"), AmfValue(false)});
    QTest::qWait(100);
    amy.nc.call("sendCuePointLoginEvent", nullptr, {AmfValue("r-Amy~30001|0|1"), AmfValue(false)});
    QTest::qWait(100);
    host.nc.call("sendCuePointEvent", nullptr, {AmfValue("c-<h1>Teacher Tom~80001 10:00:02</h1><h3>x - y</h3>")});
    QTest::qWait(100);
    amy.nc.call("sendCuePointLogoutEvent", nullptr, {AmfValue("o-Amy~30001|0"), AmfValue::number(0)});
    QTest::qWait(300);
    host.nc.close();
    amy.nc.close();

    auto a = app();
    const QStringList lines = opened(*a, QStringLiteral("_recording_room5001_1_5001"));
    QVERIFY(!lines.isEmpty());
    QCOMPARE(a->playback().session().info().playbackNSIncludeSN, true);
    QCOMPARE(lines.first(), QStringLiteral("0-a-init4"));
    QStringList texts;
    for (const QString &l : lines.mid(1)) {
        if (!l.isEmpty())
            texts.append(l.section('-', 1));
    }
    QCOMPARE(texts, (QStringList{"r-Teacher Tom~80001|1|1", "r-Amy~30001|0|1",
                                 "c-<h1>Teacher Tom~80001 10:00:02</h1>|x - y", "o-Amy~30001|0"}));
    QCOMPARE(lines.last(), QString()); // the file ends with its line break
}

QTEST_MAIN(TestPlaybackE2e)
#include "tst_playback_e2e.moc"
