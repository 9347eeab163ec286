// The member replays an attended class from the review list, against the local service over
// real sockets: the class page in playback mode with the playback bar instead of the microphone
// bar, the consultant's recorded video as the main video, the recorded chat, play, pause and
// stop by clicks on the bar, a seek by the position slider that writes the chat back as of that
// position, and the way back to the list.
#include "SignInWorld.h"

#include "core/util/JsonReader.h"
#include "features/chat/ChatController.h"
#include "features/lessons/ClassReview.h"
#include "features/lessons/ContentWidgets.h"
#include "features/playback/PlaybackBar.h"
#include "features/playback/PlaybackPlayer.h"
#include "features/playback/PlaybackSession.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>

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

private:
    static QStringList chatTexts(Lumora &app);
    SignInWorld m_world;
};

void TestPlaybackPlayerE2e::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestPlaybackPlayerE2e::init()
{
    m_world.resetWorld();
    EditionSettings::Hosts::MOBILE_API_HOST = m_world.service().host();
    EditionSettings::Hosts::MESTREL_VIDEO_REVIEW_HOST = m_world.service().host();
    K::PLAYBACK_MEDIA_HOSTS = {m_world.service().mediaHost()};
    K::RECORD_STORE_PORT = QUrl(m_world.service().listener(QStringLiteral("recordstore"))).port();
    QVERIFY(K::RECORD_STORE_PORT > 0);
}

void TestPlaybackPlayerE2e::cleanupTestCase()
{
    m_world.stopPeers();
}

QStringList TestPlaybackPlayerE2e::chatTexts(Lumora &app)
{
    QStringList out;
    for (const ChatMessage &m : app.chat().chatList())
        out.append(m.message.trimmed());
    return out;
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

QTEST_MAIN(TestPlaybackPlayerE2e)
#include "tst_playbackplayer_e2e.moc"
