#pragma once
// The connect record a second classroom client of the local service sends: a plain member
// (user type 1, or 12 for an administrator) of the session's room, "name~sn" as its user name.
#include "rtmp/AmfValue.h"

#include <QString>

inline rtmp::AmfValue peerConnectRecord(const QString &sessionSn, const QString &userName, const QString &role,
                                        const QString &recordStatus = QStringLiteral("0"))
{
    using rtmp::AmfValue;
    return AmfValue::object({
        {QStringLiteral("sessionSn"), AmfValue(sessionSn)},
        {QStringLiteral("userSn"), AmfValue(userName.section(QLatin1Char('~'), 1))},
        {QStringLiteral("userType"), AmfValue::integer(role == QLatin1String("admin") ? 12 : 1)},
        {QStringLiteral("auth"), AmfValue("0")},
        {QStringLiteral("userName"), AmfValue(userName)},
        {QStringLiteral("password"), AmfValue("")},
        {QStringLiteral("role"), AmfValue(role)},
        {QStringLiteral("camera"), AmfValue("false")},
        {QStringLiteral("recordStatus"), AmfValue(recordStatus)},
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
