#pragma once
// A bare classroom connection of the local service, for tests that need a participant without
// an application behind it.
#include "PeerConnectRecord.h"
#include "rtmp/AmfValue.h"
#include "rtmp/NetConnection.h"

#include <QSignalSpy>

struct LiteClassPeer
{
    LiteClassPeer(const QString &sessionSn, const QString &userName, const QString &role)
    {
        record = peerConnectRecord(sessionSn, userName, role, QStringLiteral("1"));
    }
    bool join(const QString &address)
    {
        QSignalSpy status(&nc, &rtmp::NetConnection::netStatus);
        nc.connect(address, {record});
        return (status.wait(10000) || !status.isEmpty()) &&
               status.first().first().value<rtmp::AmfValue>().member(u"code").toString() ==
                   QLatin1String("NetConnection.Connect.Success");
    }
    rtmp::AmfValue record;
    rtmp::NetConnection nc;
};
