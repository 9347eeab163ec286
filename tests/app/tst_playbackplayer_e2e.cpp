// The member replays an attended class from the review list, against the local service over
// real sockets: the class page in playback mode with the playback bar instead of the microphone
// bar, the consultant's recorded video as the main video, the recorded chat, play, pause and
// stop by clicks on the bar, a seek by the position slider that writes the chat back as of that
// position, and the way back to the list. The replayed room: the participants as of each
// position with their poll answers and bandwidth bars, the class clock, the consultant's mouse
// and pointer marks on the board, and nothing kept when the replay is left and opened again.
// Every member's recorded sound at the output device of a private PulseAudio, each told by its
// tone. A from-the-beginning recording, whose logins ride on the play head.
#include "PulseAudioSession.h"
#include "SignInWorld.h"

#include "core/util/JsonReader.h"
#include "features/chat/ChatController.h"
#include "features/classroom/SessionServices.h"
#include "features/lessons/ClassReview.h"
#include "features/lessons/ContentWidgets.h"
#include "features/playback/BoardReplay.h"
#include "features/playback/ClockReplay.h"
#include "features/playback/LocalBoardLink.h"
#include "features/playback/PlaybackBar.h"
#include "features/playback/PlaybackController.h"
#include "features/playback/PlaybackNetStream.h"
#include "features/playback/PlaybackPlayer.h"
#include "features/playback/PlaybackSession.h"
#include "features/playback/PlayHeadFeed.h"
#include "features/playback/PlaybackVideo.h"
#include "features/playback/ReplaySound.h"
#include "features/playback/RoomReplay.h"
#include "features/whiteboard/PointerSharing.h"
#include "features/whiteboard/WhiteboardController.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/view/Whiteboard.h"
#include "widgets/LayoutScale.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>

#include <cmath>
#include <complex>
#include <functional>

using K = KavantConstants;
using namespace SignInSteps;

class TestPlaybackPlayerE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void replayFromTheReviewList();
    void replayedRoomAsOfEachPosition();
    void everyMemberHeardAsThePlayHeadReachesThem();
    void fromTheBeginningLoginsRideOnThePlayHead();

private:
    // The tones of the recording's voices: the consultant's, Amy's, Ben's.
    struct Tones
    {
        double tom = 0, amy = 0, ben = 0;
        QString text() const { return QStringLiteral("tom %1 amy %2 ben %3").arg(tom).arg(amy).arg(ben); }
    };
    // What the output device plays over ms, each voice's tone in it.
    Tones heard(int ms);
    // Each voice's loudest over windows of 1 s, measured until that is enough or the play head
    // passes until: on a loaded machine a voice can drop out of one window.
    Tones loudestUntil(PlaybackPlayer *player, const QString &until, const std::function<bool(const Tones &)> &enough);
    static QStringList drawnShapes(Lumora &app);
    static QString position(PlaybackPlayer *player) { return player->bar()->lblPlaybackPositionLabel->text(); }
    // Moves the slider to a position; the position the rebuild applied.
    static double seekTo(PlaybackPlayer *player, double seconds);
    static QStringList chatTexts(Lumora &app);
    // The rows of the class page's participant list, as shown.
    static QStringList participantRows(Lumora &app);
    // Signs in, opens the review list and plays today's class; the player once its bar shows.
    PlaybackPlayer *openTodaysReplay(Lumora &app, bool signedIn = false);
    SignInWorld m_world;
    PulseAudioSession m_pulse;
    bool m_hasPulse = false;
};

void TestPlaybackPlayerE2e::initTestCase()
{
    QString error;
    // Before the first sound is played: the output device is the private daemon's.
    m_hasPulse = PulseAudioSession::available(&error) && m_pulse.start(&error);
    if (!m_hasPulse)
        qWarning("no private PulseAudio: %s", qPrintable(error));
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestPlaybackPlayerE2e::init()
{
    m_world.resetWorld();
    QVERIFY(m_world.useReplayHosts() > 0);
}

void TestPlaybackPlayerE2e::cleanupTestCase()
{
    m_world.stopPeers();
    m_pulse.stop();
}

TestPlaybackPlayerE2e::Tones TestPlaybackPlayerE2e::heard(int ms)
{
    QProcess rec;
    rec.start(QStringLiteral("parec"), {QStringLiteral("--device=null.monitor"), QStringLiteral("--format=s16le"),
                                        QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"),
                                        QStringLiteral("--latency-msec=50")});
    if (!rec.waitForStarted(5000))
        return {-1, -1, -1};
    QTest::qWait(ms);
    const QByteArray pcm = rec.readAllStandardOutput();
    rec.kill();
    rec.waitForFinished(2000);
    QList<double> x;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        x.append(qint16(quint16(quint8(pcm[i])) | quint16(quint8(pcm[i + 1])) << 8));
    // A tone's amplitude: its bin of the windowed transform.
    const auto level = [&x](double hz) {
        std::complex<double> sum;
        double weights = 0;
        const qsizetype n = x.size();
        for (qsizetype i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n));
            sum += w * x.at(i) * std::polar(1.0, -2 * M_PI * hz * double(i) / 8000.0);
            weights += w;
        }
        return weights > 0 ? std::round(2 * std::abs(sum) / weights) : 0.0;
    };
    const Tones t{level(440), level(660), level(1250)};
    qInfo("heard: %s", qPrintable(t.text()));
    return t;
}

TestPlaybackPlayerE2e::Tones TestPlaybackPlayerE2e::loudestUntil(PlaybackPlayer *player, const QString &until,
                                                                const std::function<bool(const Tones &)> &enough)
{
    Tones loudest;
    do {
        const Tones t = heard(1000);
        loudest = {qMax(loudest.tom, t.tom), qMax(loudest.amy, t.amy), qMax(loudest.ben, t.ben)};
    } while (!enough(loudest) && position(player) < until);
    return loudest;
}

QStringList TestPlaybackPlayerE2e::drawnShapes(Lumora &app)
{
    QStringList out;
    for (wb::ShapeRef *s : app.whiteboard().whiteboard().getShapes()) {
        if (s->isDrawn && s->shapeType.value_or(-1) != 10)
            out.append(QString::number(s->propertyBag.getProperty(QStringLiteral("sID")).toDouble()));
    }
    return out;
}

double TestPlaybackPlayerE2e::seekTo(PlaybackPlayer *player, double seconds)
{
    QSignalSpy applied(player, &PlaybackPlayer::seekApplied);
    const double duration = player->timeline().playbackDuration;
    player->bar()->hsPlaybackPositionBar->setValue(qRound(seconds * 10 * PlaybackBar::SliderSteps / duration));
    if (applied.isEmpty() && !applied.wait(5000))
        return -1;
    return applied.last().first().toDouble();
}

QStringList TestPlaybackPlayerE2e::chatTexts(Lumora &app)
{
    QStringList out;
    for (const ChatMessage &m : app.chat().chatList())
        out.append(m.message.trimmed());
    return out;
}

QStringList TestPlaybackPlayerE2e::participantRows(Lumora &app)
{
    QStringList out;
    auto *view = app.findChild<QListView *>(QStringLiteral("participantList"));
    if (!view || !view->model())
        return {QStringLiteral("(no list)")};
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, 0).data().toString();
    return out;
}

PlaybackPlayer *TestPlaybackPlayerE2e::openTodaysReplay(Lumora &app, bool signedIn)
{
    const QString account = QStringLiteral("amy.normal@lumora.test");
    if (!signedIn && !signIn(app, account, LocalService::fixturePassword(account)))
        return nullptr;
    app.closeAlertForm();
    ClassReview &review = app.lessons().review();
    QSignalSpy classes(&review, &ClassReview::reviewClassesShown);
    app.gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    if (!classes.wait(10000))
        return nullptr;
    for (ClassReviewDetailItemRenderer *row : review.reviewRows) {
        if (row->isVisible() &&
            JsonReader::text(row->detailData(), QStringLiteral("fileSn")) == QLatin1String("9001")) {
            QTest::mouseClick(row->imgPlayReviewVideo, Qt::LeftButton);
            auto *player = app.findChild<PlaybackPlayer *>();
            if (!QTest::qWaitFor([&] { return player && player->bar() && player->bar()->isVisible(); },
                                 10000))
                return nullptr;
            return player;
        }
    }
    return nullptr;
}

void TestPlaybackPlayerE2e::replayFromTheReviewList()
{
    auto app = m_world.startApp();
    QVERIFY(app);
    const QString account = QStringLiteral("amy.normal@lumora.test");
    QVERIFY(signIn(*app, account, LocalService::fixturePassword(account)));
    app->closeAlertForm();
    ClassReview &review = app->lessons().review();
    QSignalSpy classes(&review, &ClassReview::reviewClassesShown);
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QVERIFY(classes.wait(10000));

    // Today's class: the service keeps its recording.
    ClassReviewDetailItemRenderer *today = nullptr;
    for (ClassReviewDetailItemRenderer *row : review.reviewRows)
        if (row->isVisible() && JsonReader::text(row->detailData(), QStringLiteral("fileSn")) == QLatin1String("9001"))
            today = row;
    QVERIFY(today);
    QVERIFY(today->imgPlayReviewVideo->isVisible());
    QTest::mouseClick(today->imgPlayReviewVideo, Qt::LeftButton);

    // The class page in playback mode.
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, int(K::MOBILE_PAGE_REVIEW_VIDEO), 10000);
    QVERIFY(app->isPlayback);
    auto *player = app->findChild<PlaybackPlayer *>();
    QVERIFY(player);
    PlaybackSession &session = app->playback().session();
    QTRY_VERIFY_WITH_TIMEOUT(session.isOpen() && player->bar(), 10000);
    PlaybackBar *bar = player->bar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 10000);
    if (QWidget *mic = app->findChild<QWidget *>(QStringLiteral("micControls")))
        QVERIFY(!mic->isVisible());
    QCOMPARE(bar->btnStop->text(), app->bundleText(QStringLiteral("btnPlaybackStop")));

    // The length arrives, the replay starts by itself: the duration, the pause picture, and the
    // consultant's pictures moving in the main video.
    QTRY_VERIFY_WITH_TIMEOUT(bar->btnPlay->isEnabled(), 20000);
    // The recording's 30 s, as the server measures its stream (a frame short of it).
    QVERIFY2(QRegularExpression(QStringLiteral("^ / 00:00:(29|30)$")).match(bar->lblPlaybackDurationLabel->text()).hasMatch(),
             qPrintable(bar->lblPlaybackDurationLabel->text()));
    QTRY_COMPARE_WITH_TIMEOUT(player->timeline().playStatus(), PlaybackTimeline::VIDEO_PAUSE, 10000);
    QCOMPARE(bar->btnPlay->property("image").toString(), QStringLiteral("iconPause"));
    QTRY_VERIFY_WITH_TIMEOUT(player->videoTile() && app->classroom().participants().mainVideo() == player->videoTile(), 10000);
    VideoSurface *surface = player->videoTile()->video();
    QCOMPARE(player->videoTile()->displayName, QStringLiteral("Teacher Tom"));
    QTRY_VERIFY_WITH_TIMEOUT(surface->pictureCount() > 0, 15000);
    quint64 seen = surface->pictureCount();
    QTRY_VERIFY_WITH_TIMEOUT(surface->pictureCount() > seen + 5, 10000);
    // The recorded chat line of 2 s, from the consultant's stream.
    QTRY_VERIFY_WITH_TIMEOUT(chatTexts(*app).contains(QStringLiteral("Hello - welcome to class")), 10000);
    // The position label moves with the play head.
    QTRY_VERIFY_WITH_TIMEOUT(bar->lblPlaybackPositionLabel->text() >= QStringLiteral("00:00:04"), 10000);

    // Pause by a click: the play picture, the video stands.
    QTest::mouseClick(bar->btnPlay, Qt::LeftButton);
    QCOMPARE(player->timeline().playStatus(), PlaybackTimeline::VIDEO_RESUME);
    QCOMPARE(bar->btnPlay->property("image").toString(), QStringLiteral("iconPlay"));
    QTest::qWait(1500);
    seen = surface->pictureCount();
    const QString pausedAt = bar->lblPlaybackPositionLabel->text();
    QTest::qWait(1500);
    QCOMPARE(surface->pictureCount(), seen);
    QCOMPARE(bar->lblPlaybackPositionLabel->text(), pausedAt);
    // Resume by a click: it moves again.
    QTest::mouseClick(bar->btnPlay, Qt::LeftButton);
    QCOMPARE(bar->btnPlay->property("image").toString(), QStringLiteral("iconPause"));
    QTRY_VERIFY_WITH_TIMEOUT(surface->pictureCount() > seen + 5, 10000);

    // A seek to 23 s by the slider: the chat as of then (both lines), the class as of then.
    QSignalSpy applied(player, &PlaybackPlayer::seekApplied);
    bar->hsPlaybackPositionBar->setValue(23 * 10 * PlaybackBar::SliderSteps / 30);
    QVERIFY(!applied.isEmpty() || applied.wait(5000));
    QVERIFY(qAbs(applied.last().first().toDouble() - 23) < 0.1);
    // The label shows the sought position at once, not at the play head's next second.
    const QString sought = bar->lblPlaybackPositionLabel->text();
    QVERIFY2(sought == QStringLiteral("00:00:22") || sought == QStringLiteral("00:00:23"), qPrintable(sought));
    QCOMPARE(chatTexts(*app), (QStringList{"Hello - welcome to class", "Bye"}));
    QStringList users;
    for (const PlaybackParticipant &u : player->lastSeek().users)
        users.append(u.name);
    QVERIFY2(users.contains(QStringLiteral("Teacher Tom")) && users.contains(QStringLiteral("Ben")) &&
                 users.contains(QStringLiteral("Amy")),
             qPrintable(users.join(',')));
    QTRY_VERIFY_WITH_TIMEOUT(bar->lblPlaybackPositionLabel->text() >= QStringLiteral("00:00:23"), 8000);
    seen = surface->pictureCount();
    QTRY_VERIFY_WITH_TIMEOUT(surface->pictureCount() > seen + 3, 10000);
    // Back to 5 s: only the first line.
    bar->hsPlaybackPositionBar->setValue(5 * 10 * PlaybackBar::SliderSteps / 30);
    QTRY_COMPARE_WITH_TIMEOUT(chatTexts(*app), QStringList{QStringLiteral("Hello - welcome to class")}, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(bar->lblPlaybackPositionLabel->text() < QStringLiteral("00:00:10"), 5000);

    // Stop by a click: the start of the bar, the play picture, the video stands.
    QTest::mouseClick(bar->btnStop, Qt::LeftButton);
    QCOMPARE(player->timeline().playStatus(), PlaybackTimeline::VIDEO_PLAY);
    QCOMPARE(bar->btnPlay->property("image").toString(), QStringLiteral("iconPlay"));
    QCOMPARE(bar->lblPlaybackPositionLabel->text(), QStringLiteral("00:00:00"));
    QTest::qWait(1000);
    seen = surface->pictureCount();
    QTest::qWait(1500);
    QCOMPARE(surface->pictureCount(), seen);

    // Leaving the page ends the replay and gives the microphone bar back.
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QVERIFY(!session.isOpen());
    QVERIFY(!bar->isVisibleTo(app.get()));
    QTRY_VERIFY(!player->videoTile());
}

void TestPlaybackPlayerE2e::replayedRoomAsOfEachPosition()
{
    auto app = m_world.startApp();
    QVERIFY(app);
    PlaybackPlayer *player = openTodaysReplay(*app);
    QVERIFY(player);
    PlaybackBar *bar = player->bar();
    auto *room = app->findChild<RoomReplay *>();
    QVERIFY(room);
    // The bars tick faster here than the replay's 15 s.
    QTimer *bars = app->classroom().timers().bwDispTimer;
    QVERIFY(bars);
    QCOMPARE(bars->interval(), 15000);
    bars->setInterval(250);

    // The automatic start at 3 s: Amy, who came before the consultant, and the consultant.
    QTRY_COMPARE_WITH_TIMEOUT(participantRows(*app), (QStringList{"Amy", "Teacher Tom"}), 20000);
    // Every entry carries its simulated bandwidth bars.
    QTRY_VERIFY_WITH_TIMEOUT(app->classroom().vidConfUsers.size() == 2 &&
                                 app->classroom().vidConfUsers.first()->bw.size() == 7,
                             10000);
    for (const UserPtr &u : app->classroom().vidConfUsers) {
        QCOMPARE(u->bwUnit, 125.0);
        QCOMPARE(u->bw.size(), 7);
        for (double v : u->bw)
            QVERIFY2(v >= 600 && v <= 800, qPrintable(QString::number(v)));
    }

    // The consultant's picture keeps in step with the play head (the server sends seconds ahead).
    PlaybackVideo &video = app->playback().video();
    PlaybackNetStream *presenter = app->playback().session().streams().presenterStream();
    QVERIFY(presenter);
    QTRY_VERIFY_WITH_TIMEOUT(video.picturesShown() > 3, 10000);
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(400);
        QVERIFY2(qAbs(video.pictureTime() / 1000.0 - presenter->time()) < 1.0,
                 qPrintable(QStringLiteral("%1 %2").arg(video.pictureTime()).arg(presenter->time())));
    }

    // Played on: the mouse mark of 6 s a little off its spot, then the pointer of 7 s exactly
    // at its place, the mouse hidden by it.
    PointerSharing &sharing = app->whiteboard().sharing();
    Whiteboard *board = app->whiteboard().view();
    QVERIFY(board);
    QTRY_VERIFY_WITH_TIMEOUT(
        sharing.mousePos() == QPointF(112, 125) || sharing.pointerPos() == QPointF(150, 110), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(sharing.pointerPos() == QPointF(150, 110), 5000);
    QVERIFY(!board->imgPointer->isHidden());
    QVERIFY(board->imgMouse->isHidden());
    const double dpi = LayoutScale::dpiRate;
    QCOMPARE(board->imgPointer->pos(), QPoint(qRound(150 * dpi), qRound(110 * dpi)));
    // Amy's poll answer of 9 s on her row; Ben's login of 10 s lists him; the staff member who
    // came at 11 s is never listed.
    QTRY_COMPARE_WITH_TIMEOUT(
        participantRows(*app),
        (QStringList{"Amy (" + app->bundleText("lblPoll") + " 2)", "Teacher Tom", "Ben"}), 10000);
    // The recording's clock of 12 s, fifteen hours on as the class showed it.
    ClockReplay &clock = room->clock();
    QVERIFY(clock.label());
    const QString at12 = SessionServices::getMinFromTime(1764583212000.0, true).toString("HH:mm:ss");
    QTRY_COMPARE_WITH_TIMEOUT(clock.label()->text(), at12, 5000);
    QVERIFY(clock.label()->isVisible());

    // Dragging the slider's thumb tells where it would go.
    QSlider *slider = bar->hsPlaybackPositionBar;
    slider->setSliderDown(true);
    slider->setSliderPosition(5 * PlaybackBar::SliderSteps);
    QCOMPARE(slider->toolTip(),
             PlaybackTimeline::createPlaybackTimeString(player->timeline().playbackDuration / 2));
    slider->setSliderDown(false);
    QVERIFY(slider->toolTip().isEmpty());

    // Seeks by the slider: the list, the polls and the clock as of each position.
    const QString poll = app->bundleText(QStringLiteral("lblPoll"));
    struct Step
    {
        double at;
        QStringList rows;
    };
    const QList<Step> steps{
        {20, {"Teacher Tom", "Ben (" + poll + " 1)", "Amy (" + poll + " 3)"}}, // Amy back at 18
        {5, {"Amy", "Teacher Tom"}},                                           // before Ben, no poll yet
        {17, {"Teacher Tom", "Ben (" + poll + " 1)"}},                         // Amy away from 15 to 18
        {26, {"Teacher Tom", "Amy (" + poll + " 3)"}},                         // Ben left at 25
    };
    QSignalSpy applied(player, &PlaybackPlayer::seekApplied);
    for (const Step &step : steps) {
        applied.clear();
        const double duration = player->timeline().playbackDuration;
        bar->hsPlaybackPositionBar->setValue(qRound(step.at * 10 * PlaybackBar::SliderSteps / duration));
        QVERIFY(!applied.isEmpty() || applied.wait(5000));
        const double position = applied.last().first().toDouble();
        QVERIFY2(qAbs(position - step.at) < 0.1, qPrintable(QString::number(position)));
        QCOMPARE(participantRows(*app), step.rows);
        const double clockMs =
            1764583200000.0 + position * 1000 + player->timeline().recording().startTimeGap;
        QCOMPARE(clock.label()->text(), SessionServices::getMinFromTime(clockMs, true).toString("HH:mm:ss"));
    }
    // The bars go on after the seeks, for whoever is listed.
    QVERIFY(!app->classroom().vidConfUsers.isEmpty());
    const UserPtr tom = app->classroom().vidConfUsers.first();
    const QList<double> shownBars = tom->bw;
    QTRY_VERIFY_WITH_TIMEOUT(tom->bw != shownBars, 5000);

    // Played to its end: the replay stops and its connection closes; Play does nothing more.
    QTRY_VERIFY_WITH_TIMEOUT(player->timeline().ended(), 15000);
    QVERIFY(!app->playback().session().isOpen());
    QCOMPARE(player->timeline().playStatus(), PlaybackTimeline::VIDEO_PLAY);
    QCOMPARE(bar->lblPlaybackPositionLabel->text(), QStringLiteral("00:00:00"));
    if (bar->btnPlay->isEnabled())
        QTest::mouseClick(bar->btnPlay, Qt::LeftButton);
    QCOMPARE(player->timeline().playStatus(), PlaybackTimeline::VIDEO_PLAY);

    // Leaving the replay keeps nothing; opened again, it starts from an empty room.
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QVERIFY(!bars->isActive());
    QVERIFY(app->classroom().vidConfUsers.isEmpty());
    QVERIFY(clock.label()->isHidden());
    QVERIFY(board->imgPointer->isHidden() && board->imgMouse->isHidden());
    QVERIFY(openTodaysReplay(*app, true));
    QVERIFY(participantRows(*app).isEmpty());
    QVERIFY(clock.label()->isHidden());
    QVERIFY(board->imgPointer->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(participantRows(*app), (QStringList{"Amy", "Teacher Tom"}), 20000);
}

void TestPlaybackPlayerE2e::everyMemberHeardAsThePlayHeadReachesThem()
{
    if (!m_hasPulse)
        QSKIP("no private PulseAudio daemon");
    // A tone is heard above this amplitude, and is absent below the other. (The consultant's
    // sound, decoded behind his pictures, can come in bursts on a loaded machine: for him,
    // heard at all is enough.)
    constexpr double Heard = 300, Silent = 60;
    auto app = m_world.startApp();
    QVERIFY(app);
    PlaybackPlayer *player = openTodaysReplay(*app);
    QVERIFY(player);
    ReplaySound &sound = app->playback().sound();
    // Amy and Ben have streams of their own (voice only); both are fed.
    QTRY_COMPARE_WITH_TIMEOUT(sound.count(), 2, 10000);

    // Before Ben's login of 10 s: the consultant and Amy (there before him), not Ben.
    const auto amyAndTom = [](const Tones &t) { return t.amy > Heard && t.tom > Silent; };
    const auto benAndTom = [](const Tones &t) { return t.ben > Heard && t.tom > Silent; };
    QTRY_VERIFY_WITH_TIMEOUT(position(player) >= QStringLiteral("00:00:04"), 20000);
    Tones t = loudestUntil(player, QStringLiteral("00:00:07"), amyAndTom);
    QVERIFY2(position(player) < QStringLiteral("00:00:10"), qPrintable(position(player)));
    QVERIFY2(t.tom > Silent && t.amy > Heard && t.ben < Silent, qPrintable(t.text()));
    // Ben's login starts his voice.
    QTRY_VERIFY_WITH_TIMEOUT(position(player) >= QStringLiteral("00:00:11"), 10000);
    t = loudestUntil(player, QStringLiteral("00:00:16"), benAndTom);
    QVERIFY2(t.ben > Heard && t.tom > Silent, qPrintable(t.text() + " at " + position(player)));
    const PlayHeadFeed *ben = nullptr;
    for (const RecordedUser &u : app->playback().session().streams().plan().after)
        if (u.name == QLatin1String("Ben"))
            ben = sound.feed(u.ns);
    QVERIFY(ben && ben->soundPlayed() > 0);

    // Paused: silence from every stream.
    QTest::mouseClick(player->bar()->btnPlay, Qt::LeftButton);
    QCOMPARE(player->timeline().playStatus(), PlaybackTimeline::VIDEO_RESUME);
    QTest::qWait(800);
    t = heard(1000);
    QVERIFY2(t.tom < Silent && t.amy < Silent && t.ben < Silent, qPrintable(t.text()));

    // A seek to 20 s plays on from there: Ben is heard again, as of then.
    QVERIFY(qAbs(seekTo(player, 20) - 20) < 0.1);
    t = loudestUntil(player, QStringLiteral("00:00:24"), benAndTom);
    QVERIFY2(t.ben > Heard && t.tom > Silent, qPrintable(t.text() + " at " + position(player)));
    // Back to 5 s, before his login: his voice stops at once; the consultant and Amy go on.
    QVERIFY(qAbs(seekTo(player, 5) - 5) < 0.1);
    QTest::qWait(800);
    t = loudestUntil(player, QStringLiteral("00:00:08"), amyAndTom);
    QVERIFY2(position(player) < QStringLiteral("00:00:10"), qPrintable(position(player)));
    QVERIFY2(t.ben < Silent && t.amy > Heard && t.tom > Silent, qPrintable(t.text() + " at " + position(player)));

    // Left: nothing is played any more.
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QCOMPARE(sound.count(), 0);
    QTest::qWait(300);
    t = heard(1000);
    QVERIFY2(t.tom < Silent && t.amy < Silent && t.ben < Silent, qPrintable(t.text()));
}

void TestPlaybackPlayerE2e::fromTheBeginningLoginsRideOnThePlayHead()
{
    // Amy's login is time 0; the consultant comes at 4 s, leaves at 12 s and is back at 15 s;
    // Ben is there from 9 s to 20 s. The board: page 1 from 5 s with a shape of 7 s, page 2
    // from 16 s. Chat of 1 s (nobody's stream carries it) and of 17 s (the consultant's).
    auto app = m_world.startApp();
    QVERIFY(app);
    const QString account = QStringLiteral("amy.normal@lumora.test");
    QVERIFY(signIn(*app, account, LocalService::fixturePassword(account)));
    app->closeAlertForm();
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    app->toReviewClass(QStringLiteral("_recording_room8120_1_202612018120"));
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, int(K::MOBILE_PAGE_REVIEW_VIDEO), 10000);
    auto *player = app->findChild<PlaybackPlayer *>();
    QVERIFY(player);
    QSignalSpy applied(player, &PlaybackPlayer::seekApplied);
    QTRY_VERIFY_WITH_TIMEOUT(player->bar() && player->bar()->btnPlay->isEnabled(), 20000);
    PlaybackBar *bar = player->bar();
    const auto rowsBecome = [&](const QStringList &rows, int ms) {
        if (QTest::qWaitFor([&] { return participantRows(*app) == rows; }, ms))
            return true;
        qWarning("listed %s at %s", qPrintable(participantRows(*app).join(',')), qPrintable(position(player)));
        return false;
    };
    auto *board = app->findChild<BoardReplay *>();
    QVERIFY(board);
    // The length flag: from the first login to the last logout, 26 s; no gap at the start.
    QCOMPARE(bar->lblPlaybackDurationLabel->text(), QStringLiteral(" / 00:00:26"));
    QCOMPARE(player->timeline().recording().startTimeGap, 0.0);

    // The automatic start at 3 s: Amy only; the consultant's login is still ahead.
    QVERIFY(!applied.isEmpty() || applied.wait(10000));
    QVERIFY(qAbs(applied.first().first().toDouble() - 3) < 0.1);
    QStringList users;
    for (const PlaybackParticipant &u : player->lastSeek().users)
        users.append(u.name);
    QCOMPARE(users, QStringList{QStringLiteral("Amy")});
    QTRY_COMPARE_WITH_TIMEOUT(chatTexts(*app), QStringList{QStringLiteral("Is anybody here")}, 3000);
    PlaybackNetStream *tom = app->playback().session().streams().presenterStream();
    QVERIFY(tom && tom->isPaused);

    // The play head reaches his login: listed, his pictures move, and his stream's cues play on
    // (the shape of 7 s appears without a seek).
    QVERIFY(rowsBecome(QStringList{"Amy", "Teacher Tom"}, 5000));
    QVERIFY2(position(player) >= QStringLiteral("00:00:04"), qPrintable(position(player)));
    QTRY_VERIFY_WITH_TIMEOUT(player->videoTile(), 5000);
    VideoSurface *surface = player->videoTile()->video();
    quint64 seen = surface->pictureCount();
    QTRY_VERIFY_WITH_TIMEOUT(surface->pictureCount() > seen + 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(drawnShapes(*app).size(), 1, 8000);
    QVERIFY2(position(player) < QStringLiteral("00:00:12"), qPrintable(position(player)));
    QVERIFY(rowsBecome(QStringList{"Amy", "Teacher Tom", "Ben"}, 8000));
    // He leaves at 12 s: unlisted, his picture stands.
    QVERIFY(rowsBecome(QStringList{"Amy", "Ben"}, 8000));
    QTest::qWait(700);
    seen = surface->pictureCount();
    QTest::qWait(1200);
    QCOMPARE(surface->pictureCount(), seen);
    QVERIFY(tom->isPaused);
    // His stream's cue of coming back sits where he left; he is not listed before 15 s.
    if (position(player) < QStringLiteral("00:00:15"))
        QCOMPARE(participantRows(*app), (QStringList{"Amy", "Ben"}));
    // Back at 15 s: listed again, his pictures move on, and his chat of 17 s comes.
    QVERIFY(rowsBecome(QStringList{"Amy", "Ben", "Teacher Tom"}, 8000));
    QTRY_VERIFY_WITH_TIMEOUT(surface->pictureCount() > seen + 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(chatTexts(*app), (QStringList{"Is anybody here", "Back again"}), 8000);

    // Seeks: the list, the chat and the board as of each position.
    struct Step
    {
        double at;
        QStringList rows;
        QStringList chat;
        int page;
        int shapes;
        bool tomPlays;
    };
    const QList<Step> steps{
        {8, {"Amy", "Teacher Tom"}, {"Is anybody here"}, 0, 1, true},
        {13, {"Amy", "Ben"}, {"Is anybody here"}, 0, 1, false}, // he is away
        {18, {"Amy", "Ben", "Teacher Tom"}, {"Is anybody here", "Back again"}, 1, 0, true},
        {2, {"Amy"}, {"Is anybody here"}, 0, 0, false}, // before his first login
    };
    for (const Step &step : steps) {
        const double at = seekTo(player, step.at);
        QVERIFY2(qAbs(at - step.at) < 0.1, qPrintable(QString::number(at)));
        QCOMPARE(!tom->isPaused, step.tomPlays);
        QCOMPARE(participantRows(*app), step.rows);
        // The chat is written back a line at a time.
        QTRY_COMPARE_WITH_TIMEOUT(chatTexts(*app), step.chat, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(board->link()->currentPage(), step.page, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(drawnShapes(*app).size(), step.shapes, 3000);
    }
    // From 2 s the play head reaches his login again: he is started once more.
    QVERIFY(rowsBecome(QStringList{"Amy", "Teacher Tom"}, 6000));
    QVERIFY(!tom->isPaused);
}

QTEST_MAIN(TestPlaybackPlayerE2e)
#include "tst_playbackplayer_e2e.moc"
