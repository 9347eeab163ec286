#pragma once

#include <QString>

#include <memory>

// One classroom participant as the participant shared object publishes it. The slot name is the
// participant's full user name; every other field is read by key and may be absent.
struct User
{
    QString name; // the slot name: shown name, "~" and a suffix
    QString id;
    QString role; // may be empty
    QString ip;
    QString camera;
    QString style;
    QString token; // "1": holds the presenter token
    QString speak;
    QString mouse;
    QString whiteboard;
    double bwUnit = 0;
    QString poll;
    int classType = 0;
    QString rating;
    QString userSn;
    int userType = 0;
    bool liveDelay = false;
    QString compStatus;
    QString videoToken;
    double connectTime = 0;
    int commProcMode = 0;
    int seqNum = 0;
    QString firstName;
    bool duplicateFirstName = false;
    QString streamFileFormatPrefix;
    QString streamFileFormat;
    // Filled in by the audio features.
    double micVolume = 0;
    double speakerVolume = 0;
};

using UserPtr = std::shared_ptr<User>;
