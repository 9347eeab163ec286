#pragma once

#include "core/data/User.h"

#include <QList>
#include <QObject>

namespace rtmp {
class SharedObject;
}
class VideoDisplay;

// The remote shared objects of the class and the participants they publish.
struct ClassroomObjectsState
{
    rtmp::SharedObject *users_so = nullptr;
    rtmp::SharedObject *webinar_users_so = nullptr;
    rtmp::SharedObject *raise_hand_so = nullptr;
    rtmp::SharedObject *bw_so = nullptr;
    rtmp::SharedObject *mic_vol_so = nullptr;
    rtmp::SharedObject *spkr_vol_so = nullptr;
    rtmp::SharedObject *custsup_users_so = nullptr; // on the support connection

    QList<UserPtr> vidConfUsers;
    VideoDisplay *presenterVideo = nullptr;
    VideoDisplay *loggedInUserVideo = nullptr;
    QObject *camera = nullptr;
    QObject *microphone = nullptr;
    int connDropCount = 0;
    int connIntCount = 0;      // nothing counts it: always reported as 0
    int droppedFrameCount = 0; // nothing counts it: always reported as 0

    void resetClassroomObjects()
    {
        loggedInUserVideo = nullptr;
        vidConfUsers = QList<UserPtr>();
        connIntCount = 0;
        connDropCount = 0;
        droppedFrameCount = 0;
    }
};
