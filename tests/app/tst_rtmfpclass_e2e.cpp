// The class over rtmfp against the local service: a class session record that asks for
// protocol "1" enters over the media port's UDP side; with that side silent, or answering the
// session but never the connect, the rtmfp time-out moves the class on to rtmp.
#include "ClassFixture.h"

#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

#include <QJsonArray>
#include <QTest>

using K = KavantConstants;

class TestRtmfpClassE2e : public QObject
{
    Q_OBJECT

    LocalService m_service;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        QVERIFY(loadEnglishBundle());
    }
    void init() { QVERIFY(resetClassWorld(m_service)); }
    void cleanupTestCase() { m_service.resetMedia(); }

    void entersOverRtmfpOrFallsBack_data()
    {
        QTest::addColumn<QString>("udpMode");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QStringList>("attempts"); // the connects the service saw, in order
        QTest::newRow("UDP side answers") << "normal" << "rtmfp" << QStringList{"rtmfp accepted"};
        QTest::newRow("UDP side silent") << "refuse" << "rtmp" << QStringList{"rtmp accepted"};
        QTest::newRow("connect over rtmfp unanswered")
            << "silent" << "rtmp" << QStringList{"rtmfp left", "rtmp accepted"};
    }
    void entersOverRtmfpOrFallsBack()
    {
        QFETCH(QString, udpMode);
        QFETCH(QString, carrier);
        QFETCH(QStringList, attempts);
        QVERIFY(m_service.setMediaMode(udpMode, QStringLiteral("rtmfp")));
        K::RTMFP_TIME_OUT = 2000;
        Lumora app;
        app.webAuthHostName = m_service.host();
        app.FMSProtocolList = {QStringLiteral("rtmfp"), QStringLiteral("rtmp"), QStringLiteral("rtmpt")};
        app.FMSDefaultProtocol = QStringLiteral("rtmp");
        ClassroomController &c = app.classroom();
        c.sessionSn = QStringLiteral("5021"); // its record asks for "1"
        c.sessionRoomId = QStringLiteral("room5021");
        c.sessionRoomRandStr = QStringLiteral("r5021");
        c.classType = 1;
        c.userSn = QStringLiteral("30001");
        c.launchFromAndroidFlag = true;
        QSignalSpy connected(&c, &ClassroomController::classConnected);
        QSignalSpy status(&c, &ClassroomController::connectionStatus);
        c.entry().processAfterLoadInitSetup();
        QVERIFY(connected.wait(15000) || !connected.isEmpty());
        QCOMPARE(c.FMSCurProtocol, carrier);
        QVERIFY(c.nc && c.nc->isConnected());
        QVERIFY(c.nc->uri().startsWith(carrier + QStringLiteral("://")));
        // What the member sees of the class: the participants object with its own slot.
        QVERIFY(c.users_so);
        QTRY_VERIFY_WITH_TIMEOUT(c.users_so->isConnected(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(c.users_so->hasProperty(c.loginUsername), 5000);
        QCOMPARE(status.size(), 1); // only the success: the fallback came from the timer

        QStringList seen;
        for (const QJsonValue &v : m_service.mediaConnects()) {
            const QJsonObject e = v.toObject();
            if (e.value(QStringLiteral("appName")).toString() != K::APP_NAME)
                continue;
            const QString scheme = e.value(QStringLiteral("tcUrl")).toString().section(u':', 0, 0);
            seen << scheme + (e.value(QStringLiteral("accepted")).toBool() ? QStringLiteral(" accepted")
                                                                          : QStringLiteral(" left"));
        }
        QCOMPARE(seen, attempts);
        c.logoutFlag = true;
    }
};

QTEST_MAIN(TestRtmfpClassE2e)
#include "tst_rtmfpclass_e2e.moc"
