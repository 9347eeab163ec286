// Receives one live stream from nginx-rtmp with our client (in this process) and with
// rtmpdump (a child) at the same time, and prints the CPU time each spent and their ratio.
// Target: our client at most 0.7 times rtmpdump's CPU time. Prints figures, never fails on them.
//
//   bench_stream_client [seconds]   (default 60)
#include "rtmp/NetConnection.h"
#include "rtmp/NetStream.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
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
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    QTemporaryDir dir;

    std::printf("generating a %d s H.264/AAC stream...\n", seconds);
    const QString src = dir.filePath(QStringLiteral("src.flv"));
    if (runToEnd(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25",
                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", QString::number(seconds),
                  "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "1500k", "-g", "50", "-pix_fmt", "yuv420p",
                  "-c:a", "aac", "-b:a", "128k", "-f", "flv", src}) != 0) {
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

    rtmp::NetConnection nc;
    bool connected = false;
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, [&](const rtmp::AmfValue &info) {
        connected = info[u"code"].toString() == QLatin1String("NetConnection.Connect.Success");
    });
    nc.connect(base);
    for (int i = 0; i < 500 && !connected; ++i)
        spin(10);
    if (!connected) {
        std::printf("could not connect to nginx\n");
        return 1;
    }
    rtmp::NetStream ns(&nc);
    ns.setBufferTime(0);
    quint64 tags = 0, bytes = 0;
    QObject::connect(&ns, &rtmp::NetStream::tagReceived, [&](const rtmp::FlvTag &t) {
        ++tags;
        bytes += quint64(t.data.size());
    });
    ns.play(QStringLiteral("bench"), -1);

    const QByteArray url = (base + QStringLiteral("/bench")).toUtf8();
    const QByteArray dumpFile = dir.filePath(QStringLiteral("rtmpdump.flv")).toLocal8Bit();
    const char *dumpArgs[] = {"rtmpdump", "-q", "--live", "-m", "10", "-r", url.constData(), "-o",
                              dumpFile.constData(), nullptr};
    pid_t dump = 0;
    if (posix_spawnp(&dump, "rtmpdump", nullptr, nullptr, const_cast<char **>(dumpArgs), environ) != 0) {
        std::printf("rtmpdump did not start\n");
        return 1;
    }
    spin(1000);

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer wall;
    wall.start();
    std::printf("publishing for %d s...\n", seconds);
    runToEnd(QStringLiteral("ffmpeg"),
             {"-hide_banner", "-loglevel", "error", "-re", "-i", src, "-c", "copy", "-f", "flv", base + "/bench"});
    spin(1500);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);

    int status = 0;
    rusage dumpUsage{};
    // rtmpdump ends when the stream is unpublished; its own timeout bounds the wait.
    wait4(dump, &status, 0, &dumpUsage);
    nginx.terminate();
    nginx.waitForFinished(3000);

    // Our process also ran the ffmpeg and nginx bookkeeping of QProcess: a small overcount.
    const double ours = cpuMs(after) - cpuMs(before);
    const double theirs = cpuMs(dumpUsage);
    std::printf("\nstream: %d s, %.1f s wall\n", seconds, wall.elapsed() / 1000.0);
    std::printf("our client: %llu tags, %.2f MB, CPU %.1f ms\n", static_cast<unsigned long long>(tags),
                bytes / 1e6, ours);
    std::printf("rtmpdump:   %.2f MB written, CPU %.1f ms (exit %d)\n",
                QFile(QString::fromLocal8Bit(dumpFile)).size() / 1e6, theirs,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    if (theirs > 0)
        std::printf("ratio ours/rtmpdump: %.2fx (target at most 0.70x: %s)\n", ours / theirs,
                    ours / theirs <= 0.7 ? "met" : "not met");
    return 0;
}
