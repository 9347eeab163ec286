#pragma once

#include "rtmp/AmfValue.h"

#include <QString>
#include <QStringList>

// The record a class connection sends as its only connect argument. The media server reads the
// fields by position as well as by name, so the order below is the wire order.
struct ConnectRecord
{
    QString sessionSn;
    QString userSn;
    int userType = 0;
    QString auth = QStringLiteral("1");
    QString userName;
    QString password;
    QString role;
    bool camera = false;
    bool recordStatus = false;
    bool liveDelay = false;
    int roomType = 1;
    int closeType = 1;
    int clockStartMin = 0;
    QString sessionRoomId;
    QString compStatus;
    QString rating;
    int commProcMode = 1;
    QString cname;
    bool lobbySession = false;
    QString firstName; // left out when empty
    QString streamFileFormatPrefix;
    QString streamFileFormat;
    QString protocol;
    bool stealth = false; // present (true) only when set

    rtmp::AmfValue toAmf() const;
};

// The rules that pick where and as whom a class connection goes.
namespace ConnectRules {

// The entries from the first one equal to protocol to the end; no such entry: fallback alone.
QStringList cutProtocolList(const QStringList &list, const QString &protocol, const QString &fallback);

// The room followed by "_" and the session serial, unless reconnecting or the serial is empty.
QString roomPath(const QString &room, const QString &sessionSn, bool reconnecting);

// <protocol>://<host>/<app>/<room path>
QString directAddress(const QString &protocol, const QString &host, const QString &app,
                      const QString &roomPath);

// <proxy protocol>://<proxy host>/?<relay protocol>://<host>/<app>/<room path>
QString relayAddress(const QString &proxyProtocol, const QString &proxyHost, const QString &relayProtocol,
                     const QString &host, const QString &app, const QString &roomPath);

// The part of a full user name before the first "~" ("" for none).
QString playbackUserName(const QString &loginUsername);

// A launch file name that cannot leave its folder: letters, digits, "-" and "_" only.
bool isPlainName(const QString &name);
// host or host:port with a port of 1 to 65535; nothing that could add a path, user or query.
bool isHostAndPort(const QString &text);

} // namespace ConnectRules
