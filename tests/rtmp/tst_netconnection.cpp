// Our client against our server, over plain RTMP and over the HTTP tunnel.
#include "ClosedPort.h"
#include "NginxRtmp.h"
#include "peers/TestApplication.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/MessageSession.h"
#include "rtmp/NetConnection.h"
#include "rtmp/Server.h"

#include <QSignalSpy>
#include <QTest>

using namespace rtmp;

namespace {

AmfValue record(const QString &user)
{
    return AmfValue::object({{QStringLiteral("sessionSn"), QStringLiteral("S42")},
                             {QStringLiteral("userSn"), QString()},
                             {QStringLiteral("userType"), AmfValue::integer(2)},
                             {QStringLiteral("userName"), user},
                             {QStringLiteral("liveDelay"), false},
                             {QStringLiteral("rating"), AmfValue::number(4.5)},
                             {QStringLiteral("protocol"), QStringLiteral("rtmp")}});
}

QString code(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<AmfValue>()["code"].toString();
}

} // namespace

class TestNetConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void connectAndCall_data();
    void connectAndCall();
    void serverCallsReachOnlyAllowedNames_data();
    void serverCallsReachOnlyAllowedNames();
    void rejectionCarriesApplicationObject_data();
    void rejectionCarriesApplicationObject();
    void unknownApplicationIsRejected();
    void pendingConnectAcceptedLater();
    void nothingPassesBeforeAccept();
    void callWithoutAnswerFailsOnClose_data();
    void callWithoutAnswerFailsOnClose();
    void serverClosing_data();
    void serverClosing();
    void relayFormRoutesByInnerAddress();
    void failuresAtConnect_data();
    void failuresAtConnect();
    void callOnClosedConnection();
    void serverCallMayDeleteTheConnection();
    void connectWithoutAnswerTimesOut();
    void reconnectAndReplace();

private:
    QString url(const QString &protocol, const QString &path) const;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<TestApplication> m_app;
    ClosedPort m_refusing;
};

void TestNetConnection::init()
{
    m_server = std::make_unique<Server>();
    m_app = std::make_unique<TestApplication>();
    QVERIFY(m_server->listenRtmp());
    QVERIFY(m_server->listenRtmpt());
    m_server->addApplication(QStringLiteral("lesson"), m_app.get());
}

void TestNetConnection::cleanup()
{
    m_server.reset();
    m_app.reset();
}

QString TestNetConnection::url(const QString &protocol, const QString &path) const
{
    const quint16 port = protocol == u"rtmpt" ? m_server->rtmptPort() : m_server->rtmpPort();
    return QStringLiteral("%1://127.0.0.1:%2/%3").arg(protocol).arg(port).arg(path);
}

static void addProtocols()
{
    QTest::addColumn<QString>("protocol");
    QTest::newRow("rtmp") << "rtmp";
    QTest::newRow("rtmpt") << "rtmpt";
}

void TestNetConnection::connectAndCall_data()
{
    addProtocols();
}

void TestNetConnection::connectAndCall()
{
    QFETCH(QString, protocol);
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(url(protocol, QStringLiteral("lesson/room7_S42")), {record(QStringLiteral("Amy~123"))});
    QCOMPARE(status.size(), 0); // never synchronously
    QVERIFY(status.wait(5000));
    const AmfValue info = status.at(0).at(0).value<AmfValue>();
    QCOMPARE(info["code"].toString(), QStringLiteral("NetConnection.Connect.Success"));
    QCOMPARE(info["data"]["version"].toString(), ServerConnection::serverVersion());
    QCOMPARE(nc.objectEncoding(), 3);
    QVERIFY(nc.handshakeUsedDigest());

    // The record arrives whole: member order, integer against double, Boolean.
    QCOMPARE(m_app->lastConnectArgs.size(), 1);
    QCOMPARE(m_app->lastConnectArgs.at(0), record(QStringLiteral("Amy~123")));
    QVERIFY(m_app->lastConnectArgs.at(0)["userType"].isInteger());
    QCOMPARE(m_app->lastAppName, QStringLiteral("lesson"));
    QCOMPARE(m_app->lastInstance, QStringLiteral("room7_S42"));
    QCOMPARE(m_app->lastConnectObject["tcUrl"].toString(), url(protocol, QStringLiteral("lesson/room7_S42")));

    // Calls with answers, in order, with complex values both ways.
    const AmfValue nested = AmfValue::object(
        {{QStringLiteral("pages"), AmfValue::strictArray({AmfValue::integer(1), QStringLiteral("two")})},
         {QStringLiteral("when"), AmfValue::date(1700000000000.0)}});
    QList<CallResult> results;
    nc.call(QStringLiteral("echo"), [&](const CallResult &r) { results.append(r); }, {nested});
    nc.call(QStringLiteral("add"), [&](const CallResult &r) { results.append(r); },
            {AmfValue::integer(2), AmfValue::number(3.5)});
    nc.call(QStringLiteral("noSuchMethod"), [&](const CallResult &r) { results.append(r); });
    nc.call(QStringLiteral("note"), nullptr, {QStringLiteral("no answer wanted")});
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 3, 5000);
    QVERIFY(results[0].ok);
    QCOMPARE(results[0].value, nested);
    QVERIFY(results[1].ok);
    QCOMPARE(results[1].value.toDouble(), 5.5);
    QVERIFY(!results[2].ok);
    QCOMPARE(results[2].errorCode(), QStringLiteral("NetConnection.Call.Failed"));
    QTRY_COMPARE(m_app->calls.size(), 4);
    QCOMPARE(m_app->calls[3].name, QStringLiteral("note"));
    QVERIFY(!m_app->calls[3].expectsAnswer);
    QVERIFY(m_app->calls[0].expectsAnswer);
    QCOMPARE(nc.pendingCallCount(), 0);

    // Byte counters agree with the other end once the line is quiet.
    ServerConnection *sc = m_app->last;
    QVERIFY(sc);
    QTRY_COMPARE(sc->bytesIn(), nc.bytesOut());
    QTRY_COMPARE(nc.bytesIn(), sc->bytesOut());
    QVERIFY(nc.bytesIn() > 3073);

    nc.close();
    QTRY_COMPARE(status.size(), 2);
    QCOMPARE(code(status, 1), QStringLiteral("NetConnection.Connect.Closed"));
    QTRY_COMPARE(m_app->disconnects, 1);
}

void TestNetConnection::serverCallsReachOnlyAllowedNames_data()
{
    addProtocols();
}

void TestNetConnection::serverCallsReachOnlyAllowedNames()
{
    QFETCH(QString, protocol);
    ClientCallTable table;
    QList<QList<AmfValue>> setNameCalls;
    int pings = 0;
    table.add(QStringLiteral("pingFromSvr"), 0, [&](const QList<AmfValue> &) {
        ++pings;
        return AmfValue(true);
    });
    table.add(QStringLiteral("setName"), {ClientCallTable::Arg::String}, [&](const QList<AmfValue> &args) {
        setNameCalls.append(args);
        return AmfValue();
    });
    table.add(QStringLiteral("close"), ClientCallTable::AnyCount,
              [](const QList<AmfValue> &) { return AmfValue(); });

    NetConnection nc;
    nc.setClient(&table);
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(url(protocol, QStringLiteral("lesson")), {record(QStringLiteral("Bo"))});
    QVERIFY(status.wait(5000));
    QCOMPARE(code(status, 0), QStringLiteral("NetConnection.Connect.Success"));
    ServerConnection *sc = m_app->last;
    QVERIFY(sc);

    struct Case
    {
        QString name;
        QList<AmfValue> args;
        bool ok;
    };
    const QList<Case> cases = {
        {QStringLiteral("pingFromSvr"), {}, true},
        {QStringLiteral("setName"), {QStringLiteral("Cy")}, true},
        {QStringLiteral("setName"), {AmfValue::integer(5)}, false},                     // wrong kind
        {QStringLiteral("setName"), {QStringLiteral("a"), QStringLiteral("b")}, false}, // count
        {QStringLiteral("deleteEverything"), {}, false},                                // not in the table
        {QStringLiteral("toString"), {}, false},
        {QStringLiteral("close"), {AmfValue::integer(1), QStringLiteral("x")}, true},
    };
    QList<CallResult> answers;
    for (const Case &c : cases)
        sc->call(
            c.name, [&](const CallResult &r) { answers.append(r); }, c.args);
    // And one the server wants no answer to.
    sc->call(QStringLiteral("pingFromSvr"), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), cases.size(), 5000);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        QVERIFY2(answers[i].ok == cases[i].ok, qPrintable(cases[i].name));
        if (!cases[i].ok)
            QCOMPARE(answers[i].errorCode(), QStringLiteral("NetConnection.Call.Failed"));
    }
    QCOMPARE(answers[0].value, AmfValue(true));
    QTRY_COMPARE(pings, 2);
    QCOMPARE(setNameCalls.size(), 1);
    QCOMPARE(setNameCalls[0].at(0).toString(), QStringLiteral("Cy"));
    // Dropped calls do not disturb the connection.
    QVERIFY(nc.isConnected());
    QCOMPARE(status.size(), 1);
}

void TestNetConnection::rejectionCarriesApplicationObject_data()
{
    addProtocols();
}

void TestNetConnection::rejectionCarriesApplicationObject()
{
    QFETCH(QString, protocol);
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(url(protocol, QStringLiteral("lesson/r")), {record(QStringLiteral("reject"))});
    QVERIFY(status.wait(5000));
    const AmfValue info = status.at(0).at(0).value<AmfValue>();
    QCOMPARE(info["code"].toString(), QStringLiteral("NetConnection.Connect.Rejected"));
    QCOMPARE(info["level"].toString(), QStringLiteral("error"));
    QCOMPARE(info["description"].toString(), QStringLiteral("Room is full"));
    QCOMPARE(info["application"]["msg"].toString(), QStringLiteral("3 room is full"));
    QVERIFY(!nc.isConnected());
    // No Closed after a rejection: the connection never stood.
    QTest::qWait(300);
    QCOMPARE(status.size(), 1);
    QCOMPARE(m_app->disconnects, 0);
    QTRY_COMPARE(m_server->connections().size(), 0);
}

void TestNetConnection::unknownApplicationIsRejected()
{
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(url(QStringLiteral("rtmp"), QStringLiteral("nothere/x")));
    QVERIFY(status.wait(5000));
    const AmfValue info = status.at(0).at(0).value<AmfValue>();
    QCOMPARE(info["code"].toString(), QStringLiteral("NetConnection.Connect.Rejected"));
    QVERIFY(info["application"].isUndefined());
    QCOMPARE(m_app->connects, 0);
}

void TestNetConnection::pendingConnectAcceptedLater()
{
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(url(QStringLiteral("rtmp"), QStringLiteral("lesson")), {record(QStringLiteral("later"))});
    QVERIFY(status.wait(5000));
    QCOMPARE(code(status, 0), QStringLiteral("NetConnection.Connect.Success"));
}

void TestNetConnection::nothingPassesBeforeAccept()
{
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(url(QStringLiteral("rtmp"), QStringLiteral("lesson")), {record(QStringLiteral("later"))});
    // Right behind the connect, while the application still decides: a call, a command for a
    // stream service and a data message. None may reach the application or its services.
    QVERIFY(nc.session());
    connect(nc.session(), &MessageSession::established, &nc, [&nc] {
        nc.sendCommand(0, QStringLiteral("echo"), 7, {AmfValue::null(), QStringLiteral("early")});
        nc.sendCommand(1, QStringLiteral("publish"), 0, {AmfValue::null(), QStringLiteral("cam")});
        RtmpMessage data;
        data.type = MessageType::DataAmf0;
        data.streamId = 1;
        data.payload = QByteArray::fromHex("020003616263");
        nc.sendMessage(data);
    });
    QVERIFY(status.wait(5000));
    QCOMPARE(code(status, 0), QStringLiteral("NetConnection.Connect.Success"));
    QTest::qWait(100);
    QVERIFY(m_app->calls.isEmpty());
    QVERIFY2(m_app->service.names.isEmpty(), qPrintable(m_app->service.names.join(u',')));
    // After the accept the same kinds of traffic pass.
    nc.call(QStringLiteral("note"), nullptr);
    QTRY_COMPARE(m_app->calls.size(), 1);
    QCOMPARE(m_app->service.names, QStringList{QStringLiteral("note")});
}

void TestNetConnection::callWithoutAnswerFailsOnClose_data()
{
    addProtocols();
}

void TestNetConnection::callWithoutAnswerFailsOnClose()
{
    QFETCH(QString, protocol);
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(url(protocol, QStringLiteral("lesson")), {record(QStringLiteral("Di"))});
    QVERIFY(status.wait(5000));
    int calls = 0;
    CallResult got;
    nc.call(QStringLiteral("silent"), [&](const CallResult &r) {
        ++calls;
        got = r;
    });
    QTRY_COMPARE(m_app->heldReplies.size(), 1);
    QTest::qWait(200);
    QCOMPARE(calls, 0);
    QCOMPARE(nc.pendingCallCount(), 1);
    nc.close();
    QCOMPARE(calls, 1);
    QVERIFY(!got.ok);
    QVERIFY(!got.error.isEmpty());
    QCOMPARE(nc.pendingCallCount(), 0);
    // A late answer after the close goes nowhere.
    m_app->heldReplies[0].result(QStringLiteral("too late"));
    QTest::qWait(100);
    QCOMPARE(calls, 1);
}

void TestNetConnection::serverClosing_data()
{
    addProtocols();
}

void TestNetConnection::serverClosing()
{
    QFETCH(QString, protocol);
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(url(protocol, QStringLiteral("lesson")), {record(QStringLiteral("Ed"))});
    QVERIFY(status.wait(5000));
    QCOMPARE(code(status, 0), QStringLiteral("NetConnection.Connect.Success"));
    nc.call(QStringLiteral("hangUp"), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 2, 5000);
    QCOMPARE(code(status, 1), QStringLiteral("NetConnection.Connect.Closed"));
    QVERIFY(!nc.isConnected());
    QTRY_COMPARE(m_app->disconnects, 1);
}

void TestNetConnection::relayFormRoutesByInnerAddress()
{
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    const QString address = QStringLiteral("rtmp://127.0.0.1:%1/?rtmp://media.internal/lesson/room9_S1")
                                .arg(m_server->rtmpPort());
    nc.connect(address, {record(QStringLiteral("Flo"))});
    QVERIFY(status.wait(5000));
    QCOMPARE(code(status, 0), QStringLiteral("NetConnection.Connect.Success"));
    QCOMPARE(m_app->lastAppName, QStringLiteral("lesson"));
    QCOMPARE(m_app->lastInstance, QStringLiteral("room9_S1"));
    QCOMPARE(m_app->lastConnectObject["tcUrl"].toString(), address);
    QCOMPARE(m_app->lastConnectObject["app"].toString(),
             QStringLiteral("?rtmp://media.internal/lesson/room9_S1"));
}

void TestNetConnection::failuresAtConnect_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("bad address") << "rtmp://127.0.0.1:notaport/lesson";
    // Bound and never listened on for the whole run: every connection there is refused.
    const quint16 free = m_refusing.port();
    QVERIFY(free != 0);
    QTest::newRow("nothing listening") << QStringLiteral("rtmp://127.0.0.1:%1/lesson").arg(free);
    QTest::newRow("tunnel, nothing listening") << QStringLiteral("rtmpt://127.0.0.1:%1/lesson").arg(free);
}

void TestNetConnection::failuresAtConnect()
{
    QFETCH(QString, address);
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(address);
    QCOMPARE(status.size(), 0);
    QVERIFY(status.wait(5000));
    const AmfValue info = status.at(0).at(0).value<AmfValue>();
    QCOMPARE(info["code"].toString(), QStringLiteral("NetConnection.Connect.Failed"));
    QCOMPARE(info["level"].toString(), QStringLiteral("error"));
    QVERIFY(!info["description"].toString().isEmpty());
    QTest::qWait(100);
    QCOMPARE(status.size(), 1);
}

void TestNetConnection::callOnClosedConnection()
{
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    bool failed = false;
    nc.call(QStringLiteral("echo"), [&](const CallResult &r) { failed = !r.ok; });
    QVERIFY(failed);
    QVERIFY(status.wait(1000));
    QCOMPARE(code(status, 0), QStringLiteral("NetConnection.Call.Failed"));
}

void TestNetConnection::serverCallMayDeleteTheConnection()
{
    // The server asks the client to leave, and the client drops its connection object right
    // inside the handler.
    auto *nc = new NetConnection;
    QPointer<NetConnection> guard(nc);
    ClientCallTable table;
    table.add(QStringLiteral("kick"), 0, [&](const QList<AmfValue> &) {
        delete nc;
        return AmfValue(true);
    });
    nc->setClient(&table);
    QSignalSpy status(nc, &NetConnection::netStatus);
    nc->connect(url(QStringLiteral("rtmp"), QStringLiteral("lesson")), {record(QStringLiteral("Hal"))});
    QVERIFY(status.wait(5000));
    QVERIFY(m_app->last);
    bool failed = false;
    m_app->last->call(QStringLiteral("kick"), [&](const CallResult &r) { failed = !r.ok; });
    QTRY_VERIFY(!guard);
    QTRY_VERIFY(failed); // the answer never came: the client went away
    QTRY_COMPARE(m_app->disconnects, 1);
}

void TestNetConnection::connectWithoutAnswerTimesOut()
{
    NetConnection nc;
    nc.setConnectTimeout(300);
    QSignalSpy status(&nc, &NetConnection::netStatus);
    nc.connect(url(QStringLiteral("rtmpt"), QStringLiteral("lesson")), {record(QStringLiteral("never"))});
    QVERIFY(status.wait(5000));
    QCOMPARE(code(status, 0), QStringLiteral("NetConnection.Connect.Failed"));
    QTRY_COMPARE(m_server->connections().size(), 0);
    QTest::qWait(100);
    QCOMPARE(status.size(), 1);
}

void TestNetConnection::reconnectAndReplace()
{
    NetConnection nc;
    QSignalSpy status(&nc, &NetConnection::netStatus);
    // A second connect while the first is under way replaces it: only its outcome counts.
    nc.connect(QStringLiteral("rtmp://127.0.0.1:%1/lesson").arg(m_refusing.port()));
    nc.connect(url(QStringLiteral("rtmp"), QStringLiteral("lesson")), {record(QStringLiteral("Gus"))});
    QVERIFY(status.wait(5000));
    QTest::qWait(200);
    QCOMPARE(status.size(), 1);
    QCOMPARE(code(status, 0), QStringLiteral("NetConnection.Connect.Success"));
    // Closed, then the same object connects again over the tunnel.
    nc.close();
    QTRY_COMPARE(status.size(), 2);
    QCOMPARE(code(status, 1), QStringLiteral("NetConnection.Connect.Closed"));
    nc.connect(url(QStringLiteral("rtmpt"), QStringLiteral("lesson")), {record(QStringLiteral("Gus"))});
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 3, 5000);
    QCOMPARE(code(status, 2), QStringLiteral("NetConnection.Connect.Success"));
    bool answered = false;
    nc.call(QStringLiteral("echo"), [&](const CallResult &r) { answered = r.ok; }, {AmfValue::integer(1)});
    QTRY_VERIFY(answered);
    QTRY_COMPARE(m_app->connects, 2);
}

QTEST_GUILESS_MAIN(TestNetConnection)
#include "tst_netconnection.moc"
