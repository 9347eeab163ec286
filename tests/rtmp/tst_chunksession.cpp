// Two sessions over loopback TCP: control messages, acknowledgements, pings, and what a
// hostile peer's bytes do to a session.
#include "rtmp/Handshake.h"
#include "rtmp/MessageSession.h"
#include "rtmp/Transport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace rtmp;

namespace {

struct Pair
{
    QTcpServer listener;
    QPointer<MessageSession> server;
    QPointer<MessageSession> client;

    bool open()
    {
        if (!listener.listen(QHostAddress::LocalHost, 0))
            return false;
        QObject::connect(&listener, &QTcpServer::newConnection, [this] {
            auto *s = new MessageSession(Handshake::Role::Server,
                                         new TcpTransport(listener.nextPendingConnection()));
            s->start();
            server = s;
        });
        auto *t = new TcpTransport;
        client = new MessageSession(Handshake::Role::Client, t);
        t->connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
        return QTest::qWaitFor(
            [this] { return server && client && server->isEstablished() && client->isEstablished(); }, 5000);
    }
    ~Pair()
    {
        delete server.data();
        delete client.data();
    }
};

RtmpMessage video(quint32 ts, int size)
{
    RtmpMessage m;
    m.type = MessageType::Video;
    m.streamId = 1;
    m.timestamp = ts;
    m.payload = QByteArray(size, char(ts));
    return m;
}

} // namespace

class TestChunkSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messagesBothWays();
    void acknowledgementWindow();
    void pingIsAnswered();
    void peerBandwidthIsAnsweredWithWindow();
    void hostilePeer_data();
    void hostilePeer();
    void silentPeerTimesOut();
};

void TestChunkSession::messagesBothWays()
{
    Pair p;
    QVERIFY(p.open());
    QSignalSpy atServer(p.server.data(), &MessageSession::messageReceived);
    QSignalSpy atClient(p.client.data(), &MessageSession::messageReceived);
    // Sizes around the chunk size and a chunk-size change in the middle.
    const QList<int> sizes = {1, 4095, 4096, 4097, 100000, 0, 77};
    for (int i = 0; i < sizes.size(); ++i) {
        if (i == 3)
            p.client->setChunkSize(333);
        p.client->sendMessage(video(quint32(i * 40), sizes[i]));
        p.server->sendMessage(video(quint32(i * 40 + 1), sizes[i]));
    }
    QTRY_COMPARE(atServer.size(), sizes.size());
    QTRY_COMPARE(atClient.size(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const auto m = atServer.at(i).at(0).value<RtmpMessage>();
        QCOMPARE(m.payload, video(quint32(i * 40), sizes[i]).payload);
        QCOMPARE(m.timestamp, quint32(i * 40));
        QCOMPARE(atClient.at(i).at(0).value<RtmpMessage>().timestamp, quint32(i * 40 + 1));
    }
    QCOMPARE(p.server->peerChunkSize(), 333u);
    QCOMPARE(p.client->peerChunkSize(), MessageSession::OutgoingChunkSize);
}

void TestChunkSession::acknowledgementWindow()
{
    Pair p;
    QVERIFY(p.open());
    p.server->sendWindowAckSize(10000);
    QTRY_COMPARE(p.client->peerWindowAckSize(), 10000u);
    QCOMPARE(p.server->lastAckFromPeer(), 0u);
    for (int i = 0; i < 10; ++i)
        p.server->sendMessage(video(quint32(i), 5000));
    // The client acknowledges what it received, at most a window behind.
    QTRY_VERIFY(p.server->lastAckFromPeer() > 0);
    QTRY_VERIFY(p.client->bytesIn() - p.server->lastAckFromPeer() < 10000);
    QVERIFY(p.server->lastAckFromPeer() <= p.client->bytesIn());
}

void TestChunkSession::pingIsAnswered()
{
    Pair p;
    QVERIFY(p.open());
    QSignalSpy events(p.server.data(), &MessageSession::userControlReceived);
    p.server->sendMessage(Control::pingRequest(0xCAFE01));
    QVERIFY(events.wait(3000));
    QCOMPARE(events.at(0).at(0).value<quint16>(), quint16(UserControlEvent::PingResponse));
    QCOMPARE(readUInt32BE(events.at(0).at(1).toByteArray().constData()), 0xCAFE01u);
}

void TestChunkSession::peerBandwidthIsAnsweredWithWindow()
{
    Pair p;
    QVERIFY(p.open());
    p.server->sendPeerBandwidth(123456, BandwidthLimit::Dynamic);
    QTRY_COMPARE(p.server->peerWindowAckSize(), 123456u);
}

void TestChunkSession::hostilePeer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const auto hex = [](const char *h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); };
    QTest::newRow("garbage") << QByteArray(64, '\xEE');
    QTest::newRow("chunk size 0") << hex("02 000000 000004 01 00000000 00000000");
    QTest::newRow("chunk size over 2^31") << hex("02 000000 000004 01 00000000 90000000");
    QTest::newRow("huge message") << hex("03 000000 ffffff 09 01000000") + QByteArray(200, 'x');
    QTest::newRow("unknown chunk stream continues") << hex("c7 00 00 00");
    QTest::newRow("truncated control message") << hex("02 000000 000001 01 00000000 05");
}

void TestChunkSession::hostilePeer()
{
    QFETCH(QByteArray, bytes);
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    QVERIFY(listener.waitForNewConnection(3000));
    ChunkLimits limits;
    limits.maxMessageSize = 1 << 20;
    auto *session = new MessageSession(Handshake::Role::Server,
                                       new TcpTransport(listener.nextPendingConnection()), nullptr, limits);
    std::unique_ptr<MessageSession> owner(session);
    QSignalSpy closed(session, &MessageSession::closed);
    session->start();

    // A correct handshake first, then the hostile chunk bytes.
    Handshake hs(Handshake::Role::Client);
    QVERIFY(raw.waitForConnected(3000));
    raw.write(hs.start());
    QByteArray in;
    const bool shook = QTest::qWaitFor(
        [&] {
            in += raw.readAll();
            QByteArray out;
            hs.feed(in, out);
            if (!out.isEmpty())
                raw.write(out);
            return hs.status() != Handshake::Status::InProgress;
        },
        3000);
    QVERIFY(shook);
    QCOMPARE(hs.status(), Handshake::Status::Done);
    raw.write(bytes);
    QVERIFY(closed.wait(3000));
    QVERIFY(!closed.at(0).at(0).toString().isEmpty());
    QVERIFY(!session->isOpen());
    // The peer is cut off.
    QTRY_COMPARE(raw.state(), QAbstractSocket::UnconnectedState);
}

void TestChunkSession::silentPeerTimesOut()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    QVERIFY(listener.waitForNewConnection(3000));
    std::unique_ptr<MessageSession> session(
        new MessageSession(Handshake::Role::Server, new TcpTransport(listener.nextPendingConnection())));
    session->setHandshakeTimeout(200);
    QSignalSpy closed(session.get(), &MessageSession::closed);
    session->start();
    raw.write(QByteArray(100, '\x03')); // a start, then nothing
    QVERIFY(closed.wait(3000));
    QVERIFY(closed.at(0).at(0).toString().contains(QStringLiteral("timed out")));
}

QTEST_GUILESS_MAIN(TestChunkSession)
#include "tst_chunksession.moc"
