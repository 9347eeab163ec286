#include "SignInWorld.h"

#include "features/lessons/LessonsController.h"
#include "features/media/TileStream.h"
#include "rtmp/NetConnection.h"
#include "rtmp/NetStream.h"
#include "rtmp/SharedObject.h"
#include "ui/dialogs/AlertForm.h"
#include "widgets/SignInUtil.h"
#include "widgets/VideoDisplay.h"
#include "widgets/VideoSurface.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>

using K = KavantConstants;
using namespace SignInSteps;

// A member watches a live broadcast against the local service: the live panel's watch button,
// the session page and the class page, the broadcast's room with its consultant's video, then
// the booking question once the preview count has run, and what its buttons do.
class TestBroadcastPreviewE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void watchThenAnswer_data();
    void watchThenAnswer();

private:
    bool fixClock(Lumora &app, const QDateTime &now);
    // Signs in, opens the live-broadcast page and watches the broadcast on the air.
    // With `holdOther`, the member first books the other broadcast of that start.
    std::unique_ptr<Lumora> watching(const QString &account, bool holdOther);
    bool ping(Lumora &app, const QDateTime &at);
    QJsonArray requestsTo(const QString &path) { return m_world.requestsTo(path); }
    // A test control of the service, its JSON answer.
    QJsonObject control(const QString &path, const QString &query);

    SignInWorld m_world;
    QDateTime m_now;
};

void TestBroadcastPreviewE2e::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestBroadcastPreviewE2e::init()
{
    m_world.resetWorld();
    EditionSettings::Hosts::MOBILE_API_HOST = m_world.service().host();
    QVERIFY(m_world.service().resetMedia());
    // Only this test's pings reach the class.
    QCOMPARE(m_world.service().mediaControl(QStringLiteral("ping"), {{"interval", "0"}}).value("interval").toInt(),
             0);
    // Tomorrow 09:05: the ten-minute broadcast of 09:00 is on the air, its warning minute is 11.
    m_now = QDateTime(QDate::currentDate().addDays(1), QTime(9, 5));
}

void TestBroadcastPreviewE2e::cleanupTestCase()
{
    m_world.service().resetMedia();
    m_world.stopPeers();
}

QJsonObject TestBroadcastPreviewE2e::control(const QString &path, const QString &query)
{
    QNetworkAccessManager nam;
    QUrl url = m_world.service().url(path);
    url.setQuery(query);
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10000))
        return {};
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

bool TestBroadcastPreviewE2e::fixClock(Lumora &app, const QDateTime &now)
{
    const QJsonObject r =
        control(QStringLiteral("/_test/lessons/clock"), QStringLiteral("now=") + now.toString(Qt::ISODate));
    const qint64 ms = now.toMSecsSinceEpoch();
    app.lessons().clock = [ms] { return ms; };
    return r.contains(QStringLiteral("now"));
}

std::unique_ptr<Lumora> TestBroadcastPreviewE2e::watching(const QString &account, bool holdOther)
{
    auto app = m_world.startApp();
    if (!app || !fixClock(*app, m_now) || !signIn(*app, account, LocalService::fixturePassword(account)))
        return nullptr;
    app->closeAlertForm();
    // The preview count of the classes entered from now on.
    app->classroom().services().previewCountMs = 300;
    QSignalSpy shown(&app->lessons().shortSessions(), &ShortSessions::shortSessionsShown);
    tap(app->ui.imgsss);
    if (!QTest::qWaitFor([&] { return shown.size() >= 2 && !app->ui.pnlSpinner->isVisible(); }, 15000)) {
        qWarning() << "no schedule shown" << shown.size() << app->curMobilePage;
        return nullptr;
    }
    if (holdOther) {
        QSignalSpy booked(&app->lessons().shortSessions(), &ShortSessions::shortSessionBookingAnswered);
        const QString other = m_now.toString(QStringLiteral("MMdd")) + QStringLiteral("09001");
        app->lessons().shortSessions().sendBookingShortSessionReq(
            {{QStringLiteral("SpecialId"), other}, {QStringLiteral("SessionType"), 97}}, nullptr);
        if (!booked.wait(10000) || !booked.first().first().toBool())
            return nullptr;
        if (CustomerDialog *d = openDialog(*app))
            d->close();
        m_world.resetRequests();
    }
    QWidget *watch = app->lessons().shortSessions().btnSSSWatch;
    if (!watch || !watch->isVisible() || !watch->isEnabled()) {
        qWarning() << "no watch button";
        return nullptr;
    }
    tap(watch);
    return app;
}

// A ping of the class clock at that server time.
bool TestBroadcastPreviewE2e::ping(Lumora &app, const QDateTime &at)
{
    const QJsonArray args{QJsonObject{{"type", "date"}, {"value", double(at.toMSecsSinceEpoch())}}, 0, 5};
    return m_world.service()
               .mediaControl(QStringLiteral("call"),
                             {{"name", "pingFromSvr"},
                              {"user", app.classroom().loginUsername},
                              {"args", QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))}})
               .value(QStringLiteral("sent"))
               .toInt() == 1;
}

void TestBroadcastPreviewE2e::watchThenAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("OK books the broadcast") << "ok";
    QTest::newRow("Cancel leaves for home") << "cancel";
    // The member holds the twenty-minute broadcast of the same start: the service refuses the
    // booking, the class is left, then the reason shows.
    QTest::newRow("OK refused leaves the class") << "refused";
}

void TestBroadcastPreviewE2e::watchThenAnswer()
{
    QFETCH(QString, answer);
    const QString name = QStringLiteral("Lia");
    auto app = watching(QStringLiteral("lia.live@lumora.test"), answer == QLatin1String("refused"));
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    // The session page of the broadcast, then its class.
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, K::MOBILE_PAGE_KAVANT, 10000);
    QVERIFY(c.isShortSession);
    QVERIFY(c.isVideoPreview);
    QVERIFY(c.sessionRoomId.startsWith(QLatin1String("broadcast_")));
    QTRY_VERIFY_WITH_TIMEOUT(c.nc && c.nc->isConnected() && c.users_so && c.users_so->hasProperty(c.loginUsername),
                             20000);
    QCOMPARE(c.roomType, int(K::ROOM_TYPE_10MIN_SHORT_SESSION));
    QVERIFY(c.loginUsername.startsWith(name + QLatin1Char('~')));
    // The broadcast's consultant hosts it: their video plays in the main video and moves.
    const QString consultant =
        app->lessons().shortSessions().curSSSLiveDetails.value(QStringLiteral("Consultant")).toString();
    QTRY_VERIFY_WITH_TIMEOUT(c.presenterVideo && c.presenterVideo->userName.startsWith(consultant + '~'), 15000);
    VideoDisplay *presenter = c.presenterVideo;
    QTRY_VERIFY_WITH_TIMEOUT(presenter->video()->pictureCount() > 0, 15000);
    const auto seen = presenter->video()->pictureCount();
    QTRY_VERIFY_WITH_TIMEOUT(presenter->video()->pictureCount() > seen, 15000);

    // The first ping, before the warning minute, starts the count; it runs, the question shows.
    QVERIFY(!c.services().videoPreviewTimer || !c.services().videoPreviewTimer->isActive());
    QVERIFY(ping(*app, m_now));
    auto *form = app->findChild<QWidget *>(QStringLiteral("alertMsgForm"));
    QTRY_VERIFY_WITH_TIMEOUT(form && form->isVisible(), 10000);
    const QString expected = QStringLiteral("Hi ") + name + QStringLiteral(", ") +
                             app->bundleText(QStringLiteral("lblBookSession1")) + consultant +
                             app->bundleText(QStringLiteral("lblBookSession2")) + QStringLiteral("0.3") +
                             app->bundleText(QStringLiteral("lblCredit"));
    QCOMPARE(app->alertMsgForm->message(), expected);
    QCOMPARE(SignInUtil::alphaOf(app->ui.hboxMain), 0.2);
    TileStream *stream = TileStream::streamOf(presenter);
    QVERIFY(stream && stream->netStream());
    QVERIFY(stream->netStream()->isPaused());

    QSignalSpy left(&c, &ClassroomController::loggedOut);
    QSignalSpy booked(&app->lessons().shortSessions(), &ShortSessions::shortSessionBookingAnswered);
    QTest::qWait(400); // the panel takes taps once it has faded in
    tap(form->findChild<QWidget *>(answer == QLatin1String("cancel") ? QStringLiteral("btnCancel")
                                                                      : QStringLiteral("btnSend")));
    if (answer == QLatin1String("ok")) {
        QCOMPARE(SignInUtil::alphaOf(app->ui.hboxMain), 1.0);
        QVERIFY(booked.wait(10000));
        QCOMPARE(booked.first().first().toBool(), true);
        QVERIFY(!c.isVideoPreview);
        QTRY_VERIFY_WITH_TIMEOUT(!stream->netStream()->isPaused(), 10000);
        QTRY_COMPARE(dialogText(*app), app->bundleText(QStringLiteral("lblBookingOK")));
        const QJsonArray reserve = requestsTo(QStringLiteral("/ReservationAPI/Reservation/Reserve"));
        QCOMPARE(reserve.size(), 1);
        QCOMPARE(reserve.first().toObject().value("status").toInt(), 200);
        // The service holds the booking; the class goes on.
        const QJsonObject state = control(QStringLiteral("/_test/lessons/state"), QStringLiteral("clientSn=30017"));
        QCOMPARE(state.value("lessons").toArray().size(), 1);
        QCOMPARE(state.value("lessons").toArray().first().toObject().value("sessionType").toInt(), 98);
        QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_KAVANT);
        QVERIFY(c.nc && c.nc->isConnected());
        QVERIFY(left.isEmpty());
        return;
    }
    if (answer == QLatin1String("refused")) {
        QVERIFY(booked.wait(10000));
        QCOMPARE(booked.first().first().toBool(), false);
        QTRY_COMPARE(dialogText(*app), QStringLiteral("You have booked another session in the same time slot."));
    }
    // The direct home exit: home at once, the class logged out a second later with source 5.
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
    QCOMPARE(SignInUtil::alphaOf(app->ui.hboxMain), 1.0);
    QVERIFY(left.wait(10000));
    QCOMPARE(left.first().first().toInt(), int(ClassroomController::LOGOUT_PAGE_LEFT));
    QVERIFY(!c.nc);
    // The next page switch runs no classroom leave actions.
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    QVERIFY(!c.delayedLogout().isPending());
    QCOMPARE(left.size(), 1);
    QVERIFY(requestsTo(QStringLiteral("/ReservationAPI/Reservation/Reserve")).size() ==
            (answer == QLatin1String("refused") ? 1 : 0));
}

QTEST_MAIN(TestBroadcastPreviewE2e)
#include "tst_broadcastpreview_e2e.moc"
