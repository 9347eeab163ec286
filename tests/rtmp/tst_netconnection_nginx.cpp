// Our client against nginx-rtmp: the signed handshake, connect and calls with answers,
// against a server nobody here wrote.
#include "NginxRtmp.h"
#include "rtmp/MessageSession.h"
#include "rtmp/NetConnection.h"

#include <QSignalSpy>
#include <QTest>

using namespace rtmp;

class TestNetConnectionNginx : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void connectCallClose_data();
    void connectCallClose();
    void unknownApplicationFails();
    void serverGoingAwayIsReported();

private:
    NginxRtmp m_nginx;
};

void TestNetConnectionNginx::initTestCase()
{
    QString error;
    QVERIFY2(m_nginx.start(&error), qPrintable(error));
}

void TestNetConnectionNginx::cleanupTestCase()
{
    m_nginx.stop();
}

void TestNetConnectionNginx::connectCallClose_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("signedHandshake");
    QTest::newRow("AMF0") << 0 << true;
    QTest::newRow("AMF3") << 3 << true;
    QTest::newRow("AMF0, plain handshake") << 0 << false;
}

void TestNetConnectionNginx::connectCallClose()
{
    QFETCH(int, encoding);
    QFETCH(bool, signedHandshake);
    NetConnection nc;
    nc.setObjectEncoding(encoding);
    nc.setSignedHandshake(signedHandshake);
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(m_nginx.url(QStringLiteral("live")));
    QVERIFY(status.wait(5000));
    const AmfValue info = status.takeFirst().at(0).value<AmfValue>();
    QCOMPARE(info["code"].toString(), QStringLiteral("NetConnection.Connect.Success"));
    QCOMPARE(info["level"].toString(), QStringLiteral("status"));
    QVERIFY(nc.isConnected());
    // nginx signs its answer only for a signed request.
    QCOMPARE(nc.handshakeUsedDigest(), signedHandshake);
    QVERIFY(nc.session()->handshakeResponseVerified());
    QVERIFY(nc.serverProperties()["fmsVer"].toString().startsWith(QStringLiteral("FMS/")));
    // nginx announced its chunk size and acknowledgement window.
    QCOMPARE(nc.session()->peerChunkSize(), 4096u);

    // createStream is a call with an answer: a stream id.
    CallResult result;
    bool answered = false;
    nc.call(QStringLiteral("createStream"), [&](const CallResult &r) {
        result = r;
        answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
    QVERIFY2(result.ok, qPrintable(result.value.toDebugString()));
    QVERIFY(result.value.isNumber());
    QVERIFY(result.value.toDouble() >= 1);
    QVERIFY(nc.bytesIn() > 1 + 2 * 1536);
    QVERIFY(nc.bytesOut() > 1 + 2 * 1536);

    nc.close();
    QVERIFY(status.wait(2000));
    QCOMPARE(status.takeFirst().at(0).value<AmfValue>()["code"].toString(),
             QStringLiteral("NetConnection.Connect.Closed"));
    QVERIFY(!nc.isConnected());
}

void TestNetConnectionNginx::unknownApplicationFails()
{
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(m_nginx.url(QStringLiteral("nosuchapp/x")));
    QVERIFY(status.wait(5000));
    const QString code = status.takeFirst().at(0).value<AmfValue>()["code"].toString();
    QVERIFY2(code == u"NetConnection.Connect.Rejected" || code == u"NetConnection.Connect.Failed",
             qPrintable(code));
    // A connection that never stood is not reported closed.
    QTest::qWait(200);
    QCOMPARE(status.size(), 0);
}

void TestNetConnectionNginx::serverGoingAwayIsReported()
{
    NginxRtmp own;
    QString error;
    QVERIFY2(own.start(&error), qPrintable(error));
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(own.url(QStringLiteral("live")));
    QVERIFY(status.wait(5000));
    QCOMPARE(status.takeFirst().at(0).value<AmfValue>()["code"].toString(),
             QStringLiteral("NetConnection.Connect.Success"));
    bool failed = false;
    nc.call(QStringLiteral("neverAnswered"), [&](const CallResult &r) { failed = !r.ok; });
    own.stop();
    QVERIFY(status.wait(5000));
    QCOMPARE(status.takeFirst().at(0).value<AmfValue>()["code"].toString(),
             QStringLiteral("NetConnection.Connect.Closed"));
    QVERIFY(failed);
}

QTEST_GUILESS_MAIN(TestNetConnectionNginx)
#include "tst_netconnection_nginx.moc"
