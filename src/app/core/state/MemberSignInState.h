#pragma once

#include <QJsonObject>
#include <QString>

// Member sign-in: filled by the sign-in, cleared by the member logout (loginUserObj, clientSn,
// hasContract and smallClassSessionType survive the logout until the next sign-in).
struct MemberSignInState
{
    QString memberUsername;
    QString memberPassword; // never written to a log line
    bool autoLoginFlag = false;
    bool loginSuccessFlag = false;
    QJsonObject loginUserObj;
    int clientSn = 0;
    bool hasContract = false;
    bool isZestraSessionAccount = false;
    bool demoForAndroidFlag = false;
    int smallClassSessionType = -1;
};
