// The media port's UDP side: every application of the local service answers over rtmfp as
// over rtmp, and the test mode "refuse" for rtmfp leaves the start-up unanswered.
#include "LocalService.h"
#include "MediaPeer.h"

#include <QJsonArray>
#include <QTest>

using rtmp::AmfValue;

class TestMediaUdp : public QObject
{
    Q_OBJECT

    LocalService m_service;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.errorString())); }
    void init() { QVERIFY(m_service.resetMedia()); }

    void applicationsOverRtmfp_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<AmfValue>>("args");
        QTest::addColumn<QString>("appName");
        QTest::newRow("classroom") << "kavant/room5001_5001"
                                   << QList<AmfValue>{AmfValue::object(classConnectRecord("5001", "Amy~30001"))}
                                   << "kavant";
        QTest::newRow("device check") << "kavantdevicecheck/devchk1" << QList<AmfValue>{} << "kavantdevicecheck";
        QTest::newRow("support console")
            << "pirelconsole/custsupt"
            << QList<AmfValue>{AmfValue("Amy~30001"), AmfValue(""), AmfValue("room5001_5001"), AmfValue("user")}
            << "pirelconsole";
        QTest::newRow("playback") << "kavantplayback/5001_Amy_4711"
                                  << QList<AmfValue>{AmfValue("Lumora"), AmfValue(""), AmfValue(""),
                                                     AmfValue("false")}
                                  << "kavantplayback";
    }
    void applicationsOverRtmfp()
    {
        QFETCH(QString, path);
        QFETCH(QList<AmfValue>, args);
        QFETCH(QString, appName);
        MediaClient client;
        client.nc.setObjectEncoding(3);
        client.open(QStringLiteral("rtmfp://") + m_service.mediaHost() + u'/' + path, args);
        QCOMPARE(client.firstCode(15000), QStringLiteral("NetConnection.Connect.Success"));
        const QJsonArray connects = m_service.mediaConnects();
        QVERIFY(!connects.isEmpty());
        const QJsonObject seen = connects.last().toObject();
        QCOMPARE(seen.value(QStringLiteral("appName")).toString(), appName);
        QVERIFY(seen.value(QStringLiteral("tcUrl")).toString().startsWith(QStringLiteral("rtmfp://")));
        if (appName == u"kavant") {
            JoinedObject users("users_so");
            QVERIFY(users.so.connectTo(&client.nc));
            QTRY_VERIFY_WITH_TIMEOUT(users.so.hasProperty("Amy~30001"), 10000);
        }
    }

    void refusedUdpSideAnswersNothing()
    {
        QVERIFY(m_service.setMediaMode(QStringLiteral("refuse"), QStringLiteral("rtmfp")));
        MediaClient client;
        client.nc.setRtmfpConnectTimeout(1000);
        client.open(QStringLiteral("rtmfp://") + m_service.mediaHost() + QStringLiteral("/kavant/room5001_5001"),
                    {AmfValue::object(classConnectRecord("5001", "Amy~30001"))});
        QCOMPARE(client.firstCode(10000), QStringLiteral("NetConnection.Connect.Failed"));
        QVERIFY(m_service.mediaConnects().isEmpty());
        // rtmp is left alone
        MediaClient overTcp;
        overTcp.open(QStringLiteral("rtmp://") + m_service.mediaHost() + QStringLiteral("/kavant/room5001_5001"),
                     {AmfValue::object(classConnectRecord("5001", "Amy~30001"))});
        QCOMPARE(overTcp.firstCode(), QStringLiteral("NetConnection.Connect.Success"));
    }
};

QTEST_GUILESS_MAIN(TestMediaUdp)
#include "tst_mediaudp.moc"
