// The HTTP tunnel on its own: what the server end answers to well- and ill-formed requests,
// and how the client end takes broken answers.
#include "rtmp/RtmptClientTransport.h"
#include "rtmp/RtmptServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace rtmp;

namespace {

// Sends one raw request and returns the raw answer (status line first).
QByteArray exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 3000))
        return {};
    s.write(request);
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            answer += s.readAll();
            const qsizetype end = answer.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            const qsizetype lenAt = answer.toLower().indexOf("content-length:");
            if (lenAt < 0 || lenAt > end)
                return true;
            const qsizetype lenEnd = answer.indexOf("\r\n", lenAt);
            const int len = answer.mid(lenAt + 15, lenEnd - lenAt - 15).trimmed().toInt();
            return answer.size() >= end + 4 + len;
        },
        3000);
    return answer;
}

QByteArray post(const QByteArray &path, const QByteArray &body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-fcs\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray bodyOf(const QByteArray &answer)
{
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

} // namespace

class TestRtmpt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serverAnswers_data();
    void serverAnswers();
    void sessionLifecycle();
    void quietSessionTimesOut();
    void clientTakesBrokenAnswers_data();
    void clientTakesBrokenAnswers();
};

void TestRtmpt::serverAnswers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");

    QTest::newRow("ident") << post("/fcs/ident2", QByteArray(1, '\0')) << QByteArray("404");
    QTest::newRow("open") << post("/open/1", QByteArray(1, '\0')) << QByteArray("200");
    QTest::newRow("GET") << QByteArray("GET /open/1 HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("400");
    QTest::newRow("not HTTP") << QByteArray("HELLO\r\n\r\n") << QByteArray("400");
    QTest::newRow("unknown command") << post("/steal/1/1", "x") << QByteArray("404");
    QTest::newRow("send to unknown session") << post("/send/999-abc/1", "x") << QByteArray("404");
    QTest::newRow("idle without sequence") << post("/idle/999-abc", "x") << QByteArray("404");
    QTest::newRow("oversized body") << QByteArray(
                                           "POST /send/1/1 HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n")
                                    << QByteArray("413");
    QTest::newRow("negative length") << QByteArray("POST /send/1/1 HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
                                     << QByteArray("400");
    QTest::newRow("chunked body")
        << QByteArray("POST /send/1/1 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n")
        << QByteArray("400");
    QTest::newRow("endless header") << QByteArray("POST /open/1 HTTP/1.1\r\nX: ") + QByteArray(20000, 'a')
                                    << QByteArray("400");
}

void TestRtmpt::serverAnswers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    RtmptServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray answer = exchange(server.port(), request);
    QVERIFY2(answer.startsWith(QByteArray("HTTP/1.1 " + status)), answer.left(100).constData());
}

void TestRtmpt::sessionLifecycle()
{
    RtmptServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QPointer<RtmptServerTransport> transport;
    connect(&server, &RtmptServer::sessionOpened, this, [&](RtmptServerTransport *t) { transport = t; });

    const QByteArray id = bodyOf(exchange(server.port(), post("/open/1", QByteArray(1, '\0')))).trimmed();
    QVERIFY(!id.isEmpty());
    QVERIFY(transport);
    std::unique_ptr<RtmptServerTransport> owner(transport.data());
    QSignalSpy received(transport.data(), &Transport::dataReceived);
    QSignalSpy closed(transport.data(), &Transport::closed);

    // Posted bytes come out of the transport; written bytes go back after the interval byte.
    transport->write("hello");
    QByteArray a = exchange(server.port(), post("/send/" + id + "/1", "ping"));
    QVERIFY(a.startsWith("HTTP/1.1 200"));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("ping"));
    QCOMPARE(bodyOf(a).mid(1), QByteArray("hello"));
    // Quiet polls get only the interval byte, growing toward the slowest rate.
    const QByteArray idle1 = bodyOf(exchange(server.port(), post("/idle/" + id + "/2", QByteArray(1, '\0'))));
    const QByteArray idle2 = bodyOf(exchange(server.port(), post("/idle/" + id + "/3", QByteArray(1, '\0'))));
    QCOMPARE(idle1.size(), 1);
    QVERIFY(uchar(idle2.at(0)) > uchar(idle1.at(0)));

    QVERIFY(
        exchange(server.port(), post("/close/" + id + "/4", QByteArray(1, '\0'))).startsWith("HTTP/1.1 200"));
    QCOMPARE(closed.size(), 1);
    QVERIFY(closed.at(0).at(0).toString().isEmpty());
    QVERIFY(
        exchange(server.port(), post("/idle/" + id + "/5", QByteArray(1, '\0'))).startsWith("HTTP/1.1 404"));
}

void TestRtmpt::quietSessionTimesOut()
{
    RtmptServer server;
    server.setSessionTimeout(100);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QPointer<RtmptServerTransport> transport;
    connect(&server, &RtmptServer::sessionOpened, this, [&](RtmptServerTransport *t) { transport = t; });
    exchange(server.port(), post("/open/1", QByteArray(1, '\0')));
    QVERIFY(transport);
    std::unique_ptr<RtmptServerTransport> owner(transport.data());
    QSignalSpy closed(transport.data(), &Transport::closed);
    QVERIFY(closed.wait(5000));
    QVERIFY(closed.at(0).at(0).toString().contains(QStringLiteral("timed out")));
}

void TestRtmpt::clientTakesBrokenAnswers_data()
{
    QTest::addColumn<QByteArray>("openAnswer");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-x\r\n\r\n") << "not HTTP";
    QTest::newRow("no length") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n12\n")
                               << "no length";
    QTest::newRow("huge length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n")
                                 << "too long";
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                             << "transfer encoding";
    QTest::newRow("open refused") << QByteArray("HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n")
                                  << "refused";
    QTest::newRow("session id with a path in it")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n../../x\n") << "refused";
    QTest::newRow("endless header") << QByteArray("HTTP/1.1 200 OK\r\nX: ") + QByteArray(40000, 'a')
                                    << "oversized";
}

void TestRtmpt::clientTakesBrokenAnswers()
{
    QFETCH(QByteArray, openAnswer);
    QFETCH(QString, errorPart);
    // A fake server: 404 for the ident request, then the broken answer to the open request.
    QTcpServer fake;
    QVERIFY(fake.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    QList<QTcpSocket *> sockets;
    connect(&fake, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *s = fake.nextPendingConnection();
        sockets.append(s);
        connect(s, &QTcpSocket::readyRead, this, [&, s] {
            const QByteArray req = s->readAll();
            if (!req.contains("\r\n\r\n"))
                return;
            ++requests;
            s->write(requests == 1 ? QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
                                   : openAnswer);
        });
    });
    RtmptClientTransport client;
    QSignalSpy closed(&client, &Transport::closed);
    QSignalSpy connected(&client, &Transport::connected);
    client.connectToHost(QStringLiteral("127.0.0.1"), fake.serverPort());
    QVERIFY(closed.wait(5000));
    QVERIFY2(closed.at(0).at(0).toString().contains(errorPart), qPrintable(closed.at(0).at(0).toString()));
    QCOMPARE(connected.size(), 0);
    QCOMPARE(requests, 2);
}

QTEST_GUILESS_MAIN(TestRtmpt)
#include "tst_rtmpt.moc"
