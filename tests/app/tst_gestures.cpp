/*
 * Drives the class view's buttons and touch gestures on a phone-sized window and checks the
 * layout, icons and zoom that result. Before each test init builds a new Lumora and replaces its
 * page-turning callbacks with ones that write to calls, so a test can tell which page turn a
 * gesture caused, or that it caused none. Most tests then bring up the class view with
 * showClassView and send touches through swipe or as single touch events. The zoom limits are
 * tested without touches, by passing a GestureEvent straight to the handler.
 */
#include "core/KavantConstants.h"
#include "core/platform/Platform.h"
#include "core/store/PlainStore.h"
#include "features/classroom/ClassroomController.h"
#include "ui/ClassViewToggles.h"
#include "ui/Lumora.h"
#include "ui/ShellGestures.h"
#include "widgets/StageTransform.h"
#include "widgets/VideoDisplay.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The phone class view's toggles and the touch gestures, driven by real touch sequences.
class TestGestures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void menuAndFullScreen();
    void fullScreenOnRecordingPage();
    void videoToggle();
    void sidePane();
    void whiteboardSwipe_data();
    void whiteboardSwipe();
    void demoColumns();
    void columnWithoutBoard();
    void pinchAndPan();
    void zoomClamp_data();
    void zoomClamp();
    void doubleTapFullScreen();
    void tapOnControlStaysTap();
    void viewerAndLibrarySwipes();
    void demoLayoutSwipes();

private:
    void swipe(QWidget *w, QPoint from, QPoint to);
    // Buttons are compared by the icon name kept in a dynamic property, not by pixels. A widget
    // without that property gives an empty string.
    QString iconOf(QWidget *w) const { return w->property("iconName").toString(); }

    // Holds the stores and the bootstrap path for the whole run, and is deleted with the test
    // object. The tests share it, so files written there by one test are still there for the next.
    QTemporaryDir m_dir;
    QPointingDevice *m_touch = nullptr;
    std::unique_ptr<Lumora> app;
    // Log of the page-turning callbacks in the order they came, with a bool argument written as 1
    // or 0, as in "category:1".
    QStringList calls;
};

void TestGestures::initTestCase()
{
    m_touch = QTest::createTouchDevice();
}

void TestGestures::init()
{
    // The store folder, settings and screen are set before Lumora is created, so its constructor
    // and start already run with the test's values and not with those of the host or of the test
    // before.
    PlainStore::setFolder(m_dir.filePath(QStringLiteral("stores")));
    KavantConstants::resetSettings();
    Platform::instance().resetToHost();
    Platform::instance().setScreen(QSize(720, 1280), 320);
    app = std::make_unique<Lumora>();
    app->setBootstrapOverride(m_dir.filePath(QStringLiteral("none.txt")));
    // The spy must exist before start, or a signal sent during that call would be missed and the
    // wait would time out.
    QSignalSpy initialised(app.get(), &Lumora::initialised);
    app->start();
    QVERIFY(initialised.wait());
    app->resize(720, 1280);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    app->removeSpinner();
    // The log is emptied and the callbacks are replaced only after the start has finished, so each
    // test begins with an empty list.
    calls.clear();
    PageNeighbours &n = app->neighbours;
    n.prevPage = [this] { calls << QStringLiteral("prevPage"); };
    n.nextPage = [this] { calls << QStringLiteral("nextPage"); };
    n.prevMaterialViewerPage = [this](bool s) { calls << QStringLiteral("prevMaterial:%1").arg(s); };
    n.nextMaterialViewerPage = [this](bool s) { calls << QStringLiteral("nextMaterial:%1").arg(s); };
    n.gotoNextCategoryPage = [this](bool next) { calls << QStringLiteral("category:%1").arg(next); };
    n.gotoNextVideoThumbNailPage = [this](bool next) { calls << QStringLiteral("thumbnail:%1").arg(next); };
}

void TestGestures::cleanup()
{
    // Destroys the window before the next init. Without this, make_unique there would build the
    // new window while the old one still existed.
    app.reset();
}

// One finger from one point to another, in three steps.
void TestGestures::swipe(QWidget *w, QPoint from, QPoint to)
{
    // Each statement sends its touch event when its temporary object is destroyed at the end of
    // the line. The widget thus gets four events: a press, a move to half way, a move to the end
    // and a release.
    QTest::touchEvent(w, m_touch).press(0, from, w);
    QTest::touchEvent(w, m_touch).move(0, from + (to - from) / 2, w);
    QTest::touchEvent(w, m_touch).move(0, to, w);
    QTest::touchEvent(w, m_touch).release(0, to, w);
}

// The class view as the page switch leaves it, without a class behind it.
static void showClassView(Lumora &app)
{
    app.ui.vboxKavant->show();
    app.ui.vboxKavant->raise();
    app.ui.whiteboard->show();
    // Lets the pending layout work run, because the tests read the board's size straight
    // afterwards to place their touches.
    QTest::qWait(0);
    QApplication::processEvents();
}

void TestGestures::menuAndFullScreen()
{
    showClassView(*app);
    // Pictures of the class view for a look, when asked for.
    if (const QByteArray dir = qgetenv("LUMORA_SHOTS_DIR"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        app->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/class-view.png"));
        app->turnOnLoadingIndicator();
        app->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/class-view-loading.png"));
        app->turnOffLoadingIndicator();
    }
    QCOMPARE(iconOf(app->toggles().btnMenu), QStringLiteral("menuOn"));
    QTest::mouseClick(app->toggles().btnMenu, Qt::LeftButton);
    QVERIFY(app->showMenuBarFlag);
    QCOMPARE(iconOf(app->toggles().btnMenu), QStringLiteral("menuOff"));

    // The full-screen button always leaves the menu button with the menu-on icon.
    const bool wasFull = app->isWhiteboardFullScreen;
    app->pageUi.btnPhoneWBFullScreen->click();
    // The menu was opened just above, so this shows that the full-screen button closes it as well
    // as changing the layout.
    QVERIFY(!app->showMenuBarFlag);
    QCOMPARE(iconOf(app->toggles().btnMenu), QStringLiteral("menuOn"));
    QCOMPARE(app->isWhiteboardFullScreen, !wasFull);
    QCOMPARE(iconOf(app->pageUi.btnPhoneWBFullScreen),
             app->isWhiteboardFullScreen ? QStringLiteral("fullScreenExit") : QStringLiteral("fullScreen"));
    // The left column is hidden exactly when the board is full screen.
    QCOMPARE(app->pageUi.vboxLeftSide->isHidden(), app->isWhiteboardFullScreen);
    app->pageUi.btnPhoneWBFullScreen->click();
    QCOMPARE(app->isWhiteboardFullScreen, wasFull);
    QVERIFY(!app->showMenuBarFlag);
    QCOMPARE(app->pageUi.vboxLeftSide->isHidden(), wasFull);
    if (!wasFull)
        QCOMPARE(app->pageUi.vboxLeftSide->width(), qRound(280 * Lumora::dpiRate));
}

// The recording view sets the flag without the layout: the first toggle keeps the columns, the
// second hides the left one.
void TestGestures::fullScreenOnRecordingPage()
{
    app->setRecordingView();
    QVERIFY(app->isWhiteboardFullScreen);
    QVERIFY(!app->pageUi.vboxLeftSide->isHidden());
    // The flag goes from true to false here, which calls for a visible left column. It was visible
    // already, so nothing seems to change until the second call.
    app->toggles().switchWBFullScreenForPhone();
    QVERIFY(!app->isWhiteboardFullScreen);
    QVERIFY(!app->pageUi.vboxLeftSide->isHidden());
    app->toggles().switchWBFullScreenForPhone();
    QVERIFY(app->isWhiteboardFullScreen);
    QVERIFY(app->pageUi.vboxLeftSide->isHidden());
}

void TestGestures::videoToggle()
{
    showClassView(*app);
    // Shown first so that the first click has a video to hide. The strip switches between the two
    // states.
    app->ui.cvsOuterVideo->show();
    QTest::mouseClick(app->toggles().videoToggleStrip, Qt::LeftButton);
    QVERIFY(app->ui.cvsOuterVideo->isHidden());
    QCOMPARE(iconOf(app->pageUi.btnVideo), QStringLiteral("cameraOff"));
    QVERIFY(app->ui.pnlToast->isVisible());
    const QString offText = app->ui.toastMsg->text();
    QVERIFY(!offText.isEmpty());
    QTest::mouseClick(app->toggles().videoToggleStrip, Qt::LeftButton);
    QVERIFY(!app->ui.cvsOuterVideo->isHidden());
    QCOMPARE(iconOf(app->pageUi.btnVideo), QStringLiteral("cameraOn"));
    QVERIFY(app->ui.toastMsg->text() != offText);
    // No click removes the toast. It has to go away by itself within the five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlToast->isVisible(), 5000);
}

// Two presses of the chat/video button return the pane to where it was.
void TestGestures::sidePane()
{
    showClassView(*app);
    const bool start = app->switchWBChatForPhoneFlag;
    for (int press = 0; press < 2; ++press) {
        QTest::mouseClick(app->ui.btnPhoneWBChat, Qt::LeftButton);
        const bool chat = app->switchWBChatForPhoneFlag;
        QCOMPARE(chat, press == 0 ? !start : start);
        QCOMPARE(app->ui.pnlChat->isHidden(), !chat);
        QCOMPARE(app->ui.cvsOuterVideo->isHidden(), chat);
        // The button shows what the next press will bring: the camera while the chat is open, the
        // chat icon while the video is.
        QCOMPARE(iconOf(app->ui.btnPhoneWBChat), chat ? QStringLiteral("cameraOn") : QStringLiteral("chat"));
        // The hidden one of the pair is also limited to a height of 0, so it leaves its room to
        // the other.
        QCOMPARE((chat ? app->ui.cvsOuterVideo : app->ui.pnlChat)->maximumHeight(), 0);
    }
}

void TestGestures::whiteboardSwipe_data()
{
    QTest::addColumn<int>("dx"); // finger travel
    QTest::addColumn<int>("dy");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected"); // "" nothing
    // The finger's direction decides: moving right goes back a page and moving left goes on, as
    // when turning paper.
    QTest::newRow("right: previous page") << 250 << 10 << "" << "prevPage";
    QTest::newRow("left: next page") << -250 << -10 << "" << "nextPage";
    QTest::newRow("short drag") << 20 << 0 << "" << "";
    // With 200 across and 180 down the drag is wider than it is high, yet it must turn no page.
    // Being the longer direction is therefore not enough for a swipe.
    QTest::newRow("diagonal drag") << 200 << 180 << "" << "";
    QTest::newRow("vertical swipe") << 0 << 250 << "" << "";
    QTest::newRow("in playback") << 250 << 0 << "playback" << "";
    QTest::newRow("drawing tool chosen") << 250 << 0 << "tool" << "";
    QTest::newRow("tool box shown") << -250 << 0 << "toolbox" << "";
}

void TestGestures::whiteboardSwipe()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    showClassView(*app);
    // The conditions need no undoing, since init builds a new app for each data row.
    app->isPlayback = condition == QLatin1String("playback");
    if (condition == QLatin1String("tool"))
        app->neighbours.selectedWhiteboardTool = [] { return QStringLiteral("Pen"); };
    if (condition == QLatin1String("toolbox"))
        app->neighbours.isToolBoxVisible = [] { return true; };
    QWidget *board = app->ui.whiteboard;
    // The longest travel is 250, or 125 to each side of the centre, so a board over 300 wide and
    // high keeps both ends of the swipe inside it.
    QVERIFY(board->width() > 300 && board->height() > 300);
    const QPoint centre = board->rect().center();
    // The travel is split evenly about the centre: for dx 250 and dy 10 the finger goes from 125
    // left and 5 above to 125 right and 5 below.
    swipe(board, centre - QPoint(dx / 2, dy / 2), centre + QPoint(dx / 2, dy / 2));
    // Compares the whole list, so a page turned twice fails just as a wrong or missing one does.
    QCOMPARE(calls, expected.isEmpty() ? QStringList() : QStringList{expected});
}

// With a local demonstration account the swipe sizes the columns instead of turning pages.
void TestGestures::demoColumns()
{
    showClassView(*app);
    app->member().demoForAndroidFlag = true;
    QWidget *board = app->ui.whiteboard;
    const QPoint c = board->rect().center();
    // A swipe to the left gives the room to the board: the column is hidden and its percentWidth
    // becomes 0. The swipe back sets it to 50 times the screen's rate.
    swipe(board, c + QPoint(120, 0), c - QPoint(120, 0));
    QVERIFY(app->pageUi.vboxLeftSide->isHidden());
    QCOMPARE(app->pageUi.vboxLeftSide->property("percentWidth").toDouble(), 0.0);
    swipe(board, c - QPoint(120, 0), c + QPoint(120, 0));
    QVERIFY(!app->pageUi.vboxLeftSide->isHidden());
    QCOMPARE(app->pageUi.vboxLeftSide->property("percentWidth").toDouble(), 50 * Lumora::dpiRate);
    QVERIFY(calls.isEmpty());
}

// With the whiteboard hidden the video column spans the class view; the board's return gives the
// column its own width back.
void TestGestures::columnWithoutBoard()
{
    showClassView(*app);
    QWidget *left = app->pageUi.vboxLeftSide;
    const int narrow = qRound(280 * Lumora::dpiRate);
    QCOMPARE(left->maximumWidth(), narrow);
    // The limits are read right after hide and show with no event loop in between, so the column
    // has to react during those calls.
    app->ui.whiteboard->hide();
    QCOMPARE(left->minimumWidth(), 0);
    // QWIDGETSIZE_MAX is Qt's value for no upper limit. Together with a minimum of 0 it lets the
    // layout stretch the column.
    QCOMPARE(left->maximumWidth(), QWIDGETSIZE_MAX);
    app->ui.whiteboard->show();
    // Equal minimum and maximum fix the width again, so the layout can neither stretch nor squeeze
    // the column beside the board.
    QCOMPARE(left->minimumWidth(), narrow);
    QCOMPARE(left->maximumWidth(), narrow);
}

void TestGestures::pinchAndPan()
{
    showClassView(*app);
    StageTransform *stage = app->gestures().whiteboardStage();
    QCOMPARE(stage->scaleX(), Lumora::dpiRate);
    // The stage starts at the screen's rate. Scale 1 at position 0, 0 makes the expected numbers
    // below plain multiples.
    stage->setScale(1, 1);
    stage->setPosition(0, 0);
    QWidget *board = app->ui.whiteboard;
    const QPoint c = board->rect().center();
    // Fingers 100 apart spread to 200: factor 2 about the centre.
    QTest::touchEvent(board, m_touch).press(0, c - QPoint(50, 0), board).press(1, c + QPoint(50, 0), board);
    // The fingers stay where they were pressed, so the whole spread from 100 to 200 comes with the
    // next move.
    QTest::touchEvent(board, m_touch).move(0, c - QPoint(50, 0), board).move(1, c + QPoint(50, 0), board);
    QTest::touchEvent(board, m_touch).move(0, c - QPoint(100, 0), board).move(1, c + QPoint(100, 0), board);
    QCOMPARE(stage->scaleX(), 2.0);
    QCOMPARE(stage->scaleY(), 2.0);
    // The point under the centre must stay in place. At factor 2 it would land at twice its
    // distance from the origin, so the stage moves back by (2 - 1) times the centre: 0 - c.x and 0
    // - c.y.
    QCOMPARE(stage->x(), -1.0 * c.x());
    QCOMPARE(stage->y(), -1.0 * c.y());
    // Both fingers move together: a pan, no zoom.
    QTest::touchEvent(board, m_touch).move(0, c - QPoint(70, -20), board).move(1, c + QPoint(130, 20), board);
    QCOMPARE(stage->scaleX(), 2.0);
    // The fingers are now at c.x - 70 and c.x + 130, still 200 apart, so the factor is 1. Their
    // midpoint went from the centre to 30 right and 20 down, and the stage follows by that much.
    QCOMPARE(stage->x(), -1.0 * c.x() + 30);
    QCOMPARE(stage->y(), -1.0 * c.y() + 20);
    QTest::touchEvent(board, m_touch).release(0, c - QPoint(70, -20), board).release(1, c + QPoint(130, 20), board);
    QVERIFY(calls.isEmpty()); // no swipe out of a two-finger gesture

    // The reset button puts position and scale back.
    Q_EMIT app->pageUi.imgRsestScreen->clicked();
    QCOMPARE(stage->x(), 0.0);
    QCOMPARE(stage->scaleX(), Lumora::dpiRate);
}

void TestGestures::zoomClamp_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("moved");
    // 2.0 times 1.5 is 3.0, above the top of 2.4, so the scale stops at 2.4 and the position stays
    // as it was.
    QTest::newRow("out past the top") << 2.0 << 1.5 << 2.4 << false;
    QTest::newRow("in past the bottom") << 0.5 << 0.5 << 0.4 << false;
    // The two limits differ when met exactly. 1.2 times 2.0 gives 2.4 and counts as a normal zoom
    // that also moves the stage, while 0.8 times 0.5 gives 0.4 and is treated as clamped, without
    // a move.
    QTest::newRow("exactly the top is applied") << 1.2 << 2.0 << 2.4 << true;
    QTest::newRow("exactly the bottom is clamped") << 0.8 << 0.5 << 0.4 << false;
    // 3.0 times 0.9 is 2.7, still too large, so even a zoom that shrinks ends at 2.4 and does not
    // move the stage.
    QTest::newRow("start above the top") << 3.0 << 0.9 << 2.4 << false;
    QTest::newRow("inside") << 1.0 << 1.1 << 1.1 << true;
}

void TestGestures::zoomClamp()
{
    QFETCH(double, start);
    QFETCH(double, factor);
    QFETCH(double, scale);
    QFETCH(bool, moved);
    StageTransform *stage = app->gestures().whiteboardStage();
    stage->setScale(start, start);
    // A start position away from 0 shows that a clamped zoom leaves the position alone and does
    // not reset it.
    stage->setPosition(5, 7);
    GestureEvent e;
    e.scaleX = e.scaleY = factor;
    e.localX = 100;
    e.localY = 50;
    app->gestures().onHandleZoom(e);
    // Products such as 1.0 times 1.1 are not exact in binary, so the scale is compared with a
    // relative tolerance.
    QVERIFY(qFuzzyCompare(stage->scaleX(), scale));
    QVERIFY(qFuzzyCompare(stage->scaleY(), scale));
    QCOMPARE(stage->x() != 5, moved);
    if (moved) {
        // The same rule as in the pinch, about the point 100, 50. Factor 1.1 moves x from 5 to -5
        // and y from 7 to 2; factor 2.0 moves them to -95 and -43.
        QVERIFY(qFuzzyCompare(stage->x(), 5 - (factor - 1) * 100));
        QVERIFY(qFuzzyCompare(stage->y(), 7 - (factor - 1) * 50));
    }
}

void TestGestures::doubleTapFullScreen()
{
    showClassView(*app);
    QWidget *board = app->ui.whiteboard;
    const QPoint c = board->rect().center();
    const bool wasFull = app->isWhiteboardFullScreen;
    for (int tap = 0; tap < 2; ++tap) {
        QTest::touchEvent(board, m_touch).press(0, c, board);
        QTest::touchEvent(board, m_touch).release(0, c, board);
    }
    // The pair of taps switches once. If each tap switched by itself, the second would undo the
    // first and the flag would be back at wasFull.
    QCOMPARE(app->isWhiteboardFullScreen, !wasFull);
    QCOMPARE(iconOf(app->toggles().btnMenu), QStringLiteral("menuOn"));
    QVERIFY(calls.isEmpty());
}

// A touch that starts on a button of the drawing area is that button's tap, not a gesture.
void TestGestures::tapOnControlStaysTap()
{
    showClassView(*app);
    // The tool box shows with the drawing right.
    app->whiteboard().enableWhiteboard(true);
    QPushButton *undo = app->ui.btnUndo;
    QWidget *board = app->ui.whiteboard;
    QTRY_VERIFY(undo->isVisible() && undo->width() > 0);
    // The touches are sent to the board and not to the button, so the button's centre is converted
    // to the board's coordinates.
    const QPoint on = undo->mapTo(board, undo->rect().center());
    QSignalSpy clicked(undo, &QPushButton::clicked);
    QTest::touchEvent(board, m_touch).press(0, on, board);
    QTest::touchEvent(board, m_touch).release(0, on, board);
    // Waits for the click, since it may come through the event loop after the release.
    QTRY_COMPARE(clicked.count(), 1);
    // A swipe from the button stays with the button too.
    swipe(board, on, on + QPoint(300, 0));
    QVERIFY(calls.isEmpty());
}

void TestGestures::viewerAndLibrarySwipes()
{
    struct Case
    {
        // For each widget, the log entry expected from a swipe to the right and from one to the
        // left. The viewer passes true both ways, while the other two pass whether to go forward.
        QWidget *target;
        const char *right;
        const char *left;
    } cases[] = {
        {app->ui.vboxMaterialViewer, "prevMaterial:1", "nextMaterial:1"},
        {app->ui.tileMainRecording, "category:0", "category:1"},
        {app->ui.grpRecordingList, "thumbnail:0", "thumbnail:1"},
    };
    for (const Case &k : cases) {
        QWidget *w = k.target;
        // Lifted to the top of the window: the offscreen screen is shorter than the phone window.
        if (w->parentWidget()->layout())
            w->parentWidget()->layout()->removeWidget(w);
        // setParent hides the widget, so it has to be shown again. It was taken out of its old
        // layout first, so that layout no longer manages it.
        w->setParent(app.get());
        w->setGeometry(0, 100, 600, 300);
        w->show();
        w->raise();
        QApplication::processEvents();
        const QPoint c = w->rect().center();
        calls.clear();
        swipe(w, c - QPoint(150, 0), c + QPoint(150, 0));
        swipe(w, c + QPoint(150, 0), c - QPoint(150, 0));
        // Right comes first and left second, in the order of the swipes, and the list must hold
        // nothing else.
        QVERIFY2(calls == (QStringList{QString::fromLatin1(k.right), QString::fromLatin1(k.left)}),
                 qPrintable(w->objectName() + QLatin1Char(' ') + calls.join(QLatin1Char(','))));
        // Hidden again so that it does not lie over the next widget, which is put at the same
        // place in the window.
        w->hide();
    }
}

void TestGestures::demoLayoutSwipes()
{
    app->gestures().registerDemoSwipes();
    app->gestures().registerDemoSwipes(); // once only: one reaction per swipe
    showClassView(*app);
    // The main video panel where the class column holds it.
    QWidget *video = app->ui.pnlMainVideo;
    app->pageUi.vboxLeftSide->show();
    auto *host = new VideoDisplay;
    host->userName = QStringLiteral("Tom~1");
    app->classroom().participants().showMainVideo(host, false);
    QApplication::processEvents();
    QVERIFY(video->isVisible());
    // Both ends lie 5 pixels inside the panel, so the swipe covers nearly its full height without
    // leaving it.
    const QPoint top(video->width() / 2, 5);
    const QPoint bottom(video->width() / 2, video->height() - 5);
    // The tiles must be showing first, or the hidden state after the swipe down would prove
    // nothing.
    app->showWebConf(true);
    swipe(video, top, bottom); // down: collapse the tiles
    QVERIFY(app->ui.pnlWebConf->isHidden());
    QCOMPARE(app->ui.cvsOuterVideo->property("percentHeight").toInt(), 100);
    swipe(video, bottom, top); // up: show them
    QVERIFY(!app->ui.pnlWebConf->isHidden());
    // During playback the same downward swipe must do nothing, so the tiles brought back just
    // above stay visible.
    app->isPlayback = true;
    swipe(video, top, bottom);
    QVERIFY(!app->ui.pnlWebConf->isHidden());
    // Cleared again because the last swipe, on the tiles themselves, is expected to work.
    app->isPlayback = false;

    QWidget *tiles = app->ui.tileWebconf;
    // The pane and its tiles get a fixed place and size, so that the swipe from x 600 to 200 at
    // height 70 lies well inside the 700 by 140 area.
    app->ui.pnlWebConf->setGeometry(0, 650, 700, 140);
    app->ui.pnlWebConf->raise();
    tiles->setGeometry(0, 0, 700, 140);
    tiles->show();
    swipe(tiles, QPoint(600, 70), QPoint(200, 70));
    QVERIFY(app->ui.pnlWebConf->isHidden());
    // Hiding the tiles by this swipe also limits the video's height to 400 times the screen's
    // rate.
    QCOMPARE(app->ui.cvsOuterVideo->maximumHeight(), qRound(400 * Lumora::dpiRate));
}

// The tests send events to real widgets, so QTEST_MAIN is used for its QApplication. The moc file
// has to be included here because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestGestures)
#include "tst_gestures.moc"
