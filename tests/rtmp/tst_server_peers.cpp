// Outside clients against our server: ffmpeg and rtmpdump sign their handshake, connect, ask
// for a stream and start playing it, over RTMP and (ffmpeg) over the HTTP tunnel.
#include "peers/TestApplication.h"
#include "rtmp/Amf0.h"
#include "rtmp/Server.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace rtmp;

class TestServerPeers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outsideClientPlays_data();
    void outsideClientPlays();
};

void TestServerPeers::outsideClientPlays_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("signedHandshake");
    QTest::newRow("ffmpeg rtmp") << "ffmpeg" << "rtmp" << true;
    QTest::newRow("ffmpeg rtmpt") << "ffmpeg" << "rtmpt" << true;
    // rtmpdump signs only when it verifies a player file; otherwise it uses the plain form.
    QTest::newRow("rtmpdump rtmp") << "rtmpdump" << "rtmp" << false;
}

void TestServerPeers::outsideClientPlays()
{
    QFETCH(QString, tool);
    QFETCH(QString, protocol);
    QFETCH(bool, signedHandshake);
    if (QStandardPaths::findExecutable(tool).isEmpty())
        QFAIL(qPrintable(tool + QStringLiteral(" is not installed (scripts/deps/rtmp.txt)")));

    Server server;
    TestApplication app;
    QVERIFY(server.listenRtmp());
    QVERIFY(server.listenRtmpt());
    server.addApplication(QStringLiteral("lesson"), &app);

    QStringList played;
    QList<quint32> playStreams;
    bool digest = false;
    connect(&server, &Server::clientConnected, this, [&](ServerConnection *c) {
        connect(c, &RtmpConnection::messageReceived, this, [&, c](const RtmpMessage &m) {
            if (!m.isCommand())
                return;
            const AmfDecodeResult d =
                decodeCommandPayload(m.payload, m.type == MessageType::CommandAmf3);
            if (d.ok() && d.values.value(0).toString() == u"play") {
                played.append(d.values.value(3).toString());
                playStreams.append(m.streamId);
                digest = c->handshakeUsedDigest();
            }
        });
    });

    const quint16 port = protocol == u"rtmpt" ? server.rtmptPort() : server.rtmpPort();
    const QString url = QStringLiteral("%1://127.0.0.1:%2/lesson/clip7").arg(protocol).arg(port);
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    if (tool == u"ffmpeg")
        proc.start(tool, {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                          QStringLiteral("debug"), QStringLiteral("-i"), url,
                          QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    else
        proc.start(tool, {QStringLiteral("-r"), url, QStringLiteral("-o"), QStringLiteral("/dev/null"),
                          QStringLiteral("-m"), QStringLiteral("10"), QStringLiteral("-V")});
    QVERIFY(proc.waitForStarted(5000));
    QTRY_VERIFY2_WITH_TIMEOUT(!played.isEmpty() || proc.state() == QProcess::NotRunning,
                              "no play command", 15000);
    const QByteArray output = proc.readAll();
    proc.kill();
    proc.waitForFinished(5000);
    QVERIFY2(!played.isEmpty(), output.right(3000).constData());

    QCOMPARE(played.at(0), QStringLiteral("clip7"));
    QCOMPARE(playStreams.at(0), 1u); // the id our createStream answer gave
    QCOMPARE(digest, signedHandshake);
    QCOMPARE(app.connects, 1);
    QCOMPARE(app.lastAppName, QStringLiteral("lesson"));
    QCOMPARE(app.lastConnectObject["tcUrl"].toString(),
             QStringLiteral("%1://127.0.0.1:%2/lesson").arg(protocol).arg(port));
    bool askedForStream = false;
    for (const auto &c : std::as_const(app.calls))
        askedForStream = askedForStream || c.name == u"createStream";
    QVERIFY(askedForStream);
}

QTEST_GUILESS_MAIN(TestServerPeers)
#include "tst_server_peers.moc"
