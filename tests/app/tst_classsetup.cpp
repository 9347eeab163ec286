// The set-up after a class connect over a real connection to a classroom server on 127.0.0.1:
// the calls the client sends as the server received them, the replies it applies, and the
// first, later and reconnect passes after the participant synchronisation.
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "rtmp/Server.h"
#include "rtmp/ServerApplication.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/ServerSharedObjectService.h"
#include "ui/Lumora.h"
#include "widgets/TileGroup.h"

#include "ui/dialogs/AlertForm.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using rtmp::AmfValue;
using K = KavantConstants;

namespace {

// Keeps every call with its arguments and answers the ones the class asks about.
class ClassroomApp : public rtmp::ServerApplication
{
public:
    QList<QPair<QString, QList<AmfValue>>> calls;
    QString userName;
    rtmp::ServerSharedObjectService objects;
    void installServices(rtmp::ServerConnection *c) override { objects.attach(c); }
    rtmp::ConnectDecision onConnect(rtmp::ServerConnection *, const QList<AmfValue> &args) override
    {
        userName = args.value(0).member("userName").toString();
        return rtmp::ConnectDecision::accept();
    }
    void onCall(rtmp::ServerConnection *, const QString &name, const QList<AmfValue> &args,
                rtmp::CallReply reply) override
    {
        calls.append({name, args});
        if (name == QLatin1String("getVideoWinSizeFromClient"))
            reply.result(AmfValue(QStringLiteral("320|240")));
        else if (name == QLatin1String("getNavTabFromClient"))
            reply.result(AmfValue::integer(2));
        else if (name == QLatin1String("chatHistoryFromClient"))
            reply.result(AmfValue(QStringLiteral("Tom: hello|Amy: hi")));
        else
            reply.result();
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto &c : calls)
            out << c.first;
        return out;
    }
    QList<AmfValue> argsOf(const QString &name, int nth = 0) const
    {
        for (const auto &c : calls) {
            if (c.first == name && nth-- == 0)
                return c.second;
        }
        return {};
    }
    AmfValue slot(const QString &role, const QString &whiteboard)
    {
        return AmfValue::object({{QStringLiteral("role"), AmfValue(role)},
                                 {QStringLiteral("ip"), AmfValue(QStringLiteral("127.0.0.1"))},
                                 {QStringLiteral("whiteboard"), AmfValue(whiteboard)},
                                 {QStringLiteral("camera"), AmfValue(QStringLiteral("false"))}});
    }
};

} // namespace

class TestClassSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void passes();
    void serverCallbacks();
    void moderation();

private:
    void connectClass(Lumora &app);
    rtmp::Server *m_server = nullptr;
    ClassroomApp *m_app = nullptr;
};

void TestClassSetup::initTestCase()
{
    QFile f(QStringLiteral(":/bundles/bundle_en_US.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    KavantModelLocator::getInstance()->bundle = QJsonDocument::fromJson(f.readAll()).object();
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
}

void TestClassSetup::init()
{
    m_server = new rtmp::Server;
    m_app = new ClassroomApp;
    m_server->addApplication(K::APP_NAME, m_app);
    QVERIFY(m_server->listenRtmp());
}

void TestClassSetup::cleanup()
{
    delete m_server;
    delete m_app;
}

void TestClassSetup::connectClass(Lumora &app)
{
    app.FMSProtocolList = {QStringLiteral("rtmp")};
    app.FMSDefaultProtocol = QStringLiteral("rtmp");
    ClassroomController &c = app.classroom();
    c.sessionSn = QStringLiteral("77");
    c.userSn = QStringLiteral("123");
    c.sessionRoomId = QStringLiteral("room5");
    c.launchFromAndroidFlag = true;
    c.loginType = K::LOGIN_INTEGRATION;
    c.integrationMode = true; // as entering from the enter-session data sets it
    QJsonObject record{{"ename", "Amy"},
                       {"role", "user"},
                       {"roomType", "1"},
                       {"openVoiceMic", "N"},
                       {"useTools", "N"},
                       {"resizeVideoWinow", "Y"},
                       // Without a control panel the server's navigation tab applies.
                       {"controlPanel", "N"},
                       {"server", QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort())}};
    c.entry().setLoginData(QString::fromUtf8(QJsonDocument(record).toJson()));
    QSignalSpy connected(&c, &ClassroomController::classConnected);
    QVERIFY(connected.wait(5000));
}

void TestClassSetup::passes()
{
    Lumora app;
    ClassroomController &c = app.classroom();
    QString room;
    app.neighbours.connectWhiteboardComponents = [&room](const QString &r) { room = r; };
    connectClass(app);
    QCOMPARE(room, QStringLiteral("room5"));
    QCOMPARE(c.loggedInSuccessUserName, m_app->userName);
    QVERIFY(c.loginFlag);

    // First pass: the own slot arrives.
    QSignalSpy navTab(&c, &ClassroomController::navTabChosen);
    QTRY_VERIFY(m_app->objects.findObject(QStringLiteral("users_so")));
    m_app->objects.setSlot(QStringLiteral("users_so"), m_app->userName,
                           m_app->slot(QStringLiteral("student"), "0"));
    QTRY_VERIFY(m_app->names().contains(QStringLiteral("setSysInfoFromClient")));
    QTRY_VERIFY(c.loggedUser);
    QVERIFY(!c.loginFlag);
    QTRY_COMPARE(navTab.size(), 1);
    QCOMPARE(navTab.at(0).at(0).toInt(), 2);
    QTRY_COMPARE(c.videoWinWidth, 320.0);
    QCOMPARE(c.videoWinHeight, 240.0);
    QTRY_COMPARE(c.chatHistory, (QStringList{"Tom: hello", "Amy: hi"}));
    const QList<AmfValue> limits = m_app->argsOf(QStringLiteral("setBandwidthLimit"));
    QCOMPARE(limits.size(), 2);
    QCOMPARE(limits[0].toDouble(), c.serverToClientBW);
    QCOMPARE(limits[1].toDouble(), K::CLIENT_TO_SERVER_BANDWIDTH);
    QCOMPARE(m_app->argsOf(QStringLiteral("micVolFromClient")).value(1).member("gain").toInt(),
             K::DEFAULT_MIC_GAIN);
    // Unpending opens the microphone (source 2), then "openVoiceMic" "N" mutes it (source 4).
    QCOMPARE(m_app->argsOf(QStringLiteral("updateSpeakFromClient"), 0).value(1).toString(),
             QStringLiteral("1"));
    QCOMPARE(m_app->argsOf(QStringLiteral("updateSpeakFromClient"), 1).value(1).toString(),
             QStringLiteral("0"));
    QVERIFY(c.isMute);
    QVERIFY(!c.whiteboardEnabled);
    const QStringList fields =
        m_app->argsOf(QStringLiteral("setSysInfoFromClient")).value(1).toString().split('|');
    QCOMPARE(fields.size(), 4);
    QCOMPARE(fields[2], QStringLiteral("0"));
    // The member's own tile is on the class page.
    QVERIFY(c.participants().tileWebconf()->tile(m_app->userName));

    // Later pass: the drawing right follows the own slot at once; no second set-up.
    const int navCalls = int(m_app->names().count(QStringLiteral("getNavTabFromClient")));
    m_app->objects.setSlot(QStringLiteral("users_so"), m_app->userName,
                           m_app->slot(QStringLiteral("student"), "1"));
    QTRY_VERIFY(c.whiteboardEnabled);
    QCOMPARE(c.loggedUser->whiteboard, QStringLiteral("1"));
    QCOMPARE(int(m_app->names().count(QStringLiteral("getNavTabFromClient"))), navCalls);

    // Reconnect pass: only the navigation tab comes back, and the login log.
    QSignalSpy log(&c, &ClassroomController::sessionLogged);
    c.unplugLoginRetry = true;
    m_app->objects.setSlot(QStringLiteral("users_so"), QStringLiteral("Tom~1"),
                           m_app->slot(QStringLiteral("coordinator"), "1"));
    QTRY_COMPARE(int(m_app->names().count(QStringLiteral("getNavTabFromClient"))), navCalls + 1);
    QVERIFY(!c.unplugLoginRetry);
    QCOMPARE(int(m_app->names().count(QStringLiteral("setSysInfoFromClient"))), 1);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).at(0).toString(), K::LOG_LOGIN);
    // The system information carries the member's own record, not the host's.
    QVERIFY(log.at(0).at(1).toString().contains(QStringLiteral("rtmp 127.0.0.1->")));
    QCOMPARE(c.participants().findVidConfUser(QStringLiteral("Tom~1"))->role, QStringLiteral("coordinator"));
}

// Server callbacks through the table of allowed calls: each row's effect, and a call whose
// arguments break its row logged and dropped.
void TestClassSetup::serverCallbacks()
{
    Lumora app;
    ClassroomController &c = app.classroom();
    connectClass(app);
    QTRY_COMPARE(m_app->connections().size(), 1);
    rtmp::ServerConnection *server = m_app->connections().first();
    auto call = [server](const QString &name, const QList<AmfValue> &args,
                         int waitMs = 3000) -> rtmp::CallResult {
        std::optional<rtmp::CallResult> out;
        server->call(
            name, [&out](const rtmp::CallResult &r) { out = r; }, args);
        if (!QTest::qWaitFor([&out] { return out.has_value(); }, waitMs))
            return {};
        return out.value_or(rtmp::CallResult{});
    };
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    const rtmp::CallResult ping = call(QStringLiteral("pingFromSvr"),
                                       {AmfValue::date(now), AmfValue::number(12), AmfValue::number(44)});
    QVERIFY(ping.ok);
    QCOMPARE(ping.value.toBool(), true);
    QCOMPARE(c.classTotalMinutes, 44.0);
    QCOMPARE(c.curServerDate->toMSecsSinceEpoch(), qint64(now));

    // Wrong kinds or counts change nothing.
    QVERIFY(
        !call(QStringLiteral("pingFromSvr"), {AmfValue::date(now), AmfValue("12"), AmfValue::number(46)}, 300)
             .ok);
    QCOMPARE(c.classTotalMinutes, 44.0);
    QVERIFY(!call(QStringLiteral("getClockStartTimeFromSrvr"), {AmfValue::number(5)}, 300).ok);
    QCOMPARE(c.clockStartTime, 0.0);
    QVERIFY(
        call(QStringLiteral("getClockStartTimeFromSrvr"), {AmfValue::number(5000), AmfValue::number(1)}).ok);
    QCOMPARE(c.clockStartTime, 5000.0);
    QVERIFY(call(QStringLiteral("startStopWatchFromSrvr"),
                 {AmfValue(c.loggedInSuccessUserName), AmfValue::number(9), AmfValue::number(1)})
                .ok);
    QCOMPARE(c.clockStartTime, 5000.0); // the member's own start is not taken back
    QVERIFY(call(QStringLiteral("isClassPending"), {AmfValue(true)}).ok);
    QVERIFY(c.classPendingFlag);
    QVERIFY(!call(QStringLiteral("notAServerCall"), {}, 300).ok);

    // The admin message is shown as it stands.
    QVERIFY(call(QStringLiteral("onAdminMessage"), {AmfValue(QStringLiteral("<b>Closing</b> soon"))}).ok);
    QTRY_VERIFY(app.alertMsgForm);
    QCOMPARE(app.alertMsgForm->message(), QStringLiteral("<b>Closing</b> soon"));
    QVERIFY(!call(QStringLiteral("classExpired"), {AmfValue(QStringLiteral("3"))}, 300).ok);
    QVERIFY(!c.classForceExpired);
    QVERIFY(call(QStringLiteral("tracerouteFromSrvr"), {AmfValue("a"), AmfValue("b"), AmfValue("c")}).ok);
    // The class ran out: the member leaves it (the connection closes before any answer).
    call(QStringLiteral("classExpired"), {AmfValue::integer(0)}, 2000);
    QTRY_VERIFY(c.classForceExpired);
    QVERIFY(!c.nc);
}

// Moderation callbacks: who may open the microphone, where a transfer may go, chat withdrawn.
void TestClassSetup::moderation()
{
    Lumora app;
    ClassroomController &c = app.classroom();
    connectClass(app);
    QTRY_COMPARE(m_app->connections().size(), 1);
    QTRY_VERIFY(c.users_so && c.users_so->isConnected());
    rtmp::ServerConnection *server = m_app->connections().first();
    auto call = [server](const QString &name, const QList<AmfValue> &args) {
        bool done = false;
        server->call(
            name, [&done](const rtmp::CallResult &) { done = true; }, args);
        QVERIFY(QTest::qWaitFor([&done] { return done; }, 3000));
    };
    m_app->objects.setSlot(QStringLiteral("users_so"), QStringLiteral("Tom~1"),
                           m_app->slot(QStringLiteral("coordinator"), "1"));
    m_app->objects.setSlot(QStringLiteral("users_so"), QStringLiteral("Zed~2"),
                           m_app->slot(QStringLiteral("student"), "0"));
    QTRY_VERIFY(c.participants().findVidConfUser(QStringLiteral("Zed~2")));
    c.isMute = true;
    m_app->calls.clear();
    // A student or a stranger may not open the microphone.
    call(QStringLiteral("speakFromSrvr"), {AmfValue(QStringLiteral("Zed~2"))});
    call(QStringLiteral("speakFromSrvr"), {AmfValue(QStringLiteral("Nobody~9"))});
    QVERIFY(c.isMute);
    call(QStringLiteral("speakFromSrvr"), {AmfValue(QStringLiteral("Tom~1"))});
    QVERIFY(!c.isMute);
    QTRY_COMPARE(m_app->argsOf(QStringLiteral("updateSpeakFromClient")).value(1).toString(),
                 QStringLiteral("1"));
    call(QStringLiteral("noSpeakFromSrvr"), {AmfValue(QStringLiteral("Tom~1"))});
    QVERIFY(c.isMute);

    // A transfer to a host outside the media cluster is refused; the class stays.
    call(QStringLiteral("exitClassRoomFromSrvr"),
         {AmfValue(QStringLiteral("media.elsewhere.test")), AmfValue(c.loggedInSuccessUserName),
          AmfValue(QStringLiteral("room9_88"))});
    QVERIFY(!c.isTransfer);
    QCOMPARE(c.sessionRoomId, QStringLiteral("room5"));

    call(QStringLiteral("disableChatFromSrv"),
         {AmfValue(c.loggedInSuccessUserName), AmfValue(QStringLiteral("1"))});
    QVERIFY(!c.permissionToChat);
    QVERIFY(c.chatUserList.isEmpty());
    call(QStringLiteral("disableChatFromSrv"),
         {AmfValue(c.loggedInSuccessUserName), AmfValue(QStringLiteral("0"))});
    QVERIFY(c.permissionToChat);
    QVERIFY(c.participants().findChatUser(K::EVERYONE));
}

QTEST_MAIN(TestClassSetup)
#include "tst_classsetup.moc"
