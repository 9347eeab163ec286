// Connect to "kavant" on the local service, join "users_so" and wait for the own slot:
// the part of entering a class that the media server answers. Prints the median and the 90th
// percentile over RTMP and RTMPT with their ratio to the 150 ms target of the whole entry.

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

using rtmp::AmfMember;
using rtmp::AmfValue;

namespace {

AmfValue record(const QString &userName)
{
    return AmfValue::object(rtmp::AmfMembers{
        AmfMember(QStringLiteral("sessionSn"), AmfValue("5001")),
        AmfMember(QStringLiteral("userSn"), AmfValue("30001")),
        AmfMember(QStringLiteral("userType"), AmfValue::integer(1)),
        AmfMember(QStringLiteral("auth"), AmfValue("0")),
        AmfMember(QStringLiteral("userName"), AmfValue(userName)),
        AmfMember(QStringLiteral("password"), AmfValue("")),
        AmfMember(QStringLiteral("role"), AmfValue("student")),
        AmfMember(QStringLiteral("camera"), AmfValue("false")),
        AmfMember(QStringLiteral("recordStatus"), AmfValue("0")),
        AmfMember(QStringLiteral("liveDelay"), AmfValue(false)),
        AmfMember(QStringLiteral("roomType"), AmfValue::integer(1)),
        AmfMember(QStringLiteral("closeType"), AmfValue::integer(0)),
        AmfMember(QStringLiteral("clockStartMin"), AmfValue::integer(0)),
        AmfMember(QStringLiteral("sessionRoomId"), AmfValue("room5001")),
        AmfMember(QStringLiteral("compStatus"), AmfValue("quenda")),
        AmfMember(QStringLiteral("rating"), AmfValue("0.0")),
        AmfMember(QStringLiteral("commProcMode"), AmfValue::integer(1)),
        AmfMember(QStringLiteral("cname"), AmfValue("guest")),
        AmfMember(QStringLiteral("lobbySession"), AmfValue(false)),
        AmfMember(QStringLiteral("streamFileFormatPrefix"), AmfValue("")),
        AmfMember(QStringLiteral("streamFileFormat"), AmfValue("")),
        AmfMember(QStringLiteral("protocol"), AmfValue("rtmp")),
    });
}

// One entry: milliseconds until the own slot is there, or -1.
double enterOnce(const QString &address, const QString &userName)
{
    rtmp::NetConnection nc;
    rtmp::SharedObject users(QStringLiteral("users_so"));
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&nc, &rtmp::NetConnection::netStatus, &loop, [&](const AmfValue &info) {
        if (info.member(u"code").toString() == QLatin1String("NetConnection.Connect.Success"))
            users.connectTo(&nc);
        else
            loop.quit();
    });
    QObject::connect(&users, &rtmp::SharedObject::sync, &loop, [&] {
        if (users.hasProperty(userName)) {
            ok = true;
            loop.quit();
        }
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    nc.connect(address, {record(userName)});
    loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    nc.close();
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 50;

    QProcess service;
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
    for (const QString &scheme : {QStringLiteral("rtmp"), QStringLiteral("rtmpt")}) {
        QList<double> times;
        int failed = 0;
        for (int i = 0; i < rounds; ++i) {
            const double ms =
                enterOnce(scheme + QStringLiteral("://") + media + QStringLiteral("/kavant/room5001_5001"),
                          QStringLiteral("Bench~%1").arg(i));
            if (ms < 0)
                ++failed;
            else
                times.append(ms);
        }
        std::sort(times.begin(), times.end());
        const double median = times.isEmpty() ? 0 : times.at(times.size() / 2);
        const double p90 = times.isEmpty() ? 0 : times.at(qMin(times.size() - 1, times.size() * 9 / 10));
        std::printf("%-5s connect to own slot: median %.2f ms, p90 %.2f ms, %d failed; median / 150 ms "
                    "target = %.3f\n",
                    scheme.toUtf8().constData(), median, p90, failed, median / 150.0);
    }
    service.closeWriteChannel();
    service.waitForFinished(5000);
    return 0;
}
