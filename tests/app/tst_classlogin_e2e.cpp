#include "SignInWorld.h"

#include "rtmp/SharedObject.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using K = KavantConstants;
using namespace SignInSteps;

// From start-up through sign-in and the session page to the class connection with its shared
// objects joined, against the local service: over RTMP, and with RTMP refused so that the tunnel
// carries the class.
class TestClassLoginE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void enterToConnected_data();
    void enterToConnected();

private:
    SignInWorld m_world;
};

void TestClassLoginE2e::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestClassLoginE2e::init()
{
    m_world.resetWorld();
    QVERIFY(m_world.service().resetMedia());
    QVERIFY(m_world.service().resetClassWebRequests());
}

// The member fixture's next class is a normal 1-to-1 class: the class fixture's first class
// under the serial and room that enter session hands out.
// The member's class with its record asking for this protocol ("1" rtmfp, "2" rtmp).
static bool addMemberClass(LocalService &service, const QString &sn, const QString &room, const QString &rand,
                           const QString &protocol)
{
    QFile in(QStringLiteral(LUMORA_SOURCE_DIR "/service/data/fixtures/classes/classes.json"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject all = QJsonDocument::fromJson(in.readAll()).object();
    QJsonArray classes = all.value(QStringLiteral("classes")).toArray();
    qsizetype at = -1;
    for (qsizetype i = 0; i < classes.size(); ++i) {
        if (classes.at(i).toObject().value(QStringLiteral("sessionSn")).toString() == sn)
            at = i;
    }
    QJsonObject cls = (at < 0 ? classes.first() : classes.at(at)).toObject();
    cls.insert(QStringLiteral("sessionSn"), sn);
    cls.insert(QStringLiteral("sessionRoomId"), room);
    cls.insert(QStringLiteral("sessionRoomRandStr"), rand);
    QJsonObject record = cls.value(QStringLiteral("record")).toObject();
    record.insert(QStringLiteral("protocol"), protocol);
    record.insert(QStringLiteral("userProtocol"), protocol);
    cls.insert(QStringLiteral("record"), record);
    if (at < 0)
        classes.append(cls);
    else
        classes.replace(at, cls);
    all.insert(QStringLiteral("classes"), classes);
    const QString dir = service.overlayDir() + QStringLiteral("/fixtures/classes");
    QDir().mkpath(dir);
    QFile out(dir + QStringLiteral("/classes.json"));
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(all).toJson()) > 0;
}

void TestClassLoginE2e::cleanupTestCase()
{
    m_world.service().resetMedia();
    m_world.stopPeers();
}

void TestClassLoginE2e::enterToConnected_data()
{
    QTest::addColumn<QString>("protocol"); // the class record's
    QTest::addColumn<QString>("rtmpMode");
    QTest::addColumn<QString>("carrier");
    QTest::newRow("rtmfp") << "1" << "normal" << "rtmfp";
    QTest::newRow("rtmp") << "2" << "normal" << "rtmp";
    QTest::newRow("rtmp refused") << "2" << "refuse" << "rtmpt";
}

void TestClassLoginE2e::enterToConnected()
{
    QFETCH(QString, protocol);
    QFETCH(QString, rtmpMode);
    QFETCH(QString, carrier);
    QVERIFY(m_world.service().setMediaMode(rtmpMode, QStringLiteral("rtmp")));
    auto app = m_world.startApp();
    QVERIFY(app);
    const QString account = QStringLiteral("amy.normal@lumora.test");
    QVERIFY(signIn(*app, account, LocalService::fixturePassword(account)));
    tap(app->ui.imgEnterSessionRoom);
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, K::MOBILE_PAGE_SESSION, 10000);
    // The class that the member fixture's enter session hands out to this member.
    QVERIFY(addMemberClass(m_world.service(), QStringLiteral("2026122619300001"), QStringLiteral("session_9001"),
                           QStringLiteral("k7Q2xP9a"), protocol));
    QSignalSpy connected(&app->classroom(), &ClassroomController::classConnected);
    tap(app->ui.imgEnterKavant);
    QVERIFY(confirmHeadset(*app));
    QSignalSpy status(&app->classroom(), &ClassroomController::connectionStatus);
    const bool up = connected.wait(20000) || !connected.isEmpty();
    if (!up) {
        qWarning() << "statuses" << status << "integration" << app->classroom().integrationMode
                   << app->classroom().loginType << "entry" << app->classroom().sessionSn
                   << app->classroom().sessionRoomId << app->classroom().sessionRoomRandStr
                   << app->classroom().userSn << app->classroom().classType << "url" << app->loginServiceURL
                   << "host" << app->FMSHost << app->FMSProtocolList;
        qWarning() << m_world.service().readyLine() << m_world.service().overlayDir()
                   << QFile::exists(m_world.service().overlayDir() + "/fixtures/classes/classes.json") << m_world.service().classWebRequests()
;
    }
    QVERIFY(up);
    QCOMPARE(app->classroom().FMSCurProtocol, carrier);
    QVERIFY(app->classroom().nc);
    QCOMPARE(app->classroom().loginUsername, QStringLiteral("Amy~") + app->classroom().userSn);
    QCOMPARE(app->classroom().fmsVersion, 3.5);
    for (rtmp::SharedObject *so : {app->classroom().users_so, app->classroom().bw_so,
                                   app->classroom().mic_vol_so, app->classroom().spkr_vol_so}) {
        QVERIFY(so);
        QTRY_VERIFY_WITH_TIMEOUT(so->isConnected(), 5000);
    }
    // The own slot arrives with the first synchronisation.
    QTRY_VERIFY_WITH_TIMEOUT(app->classroom().users_so->hasProperty(app->classroom().loginUsername), 5000);
    app->classroom().logoutFlag = true;
}

QTEST_MAIN(TestClassLoginE2e)
#include "tst_classlogin_e2e.moc"
