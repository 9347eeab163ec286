/*
 * Sets the video and bandwidth values for a sign-in, fixed ones for a demo account and the
 * configured constants otherwise, then signals the choice.
 */
#include "core/KavantConstants.h"
#include "core/data/ConnectRecord.h"
#include "features/classroom/ClassroomController.h"

#include <QStringList>
#include <QUrl>

using K = KavantConstants;

void ClassroomController::useSignInVideo(bool demoAccount)
{
    allVideoEnabled = demoAccount;
    if (demoAccount) {
        videoBandwidth = 0;
        videoQuality = 90;
        videoWinWidth = 450;
        videoWinHeight = 450;
        Q_EMIT signInVideoChosen();
        return;
    }
    videoBandwidth = K::VIDEO_BANDWIDTH;
    videoQuality = K::VIDEO_QUALITY;
    videoWinWidth = K::VIDEO_WIDTH;
    videoWinHeight = K::VIDEO_HEIGHT;
    // Set on this path only; a demo sign-in leaves the value already held.
    serverToClientBW = K::SERVER_TO_CLIENT_BANDWIDTH;
    Q_EMIT signInVideoChosen();
}
