// The client's TCP pipe: what it reads straight from the socket, with and without gathering and
// into a receiver's own space (on the pipe's own thread too), arrives whole and in order, small
// pieces are not held back, and the peer's end is seen; gathering on the thread takes several
// segments in one read; what the peer has not taken yet counts as queued.
#include "rtmp/Transport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>

using rtmp::TcpTransport;

namespace {
struct Pair
{
    QTcpServer server;
    TcpTransport client;
    QTcpSocket *peer = nullptr;
    QByteArray received;

    bool open()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        QObject::connect(&client, &rtmp::Transport::dataReceived, &client,
                         [this](const QByteArray &d) { received += d; });
        QSignalSpy connected(&client, &rtmp::Transport::connected);
        client.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
        if (!server.waitForNewConnection(5000))
            return false;
        peer = server.nextPendingConnection();
        return peer && (connected.size() > 0 || connected.wait(5000));
    }
};

// Takes what the pipe reads straight into its own space, in small rooms so that reads split.
struct Sink : rtmp::Transport::Sink
{
    QByteArray space = QByteArray(1000, Qt::Uninitialized);
    QByteArray got;
    int asked = 0;
    std::function<void()> onReceived;

    char *receiveSpace(qsizetype *room) override
    {
        ++asked;
        *room = space.size();
        return space.data();
    }
    void received(qsizetype size) override
    {
        got.append(space.constData(), size);
        if (onReceived)
            onReceived();
    }
};

// The same, read on the pipe's own thread, which may gather what arrives for gatherMs.
struct ThreadSink : rtmp::Transport::Sink
{
    QByteArray space = QByteArray(64 * 1024, Qt::Uninitialized);
    mutable QMutex lock;
    QByteArray got;
    int reads = 0;
    std::atomic<int> gather{0};

    char *receiveSpace(qsizetype *room) override
    {
        *room = space.size();
        return space.data();
    }
    void received(qsizetype size) override
    {
        QMutexLocker l(&lock);
        got.append(space.constData(), size);
        ++reads;
    }
    int readGatherMs() override { return gather.load(); }
    qsizetype size() const
    {
        QMutexLocker l(&lock);
        return got.size();
    }
    int readCount() const
    {
        QMutexLocker l(&lock);
        return reads;
    }
};

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed) & 0xff);
    return b;
}
// Sends pieces of these sizes one after the other, each once all before it arrived (got()
// says how much has); what was sent, or nothing when a piece did not arrive in time.
QByteArray sendOneByOne(QTcpSocket *peer, std::initializer_list<int> sizes,
                        const std::function<qsizetype()> &got)
{
    QByteArray sent;
    for (const int size : sizes) {
        const QByteArray piece = pattern(size, int(sent.size()));
        sent += piece;
        peer->write(piece);
        peer->flush();
        if (!QTest::qWaitFor([&] { return got() == sent.size(); }, 5000))
            return {};
    }
    return sent;
}
} // namespace

class TestTcpTransport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deliversWholeAndInOrder_data()
    {
        QTest::addColumn<int>("gatherMs");
        QTest::newRow("immediate") << 0;
        QTest::newRow("gathering") << 30;
    }

    void deliversWholeAndInOrder()
    {
        QFETCH(int, gatherMs);
        Pair p;
        QVERIFY(p.open());
        p.client.setReadGathering(gatherMs);
        // Pieces below and far above the socket's low-water mark and the read size. Every piece
        // arrives on its own, even one far below what gathering waits for.
        const QByteArray sent =
            sendOneByOne(p.peer, {1, 10, 500, 4096, 40000, 200000, 3}, [&] { return p.received.size(); });
        QVERIFY(!sent.isEmpty());
        QCOMPARE(p.received, sent);
    }

    void endingGatheringReleasesWhatWaits()
    {
        Pair p;
        QVERIFY(p.open());
        // A long gathering interval: only ending it can deliver the small piece in time.
        p.client.setReadGathering(1000);
        p.peer->write("tail");
        p.peer->flush();
        QTest::qWait(50);
        p.client.setReadGathering(0);
        QTRY_COMPARE_WITH_TIMEOUT(p.received, QByteArray("tail"), 800);
    }

    void peerEndIsSeen_data()
    {
        QTest::addColumn<int>("gatherMs");
        QTest::addColumn<bool>("viaSink");
        QTest::newRow("immediate") << 0 << false;
        QTest::newRow("gathering") << 30 << false;
        QTest::newRow("sink") << 0 << true;
    }

    void peerEndIsSeen()
    {
        QFETCH(int, gatherMs);
        QFETCH(bool, viaSink);
        Pair p;
        QVERIFY(p.open());
        p.client.setReadGathering(gatherMs);
        Sink sink;
        if (viaSink)
            QVERIFY(p.client.setSink(&sink));
        QSignalSpy closed(&p.client, &rtmp::Transport::closed);
        p.peer->write("last words");
        p.peer->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
        QCOMPARE(closed.at(0).at(0).toString(), QString());
        QCOMPARE(viaSink ? sink.got : p.received, QByteArray("last words"));
        QVERIFY(!p.client.isOpen());
        // The end is told once, and the pipe stays quiet after it (a socket at its end stays
        // readable: nothing may go on waking up for it).
        const int asked = sink.asked;
        QTest::qWait(50);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(sink.asked, asked);
    }

    void sinkTakesWholeAndInOrder()
    {
        Pair p;
        QVERIFY(p.open());
        Sink sink;
        QVERIFY(p.client.setSink(&sink));
        const QByteArray sent =
            sendOneByOne(p.peer, {1, 999, 1000, 1001, 200000, 3}, [&] { return sink.got.size(); });
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sink.got, sent);
        QVERIFY(p.received.isEmpty());
        // Without the sink, reads come as signals again.
        QVERIFY(p.client.setSink(nullptr));
        p.peer->write("tail");
        QTRY_COMPARE_WITH_TIMEOUT(p.received, QByteArray("tail"), 5000);
    }

    // On the pipe's own thread, with and without gathering: every piece arrives whole and in
    // order, one far below the low-water mark after a pause included, and so does the end.
    void sinkThreadTakesWholeAndInOrder_data()
    {
        QTest::addColumn<int>("gatherMs");
        QTest::newRow("immediate") << 0;
        QTest::newRow("gathering") << 30;
        QTest::newRow("long gathering") << 300;
    }

    void sinkThreadTakesWholeAndInOrder()
    {
        QFETCH(int, gatherMs);
        Pair p;
        QVERIFY(p.open());
        ThreadSink sink;
        sink.gather = gatherMs;
        QVERIFY(p.client.setSink(&sink));
        QVERIFY(p.client.setSinkThread());
        const QByteArray sent =
            sendOneByOne(p.peer, {1, 999, 1000, 40000, 70000, 200000, 3, 1}, [&] { return sink.size(); });
        QVERIFY(!sent.isEmpty());
        QSignalSpy closed(&p.client, &rtmp::Transport::closed);
        p.peer->write("last words");
        p.peer->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
        QCOMPARE(closed.at(0).at(0).toString(), QString());
        QCOMPARE(sink.got, sent + "last words");
        QVERIFY(p.received.isEmpty());
    }

    // While gathering, what arrives after a read waits for the next tick and is taken there in
    // one read, not one read per arriving segment.
    void gatheringTakesSegmentsTogether()
    {
        Pair p;
        QVERIFY(p.open());
        ThreadSink sink;
        sink.gather = 1000;
        QVERIFY(p.client.setSink(&sink));
        QVERIFY(p.client.setSinkThread());
        p.peer->write("first");
        p.peer->flush();
        QTRY_COMPARE_WITH_TIMEOUT(sink.size(), 5, 5000);
        const int reads = sink.readCount();
        QByteArray sent = "first";
        for (int i = 0; i < 5; ++i) {
            const QByteArray piece = pattern(200, i);
            sent += piece;
            p.peer->write(piece);
            p.peer->flush();
            QTest::qWait(10);
        }
        QTRY_COMPARE_WITH_TIMEOUT(sink.size(), sent.size(), 5000);
        QCOMPARE(sink.got, sent);
        QCOMPARE(sink.readCount(), reads + 1);
    }

    // Reads that leave the thread in the middle of gathering come as signals again, small ones
    // included: the socket reports each arrival once more.
    void leavingTheThreadWhileGathering()
    {
        Pair p;
        QVERIFY(p.open());
        ThreadSink sink;
        sink.gather = 1000;
        QVERIFY(p.client.setSink(&sink));
        QVERIFY(p.client.setSinkThread());
        const QByteArray sent = sendOneByOne(p.peer, {100, 100000}, [&] { return sink.size(); });
        QVERIFY(!sent.isEmpty());
        QVERIFY(p.client.setSink(nullptr));
        QCOMPARE(sink.got, sent);
        p.peer->write("tail");
        p.peer->flush();
        QTRY_COMPARE_WITH_TIMEOUT(p.received, QByteArray("tail"), 5000);
    }

    void transportDeletedWhileDelivering_data()
    {
        QTest::addColumn<bool>("viaSink");
        QTest::newRow("signal") << false;
        QTest::newRow("sink") << true;
    }

    void transportDeletedWhileDelivering()
    {
        // A receiver may end everything from inside its handler: the pipe goes, nothing crashes.
        QFETCH(bool, viaSink);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        auto *client = new TcpTransport;
        QPointer<TcpTransport> guard(client);
        Sink sink;
        sink.onReceived = [&] { delete client; };
        if (!viaSink)
            QObject::connect(client, &rtmp::Transport::dataReceived, client, [client] { delete client; });
        client->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
        if (viaSink)
            QVERIFY(client->setSink(&sink));
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        QTRY_VERIFY(peer->state() == QAbstractSocket::ConnectedState);
        peer->write(pattern(100000, 1));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
        QTest::qWait(50);
        // Nothing more was read after the deletion.
        if (viaSink)
            QCOMPARE(sink.got.size(), 1000);
    }

    // What is written while the peer does not read counts as queued, in the socket and below it,
    // until the peer takes it.
    void queuedBytesFollowTheReader()
    {
        Pair p;
        QVERIFY(p.open());
        p.peer->setReadBufferSize(4096);
        QCOMPARE(p.client.queuedBytes(), 0);
        // Far more than the peer's kernel takes in.
        const qint64 size = 24 * 1024 * 1024;
        const QByteArray piece(64 * 1024, 'q');
        for (qint64 n = 0; n < size; n += piece.size())
            p.client.write(piece);
        QTest::qWait(300);
        // Most of it waits.
        QVERIFY2(p.client.queuedBytes() > size / 2, qPrintable(QString::number(p.client.queuedBytes())));
        QVERIFY(p.client.queuedBytes() <= size);
        // A reader that keeps up again takes it all, and nothing stays counted.
        p.peer->setReadBufferSize(0);
        qint64 taken = 0;
        QTRY_COMPARE_WITH_TIMEOUT((taken += p.peer->readAll().size()), size, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(p.client.queuedBytes(), 0, 5000);
    }
};

QTEST_GUILESS_MAIN(TestTcpTransport)
#include "tst_tcptransport.moc"
