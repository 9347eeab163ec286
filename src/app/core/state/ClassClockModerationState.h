#pragma once

#include <QDateTime>

#include <optional>

// The class clock and the moderation state of the member.
struct ClassClockModerationState
{
    std::optional<QDateTime> curServerDate;
    double clockStartTime = 0;
    bool classPendingFlag = false;
    double classTotalMinutes = 0;

    bool isMute = false;
    bool permissionToChat = true;
    bool enableMainVideoFlag = false;

    void resetClassClockModeration()
    {
        clockStartTime = 0;
        isMute = false;
    }
};
