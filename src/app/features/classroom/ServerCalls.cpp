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
    // The server's liveness check answers true.
    serverCalls.add(QStringLiteral("pingFromSvr"), rtmp::ClientCallTable::AnyCount,
                    [](const QList<rtmp::AmfValue> &) { return rtmp::AmfValue(true); });
    return &serverCalls;
}
