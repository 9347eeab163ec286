// Receives one live stream from nginx-rtmp with our client twice and with rtmpdump, each in a
// child process of its own and all at the same time, and prints for each the CPU time (user +
// system, from wait4), the wake-ups (voluntary context switches) and the system calls per second
// (perf stat on the syscall tracepoint, where perf can count it), and their ratios. All do the
// same work with what they receive: write it as FLV to /dev/null. Our receivers take the audio
// and video on their connection's media I/O thread, as the app's played streams do (the data tags
// on the event loop, which otherwise sleeps): one as a buffered player (100 ms), one as a class
// tile plays (buffer 0, TileStreams::DefaultBuffer, through the NetStream calls TileStream makes:
// setBufferTime, setReadGathering of NetStream::PacedGatherMs, setMediaHandler, play live; the
// tile's decoder spaces the gathered media out again, which is not part of this figure). Each of
// ours also counts its heap allocations (a counting allocator in this program) from its 250th
// message to its last. With several rounds the medians count. To say where the CPU goes, it also prints each receiver's
// start-up and exit alone (started against a closed port, five times) and the CPU per wake-up
// beyond that. For information it runs a floor beside them on the same stream, twice
// (bench_stream_floor: plain C, recv() only, no parsing; once blocking, once waiting in epoll as
// our media I/O thread does), to show what is the kernel's. Targets: our whole process at most
// 0.7 times rtmpdump's CPU time, for each of ours; no allocation per message in the steady state.
// Prints figures, never fails on them.
//
//   bench_stream_client [seconds] [rounds]   (default 60 s, 1 round: under two minutes)
#include "../../tests/common/CountingAllocator.h"
#include "../common/TargetLines.h"
#include "rtmp/FlvWriter.h"
#include "rtmp/NetConnection.h"
#include "rtmp/NetStream.h"
#include "rtmp/RtmpMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {
double userMs(const rusage &r)
{
    return r.ru_utime.tv_sec * 1000.0 + r.ru_utime.tv_usec / 1000.0;
}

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

// Counts the system calls of a running process until stopped (perf stat on the syscall
// tracepoint); pid 0 when perf cannot count here.
struct SyscallCount
{
    pid_t perf = 0;
    QString output;

    static bool available()
    {
        QProcess p;
        p.start(QStringLiteral("perf"), {"stat", "-x,", "-e", "raw_syscalls:sys_enter", "true"});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
               !p.readAllStandardError().contains("not supported");
    }

    void attach(pid_t target, const QString &file)
    {
        output = file;
        const QByteArray pid = QByteArray::number(target), out = file.toLocal8Bit();
        const char *args[] = {
            "perf",          "stat", "-x,",           "-e",   "raw_syscalls:sys_enter", "-p",
            pid.constData(), "-o",   out.constData(), nullptr};
        if (posix_spawnp(&perf, "perf", nullptr, nullptr, const_cast<char **>(args), environ) != 0)
            perf = 0;
    }

    // Stops counting and returns the count, -1 when there is none.
    double stop()
    {
        if (perf <= 0)
            return -1;
        kill(perf, SIGINT);
        waitpid(perf, nullptr, 0);
        perf = 0;
        QFile f(output);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.contains("raw_syscalls:sys_enter")) {
                bool ok = false;
                const double n = line.split(',').value(0).toDouble(&ok);
                return ok ? n : -1;
            }
        }
        return -1;
    }
};

// Starts a child whose output goes to out (or /dev/null) and its complaints to /dev/null; 0 when
// it could not start.
pid_t spawnQuiet(const char *const args[], const char *out = "/dev/null")
{
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &quiet, nullptr, const_cast<char **>(args), environ);
    posix_spawn_file_actions_destroy(&quiet);
    return spawned == 0 ? pid : 0;
}

// CPU time of a child started with args that ends by itself (wait4's figure).
double childCpu(const char *const args[])
{
    const pid_t pid = spawnQuiet(args);
    if (pid <= 0)
        return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return cpuMs(usage);
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
} // namespace

// Messages received before the steady state begins: connecting, the codec headers and the first
// seconds of media, while the receiver's buffers are still being set up.
constexpr quint64 SteadyFromTag = 250;

// Child mode: our client alone in its process, playing with bufferSeconds of buffer until the
// stream ends and writing the tags as FLV to /dev/null (as rtmpdump does with -o /dev/null);
// writes the CPU time from connect to the end, the tags and bytes received and the heap
// allocations between the steady state's first tag and the last one to a file.
int receive(const QString &base, const QString &report, double bufferSeconds, int gatherMs)
{
    rusage start{};
    getrusage(RUSAGE_SELF, &start);
    QFile sink(QStringLiteral("/dev/null"));
    sink.open(QIODevice::WriteOnly);
    rtmp::FlvWriter flv(&sink);
    flv.writeHeader(true, true);
    rtmp::NetConnection nc;
    rtmp::NetStream *ns = nullptr;
    quint64 tags = 0, bytes = 0;
    unsigned long long allocsAtSteady = 0, allocsAtLast = 0;
    // The steady state's length in media time (a live stream's runs in real time): no clock
    // reading of our own per tag.
    quint32 steadyFromTimestamp = 0;
    qint64 steadyMs = 0;
    // Audio and video come on the connection's media I/O thread, the data tags here: one writer.
    std::mutex writing;
    bool finished = false;
    const auto finish = [&] {
        if (finished)
            return;
        finished = true;
        // Returns once the media thread is out of the handler: its counts are final.
        if (ns)
            ns->setMediaHandler({});
        sink.flush();
        // Where the wake-ups are: each thread's voluntary context switches.
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
            for (const QString &task :
                 QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
                status.open(QIODevice::ReadOnly);
                QByteArray name, switches;
                for (const QByteArray &line : status.readAll().split('\n')) {
                    if (line.startsWith("Name:"))
                        name = line.mid(5).trimmed();
                    else if (line.startsWith("voluntary_ctxt_switches:"))
                        switches = line.mid(24).trimmed();
                }
                std::fprintf(stderr, "receiver at buffer %g, thread %s (%s): %s voluntary switches\n",
                             bufferSeconds, qPrintable(task), name.constData(), switches.constData());
            }
        }
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        QFile f(report);
        f.open(QIODevice::WriteOnly);
        const quint64 steadyTags = tags > SteadyFromTag ? tags - SteadyFromTag : 0;
        f.write(QByteArray::number(cpuMs(end) - cpuMs(start)) + ' ' + QByteArray::number(tags) + ' ' +
                QByteArray::number(bytes) + ' ' + QByteArray::number(steadyTags) + ' ' +
                QByteArray::number(allocsAtLast - allocsAtSteady) + ' ' + QByteArray::number(steadyMs));
        QCoreApplication::quit();
    };
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, [&](const rtmp::AmfValue &info) {
        const QString code = info[u"code"].toString();
        if (code != QLatin1String("NetConnection.Connect.Success")) {
            finish();
            return;
        }
        ns = new rtmp::NetStream(&nc, &nc);
        // A player's usual buffer (rtmpdump asks the server for hours of it) has the media I/O
        // thread read on a 100 ms tick while the media flow; a class tile's 0 on a tick of its
        // gathering.
        ns->setBufferTime(bufferSeconds);
        // A class tile spaces its pictures and sound out again itself, so its reads gather too.
        ns->setReadGathering(gatherMs);
        const auto take = [&](const rtmp::FlvTag &t) {
            std::lock_guard lock(writing);
            ++tags;
            bytes += quint64(t.data.size());
            flv.writeTag(t);
            if (tags == SteadyFromTag) {
                allocsAtSteady = countingAllocator::count();
                steadyFromTimestamp = t.timestamp;
            }
            allocsAtLast = countingAllocator::count();
            if (tags >= SteadyFromTag && t.timestamp > steadyFromTimestamp)
                steadyMs = qint64(t.timestamp - steadyFromTimestamp);
        };
        // As the app's played streams do: the media straight to their consumer, off the event loop.
        ns->setMediaHandler(take);
        QObject::connect(ns, &rtmp::NetStream::tagReceived, take);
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
    // The receiver prints nothing, as rtmpdump -q does not.
    if (argc == 6 && QByteArray(argv[1]) == "--receive")
        return receive(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       QString::fromLocal8Bit(argv[4]).toDouble(), QByteArray(argv[5]).toInt());
    bench::heading(
        "One live stream from nginx-rtmp received by our client (as a buffered player and as a class "
        "tile) and by rtmpdump, all at the same time",
        "whole-process CPU (user + system from wait4) from spawn to exit of each receiver, all writing FLV "
        "to /dev/null",
        "rtmpdump -q --live -m 3 -r URL -o /dev/null, at the same time on the same stream (and, for "
        "information, bench_stream_floor: recv() only, no parsing)");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    const int rounds = qMax(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1);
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
    const QByteArray url = (base + QStringLiteral("/bench")).toUtf8();
    // Start-up and exit alone: each receiver against a port nobody listens on.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 closedPort = closed.serverPort();
    closed.close();
    const QByteArray closedBase = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(closedPort).toLocal8Bit();
    const QByteArray closedUrl = closedBase + "/bench";
    const QByteArray closedReport = dir.filePath(QStringLiteral("closed.txt")).toLocal8Bit();
    // The floor: a plain C reader that plays the same stream and only recv()s it.
    const QByteArray floorExe =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/bench_stream_floor")).toLocal8Bit();
    const QByteArray portText = QByteArray::number(port), closedPortText = QByteArray::number(closedPort);
    const bool haveFloor = QFile::exists(QString::fromLocal8Bit(floorExe));
    QList<double> oursStartup, dumpStartup, floorStartup;
    for (int i = 0; i < 5; ++i) {
        const char *f[] = {
            floorExe.constData(), "127.0.0.1", closedPortText.constData(), "live", "bench", nullptr};
        if (haveFloor)
            floorStartup.append(childCpu(f));
        const char *o[] = {self.constData(),         "--receive", closedBase.constData(),
                           closedReport.constData(), "0.1",       "0",     nullptr};
        const char *d[] = {"rtmpdump", "-q", "-r", closedUrl.constData(), "-o", "/dev/null", nullptr};
        // A report file rewritten in place would cost the receiver the file system's flush on close.
        QFile::remove(QString::fromLocal8Bit(closedReport));
        oursStartup.append(childCpu(o));
        dumpStartup.append(childCpu(d));
    }
    const bool countSyscalls = SyscallCount::available();
    if (!countSyscalls)
        std::printf("(perf cannot count system calls here: those figures are left out)\n");
    struct Side
    {
        QList<double> cpu, user, wakeups, faults, perWakeup;
    } dump;
    // Our two receivers: the buffered player, and the class tile as TileStream plays it (buffer
    // TileStreams::DefaultBuffer, 0).
    struct Ours : Side
    {
        const char *label = nullptr;
        const char *target = nullptr;
        QByteArray buffer, gather = "0", report;
        pid_t pid = 0;
        rusage usage{};
        QList<double> windows;
        // Heap allocations per message in the steady state, over all rounds.
        double steadyMessages = 0, steadyAllocations = 0, steadySeconds = 0;
        double syscallRate = -1;
        SyscallCount calls;
        // Rounds in which it had to be ended.
        int stuck = 0;
    } ours[2];
    ours[0].label = "buffered 0.1 s";
    ours[0].target = "stream_receive";
    ours[0].buffer = "0.1";
    ours[0].report = dir.filePath(QStringLiteral("ours.txt")).toLocal8Bit();
    ours[1].label = "tile, buffer 0, reads gathered";
    ours[1].target = "stream_receive_tile";
    ours[1].buffer = "0";
    ours[1].gather = QByteArray::number(rtmp::NetStream::PacedGatherMs);
    ours[1].report = dir.filePath(QStringLiteral("ours-tile.txt")).toLocal8Bit();
    // The floor twice: blocking recv(), and epoll_wait with a time limit before a non-blocking
    // recv(), as a reader that shares its socket with Qt must wait.
    struct Floor : Side
    {
        const char *mode = nullptr;
        QByteArray out;
        pid_t pid = 0;
        rusage usage{};
    } floors[2];
    floors[0].out = dir.filePath(QStringLiteral("floor.txt")).toLocal8Bit();
    floors[1].mode = "--epoll";
    floors[1].out = dir.filePath(QStringLiteral("floor-epoll.txt")).toLocal8Bit();
    // The CPU rounds run without perf, which costs time of its own on every system call it
    // counts; one shorter round after them counts the system calls.
    const int countSeconds = qMin(seconds, 20);
    double dumpSyscallRate = -1;
    for (int round = 1; round <= rounds + (countSyscalls ? 1 : 0); ++round) {
        const bool counting = round > rounds;
        const int publishSeconds = counting ? countSeconds : seconds;
        for (Ours &o : ours) {
            QFile::remove(QString::fromLocal8Bit(o.report));
            const char *args[] = {self.constData(),     "--receive",          baseUrl.constData(),
                                  o.report.constData(), o.buffer.constData(), o.gather.constData(),
                                  nullptr};
            if (posix_spawn(&o.pid, self.constData(), nullptr, nullptr, const_cast<char **>(args), environ) !=
                0) {
                std::printf("our receiver did not start\n");
                return 1;
            }
        }
        const char *dumpArgs[] = {"rtmpdump",      "-q", "--live",    "-m",   "3", "-r",
                                  url.constData(), "-o", "/dev/null", nullptr};
        pid_t dumpPid = 0;
        if (posix_spawnp(&dumpPid, "rtmpdump", nullptr, nullptr, const_cast<char **>(dumpArgs), environ) !=
            0) {
            std::printf("rtmpdump did not start\n");
            return 1;
        }
        for (Floor &f : floors) {
            const char *args[] = {
                floorExe.constData(), "127.0.0.1", portText.constData(), "live", "bench", f.mode, nullptr};
            f.pid = haveFloor ? spawnQuiet(args, f.out.constData()) : 0;
        }
        SyscallCount dumpCalls;
        if (counting) {
            for (Ours &o : ours)
                o.calls.attach(o.pid, QString::fromLocal8Bit(o.report) + QStringLiteral(".perf"));
            dumpCalls.attach(dumpPid, dir.filePath(QStringLiteral("dump.perf")));
        }
        spin(1000);

        QElapsedTimer wall;
        wall.start();
        if (counting)
            std::printf("counting system calls: publishing for %d s...\n", publishSeconds);
        else
            std::printf("round %d: publishing for %d s...\n", round, publishSeconds);
        runToEnd(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-re", "-t", QString::number(publishSeconds), "-i",
                  src, "-c", "copy", "-f", "flv", base + "/bench"});
        // A receiver that has not seen the stream's end 10 s after it (rtmpdump gives up after 3 s
        // without data) is ended here, and said so: a wait without end would hold the run.
        for (Ours &o : ours) {
            int status = 0;
            o.usage = {};
            pid_t done = 0;
            for (int i = 0; i < 100 && (done = wait4(o.pid, &status, WNOHANG, &o.usage)) == 0; ++i)
                spin(100);
            if (done == 0) {
                kill(o.pid, SIGTERM);
                wait4(o.pid, &status, 0, &o.usage);
                ++o.stuck;
                std::printf("  our client, %s: did not see the stream's end, ended 10 s after it\n", o.label);
            }
        }
        int status = 0;
        rusage dumpUsage{};
        // rtmpdump ends when the stream is unpublished; its own timeout bounds the wait.
        wait4(dumpPid, &status, 0, &dumpUsage);
        // The floors end a second after the stream's last bytes.
        for (Floor &f : floors)
            if (f.pid > 0)
                wait4(f.pid, nullptr, 0, &f.usage);
        double oursSyscalls[2];
        for (int i = 0; i < 2; ++i)
            oursSyscalls[i] = ours[i].calls.stop();
        const double dumpSyscalls = dumpCalls.stop();
        const double secs = (wall.elapsed() + 1000) / 1000.0;

        if (counting) {
            for (int i = 0; i < 2; ++i)
                ours[i].syscallRate = oursSyscalls[i] >= 0 && dumpSyscalls >= 0 ? oursSyscalls[i] / secs : -1;
            dumpSyscallRate = dumpSyscalls >= 0 ? dumpSyscalls / secs : -1;
            std::printf("  our client %s %.1f, %s %.1f, rtmpdump %.1f system calls/s\n", ours[0].label,
                        ours[0].syscallRate, ours[1].label, ours[1].syscallRate, dumpSyscallRate);
            continue;
        }
        dump.cpu.append(cpuMs(dumpUsage));
        dump.user.append(userMs(dumpUsage));
        dump.faults.append(double(dumpUsage.ru_minflt));
        dump.wakeups.append(dumpUsage.ru_nvcsw / secs);
        if (dumpUsage.ru_nvcsw > 0)
            dump.perWakeup.append((cpuMs(dumpUsage) - median(dumpStartup)) * 1000 / dumpUsage.ru_nvcsw);
        for (Floor &f : floors) {
            if (f.pid <= 0)
                continue;
            QFile floorIn(QString::fromLocal8Bit(f.out));
            floorIn.open(QIODevice::ReadOnly);
            f.cpu.append(cpuMs(f.usage));
            f.wakeups.append(f.usage.ru_nvcsw / secs);
            f.faults.append(double(f.usage.ru_minflt));
            if (f.usage.ru_nvcsw > 0)
                f.perWakeup.append((cpuMs(f.usage) - median(floorStartup)) * 1000 / f.usage.ru_nvcsw);
            std::printf("  floor%s%s: %.2f MB, CPU %.1f ms, %.1f wake-ups/s\n", f.mode ? " " : "",
                        f.mode ? f.mode : "", floorIn.readAll().trimmed().toDouble() / 1e6, f.cpu.last(),
                        f.wakeups.last());
        }
        for (Ours &o : ours) {
            QFile reportIn(QString::fromLocal8Bit(o.report));
            reportIn.open(QIODevice::ReadOnly);
            const QList<QByteArray> fields = reportIn.readAll().split(' ');
            o.cpu.append(cpuMs(o.usage));
            o.user.append(userMs(o.usage));
            o.faults.append(double(o.usage.ru_minflt));
            o.wakeups.append(o.usage.ru_nvcsw / secs);
            if (o.usage.ru_nvcsw > 0)
                o.perWakeup.append((cpuMs(o.usage) - median(oursStartup)) * 1000 / o.usage.ru_nvcsw);
            o.windows.append(fields.value(0).toDouble());
            o.steadyMessages += fields.value(3).toDouble();
            o.steadyAllocations += fields.value(4).toDouble();
            o.steadySeconds += fields.value(5).toDouble() / 1000;
            std::printf(
                "  our client, %s: %s tags, %.2f MB, CPU %.1f ms whole process (%.1f ms from connect to "
                "end), %.1f wake-ups/s\n",
                o.label, fields.value(1).constData(), fields.value(2).toDouble() / 1e6, o.cpu.last(),
                o.windows.last(), o.wakeups.last());
        }
        std::printf("  %.1f s wall; rtmpdump: CPU %.1f ms, %.1f wake-ups/s (exit %d)\n",
                    wall.elapsed() / 1000.0, dump.cpu.last(), dump.wakeups.last(),
                    WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    nginx.terminate();
    nginx.waitForFinished(3000);

    // One row: each of ours (or the floor) beside rtmpdump, with the ratios.
    const auto row = [](const char *what, std::initializer_list<const QList<double> *> mine,
                        const QList<double> &d) {
        std::printf("  %-34s", what);
        const double b = d.isEmpty() ? 0 : median(d);
        for (const QList<double> *o : mine)
            o->isEmpty() ? std::printf(" %12s", "n/a") : std::printf(" %12.1f", median(*o));
        d.isEmpty() ? std::printf(" %12s", "n/a") : std::printf(" %12.1f", b);
        for (const QList<double> *o : mine)
            o->isEmpty() || b <= 0 ? std::printf(" %8s", "") : std::printf(" %7.2fx", median(*o) / b);
        std::printf("\n");
    };
    std::printf("\nstream: %d s of H.264/AAC from nginx-rtmp, all receivers at once, %d round(s), medians "
                "(system calls: the %d s counting round)\n",
                seconds, rounds, countSeconds);
    std::printf("  %-34s %12s %12s %12s %8s %8s\n", "", "ours buffer", "ours tile", "rtmpdump", "buffer",
                "tile");
    row("CPU ms, whole process", {&ours[0].cpu, &ours[1].cpu}, dump.cpu);
    row("  user space of it, tick-sampled", {&ours[0].user, &ours[1].user}, dump.user);
    row("CPU ms, ours from connect to end", {&ours[0].windows, &ours[1].windows}, dump.cpu);
    row("wake-ups per second", {&ours[0].wakeups, &ours[1].wakeups}, dump.wakeups);
    row("CPU ms, start-up and exit alone", {&oursStartup, &oursStartup}, dumpStartup);
    row("CPU us per wake-up, beyond those", {&ours[0].perWakeup, &ours[1].perWakeup}, dump.perWakeup);
    row("page faults, whole process", {&ours[0].faults, &ours[1].faults}, dump.faults);
    if (dumpSyscallRate >= 0) {
        const QList<double> a{ours[0].syscallRate}, b{ours[1].syscallRate};
        row("system calls per second", {&a, &b}, {dumpSyscallRate});
    } else {
        const QList<double> none;
        row("system calls per second", {&none, &none}, none);
    }
    // The floor is no target: it shows what is left when nothing is parsed and no runtime loads.
    for (const Floor &f : floors) {
        if (f.cpu.isEmpty())
            continue;
        if (!f.mode)
            std::printf(
                "\nfloor: a plain C reader on the same stream at the same time, blocking recv() into one "
                "buffer and no parsing (bench_stream_floor)\n");
        else
            std::printf(
                "\nfloor %s: the same, waiting in epoll_wait with a time limit before each non-blocking "
                "recv(), as our media I/O thread waits (bench_stream_floor %s)\n",
                f.mode, f.mode);
        std::printf("  %-34s %12s %12s %8s\n", "", "floor", "rtmpdump", "ratio");
        row("CPU ms, whole process", {&f.cpu}, dump.cpu);
        row("wake-ups per second", {&f.wakeups}, dump.wakeups);
        row("CPU ms, start-up and exit alone", {&floorStartup}, dumpStartup);
        row("CPU us per wake-up, beyond those", {&f.perWakeup}, dump.perWakeup);
        for (const Ours &o : ours)
            if (!o.cpu.isEmpty())
                std::printf("  our client, %s: %.2fx this floor's CPU, %.1f ms beyond it\n", o.label,
                            median(o.cpu) / median(f.cpu), median(o.cpu) - median(f.cpu));
    }
    for (const Ours &o : ours)
        if (o.stuck)
            std::printf("  our client, %s: ended by the benchmark in %d round(s), not by the stream's end\n",
                        o.label, o.stuck);
    bench::TargetLines targets;
    const double theirs = median(dump.cpu);
    for (const Ours &o : ours) {
        const std::string cpuTarget = std::string(o.target) + "_cpu";
        const std::string goal = "at most 0.70x, whole process";
        if (theirs > 0 && !o.cpu.isEmpty()) {
            const double ratio = median(o.cpu) / theirs;
            targets.add(cpuTarget, bench::format("%.2fx rtmpdump", ratio), goal, ratio <= 0.7);
        } else {
            targets.unmeasured(cpuTarget, goal, "rtmpdump used no CPU");
        }
    }
    for (const Ours &o : ours) {
        const std::string allocTarget = std::string(o.target) + "_allocations";
        const bool counted = countingAllocator::available() && o.steadyMessages > 0;
        if (counted) {
            const double perSecond = o.steadySeconds > 0 ? o.steadyAllocations / o.steadySeconds : 0.0;
            std::printf(
                "  allocations per message, steady, %s: %.3f (%.0f allocations over %.0f messages, %.1f "
                "per second)\n",
                o.label, o.steadyAllocations / o.steadyMessages, o.steadyAllocations, o.steadyMessages,
                perSecond);
            targets.add(allocTarget,
                        bench::format("%.3f per message (%.1f per second)",
                                      o.steadyAllocations / o.steadyMessages, perSecond),
                        "0 per message in the steady state", o.steadyAllocations == 0);
        } else {
            targets.unmeasured(allocTarget, "0 per message in the steady state",
                               "no allocation count in this build");
        }
    }
    targets.print();
    return 0;
}
