#include "LocalService.h"

#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "rtmp/NetConnection.h"
#include "ui/Lumora.h"
#include "ui/dialogs/AlertForm.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using K = KavantConstants;

// The class login against the local service's classroom web application and media server: the
// request as received, the records of each class kind, refusals, demonstration accounts and the
// stand-alone demonstration file.
class TestClassLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void loginRequestAsReceived_data();
    void loginRequestAsReceived();
    void recordsByClassKind_data();
    void recordsByClassKind();
    void refusedRecords_data();
    void refusedRecords();
    void noEntryOpensNothing();
    void demonstrationAccounts_data();
    void demonstrationAccounts();
    void standAloneFile_data();
    void standAloneFile();

private:
    void entry(Lumora &app, const QString &sn);
    QString message(Lumora &app) const { return app.alertMsgForm ? app.alertMsgForm->message() : QString(); }
    LocalService m_service;
};

void TestClassLogin::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QFile f(QStringLiteral(":/bundles/bundle_en_US.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    KavantModelLocator::getInstance()->bundle = QJsonDocument::fromJson(f.readAll()).object();
}

void TestClassLogin::init()
{
    KavantConstants::resetSettings();
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
    QVERIFY(m_service.resetClassWebRequests());
    QVERIFY(m_service.resetMedia());
}

void TestClassLogin::cleanup()
{
    K::MOBILE_STAND_ALONE_MODE = false;
}

void TestClassLogin::entry(Lumora &app, const QString &sn)
{
    app.webAuthHostName = m_service.host();
    app.FMSProtocolList = {QStringLiteral("rtmp"), QStringLiteral("rtmpt")};
    app.FMSDefaultProtocol = QStringLiteral("rtmp");
    app.classroom().sessionSn = sn;
    app.classroom().sessionRoomId = QStringLiteral("room") + sn;
    app.classroom().sessionRoomRandStr = QStringLiteral("r") + sn;
    app.classroom().classType = 1;
    app.classroom().launchFromAndroidFlag = true;
}

void TestClassLogin::loginRequestAsReceived_data()
{
    QTest::addColumn<QString>("userSn");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("with serial") << "30001"
                                 << QStringList{"action=kavantLogin", "session_sn=5001", "user_sn=30001",
                                                "session_room_id=room5001", "session_room_rand_str=r5001",
                                                "class_type=1", "comp_status=quenda"};
    QTest::newRow("no serial") << ""
                               << QStringList{"action=kavantLogin", "session_sn=5001", "session_room_id=room5001",
                                              "session_room_rand_str=r5001", "class_type=1",
                                              "comp_status=quenda"};
}

void TestClassLogin::loginRequestAsReceived()
{
    QFETCH(QString, userSn);
    QFETCH(QStringList, fields);
    Lumora app;
    entry(app, QStringLiteral("5001"));
    app.classroom().userSn = userSn;
    app.classroom().compStatus = QStringLiteral("quenda");
    QSignalSpy connected(&app.classroom(), &ClassroomController::classConnected);
    app.classroom().entry().processAfterLoadInitSetup();
    QCOMPARE(app.classroom().loginType, K::LOGIN_INTEGRATION);
    QVERIFY(connected.wait(10000));
    // The class login only: the session log and the login status follow once the class stands.
    QJsonArray requests;
    for (const QJsonValue &r : m_service.classWebRequests()) {
        if (r.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/kavantweb/login.do"))
            requests.append(r);
    }
    QCOMPARE(requests.size(), 1);
    QStringList got;
    for (const QJsonValue &f : requests.at(0).toObject().value(QStringLiteral("fields")).toArray())
        got << f.toObject().value(QStringLiteral("name")).toString() + QLatin1Char('=')
                + f.toObject().value(QStringLiteral("value")).toString();
    QCOMPARE(got, fields);
    QCOMPARE(requests.at(0).toObject().value(QStringLiteral("reason")).toString(), QString());
}

void TestClassLogin::recordsByClassKind_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("webcast");
    QTest::newRow("normal") << "5001" << "student" << "rtmp" << "Amy~30001" << false;
    QTest::newRow("small class, user protocol 3") << "5002" << "student" << "rtmpt" << "" << false;
    QTest::newRow("webcast asks rtmfp") << "5005" << "student" << "rtmp" << "" << true;
    QTest::newRow("host") << "5010" << "coordinator" << "rtmp" << "" << false;
    QTest::newRow("staff") << "5012" << "admin" << "rtmp" << "" << false;
    QTest::newRow("unknown role, display name") << "5013" << "student" << "rtmp" << "" << false;
    QTest::newRow("relay") << "5014" << "student" << "rtmp" << "" << false;
}

void TestClassLogin::recordsByClassKind()
{
    QFETCH(QString, sn);
    QFETCH(QString, role);
    QFETCH(QString, protocol);
    QFETCH(QString, userName);
    QFETCH(bool, webcast);
    Lumora app;
    entry(app, sn);
    app.classroom().userSn = QStringLiteral("30001");
    QSignalSpy connected(&app.classroom(), &ClassroomController::classConnected);
    QSignalSpy status(&app.classroom(), &ClassroomController::connectionStatus);
    app.classroom().entry().processAfterLoadInitSetup();
    QVERIFY2(connected.wait(10000), qPrintable(message(app)));
    QCOMPARE(app.classroom().loginRole, role);
    QCOMPARE(app.classroom().FMSCurProtocol, protocol);
    QCOMPARE(app.classroom().roles().isWebcastSession(), webcast);
    QCOMPARE(app.classroom().authFlag, QStringLiteral("0"));
    if (!userName.isEmpty())
        QCOMPARE(app.classroom().loginUsername, userName);
    QCOMPARE(app.classroom().fmsVersion, 3.5);
    QVERIFY(webcast ? app.classroom().webinar_users_so != nullptr : app.classroom().users_so != nullptr);
}

void TestClassLogin::refusedRecords_data()
{
    QTest::addColumn<QString>("sn");
    QTest::newRow("status 2") << "5016";
    QTest::newRow("blank") << "5017";
    QTest::newRow("not json") << "5018";
    QTest::newRow("unknown class") << "9999";
}

void TestClassLogin::refusedRecords()
{
    QFETCH(QString, sn);
    Lumora app;
    entry(app, sn);
    app.compName = QStringLiteral("Mestrel");
    app.classroom().entry().processAfterLoadInitSetup();
    QTRY_COMPARE(message(app), app.classroom().entry().invalidSessionText());
    QVERIFY(!app.classroom().nc);
    QVERIFY(!app.classroom().userSessionData);
    QCOMPARE(app.classroom().authFlag, QStringLiteral("1"));
}

void TestClassLogin::noEntryOpensNothing()
{
    // Neither a class from the member area, nor a demonstration account, nor the stand-alone mode.
    Lumora app;
    entry(app, QStringLiteral("5001"));
    app.classroom().launchFromAndroidFlag = false;
    app.classroom().entry().processAfterLoadInitSetup();
    QTest::qWait(200);
    QCOMPARE(app.classroom().loginType, K::LOGIN_TESTING);
    QVERIFY(!app.classroom().nc);
    QCOMPARE(m_service.classWebRequests().size(), 0);
}

void TestClassLogin::demonstrationAccounts_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("room");
    QTest::addColumn<bool>("editionTwo");
    QTest::newRow("quenda42") << "quenda42" << "session9004" << true;
    QTest::newRow("quenda49") << "quenda49" << "session9004" << true;
    QTest::newRow("quenda4") << "quenda4" << "session9000" << false;
    QTest::newRow("quenda400") << "quenda400" << "session9040" << false;
    QTest::newRow("quenda12") << "quenda12" << "session9001" << false;
}

void TestClassLogin::demonstrationAccounts()
{
    QFETCH(QString, account);
    QFETCH(QString, room);
    QFETCH(bool, editionTwo);
    const QString media = m_service.mediaHost();
    K::LUMORA_DEMO_HOST = QStringLiteral("one.") + media;
    K::LUMORA_MESTREL_DEMO_HOST = QStringLiteral("two.") + media;
    Lumora app;
    app.FMSProtocolList = {QStringLiteral("rtmp")};
    app.member().demoForAndroidFlag = true;
    app.member().memberUsername = account;
    app.member().memberPassword = QStringLiteral("pw");
    app.classroom().entry().processAfterLoadInitSetup();
    QCOMPARE(app.classroom().loginType, K::LOGIN_TESTING);
    QCOMPARE(app.classroom().sessionRoomId, room);
    QCOMPARE(app.isMestrelDisplayMode, editionTwo);
    QCOMPARE(app.FMSHost, editionTwo ? K::LUMORA_MESTREL_DEMO_HOST : K::LUMORA_DEMO_HOST);
    QVERIFY(app.classroom().nc);
    QCOMPARE(app.classroom().loginPassword, QStringLiteral("pw"));
    QCOMPARE(app.classroom().loginRole, QString());
    QCOMPARE(m_service.classWebRequests().size(), 0);
}

void TestClassLogin::standAloneFile_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("requested");
    QTest::newRow("plain name") << "demo-class" << true;
    QTest::newRow("parent folder") << "../kavant/config/kavant_init" << false;
    QTest::newRow("query") << "demo-class?x=1" << false;
    QTest::newRow("encoded slash") << "a%2Fb" << false;
}

void TestClassLogin::standAloneFile()
{
    QFETCH(QString, data);
    QFETCH(bool, requested);
    Lumora app;
    entry(app, QStringLiteral("7001"));
    app.classroom().launchFromAndroidFlag = false;
    K::MOBILE_STAND_ALONE_MODE = true;
    app.standAloneDemoJsonIndex = data;
    app.webHostName = m_service.mediaHost();
    app.webAuthHostName = m_service.mediaHost();
    QSignalSpy status(&app.classroom(), &ClassroomController::connectionStatus);
    app.classroom().entry().processAfterLoadInitSetup();
    QVERIFY(app.classroom().integrationMode);
    if (requested) {
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 10000);
        QCOMPARE(app.loginServiceURL, QStringLiteral("http://") + m_service.mediaHost() + "/demo-class.json");
        QVERIFY(app.classroom().userSessionData);
    } else {
        QCOMPARE(message(app), app.bundleText("lblFailConnect"));
        QTest::qWait(200);
        QVERIFY(!app.classroom().userSessionData);
        QVERIFY(app.loginServiceURL.isEmpty());
    }
}

QTEST_MAIN(TestClassLogin)
#include "tst_classlogin.moc"
