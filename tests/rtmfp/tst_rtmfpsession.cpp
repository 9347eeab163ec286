// Our client role against our peer role over real UDP on 127.0.0.1, directly or through a
// relay that loses, reorders and repeats datagrams. Every check is on what the other side
// received.
#include "TestBytes.h"
#include "UdpRelay.h"
#include "rtmfp/Crypto.h"
#include "rtmfp/Endpoint.h"
#include "rtmfp/Startup.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <functional>
#include <memory>

using namespace rtmfp;

namespace {

// Waits in a running event loop, so datagrams are handled as they come: QTest::qWaitFor sleeps
// between rounds of events, which would make every round trip here tens of milliseconds.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs)
            return done();
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

struct Received
{
    quint64 flow;
    QByteArray metadata;
    QByteArray data;
};

Endpoint::Config fastConfig()
{
    Endpoint::Config c;
    c.session.minRetransmitMs = 60;
    c.session.maxRetransmitMs = 600;
    c.connectTimeoutMs = 8000;
    return c;
}

// A server endpoint, a client endpoint and what each side's sessions delivered.
struct Rig
{
    explicit Rig(const Endpoint::Config &serverConfig = fastConfig(), const Endpoint::Config &clientConfig = fastConfig())
        : server(serverConfig), client(clientConfig)
    {
        server.bind();
        client.bind();
        server.listen([](const QString &uri) { return uri.startsWith(QLatin1String("rtmfp://127.0.0.1/")); });
        QObject::connect(&server, &Endpoint::sessionAccepted, &server, [this](Session *s) {
            serverSession = s;
            QObject::connect(s, &Session::messageReceived, s, [this](quint64 f, const QByteArray &m, const QByteArray &d) {
                atServer.append({f, m, d});
            });
        });
    }
    Session *connect(quint16 port, const QString &uri = QStringLiteral("rtmfp://127.0.0.1/classroom"))
    {
        clientSession = client.connectTo(QHostAddress::LocalHost, port, uriDiscriminator(uri));
        QObject::connect(clientSession, &Session::messageReceived, clientSession,
                         [this](quint64 f, const QByteArray &m, const QByteArray &d) { atClient.append({f, m, d}); });
        return clientSession;
    }
    bool open(quint16 port, int timeoutMs = 8000)
    {
        connect(port);
        return waitFor([this] { return clientSession->state() == Session::State::Open && serverSession; }, timeoutMs);
    }

    Endpoint server;
    Endpoint client;
    Session *clientSession = nullptr;
    Session *serverSession = nullptr;
    QList<Received> atServer;
    QList<Received> atClient;
};

// Messages of every size class, on two flows, with the order they must keep per flow.
QList<QByteArray> messageSet(const QList<int> &sizes, int salt)
{
    QList<QByteArray> out;
    for (int i = 0; i < sizes.size(); ++i)
        out.append(pattern(sizes[i], salt + i));
    return out;
}

QList<QByteArray> ofFlow(const QList<Received> &got, quint64 flow)
{
    QList<QByteArray> out;
    for (const Received &r : got)
        if (r.flow == flow)
            out.append(r.data);
    return out;
}

// One server endpoint and two clients, each client in session with it. The default time-outs:
// a spurious one on a busy machine would cut the window these tests watch.
struct TwoClients
{
    TwoClients()
    {
        server.bind();
        a.bind();
        b.bind();
        server.listen();
        QObject::connect(&server, &Endpoint::sessionAccepted, &server, [this](Session *s) {
            (s->peerPort() == a.localPort() ? atServerA : atServerB) = s;
            QObject::connect(s, &Session::messageReceived, s,
                             [this](quint64, const QByteArray &, const QByteArray &) { ++deliveredAtServer; });
        });
    }
    bool open()
    {
        const QByteArray epd = uriDiscriminator(QStringLiteral("rtmfp://127.0.0.1/classroom"));
        fromA = a.connectTo(QHostAddress::LocalHost, server.localPort(), epd);
        fromB = b.connectTo(QHostAddress::LocalHost, server.localPort(), epd);
        return waitFor([this] {
            return fromA->state() == Session::State::Open && fromB->state() == Session::State::Open && atServerA
                   && atServerB;
        }, 8000);
    }

    Endpoint server;
    Endpoint a;
    Endpoint b;
    Session *fromA = nullptr;
    Session *fromB = nullptr;
    Session *atServerA = nullptr;
    Session *atServerB = nullptr;
    int deliveredAtServer = 0;
};

} // namespace

class tst_RtmfpSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messagesArriveWholeAndInOrder_data();
    void messagesArriveWholeAndInOrder();
    void directBurstsArriveWhole_data();
    void directBurstsArriveWhole();
    void unknownDiscriminatorGetsNoAnswer();
    void cookieChecks_data();
    void cookieChecks();
    void replayedPacketsDeliverOnce();
    void oversizedMessageIsDroppedAndFlowGoesOn();
    void keepaliveHoldsAnIdleSession();
    void silentPeerTimesOut_data();
    void silentPeerTimesOut();
    void closeReachesThePeer_data();
    void closeReachesThePeer();
    void closeSchedule_data();
    void closeSchedule();
    void endpointGoneClosesAbruptly();
    void roundTripFromTheEcho_data();
    void roundTripFromTheEcho();
    void lostFragmentFoundWithoutTimeout_data();
    void lostFragmentFoundWithoutTimeout();
    void halfOpenSessionsAreBoundedAndTimeOut();
    void unreachablePeerFails();
    void rejectedFlowIsClosedBySender_data();
    void rejectedFlowIsClosedBySender();
    void staleMessagesAreAbandoned_data();
    void staleMessagesAreAbandoned();
    void gapGivenUpOnIsSkippedOnceAllIsAcknowledged_data();
    void gapGivenUpOnIsSkippedOnceAllIsAcknowledged();
    void congestionWindowIsCutOnLoss_data();
    void congestionWindowIsCutOnLoss();
    void burstIsAcknowledged_data();
    void burstIsAcknowledged();
    void loneDatagramAcknowledgementWaits_data();
    void loneDatagramAcknowledgementWaits();
    void bindRefusesPortInUse();
    void sessionOverEitherAddressFamily_data();
    void sessionOverEitherAddressFamily();
    void timeCriticalDataMarksItsPackets_data();
    void timeCriticalDataMarksItsPackets();
    void otherPeersToldWhileTimeCriticalArrives_data();
    void otherPeersToldWhileTimeCriticalArrives();
    void windowYieldsToTimeCriticalTraffic_data();
    void windowYieldsToTimeCriticalTraffic();
};

void tst_RtmfpSession::messagesArriveWholeAndInOrder_data()
{
    QTest::addColumn<double>("loss");
    QTest::addColumn<double>("reorder");
    QTest::addColumn<QList<int>>("sizes");
    const QList<int> small{1, 10, 0, 200, 1023, 1024, 1025, 37};
    const QList<int> large{300000, 5, 65536, 2049, 150000};
    QList<int> mixed;
    for (int i = 0; i < 60; ++i)
        mixed.append(i % 10 == 0 ? 40000 + i * 100 : (i * 97) % 1500);
    QTest::newRow("small, direct") << 0.0 << 0.0 << small;
    QTest::newRow("large, fragmented, direct") << 0.0 << 0.0 << large;
    QTest::newRow("mixed, 5% loss, reordered") << 0.05 << 0.2 << mixed;
    QTest::newRow("mixed, 20% loss, reordered") << 0.20 << 0.3 << mixed;
    QTest::newRow("large, 20% loss") << 0.20 << 0.0 << large;
}

void tst_RtmfpSession::messagesArriveWholeAndInOrder()
{
    QFETCH(double, loss);
    QFETCH(double, reorder);
    QFETCH(QList<int>, sizes);
    Rig rig;
    UdpRelay relay(rig.server.localPort(), 7);
    relay.loss = loss;
    relay.reorder = reorder;
    QVERIFY(rig.open(relay.port(), 20000));

    const QList<QByteArray> up1 = messageSet(sizes, 1);
    const QList<QByteArray> up2 = messageSet(sizes, 2);
    const quint64 f1 = rig.clientSession->openFlow("chat");
    const quint64 f2 = rig.clientSession->openFlow("board");
    for (int i = 0; i < up1.size(); ++i) {
        QVERIFY(rig.clientSession->send(f1, up1[i]));
        QVERIFY(rig.clientSession->send(f2, up2[i]));
    }
    // The other way too, on a flow the server opens.
    const QList<QByteArray> down = messageSet(sizes, 3);
    const quint64 back = rig.serverSession->openFlow("replies");
    for (const QByteArray &m : down)
        QVERIFY(rig.serverSession->send(back, m));

    const int want = int(up1.size() * 2);
    QVERIFY2(waitFor([&] { return rig.atServer.size() >= want && rig.atClient.size() >= down.size(); }, 60000),
             qPrintable(QStringLiteral("server got %1 of %2, client %3 of %4").arg(rig.atServer.size()).arg(want)
                        .arg(rig.atClient.size()).arg(down.size())));
    pause(100);
    QCOMPARE(rig.atServer.size(), want);
    QCOMPARE(ofFlow(rig.atServer, f1), up1);
    QCOMPARE(ofFlow(rig.atServer, f2), up2);
    for (const Received &r : std::as_const(rig.atServer))
        QCOMPARE(r.metadata, r.flow == f1 ? QByteArray("chat") : QByteArray("board"));
    QCOMPARE(ofFlow(rig.atClient, back), down);
    QCOMPARE(rig.atClient.first().metadata, QByteArray("replies"));
    QVERIFY(waitFor([&] { return rig.clientSession->unacknowledgedBytes() == 0; }, 10000));
}

// With no relay between them, a window's worth of datagrams goes as one segmented message:
// read coalesced or one by one, at either end, every message arrives whole and in order.
void tst_RtmfpSession::directBurstsArriveWhole_data()
{
    QTest::addColumn<bool>("serverCoalesces");
    QTest::addColumn<bool>("clientCoalesces");
    QTest::newRow("both coalesce") << true << true;
    QTest::newRow("neither coalesces") << false << false;
    QTest::newRow("server only") << true << false;
    QTest::newRow("client only") << false << true;
}

void tst_RtmfpSession::directBurstsArriveWhole()
{
    QFETCH(bool, serverCoalesces);
    QFETCH(bool, clientCoalesces);
    Endpoint::Config serverConfig = fastConfig(), clientConfig = fastConfig();
    serverConfig.coalesceReads = serverCoalesces;
    clientConfig.coalesceReads = clientCoalesces;
    Rig rig(serverConfig, clientConfig);
    if (!serverCoalesces)
        QVERIFY(!rig.server.coalescesReads());
    if (!clientCoalesces)
        QVERIFY(!rig.client.coalescesReads());
    QVERIFY(rig.open(rig.server.localPort()));

    const QList<int> sizes{300000, 7, 65536, 1200 * 9, 150000, 1};
    const QList<QByteArray> up = messageSet(sizes, 5), down = messageSet(sizes, 6);
    const quint64 f = rig.clientSession->openFlow("up");
    for (const QByteArray &m : up)
        QVERIFY(rig.clientSession->send(f, m));
    const quint64 back = rig.serverSession->openFlow("down");
    for (const QByteArray &m : down)
        QVERIFY(rig.serverSession->send(back, m));
    QVERIFY(waitFor([&] { return rig.atServer.size() >= up.size() && rig.atClient.size() >= down.size(); }, 20000));
    QCOMPARE(ofFlow(rig.atServer, f), up);
    QCOMPARE(ofFlow(rig.atClient, back), down);
    QVERIFY(waitFor([&] {
        return rig.clientSession->unacknowledgedBytes() == 0 && rig.serverSession->unacknowledgedBytes() == 0;
    }, 10000));
}

void tst_RtmfpSession::unknownDiscriminatorGetsNoAnswer()
{
    Rig rig;
    UdpRelay relay(rig.server.localPort(), 1);
    rig.connect(relay.port(), QStringLiteral("rtmfp://elsewhere/app"));
    pause(800);
    QCOMPARE(rig.clientSession->state(), Session::State::Connecting);
    QVERIFY(relay.toServerCount >= 2); // the hello was repeated
    QCOMPARE(relay.toClientCount, 0);
    QCOMPARE(rig.server.sessionCount(), 0);
}

// A raw start-up exchange with the server: a genuine hello, then a keying whose cookie is
// genuine, forged, echoed from another address or late.
void tst_RtmfpSession::cookieChecks_data()
{
    QTest::addColumn<QString>("cookieCase");
    QTest::addColumn<bool>("answered");
    QTest::newRow("genuine") << "genuine" << true;
    QTest::newRow("forged") << "forged" << false;
    QTest::newRow("one bit changed") << "flipped" << false;
    QTest::newRow("from another port") << "other" << false;
    QTest::newRow("expired") << "expired" << false;
}

void tst_RtmfpSession::cookieChecks()
{
    QFETCH(QString, cookieCase);
    QFETCH(bool, answered);
    Endpoint::Config config = fastConfig();
    config.cookieLifetimeMs = 300;
    Endpoint server(config);
    QVERIFY(server.bind());
    server.listen();
    QUdpSocket a, b;
    QVERIFY(a.bind(QHostAddress::LocalHost, 0));
    QVERIFY(b.bind(QHostAddress::LocalHost, 0));

    auto sendStartup = [&](QUdpSocket &s, quint8 type, const QByteArray &payload) {
        Packet p;
        p.chunks.append(Chunk{type, payload});
        s.writeDatagram(sealDatagram(defaultKey(), 0, writePacket(p)), QHostAddress::LocalHost, server.localPort());
    };
    auto receiveChunk = [&](QUdpSocket &s, int waitMs) -> std::optional<Chunk> {
        if (!waitFor([&] { return s.hasPendingDatagrams(); }, waitMs))
            return std::nullopt;
        const QByteArray d = s.receiveDatagram().data();
        const auto plain = openDatagram(defaultKey(), d);
        const auto p = plain ? parsePacket(*plain) : std::nullopt;
        if (!p || p->chunks.isEmpty())
            return std::nullopt;
        return p->chunks.first();
    };

    const QByteArray tag = randomBytes(16);
    sendStartup(a, ChunkType::IHello, writeIHello({uriDiscriminator(QStringLiteral("rtmfp://127.0.0.1/app")), tag}));
    const auto hello = receiveChunk(a, 3000);
    QVERIFY(hello);
    QCOMPARE(hello->type, ChunkType::RHello);
    const auto rh = parseRHello(hello->payload);
    QVERIFY(rh);
    QCOMPARE(rh->tag, tag);
    QCOMPARE(server.sessionCount(), 0); // nothing kept for a hello

    DhKey dh(14);
    IIKeying k;
    k.sessionId = 0x01020304;
    k.cookie = rh->cookie;
    k.certificate = "c";
    k.component = writeKeyComponent(14, dh.publicKey());
    QUdpSocket *from = &a;
    if (cookieCase == QLatin1String("forged"))
        k.cookie = randomBytes(int(rh->cookie.size()));
    else if (cookieCase == QLatin1String("flipped"))
        k.cookie[k.cookie.size() - 1] = char(k.cookie.at(k.cookie.size() - 1) ^ 1);
    else if (cookieCase == QLatin1String("other"))
        from = &b;
    else if (cookieCase == QLatin1String("expired"))
        pause(500);
    const QByteArray keying = writeIIKeying(k);
    sendStartup(*from, ChunkType::IIKeying, keying);
    sendStartup(*from, ChunkType::IIKeying, keying); // a repeated keying gets the same answer, once more
    const auto first = receiveChunk(*from, answered ? 3000 : 600);
    QCOMPARE(bool(first), answered);
    if (!answered) {
        QCOMPARE(server.sessionCount(), 0);
        return;
    }
    QCOMPARE(first->type, ChunkType::RIKeying);
    const auto second = receiveChunk(*from, 3000);
    QVERIFY(second);
    QCOMPARE(second->payload, first->payload);
    QCOMPARE(server.sessionCount(), 1);
    QCOMPARE(server.halfOpenCount(), 1);
    // The answer carries a usable key component for the group offered.
    const auto rk = parseRIKeying(first->payload);
    QVERIFY(rk);
    const auto comp = parseKeyComponent(rk->component);
    QVERIFY(comp);
    QCOMPARE(comp->group, quint64(14));
    QVERIFY(dh.sharedSecret(comp->publicKey));
}

void tst_RtmfpSession::replayedPacketsDeliverOnce()
{
    Rig rig;
    UdpRelay relay(rig.server.localPort(), 3);
    relay.replayAfterMs = 150;
    QVERIFY(rig.open(relay.port()));
    const QList<QByteArray> sent = messageSet({5, 3000, 17, 20000, 1}, 9);
    const quint64 f = rig.clientSession->openFlow("f");
    for (const QByteArray &m : sent)
        rig.clientSession->send(f, m);
    QVERIFY(waitFor([&] { return rig.atServer.size() >= sent.size(); }, 5000));
    pause(600); // every datagram has come a second time by now
    QCOMPARE(ofFlow(rig.atServer, f), sent);
    QCOMPARE(rig.server.sessionCount(), 1);
}

void tst_RtmfpSession::oversizedMessageIsDroppedAndFlowGoesOn()
{
    Endpoint::Config serverConfig = fastConfig();
    serverConfig.session.maxMessage = 10000;
    Rig rig(serverConfig);
    QVERIFY(rig.open(rig.server.localPort()));
    const quint64 f = rig.clientSession->openFlow("f");
    rig.clientSession->send(f, pattern(9000, 1));
    rig.clientSession->send(f, pattern(50000, 2));
    rig.clientSession->send(f, pattern(100, 3));
    QVERIFY(waitFor([&] { return rig.atServer.size() >= 2; }, 5000));
    pause(200);
    QCOMPARE(ofFlow(rig.atServer, f), (QList<QByteArray>{pattern(9000, 1), pattern(100, 3)}));
}

void tst_RtmfpSession::keepaliveHoldsAnIdleSession()
{
    Endpoint::Config c = fastConfig();
    c.session.keepaliveMs = 100;
    c.session.idleTimeoutMs = 600;
    Rig rig(c, c);
    UdpRelay relay(rig.server.localPort(), 4);
    QVERIFY(rig.open(relay.port()));
    const int before = relay.toServerCount + relay.toClientCount;
    pause(1500);
    QCOMPARE(rig.clientSession->state(), Session::State::Open);
    QCOMPARE(rig.serverSession->state(), Session::State::Open);
    QVERIFY(relay.toServerCount + relay.toClientCount - before >= 4);
    // Still carries data after the quiet spell.
    const quint64 f = rig.clientSession->openFlow("f");
    rig.clientSession->send(f, "after");
    QVERIFY(waitFor([&] { return !rig.atServer.isEmpty(); }, 3000));
    QCOMPARE(rig.atServer.first().data, QByteArray("after"));
}

void tst_RtmfpSession::silentPeerTimesOut_data()
{
    QTest::addColumn<int>("keepaliveMs"); // 0: the defaults
    QTest::addColumn<int>("idleTimeoutMs");
    QTest::addColumn<int>("waitMs");
    QTest::newRow("short times") << 100 << 600 << 4000;
    // A killed peer sends no close: by default it is found out within seconds (twice the
    // bound waited for), not after a minute.
    QTest::newRow("defaults") << 0 << 0 << 2 * 10000;
}

void tst_RtmfpSession::silentPeerTimesOut()
{
    QFETCH(int, keepaliveMs);
    QFETCH(int, idleTimeoutMs);
    QFETCH(int, waitMs);
    Endpoint::Config c = fastConfig();
    if (keepaliveMs > 0) {
        c.session.keepaliveMs = keepaliveMs;
        c.session.idleTimeoutMs = idleTimeoutMs;
    }
    Rig rig(c, c);
    UdpRelay relay(rig.server.localPort(), 5);
    QVERIFY(rig.open(relay.port()));
    QSignalSpy clientEnd(rig.clientSession, &Session::ended);
    QSignalSpy serverEnd(rig.serverSession, &Session::ended);
    relay.blackhole = true;
    QVERIFY(waitFor([&] { return clientEnd.size() == 1 && serverEnd.size() == 1; }, waitMs));
    QCOMPARE(clientEnd.first().first().value<Session::End>(), Session::End::TimedOut);
    QCOMPARE(serverEnd.first().first().value<Session::End>(), Session::End::TimedOut);
    QVERIFY(waitFor([&] { return rig.server.sessionCount() == 0 && rig.client.sessionCount() == 0; }, 10000));
}

void tst_RtmfpSession::closeReachesThePeer_data()
{
    QTest::addColumn<double>("loss");
    QTest::newRow("direct") << 0.0;
    QTest::newRow("20% loss") << 0.2;
}

void tst_RtmfpSession::closeReachesThePeer()
{
    QFETCH(double, loss);
    Rig rig;
    UdpRelay relay(rig.server.localPort(), 6);
    QVERIFY(rig.open(relay.port(), 20000));
    relay.loss = loss;
    const quint64 f = rig.clientSession->openFlow("f");
    rig.clientSession->send(f, "last words");
    QVERIFY(waitFor([&] { return !rig.atServer.isEmpty(); }, 10000));
    QSignalSpy clientEnd(rig.clientSession, &Session::ended);
    QSignalSpy serverEnd(rig.serverSession, &Session::ended);
    rig.clientSession->close();
    QVERIFY(!rig.clientSession->send(f, "too late"));
    // Repeated every five seconds until answered: through loss it may take a few.
    QVERIFY(waitFor([&] { return clientEnd.size() == 1 && serverEnd.size() == 1; }, loss > 0 ? 40000 : 10000));
    QCOMPARE(serverEnd.first().first().value<Session::End>(), Session::End::ClosedByPeer);
    QCOMPARE(clientEnd.first().first().value<Session::End>(), Session::End::Closed);
    QCOMPARE(rig.atServer.size(), 1);
    QCOMPARE(rig.atServer.first().data, QByteArray("last words"));
}

// The close request goes until answered, a peer that closed answers each repeat while it
// lingers, a close never answered ends on its own schedule (not the idle time-out), and two
// sides closing at once each answer the other.
void tst_RtmfpSession::closeSchedule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("repeats"); // close requests sent while the path is so
    QTest::addColumn<int>("closeTimeoutMs");
    QTest::addColumn<bool>("bothClose");
    QTest::addColumn<int>("clientEnd");
    QTest::addColumn<int>("serverEnd"); // -1: it never hears the close
    // Five seconds of lost answers: the peer still answers, lingering longer than that.
    QTest::newRow("answers lost: repeated, answered while the peer lingers")
        << "answers lost" << 50 << 8000 << false << int(Session::End::Closed) << int(Session::End::ClosedByPeer);
    QTest::newRow("never answered: given up after its time")
        << "blackhole" << 4 << 1500 << false << int(Session::End::Closed) << -1;
    QTest::newRow("both close at once")
        << "clear" << 0 << 3000 << true << int(Session::End::Closed) << int(Session::End::Closed);
}

void tst_RtmfpSession::closeSchedule()
{
    QFETCH(QString, path);
    QFETCH(int, repeats);
    QFETCH(int, closeTimeoutMs);
    QFETCH(bool, bothClose);
    QFETCH(int, clientEnd);
    QFETCH(int, serverEnd);
    Endpoint::Config c = fastConfig();
    c.session.closeRepeatMs = 100;
    c.session.closeTimeoutMs = closeTimeoutMs;
    c.session.keepaliveMs = 100;
    c.session.idleTimeoutMs = 600; // shorter than the close: it does not end it
    Rig rig(c, c);
    UdpRelay relay(rig.server.localPort(), 9);
    QVERIFY(rig.open(relay.port()));
    QSignalSpy clientEnded(rig.clientSession, &Session::ended);
    QSignalSpy serverEnded(rig.serverSession, &Session::ended);
    if (path == u"blackhole")
        relay.blackhole = true;
    if (path == u"answers lost")
        relay.drop = [](const QByteArray &, bool toServer) { return !toServer; };
    const int before = relay.toServerCount;
    const int answersBefore = relay.toClientCount;
    rig.clientSession->close();
    if (bothClose)
        rig.serverSession->close();
    QVERIFY(waitFor([&] { return relay.toServerCount - before > repeats; }, 10000));
    if (path == u"answers lost") // each repeat answered, the last ones seconds after the first
        QVERIFY2(relay.toClientCount - answersBefore >= repeats, qPrintable(QString::number(relay.toClientCount - answersBefore)));
    relay.drop = nullptr;
    QVERIFY(waitFor([&] { return !clientEnded.isEmpty() && (serverEnd < 0 || !serverEnded.isEmpty()); }, 10000));
    pause(100);
    QCOMPARE(clientEnded.size(), 1);
    QCOMPARE(int(clientEnded.first().first().value<Session::End>()), clientEnd);
    if (serverEnd >= 0) {
        QCOMPARE(serverEnded.size(), 1);
        QCOMPARE(int(serverEnded.first().first().value<Session::End>()), serverEnd);
    } else {
        QCOMPARE(serverEnded.size(), 1); // it timed out, never having heard the close
        QCOMPARE(serverEnded.first().first().value<Session::End>(), Session::End::TimedOut);
    }
}

// An endpoint that goes while in session tells the peer (an unasked close acknowledgement), so
// the peer ends it now, not at its idle time-out.
void tst_RtmfpSession::endpointGoneClosesAbruptly()
{
    Endpoint server(fastConfig());
    QVERIFY(server.bind());
    server.listen();
    Session *accepted = nullptr;
    QObject::connect(&server, &Endpoint::sessionAccepted, &server, [&](Session *s) { accepted = s; });
    auto client = std::make_unique<Endpoint>(fastConfig());
    QVERIFY(client->bind());
    Session *s = client->connectTo(QHostAddress::LocalHost, server.localPort(), uriDiscriminator(QStringLiteral("rtmfp://h/a")));
    QVERIFY(waitFor([&] { return s->state() == Session::State::Open && accepted; }, 8000));
    QSignalSpy ended(accepted, &Session::ended);
    client.reset();
    QVERIFY(waitFor([&] { return !ended.isEmpty(); }, 20000));
    QCOMPARE(ended.first().first().value<Session::End>(), Session::End::ClosedByPeer);
}

// Round trips from the peer's echo of our timestamps: also on the side that only acknowledges
// (it has no data of its own to time), and without the time the peer held our timestamp
// before its answer went.
void tst_RtmfpSession::roundTripFromTheEcho_data()
{
    QTest::addColumn<int>("holdMs"); // 0: a one-way stream through a path that delays
    QTest::newRow("the receiver of a stream") << 0;
    QTest::newRow("answers held back by the peer") << 1000;
}

void tst_RtmfpSession::roundTripFromTheEcho()
{
    QFETCH(int, holdMs);
    Rig rig;
    UdpRelay relay(rig.server.localPort(), 12);
    QVERIFY(rig.open(relay.port()));
    const quint64 f = rig.clientSession->openFlow("up");
    if (holdMs == 0) {
        relay.reorder = 1; // every datagram held 1 to 30 ms
        for (int i = 0; i < 20; ++i)
            QVERIFY(rig.clientSession->send(f, pattern(3000, i)));
        QVERIFY(waitFor([&] { return rig.atServer.size() == 20; }, 10000));
        QVERIFY(waitFor([&] { return rig.clientSession->unacknowledgedBytes() == 0; }, 5000));
        QVERIFY(rig.serverSession->roundTripFromEcho());
        QVERIFY2(rig.serverSession->smoothedRoundTripMs() > 0, qPrintable(QString::number(rig.serverSession->smoothedRoundTripMs())));
        return;
    }
    // Each question answered a second after it came: what the client measures is the path, not
    // the second.
    const quint64 back = rig.serverSession->openFlow("down");
    int answered = 0;
    QObject::connect(rig.clientSession, &Session::messageReceived, rig.clientSession, [&] { ++answered; });
    QObject::connect(rig.serverSession, &Session::messageReceived, rig.serverSession, [&] {
        QTimer::singleShot(holdMs, rig.serverSession, [&] { rig.serverSession->send(back, "answer"); });
    });
    for (int round = 0; round < 4; ++round) {
        QVERIFY(rig.clientSession->send(f, "question"));
        QVERIFY(waitFor([&] { return answered == round + 1; }, 5000));
    }
    QVERIFY(rig.clientSession->roundTripFromEcho());
    QVERIFY2(rig.clientSession->smoothedRoundTripMs() < 150, qPrintable(QString::number(rig.clientSession->smoothedRoundTripMs())));
}

// A fragment lost on the way is found out from the peer's acknowledgements of what was sent
// after it, with the retransmission time-out too long to ever fire. The peer acknowledges a
// burst at a time, so after one message (a sparse flow, a frame now and then) or one burst
// only one packet reports the hole: time, not the count of three, finds it.
void tst_RtmfpSession::lostFragmentFoundWithoutTimeout_data()
{
    QTest::addColumn<int>("following");
    QTest::newRow("one message after it") << 1;
    QTest::newRow("a burst of ten after it") << 10;
}

void tst_RtmfpSession::lostFragmentFoundWithoutTimeout()
{
    QFETCH(int, following);
    Endpoint::Config c = fastConfig();
    c.session.minRetransmitMs = c.session.maxRetransmitMs = 60000;
    Rig rig(c, c);
    UdpRelay relay(rig.server.localPort(), 13);
    QVERIFY(rig.open(relay.port()));
    Session *s = rig.clientSession;
    const quint64 f = s->openFlow("sparse");
    QList<QByteArray> sent{pattern(500, 0)};
    QVERIFY(s->send(f, sent.last()));
    QVERIFY(waitFor([&] { return s->unacknowledgedBytes() == 0; }, 5000));
    // The next datagram to the server is lost.
    bool armed = true;
    relay.drop = [&](const QByteArray &, bool toServer) { return toServer && std::exchange(armed, false); };
    sent.append(pattern(500, 1));
    QVERIFY(s->send(f, sent.last()));
    QVERIFY(waitFor([&] { return !armed; }, 5000));
    for (int i = 0; i < following; ++i) {
        sent.append(pattern(500, 2 + i));
        QVERIFY(s->send(f, sent.last()));
    }
    QVERIFY2(waitFor([&] { return rig.atServer.size() == sent.size(); }, 10000),
             qPrintable(QString::number(rig.atServer.size())));
    QCOMPARE(ofFlow(rig.atServer, f), sent);
    QVERIFY(waitFor([&] { return s->unacknowledgedBytes() == 0; }, 5000));
    QCOMPARE(s->lossEvents(), 1);
}

void tst_RtmfpSession::halfOpenSessionsAreBoundedAndTimeOut()
{
    Endpoint::Config serverConfig = fastConfig();
    serverConfig.maxHalfOpen = 3;
    serverConfig.halfOpenTimeoutMs = 3000;
    Endpoint server(serverConfig);
    QVERIFY(server.bind());
    server.listen();
    int accepted = 0;
    connect(&server, &Endpoint::sessionAccepted, this, [&] { ++accepted; });
    UdpRelay relay(server.localPort(), 8);
    // Only start-up datagrams reach the server: the initiators never confirm their keys.
    relay.drop = [](const QByteArray &d, bool toServer) { return toServer && datagramSessionId(d).value_or(0) != 0; };
    std::vector<std::unique_ptr<Endpoint>> clients;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<Endpoint>(fastConfig()));
        clients.back()->bind();
    }
    // One at a time through the relay, which answers the last sender.
    for (auto &c : clients) {
        Session *s = c->connectTo(QHostAddress::LocalHost, relay.port(), uriDiscriminator(QStringLiteral("rtmfp://h/a")));
        (void)waitFor([&] { return s->state() == Session::State::Open; }, 400);
    }
    QCOMPARE(server.halfOpenCount(), 3);
    QCOMPARE(server.sessionCount(), 3);
    clients.clear();
    QVERIFY(waitFor([&] { return server.sessionCount() == 0; }, 6000));
    QCOMPARE(accepted, 0);
    // Room again for a session that completes.
    Endpoint client(fastConfig());
    QVERIFY(client.bind());
    Session *s = client.connectTo(QHostAddress::LocalHost, server.localPort(), uriDiscriminator(QStringLiteral("rtmfp://h/a")));
    QVERIFY(waitFor([&] { return accepted == 1 && s->state() == Session::State::Open; }, 5000));
    QCOMPARE(server.halfOpenCount(), 0);
}

void tst_RtmfpSession::unreachablePeerFails()
{
    Endpoint::Config c = fastConfig();
    c.connectTimeoutMs = 700;
    Endpoint client(c);
    QVERIFY(client.bind());
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    Session *s = client.connectTo(QHostAddress::LocalHost, silent.localPort(), uriDiscriminator(QStringLiteral("rtmfp://h/a")));
    QSignalSpy end(s, &Session::ended);
    QVERIFY(end.wait(3000));
    QCOMPARE(end.first().first().value<Session::End>(), Session::End::Failed);
    QVERIFY(silent.hasPendingDatagrams()); // it did try
}

void tst_RtmfpSession::rejectedFlowIsClosedBySender_data()
{
    QTest::addColumn<bool>("serverRefuses");
    QTest::addColumn<int>("takenFirst"); // messages the receiver takes before it refuses the flow
    QTest::addColumn<double>("loss");
    QTest::newRow("server refuses at once") << true << 0 << 0.0;
    QTest::newRow("client refuses at once") << false << 0 << 0.0;
    QTest::newRow("server refuses after three") << true << 3 << 0.0;
    QTest::newRow("client refuses after three, 20% loss") << false << 3 << 0.2;
}

void tst_RtmfpSession::rejectedFlowIsClosedBySender()
{
    QFETCH(bool, serverRefuses);
    QFETCH(int, takenFirst);
    QFETCH(double, loss);
    Rig rig;
    UdpRelay relay(rig.server.localPort(), 11);
    relay.loss = loss;
    QVERIFY(rig.open(relay.port(), 20000));
    Session *sender = serverRefuses ? rig.clientSession : rig.serverSession;
    Session *receiver = serverRefuses ? rig.serverSession : rig.clientSession;
    const QList<Received> &got = serverRefuses ? rig.atServer : rig.atClient;
    int taken = 0;
    QObject::connect(receiver, &Session::messageReceived, receiver, [&](quint64 flow, const QByteArray &metadata) {
        if (metadata == "stray" && ++taken > takenFirst)
            receiver->rejectFlow(flow, 7);
    });
    QSignalSpy refused(sender, &Session::flowRejected);

    const quint64 stray = sender->openFlow("stray");
    const quint64 good = sender->openFlow("good");
    QList<QByteArray> strayMessages, goodMessages;
    for (int i = 0; i < 20; ++i) {
        strayMessages.append(pattern(500 + i, i));
        goodMessages.append(pattern(300 + i, 100 + i));
        QVERIFY(sender->send(stray, strayMessages.last()));
        QVERIFY(sender->send(good, goodMessages.last()));
    }
    QVERIFY(waitFor([&] { return refused.size() == 1; }, 20000));
    QCOMPARE(refused.first().at(0).toULongLong(), stray);
    QCOMPARE(refused.first().at(1).toULongLong(), quint64(7));
    // The sender closed it: nothing more goes on it, and once its end is acknowledged it is gone
    // with nothing left to resend.
    QVERIFY(!sender->send(stray, "late"));
    QVERIFY(waitFor([&] { return !sender->hasSendFlow(stray) && sender->unacknowledgedBytes() == 0; }, 20000));
    QVERIFY(sender->hasSendFlow(good));
    QVERIFY(sender->send(good, "after"));
    goodMessages.append("after");
    QVERIFY(waitFor([&] { return ofFlow(got, good).size() == goodMessages.size(); }, 20000));
    pause(100);
    // The receiver had the refused flow's first messages, up to the one it refused it on, and no more.
    QCOMPARE(ofFlow(got, stray), strayMessages.mid(0, takenFirst + 1));
    QCOMPARE(ofFlow(got, good), goodMessages);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(sender->state(), Session::State::Open);
}

void tst_RtmfpSession::staleMessagesAreAbandoned_data()
{
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("letThrough"); // datagrams passed once the outage began
    QTest::newRow("whole messages, client sends") << false << 300 << 0;
    QTest::newRow("whole messages, server sends") << true << 300 << 0;
    QTest::newRow("fragmented, its start through") << false << 5000 << 1;
    QTest::newRow("fragmented, server sends, its start through") << true << 5000 << 1;
}

void tst_RtmfpSession::staleMessagesAreAbandoned()
{
    QFETCH(bool, fromServer);
    QFETCH(int, size);
    QFETCH(int, letThrough);
    Rig rig;
    UdpRelay relay(rig.server.localPort(), 5);
    QVERIFY(rig.open(relay.port()));
    Session *sender = fromServer ? rig.serverSession : rig.clientSession;
    const QList<Received> &got = fromServer ? rig.atClient : rig.atServer;
    const quint64 f = sender->openFlow("media");
    QVERIFY(sender->send(f, pattern(size, 1), 300));
    QVERIFY(waitFor([&] { return got.size() == 1; }, 5000));
    QVERIFY(waitFor([&] { return sender->unacknowledgedBytes() == 0; }, 5000));

    // An outage longer than the next messages' lifetime, the first datagrams of it let through.
    int passed = 0;
    bool outage = true;
    relay.drop = [&](const QByteArray &, bool toServer) {
        if (!outage)
            return false;
        if (toServer != fromServer && passed < letThrough) {
            ++passed;
            return false;
        }
        return true;
    };
    QVERIFY(sender->send(f, pattern(size, 2), 300));
    QVERIFY(sender->send(f, pattern(size, 3), 300));
    QVERIFY(waitFor([&] { return sender->abandonedMessages() == 2; }, 3000));
    outage = false;
    QVERIFY(sender->send(f, pattern(size, 4)));
    QVERIFY(waitFor([&] { return got.size() >= 2; }, 10000));
    QVERIFY(waitFor([&] { return sender->unacknowledgedBytes() == 0; }, 10000));
    pause(100);
    // What was given up on is skipped whole, never half of it handed over.
    QCOMPARE(ofFlow(got, f), (QList<QByteArray>{pattern(size, 1), pattern(size, 4)}));
}

// A message given up on between two reliable ones, the first of them lost until after the
// marker that moves past the gap is in: that marker carried a forward sequence number short of
// the first, and once the first is in every fragment is acknowledged. The one after the gap
// must still be handed over, not held behind the gap for good.
void tst_RtmfpSession::gapGivenUpOnIsSkippedOnceAllIsAcknowledged_data()
{
    QTest::addColumn<bool>("fromServer");
    QTest::newRow("client sends") << false;
    QTest::newRow("server sends") << true;
}

void tst_RtmfpSession::gapGivenUpOnIsSkippedOnceAllIsAcknowledged()
{
    QFETCH(bool, fromServer);
    Rig rig;
    UdpRelay relay(rig.server.localPort(), 5);
    QVERIFY(rig.open(relay.port()));
    Session *sender = fromServer ? rig.serverSession : rig.clientSession;
    const QList<Received> &got = fromServer ? rig.atClient : rig.atServer;
    const quint64 f = sender->openFlow("stream");
    // The sender's large datagrams are lost (the first message, the stale one and their
    // resends); the small ones (the last message, the marker) go through.
    bool outage = true;
    relay.drop = [&](const QByteArray &d, bool toServer) {
        return outage && toServer != fromServer && d.size() > 200;
    };
    const QByteArray first = pattern(700, 1), last = pattern(40, 3);
    QVERIFY(sender->send(f, first));
    QVERIFY(sender->send(f, pattern(300, 2), 150));
    QVERIFY(sender->send(f, last));
    QVERIFY(waitFor([&] { return sender->abandonedMessages() == 1; }, 3000));
    outage = false;
    QVERIFY2(waitFor([&] { return got.size() == 2; }, 10000), qPrintable(QString::number(got.size())));
    QCOMPARE(ofFlow(got, f), (QList<QByteArray>{first, last}));
    QVERIFY(waitFor([&] { return sender->unacknowledgedBytes() == 0; }, 5000));
}

void tst_RtmfpSession::congestionWindowIsCutOnLoss_data()
{
    QTest::addColumn<double>("loss");
    QTest::addColumn<double>("reorder");
    QTest::newRow("5% loss, reordered") << 0.05 << 0.2;
    QTest::newRow("20% loss, reordered") << 0.20 << 0.3;
}

void tst_RtmfpSession::congestionWindowIsCutOnLoss()
{
    QFETCH(double, loss);
    QFETCH(double, reorder);
    Endpoint::Config config = fastConfig();
    config.session.minRetransmitMs = 20;
    Rig rig(config, config);
    UdpRelay relay(rig.server.localPort(), 3);
    QVERIFY(rig.open(relay.port(), 20000));
    Session *s = rig.clientSession;
    const qsizetype initial = s->congestionWindow();
    const quint64 f = s->openFlow("bulk");
    QList<QByteArray> sent;
    auto sendSome = [&](int n, int salt) {
        for (int i = 0; i < n; ++i) {
            sent.append(pattern(20000, salt + i));
            QVERIFY(s->send(f, sent.last()));
        }
    };
    // Without loss the window opens up with what is acknowledged.
    sendSome(10, 0);
    QVERIFY(waitFor([&] { return rig.atServer.size() == sent.size(); }, 20000));
    QVERIFY(waitFor([&] { return s->unacknowledgedBytes() == 0; }, 5000));
    const qsizetype opened = s->congestionWindow();
    QVERIFY2(opened > initial, qPrintable(QStringLiteral("%1 after, %2 before").arg(opened).arg(initial)));
    const int lossesBefore = s->lossEvents(); // a busy machine may time one out even so

    // With loss it is cut, and everything still arrives whole and in order.
    relay.loss = loss;
    relay.reorder = reorder;
    qsizetype smallest = opened;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] { smallest = qMin(smallest, s->congestionWindow()); });
    sample.start(1);
    sendSome(20, 100);
    QVERIFY2(waitFor([&] { return rig.atServer.size() == sent.size(); }, 60000),
             qPrintable(QStringLiteral("%1 of %2").arg(rig.atServer.size()).arg(sent.size())));
    sample.stop();
    QCOMPARE(ofFlow(rig.atServer, f), sent);
    QVERIFY(s->lossEvents() > lossesBefore);
    QVERIFY2(smallest < opened, qPrintable(QStringLiteral("smallest %1, opened %2").arg(smallest).arg(opened)));

    // Every datagram held back up to 30 ms: the measured round trips, and so the time-out, grow.
    relay.loss = 0;
    relay.reorder = 1;
    sendSome(5, 200);
    QVERIFY(waitFor([&] { return rig.atServer.size() == sent.size(); }, 20000));
    QCOMPARE(ofFlow(rig.atServer, f), sent);
    QVERIFY2(s->retransmitTimeoutMs() > 20, qPrintable(QString::number(s->retransmitTimeoutMs())));
}

void tst_RtmfpSession::burstIsAcknowledged_data()
{
    QTest::addColumn<int>("datagrams");
    QTest::addColumn<int>("acknowledgements");
    // One acknowledgement for a burst, not one a datagram.
    QTest::newRow("ten") << 10 << 1;
    // More than one bulk read takes: every sixteen datagrams and at the end of the burst.
    QTest::newRow("forty") << 40 << 3;
}

void tst_RtmfpSession::burstIsAcknowledged()
{
    QFETCH(int, datagrams);
    QFETCH(int, acknowledgements);
    Endpoint::Config wide = fastConfig();
    wide.session.initialWindow = 64 * 1200; // the whole burst goes before any acknowledgement
    // Nothing is lost, so nothing is sent again: on a slow machine a resend after the usual 60 ms
    // would bring an acknowledgement of its own.
    wide.session.minRetransmitMs = wide.session.maxRetransmitMs = 60000;
    Rig rig(fastConfig(), wide);
    UdpRelay relay(rig.server.localPort(), 5);
    QVERIFY(rig.open(relay.port()));
    Session *s = rig.clientSession;
    const quint64 f = s->openFlow("burst");
    // The open's own exchanges are through before the count starts; two datagrams' worth, so its
    // acknowledgement does not wait.
    const QByteArray first = pattern(1500, 99);
    QVERIFY(s->send(f, first));
    QVERIFY(waitFor([&] { return s->unacknowledgedBytes() == 0; }, 5000));
    // Datagrams of one fragment each, reaching the server back to back.
    relay.holdToServer = true;
    QList<QByteArray> sent;
    for (int i = 0; i < datagrams; ++i) {
        sent.append(pattern(1000, i));
        QVERIFY(s->send(f, sent.last()));
    }
    const int before = relay.toClientCount;
    relay.release();
    QVERIFY(waitFor([&] { return s->unacknowledgedBytes() == 0; }, 5000));
    QCOMPARE(ofFlow(rig.atServer, f), QList<QByteArray>{first} + sent);
    QCOMPARE(relay.toClientCount - before, acknowledgements);
}

void tst_RtmfpSession::loneDatagramAcknowledgementWaits_data()
{
    QTest::addColumn<int>("ackDelayMs");
    QTest::addColumn<bool>("together"); // one burst, or the second once the server had the first
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("loseFirst");
    QTest::addColumn<int>("resendMs"); // the sender's time-out: no resend stands in for an acknowledgement
    QTest::addColumn<int>("acknowledgements");
    // Nothing follows: the delay's own timer acknowledges it.
    QTest::newRow("lone, by the timer") << 100 << false << 1 << false << 60000 << 1;
    // Kept waiting, it is acknowledged with the next one.
    QTest::newRow("second later") << 60000 << false << 2 << false << 60000 << 1;
    // Two of one burst never wait.
    QTest::newRow("two together") << 60000 << true << 2 << false << 60000 << 1;
    // A hole is reported at once, and so is the resend that fills it.
    QTest::newRow("hole and its fill") << 60000 << true << 2 << true << 1000 << 2;
}

void tst_RtmfpSession::loneDatagramAcknowledgementWaits()
{
    QFETCH(int, ackDelayMs);
    QFETCH(bool, together);
    QFETCH(int, messages);
    QFETCH(bool, loseFirst);
    QFETCH(int, resendMs);
    QFETCH(int, acknowledgements);
    Endpoint::Config server = fastConfig(), client = fastConfig();
    server.session.ackDelayMs = ackDelayMs;
    client.session.minRetransmitMs = client.session.maxRetransmitMs = resendMs;
    Rig rig(server, client);
    UdpRelay relay(rig.server.localPort(), 6);
    QVERIFY(rig.open(relay.port()));
    Session *s = rig.clientSession;
    const quint64 f = s->openFlow("acks");
    // The open's own exchanges are through before the count starts; two datagrams' worth, so
    // its acknowledgement does not wait.
    QVERIFY(s->send(f, pattern(1500, 0)));
    QVERIFY(waitFor([&] { return s->unacknowledgedBytes() == 0; }, 5000));
    const int before = relay.toClientCount;
    bool lost = !loseFirst;
    relay.drop = [&](const QByteArray &, bool toServer) { return toServer && !std::exchange(lost, true); };
    relay.holdToServer = together;
    QList<QByteArray> sent;
    for (int i = 1; i <= messages; ++i) {
        sent.append(pattern(500, i));
        QVERIFY(s->send(f, sent.last()));
        if (!together && i < messages)
            QVERIFY(waitFor([&] { return ofFlow(rig.atServer, f).size() == 1 + i; }, 5000));
    }
    relay.release();
    // Well before a waiting acknowledgement's time where none should wait.
    QVERIFY(waitFor([&] { return s->unacknowledgedBytes() == 0; }, qMin(ackDelayMs / 2, 20000) + 5000));
    QCOMPARE(ofFlow(rig.atServer, f).mid(1), sent);
    QCOMPARE(relay.toClientCount - before, acknowledgements);
}

void tst_RtmfpSession::bindRefusesPortInUse()
{
    // Bound exclusively, as QUdpSocket binds by default: a second socket cannot take the port.
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::LocalHost, 0));
    Endpoint e(fastConfig());
    QVERIFY(!e.bind(QHostAddress::LocalHost, taken.localPort()));
    QVERIFY(e.bind(QHostAddress::LocalHost, 0));
    QVERIFY(e.localPort() != 0 && e.localPort() != taken.localPort());
    QVERIFY(!e.bind(QHostAddress::LocalHost, 0)); // bound once only
    Endpoint other(fastConfig());
    QVERIFY(!other.bind(QHostAddress::LocalHost, e.localPort()));
}

void tst_RtmfpSession::sessionOverEitherAddressFamily_data()
{
    QTest::addColumn<QHostAddress>("serverBind");
    QTest::addColumn<QHostAddress>("clientBind");
    QTest::addColumn<QHostAddress>("target");
    const QHostAddress v4(QHostAddress::LocalHost), v6(QHostAddress::LocalHostIPv6), any(QHostAddress::Any);
    QTest::newRow("ipv4") << v4 << v4 << v4;
    QTest::newRow("dual-stack server, ipv4 client") << any << v4 << v4;
    QTest::newRow("ipv4 server, dual-stack client") << v4 << any << v4;
    QTest::newRow("ipv6") << v6 << v6 << v6;
    QTest::newRow("dual-stack both, over ipv6") << any << any << v6;
}

void tst_RtmfpSession::sessionOverEitherAddressFamily()
{
    QFETCH(QHostAddress, serverBind);
    QFETCH(QHostAddress, clientBind);
    QFETCH(QHostAddress, target);
    Endpoint server(fastConfig()), client(fastConfig());
    if (!server.bind(serverBind) || !client.bind(clientBind))
        QSKIP("no socket of that family here");
    server.listen();
    Session *accepted = nullptr;
    QList<QByteArray> atServer, atClient;
    QObject::connect(&server, &Endpoint::sessionAccepted, &server, [&](Session *s) {
        accepted = s;
        QObject::connect(s, &Session::messageReceived, s,
                         [&](quint64, const QByteArray &, const QByteArray &d) { atServer.append(d); });
    });
    Session *s = client.connectTo(target, server.localPort(), uriDiscriminator(QStringLiteral("rtmfp://host/app")));
    QObject::connect(s, &Session::messageReceived, s,
                     [&](quint64, const QByteArray &, const QByteArray &d) { atClient.append(d); });
    QVERIFY(waitFor([&] { return s->state() == Session::State::Open && accepted; }, 8000));
    // Bursts of many datagrams each way, so the bulk reads and writes carry them.
    const QList<QByteArray> up = messageSet({50000, 3, 20000}, 1), down = messageSet({40000, 7}, 2);
    const quint64 f = s->openFlow("up");
    for (const QByteArray &m : up)
        QVERIFY(s->send(f, m));
    const quint64 back = accepted->openFlow("down");
    for (const QByteArray &m : down)
        QVERIFY(accepted->send(back, m));
    QVERIFY(waitFor([&] { return atServer.size() >= up.size() && atClient.size() >= down.size(); }, 10000));
    QCOMPARE(atServer, up);
    QCOMPARE(atClient, down);
}

// A packet carrying time-critical data is marked TC, resends and every fragment of a long
// message included; packets without any (the receiver's acknowledgements, other data) are not.
void tst_RtmfpSession::timeCriticalDataMarksItsPackets_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("timeCritical");
    QTest::addColumn<double>("loss");
    QTest::newRow("a small frame, time-critical") << 300 << true << 0.0;
    QTest::newRow("a picture of many fragments, time-critical") << 9000 << true << 0.0;
    QTest::newRow("a picture of many fragments, time-critical, 20% loss") << 9000 << true << 0.2;
    QTest::newRow("a picture of many fragments, reliable data") << 9000 << false << 0.0;
}

void tst_RtmfpSession::timeCriticalDataMarksItsPackets()
{
    QFETCH(int, size);
    QFETCH(bool, timeCritical);
    QFETCH(double, loss);
    Rig rig;
    UdpRelay relay(rig.server.localPort(), 7);
    QVERIFY(rig.open(relay.port()));
    relay.loss = loss;
    const quint64 f = rig.clientSession->openFlow("media");
    const quint64 plain = rig.clientSession->openFlow("data");
    const QByteArray frame = pattern(size, 3);
    QVERIFY(rig.clientSession->send(f, frame, 0, timeCritical));
    QVERIFY(waitFor([&] { return rig.atServer.size() == 1; }, 20000));
    QCOMPARE(rig.atServer[0].data, frame);
    // One fragment to a packet: every one that arrived was marked, or none was.
    const int fragments = (size + 1023) / 1024;
    const int marked = rig.serverSession->timeCriticalPacketsReceived();
    if (timeCritical)
        QVERIFY2(marked >= fragments, qPrintable(QStringLiteral("%1 of %2").arg(marked).arg(fragments)));
    else
        QCOMPARE(marked, 0);
    // Reliable data afterwards goes unmarked, and acknowledgements never are.
    relay.loss = 0;
    QVERIFY(waitFor([&] { return rig.clientSession->unacknowledgedBytes() == 0; }, 20000));
    const int before = rig.serverSession->timeCriticalPacketsReceived();
    QVERIFY(rig.clientSession->send(plain, pattern(3000, 4)));
    QVERIFY(waitFor([&] { return rig.atServer.size() == 2; }, 20000));
    QVERIFY(waitFor([&] { return rig.clientSession->unacknowledgedBytes() == 0; }, 20000));
    QCOMPARE(rig.serverSession->timeCriticalPacketsReceived(), before);
    QCOMPARE(rig.clientSession->timeCriticalPacketsReceived(), 0);
}

// An endpoint receiving time-critical data from one peer marks its packets to every other
// peer TCR while that lasts (800 ms past the last), so they yield the path to it; the sender of
// the time-critical data is not told its own.
void tst_RtmfpSession::otherPeersToldWhileTimeCriticalArrives_data()
{
    QTest::addColumn<bool>("timeCritical");
    QTest::newRow("the other peer sends time-critical media") << true;
    QTest::newRow("the other peer sends reliable data") << false;
}

void tst_RtmfpSession::otherPeersToldWhileTimeCriticalArrives()
{
    QFETCH(bool, timeCritical);
    TwoClients peers;
    QVERIFY(peers.open());
    const quint64 media = peers.fromA->openFlow("media");
    const quint64 fromB = peers.fromB->openFlow("data");
    // A's frames, then B's message: the server's acknowledgement of it follows at once.
    for (int i = 0; i < 3; ++i)
        QVERIFY(peers.fromA->send(media, pattern(2000, i), 0, timeCritical));
    QVERIFY(waitFor([&] { return peers.deliveredAtServer == 3; }, 8000));
    QVERIFY(peers.fromB->send(fromB, pattern(500, 9)));
    QVERIFY(waitFor([&] { return peers.deliveredAtServer == 4 && peers.fromB->unacknowledgedBytes() == 0; }, 8000));
    const int told = peers.fromB->timeCriticalReversePacketsReceived();
    QCOMPARE(told > 0, timeCritical);
    QCOMPARE(peers.fromB->yieldsToTimeCritical(), timeCritical);
    QCOMPARE(peers.fromA->timeCriticalReversePacketsReceived(), 0);

    // Once A has sent none for longer than the window, B's packets are no longer marked.
    pause(1200);
    QVERIFY(!peers.fromB->yieldsToTimeCritical());
    QVERIFY(peers.fromB->send(fromB, pattern(500, 10)));
    QVERIFY(waitFor([&] { return peers.deliveredAtServer == 5 && peers.fromB->unacknowledgedBytes() == 0; }, 8000));
    QCOMPARE(peers.fromB->timeCriticalReversePacketsReceived(), told);
    QCOMPARE(peers.fromA->timeCriticalReversePacketsReceived(), 0);
}

// While the peer signals time-critical traffic from elsewhere (TCR), a sender that sends it no
// time-critical data of its own opens its window as after slow start only: about a segment a
// window's worth acknowledged, where slow start adds what each acknowledgement covers.
void tst_RtmfpSession::windowYieldsToTimeCriticalTraffic_data()
{
    QTest::addColumn<bool>("otherTimeCritical");
    QTest::addColumn<bool>("ownTimeCritical");
    QTest::addColumn<bool>("yields");
    QTest::newRow("another peer's media arriving: yields") << true << false << true;
    QTest::newRow("another peer's reliable data arriving: slow start") << false << false << false;
    QTest::newRow("another peer's media, ours time-critical too: slow start") << true << true << false;
}

void tst_RtmfpSession::windowYieldsToTimeCriticalTraffic()
{
    QFETCH(bool, otherTimeCritical);
    QFETCH(bool, ownTimeCritical);
    QFETCH(bool, yields);
    TwoClients peers;
    QVERIFY(peers.open());
    const quint64 media = peers.fromA->openFlow("media");
    QTimer stream;
    int frames = 0;
    QObject::connect(&stream, &QTimer::timeout, [&] {
        peers.fromA->send(media, pattern(600, frames++), 0, otherTimeCritical);
    });
    stream.start(40);
    QVERIFY(waitFor([&] { return peers.deliveredAtServer > 0; }, 8000));

    Session *s = peers.fromB;
    const qsizetype initial = s->congestionWindow();
    const quint64 bulk = s->openFlow("bulk");
    constexpr int kMessages = 10, kSize = 20000;
    bool yielded = false;
    for (int i = 0; i < kMessages; ++i)
        QVERIFY(s->send(bulk, pattern(kSize, 50 + i), 0, ownTimeCritical));
    QVERIFY(waitFor([&] {
        yielded |= s->yieldsToTimeCritical();
        return s->unacknowledgedBytes() == 0;
    }, 20000));
    stream.stop();
    QCOMPARE(yielded, yields);
    // About a segment (1200 bytes) a window's worth: the bound with the window never above
    // where it started.
    const qsizetype grown = s->congestionWindow() - initial;
    const qsizetype avoidance = qsizetype(1200) * kMessages * kSize / initial;
    const QString figures = QStringLiteral("grew %1, avoidance at most %2").arg(grown).arg(avoidance);
    if (yields)
        QVERIFY2(grown <= avoidance, qPrintable(figures));
    else
        QVERIFY2(grown > avoidance, qPrintable(figures));
}

QTEST_GUILESS_MAIN(tst_RtmfpSession)
#include "tst_rtmfpsession.moc"
