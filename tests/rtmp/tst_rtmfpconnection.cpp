// Our client against our server over RTMFP on 127.0.0.1: the connect and its answer, calls
// both ways, shared objects, a stream published and played, close; directly and through a
// relay that loses and reorders datagrams; and a peer that never answers.
#include "../rtmfp/UdpRelay.h"
#include "tst_stream_peers.h"

#include "rtmfp/Endpoint.h"
#include "rtmfp/Startup.h"
#include "rtmp/Amf0.h"
#include "rtmp/ClientCallTable.h"
#include "rtmp/RtmfpClientLink.h"
#include "rtmp/RtmfpLink.h"
#include "rtmp/SharedObject.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <memory>

using namespace peers;
using rtmp::AmfValue;
using rtmp::CallResult;
using rtmp::FlvTag;
using rtmp::NetConnection;
using rtmp::NetStream;

Q_DECLARE_METATYPE(rtmp::FlvTag)

namespace {
QList<FlvTag> sampleMedia()
{
    QList<FlvTag> out{{FlvTag::Video, 0, QByteArray("\x17\x00\x00\x00\x00avcC", 9)},
                      {FlvTag::Audio, 0, QByteArray("\xaf\x00\x12\x10", 4)}};
    quint32 a = 0;
    for (quint32 t = 0; t < 1200; t += 40) {
        for (; a <= t; a += 23)
            out.append({FlvTag::Audio, a, QByteArray("\xaf\x01") + QByteArray::number(a)});
        // Frames of a few kilobytes: each one spans several fragments.
        const QByteArray body = QByteArray::number(t).repeated(t % 400 == 0 ? 1500 : 300);
        out.append({FlvTag::Video, t, QByteArray(t % 400 == 0 ? "\x17\x01" : "\x27\x01") + body});
    }
    return out;
}

// The test application with a few calls of its own.
class LessonApp : public TestApp
{
public:
    QList<AmfValue> lastConnectArgs;
    QPointer<rtmp::ServerConnection> last;
    int disconnects = 0;
    rtmp::ConnectDecision onConnect(rtmp::ServerConnection *c, const QList<AmfValue> &args) override
    {
        last = c;
        lastConnectArgs = args;
        return rtmp::ConnectDecision::accept();
    }
    void onCall(rtmp::ServerConnection *c, const QString &name, const QList<AmfValue> &args,
                rtmp::CallReply reply) override
    {
        if (name == u"echo")
            reply.result(args.value(0));
        else
            TestApp::onCall(c, name, args, reply);
    }
    void onDisconnect(rtmp::ServerConnection *) override { ++disconnects; }
};

struct Rig
{
    LessonApp app;
    rtmp::Server server;
    QTemporaryDir records;
    std::vector<std::unique_ptr<UdpRelay>> relays;
    double loss = 0;
    explicit Rig(double pathLoss = 0) : loss(pathLoss) {}
    bool start()
    {
        app.streams.setRecordDirectory(records.path());
        server.addApplication(QStringLiteral("kavant"), &app);
        return server.listenRtmfp(QHostAddress::LocalHost, 0);
    }
    // Each client its own path: straight to the server, or through a relay of its own.
    QString url(const QString &app = QStringLiteral("kavant/room1"))
    {
        quint16 port = server.rtmfpPort();
        if (loss > 0) {
            relays.push_back(std::make_unique<UdpRelay>(port, quint32(relays.size() + 7)));
            relays.back()->loss = loss;
            relays.back()->reorder = 0.1;
            port = relays.back()->port();
        }
        return QStringLiteral("rtmfp://127.0.0.1:%1/%2").arg(port).arg(app);
    }
};

// What a player got of what was sent, in the order sent: media given up on after their
// lifetime are missing, nothing comes twice or out of turn.
bool inOrderPartOf(const QList<FlvTag> &got, const QList<FlvTag> &sent)
{
    qsizetype at = 0;
    for (const FlvTag &t : got) {
        while (at < sent.size() && !(sent[at] == t))
            ++at;
        if (at == sent.size())
            return false;
        ++at;
    }
    return true;
}

QString firstCode(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.first().at(0).value<AmfValue>()[u"code"].toString();
}

// Straight to the server, and through a relay that loses and reorders.
void addLossRows(double lossy)
{
    QTest::addColumn<double>("loss");
    QTest::newRow("direct") << 0.0;
    QTest::newRow(qPrintable(QStringLiteral("%1% loss").arg(qRound(lossy * 100)))) << lossy;
}

// The player plays the name, then the publisher publishes it: true once both have started and
// the player was told of the publish.
bool playThenPublish(NetStream &player, QSignalSpy &playStatus, NetStream &publisher,
                     const QString &name = QStringLiteral("Ann~3"))
{
    player.play(name, -1);
    if (!waitForStatus(playStatus, QStringLiteral("NetStream.Play.Start"), 15000))
        return false;
    QSignalSpy pubStatus(&publisher, &NetStream::netStatus);
    publisher.publish(name);
    return waitForStatus(pubStatus, QStringLiteral("NetStream.Publish.Start"), 15000)
           && waitForStatus(playStatus, QStringLiteral("NetStream.Play.PublishNotify"), 15000);
}

// A player made by hand on this thread over a session of its own: connect, createStream and
// play, so what its session received from our server can be looked at here.
struct HandMadePlayer
{
    rtmfp::Endpoint endpoint;
    rtmfp::Session *session = nullptr;
    quint64 control = 0;
    bool playing = false; // NetStream.Play.Start came
    int media = 0;

    static QByteArray command(const QList<AmfValue> &values, quint32 stream)
    {
        rtmp::RtmpMessage m;
        m.type = rtmp::MessageType::CommandAmf0;
        m.streamId = stream;
        m.payload = rtmp::encodeCommandPayload(values, false);
        return rtmp::RtmfpLink::encodeMessage(m);
    }
    void play(quint16 port, const QString &name)
    {
        endpoint.bind(QHostAddress::LocalHost, 0);
        const QString url = QStringLiteral("rtmfp://127.0.0.1:%1/kavant/room1").arg(port);
        session = endpoint.connectTo(QHostAddress::LocalHost, port, rtmfp::uriDiscriminator(url));
        QObject::connect(session, &rtmfp::Session::opened, session, [this, url] {
            control = session->openFlow(rtmp::RtmfpLink::flowMetadata(0));
            session->send(control, command({AmfValue(QStringLiteral("connect")), AmfValue::number(1),
                                            AmfValue::object({{"app", "kavant/room1"}, {"tcUrl", url},
                                                              {"objectEncoding", 0.0}})},
                                           0));
        });
        QObject::connect(session, &rtmfp::Session::messageReceived, session,
                         [this, name](quint64 flowId, const QByteArray &metadata, const QByteArray &bytes) {
                             quint32 stream = 0;
                             rtmp::RtmpMessage m;
                             if (!rtmp::RtmfpLink::streamOfMetadata(metadata, &stream)
                                 || !rtmp::RtmfpLink::decodeMessage(bytes, stream, &m))
                                 return;
                             if (m.isMedia()) {
                                 ++media;
                                 return;
                             }
                             if (!m.isCommand())
                                 return;
                             const QList<AmfValue> v = rtmp::decodeCommandPayload(m.payload, false).values;
                             const QString what = v.value(0).toString();
                             if (what == u"_result" && v.value(1).toDouble() == 1) {
                                 session->send(control, command({AmfValue(QStringLiteral("createStream")),
                                                                 AmfValue::number(2), AmfValue()},
                                                                0));
                             } else if (what == u"_result" && v.value(1).toDouble() == 2) {
                                 const quint32 id = quint32(v.value(3).toDouble());
                                 const quint64 f = session->openFlow(rtmp::RtmfpLink::flowMetadata(id), flowId);
                                 session->send(f, command({AmfValue(QStringLiteral("play")), AmfValue::number(0),
                                                           AmfValue(), AmfValue(name)},
                                                          id));
                             } else if (what == u"onStatus"
                                        && v.value(3)[u"code"].toString() == u"NetStream.Play.Start") {
                                 playing = true;
                             }
                         });
    }
};

void addPaths()
{
    QTest::addColumn<double>("loss");
    QTest::addColumn<int>("encoding");
    QTest::newRow("direct, amf3") << 0.0 << 3;
    QTest::newRow("direct, amf0") << 0.0 << 0;
    QTest::newRow("5% loss, amf3") << 0.05 << 3;
    QTest::newRow("20% loss, amf0") << 0.20 << 0;
}
} // namespace

class TestRtmfpConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<FlvTag>(); }

    void messagesKeepTheirShape_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<quint32>("stream");
        QTest::addColumn<quint32>("timestamp");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("command on stream 0") << 20 << 0u << 0u << QByteArray("\x02\x00\x04ping", 7);
        QTest::newRow("video, large timestamp") << 9 << 3u << 0xfffffff0u << QByteArray(3000, 'v');
        QTest::newRow("empty audio") << 8 << 16777215u << 7u << QByteArray();
    }
    void messagesKeepTheirShape()
    {
        QFETCH(int, type);
        QFETCH(quint32, stream);
        QFETCH(quint32, timestamp);
        QFETCH(QByteArray, payload);
        quint32 decodedStream = 99;
        QVERIFY(rtmp::RtmfpLink::streamOfMetadata(rtmp::RtmfpLink::flowMetadata(stream), &decodedStream));
        QCOMPARE(decodedStream, stream);
        rtmp::RtmpMessage m;
        m.type = quint8(type);
        m.streamId = stream;
        m.timestamp = timestamp;
        m.payload = payload;
        const QByteArray wire = rtmp::RtmfpLink::encodeMessage(m);
        QCOMPARE(wire.size(), payload.size() + 5); // no chunk headers
        rtmp::RtmpMessage back;
        QVERIFY(rtmp::RtmfpLink::decodeMessage(wire, stream, &back));
        QCOMPARE(int(back.type), type);
        QCOMPARE(back.timestamp, timestamp);
        QCOMPARE(back.payload, payload);
        // Not a message stream's flow, or cut short: refused.
        QVERIFY(!rtmp::RtmfpLink::streamOfMetadata(QByteArray("TC\x01\x00\x01", 5), &decodedStream));
        QVERIFY(!rtmp::RtmfpLink::streamOfMetadata(QByteArray("TC\x04", 3), &decodedStream));
        QVERIFY(!rtmp::RtmfpLink::decodeMessage(wire.left(4), stream, &back));
    }

    void connectCallsAndClose_data() { addPaths(); }
    void connectCallsAndClose()
    {
        QFETCH(double, loss);
        QFETCH(int, encoding);
        Rig rig(loss);
        QVERIFY(rig.start());
        rtmp::ClientCallTable table;
        QList<QList<AmfValue>> setNameCalls;
        table.add(QStringLiteral("setName"), {rtmp::ClientCallTable::Arg::String},
                  [&](const QList<AmfValue> &args) {
                      setNameCalls.append(args);
                      return AmfValue(QStringLiteral("named"));
                  });
        NetConnection nc;
        nc.setClient(&table);
        nc.setObjectEncoding(encoding);
        QSignalSpy status(&nc, &NetConnection::netStatus);
        nc.connect(rig.url(), {AmfValue::object({{"userName", "Ann"}, {"classId", 42.0}})});
        QVERIFY(waitForStatus(status, QStringLiteral("NetConnection.Connect.Success"), 15000));
        QCOMPARE(status.size(), 1);
        QCOMPARE(nc.objectEncoding(), encoding);
        QCOMPARE(nc.connectInfo()[u"objectEncoding"].toInt(), encoding);
        QCOMPARE(rig.app.lastConnectArgs.value(0)[u"userName"].toString(), QStringLiteral("Ann"));
        QCOMPARE(rig.app.lastConnectArgs.value(0)[u"classId"].toDouble(), 42.0);
        QVERIFY(!nc.session()); // no RTMP session underneath
        QVERIFY(qobject_cast<rtmp::RtmfpClientLink *>(nc.link()));

        // A call with its answer, and one the server refuses.
        QList<CallResult> answers;
        nc.call(QStringLiteral("echo"), [&](const CallResult &r) { answers.append(r); },
                {AmfValue::object({{"text", QString(3000, u'é')}})});
        nc.call(QStringLiteral("noSuchMethod"), [&](const CallResult &r) { answers.append(r); });
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 10000);
        QVERIFY(answers[0].ok);
        QCOMPARE(answers[0].value[u"text"].toString(), QString(3000, u'é'));
        QVERIFY(!answers[1].ok);
        QCOMPARE(answers[1].errorCode(), QStringLiteral("NetConnection.Call.Failed"));

        // The server calls the client, which answers.
        QVERIFY(rig.app.last);
        QList<CallResult> fromClient;
        rig.app.last->call(QStringLiteral("setName"), [&](const CallResult &r) { fromClient.append(r); },
                           {QStringLiteral("Bo")});
        rig.app.last->call(QStringLiteral("dropTables"), [&](const CallResult &r) { fromClient.append(r); });
        QTRY_COMPARE_WITH_TIMEOUT(fromClient.size(), 2, 10000);
        QCOMPARE(setNameCalls, QList<QList<AmfValue>>{{AmfValue(QStringLiteral("Bo"))}});
        QVERIFY(fromClient[0].ok);
        QCOMPARE(fromClient[0].value.toString(), QStringLiteral("named"));
        QVERIFY(!fromClient[1].ok); // not a name the client allows

        // Close: the client says Closed, the server lets the connection go.
        nc.close();
        QVERIFY(waitForStatus(status, QStringLiteral("NetConnection.Connect.Closed")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.app.disconnects, 1, 10000);
        QTRY_VERIFY(rig.server.connections().isEmpty());
    }

    void serverEndsTheConnection()
    {
        Rig rig;
        QVERIFY(rig.start());
        NetConnection nc;
        QSignalSpy status(&nc, &NetConnection::netStatus);
        QVERIFY(connectTo(nc, rig.url()));
        QVERIFY(rig.app.last);
        rig.app.last->close();
        QVERIFY(waitForStatus(status, QStringLiteral("NetConnection.Connect.Closed")));
        QVERIFY(!nc.isConnected());
    }

    void sharedObjectsSyncBothWays()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.app.objects.setServerOnly(QStringLiteral("users_so"));
        rig.app.objects.setSlot(QStringLiteral("users_so"), QStringLiteral("Teacher~1"),
                                AmfValue::object({{"role", "coordinator"}}));
        NetConnection nc1, nc2;
        QVERIFY(connectTo(nc1, rig.url(), 3));
        QVERIFY(connectTo(nc2, rig.url(), 0));
        rtmp::SharedObject so1(QStringLiteral("users_so")), so2(QStringLiteral("users_so"));
        QVERIFY(so1.connectTo(&nc1));
        QVERIFY(so2.connectTo(&nc2));
        QTRY_VERIFY(so1.isConnected() && so2.isConnected());
        QTRY_COMPARE(so2.property(QStringLiteral("Teacher~1"))[u"role"].toString(),
                     QStringLiteral("coordinator"));
        // the server's change reaches both encodings
        rig.app.objects.setSlot(QStringLiteral("users_so"), QStringLiteral("Ann~3"),
                                AmfValue::object({{"role", "student"}, {"seqNum", 4}}));
        QTRY_VERIFY(so1.hasProperty(QStringLiteral("Ann~3")) && so2.hasProperty(QStringLiteral("Ann~3")));
        QCOMPARE(so1.property(QStringLiteral("Ann~3"))[u"seqNum"], AmfValue(4));

        // a client's change reaches the server and the other client, with a message beside it
        rtmp::SharedObject hand1(QStringLiteral("raise_hand_so")), hand2(QStringLiteral("raise_hand_so"));
        QVERIFY(hand1.connectTo(&nc1));
        QVERIFY(hand2.connectTo(&nc2));
        QTRY_VERIFY(hand1.isConnected() && hand2.isConnected());
        QSignalSpy msg2(&hand2, &rtmp::SharedObject::messageReceived);
        hand1.setProperty(QStringLiteral("Ann~3"), AmfValue(true));
        hand1.send(QStringLiteral("lowerAll"), {AmfValue(1.0)});
        QTRY_COMPARE(hand2.property(QStringLiteral("Ann~3")), AmfValue(true));
        QTRY_COMPARE(msg2.size(), 1);
        QCOMPARE(msg2.first().at(0).toString(), QStringLiteral("lowerAll"));
        QCOMPARE(rig.app.objects.findObject(QStringLiteral("raise_hand_so"))->slot(QStringLiteral("Ann~3")),
                 AmfValue(true));
    }

    void streamPlaysWhole_data() { addPaths(); }
    void streamPlaysWhole()
    {
        QFETCH(double, loss);
        QFETCH(int, encoding);
        Rig rig(loss);
        QVERIFY(rig.start());
        NetConnection pubConn, playConn;
        QVERIFY(connectTo(pubConn, rig.url(), encoding));
        QVERIFY(connectTo(playConn, rig.url(), encoding));

        NetStream player(&playConn);
        player.setBufferTime(0);
        QSignalSpy playStatus(&player, &NetStream::netStatus);
        Receiver got(&player, true); // a media handler: it runs on the link's media I/O thread
        NetStream publisher(&pubConn);
        QVERIFY(playThenPublish(player, playStatus, publisher));
        publisher.setMetaData(AmfValue::object({{"width", 160.0}, {"height", 120.0}}));
        const QList<FlvTag> sent = sampleMedia();
        for (const FlvTag &t : sent)
            publisher.sendTag(t);
        if (loss == 0) {
            QTRY_COMPARE_WITH_TIMEOUT(got.media(), int(mediaOnly(sent).size()), 30000);
            QCOMPARE(mediaOnly(got.tags), mediaOnly(sent));
        } else {
            // The stream's data after its media, reliable and in its flow: once it is in, what
            // came before it is in or given up on.
            publisher.setMetaData(AmfValue::object({{"width", 160.0}, {"height", 120.0}}));
            const auto metadataTwice = [&] {
                return std::count_if(got.data.cbegin(), got.data.cend(),
                                     [](const auto &d) { return d.first == u"onMetaData"; }) == 2;
            };
            QTRY_VERIFY_WITH_TIMEOUT(metadataTwice(), 30000);
        }
        publisher.close();
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.UnpublishNotify"), 30000));
        // Through loss a frame late past its lifetime is skipped; the codecs' set-up never is.
        QVERIFY(inOrderPartOf(mediaOnly(got.tags), mediaOnly(sent)));
        QVERIFY(got.media() >= 2);
        QCOMPARE(mediaOnly(got.tags).mid(0, 2), mediaOnly(sent).mid(0, 2));
        QVERIFY(got.gotData(QStringLiteral("onMetaData")));
        QCOMPARE(got.mediaHere.load(), 0);
        QCOMPARE(got.mediaElsewhere.load(), got.media());
    }

    // The end of a stream comes after the stream's last message, also when its datagrams are
    // lost and resent: the event travels with the stream, not ahead of it on the command flow.
    void streamEndFollowsItsMessages_data()
    {
        addLossRows(0.20);
    }
    void streamEndFollowsItsMessages()
    {
        QFETCH(double, loss);
        Rig rig(loss);
        QVERIFY(rig.start());
        NetConnection playConn;
        QVERIFY(connectTo(playConn, rig.url(), 3));
        NetStream player(&playConn);
        player.setBufferTime(0);
        QSignalSpy playStatus(&player, &NetStream::netStatus);
        Receiver got(&player);
        player.play(QStringLiteral("Ann~3"), -1);
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.Start"), 15000));
        QVERIFY(rig.app.last);

        int mediaAtEnd = -1;
        connect(&playConn, &NetConnection::userControlReceived, this, [&](quint16 event, const QByteArray &) {
            if (event == rtmp::UserControlEvent::StreamEof && mediaAtEnd < 0)
                mediaAtEnd = got.media();
        });
        constexpr int frames = 40;
        for (int i = 0; i < frames; ++i) {
            rtmp::RtmpMessage m;
            m.type = rtmp::MessageType::Video;
            m.streamId = player.streamId();
            m.timestamp = quint32(i * 40);
            m.payload = QByteArray(i == 0 ? "\x17\x01" : "\x27\x01") + QByteArray(3000, char('a' + i % 26));
            rig.app.last->sendMessage(m);
        }
        rig.app.last->sendMessage(rtmp::Control::streamEof(player.streamId()));
        QTRY_VERIFY_WITH_TIMEOUT(mediaAtEnd >= 0, 30000);
        if (loss == 0)
            QCOMPARE(mediaAtEnd, frames);
        // Through loss frames past their lifetime are skipped, but none comes after the end.
        QTest::qWait(500);
        QCOMPARE(got.media(), mediaAtEnd);
        QVERIFY(mediaAtEnd > 0);
        for (qsizetype i = 1; i < got.tags.size(); ++i)
            QVERIFY(got.tags[i].timestamp > got.tags[i - 1].timestamp);
    }

    // A played stream's media go from the flow to the media handler on the link's media I/O
    // thread; the server's calls, shared-object changes and the stream's end reach the test's
    // thread in their order, the end after the last frame.
    void mediaOffTheInterfaceThread_data()
    {
        addLossRows(0.20);
    }
    void mediaOffTheInterfaceThread()
    {
        QFETCH(double, loss);
        Rig rig(loss);
        QVERIFY(rig.start());
        QThread *const here = QThread::currentThread();
        QStringList wrongThread;
        QList<int> ticks;
        rtmp::ClientCallTable table;
        table.add(QStringLiteral("tick"), {rtmp::ClientCallTable::Arg::Number}, [&](const QList<AmfValue> &args) {
            if (QThread::currentThread() != here)
                wrongThread << QStringLiteral("call");
            ticks << args.value(0).toInt();
            return AmfValue();
        });
        NetConnection nc;
        nc.setClient(&table);
        QVERIFY(connectTo(nc, rig.url(), 3));
        auto *link = qobject_cast<rtmp::RtmfpClientLink *>(nc.link());
        QVERIFY(link && link->mediaThread() && link->mediaThread() != here);
        QPointer<rtmp::ServerConnection> server = rig.app.last;
        QVERIFY(server);

        rtmp::SharedObject clock(QStringLiteral("clock_so"));
        QList<int> seen;
        connect(
            &clock, &rtmp::SharedObject::sync, this,
            [&](const QList<rtmp::SharedObject::Change> &changes) {
                if (QThread::currentThread() != here)
                    wrongThread << QStringLiteral("shared object");
                for (const auto &c : changes) {
                    if (c.name == u"n")
                        seen << clock.property(QStringLiteral("n")).toInt();
                }
            },
            Qt::DirectConnection);
        QVERIFY(clock.connectTo(&nc));
        QTRY_VERIFY_WITH_TIMEOUT(clock.isConnected(), 15000);

        NetStream player(&nc);
        player.setBufferTime(0);
        QSignalSpy playStatus(&player, &NetStream::netStatus);
        QMutex mediaMutex;
        QList<quint32> frameTimes;
        QSet<QThread *> mediaThreads;
        std::atomic<int> frames{0};
        player.setMediaHandler([&](const FlvTag &t) {
            QMutexLocker lock(&mediaMutex);
            mediaThreads.insert(QThread::currentThread());
            frameTimes << t.timestamp;
            ++frames;
        });
        player.play(QStringLiteral("Ann~3"), -1);
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.Start"), 15000));
        int framesAtEnd = -1;
        connect(&nc, &NetConnection::userControlReceived, this, [&](quint16 event, const QByteArray &) {
            if (QThread::currentThread() != here)
                wrongThread << QStringLiteral("user control");
            if (event == rtmp::UserControlEvent::StreamEof && framesAtEnd < 0)
                framesAtEnd = frames.load();
        });

        constexpr int count = 60;
        QList<quint32> sentTimes;
        for (int i = 0; i < count; ++i) {
            rtmp::RtmpMessage m;
            m.type = rtmp::MessageType::Video;
            m.streamId = player.streamId();
            m.timestamp = quint32(i * 40);
            m.payload = QByteArray(i == 0 ? "\x17\x01" : "\x27\x01") + QByteArray(2500, char('a' + i % 26));
            server->sendMessage(m);
            sentTimes << m.timestamp;
            if (i % 5 == 0) {
                server->call(QStringLiteral("tick"), {}, {AmfValue(double(i))});
                rig.app.objects.setSlot(QStringLiteral("clock_so"), QStringLiteral("n"), AmfValue(double(i)));
            }
        }
        server->sendMessage(rtmp::Control::streamEof(player.streamId()));

        QTRY_VERIFY_WITH_TIMEOUT(framesAtEnd >= 0, 30000);
        if (loss == 0)
            QCOMPARE(framesAtEnd, count);
        QList<int> expectedTicks;
        for (int i = 0; i < count; i += 5)
            expectedTicks << i;
        QTRY_COMPARE_WITH_TIMEOUT(ticks, expectedTicks, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && seen.last() == expectedTicks.last(), 15000);
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        QVERIFY2(wrongThread.isEmpty(), qPrintable(wrongThread.join(u',')));
        QMutexLocker lock(&mediaMutex);
        // Through loss frames past their lifetime are skipped; the rest came before the end.
        if (loss == 0)
            QCOMPARE(frameTimes, sentTimes);
        QCOMPARE(frameTimes.size(), framesAtEnd);
        QVERIFY(framesAtEnd > 0);
        QVERIFY(std::is_sorted(frameTimes.cbegin(), frameTimes.cend()));
        QVERIFY(std::adjacent_find(frameTimes.cbegin(), frameTimes.cend()) == frameTimes.cend());
        QCOMPARE(mediaThreads, QSet<QThread *>{link->mediaThread()});
        lock.unlock();
        // The play head catching up with the data is found on the media I/O thread too.
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Buffer.Empty"), 15000));
    }

    // A connection deleted while open closes its session: the server learns of it at once, and
    // the media I/O thread ends once the close is acknowledged.
    void deletedConnectionClosesAndItsThreadEnds_data()
    {
        addLossRows(0.20);
    }
    void deletedConnectionClosesAndItsThreadEnds()
    {
        QFETCH(double, loss);
        Rig rig(loss);
        QVERIFY(rig.start());
        auto *nc = new NetConnection;
        QVERIFY(connectTo(*nc, rig.url(), 3));
        auto *link = qobject_cast<rtmp::RtmfpClientLink *>(nc->link());
        QVERIFY(link);
        QPointer<QThread> thread(link->mediaThread());
        QVERIFY(thread && thread->isRunning());
        NetStream player(nc);
        player.setMediaHandler([](const FlvTag &) {});
        player.play(QStringLiteral("Ann~3"), -1);
        QTest::qWait(100);
        delete nc;
        QVERIFY(thread); // it stays for the close
        // A close lost on the way is repeated five seconds on (RFC 7016's schedule).
        QTRY_COMPARE_WITH_TIMEOUT(rig.app.disconnects, 1, loss > 0 ? 12000 : 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!thread, 8000);
    }

    // Connections made one after another (the later ones on the thread kept started ahead):
    // each link's I/O thread is its own and running, and each ends once its connection is gone.
    void connectionsInTurnHaveThreadsOfTheirOwn()
    {
        Rig rig;
        QVERIFY(rig.start());
        QList<NetConnection *> connections;
        QList<QPointer<QThread>> threads;
        for (int i = 0; i < 3; ++i) {
            auto *nc = new NetConnection;
            connections << nc;
            QVERIFY(connectTo(*nc, rig.url(), 3));
            auto *link = qobject_cast<rtmp::RtmfpClientLink *>(nc->link());
            QVERIFY(link && link->mediaThread() && link->mediaThread()->isRunning());
            QVERIFY(link->mediaThread() != QThread::currentThread());
            for (const QPointer<QThread> &t : std::as_const(threads))
                QVERIFY(t && t != link->mediaThread());
            threads << QPointer<QThread>(link->mediaThread());
        }
        qDeleteAll(connections);
        QTRY_COMPARE_WITH_TIMEOUT(rig.app.disconnects, 3, 5000);
        for (const QPointer<QThread> &t : std::as_const(threads))
            QTRY_VERIFY_WITH_TIMEOUT(!t, 8000);
    }

    // Heavy loss and then an outage on one member's path while the stream goes on in real time:
    // the pictures that reach the player advance, those that were late past their lifetime
    // are skipped (not delivered late, not holding the later ones back), and every command
    // sent meanwhile still arrives, in order. On the publisher's path our client gives the
    // media up; on the player's path our server does.
    void staleMediaSkippedCommandsArrive_data()
    {
        QTest::addColumn<bool>("playerPath");
        QTest::newRow("publisher's path") << false;
        QTest::newRow("player's path") << true;
    }
    void staleMediaSkippedCommandsArrive()
    {
        QFETCH(bool, playerPath);
        constexpr qint64 kVideoLifetimeMs = 1500; // an inter frame's, as the link gives it
        constexpr int kFrameMs = 40;
        Rig rig;
        QVERIFY(rig.start());
        UdpRelay pubPath(rig.server.rtmfpPort(), 21), playPath(rig.server.rtmfpPort(), 22);
        UdpRelay &lossy = playerPath ? playPath : pubPath;
        const QString url = QStringLiteral("rtmfp://127.0.0.1:%1/kavant/room1");
        NetConnection pubConn, playConn;
        QVERIFY(connectTo(pubConn, url.arg(pubPath.port()), 3));
        rtmp::ClientCallTable table;
        QList<int> ticks;
        table.add(QStringLiteral("tick"), {rtmp::ClientCallTable::Arg::Number}, [&](const QList<AmfValue> &args) {
            ticks << args.value(0).toInt();
            return AmfValue();
        });
        playConn.setClient(&table);
        QVERIFY(connectTo(playConn, url.arg(playPath.port()), 3));
        QPointer<rtmp::ServerConnection> toPlayer = rig.app.last;
        QVERIFY(toPlayer);

        NetStream player(&playConn);
        player.setBufferTime(0);
        QSignalSpy playStatus(&player, &NetStream::netStatus);
        Receiver got(&player);
        NetStream publisher(&pubConn);
        QVERIFY(playThenPublish(player, playStatus, publisher));
        publisher.sendTag({FlvTag::Video, 0, QByteArray("\x17\x00\x00\x00\x00avcC", 9)});
        publisher.sendTag({FlvTag::Video, 0, QByteArray("\x17\x01") + QByteArray(6000, 'k')});
        QTRY_COMPARE_WITH_TIMEOUT(got.media(), 2, 15000);

        // A second of 30% loss, three seconds of nothing getting through, two of 30% loss, then
        // a clean path: a frame every 40 ms all along, and a call each way every fifth frame.
        constexpr int kLossy = 25, kOutageEnd = 100, kLossyAgainEnd = 150, kFrames = 160;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> sentAt;
        qint64 outageEndedAt = 0;
        QList<int> echoes;
        int expectedCalls = 0;
        lossy.loss = 0.3;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        pace.setInterval(kFrameMs);
        connect(&pace, &QTimer::timeout, this, [&] {
            const int i = int(sentAt.size());
            if (i == kFrames) {
                pace.stop();
                return;
            }
            if (i == kLossy)
                lossy.blackhole = true;
            if (i == kOutageEnd) {
                lossy.blackhole = false;
                outageEndedAt = clock.elapsed();
            }
            if (i == kLossyAgainEnd)
                lossy.loss = 0;
            sentAt << clock.elapsed();
            const quint32 t = quint32((i + 1) * kFrameMs);
            publisher.sendTag({FlvTag::Video, t, QByteArray("\x27\x01") + QByteArray::number(i).repeated(500)});
            if (i % 5 == 0) {
                ++expectedCalls;
                pubConn.call(QStringLiteral("echo"), [&](const CallResult &r) { echoes << (r.ok ? r.value.toInt() : -1); },
                             {AmfValue(double(i))});
                if (toPlayer)
                    toPlayer->call(QStringLiteral("tick"), {}, {AmfValue(double(i))});
            }
        });
        pace.start();
        const quint32 lastTime = quint32(kFrames * kFrameMs);
        auto lastArrived = [&] { return !got.tags.isEmpty() && got.tags.last().timestamp == lastTime; };
        QTRY_VERIFY_WITH_TIMEOUT(lastArrived(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(echoes.size(), expectedCalls, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(ticks.size(), expectedCalls, 30000);

        // Every command, in order.
        QList<int> calls;
        for (int i = 0; i < kFrames; i += 5)
            calls << i;
        QCOMPARE(echoes, calls);
        QCOMPARE(ticks, calls);
        // The pictures advance: none twice, none after a later one (after the two set up first).
        QSet<quint32> arrived;
        for (qsizetype i = 2; i < got.tags.size(); ++i) {
            QVERIFY(got.tags[i].timestamp > got.tags[i - 1].timestamp);
            arrived.insert(got.tags[i].timestamp);
        }
        // What was older than its lifetime (and a margin) when the path came back is skipped.
        int stale = 0;
        for (int i = kLossy; i < kOutageEnd; ++i) {
            if (outageEndedAt - sentAt[i] <= kVideoLifetimeMs + 500)
                continue;
            ++stale;
            QVERIFY2(!arrived.contains(quint32((i + 1) * kFrameMs)), qPrintable(QString::number(i)));
        }
        QVERIFY(stale > 10);
        // And after the outage pictures come again before the path is clean.
        int afterOutage = 0;
        for (int i = kOutageEnd; i < kLossyAgainEnd; ++i)
            afterOutage += arrived.contains(quint32((i + 1) * kFrameMs));
        QVERIFY2(afterOutage > 0, qPrintable(QString::number(afterOutage)));
    }

    // A server of our own making answers the connect on a flow of its choice: only a flow that
    // carries a message stream and answers one of ours (or none) is heard; any other is refused
    // with a flow exception report.
    void answersOnlyOnFlowsThatFit_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<bool>("heard");
        QTest::newRow("answering the connect's flow") << "answers" << true;
        QTest::newRow("answering no flow") << "unassociated" << true;
        QTest::newRow("answering a flow never opened") << "stray" << false;
        QTest::newRow("metadata of no message stream") << "foreign" << false;
    }
    void answersOnlyOnFlowsThatFit()
    {
        QFETCH(QString, flow);
        QFETCH(bool, heard);
        rtmfp::Endpoint server;
        QVERIFY(server.bind(QHostAddress::LocalHost, 0));
        server.listen();
        QList<quint32> connectStreams;
        QList<quint64> answerFlows;
        QList<std::pair<quint64, quint64>> refused;
        connect(&server, &rtmfp::Endpoint::sessionAccepted, this, [&](rtmfp::Session *s) {
            connect(s, &rtmfp::Session::flowRejected, this,
                    [&](quint64 flowId, quint64 code) { refused.append({flowId, code}); });
            connect(s, &rtmfp::Session::messageReceived, this,
                    [&, s](quint64 flowId, const QByteArray &metadata, const QByteArray &bytes) {
                        quint32 stream = 99;
                        rtmp::RtmpMessage m;
                        if (!rtmp::RtmfpLink::streamOfMetadata(metadata, &stream) ||
                            !rtmp::RtmfpLink::decodeMessage(bytes, stream, &m) || !m.isCommand())
                            return;
                        connectStreams << stream;
                        rtmp::Amf0Writer w;
                        w.write(AmfValue(QStringLiteral("_result")));
                        w.write(AmfValue::number(1));
                        w.write(AmfValue::object({{"fmsVer", "FMS/3,5,1,525"}}));
                        w.write(rtmp::RtmpConnection::statusInfo(QStringLiteral("NetConnection.Connect.Success"),
                                                                 QStringLiteral("status"), QString()));
                        rtmp::RtmpMessage answer;
                        answer.type = rtmp::MessageType::CommandAmf0;
                        answer.payload = w.takeData();
                        const QByteArray meta = flow == u"foreign" ? QByteArray("XY\x04\x00\x00", 5)
                                                                   : rtmp::RtmfpLink::flowMetadata(0);
                        const quint64 returnFor = flow == u"answers" ? flowId : flow == u"stray" ? flowId + 40 : 0;
                        answerFlows << s->openFlow(meta, returnFor);
                        s->send(answerFlows.last(), rtmp::RtmfpLink::encodeMessage(answer));
                    });
        });
        NetConnection nc;
        nc.setConnectTimeout(1500);
        QSignalSpy status(&nc, &NetConnection::netStatus);
        nc.connect(QStringLiteral("rtmfp://127.0.0.1:%1/kavant").arg(server.localPort()));
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
        QCOMPARE(connectStreams, QList<quint32>{0u}); // the connect came on stream 0's flow
        QCOMPARE(firstCode(status), heard ? QStringLiteral("NetConnection.Connect.Success")
                                          : QStringLiteral("NetConnection.Connect.Failed"));
        QCOMPARE(answerFlows.size(), 1);
        if (heard)
            QVERIFY(refused.isEmpty());
        else
            QCOMPARE(refused, (QList<std::pair<quint64, quint64>>{{answerFlows.first(), 1}}));
    }

    // Flows are marked as the Flash profile of RTMFP marks them: the client's NetConnection
    // flow (stream 0) answers nothing; every other flow, of either side and any stream,
    // answers the peer's NetConnection flow.
    void flowsAnswerThePeersNetConnectionFlow_data()
    {
        QTest::addColumn<QString>("side");
        QTest::newRow("our server's flows") << QStringLiteral("server");
        QTest::newRow("our client's flows") << QStringLiteral("client");
    }
    void flowsAnswerThePeersNetConnectionFlow()
    {
        QFETCH(QString, side);
        // stream id -> the flow the peer's flow of that stream answers (0: none)
        QMap<quint32, quint64> answers;
        quint64 ourControlFlow = 0;
        auto command = [](const QList<AmfValue> &values, quint32 stream) {
            rtmp::RtmpMessage m;
            m.type = rtmp::MessageType::CommandAmf0;
            m.streamId = stream;
            m.payload = rtmp::encodeCommandPayload(values, false);
            return rtmp::RtmfpLink::encodeMessage(m);
        };
        auto read = [](const QByteArray &metadata, const QByteArray &bytes, quint32 *stream, QList<AmfValue> *values) {
            rtmp::RtmpMessage m;
            if (!rtmp::RtmfpLink::streamOfMetadata(metadata, stream) || !rtmp::RtmfpLink::decodeMessage(bytes, *stream, &m)
                || !m.isCommand())
                return false;
            const rtmp::AmfDecodeResult r = rtmp::decodeCommandPayload(m.payload, m.type == rtmp::MessageType::CommandAmf3);
            *values = r.values;
            return r.ok() && !values->isEmpty();
        };
        if (side == u"server") {
            // A hand-made client: connect, createStream, play, on flows of its own.
            Rig rig;
            QVERIFY(rig.start());
            rtmfp::Endpoint client;
            QVERIFY(client.bind(QHostAddress::LocalHost, 0));
            const QString url = QStringLiteral("rtmfp://127.0.0.1:%1/kavant/room1").arg(rig.server.rtmfpPort());
            rtmfp::Session *s = client.connectTo(QHostAddress::LocalHost, rig.server.rtmfpPort(), rtmfp::uriDiscriminator(url));
            bool played = false;
            connect(s, &rtmfp::Session::opened, this, [&] {
                ourControlFlow = s->openFlow(rtmp::RtmfpLink::flowMetadata(0));
                s->send(ourControlFlow, command({AmfValue(QStringLiteral("connect")), AmfValue::number(1),
                                                 AmfValue::object({{"app", "kavant/room1"}, {"tcUrl", url},
                                                                   {"objectEncoding", 0.0}})},
                                                0));
            });
            connect(s, &rtmfp::Session::messageReceived, this,
                    [&](quint64 flowId, const QByteArray &metadata, const QByteArray &bytes) {
                        quint32 stream = 99;
                        QList<AmfValue> v;
                        if (!read(metadata, bytes, &stream, &v))
                            return;
                        answers.insert(stream, s->associatedFlow(flowId));
                        const QString name = v[0].toString();
                        const double txn = v.value(1).toDouble();
                        if (name == u"_result" && txn == 1) {
                            s->send(ourControlFlow, command({AmfValue(QStringLiteral("createStream")), AmfValue::number(2),
                                                             AmfValue()},
                                                            0));
                        } else if (name == u"_result" && txn == 2 && !played) {
                            played = true;
                            const quint32 id = quint32(v.value(3).toDouble());
                            const quint64 f = s->openFlow(rtmp::RtmfpLink::flowMetadata(id), flowId);
                            s->send(f, command({AmfValue(QStringLiteral("play")), AmfValue::number(0), AmfValue(),
                                                AmfValue(QStringLiteral("Ann~3"))},
                                               id));
                        }
                    });
            QTRY_VERIFY_WITH_TIMEOUT(answers.size() >= 2, 15000);
        } else {
            // A hand-made server: answers the connect and createStream, then hears the publish.
            rtmfp::Endpoint server;
            QVERIFY(server.bind(QHostAddress::LocalHost, 0));
            server.listen();
            connect(&server, &rtmfp::Endpoint::sessionAccepted, this, [&](rtmfp::Session *s) {
                connect(s, &rtmfp::Session::messageReceived, this,
                        [&, s](quint64 flowId, const QByteArray &metadata, const QByteArray &bytes) {
                            quint32 stream = 99;
                            QList<AmfValue> v;
                            if (!read(metadata, bytes, &stream, &v))
                                return;
                            answers.insert(stream, s->associatedFlow(flowId));
                            const QString name = v[0].toString();
                            const AmfValue txn = v.value(1);
                            if (!ourControlFlow)
                                ourControlFlow = s->openFlow(rtmp::RtmfpLink::flowMetadata(0), flowId);
                            if (name == u"connect") {
                                s->send(ourControlFlow,
                                        command({AmfValue(QStringLiteral("_result")), txn,
                                                 AmfValue::object({{"fmsVer", "FMS/3,5,1,525"}}),
                                                 rtmp::RtmpConnection::statusInfo(
                                                     QStringLiteral("NetConnection.Connect.Success"),
                                                     QStringLiteral("status"), QString())},
                                                0));
                            } else if (name == u"createStream") {
                                s->send(ourControlFlow, command({AmfValue(QStringLiteral("_result")), txn, AmfValue(),
                                                                 AmfValue::number(1)},
                                                                0));
                            }
                        });
            });
            NetConnection nc;
            QVERIFY(connectTo(nc, QStringLiteral("rtmfp://127.0.0.1:%1/kavant").arg(server.localPort()), 0));
            NetStream publisher(&nc);
            publisher.publish(QStringLiteral("Ann~3"));
            QTRY_VERIFY_WITH_TIMEOUT(answers.contains(1), 15000);
            QCOMPARE(answers.value(0), quint64(0)); // the client's NetConnection flow answers none
            answers.remove(0);
        }
        QVERIFY(ourControlFlow != 0);
        for (auto it = answers.cbegin(); it != answers.cend(); ++it)
            QCOMPARE(it.value(), ourControlFlow);
    }

    // A publisher that goes silent without a close (killed, crashed, its network gone): the
    // server pings it, takes it for dead within seconds, drops it and unpublishes its stream,
    // so a new entry publishes the same name and the player sees its pictures; the silent
    // side's connection reports closed within seconds too.
    void silentPublisherIsDroppedAndItsNameFreed_data()
    {
        addLossRows(0.05);
    }
    void silentPublisherIsDroppedAndItsNameFreed()
    {
        QFETCH(double, loss);
        constexpr int kFoundOutMs = 2 * 10000; // twice the dead-peer bound, for a loaded machine
        Rig rig;
        QVERIFY(rig.start());
        UdpRelay path(rig.server.rtmfpPort(), 11);
        path.loss = loss;
        NetConnection gone, playConn, again;
        QSignalSpy goneStatus(&gone, &NetConnection::netStatus);
        QVERIFY(connectTo(gone, QStringLiteral("rtmfp://127.0.0.1:%1/kavant/room1").arg(path.port()), 3));
        QVERIFY(connectTo(playConn, rig.url(), 3));

        NetStream player(&playConn);
        player.setBufferTime(0);
        QSignalSpy playStatus(&player, &NetStream::netStatus);
        Receiver got(&player, true);
        NetStream first(&gone);
        QVERIFY(playThenPublish(player, playStatus, first));

        goneStatus.clear();
        path.blackhole = true; // nothing more either way, and no close
        QTRY_COMPARE_WITH_TIMEOUT(rig.app.disconnects, 1, kFoundOutMs);
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.UnpublishNotify"), 5000));
        playStatus.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!goneStatus.isEmpty(), kFoundOutMs);
        QCOMPARE(firstCode(goneStatus), QStringLiteral("NetConnection.Connect.Closed"));

        QVERIFY(connectTo(again, rig.url(), 3));
        NetStream second(&again);
        QSignalSpy secondStatus(&second, &NetStream::netStatus);
        second.publish(QStringLiteral("Ann~3"));
        QVERIFY(waitForStatus(secondStatus, QStringLiteral("NetStream.Publish.Start"), 15000));
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.PublishNotify"), 15000));
        const QList<FlvTag> sent = sampleMedia();
        for (const FlvTag &t : sent)
            second.sendTag(t);
        QTRY_COMPARE_WITH_TIMEOUT(got.media(), int(mediaOnly(sent).size()), 30000);
        QCOMPARE(mediaOnly(got.tags), mediaOnly(sent));
    }

    // Audio and video go in packets marked time-critical (TC) both ways, on our client's publish
    // path and our server's play path; commands, statuses and the codecs' data do not. The
    // server, getting the publisher's media, marks its packets to the player TCR.
    void mediaPacketsAreTimeCritical_data() { addLossRows(0.2); }
    void mediaPacketsAreTimeCritical()
    {
        QFETCH(double, loss);
        Rig rig(loss);
        QVERIFY(rig.start());
        UdpRelay playPath(rig.server.rtmfpPort(), 31);
        playPath.loss = loss;
        HandMadePlayer player;
        player.play(playPath.port(), QStringLiteral("Ann~3"));
        QTRY_VERIFY_WITH_TIMEOUT(player.playing, 15000);
        NetConnection pubConn;
        QVERIFY(connectTo(pubConn, rig.url(), 3));
        QVERIFY(rig.app.last);
        auto *fromPublisher = qobject_cast<rtmp::RtmfpLink *>(rig.app.last->link());
        QVERIFY(fromPublisher && fromPublisher->rtmfpSession());
        NetStream publisher(&pubConn);
        QSignalSpy pubStatus(&publisher, &NetStream::netStatus);
        publisher.publish(QStringLiteral("Ann~3"));
        QVERIFY(waitForStatus(pubStatus, QStringLiteral("NetStream.Publish.Start"), 15000));
        publisher.setMetaData(AmfValue::object({{"width", 160.0}}));
        QTest::qWait(200);
        QCOMPARE(fromPublisher->rtmfpSession()->timeCriticalPacketsReceived(), 0);
        QCOMPARE(player.session->timeCriticalPacketsReceived(), 0);

        const QList<FlvTag> sent = sampleMedia();
        for (const FlvTag &t : sent)
            publisher.sendTag(t);
        QTRY_VERIFY_WITH_TIMEOUT(player.media > 0 && player.session->timeCriticalReversePacketsReceived() > 0, 15000);
        QVERIFY(fromPublisher->rtmfpSession()->timeCriticalPacketsReceived() > 0);
        QVERIFY(player.session->timeCriticalPacketsReceived() > 0);
        // The publisher gets time-critical data from no one, so it marks nothing TCR.
        QCOMPARE(fromPublisher->rtmfpSession()->timeCriticalReversePacketsReceived(), 0);
    }

    void unansweredConnectFails_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::newRow("a silent UDP port") << QStringLiteral("silent");
        QTest::newRow("nothing on the port") << QStringLiteral("absent");
        QTest::newRow("an application the server lacks") << QStringLiteral("unknown app");
        QTest::newRow("a host the server is not") << QStringLiteral("other host");
    }
    void unansweredConnectFails()
    {
        QFETCH(QString, peer);
        Rig rig;
        QVERIFY(rig.start());
        QUdpSocket silent;
        QString url;
        if (peer == u"silent") {
            QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
            url = QStringLiteral("rtmfp://127.0.0.1:%1/kavant").arg(silent.localPort());
        } else if (peer == u"absent") {
            QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
            const quint16 port = silent.localPort();
            silent.close();
            url = QStringLiteral("rtmfp://127.0.0.1:%1/kavant").arg(port);
        } else if (peer == u"unknown app") {
            url = QStringLiteral("rtmfp://127.0.0.1:%1/nope").arg(rig.server.rtmfpPort());
        } else {
            url = QStringLiteral("rtmfp://127.0.0.1:%1/kavant").arg(rig.server.rtmfpPort());
            rig.server.setRtmfpHostNames({QStringLiteral("media.example")});
        }
        NetConnection nc;
        nc.setRtmfpConnectTimeout(800);
        QSignalSpy status(&nc, &NetConnection::netStatus);
        QElapsedTimer clock;
        clock.start();
        nc.connect(url);
        QCOMPARE(status.size(), 0); // never inside connect()
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
        QCOMPARE(firstCode(status), QStringLiteral("NetConnection.Connect.Failed"));
        QVERIFY(clock.elapsed() >= 700); // it waited for the session's time-out
        QCOMPARE(nc.state(), NetConnection::State::Closed);
        QTest::qWait(100);
        QCOMPARE(status.size(), 1);
        QCOMPARE(rig.server.connections().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRtmfpConnection)
#include "tst_rtmfpconnection.moc"
