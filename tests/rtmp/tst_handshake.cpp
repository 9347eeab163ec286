#include "rtmp/Handshake.h"

#include <QTest>

using namespace rtmp;

namespace {

struct Outcome
{
    Handshake::Status client;
    Handshake::Status server;
    QByteArray clientLeftover;
    QByteArray serverLeftover;
};

// Runs a client and a server against each other in memory, optionally letting a filter
// change what the server sends back.
Outcome run(Handshake &client, Handshake &server, int step,
            const std::function<void(QByteArray &)> &tamper = {})
{
    QByteArray toServer = client.start();
    QByteArray toClient;
    QByteArray serverIn, clientIn;
    for (int round = 0; round < 8; ++round) {
        // Deliver in pieces of `step` bytes to exercise partial input.
        while (!toServer.isEmpty()) {
            serverIn += toServer.left(step);
            toServer.remove(0, step);
            QByteArray out;
            server.feed(serverIn, out);
            toClient += out;
        }
        if (tamper && !toClient.isEmpty()) {
            tamper(toClient);
        }
        while (!toClient.isEmpty()) {
            clientIn += toClient.left(step);
            toClient.remove(0, step);
            QByteArray out;
            client.feed(clientIn, out);
            toServer += out;
        }
        if (client.status() != Handshake::Status::InProgress &&
            server.status() != Handshake::Status::InProgress)
            break;
    }
    return {client.status(), server.status(), clientIn, serverIn};
}

} // namespace

class TestHandshake : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pairs_data();
    void pairs();
    void chunkDataAfterHandshakeStaysInInput();
    void tamperedServerResponseIsNoticed();
    void badVersionByte_data();
    void badVersionByte();
    void signatureLayouts();
};

void TestHandshake::pairs_data()
{
    QTest::addColumn<bool>("clientDigest");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("expectDigest");

    QTest::newRow("plain, whole packets") << false << 4000 << false;
    QTest::newRow("plain, byte by byte") << false << 1 << false;
    QTest::newRow("digest, whole packets") << true << 4000 << true;
    QTest::newRow("digest, odd pieces") << true << 333 << true;
}

void TestHandshake::pairs()
{
    QFETCH(bool, clientDigest);
    QFETCH(int, step);
    QFETCH(bool, expectDigest);

    Handshake client(Handshake::Role::Client, clientDigest);
    Handshake server(Handshake::Role::Server);
    const Outcome o = run(client, server, step);
    QCOMPARE(o.client, Handshake::Status::Done);
    QCOMPARE(o.server, Handshake::Status::Done);
    QCOMPARE(server.peerUsedDigest(), expectDigest);
    QCOMPARE(client.peerUsedDigest(), expectDigest);
    QVERIFY(client.responseVerified());
    QVERIFY(o.clientLeftover.isEmpty());
    QVERIFY(o.serverLeftover.isEmpty());
}

void TestHandshake::chunkDataAfterHandshakeStaysInInput()
{
    Handshake client(Handshake::Role::Client);
    Handshake server(Handshake::Role::Server);
    QByteArray serverIn = client.start();
    QByteArray s;
    server.feed(serverIn, s);
    s += "CHUNKS"; // the server starts talking right after S2
    QByteArray c2;
    QCOMPARE(client.feed(s, c2), Handshake::Status::Done);
    QCOMPARE(s, QByteArray("CHUNKS"));
    c2 += "MORE";
    QCOMPARE(server.feed(c2, s), Handshake::Status::Done);
    QCOMPARE(c2, QByteArray("MORE"));
}

void TestHandshake::tamperedServerResponseIsNoticed()
{
    Handshake client(Handshake::Role::Client);
    Handshake server(Handshake::Role::Server);
    bool done = false;
    run(client, server, 4000, [&done](QByteArray &b) {
        if (!done && b.size() >= 1 + 2 * Handshake::PacketSize) {
            b[1 + Handshake::PacketSize + 1500] = char(b[1 + Handshake::PacketSize + 1500] ^ 0x55);
            done = true;
        }
    });
    QCOMPARE(client.status(), Handshake::Status::Done);
    QVERIFY(client.peerUsedDigest());
    QVERIFY(!client.responseVerified());
}

void TestHandshake::badVersionByte_data()
{
    QTest::addColumn<bool>("serverSide");
    QTest::addColumn<char>("version");
    QTest::newRow("server gets encrypted request") << true << char(6);
    QTest::newRow("server gets text") << true << 'G';
    QTest::newRow("client gets garbage") << false << char(0x48);
}

void TestHandshake::badVersionByte()
{
    QFETCH(bool, serverSide);
    QFETCH(char, version);
    Handshake h(serverSide ? Handshake::Role::Server : Handshake::Role::Client);
    QByteArray in(1 + 2 * Handshake::PacketSize, 'x');
    in[0] = version;
    QByteArray out;
    if (!serverSide)
        h.start();
    QCOMPARE(h.feed(in, out), Handshake::Status::Failed);
    QVERIFY(!h.errorString().isEmpty());
}

void TestHandshake::signatureLayouts()
{
    // A signed client packet is found with the player key, not with the server key, and a
    // random packet carries no signature.
    Handshake client(Handshake::Role::Client, true);
    const QByteArray c1 = client.start().mid(1);
    QVERIFY(Handshake::findDigest(c1, false) >= 12);
    QCOMPARE(Handshake::findDigest(c1, true), -1);
    QCOMPARE(Handshake::findDigest(QByteArray(Handshake::PacketSize, '\x01'), false), -1);
    QCOMPARE(Handshake::findDigest(QByteArray(10, '\x01'), false), -1);
}

QTEST_GUILESS_MAIN(TestHandshake)
#include "tst_handshake.moc"
