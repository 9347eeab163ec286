// The board of a replayed class, against the local service over real sockets: the slides of the
// recording on the board (found through the candidate folders as the service received the list
// requests), the recorded shapes as of each sought position, the page turned by the recorded
// page cue, the page combo's choice of a page's stint, and a board the member cannot change.
#include "SignInWorld.h"

#include "core/util/JsonReader.h"
#include "features/chat/ChatController.h"
#include "features/classroom/ClassroomController.h"
#include "features/lessons/ClassReview.h"
#include "features/lessons/ContentWidgets.h"
#include "features/playback/BoardReplay.h"
#include "features/playback/LocalBoardLink.h"
#include "features/playback/PlaybackBar.h"
#include "features/playback/PlaybackPlayer.h"
#include "features/playback/PlaybackSession.h"
#include "features/whiteboard/PointerSharing.h"
#include "features/whiteboard/WhiteboardController.h"
#include "features/whiteboard/board/ShapeRef.h"
#include "features/whiteboard/stage/DrawingStage.h"
#include "features/whiteboard/view/Whiteboard.h"

#include <QApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QUrl>

using K = KavantConstants;
using namespace SignInSteps;

class TestBoardReplayE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void boardAsOfEachPosition();
    void slideListThroughItsFolders();
    void meetingRoomSlidesAfterEarlierFolders();
    void materialControlsFollowTheSerial_data();
    void materialControlsFollowTheSerial();
    void integrationModeSlideFolder_data();
    void integrationModeSlideFolder();

private:
    // Drawn shapes of the board's page as "tool:sID", and the slide pictures' addresses.
    static QStringList drawn(Lumora &app);
    static QStringList pictures(Lumora &app);
    // Pixels of the stage's picture that are not the board's white.
    static int inkOf(Lumora &app);
    // A seek by the slider, the replay paused there.
    static void seek(PlaybackPlayer &player, BoardReplay &board, double seconds);
    // The chat panel's lines and the participant list's names, as shown.
    static QString chatText(Lumora &app);
    static QString listedNames(Lumora &app);
    // The slide list requests the service received, oldest first, as "path folder dir".
    QStringList listRequests();
    std::unique_ptr<Lumora> openReplay(BoardReplay **board, PlaybackPlayer **player);
    SignInWorld m_world;
};

void TestBoardReplayE2e::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestBoardReplayE2e::init()
{
    m_world.resetWorld();
    QVERIFY(m_world.useReplayHosts() > 0);
    m_world.service().testControl(QStringLiteral("materials/reset"));
}

void TestBoardReplayE2e::cleanupTestCase()
{
    m_world.stopPeers();
}

QStringList TestBoardReplayE2e::drawn(Lumora &app)
{
    QStringList out;
    for (wb::ShapeRef *s : app.whiteboard().whiteboard().getShapes()) {
        if (!s->isDrawn || s->shapeType.value_or(-1) == 10)
            continue;
        out.append(QString::number(s->shapeType.value_or(-1)) + QLatin1Char(':') +
                   QString::number(s->propertyBag.getProperty(QStringLiteral("sID")).toDouble()));
    }
    return out;
}

QStringList TestBoardReplayE2e::pictures(Lumora &app)
{
    QStringList out;
    for (wb::ShapeRef *s : app.whiteboard().whiteboard().getShapes())
        if (s->isDrawn && s->shapeType.value_or(-1) == 10)
            out.append(s->propertyBag.getProperty(QStringLiteral("src")).toString());
    return out;
}

int TestBoardReplayE2e::inkOf(Lumora &app)
{
    wb::DrawingStage *stage = app.whiteboard().stage();
    if (!stage)
        return 0;
    const QImage img = stage->grab().toImage();
    int ink = 0;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            if (img.pixel(x, y) != img.pixel(0, 0))
                ++ink;
    return ink;
}

void TestBoardReplayE2e::seek(PlaybackPlayer &player, BoardReplay &board, double seconds)
{
    QSignalSpy shown(&board, &BoardReplay::boardShown);
    const double duration = player.timeline().playbackDuration;
    player.bar()->hsPlaybackPositionBar->setValue(int(seconds * 10 * PlaybackBar::SliderSteps / duration + 0.5));
    QVERIFY(!shown.isEmpty() || shown.wait(5000));
    QVERIFY2(qAbs(shown.last().first().toDouble() - seconds) < 0.2, qPrintable(shown.last().first().toString()));
    // Paused before the streams resume there.
    if (player.timeline().playStatus() == PlaybackTimeline::VIDEO_PAUSE)
        QTest::mouseClick(player.bar()->btnPlay, Qt::LeftButton);
    QCOMPARE(player.timeline().playStatus(), PlaybackTimeline::VIDEO_RESUME);
}

std::unique_ptr<Lumora> TestBoardReplayE2e::openReplay(BoardReplay **board, PlaybackPlayer **player)
{
    auto app = m_world.startApp();
    if (!app)
        return nullptr;
    const QString account = QStringLiteral("amy.normal@lumora.test");
    if (!signIn(*app, account, LocalService::fixturePassword(account)))
        return nullptr;
    app->closeAlertForm();
    *board = app->findChild<BoardReplay *>();
    *player = app->findChild<PlaybackPlayer *>();
    return app;
}

void TestBoardReplayE2e::boardAsOfEachPosition()
{
    BoardReplay *board = nullptr;
    PlaybackPlayer *player = nullptr;
    auto app = openReplay(&board, &player);
    QVERIFY(app && board && player);
    QSignalSpy listed(board, &BoardReplay::slidesShown);
    ClassReview &review = app->lessons().review();
    QSignalSpy classes(&review, &ClassReview::reviewClassesShown);
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QVERIFY(classes.wait(10000));
    ClassReviewDetailItemRenderer *today = nullptr;
    for (ClassReviewDetailItemRenderer *row : review.reviewRows)
        if (row->isVisible() && JsonReader::text(row->detailData(), QStringLiteral("fileSn")) == QLatin1String("9001"))
            today = row;
    QVERIFY(today);
    QTest::mouseClick(today->imgPlayReviewVideo, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, int(K::MOBILE_PAGE_REVIEW_VIDEO), 10000);

    // The recording's two slides, from the first folder asked.
    QVERIFY(!listed.isEmpty() || listed.wait(15000));
    QCOMPARE(listed.first().first().toInt(), 2);
    const QJsonArray received =
        m_world.service().testControl(QStringLiteral("materials/requests")).value(QStringLiteral("requests")).toArray();
    QStringList lists;
    for (const QJsonValue &r : received)
        if (r.toObject().value(QStringLiteral("path")).toString().endsWith(QLatin1String("listFiles.php")))
            lists.append(r.toObject().value(QStringLiteral("path")).toString() + QLatin1Char('?') +
                         r.toObject().value(QStringLiteral("query")).toObject().value(QStringLiteral("filepath")).toString() +
                         QLatin1Char('&') +
                         r.toObject().value(QStringLiteral("query")).toObject().value(QStringLiteral("dir")).toString());
    QCOMPARE(lists, QStringList{QStringLiteral("/mr4/php/listFiles.php?room5002_5002&5002")});
    Whiteboard *view = app->whiteboard().view();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible() && view->drawingArea->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(pictures(*app).size() == 1, 5000);
    QVERIFY2(pictures(*app).first().contains(QLatin1String("/mr4/5002/room5002_5002/s3.png")),
             qPrintable(pictures(*app).first()));
    // The slide's picture is drawn on the board.
    QTRY_VERIFY_WITH_TIMEOUT(inkOf(*app) > 500, 10000);
    // The page combo: all pages, then each slide's page.
    QCOMPARE(view->cboxWBPage->count(), 3);
    QCOMPARE(view->cboxWBPage->itemText(0), app->bundleText(QStringLiteral("lblAll")));
    QCOMPARE(view->cboxWBPage->itemText(2), QStringLiteral("2"));
    QVERIFY(view->cboxWBPage->isVisibleTo(view));
    // The member's board tools are not there.
    QVERIFY(!view->toolBox->isVisibleTo(view));
    QVERIFY(!view->imgPrevPage->isVisibleTo(view));
    QVERIFY(!view->imgNextPage->isVisibleTo(view));

    QTRY_COMPARE_WITH_TIMEOUT(player->timeline().playStatus(), PlaybackTimeline::VIDEO_PAUSE, 20000);
    // Each position is looked at with the replay paused there: playing on, the next cue would
    // soon be drawn.
    // 10 s: the first page with the rectangle drawn at 4 s.
    seek(*player, *board, 10);
    QTRY_COMPARE_WITH_TIMEOUT(drawn(*app), QStringList{QStringLiteral("2:1")}, 3000);
    QCOMPARE(board->link()->currentPage(), 0);
    // 2 s: before the rectangle.
    seek(*player, *board, 2);
    QTRY_VERIFY_WITH_TIMEOUT(drawn(*app).isEmpty(), 3000);
    QCOMPARE(pictures(*app).size(), 1);
    // A recording that takes its board from the event file: the board as of the position the
    // timeline names (18 s) is drawn without a seek: the second page and its circle.
    Q_EMIT player->timeline().localBoardReplayDue(18);
    QCOMPARE(board->link()->currentPage(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(drawn(*app), QStringList{QStringLiteral("3:2")}, 2000);
    // 18 s: the second page (from 14 s) with its circle of 16 s and its own slide.
    seek(*player, *board, 18);
    QTRY_COMPARE_WITH_TIMEOUT(drawn(*app), QStringList{QStringLiteral("3:2")}, 3000);
    QCOMPARE(board->link()->currentPage(), 1);
    QCOMPARE(app->whiteboard().whiteboard().getConnectionManager()->getSelectedOwnPage(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(pictures(*app).size() == 1 &&
                                 pictures(*app).first().contains(QLatin1String("room5002_5002/s4.png")),
                             5000);
    // 23 s: the page was cleared at 21 s; its slide stays.
    seek(*player, *board, 23);
    QTRY_VERIFY_WITH_TIMEOUT(drawn(*app).isEmpty(), 3000);
    QCOMPARE(pictures(*app).size(), 1);

    // 5 s, then the replay plays on: the presenter's mouse (6 s), then his pointer (7 s) show on
    // the first page, and the recorded page cue of 14 s turns the page and hides the pointer.
    seek(*player, *board, 5);
    QCOMPARE(board->link()->currentPage(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(app->whiteboard().whiteboard().getConnectionManager()->getSelectedOwnPage(), 0, 3000);
    QVERIFY(!view->imgMouse->isVisibleTo(view) && !view->imgPointer->isVisibleTo(view));
    QTest::mouseClick(player->bar()->btnPlay, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(view->imgMouse->isVisibleTo(view), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(view->imgPointer->isVisibleTo(view), 5000);
    QCOMPARE(app->whiteboard().sharing().pointerPos(), QPointF(150, 110));
    // The stream brings the cue well ahead of its picture; the page waits for its time.
    QTRY_VERIFY_WITH_TIMEOUT(player->bar()->lblPlaybackPositionLabel->text() >= QStringLiteral("00:00:12"), 10000);
    QCOMPARE(board->link()->currentPage(), 0);
    QVERIFY(view->imgPointer->isVisibleTo(view));
    QTRY_COMPARE_WITH_TIMEOUT(board->link()->currentPage(), 1, 10000);
    QVERIFY2(player->bar()->lblPlaybackPositionLabel->text() >= QStringLiteral("00:00:13"),
             qPrintable(player->bar()->lblPlaybackPositionLabel->text()));
    QTRY_COMPARE_WITH_TIMEOUT(app->whiteboard().whiteboard().getConnectionManager()->getSelectedOwnPage(), 1, 3000);
    QVERIFY(!view->imgMouse->isVisibleTo(view));
    QVERIFY(!view->imgPointer->isVisibleTo(view));

    // A drag on the board by the member changes nothing and asks nothing: the first page's
    // rectangle is there to be dragged.
    seek(*player, *board, 10);
    QTRY_VERIFY_WITH_TIMEOUT(drawn(*app) == QStringList{QStringLiteral("2:1")} && pictures(*app).size() == 1, 3000);
    wb::DrawingStage *stage = app->whiteboard().stage();
    QVERIFY(stage);
    const auto placed = [&app] {
        QStringList out;
        for (wb::ShapeRef *s : app->whiteboard().whiteboard().getShapes())
            out.append(s->sID + QLatin1Char('@') + s->propertyBag.getProperty(QStringLiteral("x")).toString() +
                       QLatin1Char(',') + s->propertyBag.getProperty(QStringLiteral("y")).toString());
        return out;
    };
    const QStringList before = placed();
    const qsizetype calls = board->link()->operations.size();
    QWidget *surface = stage->viewport();
    const auto send = [surface](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, surface->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(surface, &e);
    };
    // From the rectangle out over the slide.
    send(QEvent::MouseButtonPress, stage->toView(QPointF(20, 40)), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i) {
        send(QEvent::MouseMove, stage->toView(QPointF(20 + 25 * i, 40 + 15 * i)), Qt::NoButton, Qt::LeftButton);
        QTest::qWait(20);
    }
    send(QEvent::MouseButtonRelease, stage->toView(QPointF(220, 160)), Qt::LeftButton, Qt::NoButton);
    QTest::qWait(300);
    QCOMPARE(drawn(*app), QStringList{QStringLiteral("2:1")});
    QCOMPARE(placed(), before);
    QCOMPARE(board->link()->operations.size(), calls);

    // The second page picked in the combo: its stint from 14 s to the end is the slider's span.
    const QString whole = player->bar()->lblPlaybackDurationLabel->text();
    Q_EMIT view->cboxWBPage->activated(2);
    // (The server measures the recording a frame short of its 30 s.)
    QVERIFY2(QRegularExpression(QStringLiteral("^ / 00:00:1[56]$")).match(player->bar()->lblPlaybackDurationLabel->text()).hasMatch(),
             qPrintable(player->bar()->lblPlaybackDurationLabel->text()));
    QVERIFY(player->timeline().curPlaybackPageEvt().has_value());
    QCOMPARE(player->timeline().curPlaybackPageEvt()->startTime, 14.0);
    QCOMPARE(view->cboxWBPage->currentIndex(), 2);
    QCOMPARE(board->link()->currentPage(), 1);
    // The replay runs on from the stint's start, and the position counts from there.
    QTRY_VERIFY_WITH_TIMEOUT(player->bar()->lblPlaybackPositionLabel->text() >= QStringLiteral("00:00:01"), 8000);
    QVERIFY2(player->bar()->lblPlaybackPositionLabel->text() < QStringLiteral("00:00:10"),
             qPrintable(player->bar()->lblPlaybackPositionLabel->text()));
    // All pages again: the whole recording.
    Q_EMIT view->cboxWBPage->activated(0);
    QCOMPARE(player->bar()->lblPlaybackDurationLabel->text(), whole);
    QCOMPARE(board->link()->currentPage(), 0);

    // Stopped on the second page, then played again: the board starts as the class did (the
    // slide alone on the first page).
    seek(*player, *board, 18);
    QTRY_COMPARE_WITH_TIMEOUT(drawn(*app), QStringList{QStringLiteral("3:2")}, 3000);
    QTest::mouseClick(player->bar()->btnStop, Qt::LeftButton);
    QTest::mouseClick(player->bar()->btnPlay, Qt::LeftButton);
    QCOMPARE(board->link()->currentPage(), 0);
    QCOMPARE(board->link()->shapesOn(0).size(), 1);

    // 23 s: the second page, the chat's welcome, Ben and Amy listed; the chat takes no typing.
    seek(*player, *board, 23);
    QTRY_COMPARE_WITH_TIMEOUT(board->link()->currentPage(), 1, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(chatText(*app).contains(QLatin1String("Hello - welcome to class")), 3000);
    QVERIFY(listedNames(*app).contains(QLatin1String("Ben")));
    auto *input = app->findChild<QLineEdit *>(QStringLiteral("txtMessage"));
    QVERIFY(input);
    QTest::keyClicks(input, QStringLiteral("hi"));
    QVERIFY(input->text().isEmpty());
    QCOMPARE(app->chat().chatUserList().size(), 1);
    QCOMPARE(app->chat().chatUserList().first().label, app->bundleText(QStringLiteral("lblEveryone")));

    // Leaving the replay gives the board back, and the chat input its typing.
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QVERIFY(!board->isActive());
    QVERIFY(!app->whiteboard().whiteboard().isPlayback);
    QTRY_VERIFY(app->whiteboard().whiteboard().getShapes().isEmpty());
    QVERIFY(!view->imgPrevPage->isHidden() && !view->imgNextPage->isHidden());
    QCOMPARE(view->cboxWBPage->count(), int(app->whiteboard().pages().entries().size()));
    QVERIFY(!input->isReadOnly());
    QTest::keyClicks(input, QStringLiteral("hi"));
    QCOMPARE(input->text(), QStringLiteral("hi"));

    // Another recording (a webcast without slides) shows nothing of the first.
    QSignalSpy second(board, &BoardReplay::slidesShown);
    app->toReviewClass(QStringLiteral("_recording_room8102_3_202612018102"));
    QVERIFY(second.wait(20000));
    QCOMPARE(second.first().first().toInt(), 0);
    QVERIFY(board->isActive());
    QVERIFY(drawn(*app).isEmpty());
    QVERIFY(pictures(*app).isEmpty());
    QCOMPARE(view->cboxWBPage->count(), 0);
    QVERIFY(!view->imgPrevPage->isVisibleTo(view) && !view->imgNextPage->isVisibleTo(view));
    QVERIFY(chatText(*app).isEmpty());
    QVERIFY2(!listedNames(*app).contains(QLatin1String("Ben")) && !listedNames(*app).contains(QLatin1String("Amy")),
             qPrintable(listedNames(*app)));
    QVERIFY(input->text().isEmpty());
    QVERIFY(input->isReadOnly());
    QCOMPARE(app->chat().chatUserList().size(), 1);
    QCOMPARE(app->chat().selectedChatUser()->name, K::EVERYONE);
    for (const char *name : {"hsMicCntr", "hsSpeakerCntr"})
        if (auto *slider = app->findChild<QSlider *>(QLatin1String(name)))
            QCOMPARE(slider->value(), 6);
    if (auto *speaker = app->findChild<QSlider *>(QStringLiteral("hsSpeakerCntr")))
        QVERIFY(!speaker->isEnabled());
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
}

QString TestBoardReplayE2e::chatText(Lumora &app)
{
    QString out;
    for (const ChatMessage &m : app.chat().chatList())
        out += m.name + m.message;
    return out;
}

QString TestBoardReplayE2e::listedNames(Lumora &app)
{
    QString out;
    for (const UserPtr &u : app.classroom().vidConfUsers)
        out += u->name + QLatin1Char(' ');
    return out;
}

void TestBoardReplayE2e::slideListThroughItsFolders()
{
    // The first folder is empty, the second has none, the third holds the slides.
    LocalService &service = m_world.service();
    const QString folder = QStringLiteral("room8101_202612018101");
    service.testControl(QStringLiteral("materials/folder"),
                        {{"folder", folder}, {"files", ""}, {"root", "mr4"}, {"dir", "202612"}});
    service.testControl(QStringLiteral("materials/folder"),
                        {{"folder", folder}, {"files", "s5.png,Thumbs.db,s6.png"}, {"root", "mr2"}, {"dir", "202612"}});
    BoardReplay *board = nullptr;
    PlaybackPlayer *player = nullptr;
    auto app = openReplay(&board, &player);
    QVERIFY(app && board && player);
    QSignalSpy listed(board, &BoardReplay::slidesShown);
    app->toReviewClass(QStringLiteral("_recording_room8101_3_202612018101"));
    QVERIFY(listed.wait(20000));
    QCOMPARE(listed.first().first().toInt(), 2);

    QStringList asked;
    for (const QJsonValue &r :
         service.testControl(QStringLiteral("materials/requests")).value(QStringLiteral("requests")).toArray()) {
        const QJsonObject o = r.toObject();
        const QJsonObject q = o.value(QStringLiteral("query")).toObject();
        if (o.value(QStringLiteral("path")).toString().endsWith(QLatin1String("listFiles.php"))) {
            QVERIFY(q.value(QStringLiteral("rnd")).toString().toInt() >= 0 &&
                    q.value(QStringLiteral("rnd")).toString().toInt() <= 1000);
            asked.append(o.value(QStringLiteral("path")).toString() + QLatin1Char(' ') +
                         q.value(QStringLiteral("filepath")).toString() + QLatin1Char(' ') +
                         q.value(QStringLiteral("dir")).toString());
        }
    }
    QCOMPARE(asked, (QStringList{"/mr4/php/listFiles.php room8101_202612018101 202612",
                                 "/mr3/php/listFiles.php room8101_202612018101 202612",
                                 "/mr2/php/listFiles.php room8101_202612018101 202612"}));
    // The first slide from the third folder; Thumbs.db is no slide but keeps its page.
    QTRY_VERIFY_WITH_TIMEOUT(pictures(*app).size() == 1, 5000);
    QVERIFY2(pictures(*app).first().contains(QLatin1String("/mr2/202612/room8101_202612018101/s5.png")),
             qPrintable(pictures(*app).first()));
    QCOMPARE(board->link()->pageCount(), 3);
    QCOMPARE(app->whiteboard().slides().pptPlaybackFiles.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(inkOf(*app) > 500, 10000);
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
}

QStringList TestBoardReplayE2e::listRequests()
{
    QStringList asked;
    for (const QJsonValue &r :
         m_world.service().testControl(QStringLiteral("materials/requests")).value(QStringLiteral("requests")).toArray()) {
        const QJsonObject o = r.toObject();
        const QJsonObject q = o.value(QStringLiteral("query")).toObject();
        if (o.value(QStringLiteral("path")).toString().endsWith(QLatin1String("listFiles.php")))
            asked.append(o.value(QStringLiteral("path")).toString() + QLatin1Char(' ') +
                         q.value(QStringLiteral("filepath")).toString() + QLatin1Char(' ') +
                         q.value(QStringLiteral("dir")).toString());
    }
    return asked;
}

void TestBoardReplayE2e::meetingRoomSlidesAfterEarlierFolders()
{
    // The meeting room's slides lie only under mr in its company-status folder: every root is
    // asked for the session folder, then for the company's, until the tenth request finds them.
    BoardReplay *board = nullptr;
    PlaybackPlayer *player = nullptr;
    auto app = openReplay(&board, &player);
    QVERIFY(app && board && player);
    QSignalSpy listed(board, &BoardReplay::slidesShown);
    app->toReviewClass(QStringLiteral("_recording_meeting0008107_1_202612018107"));
    QVERIFY(listed.wait(30000));
    QCOMPARE(listed.first().first().toInt(), 2);
    // The room type is the host's login's, not that of the attendee who came first.
    QCOMPARE(player->timeline().recording().roomType, int(K::ROOM_TYPE_CONFERENCE));
    QVERIFY(!player->timeline().recording().isPlaybackWebcastSession);

    QStringList expected;
    for (const char *root : {"mr4", "mr3", "mr2", "mr1", "mr"})
        for (const char *folder : {"meeting0008107_202612018107", "quendameeting0008107"})
            expected.append(QStringLiteral("/%1/php/listFiles.php %2 202612").arg(QLatin1String(root), QLatin1String(folder)));
    QCOMPARE(listRequests(), expected);

    Whiteboard *view = app->whiteboard().view();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(pictures(*app).size() == 1, 5000);
    QVERIFY2(pictures(*app).first().contains(QLatin1String("/mr/202612/quendameeting0008107/s5.png")),
             qPrintable(pictures(*app).first()));
    QTRY_VERIFY_WITH_TIMEOUT(inkOf(*app) > 500, 10000);
    QCOMPARE(view->cboxWBPage->count(), 3);

    // At 10 s the host has turned to the second page: its slide from the same folder, and the
    // attendee of the meeting listed beside him.
    QTRY_COMPARE_WITH_TIMEOUT(player->timeline().playStatus(), PlaybackTimeline::VIDEO_PAUSE, 20000);
    seek(*player, *board, 10);
    QTRY_COMPARE_WITH_TIMEOUT(board->link()->currentPage(), 1, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(pictures(*app).size() == 1 &&
                                 pictures(*app).first().contains(QLatin1String("/mr/202612/quendameeting0008107/s6.png")),
                             5000);
    QTRY_VERIFY_WITH_TIMEOUT(inkOf(*app) > 500, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(listedNames(*app).contains(QLatin1String("Amy")), 5000);
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
}

void TestBoardReplayE2e::materialControlsFollowTheSerial_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("member's serial known") << true;
    QTest::newRow("no serial") << false;
}

void TestBoardReplayE2e::materialControlsFollowTheSerial()
{
    QFETCH(bool, signedIn);
    auto app = m_world.startApp();
    QVERIFY(app);
    if (signedIn) {
        const QString account = QStringLiteral("amy.normal@lumora.test");
        QVERIFY(signIn(*app, account, LocalService::fixturePassword(account)));
        app->closeAlertForm();
    }
    auto *board = app->findChild<BoardReplay *>();
    QVERIFY(board);
    QSignalSpy listed(board, &BoardReplay::slidesShown);
    app->toReviewClass(QStringLiteral("_recording_room8101_3_202612018101"));
    QVERIFY(listed.wait(20000));
    QCOMPARE(listed.first().first().toInt(), 2);
    QCOMPARE(app->classroom().userSn.isEmpty(), !signedIn);

    Whiteboard *view = app->whiteboard().view();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 5000);
    // The combo holds the pages either way; it is shown with the download buttons or not at all.
    QCOMPARE(view->cboxWBPage->count(), 3);
    QCOMPARE(view->cboxWBPage->isVisibleTo(view), signedIn);
    for (const char *name : {"btnDownloadPpt", "btnDownloadPDF"}) {
        auto *button = app->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(button, name);
        QVERIFY2(button->isHidden() != signedIn, name);
    }
    // Leaving the replay gives the class tool bar back as before any class.
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QTRY_VERIFY_WITH_TIMEOUT(!app->findChild<QPushButton *>(QStringLiteral("btnDownloadPpt"))->isHidden(), 5000);
}

void TestBoardReplayE2e::integrationModeSlideFolder_data()
{
    QTest::addColumn<bool>("firstFolderHolds");
    QTest::addColumn<QString>("slide");
    QTest::newRow("first folder") << true << QStringLiteral("/materials/room8101_202612018101/s1.png");
    QTest::newRow("later folder") << false << QStringLiteral("/mr/202612/room8101_202612018101/s5.png");
}

void TestBoardReplayE2e::integrationModeSlideFolder()
{
    // A member who attended a class from the member area and left its page is still in that
    // class's integration mode: the replay fetches the listed slides from the class folders.
    QFETCH(bool, firstFolderHolds);
    QFETCH(QString, slide);
    LocalService &service = m_world.service();
    QVERIFY(service.resetMedia());
    BoardReplay *board = nullptr;
    PlaybackPlayer *player = nullptr;
    auto app = openReplay(&board, &player);
    QVERIFY(app && board && player);
    ClassroomController &c = app->classroom();
    tap(app->ui.imgEnterSessionRoom);
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, int(K::MOBILE_PAGE_SESSION), 10000);
    tap(app->ui.imgEnterKavant);
    QVERIFY(confirmHeadset(*app));
    QTRY_VERIFY_WITH_TIMEOUT(c.nc && c.nc->isConnected(), 20000);
    QVERIFY(c.integrationMode);
    // Leaving the class page logs out of the class a moment later, keeping the class's mode.
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
    QTRY_VERIFY_WITH_TIMEOUT(!c.nc, 10000);
    QVERIFY(c.integrationMode);

    // The recording's slides: its first folder as packed, or found in the second folder.
    service.testControl(QStringLiteral("materials/reset"));
    const QString folder = QStringLiteral("room8101_202612018101");
    if (!firstFolderHolds) {
        service.testControl(QStringLiteral("materials/folder"),
                            {{"folder", folder}, {"files", ""}, {"root", "mr4"}, {"dir", "202612"}});
        service.testControl(QStringLiteral("materials/folder"),
                            {{"folder", folder}, {"files", "s5.png,s6.png"}, {"root", "mr3"}, {"dir", "202612"}});
        service.testControl(QStringLiteral("materials/folder"),
                            {{"folder", folder}, {"files", "s5.png,s6.png"}, {"root", "mr"}, {"dir", "202612"}});
    }
    QSignalSpy listed(board, &BoardReplay::slidesShown);
    app->toReviewClass(QStringLiteral("_recording_room8101_3_202612018101"));
    QVERIFY(listed.wait(20000));
    QCOMPARE(listed.first().first().toInt(), 2);
    QStringList expected{QStringLiteral("/mr4/php/listFiles.php room8101_202612018101 202612")};
    if (!firstFolderHolds)
        expected.append(QStringLiteral("/mr3/php/listFiles.php room8101_202612018101 202612"));
    QCOMPARE(listRequests(), expected);
    QTRY_VERIFY_WITH_TIMEOUT(pictures(*app).size() == 1, 5000);
    QVERIFY2(QUrl(pictures(*app).first()).path() == slide, qPrintable(pictures(*app).first()));
    QTRY_VERIFY_WITH_TIMEOUT(inkOf(*app) > 500, 10000);
    app->gotoMobilePage(K::MOBILE_PAGE_REVIEW_LIST);
}

QTEST_MAIN(TestBoardReplayE2e)
#include "tst_boardreplay_e2e.moc"
