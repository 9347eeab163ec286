#include "SignInWorld.h"

#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"
#include "ui/dialogs/AlertForm.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using K = KavantConstants;
using namespace SignInSteps;

// Leaving a class and entering again in one run, against the local service: every way out of
// the class, what the service received when the class was left, the server's re-entry and
// relogin requests with their caps, the delayed logout of the page switch, and the local
// demonstration account after a class of the member area.
class TestClassLeaveE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void leaveAndEnterAgain_data();
    void leaveAndEnterAgain();
    void delayedLogoutSparesTheNextClass();
    void enterAgainAfterALostConnection();
    void serverReentryKeepsTheClass();
    void reloginCaps();
    void lowerReceiveLimit();
    void talkTimeReports_data();
    void talkTimeReports();
    void clap();
    void demonstrationAccountAfterAClass();

private:
    // Signs amy in, enters her lesson from the member area and waits for her own slot.
    std::unique_ptr<Lumora> enteredClass();
    bool enterAgain(Lumora &app);
    bool connected(Lumora &app)
    {
        ClassroomController &c = app.classroom();
        return QTest::qWaitFor(
            [&] {
                return c.nc && c.nc->isConnected() && c.users_so && c.users_so->hasProperty(c.loginUsername);
            },
            20000);
    }
    // The class web application's requests of one action, each as "name=value" fields.
    QList<QStringList> classWeb(const QString &action);
    QJsonArray mediaCalls(const QString &name);
    bool callClient(const QString &name, const QJsonArray &args, const QString &user = {});

    SignInWorld m_world;
    const QString m_account = QStringLiteral("amy.normal@lumora.test");
};

void TestClassLeaveE2e::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestClassLeaveE2e::init()
{
    m_world.resetWorld();
    QVERIFY(m_world.service().resetMedia());
    QVERIFY(m_world.service().resetClassWebRequests());
}

void TestClassLeaveE2e::cleanupTestCase()
{
    m_world.service().resetMedia();
    m_world.stopPeers();
}

std::unique_ptr<Lumora> TestClassLeaveE2e::enteredClass()
{
    auto app = m_world.startApp();
    if (!app || !signIn(*app, m_account, LocalService::fixturePassword(m_account)))
        return nullptr;
    tap(app->ui.imgEnterSessionRoom);
    if (!QTest::qWaitFor([&] { return app->curMobilePage == K::MOBILE_PAGE_SESSION; }, 10000))
        return nullptr;
    tap(app->ui.imgEnterKavant);
    if (!confirmHeadset(*app) || !connected(*app))
        return nullptr;
    return app;
}

// From the member area again: the enter tile, the session page, the class.
bool TestClassLeaveE2e::enterAgain(Lumora &app)
{
    if (app.curMobilePage != K::MOBILE_PAGE_MEMBER_AREA)
        app.gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    tap(app.ui.imgEnterSessionRoom);
    if (!QTest::qWaitFor([&] { return app.curMobilePage == K::MOBILE_PAGE_SESSION; }, 10000))
        return false;
    tap(app.ui.imgEnterKavant);
    return confirmHeadset(app) && connected(app);
}

QList<QStringList> TestClassLeaveE2e::classWeb(const QString &action)
{
    QList<QStringList> out;
    for (const QJsonValue &r : m_world.service().classWebRequests()) {
        if (r.toObject().value(QStringLiteral("action")).toString() != action)
            continue;
        // A request the service refused would carry its reason.
        if (!r.toObject().value(QStringLiteral("reason")).toString().isEmpty())
            qWarning() << "refused" << r.toObject().value(QStringLiteral("reason")).toString();
        out << SignInWorld::fields(r);
    }
    return out;
}

QJsonArray TestClassLeaveE2e::mediaCalls(const QString &name)
{
    return m_world.service()
        .mediaControl(QStringLiteral("calls"), {{QStringLiteral("name"), name}})
        .value(QStringLiteral("calls"))
        .toArray();
}

bool TestClassLeaveE2e::callClient(const QString &name, const QJsonArray &args, const QString &user)
{
    QList<QPair<QString, QString>> q{
        {QStringLiteral("name"), name},
        {QStringLiteral("args"), QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))}};
    if (!user.isEmpty())
        q.append({QStringLiteral("user"), user});
    return m_world.service().mediaControl(QStringLiteral("call"), q).value(QStringLiteral("sent")).toInt() >
           0;
}

void TestClassLeaveE2e::leaveAndEnterAgain_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("keepsClass"); // the class state outlives the logout
    QTest::newRow("back button") << "back" << 12 << true;
    QTest::newRow("home exit") << "home" << 12 << true;
    QTest::newRow("direct home exit") << "directHome" << 5 << false;
    QTest::newRow("class expired") << "classExpired" << 2 << false;
    QTest::newRow("ejected") << "ejectStudentFromSrvr" << 3 << false;
    QTest::newRow("duplicate login") << "exitApp" << 7 << false;
    QTest::newRow("clean-up") << "cleanup" << 7 << false;
}

// Each way out logs out of the class with its source, reports to the classroom web application,
// closes the connection and its shared objects, and leaves the next class free to connect.
void TestClassLeaveE2e::leaveAndEnterAgain()
{
    QFETCH(QString, way);
    QFETCH(int, source);
    QFETCH(bool, keepsClass);
    auto app = enteredClass();
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    const QString sessionSn = c.sessionSn;
    const QString own = c.loginUsername;
    QVERIFY(c.timers().syncTalkTimeTimer && c.timers().syncTalkTimeTimer->isActive());
    QSignalSpy logs(&c, &ClassroomController::sessionLogged);
    QSignalSpy left(&c, &ClassroomController::loggedOut);
    QVERIFY(m_world.service().resetClassWebRequests());

    if (way == QLatin1String("back")) {
        tap(app->ui.btnGoBack);
        auto *form = app->findChild<QWidget *>(QStringLiteral("alertMsgForm"));
        QTRY_VERIFY(form && form->isVisible());
        QTest::qWait(400);
        tap(form->findChild<QWidget *>(QStringLiteral("btnSend")));
        QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
    } else if (way == QLatin1String("home")) {
        app->gotoMobilePage(K::MOBILE_PAGE_HOME);
        QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
    } else if (way == QLatin1String("directHome")) {
        app->exitKavantFromHomeBtnCallBackFunc();
        QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
        // The next page switch runs no classroom leave actions.
        QVERIFY(c.delayedLogout().isPending());
    } else if (way == QLatin1String("exitApp")) {
        QVERIFY(callClient(way, {6}, own));
    } else if (way == QLatin1String("classExpired")) {
        QVERIFY(callClient(way, {0}, own));
    } else if (way == QLatin1String("ejectStudentFromSrvr")) {
        QVERIFY(callClient(way, {own}, own));
    } else {
        QVERIFY(callClient(way, {}, own));
    }
    // The page switch's logout comes a second later; the server's at once.
    QTRY_VERIFY_WITH_TIMEOUT(!left.isEmpty(), 10000);
    QCOMPARE(left.first().first().toInt(), source);
    QVERIFY(!c.nc);
    QVERIFY(!c.users_so && !c.bw_so && !c.mic_vol_so && !c.spkr_vol_so);
    QVERIFY(!c.timers().syncTalkTimeTimer->isActive());
    QVERIFY(c.logoutFlag);
    if (way == QLatin1String("exitApp"))
        QTRY_VERIFY(app->alertMsgForm &&
                    app->alertMsgForm->message() == app->bundleText(QStringLiteral("lblDuplicateLogin")));

    // The log line of the logout and the user update as the classroom web application took it.
    bool logged = false;
    for (const QList<QVariant> &l : logs)
        logged |= l.at(0).toString() == K::LOG_LOGOUT &&
                  l.at(1).toString() == QStringLiteral("source %1").arg(source);
    QVERIFY(logged);
    QList<QStringList> updates;
    QTRY_COMPARE((updates = classWeb(QStringLiteral("updateUserInfo"))).size(), 1);
    const QStringList names{"action",         "userSn",     "userType",      "comp_status", "sessionSn",
                            "micGainSetting", "micSetting", "volumeSetting", "lang",        "ip",
                            "talkTime",       "totalTime"};
    QStringList got;
    for (const QString &f : updates.first())
        got << f.section(QLatin1Char('='), 0, 0);
    QCOMPARE(got, names);
    QVERIFY(updates.first().contains(QStringLiteral("sessionSn=") + sessionSn));
    QVERIFY(updates.first().contains(QStringLiteral("micGainSetting=0")));
    QVERIFY(updates.first().contains(QStringLiteral("micSetting=6")));
    QVERIFY(updates.first().contains(QStringLiteral("lang=3")));
    QVERIFY(updates.first().contains(QStringLiteral("ip=127.0.0.1")));
    // The recorded class got its logout event before the connection closed.
    QTRY_COMPARE(mediaCalls(QStringLiteral("sendCuePointLogoutEvent")).size(), 1);
    QTRY_VERIFY(!mediaCalls(QStringLiteral("setLoadPptInProgressFromClient")).isEmpty());
    QVERIFY(!c.addReconnectLogoutFlag);

    // How much of the class outlives the logout.
    QCOMPARE(c.sessionSn == sessionSn, keepsClass);
    QCOMPARE(c.userSessionData.has_value(), keepsClass);
    QCOMPARE(!c.loginRole.isEmpty(), keepsClass);

    // The same lesson again in the same run: the class login and a new connection.
    QVERIFY2(enterAgain(*app), "the second class did not connect");
    QCOMPARE(c.sessionSn, sessionSn);
    QVERIFY(c.loginRetry);
    // Class connections only: the speed test's device-check connections are counted apart.
    int accepted = 0;
    for (const QJsonValue &v : m_world.service().mediaConnects()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("appName")).toString() == QLatin1String("kavant"))
            accepted += o.value(QStringLiteral("accepted")).toBool() ? 1 : 0;
    }
    QCOMPARE(accepted, 2);
}

// The page switch's logout for the class just left never ends a class entered within that second.
void TestClassLeaveE2e::delayedLogoutSparesTheNextClass()
{
    auto app = enteredClass();
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    QPointer<rtmp::NetConnection> first = c.nc;
    QSignalSpy left(&c, &ClassroomController::loggedOut);
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    QVERIFY(c.delayedLogout().isPending());
    QCOMPARE(left.size(), 0);
    // Straight back in: the old class is logged out first, the new one connects.
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    QCOMPARE(left.size(), 1);
    QVERIFY(!c.delayedLogout().isPending());
    QVERIFY(connected(*app));
    QTRY_VERIFY(!first);
    rtmp::NetConnection *second = c.nc;
    // Well past the second: still connected, and only the one logout was run.
    QTest::qWait(1500);
    QCOMPARE(c.nc, second);
    QVERIFY(c.nc->isConnected());
    QCOMPARE(left.size(), 1);
    QCOMPARE(classWeb(QStringLiteral("updateUserInfo")).size(), 1);

    // A delayed logout asked for a connection that another has replaced meanwhile leaves the
    // new one alone.
    QPointer<rtmp::NetConnection> old = second;
    c.delayedLogout().request(12);
    c.unplugLoginRetry = true;
    c.reentry().reConnectWithDelay(false);
    rtmp::NetConnection *third = c.nc;
    QTRY_VERIFY(!old);
    QVERIFY(connected(*app));
    QTest::qWait(1500);
    QCOMPARE(c.nc, third);
    QCOMPARE(left.size(), 1);
}

// A lost connection keeps the class state until the member leaves through the loss message; the
// class is then logged out and the next entry connects.
void TestClassLeaveE2e::enterAgainAfterALostConnection()
{
    auto app = enteredClass();
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    QSignalSpy left(&c, &ClassroomController::loggedOut);
    QCOMPARE(m_world.service().kickMediaUser(c.loginUsername), 1);
    QTRY_VERIFY_WITH_TIMEOUT(c.unplugLoginRetry, 10000);
    QVERIFY(c.addReconnectLogoutFlag);
    auto *form = app->findChild<QWidget *>(QStringLiteral("alertMsgForm"));
    QTRY_VERIFY(form && form->isVisible());
    QTest::qWait(400);
    tap(form->findChild<QWidget *>(QStringLiteral("btnClose")));
    QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
    QVERIFY(!c.unplugLoginRetry);
    QTRY_COMPARE_WITH_TIMEOUT(left.size(), 1, 5000);
    QCOMPARE(left.first().first().toInt(), 12);
    QVERIFY(!c.nc);
    // The logout event was owed since the loss: none was sent on the closed connection.
    QCOMPARE(mediaCalls(QStringLiteral("sendCuePointLogoutEvent")).size(), 0);
    QVERIFY2(enterAgain(*app), "the class did not connect after the lost one");
}

// The server's relogin: logout 6 keeping the class, a new connection a second later at the same
// protocol and room, the reconnect state over after the first synchronisation.
void TestClassLeaveE2e::serverReentryKeepsTheClass()
{
    auto app = enteredClass();
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    const QString sessionSn = c.sessionSn;
    const QString room = c.currentClassRoom;
    const QString own = c.loginUsername;
    QPointer<rtmp::NetConnection> first = c.nc;
    QSignalSpy left(&c, &ClassroomController::loggedOut);
    QSignalSpy reentered(&c, &ClassroomController::reentered);
    QVERIFY(callClient(QStringLiteral("reloginFromSrvr"), {QStringLiteral("IT_bob")}, own));
    QTRY_COMPARE(left.size(), 1);
    QCOMPARE(left.first().first().toInt(), 6);
    QVERIFY(c.unplugLoginRetry);
    QCOMPARE(c.sessionSn, sessionSn);
    QVERIFY(c.userSessionData.has_value());
    QVERIFY(c.timers().syncTalkTimeTimer->isActive()); // a re-entry keeps the timers
    QTRY_COMPARE(reentered.size(), 1);
    QVERIFY(connected(*app));
    QTRY_VERIFY(!first);
    QCOMPARE(c.currentClassRoom, room);
    QCOMPARE(c.loginUsername, own);
    QTRY_VERIFY(!c.unplugLoginRetry);
    // No logout event for a re-entry, and no user update of the class left for good.
    QCOMPARE(mediaCalls(QStringLiteral("sendCuePointLogoutEvent")).size(), 0);
    QCOMPARE(classWeb(QStringLiteral("updateUserInfo")).size(), 1);

    // A protocol outside the list re-enters at the current one.
    QVERIFY(callClient(QStringLiteral("reloginProtocolFromSrvr"),
                       {QStringLiteral("IT_bob"), QStringLiteral("udp")}, own));
    QTRY_COMPARE(reentered.size(), 2);
    QVERIFY(connected(*app));
    QCOMPARE(c.FMSCurProtocol, QStringLiteral("rtmfp")); // the one the class record asks for

    // A live delay past the server's last automatic re-entry: the video goes off, the member is
    // told, and the new connection lowers the receive limit once.
    QCOMPARE(c.serverToClientBW, 30000.0);
    QVERIFY(callClient(QStringLiteral("reenterSessionFromSrvr"), {K::MAX_AUTO_RECONNECT}, own));
    QTRY_COMPARE(reentered.size(), 3);
    QVERIFY(c.bandwidthTest().bwTurnOffVideo);
    QTRY_VERIFY(app->alertMsgForm &&
                app->alertMsgForm->message() == app->bundleText(QStringLiteral("lblLiveDelayWarn2")));
    QVERIFY(connected(*app));
    QTRY_VERIFY(!c.unplugLoginRetry);
    QVERIFY(!c.bandwidthTest().lowerServerToClientBW);
    QCOMPARE(c.serverToClientBW, 26500.0);
    QCOMPARE(c.sessionSn, sessionSn);
}

// The low-bandwidth and no-audio relogins are served six and three times a run; beyond that
// they are only logged.
void TestClassLeaveE2e::reloginCaps()
{
    auto app = enteredClass();
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    const QString own = c.loginUsername;
    QSignalSpy logs(&c, &ClassroomController::sessionLogged);
    QSignalSpy left(&c, &ClassroomController::loggedOut);
    const auto reconnectLogs = [&logs] {
        int n = 0;
        for (const QList<QVariant> &l : logs)
            n += l.at(0).toString() == K::LOG_RECONNECT_SESSION ? 1 : 0;
        return n;
    };
    for (int i = 0; i < 7; ++i)
        QVERIFY(callClient(QStringLiteral("reloginLowBWFromSrvr"), {QStringLiteral("IT_bob")}, own));
    QTRY_COMPARE(reconnectLogs(), 7);
    QCOMPARE(c.bandwidthTest().lowBWReconnectCnt, K::MAX_AUTO_RECONNECT_LOWBW);
    QCOMPARE(c.bandwidthTest().receiveVideoFPS, 2.0);
    for (int i = 0; i < 4; ++i)
        QVERIFY(callClient(QStringLiteral("reloginNoAudioFromSrvr"), {QStringLiteral("IT_bob")}, own));
    QTRY_COMPARE(reconnectLogs(), 11);
    QCOMPARE(c.bandwidthTest().noAudioReconnectCnt, K::MAX_AUTO_RECONNECT_NOAUDIO);
    // A student only has the presenter's stream played again: the class stays connected.
    QCOMPARE(left.size(), 0);
    QVERIFY(c.nc && c.nc->isConnected());
    // The caps hold for the whole run, also in the next class.
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    QVERIFY(enterAgain(*app));
    QCOMPARE(c.bandwidthTest().lowBWReconnectCnt, K::MAX_AUTO_RECONNECT_LOWBW);
    QCOMPARE(c.bandwidthTest().noAudioReconnectCnt, K::MAX_AUTO_RECONNECT_NOAUDIO);
}

// Six requests of kind 2 lower the receive limit from 30 000 to 20 000 and keep it there, each
// sending the new limit; no reconnect.
void TestClassLeaveE2e::lowerReceiveLimit()
{
    auto app = enteredClass();
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    QCOMPARE(c.serverToClientBW, 30000.0);
    QSignalSpy reentered(&c, &ClassroomController::reentered);
    const qsizetype before = mediaCalls(QStringLiteral("setBandwidthLimit")).size();
    for (int i = 0; i < 6; ++i)
        QVERIFY(callClient(QStringLiteral("reenterSessionFromSrvr"), {2}, c.loginUsername));
    QTRY_COMPARE(mediaCalls(QStringLiteral("setBandwidthLimit")).size(), before + 6);
    QCOMPARE(c.serverToClientBW, 20000.0);
    const QJsonValue last = mediaCalls(QStringLiteral("setBandwidthLimit"))
                                .last()
                                .toObject()
                                .value(QStringLiteral("args"))
                                .toArray()
                                .first();
    QCOMPARE(last.isObject() ? last.toObject().value(QStringLiteral("value")).toDouble() : last.toDouble(),
             20000.0);
    QCOMPARE(reentered.size(), 0);
}

void TestClassLeaveE2e::talkTimeReports_data()
{
    QTest::addColumn<double>("count");
    QTest::addColumn<QString>("logoutTalk");
    QTest::addColumn<QString>("reportTalk");
    QTest::newRow("14 500") << 14500.0 << "3500"
                            << "3200";
    QTest::newRow("14 400") << 14400.0 << "3600"
                            << "3600";
    QTest::newRow("10") << 10.0 << "2"
                        << "2";
}

// The talk-time report on entering the class, the periodic report's cap and the logout's cap.
void TestClassLeaveE2e::talkTimeReports()
{
    QFETCH(double, count);
    QFETCH(QString, logoutTalk);
    QFETCH(QString, reportTalk);
    auto app = enteredClass();
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    QVERIFY(m_world.service().resetClassWebRequests());
    c.timers().microphoneTalkCount = count;
    c.timers().talkTimeHandler();
    QCOMPARE(c.timers().microphoneTalkCount, 0.0);
    QList<QStringList> reports;
    QTRY_COMPARE((reports = classWeb(QStringLiteral("updateTalkTime"))).size(), 1);
    QStringList names;
    for (const QString &f : reports.first())
        names << f.section(QLatin1Char('='), 0, 0);
    QCOMPARE(names, QStringList({"action", "userSn", "userType", "comp_status", "sessionSn", "talkTime"}));
    QCOMPARE(reports.first().last(), QStringLiteral("talkTime=") + reportTalk);
    c.classLogout().updateTalkTime(0); // nothing to report
    c.timers().microphoneTalkCount = count;
    c.classLogout().logout(12);
    QList<QStringList> updates;
    QTRY_COMPARE((updates = classWeb(QStringLiteral("updateUserInfo"))).size(), 1);
    QVERIFY(updates.first().contains(QStringLiteral("talkTime=") + logoutTalk));
    QCOMPARE(classWeb(QStringLiteral("updateTalkTime")).size(), 1);
}

// The clap reaches the room; the server's echo of the member's own clap does not sound again;
// the chat line goes only to everyone.
void TestClassLeaveE2e::clap()
{
    auto app = enteredClass();
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    QSignalSpy sounded(&c, &ClassroomController::clapSounded);
    QSignalSpy chat(&c, &ClassroomController::textMessageWanted);
    c.selectedChatUser = QStringLiteral("Teacher Tom~80001");
    c.classLogout().clapHands();
    QCOMPARE(chat.size(), 0);
    c.selectedChatUser = K::EVERYONE;
    c.classLogout().clapHands();
    QCOMPARE(chat.size(), 1);
    QTRY_COMPARE(mediaCalls(QStringLiteral("clapHandsFromClient")).size(), 2);
    QTRY_COMPARE(mediaCalls(QStringLiteral("sendCuePointEvent")).size() >= 2, true);
    QVERIFY(callClient(QStringLiteral("clapHandsFromSrvr"), {QStringLiteral("Teacher Tom~80001")},
                       c.loginUsername));
    QTRY_COMPARE(sounded.size(), 3);
    QCOMPARE(sounded.last().first().toString(), QStringLiteral("Teacher Tom~80001"));
    QCOMPARE(sounded.count(QList<QVariant>{c.loginUsername}), 2);
}

// A local demonstration account that signs in after a class of the member area joins its own
// demonstration room, not the integration login of the earlier class.
void TestClassLeaveE2e::demonstrationAccountAfterAClass()
{
    auto app = enteredClass();
    QVERIFY(app);
    ClassroomController &c = app->classroom();
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    QTRY_VERIFY(!c.nc);
    tap(app->pageUi.btnLogout);
    QTRY_COMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
    K::LOCAL_DEMO_PASSWORD = QStringLiteral("demo-pass");
    K::LUMORA_DEMO_HOST = m_world.service().mediaHost();
    K::LUMORA_MESTREL_DEMO_HOST = m_world.service().mediaHost();
    QVERIFY(signIn(*app, QStringLiteral("quenda45"), QStringLiteral("demo-pass")));
    QVERIFY(m_world.service().resetClassWebRequests());
    QVERIFY(m_world.service().resetMedia());
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    QTRY_VERIFY_WITH_TIMEOUT(c.nc && c.nc->isConnected(), 10000);
    QCOMPARE(c.loginType, K::LOGIN_TESTING);
    QVERIFY(!c.integrationMode);
    QCOMPARE(c.sessionRoomId, QStringLiteral("session9004"));
    QVERIFY(classWeb(QStringLiteral("kavantLogin")).isEmpty());
    // The classroom's connects (the support console may hear of the class left meanwhile).
    QJsonArray connects;
    for (const QJsonValue &v : m_world.service().mediaConnects())
        if (v.toObject().value(QStringLiteral("appName")).toString() == QLatin1String("kavant"))
            connects.append(v);
    QCOMPARE(connects.size(), 1);
    QCOMPARE(connects.first().toObject().value(QStringLiteral("instance")).toString(),
             QStringLiteral("session9004"));
}

QTEST_MAIN(TestClassLeaveE2e)
#include "tst_classleave_e2e.moc"
