#include "ClosedPort.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "rtmp/NetConnection.h"
#include "rtmp/Server.h"
#include "rtmp/ServerApplication.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/ServerSharedObjectService.h"
#include "ui/Lumora.h"
#include "ui/dialogs/AlertForm.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using rtmp::AmfValue;
using K = KavantConstants;

// The classroom application as this client needs it: it keeps what each connect carried and
// answers by the decision the test sets.
class ClassroomApp : public rtmp::ServerApplication
{
public:
    rtmp::ConnectDecision decision = rtmp::ConnectDecision::accept();
    QList<QList<AmfValue>> connects;
    QStringList instances;
    rtmp::ServerSharedObjectService objects;
    void installServices(rtmp::ServerConnection *c) override { objects.attach(c); }
    rtmp::ConnectDecision onConnect(rtmp::ServerConnection *c, const QList<AmfValue> &args) override
    {
        connects << args;
        instances << c->instanceName();
        return decision;
    }
};

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

class TestConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    void init();
    void cleanup();
    void connectsAndJoinsSharedObjects_data();
    void connectsAndJoinsSharedObjects();
    void connectRecordAsReceived();
    void userNameOfLaterClasses();
    void rejections_data();
    void rejections();
    void fallsBackToTunnelWhenRtmpRefused();
    void usedUpProtocolListShowsFailure();
    void lostConnection();
    void closedAfterLogoutDoesNothing();
    void webStartPageAndExit();
    void relayAddressAndLog();
    void playbackConnectionAndTunnelledRetry();
    void overRtmfpTheTimerStopsAtTheStatus();
    void silentRtmfpFallsBackOnTheTimer_data();
    void silentRtmfpFallsBackOnTheTimer();
    void rtmfpWithoutFallbackWaitsForTheSession();

private:
    void prepare(Lumora &app, const QStringList &protocols);
    QString message(Lumora &app) const { return app.alertMsgForm ? app.alertMsgForm->message() : QString(); }

    rtmp::Server *m_server = nullptr;
    ClassroomApp *m_app = nullptr;
    ClassroomApp *m_playback = nullptr;
    UrlCatcher m_urls;
};

void TestConnection::initTestCase()
{
    QFile f(QStringLiteral(":/bundles/bundle_en_US.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    KavantModelLocator::getInstance()->bundle = QJsonDocument::fromJson(f.readAll()).object();
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
}

void TestConnection::init()
{
    m_server = new rtmp::Server;
    m_app = new ClassroomApp;
    m_playback = new ClassroomApp;
    m_server->addApplication(K::APP_NAME, m_app);
    m_server->addApplication(K::PLAYBACK_APP_NAME, m_playback);
    QVERIFY(m_server->listenRtmp());
    QVERIFY(m_server->listenRtmpt());
    m_urls.urls.clear();
}

void TestConnection::cleanup()
{
    K::RTMFP_TIME_OUT = 60000;
    delete m_server;
    delete m_app;
    delete m_playback;
}

void TestConnection::prepare(Lumora &app, const QStringList &protocols)
{
    app.FMSProtocolList = protocols;
    app.FMSDefaultProtocol = QStringLiteral("rtmp");
    app.classroom().sessionSn = QStringLiteral("77");
    app.classroom().userSn = QStringLiteral("123");
    app.classroom().sessionRoomId = QStringLiteral("room5");
    app.classroom().compStatus = QStringLiteral("quenda");
}

void TestConnection::connectsAndJoinsSharedObjects_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("joined");
    QTest::newRow("normal class") << R"({"ename":"Amy","role":"user","roomType":"1"})"
                                  << QStringList{"users_so", "bw_so", "mic_vol_so", "spkr_vol_so"};
    QTest::newRow("names hidden") << R"({"ename":"Amy","role":"user","roomType":"1","showAllUserName":"N"})"
                                  << QStringList{"users_so"};
    QTest::newRow("webcast") << R"({"ename":"Amy","role":"user","roomType":"10","lobbySession":"Y"})"
                             << QStringList{"webinar_users_so", "raise_hand_so"};
}

void TestConnection::connectsAndJoinsSharedObjects()
{
    QFETCH(QString, record);
    QFETCH(QStringList, joined);
    Lumora app;
    prepare(app, {"rtmp", "rtmpt"});
    app.classroom().launchFromAndroidFlag = true;
    app.classroom().loginType = K::LOGIN_INTEGRATION;
    QJsonObject r = QJsonDocument::fromJson(record.toUtf8()).object();
    r.insert(QStringLiteral("server"), QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort()));
    app.classroom().entry().setLoginData(QString::fromUtf8(QJsonDocument(r).toJson()));
    QSignalSpy connected(&app.classroom(), &ClassroomController::classConnected);
    QVERIFY(connected.wait(5000));
    QCOMPARE(app.classroom().fmsVersion, 3.5);
    for (const QString &name : joined)
        QTRY_VERIFY2(m_app->objects.findObject(name), qPrintable(name));
    const QStringList all = {"users_so", "webinar_users_so", "raise_hand_so", "bw_so", "mic_vol_so", "spkr_vol_so"};
    for (const QString &name : all)
        if (!joined.contains(name))
            QVERIFY2(!m_app->objects.findObject(name), qPrintable(name));
    QCOMPARE(m_app->instances.value(0), QStringLiteral("room5_77"));
}

void TestConnection::connectRecordAsReceived()
{
    Lumora app;
    prepare(app, {"rtmp"});
    app.classroom().classType = 2;
    app.classroom().loginType = K::LOGIN_INTEGRATION;
    app.classroom().entry().setLoginData(
        QStringLiteral(R"({"ename":"  Amy ","role":"host","roomType":"3","closeType":"2",
        "clockStartTime":"15","rating":"4.5","cname":"Wang","firstName":"Amelia","stealth":"Y",
        "recordType":"1","lobbySession":"N","server":"127.0.0.1:%1"})")
            .arg(m_server->rtmpPort()));
    QTRY_COMPARE(m_app->connects.size(), 1);
    const QList<AmfValue> args = m_app->connects.first();
    QCOMPARE(args.size(), 1);
    const AmfValue c = args.first();
    struct F { const char *name; AmfValue value; };
    const QList<F> expected = {
        {"sessionSn", "77"}, {"userSn", "123"}, {"userType", 2}, {"auth", "0"}, {"userName", "Amy~123"},
        {"password", ""}, {"role", "coordinator"}, {"camera", "false"}, {"recordStatus", "1"},
        {"liveDelay", false}, {"roomType", 3}, {"closeType", 2}, {"clockStartMin", 15},
        {"sessionRoomId", "room5"}, {"compStatus", "quenda"}, {"rating", "4.5"}, {"commProcMode", 1},
        {"cname", "Wang"}, {"lobbySession", false}, {"firstName", "Amelia"},
        {"streamFileFormatPrefix", ""}, {"streamFileFormat", ""}, {"protocol", "rtmp"}, {"stealth", true}};
    QCOMPARE(c.members().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(c.members().at(i).first, QString::fromLatin1(expected.at(i).name));
        QCOMPARE(c.members().at(i).second.type(), expected.at(i).value.type());
        QVERIFY2(c.members().at(i).second == expected.at(i).value, expected.at(i).name);
    }
    QVERIFY(app.classroom().textDelayMode); // a demonstration room writes text when editing ends
}

void TestConnection::userNameOfLaterClasses()
{
    Lumora app;
    prepare(app, {"rtmp"});
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QTRY_COMPARE(m_app->connects.size(), 1);
    QCOMPARE(m_app->connects.at(0).at(0).member(u"userName").toString(), QStringLiteral("Amy~123"));
    app.classroom().nc = nullptr;
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QTRY_COMPARE(m_app->connects.size(), 2);
    QCOMPARE(m_app->connects.at(1).at(0).member(u"userName").toString(), QStringLiteral("Amy"));
}

void TestConnection::rejections_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("retryAfter");
    QTest::newRow("1") << "1" << "lblInvalidLogin" << true;
    QTest::newRow("2") << "2 in use" << "lblConsultantLoginInUse" << true;
    QTest::newRow("3") << "3" << "lblExceedMaxConn" << false;
    QTest::newRow("4") << "4" << "lblAccessDenied" << false;
    QTest::newRow("5") << "5" << "lblInvalidSession" << false;
    QTest::newRow("other") << "9" << "" << true;
}

void TestConnection::rejections()
{
    QFETCH(QString, msg);
    QFETCH(QString, key);
    QFETCH(bool, retryAfter);
    Lumora app;
    prepare(app, {"rtmp", "rtmpt"});
    app.compName = QStringLiteral("Mestrel");
    app.custSuptPhoneNum = QStringLiteral("400-1");
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    m_app->decision = rtmp::ConnectDecision::reject(AmfValue::object({{"msg", msg}}));
    QSignalSpy status(&app.classroom(), &ClassroomController::connectionStatus);
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QTRY_COMPARE(status.size(), 1);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("NetConnection.Connect.Rejected"));
    const QString expected = key.isEmpty()                ? msg
                             : key == "lblInvalidSession" ? app.classroom().entry().invalidSessionText()
                                                          : app.bundleText(key);
    QCOMPARE(message(app), expected);
    if (key == "lblInvalidSession")
        QVERIFY(expected.contains("Mestrel") && expected.contains("400-1"));
    QCOMPARE(app.classroom().loginRetry, retryAfter);
    QTest::qWait(100);
    QCOMPARE(m_app->connects.size(), 1); // a reason never moves on to the next protocol
}

void TestConnection::fallsBackToTunnelWhenRtmpRefused()
{
    // Nothing listens on the RTMP port: the tunnel on the HTTP port carries the class.
    Lumora app;
    prepare(app, {"rtmfp", "rtmp", "rtmpt"});
    app.classroom().connection().setupFMSProtocolList("rtmp");
    QCOMPARE(app.FMSProtocolList, (QStringList{"rtmp", "rtmpt"}));
    // One host for both protocols: the tunnel port; plain RTMP to it is refused by HTTP.
    m_server->close();
    QVERIFY(m_server->listenRtmpt());
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmptPort());
    QSignalSpy connected(&app.classroom(), &ClassroomController::classConnected);
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QVERIFY(connected.wait(20000));
    QCOMPARE(app.classroom().FMSCurProtocol, QStringLiteral("rtmpt"));
    QCOMPARE(app.classroom().FMSProtocolIndex, 1);
    QCOMPARE(m_app->connects.last().at(0).member(u"protocol").toString(), QStringLiteral("rtmpt"));
    QTRY_VERIFY(m_app->objects.findObject("users_so"));
}

void TestConnection::usedUpProtocolListShowsFailure()
{
    Lumora app;
    prepare(app, {"rtmp", "rtmpt"});
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    m_app->decision = rtmp::ConnectDecision::reject(); // no reason: move on
    QSignalSpy status(&app.classroom(), &ClassroomController::connectionStatus);
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    // Refused without a reason over RTMP, then the tunnel attempt fails too: nothing is left.
    QTRY_COMPARE(status.size(), 2);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("NetConnection.Connect.Rejected"));
    QCOMPARE(app.classroom().FMSCurProtocol, QStringLiteral("rtmpt"));
    QVERIFY(!app.classroom().loginRetry);
    QVERIFY(!app.classroom().nc);
    QCOMPARE(message(app), app.bundleText("lblFailConnect"));
    QVERIFY(!app.bundleText("lblFailConnect").isEmpty());
}

void TestConnection::lostConnection()
{
    Lumora app;
    prepare(app, {"rtmp"});
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    QSignalSpy connected(&app.classroom(), &ClassroomController::classConnected);
    QSignalSpy log(&app.classroom(), &ClassroomController::sessionLogged);
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QVERIFY(connected.wait(5000));
    for (rtmp::ServerConnection *c : m_server->connections())
        c->close();
    QTRY_VERIFY(app.classroom().unplugLoginRetry);
    QCOMPARE(app.classroom().connDropCount, 1);
    QVERIFY(app.classroom().addReconnectLogoutFlag);
    QCOMPARE(message(app), app.bundleText("lblRetry"));
    bool logged = false;
    for (const auto &e : log)
        logged |= e.at(0).toString() == K::LOG_CONNECTION_LOST
            && e.at(1).toString() == QLatin1String("NetConnection.Connect.Closed");
    QVERIFY(logged);
    // A reconnect goes to the stored room path, without a second serial.
    app.classroom().nc = nullptr;
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QTRY_COMPARE(m_app->instances.size(), 2);
    QCOMPARE(m_app->instances.at(1), QStringLiteral("room5_77"));
    QCOMPARE(m_app->connects.at(1).at(0).member(u"userName").toString(), QStringLiteral("Amy"));
}

void TestConnection::closedAfterLogoutDoesNothing()
{
    Lumora app;
    prepare(app, {"rtmp"});
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    QSignalSpy connected(&app.classroom(), &ClassroomController::classConnected);
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QVERIFY(connected.wait(5000));
    app.classroom().logoutFlag = true;
    QSignalSpy status(&app.classroom(), &ClassroomController::connectionStatus);
    for (rtmp::ServerConnection *c : m_server->connections())
        c->close();
    QTRY_COMPARE(status.size(), 1);
    QVERIFY(!app.classroom().unplugLoginRetry);
    QCOMPARE(app.classroom().connDropCount, 0);
}

void TestConnection::webStartPageAndExit()
{
    Lumora app;
    prepare(app, {"rtmp"});
    app.webHostName = QStringLiteral("web.example:8080");
    app.classroom().loginRandomDataStr = QStringLiteral("a b&c");
    QSignalSpy exit(&app.classroom(), &ClassroomController::classExitRequested);
    // Nothing listens here and no protocol is left: the web start page is the last resort.
    app.classroom().loginRetry = false;
    ClosedPort refusing;
    QVERIFY(refusing.port() != 0);
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(refusing.port());
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QTRY_COMPARE(m_urls.urls.size(), 1);
    const QUrl url = m_urls.urls.first();
    QCOMPARE(url.host(), QStringLiteral("web.example"));
    QCOMPARE(url.port(), 8080);
    QVERIFY(url.path().startsWith("/kavant/"));
    QCOMPARE(QUrlQuery(url).queryItemValue("data", QUrl::FullyDecoded), QStringLiteral("a b&c"));
    QVERIFY(!app.classroom().nc);
    QCOMPARE(exit.size(), 0);
    QVERIFY(exit.wait(7000));
    QCOMPARE(exit.at(0).at(0).toInt(), 5);
}

void TestConnection::relayAddressAndLog()
{
    Lumora app;
    prepare(app, {"rtmp"});
    app.classroom().FMSProxyHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    app.classroom().FMSProxyRelayProtocol = QStringLiteral("rtmp");
    app.classroom().FMSRelayProtocol = QStringLiteral("rtmpt");
    app.FMSHost = QStringLiteral("inner.example");
    app.classroom().FMSInternalHost = QStringLiteral("vpn.example");
    app.classroom().useVpnFlag = true;
    app.classroom().userSessionData = QJsonObject{{"relay", "Y"}};
    QSignalSpy log(&app.classroom(), &ClassroomController::sessionLogged);
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QTRY_COMPARE(m_app->connects.size(), 1);
    QCOMPARE(m_app->instances.at(0), QStringLiteral("room5_77"));
    bool logged = false;
    for (const auto &e : log)
        logged |= e.at(0).toString() == K::LOG_FMS_RELAY &&
                  e.at(1).toString() == QStringLiteral("rtmp://%1/?rtmpt://vpn.example/kavant/room5_77")
                                            .arg(app.classroom().FMSProxyHost);
    QVERIFY(logged);
    QCOMPARE(m_app->connects.at(0).at(0).member(u"protocol").toString(), QStringLiteral("rtmp"));
}

void TestConnection::playbackConnectionAndTunnelledRetry()
{
    Lumora app;
    prepare(app, {"rtmp"});
    app.isPlayback = true;
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    QSignalSpy up(&app.classroom(), &ClassroomController::playbackConnected);
    app.classroom().nc = app.classroom().connection().createFMSPlaybackConnection("room5", "Lumora~9", "");
    QVERIFY(up.wait(5000));
    QCOMPARE(m_playback->connects.size(), 1);
    const QList<AmfValue> args = m_playback->connects.first();
    QCOMPARE(args.size(), 4);
    QCOMPARE(args.at(0).toString(), QStringLiteral("Lumora~9"));
    QCOMPARE(args.at(3).toString(), QStringLiteral("false"));
    QVERIFY(m_playback->instances.at(0).startsWith("77_Lumora_"));
    QTRY_VERIFY(m_playback->objects.findObject("users_so"));
    QVERIFY(!m_playback->objects.findObject("bw_so"));

    // A failed first attempt is retried once, marked as tunnelled, then given up.
    Lumora second;
    prepare(second, {"rtmp"});
    ClosedPort refusing;
    QVERIFY(refusing.port() != 0);
    second.FMSHost = QStringLiteral("127.0.0.1:%1").arg(refusing.port());
    QSignalSpy log(&second.classroom(), &ClassroomController::sessionLogged);
    second.classroom().nc = second.classroom().connection().createFMSPlaybackConnection("room5", "Lumora", "");
    QTRY_COMPARE(log.size(), 2);
    QVERIFY(log.at(0).at(1).toString().endsWith(" playback rtmp"));
    QVERIFY(log.at(1).at(1).toString().endsWith(" playback rtmpt port 80"));
    QVERIFY(!second.classroom().loginRetry);
    QVERIFY(!second.classroom().nc);
    QCOMPARE(message(second), second.bundleText("lblTipsNoNetwork"));
}

void TestConnection::overRtmfpTheTimerStopsAtTheStatus()
{
    // The UDP side of the media port answers: the class comes up over rtmfp, and the timer,
    // stopped by that status, never moves the class on afterwards.
    QVERIFY(m_server->listenRtmfp(QHostAddress::LocalHost, m_server->rtmpPort()));
    K::RTMFP_TIME_OUT = 1500;
    Lumora app;
    prepare(app, {"rtmfp", "rtmp", "rtmpt"});
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    app.classroom().userSessionData = QJsonObject{{"userProtocol", "1"}};
    QSignalSpy connected(&app.classroom(), &ClassroomController::classConnected);
    QSignalSpy status(&app.classroom(), &ClassroomController::connectionStatus);
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QVERIFY(connected.wait(10000));
    QCOMPARE(app.classroom().FMSCurProtocol, QStringLiteral("rtmfp"));
    QCOMPARE(m_app->connects.size(), 1);
    QCOMPARE(m_app->connects.at(0).at(0).member(u"protocol").toString(), QStringLiteral("rtmfp"));
    QTRY_VERIFY(m_app->objects.findObject("users_so"));
    rtmp::NetConnection *nc = app.classroom().nc;
    QVERIFY(nc && nc->isConnected());
    QTest::qWait(2000); // past the time-out
    QCOMPARE(app.classroom().nc, nc);
    QVERIFY(nc->isConnected());
    QCOMPARE(m_app->connects.size(), 1);
    QCOMPARE(app.classroom().FMSCurProtocol, QStringLiteral("rtmfp"));
    QCOMPARE(status.size(), 1);
}

void TestConnection::silentRtmfpFallsBackOnTheTimer_data()
{
    QTest::addColumn<bool>("udpListening");
    QTest::newRow("nothing on the UDP side") << false;
    QTest::newRow("the UDP side answers no start-up") << true;
}

void TestConnection::silentRtmfpFallsBackOnTheTimer()
{
    QFETCH(bool, udpListening);
    if (udpListening) {
        QVERIFY(m_server->listenRtmfp(QHostAddress::LocalHost, m_server->rtmpPort()));
        m_server->setRtmfpSilent(true);
    }
    K::RTMFP_TIME_OUT = 1000; // well inside the session's own connect time-out
    Lumora app;
    prepare(app, {"rtmfp", "rtmp", "rtmpt"});
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    QSignalSpy connected(&app.classroom(), &ClassroomController::classConnected);
    QSignalSpy status(&app.classroom(), &ClassroomController::connectionStatus);
    QElapsedTimer clock;
    clock.start();
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    QCOMPARE(app.classroom().FMSCurProtocol, QStringLiteral("rtmfp"));
    QVERIFY(connected.wait(10000));
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(app.classroom().FMSCurProtocol, QStringLiteral("rtmp"));
    QCOMPARE(app.classroom().FMSProtocolIndex, 1);
    // The tick moved on without a status of the rtmfp attempt; the rtmp one is the only connect.
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("NetConnection.Connect.Success"));
    QCOMPARE(m_app->connects.size(), 1);
    QCOMPARE(m_app->connects.at(0).at(0).member(u"protocol").toString(), QStringLiteral("rtmp"));
    QTRY_VERIFY(m_app->objects.findObject("users_so"));
}

void TestConnection::rtmfpWithoutFallbackWaitsForTheSession()
{
    // Fallback off: no timer, so the attempt lasts until the session itself gives up, and then
    // the web start page is the last resort.
    QVERIFY(m_server->listenRtmfp(QHostAddress::LocalHost, m_server->rtmpPort()));
    m_server->setRtmfpSilent(true);
    K::RTMFP_TIME_OUT = 300;
    Lumora app;
    prepare(app, {"rtmfp", "rtmp"});
    app.webHostName = QStringLiteral("web.example:8080");
    app.FMSHost = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    app.classroom().loginRetry = false;
    QSignalSpy status(&app.classroom(), &ClassroomController::connectionStatus);
    app.classroom().connection().createInitNetConnection("room5", "Amy", "", "student", false);
    rtmp::NetConnection *nc = app.classroom().nc;
    QVERIFY(nc);
    QTest::qWait(1000);
    QCOMPARE(app.classroom().nc, nc);
    QCOMPARE(app.classroom().FMSCurProtocol, QStringLiteral("rtmfp"));
    QCOMPARE(status.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, nc->rtmfpConnectTimeout() + 5000);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("NetConnection.Connect.Failed"));
    QTRY_COMPARE(m_urls.urls.size(), 1);
    QCOMPARE(m_urls.urls.first().host(), QStringLiteral("web.example"));
    QVERIFY(!app.classroom().nc);
    QCOMPARE(m_app->connects.size(), 0);
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
