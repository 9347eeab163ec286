// The server core: ports, routing by application name, the connection limit, calls to a
// client that leaves, and closing with clients connected.
#include "peers/TestApplication.h"
#include "rtmp/AdmissionBudget.h"
#include "rtmp/Amf0.h"
#include "rtmp/ChunkStream.h"
#include "rtmp/CommandHandler.h"
#include "rtmp/Handshake.h"
#include "rtmp/MessageSession.h"
#include "rtmp/NetConnection.h"
#include "rtmp/Server.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace rtmp;

namespace {
// Row i of the spy is one netStatus emission, and its single argument is the info object that
// carries "code". The row must already exist, so callers wait for the signal before they ask for
// it.
QString statusCode(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<AmfValue>()["code"].toString();
}
} // namespace

class TestServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void routing_data();
    void routing();
    void connectionLimit();
    void messagesStaySmallUntilTheConnect();
    void unconnectedClientsShareTheBudget();
    void malformedConnects_data();
    void malformedConnects();
    void callToClientThatLeaves();
    void callToClientThatNeverAnswers();
    void pingsKeepAnsweringClients();
    void silentClientIsDropped();
    void closingDisconnectsClients();
    void portsInUseAreReported();
    void ipv6Loopback_data();
    void ipv6Loopback();
};

void TestServer::routing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expectedApp"); // empty: rejected
    QTest::newRow("first app") << "lesson/room1"
                               << "lesson";
    QTest::newRow("second app") << "playback/S1_Amy_42"
                                << "playback";
    // Application names are matched without regard to case: "LESSON" has to reach the application
    // registered as "lesson".
    QTest::newRow("case differs") << "LESSON/room1"
                                  << "lesson";
    // The name ends at a "?" as well as at a "/", so "lesson?token=1" still yields "lesson".
    QTest::newRow("query after app") << "lesson?token=1"
                                     << "lesson";
    QTest::newRow("unknown") << "devicecheck/devchk1"
                             << "";
    // "gone" is registered and then removed in routing(), so this row checks that removal takes
    // effect, while "unknown" was never registered.
    QTest::newRow("removed") << "gone/x"
                             << "";
}

void TestServer::routing()
{
    QFETCH(QString, path);
    QFETCH(QString, expectedApp);
    Server server;
    TestApplication lesson, playback, gone;
    QVERIFY(server.listenRtmp());
    server.addApplication(QStringLiteral("lesson"), &lesson);
    server.addApplication(QStringLiteral("playback"), &playback);
    server.addApplication(QStringLiteral("gone"), &gone);
    server.removeApplication(QStringLiteral("gone"));

    NetConnection nc;
    // The spy is attached before connect() so that no status can slip by unseen.
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(server.rtmpPort()).arg(path));
    QVERIFY(status.wait(5000));
    if (expectedApp.isEmpty()) {
        QCOMPARE(statusCode(status, 0), QStringLiteral("NetConnection.Connect.Rejected"));
        // A rejected client must not have reached any application, including the one that was
        // removed.
        QCOMPARE(lesson.connects + playback.connects + gone.connects, 0);
        return;
    }
    QCOMPARE(statusCode(status, 0), QStringLiteral("NetConnection.Connect.Success"));
    TestApplication &app = expectedApp == u"lesson" ? lesson : playback;
    QCOMPARE(app.connects, 1);
    // Together with the check above, this proves that the other application saw nothing.
    QCOMPARE(lesson.connects + playback.connects, 1);
    QCOMPARE(app.connections().size(), 1);
}

void TestServer::malformedConnects_data()
{
    // Raw connect payloads from a client that is not ours; empty answer: none expected.
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<quint32>("streamId");
    QTest::addColumn<QString>("answer");
    const auto enc = [](const QList<AmfValue> &v) { return Amf0Writer::encodeAll(v); };
    const AmfValue good = AmfValue::object({{QStringLiteral("app"), QStringLiteral("lesson")}});
    QTest::newRow("well formed") << enc({QStringLiteral("connect"), 1.0, good}) << 0u << "_result";
    QTest::newRow("command object is a number")
        << enc({QStringLiteral("connect"), 1.0, 5.0}) << 0u << "_error";
    QTest::newRow("no command object") << enc({QStringLiteral("connect"), 1.0}) << 0u << "_error";
    QTest::newRow("no app") << enc({QStringLiteral("connect"), 1.0, AmfValue::object()}) << 0u << "_error";
    QTest::newRow("app is a number") << enc({QStringLiteral("connect"), 1.0,
                                             AmfValue::object(
                                                 {{QStringLiteral("app"), AmfValue::integer(7)}})})
                                     << 0u << "_error";
    // The payload is the accepted one from the first row. The stream id alone makes the
    // difference: connect counts on stream 0 and is ignored elsewhere.
    QTest::newRow("on a media stream") << enc({QStringLiteral("connect"), 1.0, good}) << 3u << "";
    QTest::newRow("name is not text") << enc({2.0, 1.0, good}) << 0u << "";
    // There is no id that a reply could refer to, so silence is expected rather than "_error".
    QTest::newRow("no transaction id") << enc({QStringLiteral("connect")}) << 0u << "";
    // The first 20 bytes hold the name (3 + 7), the number (1 + 8) and the object's marker byte,
    // so the cut falls just inside the command object.
    QTest::newRow("truncated AMF") << enc({QStringLiteral("connect"), 1.0, good}).left(20) << 0u << "";
    // 0x7f is no AMF0 type marker, so decoding has to give up at the first byte.
    QTest::newRow("garbage") << QByteArray(50, '\x7f') << 0u << "";
}

void TestServer::malformedConnects()
{
    QFETCH(QByteArray, payload);
    QFETCH(quint32, streamId);
    QFETCH(QString, answer);
    Server server;
    TestApplication app;
    QVERIFY(server.listenRtmp());
    server.addApplication(QStringLiteral("lesson"), &app);

    auto *t = new TcpTransport;
    // The test drives MessageSession directly instead of NetConnection, because it has to send
    // payloads that a regular client would not build.
    MessageSession client(Handshake::Role::Client, t);
    QSignalSpy got(&client, &MessageSession::messageReceived);
    t->connectToHost(QStringLiteral("127.0.0.1"), server.rtmpPort());
    RtmpMessage m;
    m.type = MessageType::CommandAmf0;
    m.streamId = streamId;
    m.payload = payload;
    // This is queued before the handshake has finished. The test relies on the session to hold the
    // message and send it once the connection is established.
    client.sendMessage(m);
    QTRY_VERIFY(client.isEstablished());
    QString name;
    // Each round rescans all messages so far, skips those that are not commands and keeps the name
    // of the last command. Rows that expect an answer stop as soon as a name appears, with 5 s as
    // the upper bound. Rows that expect silence use up their 300 ms.
    const bool answered = QTest::qWaitFor(
        [&] {
            for (const auto &args : std::as_const(got)) {
                const auto msg = args.at(0).value<RtmpMessage>();
                if (msg.isCommand())
                    name = decodeAmfValues(msg.payload).values.value(0).toString();
            }
            return !name.isEmpty();
        },
        answer.isEmpty() ? 300 : 5000);
    QCOMPARE(answered, !answer.isEmpty());
    QCOMPARE(name, answer);
    QCOMPARE(app.connects, answer == u"_result" ? 1 : 0);
    // A second connect on an accepted connection changes nothing.
    if (answer == u"_result") {
        client.sendMessage(m);
        // There is no event to wait for when nothing should happen, so the test gives the server a
        // fixed time in which a wrong second connect would show.
        QTest::qWait(100);
        QCOMPARE(app.connects, 1);
        QCOMPARE(server.connections().size(), 1);
    }
}

void TestServer::connectionLimit()
{
    Server server;
    TestApplication app;
    server.setMaxConnections(1);
    QVERIFY(server.listenRtmp());
    server.addApplication(QStringLiteral("lesson"), &app);
    const QString address = QStringLiteral("rtmp://127.0.0.1:%1/lesson").arg(server.rtmpPort());

    NetConnection first, second;
    QSignalSpy s1(&first, &NetConnection::netStatus);
    QSignalSpy s2(&second, &NetConnection::netStatus);
    first.connect(address);
    QVERIFY(s1.wait(5000));
    QCOMPARE(statusCode(s1, 0), QStringLiteral("NetConnection.Connect.Success"));
    second.connect(address);
    QVERIFY(s2.wait(5000));
    // A client over the limit sees Failed, unlike the Rejected that an unknown application name
    // gives in routing().
    QCOMPARE(statusCode(s2, 0), QStringLiteral("NetConnection.Connect.Failed"));
    QCOMPARE(app.connects, 1);
    // The slot frees up when the first client leaves.
    first.close();
    // The server learns of the close through its event loop. Without this wait the second client
    // could arrive while the old connection still counts and be turned away again.
    QTRY_COMPARE(server.connections().size(), 0);
    second.connect(address);
    // The refusal is still in the spy as row 0, so the new answer is the second row. The same
    // NetConnection object is reused after its failure.
    QTRY_COMPARE_WITH_TIMEOUT(s2.size(), 2, 5000);
    QCOMPARE(statusCode(s2, 1), QStringLiteral("NetConnection.Connect.Success"));
}

void TestServer::messagesStaySmallUntilTheConnect()
{
    Server server;
    TestApplication app;
    QVERIFY(server.listenRtmp());
    server.addApplication(QStringLiteral("lesson"), &app);
    const QString address = QStringLiteral("rtmp://127.0.0.1:%1/lesson").arg(server.rtmpPort());
    // 100 KiB, meant to be above what the server takes in one message before a connect was
    // accepted.
    const QString big(100 * 1024, u'x');

    // A connect over the limit of a stranger ends the connection.
    NetConnection stranger;
    QSignalSpy s1(&stranger, &NetConnection::netStatus);
    stranger.connect(address, {AmfValue(big)});
    QVERIFY(s1.wait(5000));
    QCOMPARE(statusCode(s1, 0), QStringLiteral("NetConnection.Connect.Failed"));
    // The message was refused for its size before it could be acted on as a connect, so the
    // application never heard of this client.
    QCOMPARE(app.connects, 0);

    // Once connected, the same size is an ordinary call.
    NetConnection client;
    QSignalSpy s2(&client, &NetConnection::netStatus);
    client.connect(address);
    QVERIFY(s2.wait(5000));
    QCOMPARE(statusCode(s2, 0), QStringLiteral("NetConnection.Connect.Success"));
    // 1 MiB is about ten times the size that was just refused, so passing it shows that the limit
    // was raised by the connect. No reply handler is given, since the arrival at the application
    // is what counts.
    client.call(QStringLiteral("bigCall"), nullptr, {AmfValue(QString(1024 * 1024, u'y'))});
    QTRY_VERIFY_WITH_TIMEOUT(!app.calls.isEmpty() && app.calls.last().name == u"bigCall", 5000);
    QCOMPARE(app.calls.last().args.value(0).toString().size(), 1024 * 1024);
}

void TestServer::unconnectedClientsShareTheBudget()
{
    Server server;
    TestApplication app;
    // One address may hold three of the four slots.
    AdmissionBudget budget(4);
    // The budget has to be set before the clients arrive, because the slots are counted from the
    // first one on.
    server.setAdmissionBudget(&budget);
    QVERIFY(server.listenRtmp());
    server.addApplication(QStringLiteral("lesson"), &app);

    // Four handshakes that never end: the oldest gives way to the fourth.
    QTcpSocket held[4];
    for (QTcpSocket &s : held) {
        s.connectToHost(QHostAddress::LocalHost, server.rtmpPort());
        QVERIFY(s.waitForConnected(5000));
        // The single byte 3 is the RTMP version that opens a handshake. The rest never follows, so
        // the server is left with a client that is stuck half way.
        s.write(QByteArray(1, '\3'));
        // Taken one after the other, so their ages are known.
        QTest::qWait(50);
    }
    // The fourth socket would be the fourth slot for this address, which may hold three. The
    // server drops the oldest one, held[0], and the count stays at 3.
    QTRY_COMPARE(held[0].state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(budget.held(), 3);

    // A good client still connects, and once connected holds no slot.
    NetConnection client;
    QSignalSpy status(&client, &NetConnection::netStatus);
    client.connect(QStringLiteral("rtmp://127.0.0.1:%1/lesson").arg(server.rtmpPort()));
    QVERIFY(status.wait(5000));
    QCOMPARE(statusCode(status, 0), QStringLiteral("NetConnection.Connect.Success"));
    // The good client needed a slot too, so held[1] was dropped as the second eviction and the
    // count went back to 3. Its accepted connect then released its own slot, which leaves held[2]
    // and held[3].
    QCOMPARE(budget.held(), 2);
    QCOMPARE(budget.evictions(), quint64(2));
    QCOMPARE(held[1].state(), QAbstractSocket::UnconnectedState);
}

void TestServer::callToClientThatLeaves()
{
    Server server;
    TestApplication app;
    QVERIFY(server.listenRtmp());
    server.addApplication(QStringLiteral("lesson"), &app);
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(QStringLiteral("rtmp://127.0.0.1:%1/lesson").arg(server.rtmpPort()));
    QVERIFY(status.wait(5000));
    // The server side owns this connection and deletes it after the client is gone. The QPointer
    // turns null at that moment, which the test checks further down.
    QPointer<ServerConnection> sc = app.last;
    QVERIFY(sc);
    // The client goes away before it can answer: the handler hears of it once.
    int calls = 0;
    CallResult got;
    // The handler captures locals by reference, so the test must not return before the call has
    // ended.
    sc->call(QStringLiteral("pingFromSvr"), [&](const CallResult &r) {
        ++calls;
        got = r;
    });
    // No event loop has run since the call, so the client cannot have read it yet and the close
    // surely comes before an answer.
    nc.close();
    QTRY_COMPARE(calls, 1);
    QVERIFY(!got.ok);
    // The handler runs before the object is necessarily gone, so its deletion is waited for
    // separately.
    QTRY_VERIFY(!sc);
    QCOMPARE(app.disconnects, 1);
    QCOMPARE(app.connections().size(), 0);
}

void TestServer::callToClientThatNeverAnswers()
{
    // A client-side service that takes the call and never answers it.
    struct Swallow : CommandHandler
    {
        int taken = 0;
        bool handleCommand(RtmpConnection *, const RtmpMessage &, const QString &name, double,
                           const QList<AmfValue> &) override
        {
            // Returning true claims the command, so it counts as handled although no reply is
            // sent. Other names are passed on.
            taken += name == u"askSlowly";
            return name == u"askSlowly";
        }
    } swallow;
    Server server;
    TestApplication app;
    QVERIFY(server.listenRtmp());
    server.addApplication(QStringLiteral("lesson"), &app);
    NetConnection nc;
    nc.addCommandHandler(&swallow);
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(QStringLiteral("rtmp://127.0.0.1:%1/lesson").arg(server.rtmpPort()));
    QVERIFY(status.wait(5000));
    QPointer<ServerConnection> sc = app.last;
    QVERIFY(sc);
    // The default is a full minute. It is cut to 200 ms before the call is made, so that the
    // timeout falls within the test.
    QCOMPARE(sc->callTimeout(), 60000);
    sc->setCallTimeout(200);
    int calls = 0;
    CallResult got;
    sc->call(QStringLiteral("askSlowly"), [&](const CallResult &r) {
        ++calls;
        got = r;
    });
    QTRY_COMPARE(swallow.taken, 1);
    // The client has taken the call by now, but delivery is not an answer, so the handler must
    // still be waiting.
    QCOMPARE(calls, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 3000);
    QVERIFY(!got.ok);
    QCOMPARE(got.error, QStringLiteral("timed out"));
    // The timed-out call has to leave the table of pending calls. Otherwise the close below would
    // find it and run the handler a second time.
    QCOMPARE(sc->pendingCallCount(), 0);
    // The connection itself stays.
    QVERIFY(sc->isConnected());
    QVERIFY(nc.isConnected());
    nc.close();
    QTest::qWait(50);
    QCOMPARE(calls, 1);
}

void TestServer::pingsKeepAnsweringClients()
{
    Server server;
    TestApplication app;
    app.pingInterval = 50;
    QVERIFY(server.listenRtmp());
    server.addApplication(QStringLiteral("lesson"), &app);
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(QStringLiteral("rtmp://127.0.0.1:%1/lesson").arg(server.rtmpPort()));
    QVERIFY(status.wait(5000));
    QPointer<ServerConnection> sc = app.last;
    QVERIFY(sc);
    int pongs = 0;
    // Other user control events share this signal, so the comparison adds 1 for a ping response
    // and 0 for anything else.
    connect(sc, &RtmpConnection::userControlReceived, this,
            [&](quint16 event, const QByteArray &) { pongs += event == UserControlEvent::PingResponse; });
    QTest::qWait(600);
    // 600 ms at one ping per 50 ms gives about 12 answers. Asking for 5 leaves room for a slow
    // machine.
    QVERIFY(pongs >= 5);
    QVERIFY(sc);
    QVERIFY(nc.isConnected());
    // The single status is the Success from the start. A drop would have added a second one.
    QCOMPARE(status.size(), 1);
}

void TestServer::silentClientIsDropped()
{
    Server server;
    TestApplication app;
    app.pingInterval = 50;
    QVERIFY(server.listenRtmp());
    server.addApplication(QStringLiteral("lesson"), &app);

    // A client that shakes hands and connects, then never sends another byte.
    QTcpSocket raw;
    // A bare socket is used because NetConnection would answer the pings by itself, as the test
    // above shows.
    raw.connectToHost(QHostAddress::LocalHost, server.rtmpPort());
    QVERIFY(QTest::qWaitFor([&] { return raw.state() == QAbstractSocket::ConnectedState; }, 3000));
    Handshake hs(Handshake::Role::Client);
    raw.write(hs.start());
    QByteArray in;
    // The buffer lives outside the lambda, so pieces of the server's reply add up over the rounds
    // until the handshake can go on. What it produces in each round is sent at once.
    QVERIFY(QTest::qWaitFor(
        [&] {
            in += raw.readAll();
            QByteArray out;
            hs.feed(in, out);
            raw.write(out);
            return hs.status() != Handshake::Status::InProgress;
        },
        3000));
    RtmpMessage connectMsg;
    connectMsg.type = MessageType::CommandAmf0;
    connectMsg.payload =
        Amf0Writer::encodeAll({QStringLiteral("connect"), 1.0,
                               AmfValue::object({{QStringLiteral("app"), QStringLiteral("lesson")}})});
    ChunkWriter w;
    QByteArray chunks;
    // Below MessageSession nothing splits messages into chunks, so the test does it. The payload
    // is 37 bytes, which fits in one chunk at RTMP's default size of 128.
    w.write(connectMsg, chunks);
    raw.write(chunks);
    QTRY_COMPARE(app.connects, 1);
    // The socket stays open and readable, so the missing ping answers are the sole sign that the
    // client is dead.
    QTRY_COMPARE_WITH_TIMEOUT(app.disconnects, 1, 3000);
    QTRY_COMPARE(raw.state(), QAbstractSocket::UnconnectedState);
}

void TestServer::closingDisconnectsClients()
{
    // Held by pointer so that the server can be destroyed in the middle of the test while both
    // clients and the application live on.
    auto server = std::make_unique<Server>();
    TestApplication app;
    QVERIFY(server->listenRtmp());
    QVERIFY(server->listenRtmpt());
    server->addApplication(QStringLiteral("lesson"), &app);
    NetConnection a, b;
    QSignalSpy sa(&a, &NetConnection::netStatus);
    QSignalSpy sb(&b, &NetConnection::netStatus);
    a.connect(QStringLiteral("rtmp://127.0.0.1:%1/lesson").arg(server->rtmpPort()));
    b.connect(QStringLiteral("rtmpt://127.0.0.1:%1/lesson").arg(server->rtmptPort()));
    // The two clients may finish in either order, so the wait is for the sum. The checks on row 0
    // of each spy then show that both got their answer.
    QTRY_COMPARE_WITH_TIMEOUT(sa.size() + sb.size(), 2, 5000);
    QCOMPARE(statusCode(sa, 0), QStringLiteral("NetConnection.Connect.Success"));
    QCOMPARE(statusCode(sb, 0), QStringLiteral("NetConnection.Connect.Success"));
    // Destroying the server is the close under test. Both the plain socket and the tunnel client
    // have to be told of it.
    server.reset();
    QTRY_COMPARE_WITH_TIMEOUT(sa.size() + sb.size(), 4, 5000);
    QCOMPARE(statusCode(sa, 1), QStringLiteral("NetConnection.Connect.Closed"));
    QCOMPARE(statusCode(sb, 1), QStringLiteral("NetConnection.Connect.Closed"));
    QCOMPARE(app.disconnects, 2);
}

void TestServer::portsInUseAreReported()
{
    Server first;
    QVERIFY(first.listenRtmp());
    QVERIFY(first.listenRtmpt());
    Server second;
    // The second server asks for the exact ports the first one holds. Failure has to come back as
    // false with an error text.
    QVERIFY(!second.listenRtmp(QHostAddress::LocalHost, first.rtmpPort()));
    QVERIFY(!second.errorString().isEmpty());
    QVERIFY(!second.listenRtmpt(QHostAddress::LocalHost, first.rtmptPort()));
    QVERIFY(first.rtmpPort() != 0 && first.rtmptPort() != 0 && first.rtmpPort() != first.rtmptPort());
}

void TestServer::ipv6Loopback_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::newRow("rtmp") << "rtmp";
    QTest::newRow("rtmpt") << "rtmpt";
}

void TestServer::ipv6Loopback()
{
    QFETCH(QString, protocol);
    Server server;
    TestApplication app;
    // Both listeners are needed whichever row runs, so a failure of either skips the test.
    if (!server.listenRtmp(QHostAddress::LocalHostIPv6) || !server.listenRtmpt(QHostAddress::LocalHostIPv6))
        QSKIP("no IPv6 loopback on this machine");
    server.addApplication(QStringLiteral("lesson"), &app);
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    const quint16 port = protocol == u"rtmpt" ? server.rtmptPort() : server.rtmpPort();
    nc.connect(QStringLiteral("%1://[::1]:%2/lesson/r").arg(protocol).arg(port));
    QVERIFY(status.wait(5000));
    QCOMPARE(statusCode(status, 0), QStringLiteral("NetConnection.Connect.Success"));
    // The URL the client reports must keep the brackets around the IPv6 address, as otherwise the
    // port could not be told from the address.
    QCOMPARE(app.lastConnectObject["tcUrl"].toString(),
             QStringLiteral("%1://[::1]:%2/lesson/r").arg(protocol).arg(port));
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
