// Two sessions over loopback TCP: control messages, acknowledgements, pings, and what a
// hostile peer's bytes do to a session.
#include "rtmp/Handshake.h"
#include "rtmp/MessageSession.h"
#include "rtmp/Transport.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QEventLoop>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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

// Takes a stream's media, as a playing stream does, which moves the session's reading to its
// media I/O thread.
struct CountingTap : MediaTap
{
    std::atomic<int> count{0};
    void media(const RtmpMessage &) override { count.fetch_add(1, std::memory_order_relaxed); }
};

// Writes all of bytes to a non-blocking descriptor, a piece at a time.
bool writeAll(int fd, const char *bytes, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, bytes, size_t(size), MSG_NOSIGNAL);
        if (n > 0) {
            bytes += n;
            size -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        return false;
    }
    return true;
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
    void messagesBesideTappedMedia_data();
    void messagesBesideTappedMedia();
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

void TestChunkSession::messagesBesideTappedMedia_data()
{
    QTest::addColumn<int>("pause");
    // Microseconds between the peer's messages: back to back, or each a read of its own,
    // handed over while this thread may still be taking the one before. The meeting is a race:
    // each case runs several times.
    for (int round = 0; round < 5; ++round) {
        QTest::addRow("back to back, %d", round) << 0;
        QTest::addRow("2 us apart, %d", round) << 2;
        QTest::addRow("10 us apart, %d", round) << 10;
    }
}

// Once a stream's media are read on the media I/O thread, every other message is handed to this
// thread: none may be left behind while the peer keeps sending, however the two threads meet.
void TestChunkSession::messagesBesideTappedMedia()
{
    QFETCH(int, pause);
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    auto *t = new TcpTransport;
    std::unique_ptr<MessageSession> client(new MessageSession(Handshake::Role::Client, t));
    t->connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
    QVERIFY(listener.waitForNewConnection(3000));
    QTcpSocket *raw = listener.nextPendingConnection();
    QVERIFY(raw);

    Handshake hs(Handshake::Role::Server);
    QByteArray in;
    const bool shook = QTest::qWaitFor(
        [&] {
            in += raw->readAll();
            QByteArray out;
            hs.feed(in, out);
            if (!out.isEmpty())
                raw->write(out);
            return hs.status() != Handshake::Status::InProgress;
        },
        3000);
    QVERIFY(shook);
    QCOMPARE(hs.status(), Handshake::Status::Done);
    QTRY_VERIFY(client->isEstablished());

    int data = 0;
    QObject::connect(client.get(), &MessageSession::messageReceived, client.get(), [&](const RtmpMessage &m) {
        data += m.type == MessageType::DataAmf0;
    });
    CountingTap tap;
    client->addMediaTap(1, &tap);
    QTRY_VERIFY(client->readsOnMediaThread());

    // Video for the tap and a data message for this thread, in turn, each written on its own.
    constexpr int Messages = 3000;
    QList<QByteArray> pieces;
    ChunkWriter writer;
    for (int i = 0; i < Messages; ++i) {
        QByteArray piece;
        QVERIFY(writer.write(video(quint32(i), 200), piece));
        RtmpMessage note;
        note.type = MessageType::DataAmf0;
        note.streamId = 1;
        note.timestamp = quint32(i);
        note.payload = QByteArray(30, 'd');
        QVERIFY(writer.write(note, piece));
        pieces.append(piece);
    }
    const int fd = ::fcntl(int(raw->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    std::atomic<bool> written{false}, failed{false};
    std::thread peer([&] {
        for (const QByteArray &piece : std::as_const(pieces)) {
            if (!writeAll(fd, piece.constData(), piece.size())) {
                failed = true;
                break;
            }
            if (pause > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(pause));
        }
        written = true;
    });
    const auto joined = qScopeGuard([&] {
        peer.join();
        ::close(fd);
    });
    // The event loop runs undisturbed meanwhile (a QTRY wait would sleep between its turns):
    // each hand-over is taken as soon as it is signalled. What the client sends back
    // (acknowledgements) is read and dropped.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        raw->readAll();
        if (written.load())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(written.load());
    QVERIFY(!failed);
    QTRY_COMPARE_WITH_TIMEOUT(tap.count.load(), Messages, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(data, Messages, 10000);
    client->removeMediaTap(&tap);
}

QTEST_GUILESS_MAIN(TestChunkSession)
#include "tst_chunksession.moc"
