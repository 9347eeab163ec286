// Connect to "kavant" on the local service, join "users_so" and wait for the own slot:
// the part of entering a class that the media server answers. Prints the median and the 90th
// percentile over RTMP and RTMPT, beside the reference measured in the same run (the bare
// connect, without the join), their ratio, and the targets (under the 150 ms of the whole
// entry).
//
//   classroom_benchmark [rounds]   (default 50: well under a second)
#include "../common/StudentRecord.h"
#include "../common/TargetLines.h"

#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

using rtmp::AmfValue;

namespace {

// One entry: milliseconds until the own slot is there (or, without join, until connected), or -1.
double enterOnce(const QString &address, const QString &userName, bool join = true)
{
    rtmp::NetConnection nc;
    rtmp::SharedObject users(QStringLiteral("users_so"));
    // The loop is the context object of both connections and of the timeout. It is destroyed
    // before users and nc, which ends all three, so neither a late status nor an old timeout
    // reaches locals that are gone.
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, &loop, [&](const AmfValue &info) {
        // A status other than success ends the wait with ok still false, so the entry comes back
        // as -1.
        if (info.member(u"code").toString() != QLatin1String("NetConnection.Connect.Success")) {
            loop.quit();
        } else if (join) {
            // The join starts only once the connect has succeeded, so the measured time holds both
            // steps one after the other.
            users.connectTo(&nc);
        } else {
            ok = true;
            loop.quit();
        }
    });
    QObject::connect(&users, &rtmp::SharedObject::sync, &loop, [&] {
        // A sync without the own slot is passed over and the wait goes on; only the property named
        // userName ends it.
        if (users.hasProperty(userName)) {
            ok = true;
            loop.quit();
        }
    });
    // An entry that gets no answer gives up after 10 s with ok false, and its time never enters
    // the figures.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    nc.connect(address, {studentConnectRecord(userName)});
    loop.exec();
    // Read before close(), so the teardown is not part of the figure.
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    nc.close();
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    bench::heading("Connect to \"kavant\" and join \"users_so\" on the local service, over RTMP and RTMPT",
                   "from connect() to the own slot in users_so",
                   "the bare connect without the join, in the same run; goal under 150 ms");
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0: no round runs and both targets are printed as not
    // measured.
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 50;

    QProcess service;
    // Only standard error is passed through; standard output stays with this process, which reads
    // the ready line from it.
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(QStringLiteral(LUMORA_SERVICE_EXE), {QStringLiteral("--watch-stdin")});
    if (!service.waitForReadyRead(15000)) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    QString media;
    for (const QString &t : QString::fromUtf8(service.readLine()).trimmed().split(QLatin1Char(' '))) {
        if (t.startsWith(QLatin1String("rtmp=")))
            media = QUrl(t.mid(5)).authority();
    }
    if (media.isEmpty()) {
        std::fprintf(stderr, "no media listener on the ready line\n");
        return 1;
    }

    std::printf("entering room5001 on %s, %d rounds each (service log on stderr)\n",
                media.toUtf8().constData(), rounds);
    bench::TargetLines targets;
    std::printf("  %-6s %24s %24s %8s\n", "", "to own slot: median, p90", "bare connect (reference)",
                "ratio");
    // Both schemes use the one host and port from the ready line, so the service has to answer
    // RTMP and RTMPT on the same listener.
    for (const QString &scheme : {QStringLiteral("rtmp"), QStringLiteral("rtmpt")}) {
        const QString address =
            scheme + QStringLiteral("://") + media + QStringLiteral("/kavant/room5001_5001");
        QList<double> times, bare;
        int failed = 0;
        for (int i = 0; i < rounds; ++i) {
            // The name changes with each round of a scheme, so a slot left by the round before
            // cannot be taken for the own one.
            const double ms = enterOnce(address, QStringLiteral("Bench~%1").arg(i));
            if (ms < 0)
                ++failed;
            else
                times.append(ms);
            // The reference is taken right after each entry, so both series meet the same load on
            // the machine. A failed bare connect is left out and not counted in failed.
            const double connectMs = enterOnce(address, QStringLiteral("Bare~%1").arg(i), false);
            if (connectMs >= 0)
                bare.append(connectMs);
        }
        std::sort(times.begin(), times.end());
        std::sort(bare.begin(), bare.end());
        const double median = times.isEmpty() ? 0 : times.at(times.size() / 2);
        // With 50 times the index is 50 * 9 / 10 = 45, the 46th smallest; the median above is
        // index 25.
        const double p90 = times.isEmpty() ? 0 : times.at(qMin(times.size() - 1, times.size() * 9 / 10));
        const double bareMedian = bare.isEmpty() ? 0 : bare.at(bare.size() / 2);
        std::printf("  %-6s %14.2f, %6.2f ms %21.2f ms %7.2fx   (%d failed)\n", scheme.toUtf8().constData(),
                    median, p90, bareMedian, bareMedian > 0 ? median / bareMedian : 0.0, failed);
        // One failed entry is enough for "not met", even when the median of the others is under
        // 150 ms.
        const std::string name = "classroom_entry_" + scheme.toStdString();
        if (times.isEmpty())
            targets.unmeasured(name, "under 150 ms", "no entry succeeded");
        else
            targets.add(name, bench::format("%.2f ms", median), "under 150 ms", failed == 0 && median < 150);
    }
    // The service was started with --watch-stdin, so closing its input tells it to end; the wait
    // gives it up to 5 s.
    service.closeWriteChannel();
    service.waitForFinished(5000);
    targets.print();
    return 0;
}
