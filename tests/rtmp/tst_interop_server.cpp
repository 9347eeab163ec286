// Our server against outside clients: ffmpeg publishes, ffmpeg (over rtmp:// and rtmpt://) and
// rtmpdump play, and what they write must be the published streams.
#include "tst_stream_peers.h"

#include <vector>

using namespace peers;
using rtmp::FlvTag;

namespace {
QList<FlvTag> track(const QList<FlvTag> &tags, quint8 type)
{
    QList<FlvTag> out;
    qint64 first = -1;
    for (FlvTag t : tags) {
        if (t.type != type || (type == FlvTag::Video && t.data.size() == 5 && t.data.startsWith("\x17\x02")))
            continue;
        if (t.isSequenceHeader()) {
            t.timestamp = 0;
        } else {
            if (first < 0)
                first = t.timestamp;
            t.timestamp -= quint32(first);
        }
        out.append(t);
    }
    return out;
}

QString describe(const QList<FlvTag> &a, const QList<FlvTag> &b)
{
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (!(a[i] == b[i]))
            return QStringLiteral("tag %1 differs: ts %2/%3 size %4/%5")
                .arg(i)
                .arg(a[i].timestamp)
                .arg(b[i].timestamp)
                .arg(a[i].data.size())
                .arg(b[i].data.size());
    }
    return QStringLiteral("counts %1/%2").arg(a.size()).arg(b.size());
}

struct Player
{
    QString name;
    QString output;
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
};
} // namespace

class TestInteropServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        for (const char *t : {"ffmpeg", "rtmpdump"}) {
            if (!tool(t))
                QFAIL(qPrintable(
                    QStringLiteral("%1 is not installed (scripts/deps/media.txt)").arg(QLatin1String(t))));
        }
    }

    void relayToOutsidePlayers_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::newRow("h264 aac") << "libx264"
                                  << "aac";
        QTest::newRow("sorenson nellymoser") << "flv"
                                             << "nellymoser";
    }
    void relayToOutsidePlayers()
    {
        QFETCH(QString, video);
        QFETCH(QString, audio);
        TestApp app;
        rtmp::Server server;
        server.addApplication(QStringLiteral("kavant"), &app);
        QVERIFY(server.listenRtmp(QHostAddress::LocalHost, 0));
        QVERIFY(server.listenRtmpt(QHostAddress::LocalHost, 0));
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src.flv"));
        QVERIFY(makeFlv(src, video, audio, 3));
        const QList<FlvTag> fileTags = readFlv(src);
        const QString rtmpUrl = QStringLiteral("rtmp://127.0.0.1:%1/kavant/lesson").arg(server.rtmpPort());
        const QString rtmptUrl = QStringLiteral("rtmpt://127.0.0.1:%1/kavant/lesson").arg(server.rtmptPort());

        std::vector<Player> players;
        const QStringList ffIn{
            QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),        QStringLiteral("error"),
            QStringLiteral("-y"),           QStringLiteral("-analyzeduration"), QStringLiteral("1000000"),
            QStringLiteral("-rw_timeout"),  QStringLiteral("4000000"),          QStringLiteral("-i")};
        const QStringList ffOut{QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                                QStringLiteral("flv")};
        for (const QString &url : {rtmpUrl, rtmptUrl}) {
            Player p;
            p.name = QStringLiteral("ffmpeg ") + url.left(url.indexOf(u':'));
            p.output = dir.filePath(QStringLiteral("ffmpeg-%1.flv").arg(players.size()));
            p.process->start(QStringLiteral("ffmpeg"),
                             ffIn + QStringList{url} + ffOut + QStringList{p.output});
            players.push_back(std::move(p));
        }
        {
            Player p;
            p.name = QStringLiteral("rtmpdump");
            p.output = dir.filePath(QStringLiteral("rtmpdump.flv"));
            p.process->start(QStringLiteral("rtmpdump"),
                             {QStringLiteral("-q"), QStringLiteral("--live"), QStringLiteral("-m"),
                              QStringLiteral("5"), QStringLiteral("-r"), rtmpUrl, QStringLiteral("-o"),
                              p.output});
            players.push_back(std::move(p));
        }
        for (Player &p : players)
            QVERIFY(p.process->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(app.streams.playerCount(QStringLiteral("lesson")) == 3, 10000);

        QCOMPARE(run(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-re"), QStringLiteral("-i"), src, QStringLiteral("-c"),
                      QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("flv"), rtmpUrl}),
                 0);
        QTRY_VERIFY(!app.streams.isPublished(QStringLiteral("lesson")));
        for (Player &p : players) {
            QTRY_VERIFY_WITH_TIMEOUT(p.process->state() == QProcess::NotRunning, 15000);
            const QList<FlvTag> got = readFlv(p.output);
            for (quint8 type : {quint8(FlvTag::Audio), quint8(FlvTag::Video)}) {
                const QList<FlvTag> a = track(got, type);
                const QList<FlvTag> b = track(fileTags, type);
                QVERIFY2(a == b, qPrintable(p.name + u": " + describe(a, b) + u"\n" +
                                            QString::fromUtf8(p.process->readAll())));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestInteropServer)
#include "tst_interop_server.moc"
