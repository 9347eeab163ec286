#include "core/data/ConnectRecord.h"

#include <QRegularExpression>

rtmp::AmfValue ConnectRecord::toAmf() const
{
    using rtmp::AmfValue;
    rtmp::AmfMembers m;
    m.reserve(24);
    m.append({QStringLiteral("sessionSn"), AmfValue(sessionSn)});
    m.append({QStringLiteral("userSn"), AmfValue(userSn)});
    m.append({QStringLiteral("userType"), AmfValue::integer(userType)});
    m.append({QStringLiteral("auth"), AmfValue(auth)});
    m.append({QStringLiteral("userName"), AmfValue(userName)});
    m.append({QStringLiteral("password"), AmfValue(password)});
    m.append({QStringLiteral("role"), AmfValue(role)});
    m.append({QStringLiteral("camera"), AmfValue(camera ? QStringLiteral("true") : QStringLiteral("false"))});
    m.append({QStringLiteral("recordStatus"), AmfValue(recordStatus ? QStringLiteral("1") : QStringLiteral("0"))});
    m.append({QStringLiteral("liveDelay"), AmfValue(liveDelay)});
    m.append({QStringLiteral("roomType"), AmfValue::integer(roomType)});
    m.append({QStringLiteral("closeType"), AmfValue::integer(closeType)});
    m.append({QStringLiteral("clockStartMin"), AmfValue::integer(clockStartMin)});
    m.append({QStringLiteral("sessionRoomId"), AmfValue(sessionRoomId)});
    m.append({QStringLiteral("compStatus"), AmfValue(compStatus)});
    m.append({QStringLiteral("rating"), AmfValue(rating)});
    m.append({QStringLiteral("commProcMode"), AmfValue::integer(commProcMode)});
    m.append({QStringLiteral("cname"), AmfValue(cname)});
    m.append({QStringLiteral("lobbySession"), AmfValue(lobbySession)});
    if (!firstName.isEmpty())
        m.append({QStringLiteral("firstName"), AmfValue(firstName)});
    m.append({QStringLiteral("streamFileFormatPrefix"), AmfValue(streamFileFormatPrefix)});
    m.append({QStringLiteral("streamFileFormat"), AmfValue(streamFileFormat)});
    m.append({QStringLiteral("protocol"), AmfValue(protocol)});
    if (stealth)
        m.append({QStringLiteral("stealth"), AmfValue(true)});
    return AmfValue::object(m);
}

namespace ConnectRules {

QStringList cutProtocolList(const QStringList &list, const QString &protocol, const QString &fallback)
{
    const qsizetype at = list.indexOf(protocol);
    if (at < 0)
        return {fallback};
    return list.mid(at);
}

QString roomPath(const QString &room, const QString &sessionSn, bool reconnecting)
{
    if (reconnecting || sessionSn.isEmpty())
        return room;
    return room + QLatin1Char('_') + sessionSn;
}

QString directAddress(const QString &protocol, const QString &host, const QString &app,
                      const QString &roomPath)
{
    return protocol + QStringLiteral("://") + host + QLatin1Char('/') + app + QLatin1Char('/') + roomPath;
}

QString relayAddress(const QString &proxyProtocol, const QString &proxyHost, const QString &relayProtocol,
                     const QString &host, const QString &app, const QString &roomPath)
{
    return proxyProtocol + QStringLiteral("://") + proxyHost + QStringLiteral("/?")
        + directAddress(relayProtocol, host, app, roomPath);
}

QString playbackUserName(const QString &loginUsername)
{
    return loginUsername.section(QLatin1Char('~'), 0, 0);
}

bool isPlainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return re.match(name).hasMatch();
}

bool isHostAndPort(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^([A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}"
                       "[A-Za-z0-9])?)*|\\[[0-9A-Fa-f:.]+\\])(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch() || text.size() > 260)
        return false;
    if (m.hasCaptured(2)) {
        const int port = m.captured(2).toInt();
        return port >= 1 && port <= 65535;
    }
    return true;
}

} // namespace ConnectRules
