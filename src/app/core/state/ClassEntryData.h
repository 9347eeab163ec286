#pragma once

#include <QJsonObject>
#include <QString>

// Class entry parameters: filled by the enter-session replies, read by the class login.
struct ClassEntryData
{
    QString sessionSn = QStringLiteral("");
    QString userSn = QStringLiteral("");
    QString sessionRoomId;
    QString sessionRoomRandStr;
    int classType = 0;
    QString compStatus = QStringLiteral("quenda");
    QString browser = QStringLiteral("1");
    QString showName;
    QString materialPreviewNum;
    bool launchFromAndroidFlag = false;
    bool integrationMode = false;
    QJsonObject enterSessionObj;
    bool isShortSession = false;
    bool isVideoPreview = false;
    bool is1ToNSession = false;
    bool isOneToOneSession = false;
    int sessionType = -1;
    QString recordingFileName;
};
