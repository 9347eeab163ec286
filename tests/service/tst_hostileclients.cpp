// Clients that never finish what they started, and floods of them, against the service's two
// ports: each is dropped within its time-out, a body past a route's limit is refused unread,
// and a good client is still served while a flood is held.

#include "LocalService.h"
#include "MediaPeer.h"

#include "rtmp/Handshake.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr int requestTimeoutMs = 600;
constexpr int idleTimeoutMs = 900;
constexpr int handshakeTimeoutMs = 600;
constexpr int connectTimeoutMs = 1200;
constexpr int pendingSlots = 24;

QByteArray plainC0C1()
{
    rtmp::Handshake h(rtmp::Handshake::Role::Client, false);
    return h.start();
}

// What came back on a connection until the service closed it (or the wait ended).
struct Outcome
{
    QByteArray answer;
    bool closed = false;
    qint64 elapsedMs = 0;
};

Outcome hold(quint16 port, const QByteArray &bytes, bool answerHandshake, const QByteArray &afterHandshake,
             int waitMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    Outcome o;
    if (!socket.waitForConnected(5000))
        return o;
    QElapsedTimer clock;
    clock.start();
    socket.write(bytes);
    bool answered = false;
    while (clock.elapsed() < waitMs && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(20);
        o.answer += socket.readAll();
        if (answerHandshake && !answered && o.answer.size() >= 3073) {
            answered = true;
            socket.write(o.answer.mid(1, 1536) + afterHandshake);
        }
    }
    o.answer += socket.readAll();
    o.closed = socket.state() != QAbstractSocket::ConnectedState;
    o.elapsedMs = clock.elapsed();
    return o;
}

QByteArray exchange(quint16 port, const QByteArray &bytes, const QByteArray &until, int waitMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(bytes);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (!answer.contains(until) && clock.elapsed() < waitMs) {
        if (!socket.waitForReadyRead(50) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        answer += socket.readAll();
    }
    return answer;
}

const QByteArray initGet = "GET /kavant/config/kavant_init.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n";

QList<rtmp::AmfValue> playbackArgs()
{
    return {rtmp::AmfValue("Amy~30001"), rtmp::AmfValue(""), rtmp::AmfValue("student"),
            rtmp::AmfValue("false")};
}

} // namespace

class TestHostileClients : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void unfinishedClientsAreDropped_data();
    void unfinishedClientsAreDropped();
    void bodyPastTheLimitIsRefusedUnread();
    void bodyAfterContinueIsTaken();
    void pipelinedRequestsAreAnsweredInOrder();
    void goodClientsAreServedWhileAFloodIsHeld_data();
    void goodClientsAreServedWhileAFloodIsHeld();
    void badTimeoutOptionsStopWithAMessage();

private:
    quint16 mediaPort() const { return quint16(m_service.mediaHost().section(u':', 1).toUInt()); }
    bool goodRtmpConnect(const QString &scheme);

    LocalService m_service;
};

void TestHostileClients::initTestCase()
{
    QVERIFY2(m_service.start({QStringLiteral("--request-timeout"), QString::number(requestTimeoutMs),
                              QStringLiteral("--idle-timeout"), QString::number(idleTimeoutMs),
                              QStringLiteral("--handshake-timeout"), QString::number(handshakeTimeoutMs),
                              QStringLiteral("--connect-timeout"), QString::number(connectTimeoutMs),
                              QStringLiteral("--pending-slots"), QString::number(pendingSlots)}),
             qPrintable(m_service.errorString()));
}

bool TestHostileClients::goodRtmpConnect(const QString &scheme)
{
    MediaClient client;
    client.open(QStringLiteral("%1://%2/kavantplayback/5001_Amy~30001_1").arg(scheme, m_service.mediaHost()),
                playbackArgs());
    return client.firstCode(5000) == QLatin1String("NetConnection.Connect.Success");
}

void TestHostileClients::unfinishedClientsAreDropped_data()
{
    QTest::addColumn<bool>("media");
    QTest::addColumn<QByteArray>("bytes");
    // Whether the server's handshake is answered (C2), and what follows it.
    QTest::addColumn<bool>("answerHandshake");
    QTest::addColumn<QByteArray>("afterHandshake");
    QTest::addColumn<QByteArray>("wantAnswer");
    QTest::addColumn<int>("notBeforeMs");
    QTest::addColumn<int>("byMs");

    const QByteArray none;
    const int request = requestTimeoutMs;
    QTest::newRow("web: nothing sent")
        << false << none << false << none << none << request / 2 << 3 * request;
    QTest::newRow("web: request line never ends")
        << false << "GET /" + QByteArray(300, 'a') << false << none << QByteArray("HTTP/1.1 408 ")
        << request / 2 << 3 * request;
    QTest::newRow("web: headers never end")
        << false << initGet << false << none << QByteArray("HTTP/1.1 408 ") << request / 2 << 3 * request;
    QTest::newRow("web: body never ends")
        << false
        << QByteArray("POST /kavant/config/kavant_init.txt HTTP/1.1\r\nContent-Length: 5000\r\n\r\nabc")
        << false << none << QByteArray("HTTP/1.1 408 ") << request / 2 << 3 * request;
    QTest::newRow("web: idle after an answer")
        << false << initGet + "\r\n"
        << false << none << QByteArray("HTTP/1.1 200 ") << idleTimeoutMs / 2 << 3 * idleTimeoutMs;
    QTest::newRow("media: nothing sent")
        << true << none << false << none << none << request / 2 << 3 * request;
    QTest::newRow("media: request line never ends")
        << true << "GET /" + QByteArray(300, 'a') << false << none << none << request / 2 << 3 * request;
    QTest::newRow("media: web headers never end")
        << true << initGet << false << none << QByteArray("HTTP/1.1 408 ") << request / 2 << 3 * request;
    QTest::newRow("media: tunnel headers never end") << true << QByteArray("POST /open/1 HTTP/1.1\r\n")
                                                     << false << none << none << request / 2 << 3 * request;
    QTest::newRow("media: tunnel idle after an open")
        << true << QByteArray("POST /open/1 HTTP/1.1\r\nContent-Length: 1\r\n\r\n") + QByteArray(1, '\0')
        << false << none << QByteArray("HTTP/1.1 200 ") << idleTimeoutMs / 2 << 3 * idleTimeoutMs;
    QTest::newRow("rtmp: handshake never ends") << true << plainC0C1().left(700) << false << none << none
                                                << handshakeTimeoutMs / 2 << 3 * handshakeTimeoutMs;
    QTest::newRow("rtmp: handshake but no connect")
        << true << plainC0C1() << true << none << none << connectTimeoutMs / 2 << 3 * connectTimeoutMs;
    // Four messages of almost 16 MB begun on chunk streams 4..7: over the limit before a connect.
    QByteArray big;
    for (char csid = 4; csid < 8; ++csid)
        big += QByteArray(1, csid) + QByteArray(3, '\0') + QByteArray("\xff\xff\xf0\x14", 4) +
               QByteArray(4, '\0') + QByteArray(128, 'x');
    QTest::newRow("rtmp: big messages before the connect")
        << true << plainC0C1() << true << big << none << 0 << handshakeTimeoutMs / 2;
}

void TestHostileClients::unfinishedClientsAreDropped()
{
    QFETCH(bool, media);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answerHandshake);
    QFETCH(QByteArray, afterHandshake);
    QFETCH(QByteArray, wantAnswer);
    QFETCH(int, notBeforeMs);
    QFETCH(int, byMs);

    const Outcome o =
        hold(media ? mediaPort() : m_service.port(), bytes, answerHandshake, afterHandshake, byMs + 3000);
    QVERIFY2(o.closed, "the service kept the connection");
    QVERIFY2(o.elapsedMs >= notBeforeMs && o.elapsedMs <= byMs,
             qPrintable(QStringLiteral("closed after %1 ms").arg(o.elapsedMs)));
    if (!wantAnswer.isEmpty())
        QVERIFY2(o.answer.startsWith(wantAnswer), o.answer.left(80).constData());
}

void TestHostileClients::bodyPastTheLimitIsRefusedUnread()
{
    // Only the head is sent: the answer must not wait for 400 MB.
    QElapsedTimer clock;
    clock.start();
    const QByteArray answer = exchange(
        m_service.port(), "POST /kavant/config/kavant_init.txt HTTP/1.1\r\nContent-Length: 400000000\r\n\r\n",
        "\r\n\r\n");
    QVERIFY2(answer.startsWith("HTTP/1.1 413 "), answer.constData());
    QVERIFY(answer.contains("Connection: close"));
    QVERIFY(clock.elapsed() < requestTimeoutMs);
    QCOMPARE(exchange(m_service.port(), initGet + "\r\n", "\r\n\r\n").left(13), QByteArray("HTTP/1.1 200 "));
}

void TestHostileClients::bodyAfterContinueIsTaken()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_service.port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(
        "POST /kavant/config/kavant_init.txt HTTP/1.1\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("\r\n\r\n"), 5000);
    QVERIFY2(answer.startsWith("HTTP/1.1 100 Continue\r\n\r\n"), answer.constData());
    socket.write("abcd");
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("HTTP/1.1 200 "), 5000);
}

void TestHostileClients::pipelinedRequestsAreAnsweredInOrder()
{
    m_service.putReply(QStringLiteral("/slow.txt"), "slow", 200, 300);
    m_service.putReply(QStringLiteral("/fast.txt"), "fast");
    const QByteArray answer = exchange(m_service.port(),
                                       "GET /slow.txt HTTP/1.1\r\nHost: x\r\n\r\n"
                                       "GET /fast.txt HTTP/1.1\r\nHost: x\r\n\r\n",
                                       "\r\n\r\nfast");
    const qsizetype slow = answer.indexOf("\r\n\r\nslow");
    const qsizetype fast = answer.indexOf("\r\n\r\nfast");
    QVERIFY2(slow > 0 && fast > slow, answer.constData());
}

void TestHostileClients::goodClientsAreServedWhileAFloodIsHeld_data()
{
    QTest::addColumn<bool>("media");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::newRow("web: half-sent requests") << false << initGet << 4 * pendingSlots;
    QTest::newRow("media: connections that send nothing") << true << QByteArray() << 4 * pendingSlots;
    QTest::newRow("rtmp: unfinished handshakes") << true << plainC0C1().left(100) << 4 * pendingSlots;
    QByteArray opens;
    for (int i = 0; i < 10 * pendingSlots; ++i)
        opens += "POST /open/1 HTTP/1.1\r\nContent-Length: 1\r\n\r\n" + QByteArray(1, '\0');
    // Every session holds a slot until its connect: many on one connection must not shut others out.
    QTest::newRow("rtmpt: session opens on one connection") << true << opens << 1;
}

void TestHostileClients::goodClientsAreServedWhileAFloodIsHeld()
{
    QFETCH(bool, media);
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);

    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, media ? mediaPort() : m_service.port());
        if (!bytes.isEmpty())
            s->write(bytes);
        flood.push_back(std::move(s));
    }
    QTest::qWait(150);

    QCOMPARE(exchange(m_service.port(), initGet + "Connection: close\r\n\r\n", "\r\n\r\n").left(13),
             QByteArray("HTTP/1.1 200 "));
    QCOMPARE(exchange(mediaPort(), initGet + "Connection: close\r\n\r\n", "\r\n\r\n").left(13),
             QByteArray("HTTP/1.1 200 "));
    QVERIFY(goodRtmpConnect(QStringLiteral("rtmp")));
    QVERIFY(goodRtmpConnect(QStringLiteral("rtmpt")));

    // The flood was not all let in: the budget made room by closing its quietest.
    if (count > pendingSlots) {
        int open = 0;
        for (const auto &s : flood) {
            s->waitForReadyRead(0);
            open += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        }
        QVERIFY2(open <= pendingSlots, qPrintable(QStringLiteral("%1 held").arg(open)));
    }
}

void TestHostileClients::badTimeoutOptionsStopWithAMessage()
{
    for (const char *option : {"--request-timeout", "--idle-timeout", "--handshake-timeout",
                               "--connect-timeout", "--pending-slots"}) {
        for (const char *value : {"0", "x"}) {
            QProcess p;
            p.start(QStringLiteral(LUMORA_SERVICE_EXE), {QLatin1String(option), QLatin1String(value)});
            QVERIFY(p.waitForFinished(10000));
            QCOMPARE(p.exitCode(), 2);
            QVERIFY2(p.readAllStandardError().contains(option), option);
        }
    }
}

QTEST_GUILESS_MAIN(TestHostileClients)
#include "tst_hostileclients.moc"
