#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Options taken from the class session record of the class login.
struct ClassSessionOptionsState
{
    std::optional<QJsonObject> userSessionData; // none until a class login succeeds
    int roomType = 1;                           // ROOM_TYPE_NORMAL
    int closeType = 1;
    int clockStartMin = 0;
    bool isLobbySession = false;
    bool isPlayMusic = false;
    bool recordStatus = false;
    bool allowedToTalk = true;
    QString clientStatus;
    bool allVideoEnabled = false;
    bool multiHostMode = false;
    QString consultantRating = QStringLiteral("0.0");
    bool textDelayMode = false;
    QString pptPath;
    QString compStatusLogo = QStringLiteral("quenda");
    std::optional<double> oldMicGain;
    bool bwUploadTestFlag = false;
    double sessionStartTimeMin = -1;
    double sessionWarningTimeMin = -1;
    double sessionFeedBackTimeMin = -1;
    bool shortSession10MinWarningTimerFlag = true;

    void resetClassSessionOptions()
    {
        userSessionData.reset();
        isLobbySession = false;
        shortSession10MinWarningTimerFlag = true;
    }
};
