// Receives one live stream from nginx-rtmp with our client (in this process) and with
// rtmpdump (a child) at the same time, and prints the CPU time each spent and their ratio.
// Target: our client at most 0.7 times rtmpdump's CPU time. Prints figures, never fails on them.
//
//   bench_stream_client [seconds]   (default 60)
#include "rtmp/NetConnection.h"
#include "rtmp/NetStream.h"
#include "rtmp/RtmpMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {
double cpuMs(const rusage &r)
{
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 +
           (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

// The benchmark's own waits sleep in an event loop, so they cost no CPU of their own.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int runToEnd(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    return p.exitCode();
}
} // namespace

// Child mode: our client alone in its process, receiving until the stream ends; writes the CPU
// time from connect to the end (and the bytes received) to a file.
int receive(const QString &base, const QString &report)
{
    rusage start{};
    getrusage(RUSAGE_SELF, &start);
    rtmp::NetConnection nc;
    rtmp::NetStream *ns = nullptr;
    quint64 tags = 0, bytes = 0;
    const auto finish = [&] {
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        QFile f(report);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::number(cpuMs(end) - cpuMs(start)) + ' ' + QByteArray::number(tags) + ' ' +
                QByteArray::number(bytes));
        QCoreApplication::quit();
    };
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, [&](const rtmp::AmfValue &info) {
        const QString code = info[u"code"].toString();
        if (code != QLatin1String("NetConnection.Connect.Success")) {
            finish();
            return;
        }
        ns = new rtmp::NetStream(&nc, &nc);
        ns->setBufferTime(0);
        QObject::connect(ns, &rtmp::NetStream::tagReceived, [&](const rtmp::FlvTag &t) {
            ++tags;
            bytes += quint64(t.data.size());
        });
        QObject::connect(ns, &rtmp::NetStream::netStatus, [&](const rtmp::AmfValue &s) {
            const QString c = s[u"code"].toString();
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::fprintf(stderr, "receiver: %s\n", qPrintable(c));
            if (c == QLatin1String("NetStream.Play.UnpublishNotify") ||
                c == QLatin1String("NetStream.Play.Stop"))
                finish();
        });
        ns->play(QStringLiteral("bench"), -1);
    });
    // nginx ends a live stream for its players with a stream-EOF user control event.
    QObject::connect(&nc, &rtmp::RtmpConnection::userControlReceived, [&](quint16 event, const QByteArray &) {
        if (event == rtmp::UserControlEvent::StreamEof)
            finish();
    });
    nc.connect(base);
    return QCoreApplication::exec();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--receive")
        return receive(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    QTemporaryDir dir;

    std::printf("generating a %d s H.264/AAC stream...\n", seconds);
    const QString src = dir.filePath(QStringLiteral("src.flv"));
    if (runToEnd(QStringLiteral("ffmpeg"), {"-hide_banner",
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
                                            QString::number(seconds),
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
                                            "-b:a",
                                            "128k",
                                            "-f",
                                            "flv",
                                            src}) != 0) {
        std::printf("ffmpeg could not generate the stream\n");
        return 1;
    }

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QFile conf(dir.filePath(QStringLiteral("nginx.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\ndaemon off;\n"
                              "master_process off;\nerror_log %1/error.log warn;\npid %1/nginx.pid;\n"
                              "events { worker_connections 64; }\n"
                              "rtmp { server { listen 127.0.0.1:%2; chunk_size 4096;\n"
                              "  application live { live on; } } }\n")
                   .arg(dir.path())
                   .arg(port)
                   .toUtf8());
    conf.close();
    QProcess nginx;
    nginx.start(QStringLiteral("nginx"), {"-p", dir.path(), "-c", conf.fileName()});
    if (!nginx.waitForStarted()) {
        std::printf("nginx did not start\n");
        return 1;
    }
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100))
            break;
        spin(20);
    }
    const QString base = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(port);

    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    const QByteArray baseUrl = base.toLocal8Bit();
    const QByteArray reportFile = dir.filePath(QStringLiteral("ours.txt")).toLocal8Bit();
    const char *oursArgs[] = {self.constData(), "--receive", baseUrl.constData(), reportFile.constData(),
                              nullptr};
    pid_t ours = 0;
    if (posix_spawn(&ours, self.constData(), nullptr, nullptr, const_cast<char **>(oursArgs), environ) != 0) {
        std::printf("our receiver did not start\n");
        return 1;
    }
    const QByteArray url = (base + QStringLiteral("/bench")).toUtf8();
    const QByteArray dumpFile = dir.filePath(QStringLiteral("rtmpdump.flv")).toLocal8Bit();
    const char *dumpArgs[] = {"rtmpdump",           "-q",   "--live", "-m", "10", "-r", url.constData(), "-o",
                              dumpFile.constData(), nullptr};
    pid_t dump = 0;
    if (posix_spawnp(&dump, "rtmpdump", nullptr, nullptr, const_cast<char **>(dumpArgs), environ) != 0) {
        std::printf("rtmpdump did not start\n");
        return 1;
    }
    spin(1000);

    QElapsedTimer wall;
    wall.start();
    std::printf("publishing for %d s...\n", seconds);
    runToEnd(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-re", "-i", src, "-c", "copy",
                                        "-f", "flv", base + "/bench"});
    int oursStatus = 0;
    rusage oursUsage{};
    wait4(ours, &oursStatus, 0, &oursUsage);
    int status = 0;
    rusage dumpUsage{};
    // rtmpdump ends when the stream is unpublished; its own timeout bounds the wait.
    wait4(dump, &status, 0, &dumpUsage);
    nginx.terminate();
    nginx.waitForFinished(3000);

    QFile reportIn(QString::fromLocal8Bit(reportFile));
    reportIn.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = reportIn.readAll().split(' ');
    const double oursWindow = fields.value(0).toDouble();
    const double oursTotal = cpuMs(oursUsage);
    const double theirs = cpuMs(dumpUsage);
    std::printf("\nstream: %d s, %.1f s wall\n", seconds, wall.elapsed() / 1000.0);
    std::printf("our client: %s tags, %.2f MB, CPU %.1f ms from connect to end, %.1f ms whole process\n",
                fields.value(1).constData(), fields.value(2).toDouble() / 1e6, oursWindow, oursTotal);
    std::printf("rtmpdump:   %.2f MB written, CPU %.1f ms whole process (exit %d)\n",
                QFile(QString::fromLocal8Bit(dumpFile)).size() / 1e6, theirs,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    if (theirs > 0) {
        std::printf("ratio ours/rtmpdump, receiving: %.2fx (target at most 0.70x: %s)\n", oursWindow / theirs,
                    oursWindow / theirs <= 0.7 ? "met" : "not met");
        std::printf("ratio ours/rtmpdump, whole process (incl. Qt start-up): %.2fx\n", oursTotal / theirs);
    }
    return 0;
}
