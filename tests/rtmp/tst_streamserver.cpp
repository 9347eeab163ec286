// Streams and shared objects end to end: our client against our server over loopback.
#include "tst_stream_peers.h"

#include "rtmp/Amf0.h"
#include "rtmp/FlvWriter.h"
#include "rtmp/SharedObject.h"
#include "rtmp/StreamName.h"

using namespace peers;
using rtmp::AmfValue;
using rtmp::FlvTag;
using rtmp::NetConnection;
using rtmp::NetStream;

Q_DECLARE_METATYPE(rtmp::FlvTag)

namespace {
// ~1.2 s of media: key frame every 400 ms, frames every 40 ms, audio every 23 ms, all distinct.
QList<FlvTag> sampleMedia(quint32 length = 1200, char mark = 'a')
{
    QList<FlvTag> out{{FlvTag::Video, 0,
                       QByteArray("\x17\x00\x00\x00\x00"
                                  "avcC",
                                  9)},
                      {FlvTag::Audio, 0, QByteArray("\xaf\x00\x12\x10", 4)}};
    quint32 a = 0;
    for (quint32 t = 0; t < length; t += 40) {
        for (; a <= t; a += 23)
            out.append({FlvTag::Audio, a, QByteArray("\xaf\x01") + mark + QByteArray::number(a)});
        const bool key = t % 400 == 0;
        out.append(
            {FlvTag::Video, t, QByteArray(key ? "\x17\x01" : "\x27\x01") + mark + QByteArray::number(t)});
    }
    return out;
}

// Sends tags at their pace (speed 2 = twice real time), with the event loop running.
void publishPaced(NetStream *ns, const QList<FlvTag> &tags, double speed = 2)
{
    QElapsedTimer clock;
    clock.start();
    for (const FlvTag &t : tags) {
        while (clock.elapsed() * speed < t.timestamp)
            QTest::qWait(5);
        ns->sendTag(t);
    }
}

struct Rig
{
    TestApp app;
    rtmp::Server server;
    QTemporaryDir records;
    bool start()
    {
        app.streams.setRecordDirectory(records.path());
        server.addApplication(QStringLiteral("kavant"), &app);
        return server.listenRtmp(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("rtmp://127.0.0.1:%1/kavant/room1").arg(server.rtmpPort()); }
};

AmfValue lastInfo(const QSignalSpy &spy)
{
    return spy.last().at(0).value<AmfValue>();
}
} // namespace

class TestStreamServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<FlvTag>(); }

    void liveRelay_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("mediaThread");
        QTest::newRow("amf0") << 0 << false;
        QTest::newRow("amf3") << 3 << false;
        QTest::newRow("amf0, media on the media thread") << 0 << true;
        QTest::newRow("amf3, media on the media thread") << 3 << true;
    }
    void liveRelay()
    {
        QFETCH(int, encoding);
        QFETCH(bool, mediaThread);
        Rig rig;
        QVERIFY(rig.start());
        NetConnection pubConn, playConn;
        QVERIFY(connectTo(pubConn, rig.url(), encoding));
        QVERIFY(connectTo(playConn, rig.url(), encoding));

        NetStream player(&playConn);
        player.setBufferTime(0);
        QSignalSpy playStatus(&player, &NetStream::netStatus);
        Receiver got(&player, mediaThread);
        player.play(QStringLiteral("Ann~3"), -1); // before the publisher: waits for it
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.Start")));

        NetStream publisher(&pubConn);
        QSignalSpy pubStatus(&publisher, &NetStream::netStatus);
        // the publisher's name carries prefix and format, the player's is bare
        publisher.publish(QStringLiteral("flv:Ann~3.flv"));
        QVERIFY(waitForStatus(pubStatus, QStringLiteral("NetStream.Publish.Start")));
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.PublishNotify")));
        publisher.setMetaData(AmfValue::object({{"width", 160.0}, {"height", 120.0}}));
        publisher.send(QStringLiteral("onCuePointEvent"), {AmfValue("r-Ann~3|1|2")});
        const QList<FlvTag> sent = sampleMedia();
        publishPaced(&publisher, sent, 4);
        QTRY_COMPARE(got.media(), int(mediaOnly(sent).size()));
        QCOMPARE(mediaOnly(got.tags), mediaOnly(sent));
        QVERIFY(got.gotData(QStringLiteral("onMetaData")));
        QVERIFY(got.gotData(QStringLiteral("onCuePointEvent")));
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Buffer.Full")));
        QVERIFY(player.time() > 0);
        // Off the event loop: the media thread reads the stream, the commands still come here.
        if (mediaThread)
            QVERIFY2(got.mediaElsewhere > 0, qPrintable(QString::number(got.mediaHere)));

        // a late player gets metadata and codec headers first, then starts at a key frame
        NetStream late(&playConn);
        Receiver lateGot(&late, mediaThread);
        late.play(QStringLiteral("Ann~3"), -1);
        QTRY_VERIFY(lateGot.gotData(QStringLiteral("onMetaData")));
        publishPaced(&publisher, sampleMedia(900, 'b'), 4);
        QTRY_VERIFY(lateGot.media() > 10);
        QList<FlvTag> media = mediaOnly(lateGot.tags);
        QVERIFY(media[0].isSequenceHeader() && media[1].isSequenceHeader());
        for (const FlvTag &t : media.mid(2)) {
            if (t.type == FlvTag::Video) {
                QVERIFY(t.isVideoKeyFrame());
                break;
            }
        }

        if (mediaThread)
            QCOMPARE(lateGot.mediaHere.load(), 0);

        publisher.close();
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.UnpublishNotify")));
        QTRY_VERIFY(!rig.app.streams.isPublished(QStringLiteral("Ann~3")));
        // The stream's buffer runs dry after the end: found by the media thread's own loop.
        QVERIFY2(waitForStatus(playStatus, QStringLiteral("NetStream.Buffer.Empty")),
                 qPrintable(codes(playStatus).join(u' ')));
        // A closed stream's handler is never called again.
        const int calls = got.mediaHere + got.mediaElsewhere;
        player.close();
        publishPaced(&publisher, sampleMedia(200, 'c'), 4);
        QTest::qWait(50);
        QCOMPARE(got.mediaHere + got.mediaElsewhere, calls);
    }

    void publishRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("taken live name") << "flv:taken.flv"
                                         << "live";
        QTest::newRow("taken, bare form") << "taken"
                                          << "append";
        QTest::newRow("leaves the record folder") << "../../etc/x"
                                                  << "record";
        QTest::newRow("absolute path") << "/tmp/x"
                                       << "append";
        QTest::newRow("empty") << ""
                               << "live";
    }
    void publishRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        Rig rig;
        QVERIFY(rig.start());
        NetConnection nc;
        QVERIFY(connectTo(nc, rig.url()));
        NetStream first(&nc);
        QSignalSpy firstStatus(&first, &NetStream::netStatus);
        first.publish(QStringLiteral("taken"));
        QVERIFY(waitForStatus(firstStatus, QStringLiteral("NetStream.Publish.Start")));
        NetStream second(&nc);
        QSignalSpy status(&second, &NetStream::netStatus);
        second.publish(name, type);
        QVERIFY(waitForStatus(status, QStringLiteral("NetStream.Publish.BadName")));
        QCOMPARE(lastInfo(status)[u"level"].toString(), QStringLiteral("error"));
        QVERIFY(QDir(rig.records.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!QFile::exists(rig.records.path() + QStringLiteral("/../x.flv")));
    }

    void appendRecordingPlaysBackWithSeek_data()
    {
        QTest::addColumn<bool>("mediaThread");
        QTest::newRow("event loop") << false;
        QTest::newRow("media thread") << true;
    }
    void appendRecordingPlaysBackWithSeek()
    {
        QFETCH(bool, mediaThread);
        Rig rig;
        QVERIFY(rig.start());
        NetConnection nc;
        QVERIFY(connectTo(nc, rig.url()));
        // the class publishes its bare name; the application files it under the class's folder
        rig.app.streams.setRecordNamer([](rtmp::RtmpConnection *, const QString &published) -> QString {
            return QStringLiteral("room_7/") + rtmp::StreamName::parse(published).path;
        });
        const QString published = QStringLiteral("flv:7_presenter.flv");
        const QString name = QStringLiteral("flv:room_7/7_presenter.flv");
        // two sessions appended to one file, as a class that reconnects
        for (char mark : {'a', 'b'}) {
            NetStream pub(&nc);
            QSignalSpy st(&pub, &NetStream::netStatus);
            pub.publish(published, QStringLiteral("append"));
            QVERIFY(waitForStatus(st, QStringLiteral("NetStream.Publish.Start")));
            pub.send(QStringLiteral("onTimeCodeEvent"), {AmfValue(mark == 'a' ? 1.0 : 2.0)});
            publishPaced(&pub, sampleMedia(1200, mark), 8);
            pub.close();
            QTRY_VERIFY(!rig.app.streams.isPublished(published));
        }
        const QString file = rig.records.filePath(QStringLiteral("room_7/7_presenter.flv"));
        QString error;
        const QList<FlvTag> stored = readFlv(file, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QList<FlvTag> both = sampleMedia(1200, 'a') + sampleMedia(1200, 'b');
        QCOMPARE(mediaOnly(stored).size(), both.size());
        for (qsizetype i = 0; i < both.size(); ++i)
            QCOMPARE(mediaOnly(stored)[i].data, both[i].data);
        for (qsizetype i = 1; i < stored.size(); ++i)
            QVERIFY(stored[i].timestamp >= stored[i - 1].timestamp); // the second session continues
        QVERIFY(rig.app.streams.recordedLength(name) > 2.0);

        NetStream player(&nc);
        player.setBufferTime(0.5);
        QSignalSpy st(&player, &NetStream::netStatus);
        Receiver got(&player, mediaThread);
        player.play(name, 0);
        QVERIFY(waitForStatus(st, QStringLiteral("NetStream.Play.Start")));
        QTRY_VERIFY(got.gotData(QStringLiteral("onTimeCodeEvent")));
        QVERIFY(waitForStatus(st, QStringLiteral("NetStream.Buffer.Full")));
        QVERIFY2(player.bufferLength() > 0.2, qPrintable(QString::number(player.bufferLength())));
        player.pause();
        QVERIFY(waitForStatus(st, QStringLiteral("NetStream.Pause.Notify")));
        QVERIFY(player.isPaused());
        // seek while paused: position moves, playing waits for resume
        player.seek(2.0);
        QVERIFY(waitForStatus(st, QStringLiteral("NetStream.Seek.Notify")));
        got.tags.clear();
        player.resume();
        QVERIFY(waitForStatus(st, QStringLiteral("NetStream.Unpause.Notify")));
        QTRY_VERIFY(got.media() > 3);
        const QList<FlvTag> after = mediaOnly(got.tags);
        bool sawKey = false;
        for (const FlvTag &t : std::as_const(got.tags)) {
            if (t.type == FlvTag::Video && !t.isSequenceHeader()) {
                QVERIFY(t.isVideoKeyFrame());
                QVERIFY(t.data.startsWith("\x17\x01"
                                          "b")); // the second session
                sawKey = true;
                break;
            }
        }
        QVERIFY(sawKey);
        QTRY_VERIFY_WITH_TIMEOUT(got.gotData(QStringLiteral("onPlayStatus")), 10000);
        for (const auto &d : std::as_const(got.data)) {
            if (d.first == QLatin1String("onPlayStatus"))
                QCOMPARE(d.second.value(0)[u"code"].toString(), QStringLiteral("NetStream.Play.Complete"));
        }
        QVERIFY2(waitForStatus(st, QStringLiteral("NetStream.Buffer.Empty")),
                 qPrintable(codes(st).join(u' ')));
        if (mediaThread)
            QCOMPARE(got.mediaHere.load(), 0);
    }

    void droppedPublisherFreesItsName()
    {
        // A publisher whose connection drops must not keep the name: its re-entry publishes again.
        Rig rig;
        QVERIFY(rig.start());
        NetConnection playConn;
        QVERIFY(connectTo(playConn, rig.url()));
        NetStream player(&playConn);
        QSignalSpy playStatus(&player, &NetStream::netStatus);
        player.play(QStringLiteral("Ann~3"), -1);
        // Waiting before the publisher comes: a play that reached the server after the publish
        // would join a published stream and never be notified of it.
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.Start")));
        {
            NetConnection pubConn;
            QVERIFY(connectTo(pubConn, rig.url()));
            NetStream pub(&pubConn);
            QSignalSpy st(&pub, &NetStream::netStatus);
            pub.publish(QStringLiteral("Ann~3"), QStringLiteral("append"));
            QVERIFY(waitForStatus(st, QStringLiteral("NetStream.Publish.Start")));
            pub.sendTag({FlvTag::Video, 0, QByteArray("\x17\x01k0")});
            pubConn.close();
        }
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.UnpublishNotify")));
        QTRY_VERIFY(!rig.app.streams.isPublished(QStringLiteral("Ann~3")));
        NetConnection again;
        QVERIFY(connectTo(again, rig.url()));
        NetStream pub(&again);
        QSignalSpy st(&pub, &NetStream::netStatus);
        pub.publish(QStringLiteral("Ann~3"), QStringLiteral("append"));
        QVERIFY(waitForStatus(st, QStringLiteral("NetStream.Publish.Start")));
        QVERIFY(!codes(st).contains(QStringLiteral("NetStream.Publish.BadName")));
        QTRY_COMPARE(codes(playStatus).count(QStringLiteral("NetStream.Play.PublishNotify")), 2);
    }

    void aggregateMessagesAreSplit_data()
    {
        QTest::addColumn<bool>("mediaThread");
        QTest::newRow("event loop") << false;
        QTest::newRow("media thread") << true;
    }
    void aggregateMessagesAreSplit()
    {
        // Servers of this family may bundle tags into one aggregate message; a cut last tag is dropped.
        QFETCH(bool, mediaThread);
        Rig rig;
        QVERIFY(rig.start());
        NetConnection nc;
        QVERIFY(connectTo(nc, rig.url()));
        NetStream pub(&nc), player(&nc);
        QSignalSpy st(&pub, &NetStream::netStatus), ps(&player, &NetStream::netStatus);
        Receiver got(&player, mediaThread);
        player.play(QStringLiteral("agg"), -1);
        QVERIFY(waitForStatus(ps, QStringLiteral("NetStream.Play.Start")));
        pub.publish(QStringLiteral("agg"));
        QVERIFY(waitForStatus(st, QStringLiteral("NetStream.Publish.Start")));
        QByteArray bundle;
        for (quint32 ts : {1000u, 1040u, 1080u})
            bundle += rtmp::FlvWriter::encodeTag(
                {FlvTag::Video, ts, QByteArray("\x17\x01") + QByteArray::number(ts)});
        bundle += rtmp::FlvWriter::encodeTag({FlvTag::Audio, 1100, QByteArray("\xaf\x01lost")}).left(14);
        rtmp::RtmpMessage m;
        m.type = rtmp::MessageType::Aggregate;
        m.streamId = pub.streamId();
        m.timestamp = 5000;
        m.payload = bundle;
        nc.sendMessage(m);
        QTRY_COMPARE(got.media(), 3);
        QCOMPARE(got.tags[0].timestamp, 5000u);
        QCOMPARE(got.tags[2].timestamp, 5080u);
        QCOMPARE(got.tags[2].data, QByteArray("\x17\x01"
                                              "1080"));
    }

    void playMissingRecording()
    {
        Rig rig;
        QVERIFY(rig.start());
        NetConnection nc;
        QVERIFY(connectTo(nc, rig.url()));
        NetStream player(&nc);
        QSignalSpy st(&player, &NetStream::netStatus);
        player.play(QStringLiteral("nobody"), 0);
        QVERIFY(waitForStatus(st, QStringLiteral("NetStream.Play.StreamNotFound")));
    }

    void mediaThreadAfterALoopInsideARead()
    {
        // The stream's ready handler runs an event loop of its own (as a dialog would) inside
        // the read that brought the stream, where its media tap is set up: the media thread
        // starts once that read is over, and the media arrive whole and in order.
        Rig rig;
        QVERIFY(rig.start());
        NetConnection pubConn, playConn;
        QVERIFY(connectTo(pubConn, rig.url()));
        QVERIFY(connectTo(playConn, rig.url()));
        NetStream player(&playConn);
        QSignalSpy playStatus(&player, &NetStream::netStatus);
        Receiver got(&player, true);
        bool waited = false;
        QObject::connect(&player, &NetStream::ready, &player, [&] {
            QTest::qWait(300);
            waited = true;
        });
        player.play(QStringLiteral("nested"), -1);
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.Start")));
        QTRY_VERIFY(waited);
        NetStream publisher(&pubConn);
        QSignalSpy pubStatus(&publisher, &NetStream::netStatus);
        publisher.publish(QStringLiteral("nested"));
        QVERIFY(waitForStatus(pubStatus, QStringLiteral("NetStream.Publish.Start")));
        const QList<FlvTag> sent = sampleMedia(800);
        publishPaced(&publisher, sent, 4);
        QTRY_COMPARE(got.media(), int(mediaOnly(sent).size()));
        QCOMPARE(mediaOnly(got.tags), mediaOnly(sent));
        QCOMPARE(got.mediaHere.load(), 0);
        QVERIFY(got.mediaElsewhere > 0);
    }

    void receiveFilters()
    {
        Rig rig;
        QVERIFY(rig.start());
        NetConnection nc;
        QVERIFY(connectTo(nc, rig.url()));
        NetStream pub(&nc);
        QSignalSpy ps(&pub, &NetStream::netStatus);
        pub.publish(QStringLiteral("s"));
        QVERIFY(waitForStatus(ps, QStringLiteral("NetStream.Publish.Start")));
        // several streams on one connection, each with its own choice
        NetStream noVideo(&nc), noAudio(&nc), slow(&nc);
        Receiver a(&noVideo), v(&noAudio), f(&slow);
        noVideo.receiveVideo(false);
        noAudio.receiveAudio(false);
        slow.receiveVideoFPS(5);
        QCOMPARE(slow.receivedVideoFPS(), 5.0);
        QSignalSpy ss(&slow, &NetStream::netStatus);
        for (NetStream *ns : {&noVideo, &noAudio, &slow})
            ns->play(QStringLiteral("s"), -1);
        QVERIFY(waitForStatus(ss, QStringLiteral("NetStream.Play.Start")));
        QTest::qWait(100);
        const QList<FlvTag> sent = sampleMedia(2000);
        publishPaced(&pub, sent, 8);
        QTRY_VERIFY(a.media() > 0 && v.media() > 0 && f.media() > 0);
        QTest::qWait(200);
        int audio = 0, video = 0;
        for (const FlvTag &t : sent)
            (t.type == FlvTag::Audio ? audio : video)++;
        QCOMPARE(a.media(), audio);
        QCOMPARE(v.media(), video);
        int slowVideo = 0;
        for (const FlvTag &t : std::as_const(f.tags))
            slowVideo += t.type == FlvTag::Video && !t.isSequenceHeader();
        // 2 s at 5 fps with key frames every 400 ms: about one frame per key frame
        QVERIFY2(slowVideo >= 4 && slowVideo <= 11, qPrintable(QString::number(slowVideo)));
    }

    // The media I/O thread reads a buffered player's media on a tick while they flow, with the
    // socket's low-water mark raised, a class tile's (buffer 0, paced again) on a tick of its
    // own, and a plain player's with no buffer as they arrive: either way a call's reply, a
    // shared object's change and the server's ping on the same connection reach this thread,
    // whether they come between media, alone right after them (where only the tick, not the
    // low-water mark, can read them) or after a pause (once the tick has ended).
    void messagesBesideGatheredMedia_data()
    {
        QTest::addColumn<double>("bufferTime");
        QTest::addColumn<int>("gatherMs");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("when");
        const std::pair<double, int> players[] = {{0.0, 0}, {0.1, 0}, {0.0, NetStream::PacedGatherMs}};
        for (const auto &[buffer, gather] : players) {
            for (const char *kind : {"call reply", "shared object change", "ping"}) {
                for (const char *when : {"between media", "right after media", "after a pause"}) {
                    QTest::addRow("buffer %g, gathered %d ms, %s %s", buffer, gather, kind, when)
                        << buffer << gather << QString::fromLatin1(kind) << QString::fromLatin1(when);
                }
            }
        }
    }
    void messagesBesideGatheredMedia()
    {
        QFETCH(double, bufferTime);
        QFETCH(int, gatherMs);
        QFETCH(QString, kind);
        QFETCH(QString, when);
        Rig rig;
        QVERIFY(rig.start());
        NetConnection pubConn, playConn;
        QVERIFY(connectTo(pubConn, rig.url()));
        QVERIFY(connectTo(playConn, rig.url()));
        rtmp::ServerConnection *playerSide = nullptr;
        for (rtmp::ServerConnection *c : rig.app.connections())
            playerSide = c; // the later of the two
        QVERIFY(playerSide);
        rtmp::SharedObject so(QStringLiteral("tile_so"));
        QVERIFY(so.connectTo(&playConn));
        QTRY_VERIFY(so.isConnected());
        bool replied = false;
        int pings = 0;
        QObject::connect(&playConn, &rtmp::RtmpConnection::userControlReceived, &playConn,
                         [&](quint16 event, const QByteArray &) {
                             pings += event == rtmp::UserControlEvent::PingRequest;
                         });

        NetStream player(&playConn);
        player.setBufferTime(bufferTime);
        player.setReadGathering(gatherMs);
        QSignalSpy playStatus(&player, &NetStream::netStatus);
        Receiver got(&player, true);
        player.play(QStringLiteral("tile"), -1);
        QVERIFY(waitForStatus(playStatus, QStringLiteral("NetStream.Play.Start")));
        NetStream publisher(&pubConn);
        QSignalSpy pubStatus(&publisher, &NetStream::netStatus);
        publisher.publish(QStringLiteral("tile"));
        QVERIFY(waitForStatus(pubStatus, QStringLiteral("NetStream.Publish.Start")));

        const auto send = [&] {
            if (kind == QLatin1String("call reply"))
                playConn.call(QStringLiteral("noSuchMethod"),
                              [&](const rtmp::CallResult &) { replied = true; });
            else if (kind == QLatin1String("shared object change"))
                rig.app.objects.setSlot(QStringLiteral("tile_so"), QStringLiteral("Ann~3"), AmfValue(true));
            else
                playerSide->sendMessage(rtmp::Control::pingRequest(7));
        };
        const auto delivered = [&] {
            if (kind == QLatin1String("call reply"))
                return replied;
            if (kind == QLatin1String("shared object change"))
                return so.hasProperty(QStringLiteral("Ann~3"));
            return pings > 0;
        };
        const QList<FlvTag> first = sampleMedia(600, 'a'), second = sampleMedia(600, 'b');
        publishPaced(&publisher, first, 2);
        if (when == QLatin1String("between media")) {
            send();
            publishPaced(&publisher, second, 2);
            QTRY_VERIFY_WITH_TIMEOUT(delivered(), 10000);
        } else {
            // Every tag read: what follows comes by itself, while the thread may still gather or,
            // after the pause, once it has gone back to reading each arrival.
            QTRY_COMPARE(got.media(), int(mediaOnly(first).size()));
            if (when == QLatin1String("after a pause"))
                QTest::qWait(3 * NetStream::MaxGatherMs);
            send();
            QTRY_VERIFY_WITH_TIMEOUT(delivered(), 10000);
            publishPaced(&publisher, second, 2);
        }
        QTRY_COMPARE(got.media(), int(mediaOnly(first).size() + mediaOnly(second).size()));
        QCOMPARE(got.mediaHere.load(), 0);
    }

    void sharedObjectsOverTheNetwork()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.app.objects.setServerOnly(QStringLiteral("users_so"));
        rig.app.objects.setSlot(QStringLiteral("users_so"), QStringLiteral("Teacher~1"),
                                AmfValue::object({{"role", "coordinator"}, {"camera", "true"}}));
        NetConnection nc1, nc2;
        QVERIFY(connectTo(nc1, rig.url(), 3));
        QVERIFY(connectTo(nc2, rig.url(), 0));
        rtmp::SharedObject so1(QStringLiteral("users_so")), so2(QStringLiteral("users_so"));
        QSignalSpy sync1(&so1, &rtmp::SharedObject::sync), sync2(&so2, &rtmp::SharedObject::sync);
        QVERIFY(so1.connectTo(&nc1));
        QVERIFY(so2.connectTo(&nc2));
        QTRY_VERIFY(so1.isConnected() && so2.isConnected());
        QTRY_COMPARE(so2.property(QStringLiteral("Teacher~1"))[u"role"].toString(),
                     QStringLiteral("coordinator"));
        QTRY_COMPARE(sync1.size(), 1);

        rig.app.objects.setSlot(QStringLiteral("users_so"), QStringLiteral("Ann~3"),
                                AmfValue::object({{"role", "student"}, {"seqNum", 4}}));
        QTRY_VERIFY(so1.hasProperty(QStringLiteral("Ann~3")) && so2.hasProperty(QStringLiteral("Ann~3")));
        QCOMPARE(so1.property(QStringLiteral("Ann~3"))[u"seqNum"], AmfValue(4)); // AMF3 keeps the integer
        rig.app.objects.removeSlot(QStringLiteral("users_so"), QStringLiteral("Teacher~1"));
        QTRY_VERIFY(!so2.hasProperty(QStringLiteral("Teacher~1")));
        const auto lastChanges = sync2.last().at(0).value<QList<rtmp::SharedObject::Change>>();
        QCOMPARE(lastChanges.value(0).code, QStringLiteral("delete"));

        // clients never write the participant object
        const int before = int(sync1.size());
        so1.setProperty(QStringLiteral("Ann~3"), AmfValue("hacked"));
        QTRY_VERIFY(sync1.size() > before);
        QCOMPARE(sync1.last().at(0).value<QList<rtmp::SharedObject::Change>>().value(0).code,
                 QStringLiteral("reject"));
        QCOMPARE(so1.property(QStringLiteral("Ann~3"))[u"role"].toString(), QStringLiteral("student"));
        QCOMPARE(rig.app.objects.findObject(QStringLiteral("users_so"))
                     ->slot(QStringLiteral("Ann~3"))[u"role"]
                     .toString(),
                 QStringLiteral("student"));

        // a writable object relays between the two encodings
        rtmp::SharedObject hand1(QStringLiteral("raise_hand_so")), hand2(QStringLiteral("raise_hand_so"));
        QVERIFY(hand1.connectTo(&nc1));
        QVERIFY(hand2.connectTo(&nc2));
        QTRY_VERIFY(hand1.isConnected() && hand2.isConnected());
        QSignalSpy msg2(&hand2, &rtmp::SharedObject::messageReceived);
        hand1.setProperty(QStringLiteral("Ann~3"), AmfValue(true));
        hand1.send(QStringLiteral("lowerAll"), {AmfValue(1.0)});
        QTRY_COMPARE(hand2.property(QStringLiteral("Ann~3")), AmfValue(true));
        QTRY_COMPARE(msg2.size(), 1);

        // a member that disconnects is forgotten, and its side knows it is no longer joined
        nc2.close();
        QTRY_COMPARE(rig.app.objects.findObject(QStringLiteral("raise_hand_so"))->members().size(), 1);
        QTRY_VERIFY(!hand2.isConnected());
        QCOMPARE(hand2.property(QStringLiteral("Ann~3")), AmfValue(true));
    }
};

QTEST_GUILESS_MAIN(TestStreamServer)
#include "tst_streamserver.moc"
