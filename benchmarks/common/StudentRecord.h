/*
 * Builds the AMF object that a benchmark hands to NetConnection::connect() to enter the class as a
 * student. Only the user's name and number vary; the other members are fixed. The session and room
 * values belong with the "room5001_5001" in the address the callers connect to, so the two have to
 * change together.
 */
#pragma once
// The connect record of a student in the local service's class 5001, as the class login sends it.
#include "rtmp/AmfValue.h"

#include <QString>

// Participants present at the same time can be told apart by userSn: the media benchmark passes
// 30001 for its publisher and 30002 for its player.
inline rtmp::AmfValue studentConnectRecord(const QString &userName,
                                           const QString &userSn = QStringLiteral("30001"))
{
    using rtmp::AmfMember;
    using rtmp::AmfValue;
    // The AMF type is part of the record: "5001" and "false" travel as strings, while userType is
    // an integer and liveDelay a real boolean.
    return AmfValue::object(rtmp::AmfMembers{
        AmfMember(QStringLiteral("sessionSn"), AmfValue("5001")),
        AmfMember(QStringLiteral("userSn"), AmfValue(userSn)),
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
