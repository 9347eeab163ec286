#include "ClassFixture.h"
#include "LocalService.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "core/platform/Platform.h"
#include "features/help/HelpController.h"
#include "features/media/CameraList.h"
#include "features/media/MediaController.h"
#include "features/media/MediaDevices.h"
#include "features/media/SoundSource.h"
#include "rtmp/NetConnection.h"
#include "ui/Lumora.h"
#include "ui/dialogs/AlertForm.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using K = KavantConstants;

// A class against the local service: a refused camera or microphone reaches support as a help
// message in the start-up language and the session log; an early logout's help message; the
// server's consultant-left notice; the media's session logs (volumes, gain, activity) as the
// classroom web application's log service received them.
class TestDeviceHelp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void refusedDevice_data();
    void refusedDevice();
    void leftClassEarly();
    void consultantLost();
    void supportConnection();
    void muteButton();
    void mediaSessionLogs_data();
    void mediaSessionLogs();

private:
    bool enterClass(Lumora &app);
    // The classroom web requests of one action that the service took, each as "name=value".
    QList<QStringList> webRequests(const QString &action) const
    {
        return m_service.classWebRequestFields(action);
    }
    QJsonObject support() const { return m_service.mediaControl(QStringLiteral("support")); }
    // The support console's connects, each with its arguments' values.
    QList<QJsonArray> supportConnects() const;
    bool callClient(const Lumora &app, const QString &name, const QString &args) const
    {
        return m_service
                   .mediaControl(QStringLiteral("call"),
                                 {{"name", name}, {"user", app.classroom().loggedInSuccessUserName}, {"args", args}})
                   .value(QStringLiteral("sent"))
                   .toInt() > 0;
    }
    LocalService m_service;
    QString m_startupDenied; // the start-up language's text of the refusal
};

namespace {
QJsonObject bundleFile(const QString &name)
{
    QFile f(QStringLiteral(":/bundles/") + name);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}
} // namespace

void TestDeviceHelp::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    // Class 5001 without the device wizard.
    QVERIFY(m_service.overlayClassesWithoutDeviceWizard());
    m_startupDenied = bundleFile(QStringLiteral("bundle_zh_CN.txt")).value(QStringLiteral("lblMicAccessDenied2")).toString();
    QVERIFY(!m_startupDenied.isEmpty());
}

void TestDeviceHelp::init()
{
    KavantConstants::resetSettings();
    KavantModelLocator *model = KavantModelLocator::getInstance();
    model->config = QJsonObject{{QStringLiteral("loaded"), true}};
    // The member reads English; support reads the start-up language.
    model->bundle = bundleFile(QStringLiteral("bundle_en_US.txt"));
    model->defaultBundle = bundleFile(QStringLiteral("bundle_zh_CN.txt"));
    QVERIFY(m_service.resetClassWebRequests());
    QVERIFY(m_service.resetMedia());
}

void TestDeviceHelp::cleanup()
{
    Platform::instance().resetToHost();
}

QList<QJsonArray> TestDeviceHelp::supportConnects() const
{
    QList<QJsonArray> out;
    for (const QJsonValue &c : m_service.mediaConnects()) {
        if (c.toObject().value(QStringLiteral("appName")).toString() != QLatin1String("pirelconsole"))
            continue;
        QJsonArray values;
        for (const QJsonValue &a : c.toObject().value(QStringLiteral("args")).toArray())
            values.append(a.toObject().value(QStringLiteral("value")));
        out << values;
    }
    return out;
}

bool TestDeviceHelp::enterClass(Lumora &app)
{
    app.PirelConsoleHost = m_service.mediaHost();
    if (!enterServiceClass(app, m_service))
        return false;
    const ClassroomController &c = app.classroom();
    return QTest::qWaitFor([&] { return c.loggedUser != nullptr; }, 10000);
}

void TestDeviceHelp::refusedDevice_data()
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<QString>("logContent");
    QTest::addColumn<bool>("privacyPanel");
    QTest::addColumn<QString>("warning"); // the English bundle's key, "" for none
    QTest::newRow("camera") << true << "Denied Error 1" << true << "";
    QTest::newRow("microphone") << false << "Denied Error 2" << false << "lblMicAccessDeniedWarn";
}

void TestDeviceHelp::refusedDevice()
{
    QFETCH(bool, camera);
    QFETCH(QString, logContent);
    QFETCH(bool, privacyPanel);
    QFETCH(QString, warning);
    int panels = 0;
    Platform::instance().showPrivacySettings = [&panels] { ++panels; };
    Lumora app;
    // Our own camera list: the back camera is the one the member takes.
    QPointer<FrameSource> back;
    app.media().devices().cameraList = [&back] {
        CameraList list;
        list.entries.append({QStringLiteral("front"), FrameSource::Position::Front, [] {
                                 return static_cast<FrameSource *>(
                                     new SyntheticCamera(FrameSource::Position::Front, QStringLiteral("front")));
                             }});
        list.entries.append({QStringLiteral("back"), FrameSource::Position::Back, [&back] {
                                 auto *s = new SyntheticCamera(FrameSource::Position::Back, QStringLiteral("back"));
                                 back = s;
                                 return static_cast<FrameSource *>(s);
                             }});
        list.defaultIndex = 0;
        return list;
    };
    app.media().devices().makeSoundSource = [](int) { return new ToneSource; };
    QVERIFY(enterClass(app));
    QVERIFY(app.media().devices().camera());
    QCOMPARE(app.media().devices().camera()->name(), QStringLiteral("back"));
    QVERIFY(app.media().devices().microphone());
    if (camera)
        Q_EMIT back->accessChanged(false);
    else
        Q_EMIT app.media().devices().microphone()->source()->accessChanged(false);

    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("addHelpMsg")).size(), 1, 10000);
    const QStringList help = webRequests(QStringLiteral("addHelpMsg")).first();
    QCOMPARE(help.mid(0, 8), (QStringList{QStringLiteral("action=addHelpMsg"), QStringLiteral("name=Amy"),
                                          QStringLiteral("userSn=30001"), QStringLiteral("userType=1"),
                                          QStringLiteral("sessionSn=5001"), QStringLiteral("type=2"),
                                          QStringLiteral("msg=") + m_startupDenied,
                                          QStringLiteral("compStatus=quenda")}));
    QVERIFY(help.value(8).startsWith(QLatin1String("rnd=")));
    // The reply's id and type are kept; a message of this type makes no record of its own.
    QTRY_VERIFY_WITH_TIMEOUT(!app.help().requests().toCustSuptNewMsgId.isEmpty(), 5000);
    QCOMPARE(app.help().requests().toCustSuptNewMsgType, 2);
    QVERIFY(app.help().requests().custSuptMsgArr.isEmpty());
    QCOMPARE(app.help().requests().pending.toCustSuptReceiver, QStringLiteral("CustSupt"));

    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QStringList &r : webRequests(QStringLiteral("addSessionLog")))
                if (r.contains(QStringLiteral("event=Mic Act")) && r.contains(QStringLiteral("content=") + logContent))
                    return true;
            return false;
        }(),
        5000);
    // Delivered to the support console with the id the save gave it.
    QTRY_COMPARE_WITH_TIMEOUT(support().value(QStringLiteral("messages")).toArray().size(), 1, 10000);
    const QJsonObject delivered = support().value(QStringLiteral("messages")).toArray().first().toObject();
    const ClassroomController &c = app.classroom();
    QCOMPARE(delivered.value(QStringLiteral("user")).toString(), c.loggedInSuccessUserName);
    QCOMPARE(delivered.value(QStringLiteral("args")).toArray(),
             (QJsonArray{m_startupDenied, QString(), QStringLiteral("CustSupt"),
                         QStringLiteral("Customer support"), c.currentClassRoom, false, 2, 0,
                         app.help().requests().toCustSuptNewMsgId, QStringLiteral("1"),
                         QStringLiteral("quenda"), QStringLiteral("TW")}));
    QCOMPARE(supportConnects().size(), 1);
    QCOMPARE(supportConnects().first(),
             (QJsonArray{c.loggedInSuccessUserName, QString(), c.currentClassRoom, c.loggedUser->role}));
    QVERIFY(support().value(QStringLiteral("refused")).toArray().isEmpty());
    QCOMPARE(panels, privacyPanel ? 1 : 0);
    if (camera) {
        QVERIFY(!app.media().devices().camera());
        QVERIFY(!app.classroom().camera);
    } else {
        QVERIFY(app.media().devices().denyMicAccess);
    }
    if (!warning.isEmpty()) {
        QVERIFY(app.alertMsgForm && !app.alertMsgForm->isHidden());
        QCOMPARE(app.alertMsgForm->message(),
                 bundleFile(QStringLiteral("bundle_en_US.txt")).value(warning).toString());
    }
}

// Leaving before class minute 45: support hears of it, in the start-up language.
void TestDeviceHelp::leftClassEarly()
{
    Lumora app;
    app.media().devices().makeSoundSource = [](int) { return new ToneSource; };
    QVERIFY(enterClass(app));
    ClassroomController &c = app.classroom();
    QVERIFY(c.classTotalMinutes < K::NORMAL_SESSION_LENGTH);
    c.classLogout().logout(5);
    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("addHelpMsg")).size(), 1, 10000);
    const QStringList help = webRequests(QStringLiteral("addHelpMsg")).first();
    QVERIFY(help.contains(QStringLiteral("type=1")));
    QVERIFY(help.contains(QStringLiteral("msg=Amy") +
                          bundleFile(QStringLiteral("bundle_zh_CN.txt")).value(QStringLiteral("lblLeftClass")).toString()));
}

// The server's notice that the consultant left: fixed text, type 4, whatever the language.
void TestDeviceHelp::consultantLost()
{
    Lumora app;
    app.media().devices().makeSoundSource = [](int) { return new ToneSource; };
    QVERIFY(enterClass(app));
    const QString user = app.classroom().loggedInSuccessUserName;
    QVERIFY(m_service
                .mediaControl(QStringLiteral("call"), {{"name", "consultantLostFromSvr"}, {"user", user},
                                                       {"args", R"(["C1~12"])"}})
                .value(QStringLiteral("sent"))
                .toInt() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(webRequests(QStringLiteral("addHelpMsg")).size(), 1, 10000);
    const QStringList help = webRequests(QStringLiteral("addHelpMsg")).first();
    QVERIFY(help.contains(QStringLiteral("type=4")));
    QVERIFY(help.contains(QStringLiteral("msg=顧問C1離開教室")));
    QTRY_COMPARE_WITH_TIMEOUT(app.help().requests().toCustSuptNewMsgType, 4, 5000);
}

// The support connection opens with the first stored message and is reused; the classroom's
// ping of an even class minute closes it, and the next message opens a new one, which joins
// "users_so" again.
void TestDeviceHelp::supportConnection()
{
    Lumora app;
    app.media().devices().makeSoundSource = [](int) { return new ToneSource; };
    QVERIFY(enterClass(app));
    const auto messages = [this] { return support().value(QStringLiteral("messages")).toArray(); };
    QVERIFY(callClient(app, QStringLiteral("consultantLostFromSvr"), QStringLiteral(R"(["C1~12"])")));
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 10000);
    QVERIFY(support().value(QStringLiteral("usersObject")).toBool());
    QVERIFY(app.classroom().custsup_users_so);
    QVERIFY(callClient(app, QStringLiteral("consultantLostFromSvr"), QStringLiteral(R"(["C2~13"])")));
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 2, 10000);
    QCOMPARE(supportConnects().size(), 1); // the same connection
    // Two replies, two ids, each message with its own text.
    const QJsonArray first = messages().at(0).toObject().value(QStringLiteral("args")).toArray();
    const QJsonArray second = messages().at(1).toObject().value(QStringLiteral("args")).toArray();
    QCOMPARE(first.at(0).toString(), QStringLiteral("顧問C1離開教室"));
    QCOMPARE(second.at(0).toString(), QStringLiteral("顧問C2離開教室"));
    QCOMPARE(first.at(6).toInt(), 4);
    QVERIFY(first.at(8).toString() != second.at(8).toString());

    // An odd class minute keeps it; an even one closes it.
    QVERIFY(callClient(app, QStringLiteral("pingFromSvr"), QStringLiteral("[0, 1, 11]")));
    QTRY_COMPARE_WITH_TIMEOUT(app.classroom().classTotalMinutes, 11.0, 5000);
    QVERIFY(app.help().requests().ncCustSuptChat());
    QVERIFY(callClient(app, QStringLiteral("pingFromSvr"), QStringLiteral("[0, 2, 12]")));
    QTRY_VERIFY_WITH_TIMEOUT(!app.help().requests().ncCustSuptChat(), 5000);
    QVERIFY(!app.classroom().custsup_users_so);
    QTRY_COMPARE_WITH_TIMEOUT(support().value(QStringLiteral("connections")).toInt(), 0, 5000);

    QVERIFY(callClient(app, QStringLiteral("consultantLostFromSvr"), QStringLiteral(R"(["C3~14"])")));
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 3, 10000);
    QCOMPARE(supportConnects().size(), 2);
    QVERIFY(app.classroom().custsup_users_so);
}

// The class bar's mute button: shown in the class, a tap mutes with source "7" (the server
// hears it, the session log takes it), the icon and the toast say so; a second tap opens.
void TestDeviceHelp::muteButton()
{
    Lumora app;
    app.media().devices().makeSoundSource = [](int) { return new ToneSource; };
    QVERIFY(enterClass(app));
    QVERIFY(!app.ui.btnMuteMic->isHidden());
    QCOMPARE(app.ui.btnMuteMic->property("iconName").toString(), QStringLiteral("iconMicOn"));
    const QString user = app.classroom().loggedInSuccessUserName;
    const auto speaks = [&] {
        QStringList out;
        for (const QJsonValue &c : m_service.mediaControl(QStringLiteral("calls"),
                                                          {{"user", user}, {"name", "updateSpeakFromClient"}})
                                       .value(QStringLiteral("calls"))
                                       .toArray()) {
            const QJsonArray args = c.toObject().value(QStringLiteral("args")).toArray();
            out << args.at(1).toObject().value(QStringLiteral("value")).toString();
        }
        return out;
    };
    // The first synchronisation has set the microphone state (and told the server) before.
    QTRY_VERIFY_WITH_TIMEOUT(!app.classroom().loginFlag, 5000);
    qsizetype before = 0;
    for (const bool muted : {true, false}) {
        app.ui.btnMuteMic->click();
        QCOMPARE(app.classroom().isMute, muted);
        QCOMPARE(app.ui.btnMuteMic->property("iconName").toString(),
                 muted ? QStringLiteral("iconMicOff") : QStringLiteral("iconMicOn"));
        QCOMPARE(app.ui.toastMsg->text(),
                 bundleFile(QStringLiteral("bundle_en_US.txt"))
                     .value(muted ? QStringLiteral("lblCloseMic") : QStringLiteral("lblOpenMic"))
                     .toString());
        QCOMPARE(app.media().devices().microphone()->gain(), muted ? 0.0 : 60.0);
        // Calls on one connection arrive in order: ours is the last one.
        const QString said = muted ? QStringLiteral("0") : QStringLiteral("1");
        QStringList now;
        QTRY_VERIFY_WITH_TIMEOUT((now = speaks(), now.size() > before && now.last() == said), 5000);
        before = now.size();
        const QStringList log{QStringLiteral("action=addSessionLog"), QStringLiteral("userSn=30001"),
                              QStringLiteral("logType=1"),
                              QStringLiteral("userType=1"),
                              QStringLiteral("sessionSn=5001"),
                              QStringLiteral("event=") + (muted ? QStringLiteral("Mic Off") : QStringLiteral("Mic On")),
                              QStringLiteral("content=7"),
                              QStringLiteral("compStatus=quenda")};
        QTRY_VERIFY_WITH_TIMEOUT(webRequests(QStringLiteral("addSessionLog")).contains(log), 5000);
    }
}

void TestDeviceHelp::mediaSessionLogs_data()
{
    QTest::addColumn<QString>("call"); // "" : the microphone's own activity
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("content");
    QTest::newRow("microphone volume") << "setMicVolFromSrvr" << R"([7, "Tom~1"])" << "Mic Vol" << "7 from Tom~1";
    QTest::newRow("microphone gain") << "setMicGainFromSrvr" << R"([30, "Tom~1"])" << "Mic Gain" << "30 from Tom~1";
    QTest::newRow("microphone boost") << "setMicBoostFromSrvr" << R"([true, "Tom~1"])" << "Mic Boost"
                                      << "true from Tom~1";
    QTest::newRow("microphone marked muted") << "setMicMuteFromSrvr" << R"([true, "Tom~1"])" << "Mic Mute"
                                             << "2 true from Tom~1";
    QTest::newRow("speaker volume") << "setSpkrVolFromSrvr" << R"(["5", "Tom~1"])" << "Speaker Vol"
                                    << "5 from Tom~1";
    QTest::newRow("speaker muted") << "setSpkrMuteFromSrvr" << R"([true, "Tom~1"])" << "Speaker Mute"
                                   << " true from Tom~1";
    // The own tile publishes the microphone; its first activity in this recorded class.
    QTest::newRow("microphone activity") << "" << "" << "Mic Act" << "Record true";
}

void TestDeviceHelp::mediaSessionLogs()
{
    QFETCH(QString, call);
    QFETCH(QString, args);
    QFETCH(QString, event);
    QFETCH(QString, content);
    Lumora app;
    app.media().devices().makeSoundSource = [](int) { return new ToneSource; };
    QVERIFY(enterClass(app));
    if (!call.isEmpty()) {
        QVERIFY(m_service
                    .mediaControl(QStringLiteral("call"), {{"name", call},
                                                           {"user", app.classroom().loggedInSuccessUserName},
                                                           {"args", args}})
                    .value(QStringLiteral("sent"))
                    .toInt() > 0);
    }
    const QStringList expected{QStringLiteral("action=addSessionLog"), QStringLiteral("userSn=30001"),
                               QStringLiteral("logType=1"),           QStringLiteral("userType=1"),
                               QStringLiteral("sessionSn=5001"),      QStringLiteral("event=") + event,
                               QStringLiteral("content=") + content,  QStringLiteral("compStatus=quenda")};
    QTRY_VERIFY_WITH_TIMEOUT(webRequests(QStringLiteral("addSessionLog")).contains(expected), 15000);
}

QTEST_MAIN(TestDeviceHelp)
#include "tst_devicehelp.moc"
