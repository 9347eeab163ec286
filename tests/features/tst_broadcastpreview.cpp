// The preview of a live broadcast against a fake shell: when the class clock's first ping starts
// the booking question's count, the question's text, and what its two buttons do.
#include "FakeShell.h"

#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaController.h"
#include "rtmp/AmfValue.h"
#include "widgets/SignInUtil.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using K = KavantConstants;

namespace {

// Keeps the message panel's buttons, so a test can press them, and notes the direct home exit.
class PromptShell : public FakeShell
{
public:
    Callback ok, cancel;
    void showAlertMsg(const QString &text, const Callback &okCallback, const Callback &cancelCallback,
                      bool confirm, int variant) override
    {
        FakeShell::showAlertMsg(text, okCallback, cancelCallback, confirm, variant);
        if (confirm)
            calls.last().append(QStringLiteral(" [OK|Cancel]"));
        ok = okCallback;
        cancel = cancelCallback;
    }
    void exitKavantFromHomeBtnCallBackFunc() override { calls << QStringLiteral("direct home exit"); }
};

struct PromptWorld
{
    QWidget root;
    ConfigDeviceState device;
    StartupState startup;
    ConnectionHostsState hosts;
    PageNavState nav;
    RequestUrlState urls;
    HttpRequestObjects requests;
    PageNeighbours neighbours;
    AppContext context{root, device, startup, hosts, nav, urls, requests, neighbours};
    PromptShell shell;
    QWidget *classView = new QWidget(&root);

    PromptWorld()
    {
        requests.createRequestObjects(&root, urls);
        classView->setObjectName(QStringLiteral("hboxMain"));
    }
};

// A server ping at this minute of the hour.
rtmp::AmfValue dateAtMinute(int minute)
{
    return rtmp::AmfValue::date(double(QDateTime(QDate(2026, 12, 21), QTime(9, minute)).toMSecsSinceEpoch()));
}

} // namespace

class TestBroadcastPreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void previewCountStarts_data();
    void previewCountStarts();
    void classLeftAsksNothing();
    void questionText_data();
    void questionText();
    void questionButtons_data();
    void questionButtons();
    void playState_data();
    void playState();
};

void TestBroadcastPreview::previewCountStarts_data()
{
    QTest::addColumn<bool>("preview");     // an unbooked viewer
    QTest::addColumn<bool>("armed");       // the class record set a warning minute
    QTest::addColumn<int>("warning");      // the warning minute
    QTest::addColumn<int>("minute");       // the first ping's minute of the hour
    QTest::addColumn<int>("secondMinute"); // a second ping's, -1 for none
    QTest::addColumn<bool>("started");

    QTest::newRow("before the warning minute") << true << true << 11 << 5 << -1 << true;
    QTest::newRow("at the warning minute") << true << true << 11 << 11 << -1 << false;
    QTest::newRow("after it, within 40 minutes") << true << true << 11 << 20 << -1 << false;
    QTest::newRow("40 minutes after it") << true << true << 1 << 41 << -1 << false;
    // Started at minute 50 in a ten-minute room: warning minute 1, in the next hour.
    QTest::newRow("more than 40 minutes after it") << true << true << 1 << 55 << -1 << true;
    QTest::newRow("a booked viewer") << false << true << 11 << 5 << -1 << false;
    QTest::newRow("no warning minute in the record") << true << false << 11 << 5 << -1 << false;
    QTest::newRow("the first ping decided: none") << true << true << 11 << 20 << 5 << false;
    QTest::newRow("a second ping leaves the count running") << true << true << 11 << 5 << 6 << true;
}

void TestBroadcastPreview::previewCountStarts()
{
    QFETCH(bool, preview);
    QFETCH(bool, armed);
    QFETCH(int, warning);
    QFETCH(int, minute);
    QFETCH(int, secondMinute);
    QFETCH(bool, started);

    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    QCOMPARE(classroom.services().previewCountMs, K::SHORT_SESSION_PREVIEW_COUNT);
    QCOMPARE(K::SHORT_SESSION_PREVIEW_COUNT, 120000);
    classroom.isShortSession = true;
    classroom.isVideoPreview = preview;
    classroom.shortSession10MinWarningTimerFlag = !armed;
    classroom.sessionWarningTimeMin = warning;
    classroom.sessionFeedBackTimeMin = warning;
    classroom.services().pingFromSvr(dateAtMinute(minute), 0, 3);
    // An unbooked viewer's first ping decides, whatever the outcome; a booked viewer's leaves it.
    QCOMPARE(classroom.shortSession10MinWarningTimerFlag, preview || !armed);
    const bool first =
        classroom.services().videoPreviewTimer && classroom.services().videoPreviewTimer->isActive();
    if (secondMinute >= 0) {
        // A second ping would start the count anew with this one.
        classroom.services().previewCountMs = 5000;
        classroom.services().pingFromSvr(dateAtMinute(secondMinute), 0, 4);
    }
    const bool running =
        classroom.services().videoPreviewTimer && classroom.services().videoPreviewTimer->isActive();
    QCOMPARE(running, started);
    if (started) {
        QVERIFY(first);
        QCOMPARE(classroom.services().videoPreviewTimer->interval(), K::SHORT_SESSION_PREVIEW_COUNT);
    }
}

// The count of a class left, or of a class without connection, ends without a question.
void TestBroadcastPreview::classLeftAsksNothing()
{
    FakeWorld world;
    ClassroomController classroom(world.context, world.shell);
    QSignalSpy due(&classroom, &ClassroomController::videoPreviewDue);
    classroom.isVideoPreview = true;
    classroom.shortSession10MinWarningTimerFlag = false;
    classroom.sessionWarningTimeMin = 11;
    classroom.services().previewCountMs = 10;
    classroom.services().pingFromSvr(dateAtMinute(5), 0, 3);
    QVERIFY(classroom.services().videoPreviewTimer && classroom.services().videoPreviewTimer->isActive());
    QSignalSpy fired(classroom.services().videoPreviewTimer, &QTimer::timeout);
    QVERIFY(fired.wait(5000));
    QVERIFY(!classroom.services().videoPreviewTimer->isActive());
    QVERIFY(due.isEmpty());

    // A class logout stops a running count.
    classroom.shortSession10MinWarningTimerFlag = false;
    classroom.services().previewCountMs = 60000;
    classroom.services().pingFromSvr(dateAtMinute(6), 0, 4);
    QVERIFY(classroom.services().videoPreviewTimer->isActive());
    classroom.classLogout().logout(ClassroomController::LOGOUT_PAGE_LEFT);
    QVERIFY(!classroom.services().videoPreviewTimer->isActive());
}

void TestBroadcastPreview::questionText_data()
{
    QTest::addColumn<int>("roomType");
    QTest::addColumn<QString>("host"); // the host's full name, "" for none known
    QTest::addColumn<QString>("text");
    QTest::newRow("ten-minute room") << 24 << "Anna Smith~80118"
                                     << "Hi Dan, [lblBookSession1]Anna Smith[lblBookSession2]0.3[lblCredit]";
    QTest::newRow("twenty-minute room") << 26 << "Ivan Petrov~80119"
                                        << "Hi Dan, [lblBookSession1]Ivan Petrov[lblBookSession2]0.5[lblCredit]";
    QTest::newRow("no host known") << 24 << ""
                                   << "Hi Dan, [lblBookSession1][lblBookSession2]0.3[lblCredit]";
    QTest::newRow("another room type") << 1 << "Tom~80001"
                                       << "Hi Dan, [lblBookSession1]Tom[lblBookSession2]0.5[lblCredit]";
}

void TestBroadcastPreview::questionText()
{
    QFETCH(int, roomType);
    QFETCH(QString, host);
    QFETCH(QString, text);
    PromptWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    classroom.roomType = roomType;
    classroom.loggedInSuccessUserName = QStringLiteral("Dan~30004");
    if (!host.isEmpty()) {
        classroom.loggedPresenter = std::make_shared<User>();
        classroom.loggedPresenter->name = host;
        classroom.loggedPresenter->role = K::ROLE_COORDINATOR;
    }
    QCOMPARE(media.previewPrompt().videoPreviewText(), text);
    media.previewPrompt().videoPreviewHandler();
    // The message panel's two-button form at size variant 2.
    QCOMPARE(world.shell.calls, QStringList{QStringLiteral("alert 2 ") + text + QStringLiteral(" [OK|Cancel]")});
}

void TestBroadcastPreview::questionButtons_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK books") << true;
    QTest::newRow("Cancel leaves") << false;
}

void TestBroadcastPreview::questionButtons()
{
    QFETCH(bool, ok);
    PromptWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    int bookings = 0;
    world.neighbours.orderSessionCallBackFunc = [&bookings] { ++bookings; };
    classroom.roomType = 24;
    classroom.loggedInSuccessUserName = QStringLiteral("Dan~30004");
    // The classroom's count fires it.
    Q_EMIT classroom.videoPreviewDue();
    QCOMPARE(SignInUtil::alphaOf(world.classView), 0.2);
    QCOMPARE(world.shell.calls.size(), 1);
    world.shell.calls.clear();
    if (ok) {
        world.shell.ok();
        QCOMPARE(SignInUtil::alphaOf(world.classView), 1.0);
        QCOMPARE(bookings, 1);
        QVERIFY(world.shell.calls.isEmpty());
    } else {
        world.shell.cancel();
        QCOMPARE(bookings, 0);
        QCOMPARE(world.shell.calls, QStringList{"direct home exit"});
    }
}

void TestBroadcastPreview::playState_data()
{
    QTest::addColumn<bool>("playback");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QStringList>("images");
    // Play and resume show the play image, pause the pause image; 4 and 5 leave it.
    const QList<int> states{K::VIDEO_PLAY, K::VIDEO_PAUSE, 4, K::VIDEO_RESUME, K::VIDEO_PAUSE, 5};
    QTest::newRow("live") << false << states
                          << QStringList{"iconPlay", "iconPause", "iconPause", "iconPlay", "iconPause", "iconPause"};
    QTest::newRow("playback") << true << states
                              << QStringList{"iconPlay1", "iconPause1", "iconPause1",
                                             "iconPlay1", "iconPause1", "iconPause1"};
}

void TestBroadcastPreview::playState()
{
    QFETCH(bool, playback);
    QFETCH(QList<int>, states);
    QFETCH(QStringList, images);
    PromptWorld world;
    ClassroomController classroom(world.context, world.shell);
    MediaController media(world.context, world.shell, classroom);
    QTRY_VERIFY(media.previewPrompt().btnPlay);
    QCOMPARE(media.previewPrompt().btnPlay->objectName(), QStringLiteral("btnPlay"));
    for (qsizetype i = 0; i < states.size(); ++i) {
        playback ? media.previewPrompt().setPlayStatusPlayback(states.at(i))
                 : media.previewPrompt().setPlayStatus(states.at(i));
        QCOMPARE(media.previewPrompt().btnPlay->property("image").toString(), images.at(i));
        QCOMPARE(media.previewPrompt().playStatus, states.at(i));
    }
    // The live class never shows it; the recording's player does.
    QCOMPARE(media.previewPrompt().btnPlay->isVisibleTo(&world.root), playback);
}

QTEST_MAIN(TestBroadcastPreview)
#include "tst_broadcastpreview.moc"
