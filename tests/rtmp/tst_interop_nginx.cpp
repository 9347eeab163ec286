// Our client against nginx-rtmp, with ffmpeg as the other end: playing what ffmpeg publishes,
// and publishing what ffmpeg then reads back.
#include "tst_stream_peers.h"

#include "rtmp/Amf0.h"

using namespace peers;
using rtmp::AmfValue;
using rtmp::FlvTag;

namespace {
// A relay may move codec headers in time; frames keep their spacing.
QList<FlvTag> comparable(const QList<FlvTag> &tags)
{
    QList<FlvTag> headers;
    QList<FlvTag> out;
    qint64 first = -1;
    for (FlvTag t : tags) {
        if (t.type != FlvTag::Audio && t.type != FlvTag::Video)
            continue;
        if (t.isSequenceHeader()) {
            t.timestamp = 0;
            headers.append(t);
            continue;
        } else {
            if (first < 0)
                first = t.timestamp;
            t.timestamp -= quint32(first);
        }
        out.append(t);
    }
    // Relays send the codec headers ahead of the first frame in an order of their own.
    std::sort(headers.begin(), headers.end(),
              [](const FlvTag &a, const FlvTag &b) { return a.type < b.type; });
    return headers + out;
}

// One stream (audio or video) of a file, without ffmpeg's end-of-sequence marker.
QList<FlvTag> track(const QList<FlvTag> &tags, quint8 type)
{
    QList<FlvTag> out;
    for (const FlvTag &t : comparable(tags)) {
        if (t.type == type && !(type == FlvTag::Video && t.data.size() == 5 && t.data.startsWith("\x17\x02")))
            out.append(t);
    }
    return out;
}

QString describe(const QList<FlvTag> &a, const QList<FlvTag> &b)
{
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (!(a[i] == b[i]))
            return QStringLiteral("tag %1 differs: type %2/%3 ts %4/%5 size %6/%7 bytes %8/%9")
                .arg(i)
                .arg(a[i].type)
                .arg(b[i].type)
                .arg(a[i].timestamp)
                .arg(b[i].timestamp)
                .arg(a[i].data.size())
                .arg(b[i].data.size())
                .arg(QString::fromLatin1(a[i].data.left(12).toHex()), QString::fromLatin1(b[i].data.left(12).toHex()));
    }
    return QStringLiteral("counts %1/%2").arg(a.size()).arg(b.size());
}

QString probeCodecs(const QString &target)
{
    QByteArray out;
    run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_name"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), target},
        30000, &out);
    QStringList codecs = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    for (QString &c : codecs)
        c = c.trimmed();
    codecs.sort();
    return codecs.join(u',');
}
} // namespace

class TestInteropNginx : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<FlvTag>();
        for (const char *t : {"nginx", "ffmpeg", "ffprobe"}) {
            if (!tool(t))
                QFAIL(qPrintable(
                    QStringLiteral("%1 is not installed (scripts/deps/media.txt)").arg(QLatin1String(t))));
        }
        QVERIFY2(QFile::exists(QStringLiteral("/usr/lib/nginx/modules/ngx_rtmp_module.so")),
                 "libnginx-mod-rtmp is not installed");
    }

    void codecs_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QString>("expected");
        QTest::newRow("h264 aac") << "libx264"
                                  << "aac"
                                  << "aac,h264";
        QTest::newRow("sorenson nellymoser") << "flv"
                                             << "nellymoser"
                                             << "flv1,nellymoser";
        QTest::newRow("sorenson speex") << "flv"
                                        << "libspeex"
                                        << "flv1,speex";
    }

    void playWhatFfmpegPublishes_data() { codecs_data(); }
    void playWhatFfmpegPublishes()
    {
        QFETCH(QString, video);
        QFETCH(QString, audio);
        Nginx nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error));
        const QString src = nginx.dir.filePath(QStringLiteral("src.flv"));
        QVERIFY(makeFlv(src, video, audio));
        const QList<FlvTag> fileTags = readFlv(src);

        rtmp::NetConnection nc;
        QVERIFY(connectTo(nc, nginx.url()));
        rtmp::NetStream ns(&nc);
        ns.setBufferTime(0);
        QSignalSpy status(&ns, &rtmp::NetStream::netStatus);
        Receiver got(&ns);
        ns.play(QStringLiteral("lesson"), -1);
        QVERIFY(waitForStatus(status, QStringLiteral("NetStream.Play.Start")));

        QCOMPARE(run(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-re"), QStringLiteral("-i"), src, QStringLiteral("-c"),
                      QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("flv"),
                      nginx.url(QStringLiteral("lesson"))}),
                 0);
        const QList<FlvTag> expected = comparable(fileTags);
        QTRY_COMPARE_WITH_TIMEOUT(got.media(), int(expected.size()), 10000);
        const QList<FlvTag> received = comparable(got.tags);
        QVERIFY2(received == expected, qPrintable(describe(received, expected)));
        QVERIFY(got.gotData(QStringLiteral("onMetaData")));
        QVERIFY(waitForStatus(status, QStringLiteral("NetStream.Buffer.Full")));
    }

    void ffmpegReadsWhatWePublish_data() { codecs_data(); }
    void ffmpegReadsWhatWePublish()
    {
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(QString, expected);
        Nginx nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error));
        const QString src = nginx.dir.filePath(QStringLiteral("src.flv"));
        const QString out = nginx.dir.filePath(QStringLiteral("out.flv"));
        QVERIFY(makeFlv(src, video, audio));
        const QList<FlvTag> fileTags = readFlv(src);

        QProcess reader;
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-y"), QStringLiteral("-analyzeduration"), QStringLiteral("1000000"),
                      QStringLiteral("-rw_timeout"), QStringLiteral("3000000"), QStringLiteral("-i"),
                      nginx.url(QStringLiteral("upload")), QStringLiteral("-c"), QStringLiteral("copy"),
                      QStringLiteral("-f"), QStringLiteral("flv"), out});
        QVERIFY(reader.waitForStarted());
        // Published only once ffmpeg's play has reached nginx: a player that joins late misses
        // the first tags, and a loaded machine can take well over a second to start ffmpeg.
        QTRY_VERIFY_WITH_TIMEOUT(nginx.server.errorLog().contains(QStringLiteral("play: name='upload'")),
                                 15000);

        rtmp::NetConnection nc;
        QVERIFY(connectTo(nc, nginx.url()));
        rtmp::NetStream ns(&nc);
        QSignalSpy status(&ns, &rtmp::NetStream::netStatus);
        ns.publish(QStringLiteral("upload"));
        QVERIFY(waitForStatus(status, QStringLiteral("NetStream.Publish.Start")));
        QElapsedTimer clock;
        clock.start();
        for (const FlvTag &t : fileTags) {
            if (t.type == FlvTag::Script) {
                const rtmp::AmfDecodeResult meta = rtmp::decodeAmfValues(t.data);
                if (meta.ok() && meta.values.size() >= 2)
                    ns.setMetaData(meta.values[1]);
                continue;
            }
            while (clock.elapsed() < t.timestamp)
                QTest::qWait(5);
            ns.sendTag(t);
        }
        QTest::qWait(300);
        ns.close();
        // ffmpeg would wait for a new publisher; its read timeout ends the input and it
        // finishes the file.
        QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 15000);
        QCOMPARE(probeCodecs(out), expected);
        const QList<FlvTag> back = readFlv(out);
        for (quint8 type : {quint8(FlvTag::Audio), quint8(FlvTag::Video)}) {
            const QList<FlvTag> a = track(back, type);
            const QList<FlvTag> b = track(fileTags, type);
            QVERIFY2(a == b, qPrintable(describe(a, b)));
        }
    }
};

QTEST_GUILESS_MAIN(TestInteropNginx)
#include "tst_interop_nginx.moc"
