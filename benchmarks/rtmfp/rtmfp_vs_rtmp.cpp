// RTMFP beside RTMP, our client against our server in this one process on 127.0.0.1, each
// protocol doing the same work in turn:
//  - join: a connect with its record, then the participants' shared object joined; rounds
//    alternate between the protocols and the medians count. RTMFP's ephemeral Diffie-Hellman
//    key pairs are made ahead on worker threads (each used once), so a join derives only the
//    shared secrets on the clock; the whole process's CPU over each protocol's rounds is
//    printed too, an RTMFP round's counted until the key pairs it set going are made;
//  - stream: one publisher and one player, 1.5 Mbit/s of video with audio for a few seconds at
//    real-time pace; the process's CPU time (user + system, getrusage) over the same span. Twice:
//    the player taking its media through a media handler, as the app's tiles do (read on the
//    connection's media I/O thread over either protocol), and through tagReceived on the
//    interface thread; each in pairs of runs that alternate which protocol goes first.
//
//   bench_rtmfp [join rounds] [stream seconds] [pairs]   (default 30 rounds, 6 s, 3 pairs: about
//   80 s, under two minutes)
#include "../common/TargetLines.h"
#include "rtmfp/Crypto.h"
#include "rtmp/NetConnection.h"
#include "rtmp/NetStream.h"
#include "rtmp/Server.h"
#include "rtmp/ServerApplication.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/ServerSharedObjectService.h"
#include "rtmp/ServerStreamService.h"
#include "rtmp/SharedObject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <sys/resource.h>

namespace {

class App : public rtmp::ServerApplication
{
public:
    rtmp::ServerStreamService streams;
    rtmp::ServerSharedObjectService objects;
    void installServices(rtmp::ServerConnection *c) override
    {
        streams.attach(c);
        objects.attach(c);
    }
};

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

double cpuMs()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each thread's CPU milliseconds and voluntary context switches (its wake-ups, near enough), by
// thread id, from /proc: where the stream's CPU goes.
struct ThreadUse
{
    QByteArray name;
    double cpuMs = 0;
    long wakeups = 0;
};
std::map<int, ThreadUse> threadUse()
{
    std::map<int, ThreadUse> out;
    for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = QStringLiteral("/proc/self/task/") + tid;
        QFile comm(dir + QStringLiteral("/comm")), sched(dir + QStringLiteral("/schedstat")),
            status(dir + QStringLiteral("/status"));
        if (!comm.open(QIODevice::ReadOnly) || !sched.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        ThreadUse u;
        u.name = comm.readAll().trimmed();
        // Nanoseconds on a CPU, then waiting for one, then time slices.
        u.cpuMs = sched.readAll().split(' ').value(0).toDouble() / 1e6;
        for (const QByteArray &l : status.readAll().split('\n'))
            if (l.startsWith("voluntary_ctxt_switches:"))
                u.wakeups = l.mid(24).trimmed().toLong();
        out[tid.toInt()] = u;
    }
    return out;
}

// The threads' use between two readings, busiest first, as one line.
std::string threadLine(const std::map<int, ThreadUse> &before, const std::map<int, ThreadUse> &after)
{
    std::vector<ThreadUse> used;
    for (const auto &[tid, a] : after) {
        ThreadUse d = a;
        if (const auto b = before.find(tid); b != before.end() && b->second.name == a.name) {
            d.cpuMs -= b->second.cpuMs;
            d.wakeups -= b->second.wakeups;
        }
        if (d.cpuMs > 0 || d.wakeups > 0)
            used.push_back(d);
    }
    std::sort(used.begin(), used.end(), [](const ThreadUse &x, const ThreadUse &y) { return x.cpuMs > y.cpuMs; });
    std::string line;
    for (const ThreadUse &u : used)
        line += bench::format("%s%s %.0f ms/%ld wake-ups", line.empty() ? "" : ", ", u.name.constData(), u.cpuMs,
                              u.wakeups);
    return line;
}

// Milliseconds from connect() until the shared object is joined; negative on failure.
double join(const QString &url)
{
    QElapsedTimer clock;
    clock.start();
    rtmp::NetConnection nc;
    bool up = false, failed = false;
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, [&](const rtmp::AmfValue &info) {
        const QString code = info.member(u"code").toString();
        up |= code == u"NetConnection.Connect.Success";
        failed |= code != u"NetConnection.Connect.Success";
    });
    nc.connect(url, {rtmp::AmfValue::object({{"userName", "Ann~3"}, {"role", "student"}})});
    if (!waitFor([&] { return up || failed; }, 10000) || !up)
        return -1;
    rtmp::SharedObject so(QStringLiteral("users_so"));
    so.connectTo(&nc);
    if (!waitFor([&] { return so.isConnected(); }, 10000))
        return -1;
    const double ms = clock.nsecsElapsed() / 1e6;
    nc.close();
    return ms;
}

// The process's CPU milliseconds while one stream runs for the given seconds; negative on failure.
double streamCpu(const QString &url, int seconds, bool mediaHandler, int *received, std::string *threads)
{
    rtmp::NetConnection pub, play;
    auto connectOne = [&](rtmp::NetConnection &nc) {
        bool up = false;
        QObject::connect(&nc, &rtmp::NetConnection::netStatus, [&up](const rtmp::AmfValue &info) {
            up |= info.member(u"code").toString() == u"NetConnection.Connect.Success";
        });
        nc.connect(url);
        return waitFor([&] { return up; }, 10000);
    };
    if (!connectOne(pub) || !connectOne(play))
        return -1;
    rtmp::NetStream player(&play), publisher(&pub);
    player.setBufferTime(0);
    std::atomic<int> got{0};
    if (mediaHandler) {
        player.setMediaHandler([&got](const rtmp::FlvTag &t) { got += t.type != rtmp::FlvTag::Script; });
    } else {
        QObject::connect(&player, &rtmp::NetStream::tagReceived, [&got](const rtmp::FlvTag &t) {
            got += t.type != rtmp::FlvTag::Script;
        });
    }
    bool playing = false, publishing = false;
    QObject::connect(&player, &rtmp::NetStream::netStatus, [&](const rtmp::AmfValue &i) {
        playing |= i.member(u"code").toString() == u"NetStream.Play.Start";
    });
    QObject::connect(&publisher, &rtmp::NetStream::netStatus, [&](const rtmp::AmfValue &i) {
        publishing |= i.member(u"code").toString() == u"NetStream.Publish.Start";
    });
    player.play(QStringLiteral("bench"), -1);
    publisher.publish(QStringLiteral("bench"));
    if (!waitFor([&] { return playing && publishing; }, 10000))
        return -1;
    // 1.5 Mbit/s: 25 frames a second of 7000 bytes (a key frame each second of 25000), audio
    // every 23 ms.
    const auto threadsBefore = threadUse();
    const double start = cpuMs();
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    quint32 nextVideo = 0, nextAudio = 0;
    QTimer pace;
    pace.setInterval(5);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const quint32 now = quint32(clock.elapsed());
        while (nextAudio <= now) {
            publisher.sendTag({rtmp::FlvTag::Audio, nextAudio, QByteArray("\xaf\x01", 2) + QByteArray(180, 'a')});
            nextAudio += 23;
            ++sent;
        }
        while (nextVideo <= now) {
            const bool key = nextVideo % 1000 == 0;
            publisher.sendTag({rtmp::FlvTag::Video, nextVideo,
                               QByteArray(key ? "\x17\x01" : "\x27\x01", 2) + QByteArray(key ? 25000 : 7000, 'v')});
            nextVideo += 40;
            ++sent;
        }
    });
    pace.start();
    waitFor([&] { return clock.elapsed() >= seconds * 1000; }, seconds * 1000 + 1000);
    pace.stop();
    waitFor([&] { return got >= sent; }, 5000);
    const double used = cpuMs() - start;
    *threads = threadLine(threadsBefore, threadUse());
    *received = got.load();
    return *received >= sent ? used : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 6;
    const int pairs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    bench::heading("RTMFP beside RTMP: our client against our server in one process over 127.0.0.1",
                   "join: from NetConnection::connect() until the users_so shared object is joined "
                   "(median of the rounds; RTMFP's DH key pairs are prepared ahead, off the clock, "
                   "so their CPU is printed beside: the whole process's over each protocol's "
                   "rounds, both sides, an RTMFP round's until the key pairs it used are made "
                   "again); stream: the whole process's CPU (getrusage) from the first tag "
                   "published until the player has every tag, taken by a media handler (as the "
                   "app's tiles) and by tagReceived, in pairs of runs alternating which protocol "
                   "goes first; the ratio is of the pairs' CPU summed",
                   "the same work over RTMP (rtmp://) to the same server, in turn");
    App app;
    rtmp::Server server;
    server.addApplication(QStringLiteral("kavant"), &app);
    if (!server.listenRtmp(QHostAddress::LocalHost, 0) || !server.listenRtmfp(QHostAddress::LocalHost, 0)) {
        std::printf("cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QString rtmpUrl = QStringLiteral("rtmp://127.0.0.1:%1/kavant/room1").arg(server.rtmpPort());
    const QString rtmfpUrl = QStringLiteral("rtmfp://127.0.0.1:%1/kavant/room1").arg(server.rtmfpPort());

    std::vector<double> overRtmp, overRtmfp;
    double cpuJoinRtmp = 0, cpuJoinRtmfp = 0;
    rtmfp::DhKeyStock &keys = rtmfp::DhKeyStock::forGroup(14);
    for (int i = 0; i < rounds; ++i) {
        keys.waitUntilMade();
        double c0 = cpuMs();
        const double a = join(rtmpUrl);
        const double c1 = cpuMs();
        const double b = join(rtmfpUrl);
        keys.waitUntilMade(); // the key pairs this round used, made again
        const double c2 = cpuMs();
        cpuJoinRtmp += c1 - c0;
        cpuJoinRtmfp += c2 - c1;
        if (a > 0)
            overRtmp.push_back(a);
        if (b > 0)
            overRtmfp.push_back(b);
    }
    const double joinRtmp = median(overRtmp), joinRtmfp = median(overRtmfp);
    std::printf("join: rtmp %.2f ms, rtmfp %.2f ms (medians of %zu and %zu rounds)\n", joinRtmp, joinRtmfp,
                overRtmp.size(), overRtmfp.size());
    std::printf("join CPU, whole process, both sides, per round: rtmp %.2f ms, rtmfp %.2f ms with its key "
                "pairs made ahead (%d key pairs made in all)\n",
                cpuJoinRtmp / rounds, cpuJoinRtmfp / rounds, keys.madeCount());

    // A single pair swings with the machine (RTMP's own figure by about 20% between runs): the
    // pairs alternate which protocol goes first, and their sums are compared.
    double cpuRtmp[2] = {0, 0}, cpuRtmfp[2] = {0, 0};
    for (const bool handler : {true, false}) {
        std::string threadsRtmp, threadsRtmfp;
        for (int p = 0; p < pairs; ++p) {
            int gotRtmp = 0, gotRtmfp = 0;
            double a, b;
            if (p % 2 == 0) {
                a = streamCpu(rtmpUrl, seconds, handler, &gotRtmp, &threadsRtmp);
                b = streamCpu(rtmfpUrl, seconds, handler, &gotRtmfp, &threadsRtmfp);
            } else {
                b = streamCpu(rtmfpUrl, seconds, handler, &gotRtmfp, &threadsRtmfp);
                a = streamCpu(rtmpUrl, seconds, handler, &gotRtmp, &threadsRtmp);
            }
            std::printf("stream (%d s at 1.5 Mbit/s, %s, pair %d): rtmp %.0f ms CPU (%d tags), rtmfp %.0f ms CPU "
                        "(%d tags)\n",
                        seconds, handler ? "media handler" : "tagReceived", p + 1, a, gotRtmp, b, gotRtmfp);
            if (a <= 0 || b <= 0 || cpuRtmp[handler] < 0) {
                cpuRtmp[handler] = cpuRtmfp[handler] = -1; // one failed run fails the figure
                continue;
            }
            cpuRtmp[handler] += a;
            cpuRtmfp[handler] += b;
        }
        std::printf("  threads over rtmp (last pair): %s\n  threads over rtmfp (last pair): %s\n",
                    threadsRtmp.c_str(), threadsRtmfp.c_str());
    }
    std::printf("\n");

    bench::TargetLines targets;
    const bool joined = joinRtmp > 0 && joinRtmfp > 0 && overRtmfp.size() == size_t(rounds);
    const double joinRatio = joined ? joinRtmfp / joinRtmp : 0;
    targets.add("rtmfp join", joined ? bench::format("%.2fx rtmp", joinRatio) : std::string("failed"),
                "at most 1.5x", joined && joinRatio <= 1.5);
    for (const bool handler : {true, false}) {
        const bool streamed = cpuRtmp[handler] > 0 && cpuRtmfp[handler] > 0;
        const double cpuRatio = streamed ? cpuRtmfp[handler] / cpuRtmp[handler] : 0;
        targets.add(handler ? "rtmfp stream cpu" : "rtmfp stream cpu, tagReceived",
                    streamed ? bench::format("%.2fx rtmp", cpuRatio) : std::string("failed"), "at most 1.5x",
                    streamed && cpuRatio <= 1.5);
    }
    targets.print();
    return 0;
}
