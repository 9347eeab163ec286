// Receiving a live stream allocates nothing per chunk or per message once it runs: our client
// plays what ffmpeg publishes through nginx-rtmp while a counting allocator counts every heap
// allocation of this program between the first message of the steady state and the last one.
#include "CountingAllocator.h"
#include "tst_stream_peers.h"

using namespace peers;
using rtmp::AmfValue;

namespace {
// Messages before the steady state: the codec headers and the first second of media, while the
// receive buffers are set up.
constexpr int SteadyFrom = 60;

struct Window
{
    int messages = 0;
    unsigned long long atSteady = 0;
    unsigned long long atLast = 0;

    void message()
    {
        if (++messages == SteadyFrom)
            atSteady = countingAllocator::count();
        atLast = countingAllocator::count();
    }
    int steadyMessages() const { return qMax(0, messages - SteadyFrom); }
    unsigned long long allocations() const { return atLast - atSteady; }
    // The counter sees the whole test process: on a busy machine the test's own process
    // handling and Qt's event machinery add a few allocations in the window. Anything per
    // chunk, message or tag gives one or more per message, and a timer record re-made every few
    // tags one per ten or so, which this still catches.
    bool nothingPerMessage() const
    {
        qInfo("%llu allocations for %d messages", allocations(), steadyMessages());
        return allocations() * 20 < quint64(steadyMessages());
    }
};

// The stream's messages as the connection hands them on, without a player on top.
struct MediaCounter : rtmp::StreamMessageReceiver
{
    Window window;
    void streamMessage(const rtmp::RtmpMessage &m) override
    {
        if (m.isMedia())
            window.message();
    }
};

// Frames of several chunks each (nginx sends 4096-byte chunks), as a lesson's camera sends.
bool makeStream(const QString &path)
{
    return run(QStringLiteral("ffmpeg"), {"-hide_banner",
                                          "-loglevel",
                                          "error",
                                          "-y",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "testsrc=size=640x360:rate=25",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "sine=frequency=440:sample_rate=44100",
                                          "-t",
                                          "6",
                                          "-c:v",
                                          "libx264",
                                          "-preset",
                                          "ultrafast",
                                          "-b:v",
                                          "1500k",
                                          "-g",
                                          "50",
                                          "-pix_fmt",
                                          "yuv420p",
                                          "-c:a",
                                          "aac",
                                          "-f",
                                          "flv",
                                          path}) == 0;
}
} // namespace

class TestStreamAllocations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!countingAllocator::available())
            QSKIP("this build brings an allocator of its own (a sanitizer): nothing to count");
        for (const char *t : {"nginx", "ffmpeg"}) {
            if (!tool(t))
                QFAIL(qPrintable(
                    QStringLiteral("%1 is not installed (scripts/deps/media.txt)").arg(QLatin1String(t))));
        }
        QVERIFY2(NginxRtmp::available(), "libnginx-mod-rtmp is not installed");
        QVERIFY(m_nginx.start());
        m_source = m_nginx.dir.filePath(QStringLiteral("src.flv"));
        QVERIFY(makeStream(m_source));
    }

    // Below the player: pipe, chunk reader, session and connection hand each message on with
    // no allocation at all.
    void connectionAllocatesNothingPerMessage()
    {
        rtmp::NetConnection nc;
        QVERIFY(connectTo(nc, m_nginx.url()));
        double streamId = 0;
        nc.sendCall(0, QStringLiteral("createStream"), {AmfValue(nullptr)},
                    [&](const rtmp::CallResult &r) { streamId = r.ok ? r.value.toDouble() : -1; });
        QTRY_VERIFY(streamId != 0);
        QVERIFY(streamId > 0);
        MediaCounter counter;
        nc.addStreamReceiver(&counter);
        nc.sendCommand(quint32(streamId), QStringLiteral("play"), 0,
                       {AmfValue(nullptr), AmfValue(QStringLiteral("connection")), AmfValue(-1000.0)});
        publish(QStringLiteral("connection"));
        nc.removeStreamReceiver(&counter);

        QVERIFY2(counter.window.steadyMessages() > 100, qPrintable(QString::number(counter.window.messages)));
        QVERIFY2(counter.window.nothingPerMessage(), qPrintable(QString::number(counter.window.allocations())));
    }

    // A player with a buffer on top: its tags are views of the same blocks, and moving its drain
    // timer while media flow allocates nothing either.
    void playerAllocatesNothingPerTag()
    {
        rtmp::NetConnection nc;
        QVERIFY(connectTo(nc, m_nginx.url()));
        rtmp::NetStream ns(&nc);
        ns.setBufferTime(0.1);
        QSignalSpy status(&ns, &rtmp::NetStream::netStatus);
        Window window;
        QObject::connect(&ns, &rtmp::NetStream::tagReceived, &ns, [&](const rtmp::FlvTag &t) {
            if (t.type != rtmp::FlvTag::Script)
                window.message();
        });
        ns.play(QStringLiteral("player"), -1);
        QVERIFY(waitForStatus(status, QStringLiteral("NetStream.Play.Start")));
        publish(QStringLiteral("player"));

        QVERIFY2(window.steadyMessages() > 100, qPrintable(QString::number(window.messages)));
        QVERIFY2(window.nothingPerMessage(), qPrintable(QString::number(window.allocations())));
    }

private:
    // Publishes the stream in real time; the test's loop receives meanwhile.
    void publish(const QString &name)
    {
        QCOMPARE(run(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-re", "-i", m_source,
                                                "-c", "copy", "-f", "flv", m_nginx.url(name)}),
                 0);
        // What the relay still had on its way.
        QTest::qWait(300);
    }

    // A small acknowledgement window: the receiver acknowledges every second or so, inside the
    // counted stretch.
    Nginx m_nginx{QStringLiteral("    ack_window 200000;")};
    QString m_source;
};

QTEST_GUILESS_MAIN(TestStreamAllocations)
#include "tst_streamallocations.moc"
