// Time from connect() to the success status, and the round trip of a call with an answer,
// for our client against our server on 127.0.0.1 over the HTTP tunnel, with plain RTMP in the
// same run as the reference. Prints medians, the tunnel/RTMP ratios and the targets (the
// tunnel at most 3x plain RTMP); it never fails on them.
//
//   connection_benchmark [rounds] [calls per round]   (default 20 and 20: about a second)
#include "../common/TargetLines.h"
#include "rtmp/NetConnection.h"
#include "rtmp/Server.h"
#include "rtmp/ServerApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace rtmp;

namespace {

// The server's side of the round trip: it answers at once whatever the method's name, so the
// measured time is nearly all transport and dispatch.
class EchoApp : public ServerApplication
{
public:
    void onCall(ServerConnection *, const QString &, const QList<AmfValue> &args, CallReply reply) override
    {
        // value(0) gives a default AmfValue when the call came without arguments, where at(0)
        // would be out of range.
        reply.result(args.value(0));
    }
};

// Sorts its own copy, so the caller's list keeps its order. Of 20 values it returns index 10, the
// upper of the two middle ones; an empty list gives 0, which main takes as no figure.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

struct Figures
{
    double connectMs = 0;
    double callMs = 0;
};

// Runs `rounds` connects, each followed by `calls` calls one after the other, then quits.
class Runner
{
public:
    // done is called once, from the event loop, after the last round's connection is gone; it may
    // start another Runner.
    Runner(const QString &url, int rounds, int calls, std::function<void(Figures)> done)
        : m_url(url), m_rounds(rounds), m_calls(calls), m_done(std::move(done))
    {
    }

    void start() { nextRound(); }

private:
    void nextRound()
    {
        // The count is compared before it is raised: with 2 rounds it is 0, then 1, and the third
        // entry finds 2 and reports the medians.
        if (m_round++ == m_rounds) {
            m_done({median(m_connect), median(m_call)});
            return;
        }
        m_nc = std::make_unique<NetConnection>();
        // The connection is its own context object, so the handler goes when m_nc is reset.
        QObject::connect(m_nc.get(), &NetConnection::netStatus, m_nc.get(), [this](const AmfValue &info) {
            if (info["code"].toString() == u"NetConnection.Connect.Success") {
                m_connect.append(m_clock.nsecsElapsed() / 1e6);
                m_left = m_calls;
                nextCall();
            }
        });
        // One clock serves connects and calls, since a call starts only after the connect's time
        // has been stored.
        m_clock.start();
        m_nc->connect(m_url);
    }

    void nextCall()
    {
        // With 20 calls the first is sent with m_left at 19 and the last at 0; the next entry
        // finds 0 and closes. The success handler sets the count anew for each round.
        if (m_left-- == 0) {
            m_nc->close();
            // The old connection is deleted on a later turn of the event loop, when close() has
            // returned, and before nextRound() makes its successor.
            QTimer::singleShot(0, [this] {
                m_nc.reset();
                nextRound();
            });
            return;
        }
        m_clock.start();
        m_nc->call(QStringLiteral("echo"),
                   [this](const CallResult &) {
                       m_call.append(m_clock.nsecsElapsed() / 1e6);
                       // The next call waits for a new turn of the loop, so calls do not nest
                       // inside each other's answers; the time is already stored by then.
                       QTimer::singleShot(0, [this] { nextCall(); });
                   },
                   {AmfValue::integer(m_left)});
    }

    QString m_url;
    int m_rounds;
    int m_calls;
    std::function<void(Figures)> m_done;
    std::unique_ptr<NetConnection> m_nc;
    QElapsedTimer m_clock;
    QList<double> m_connect, m_call;
    int m_round = 0;
    int m_left = 0;
};

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Connect and call round trip, our client against our server on 127.0.0.1, over the HTTP tunnel",
                   "connect: from connect() to the success status; call: from call() to its answer",
                   "the same over plain RTMP, in the same run");
    QCoreApplication app(argc, argv);
    Server server;
    EchoApp echo;
    // Both listeners must be up before the addresses are built, because the ports are read back
    // from the server.
    if (!server.listenRtmp() || !server.listenRtmpt()) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.addApplication(QStringLiteral("bench"), &echo);

    const QString rtmpUrl = QStringLiteral("rtmp://127.0.0.1:%1/bench").arg(server.rtmpPort());
    const QString rtmptUrl = QStringLiteral("rtmpt://127.0.0.1:%1/bench").arg(server.rtmptPort());
    // Zero, a negative number or text that is not a number becomes 1, so there is at least one
    // round to take a median of.
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20;
    const int calls = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 20;
    Figures rtmpFig, rtmptFig;
    // Declared first because direct's callback starts it, but it runs second: by the time this
    // callback divides, rtmpFig is filled.
    Runner tunnel(rtmptUrl, rounds, calls, [&](Figures f) {
        rtmptFig = f;
        const double connectRatio = rtmpFig.connectMs > 0 ? rtmptFig.connectMs / rtmpFig.connectMs : 0;
        const double callRatio = rtmpFig.callMs > 0 ? rtmptFig.callMs / rtmpFig.callMs : 0;
        std::printf("  %-18s %14s %14s %8s\n", "", "rtmpt (tunnel)", "rtmp (ref.)", "ratio");
        std::printf("  %-18s %11.2f ms %11.2f ms %7.2fx\n", "connect", rtmptFig.connectMs, rtmpFig.connectMs,
                    connectRatio);
        std::printf("  %-18s %11.3f ms %11.3f ms %7.2fx\n", "call round trip", rtmptFig.callMs,
                    rtmpFig.callMs, callRatio);
        bench::TargetLines targets;
        // A ratio of 0 stands for a missing figure and is not met. For example 1.20 ms over 0.50
        // ms is 2.40x, which is met.
        targets.add("rtmpt_connect", bench::format("%.2fx rtmp", connectRatio), "at most 3.00x",
                    connectRatio > 0 && connectRatio <= 3.0);
        targets.add("rtmpt_call_round_trip", bench::format("%.2fx rtmp", callRatio), "at most 3.00x",
                    callRatio > 0 && callRatio <= 3.0);
        targets.print();
        QCoreApplication::quit();
    });
    Runner direct(rtmpUrl, rounds, calls, [&](Figures f) {
        rtmpFig = f;
        tunnel.start();
    });
    // Queued, so the line below is printed first and the rounds begin inside app.exec().
    QTimer::singleShot(0, [&] { direct.start(); });
    std::printf("medians of %d connects and %d calls each way, 127.0.0.1\n", rounds, rounds * calls);
    return app.exec();
}
