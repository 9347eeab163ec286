// Class join: from the class page entry (the enter tap's last step) until users_so, bw_so,
// mic_vol_so and spkr_vol_so are joined, against the local service over RTMP and over RTMPT
// (RTMP refused). The reference, measured in the same run, is the floor of the round trips the
// join cannot avoid: one HTTP request to the service plus one bare RTMP connect to its media
// server. Prints medians, their ratio to the reference and the target (under 150 ms over RTMP).
//
//   classjoin_benchmark [runs]   (default 15 per carrier: about a second)
#include "../common/LocalServiceProcess.h"
#include "../common/TargetLines.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"
#include "ui/Lumora.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

bool get(QNetworkAccessManager &net, const QString &url)
{
    QNetworkReply *r = net.get(QNetworkRequest(QUrl(url)));
    waitFor([r] { return r->isFinished(); }, 5000);
    const bool ok = r->error() == QNetworkReply::NoError;
    r->deleteLater();
    return ok;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

// The reference: one HTTP request, then a bare RTMP connect (handshake and connect answer,
// whatever the answer), in milliseconds.
double floorOnce(QNetworkAccessManager &net, const QString &base, const QString &media)
{
    QElapsedTimer t;
    t.start();
    get(net, base + QStringLiteral("/_test/media/reset"));
    rtmp::NetConnection nc;
    bool answered = false;
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, &nc, [&] { answered = true; });
    nc.connect(media + QStringLiteral("/kavant/room5001_5001"));
    waitFor([&] { return answered; }, 5000);
    const double ms = t.nsecsElapsed() / 1e6;
    nc.close();
    return answered ? ms : -1;
}

struct Run
{
    double ms = -1;
    int connects = 0;
};

Run joinOnce(const QString &webHost)
{
    Lumora app;
    app.webAuthHostName = webHost;
    app.webHostName = webHost;
    app.FMSProtocolList = {QStringLiteral("rtmp"), QStringLiteral("rtmpt")};
    app.FMSDefaultProtocol = QStringLiteral("rtmp");
    app.classroom().sessionSn = QStringLiteral("5001");
    app.classroom().sessionRoomId = QStringLiteral("room5001");
    app.classroom().sessionRoomRandStr = QStringLiteral("r5001");
    app.classroom().userSn = QStringLiteral("30001");
    app.classroom().classType = 1;
    app.classroom().launchFromAndroidFlag = true;
    QElapsedTimer t;
    t.start();
    app.classroom().entry().processAfterLoadInitSetup();
    const bool joined = waitFor(
        [&] {
            for (rtmp::SharedObject *so : {app.classroom().users_so, app.classroom().bw_so,
                                           app.classroom().mic_vol_so, app.classroom().spkr_vol_so})
                if (!so || !so->isConnected())
                    return false;
            return true;
        },
        20000);
    Run r;
    r.ms = joined ? t.nsecsElapsed() / 1e6 : -1;
    r.connects = app.classroom().connectAttempts;
    app.classroom().logoutFlag = true;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Class join against the local service, over RTMP and RTMPT",
                   "from the class page entry (the enter tap's last step) to users_so, bw_so, mic_vol_so and spkr_vol_so joined",
                   "one HTTP request to the service plus one bare RTMP connect to its media server, in the same run");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};

    QProcess service;
    const QString ready = startLocalServiceProcess(service, QStringLiteral(SERVICE_EXE));
    const QString webHost = localServiceWebHost(ready);
    if (webHost.isEmpty()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    const QRegularExpressionMatch rm =
        QRegularExpression(QStringLiteral("rtmp=(rtmp://[0-9.:]+)")).match(ready);
    QNetworkAccessManager net;
    const QString base = QStringLiteral("http://") + webHost;
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 15;

    QList<double> floors;
    for (int i = 0; rm.hasMatch() && i <= runs; ++i) {
        const double ms = floorOnce(net, base, rm.captured(1));
        if (i > 0 && ms >= 0) // the first one warms up
            floors << ms;
    }
    const double reference = median(floors);

    std::printf("class join: class page entry to users_so, bw_so, mic_vol_so, spkr_vol_so joined, local "
                "service on 127.0.0.1\n");
    double rtmpMedian = -1;
    for (const QString &mode : {QStringLiteral("normal"), QStringLiteral("refuse")}) {
        get(net, base + QStringLiteral("/_test/media/reset"));
        get(net, base + QStringLiteral("/_test/media?mode=") + mode + QStringLiteral("&transport=rtmp"));
        joinOnce(webHost); // warm-up
        QList<double> times;
        int connects = 0;
        for (int i = 0; i < runs; ++i) {
            const Run r = joinOnce(webHost);
            if (r.ms >= 0)
                times << r.ms;
            connects = r.connects;
        }
        std::sort(times.begin(), times.end());
        const double med = median(times);
        const double best = times.isEmpty() ? -1 : times.first();
        // Round trips on the critical path: the class login request, then per connection attempt
        // the handshake and the connect answer (RTMPT: one HTTP exchange each, plus its open), then
        // the shared-object joins, which go out together.
        const QString carrier =
            mode == QLatin1String("normal") ? QStringLiteral("RTMP") : QStringLiteral("RTMPT (RTMP refused)");
        std::printf(
            "  %-22s median %7.2f ms  best %7.2f ms  (%lld of %d runs joined)  connection attempts %d, "
            "round trips: 1 class login + %d per attempt + 1 join\n",
            qPrintable(carrier), med, best, static_cast<long long>(times.size()), runs, connects,
            mode == QLatin1String("normal") ? 2 : 3);
        if (reference > 0)
            std::printf(
                "  %-22s against the reference (1 HTTP request + 1 bare RTMP connect, median %.2f ms): "
                "%.2fx\n",
                "", reference, med / reference);
        if (mode == QLatin1String("normal"))
            rtmpMedian = med;
    }
    service.closeWriteChannel();
    service.waitForFinished(5000);
    bench::TargetLines targets;
    if (rtmpMedian < 0)
        targets.unmeasured("classjoin_rtmp", "under 150 ms", "no join succeeded");
    else
        targets.add("classjoin_rtmp", bench::format("%.2f ms", rtmpMedian), "under 150 ms", rtmpMedian < 150);
    targets.print();
    return 0;
}
