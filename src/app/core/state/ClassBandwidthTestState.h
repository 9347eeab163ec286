#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace rtmp {
class NetConnection;
}

// The bandwidth test and the limits it leaves. The settings in force at start (video bandwidth,
// quality, frame rates, server-to-client limit) live in BandwidthState.
struct ClassBandwidthTestState
{
    rtmp::NetConnection *bw_nc = nullptr; // open only during a test
    QString bwUrl;
    QString bwData;
    bool testUpload = false;
    double bwTime = 0;
    double bwSize = 0;
    double bwOutCtr = 0;
    double bwInCtr = 0;
    bool bBWOutStop = false;
    bool bBWInStop = false;
    double bwMaxLength = 10;
    // Rings of bwMaxLength slots; an empty slot holds no sample yet.
    QList<std::optional<double>> bwOutHistory = QList<std::optional<double>>(10);
    QList<std::optional<double>> bwInHistory = QList<std::optional<double>>(10);
    QList<std::optional<double>> pingHistory = QList<std::optional<double>>(10);
    double headOut = 0;
    double headIn = 0;
    double headPing = 0;
    double bwUpload = 0;
    double bwDownload = 0;
    bool lowBWUser = false;
    double returnedBW = 0;
    bool bwRetry = true;
    double receiveVideoFPS = 6; // VIDEO_FPS
    bool lowerServerToClientBW = false;
    int lowBWReconnectCnt = 0;   // never reset during a run
    int noAudioReconnectCnt = 0; // never reset during a run
    bool bwTurnOffVideo = false;
};
