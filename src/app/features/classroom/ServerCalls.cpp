#include "features/classroom/ClassroomController.h"
#include "rtmp/ClientCallTable.h"

#include <QDebug>

using Arg = rtmp::ClientCallTable::Arg;

// The only server calls the class and playback connections let through. Names, argument counts
// and kinds are fixed here; anything else is logged by the connection and dropped.
rtmp::ClientCallTable *ClassroomController::serverCallTable()
{
    if (serverCallsBuilt)
        return &serverCalls;
    serverCallsBuilt = true;
    // Accepted and ignored: the server's close notice and its accept notice.
    serverCalls.add(QStringLiteral("close"), rtmp::ClientCallTable::AnyCount,
                    [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); });
    serverCalls.add(QStringLiteral("connectionAcceptFromSrvr"), QList<Arg>{Arg::String},
                    [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); });
    const auto none = [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); };
    const auto add = [this](const char *name, const QList<Arg> &kinds, rtmp::ClientCallTable::Handler h) {
        serverCalls.add(QString::fromLatin1(name), kinds, std::move(h));
    };
    // Session services.
    add("pingFromSvr", {Arg::Any, Arg::Number, Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        pingFromSvr(a[0], a[1].toDouble(), a[2].toDouble());
        return rtmp::AmfValue(true);
    });
    add("getClockStartTimeFromSrvr", {Arg::Number, Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        getClockStartTimeFromSrvr(a[0].toDouble());
        return rtmp::AmfValue();
    });
    add("startStopWatchFromSrvr", {Arg::String, Arg::Number, Arg::Number},
        [this](const QList<rtmp::AmfValue> &a) {
            startStopWatchFromSrvr(a[0].toString(), a[1].toDouble());
            return rtmp::AmfValue();
        });
    add("startPresenterStopwatch", {Arg::Number, Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        clockStartTime = a[0].toDouble();
        return rtmp::AmfValue();
    });
    add("classExpired", {Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        classExpired(a[0].toInt());
        return rtmp::AmfValue();
    });
    add("classPending", {}, [this](const QList<rtmp::AmfValue> &) {
        classPending();
        return rtmp::AmfValue();
    });
    add("classUnPending", {}, [this](const QList<rtmp::AmfValue> &) {
        classUnPending();
        return rtmp::AmfValue();
    });
    add("isClassPending", {Arg::Boolean}, [this](const QList<rtmp::AmfValue> &a) {
        classPendingFlag = a[0].toBool();
        return rtmp::AmfValue();
    });
    add("tabChangedFromSrvr", {Arg::String, Arg::Number}, [this](const QList<rtmp::AmfValue> &a) {
        tabChangedFromSrvr(a[0].toString(), a[1].toInt());
        return rtmp::AmfValue();
    });
    add("onAdminMessage", {Arg::String}, [this](const QList<rtmp::AmfValue> &a) {
        onAdminMessage(a[0].toString());
        return rtmp::AmfValue();
    });
    // Moderation: the drawing right.
    add("allowDraw", {Arg::String, Arg::String}, [this](const QList<rtmp::AmfValue> &a) {
        allowDraw(a[0].toString(), a[1].toString());
        return rtmp::AmfValue();
    });
    // The staff console's diagnostics: accepted and dropped, no answer.
    add("checkLiveDetectFromSrvr", {}, none);
    add("tracerouteFromSrvr", {Arg::String, Arg::String, Arg::String}, none);
    add("tracerouteLineFromSrvr", {Arg::String, Arg::String, Arg::String}, none);
    add("tracerouteResultFromSrvr",
        {Arg::String, Arg::String, Arg::String, Arg::String, Arg::String, Arg::String}, none);
    for (const char *name : {"javaConsoleLogFromSrvr", "micInfoFromSrvr", "spkrInfoFromSrvr"})
        add(name, {Arg::String}, none);
    return &serverCalls;
    serverCallsBuilt = true;
    // Accepted and ignored: the server's close notice and its accept notice.
    serverCalls.add(QStringLiteral("close"), rtmp::ClientCallTable::AnyCount,
                    [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); });
    serverCalls.add(QStringLiteral("connectionAcceptFromSrvr"), QList<Arg>{Arg::String},
                    [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(); });
    // The server's liveness check answers true.
    serverCalls.add(QStringLiteral("pingFromSvr"), rtmp::ClientCallTable::AnyCount,
                    [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(true); });
    return &serverCalls;
}
