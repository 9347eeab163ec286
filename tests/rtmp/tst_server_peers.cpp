// Outside clients against our server: ffmpeg and rtmpdump sign their handshake, connect, ask
// for a stream and start playing it, over RTMP and (ffmpeg) over the HTTP tunnel.
#include "peers/TestApplication.h"
#include "rtmp/Amf0.h"
#include "rtmp/Server.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace rtmp;

// The server runs on the test's own thread while the tools are separate processes. The waits for
// them therefore have to keep the event loop turning, as the QTRY macros do. A blocking wait for
// the tool to finish would leave it without answers.
class TestServerPeers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outsideClientPlays_data();
    void outsideClientPlays();
    void outsideClientPublishes_data();
    void outsideClientPublishes();
};

void TestServerPeers::outsideClientPlays_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("protocol");
    // Tells whether the server should have seen a digest in the client's handshake.
    QTest::addColumn<bool>("signedHandshake");
    QTest::newRow("ffmpeg rtmp") << "ffmpeg"
                                 << "rtmp" << true;
    QTest::newRow("ffmpeg rtmpt") << "ffmpeg"
                                  << "rtmpt" << true;
    // rtmpdump signs only when it verifies a player file; otherwise it uses the plain form.
    QTest::newRow("rtmpdump rtmp") << "rtmpdump"
                                   << "rtmp" << false;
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
    // The message hook is added as soon as a connection is announced, so that the commands that
    // follow, play among them, are seen by the test as well as by the server.
    connect(&server, &Server::clientConnected, this, [&](ServerConnection *c) {
        connect(c, &RtmpConnection::messageReceived, this, [&, c](const RtmpMessage &m) {
            if (!m.isCommand())
                return;
            const AmfDecodeResult d = decodeCommandPayload(m.payload, m.type == MessageType::CommandAmf3);
            if (d.ok() && d.values.value(0).toString() == u"play") {
                // A play command is laid out as name, transaction id, null command object, stream
                // name, so the stream name is value 3.
                played.append(d.values.value(3).toString());
                playStreams.append(m.streamId);
                // Read while the connection is certain to exist. After the tool is killed, c may
                // be deleted.
                digest = c->handshakeUsedDigest();
            }
        });
    });

    const quint16 port = protocol == u"rtmpt" ? server.rtmptPort() : server.rtmpPort();
    const QString url = QStringLiteral("%1://127.0.0.1:%2/lesson/clip7").arg(protocol).arg(port);
    QProcess proc;
    // With both channels merged, one read gives everything the tool said, ready to be printed if
    // the test fails.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    if (tool == u"ffmpeg")
        proc.start(tool, {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("debug"),
                          QStringLiteral("-i"), url, QStringLiteral("-f"), QStringLiteral("null"),
                          QStringLiteral("-")});
    else
        proc.start(tool, {QStringLiteral("-r"), url, QStringLiteral("-o"), QStringLiteral("/dev/null"),
                          QStringLiteral("-m"), QStringLiteral("10"), QStringLiteral("-V")});
    QVERIFY(proc.waitForStarted(5000));
    // The wait also ends when the tool exits early. The check on played below then fails with the
    // tool's own output instead of a bare timeout.
    QTRY_VERIFY2_WITH_TIMEOUT(!played.isEmpty() || proc.state() == QProcess::NotRunning, "no play command",
                              15000);
    const QByteArray output = proc.readAll();
    // No media is ever sent, so the tool would sit waiting. It has done its part once play has
    // arrived.
    proc.kill();
    proc.waitForFinished(5000);
    QVERIFY2(!played.isEmpty(), output.right(3000).constData());

    QCOMPARE(played.at(0), QStringLiteral("clip7"));
    QCOMPARE(playStreams.at(0), 1u); // the id our createStream answer gave
    QCOMPARE(digest, signedHandshake);
    QCOMPARE(app.connects, 1);
    QCOMPARE(app.lastAppName, QStringLiteral("lesson"));
    // The tool splits the URL itself: "lesson" goes into tcUrl as the application and "clip7" is
    // kept back for the play command.
    QCOMPARE(app.lastConnectObject["tcUrl"].toString(),
             QStringLiteral("%1://127.0.0.1:%2/lesson").arg(protocol).arg(port));
    // The stream id 1 checked above has to come from a createStream call that really reached the
    // application.
    bool askedForStream = false;
    for (const auto &c : std::as_const(app.calls))
        askedForStream = askedForStream || c.name == u"createStream";
    QVERIFY(askedForStream);
}

void TestServerPeers::outsideClientPublishes_data()
{
    QTest::addColumn<QString>("protocol");
    // The lowest number of video messages that counts as success, out of the 30 frames ffmpeg is
    // told to encode.
    QTest::addColumn<int>("atLeast");
    QTest::newRow("rtmp") << "rtmp" << 30;
    // ffmpeg's tunnel client drops what it has not sent yet when it closes: the last frame
    // and its closing commands never leave it.
    QTest::newRow("rtmpt") << "rtmpt" << 29;
}

void TestServerPeers::outsideClientPublishes()
{
    // ffmpeg's own chunking (its header compression, its chunk size) read by ours, and over
    // the tunnel the upstream direction with large request bodies.
    QFETCH(QString, protocol);
    QFETCH(int, atLeast);
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QFAIL("ffmpeg is not installed (scripts/deps/rtmp.txt)");
    Server server;
    TestApplication app;
    QVERIFY(server.listenRtmp());
    QVERIFY(server.listenRtmpt());
    server.addApplication(QStringLiteral("lesson"), &app);

    QList<RtmpMessage> video;
    QString published;
    bool metadata = false;
    connect(&server, &Server::clientConnected, this, [&](ServerConnection *c) {
        connect(c, &RtmpConnection::messageReceived, this, [&, c](const RtmpMessage &m) {
            // Video is tested first as it makes up the bulk of the traffic. Metadata is found by
            // searching the raw bytes, which works without decoding the data message.
            if (m.type == MessageType::Video) {
                video.append(m);
            } else if (m.isData()) {
                metadata = metadata || m.payload.contains("onMetaData");
            } else if (m.isCommand()) {
                const AmfDecodeResult d = decodeCommandPayload(m.payload, m.type == MessageType::CommandAmf3);
                if (d.ok() && d.values.value(0).toString() == u"publish") {
                    published = d.values.value(3).toString();
                    // ffmpeg holds its frames back until it gets this status, so without it the
                    // test would run into its timeout. It has to go out on the stream that the
                    // publish command came in on.
                    c->sendStatus(m.streamId,
                                  RtmpConnection::statusInfo(QStringLiteral("NetStream.Publish.Start"),
                                                             QStringLiteral("status"), published));
                }
            }
        });
    });

    const quint16 port = protocol == u"rtmpt" ? server.rtmptPort() : server.rtmpPort();
    const QString url = QStringLiteral("%1://127.0.0.1:%2/lesson/cam1").arg(protocol).arg(port);
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25"),
                QStringLiteral("-frames:v"), QStringLiteral("30"), QStringLiteral("-c:v"),
                QStringLiteral("flv1"), QStringLiteral("-b:v"), QStringLiteral("2M"), QStringLiteral("-f"),
                QStringLiteral("flv"), url});
    QVERIFY(proc.waitForStarted(5000));
    // Unlike the play test, this one lets the tool end by itself: it stops after 30 frames, and
    // its exit code then tells whether it was content with the server.
    QTRY_VERIFY_WITH_TIMEOUT(proc.state() == QProcess::NotRunning, 30000);
    const QByteArray output = proc.readAll();
    QVERIFY2(proc.exitCode() == 0, output.right(2000).constData());

    QCOMPARE(published, QStringLiteral("cam1"));
    QVERIFY(metadata);
    // More than 30 would mean that a message was delivered twice or split wrongly, so the upper
    // bound is as strict for the tunnel as for plain RTMP.
    QVERIFY2(video.size() >= atLeast && video.size() <= 30, qPrintable(QString::number(video.size())));
    for (qsizetype i = 0; i < video.size(); ++i) {
        QCOMPARE(video[i].streamId, 1u);
        // 25 frames a second are 40 ms apart, so frame 0 is at 0, frame 1 at 40 and frame 29 at
        // 1160. Any loss in the middle shifts the rest and shows here, so the one frame the tunnel
        // may lack has to be the last.
        QCOMPARE(video[i].timestamp, quint32(i * 40));
        // Sorenson frames: codec 2, the first a key frame.
        QCOMPARE(uchar(video[i].payload.at(0)) & 0x0F, 2);
        if (i == 0)
            QCOMPARE(uchar(video[i].payload.at(0)) >> 4, 1);
    }
}

QTEST_GUILESS_MAIN(TestServerPeers)
#include "tst_server_peers.moc"
