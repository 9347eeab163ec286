#pragma once
// A bare classroom connection of the local service, for tests that need a participant without
// an application behind it.
#include "rtmp/AmfValue.h"
#include "rtmp/NetConnection.h"

#include <QSignalSpy>

struct LiteClassPeer
{
    LiteClassPeer(const QString &sessionSn, const QString &userName, const QString &role)
    {
        using rtmp::AmfValue;
        record = AmfValue::object({
            {QStringLiteral("sessionSn"), AmfValue(sessionSn)},
            {QStringLiteral("userSn"), AmfValue(userName.section(QLatin1Char('~'), 1))},
            {QStringLiteral("userType"), AmfValue::integer(1)},
            {QStringLiteral("auth"), AmfValue("0")},
            {QStringLiteral("userName"), AmfValue(userName)},
            {QStringLiteral("password"), AmfValue("")},
            {QStringLiteral("role"), AmfValue(role)},
            {QStringLiteral("camera"), AmfValue("false")},
            {QStringLiteral("recordStatus"), AmfValue("1")},
            {QStringLiteral("liveDelay"), AmfValue(false)},
            {QStringLiteral("roomType"), AmfValue::integer(1)},
            {QStringLiteral("closeType"), AmfValue::integer(0)},
            {QStringLiteral("clockStartMin"), AmfValue::integer(0)},
            {QStringLiteral("sessionRoomId"), AmfValue(QStringLiteral("room") + sessionSn)},
            {QStringLiteral("compStatus"), AmfValue("quenda")},
            {QStringLiteral("rating"), AmfValue("0.0")},
            {QStringLiteral("commProcMode"), AmfValue::integer(1)},
            {QStringLiteral("cname"), AmfValue("guest")},
            {QStringLiteral("lobbySession"), AmfValue(false)},
            {QStringLiteral("firstName"), AmfValue(userName.section(QLatin1Char('~'), 0, 0))},
            {QStringLiteral("streamFileFormatPrefix"), AmfValue("")},
            {QStringLiteral("streamFileFormat"), AmfValue("")},
            {QStringLiteral("protocol"), AmfValue("rtmp")},
        });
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
