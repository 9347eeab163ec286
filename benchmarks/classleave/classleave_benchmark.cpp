// Class leave soak: cycles of entering the class page, connecting and leaving it through the page
// switch (whose delayed logout the next entry runs at once), all in one application against the
// local service. After the first ten cycles and at the end it takes the resident memory, the open
// descriptors (sockets among them) and the classroom's timers; none may grow. Then the server
// asks for re-entries: the time from the request's arrival to the class connected again,
// including the second the client waits before reconnecting.
//
//   classleave_benchmark [cycles] [reentries]   (default 200 and 10: about half a minute)
#include "../common/LocalServiceProcess.h"
#include "../common/TargetLines.h"
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/help/HelpController.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"
#include "ui/Lumora.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

using K = KavantConstants;

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // What the application's own loop would do between events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

bool get(QNetworkAccessManager &net, const QString &url)
{
    QNetworkReply *r = net.get(QNetworkRequest(QUrl(url)));
    waitFor([r] { return r->isFinished(); }, 5000);
    const bool ok = r->error() == QNetworkReply::NoError;
    r->deleteLater();
    return ok;
}

struct Usage
{
    double rssKb = 0;
    int fds = 0;
    int sockets = 0;
    int timers = 0;
    int activeTimers = 0;
};

Usage usage(ClassroomController &c)
{
    Usage u;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)"))
                                              .match(QString::fromLatin1(status.readAll()));
        u.rssKb = m.captured(1).toDouble();
    }
    // A socket's descriptor links to "socket:[inode]".
    const QDir fdDir(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fdDir.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        ++u.fds;
        char buf[64] = {};
        const QByteArray path = fdDir.filePath(fd).toLocal8Bit();
        if (::readlink(path.constData(), buf, sizeof buf - 1) > 0 && qstrncmp(buf, "socket:", 7) == 0)
            ++u.sockets;
    }
    const QList<QTimer *> timers = c.findChildren<QTimer *>();
    u.timers = int(timers.size());
    for (QTimer *t : timers)
        u.activeTimers += t->isActive() ? 1 : 0;
    return u;
}

void printUsage(const char *when, const Usage &u)
{
    std::printf(
        "  %-16s resident %8.0f kB  descriptors %3d (sockets %2d)  classroom timers %2d (%d running)\n", when,
        u.rssKb, u.fds, u.sockets, u.timers, u.activeTimers);
}

bool joined(ClassroomController &c)
{
    return c.nc && c.nc->isConnected() && c.users_so && c.users_so->isConnected() && c.bw_so &&
           c.bw_so->isConnected() && c.users_so->hasProperty(c.loginUsername);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Class leave soak and re-entry",
                   "soak: resident memory, descriptors and timers after ten cycles and at the end; re-entry: from the server's request arriving to the class connected again",
                   "none: the goals alone (no growth; re-entry under 1100 ms)");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    KavantModelLocator::getInstance()->config = QJsonObject{{QStringLiteral("loaded"), true}};
    const int cycles = argc > 1 ? qMax(11, QByteArray(argv[1]).toInt()) : 200;
    const int reentries = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;

    QProcess service;
    const QString ready = startLocalServiceProcess(service, QStringLiteral(SERVICE_EXE));
    const QString webHost = localServiceWebHost(ready);
    if (webHost.isEmpty()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    QNetworkAccessManager net;
    const QString base = QStringLiteral("http://") + webHost;
    get(net, base + QStringLiteral("/_test/media/reset"));

    Lumora app;
    ClassroomController &c = app.classroom();
    app.webAuthHostName = webHost;
    app.webHostName = webHost;
    app.FMSProtocolList = {QStringLiteral("rtmp"), QStringLiteral("rtmpt")};
    app.FMSDefaultProtocol = QStringLiteral("rtmp");
    c.launchFromAndroidFlag = true;

    std::printf(
        "class leave soak: %d cycles of class page entry, class connected, page left, against the local "
        "service on 127.0.0.1 over RTMP\n",
        cycles);
    int connectedCycles = 0;
    Usage afterTen, atEnd;
    QList<double> enterMs;
    QElapsedTimer all;
    all.start();
    for (int i = 1; i <= cycles; ++i) {
        // The enter reply's entry (its reset runs first), then the class page.
        c.classLogout().reset();
        c.sessionSn = QStringLiteral("5001");
        c.sessionRoomId = QStringLiteral("room5001");
        c.sessionRoomRandStr = QStringLiteral("r5001");
        c.userSn = QStringLiteral("30001");
        c.classType = 1;
        QElapsedTimer t;
        t.start();
        app.gotoMobilePage(K::MOBILE_PAGE_KAVANT);
        if (waitFor([&] { return joined(c); }, 20000)) {
            ++connectedCycles;
            enterMs << t.nsecsElapsed() / 1e6;
        }
        // Leaving for the member area: the page switch's logout, run by the next entry.
        app.gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
        if (i == 10 || i == cycles) {
            // The last class is logged out and everything closed has gone before counting.
            c.delayedLogout().runNow();
            // The support connection outlives classes by design (the first help message opens
            // it, an even class minute closes it), so whether it is open here is a matter of
            // timing: close it, and count what the classes left behind.
            app.help().requests().closeCustSupConnection();
            // Likewise the web requests' pool of kept-alive connections (up to six a host) fills
            // as the requests overlap: it is emptied before counting too.
            app.networkAccess->clearConnectionCache();
            net.clearConnectionCache();
            settle(300);
            (i == 10 ? afterTen : atEnd) = usage(c);
        }
    }
    const double soakSeconds = all.elapsed() / 1000.0;
    std::printf("  %d of %d cycles connected in %.1f s; entry to joined: median %.1f ms\n", connectedCycles,
                cycles, soakSeconds, median(enterMs));
    printUsage("after 10 cycles", afterTen);
    printUsage(qPrintable(QStringLiteral("after %1").arg(cycles)), atEnd);
    const double rssGrowth = atEnd.rssKb - afterTen.rssKb;
    std::printf(
        "  growth after the first ten: resident %+.0f kB (%.2f kB per cycle), descriptors %+d, sockets %+d, "
        "timers %+d\n",
        rssGrowth, rssGrowth / (cycles - 10), atEnd.fds - afterTen.fds, atEnd.sockets - afterTen.sockets,
        atEnd.timers - afterTen.timers);

    // Re-entry asked by the server: from the request's arrival to the class connected again.
    c.classLogout().reset();
    c.sessionSn = QStringLiteral("5001");
    c.sessionRoomId = QStringLiteral("room5001");
    c.sessionRoomRandStr = QStringLiteral("r5001");
    c.userSn = QStringLiteral("30001");
    app.gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    waitFor([&] { return joined(c); }, 20000);
    QList<double> reentryMs;
    QElapsedTimer since;
    bool asked = false;
    QObject::connect(&c, &ClassroomController::sessionLogged, &c, [&](const QString &tag, const QString &) {
        if (tag == K::LOG_RECONNECT_SESSION) {
            since.start();
            asked = true;
        }
    });
    for (int i = 0; i < reentries; ++i) {
        settle(200);
        asked = false;
        get(net, base + QStringLiteral("/_test/media/call?name=reloginFromSrvr&args=%5B%22IT_bench%22%5D"));
        if (!waitFor([&] { return asked; }, 5000))
            continue;
        if (waitFor([&] { return c.nc && c.nc->isConnected() && !c.unplugLoginRetry; }, 10000))
            reentryMs << since.nsecsElapsed() / 1e6;
    }
    std::sort(reentryMs.begin(), reentryMs.end());
    const double reentryMedian = median(reentryMs);
    const double reentryWorst = reentryMs.isEmpty() ? -1 : reentryMs.last();
    std::printf(
        "re-entry asked by the server (reloginFromSrvr), request arrival to connected and synchronised "
        "again: median %.1f ms, worst %.1f ms (%lld of %d); of it the fixed wait 1000 ms\n",
        reentryMedian, reentryWorst, static_cast<long long>(reentryMs.size()), reentries);

    service.closeWriteChannel();
    service.waitForFinished(5000);

    bench::TargetLines targets;
    targets.add("classleave_cycles_connected", bench::format("%d of %d", connectedCycles, cycles),
                bench::format("%d of %d", cycles, cycles), connectedCycles == cycles);
    // A little slack for the allocator's pages; a leak of one class per cycle would be far above it.
    targets.add("classleave_rss_growth", bench::format("%+.0f kB over %d cycles", rssGrowth, cycles - 10),
                "under 2048 kB", rssGrowth < 2048);
    targets.add(
        "classleave_descriptor_growth",
        bench::format("%+d (sockets %+d)", atEnd.fds - afterTen.fds, atEnd.sockets - afterTen.sockets), "0",
        atEnd.fds <= afterTen.fds && atEnd.sockets <= afterTen.sockets);
    targets.add("classleave_timer_growth", bench::format("%+d", atEnd.timers - afterTen.timers), "0",
                atEnd.timers <= afterTen.timers);
    if (reentryMs.isEmpty())
        targets.unmeasured("classleave_reentry", "under 1100 ms", "no re-entry connected");
    else
        targets.add("classleave_reentry", bench::format("%.1f ms worst", reentryWorst), "under 1100 ms",
                    reentryWorst < 1100);
    targets.print();
    return 0;
}
