#pragma once

#include "rtmp/ClientCallTable.h"

#include <QString>

#include <functional>

namespace rtmp {
class NetConnection;
}

// One attempt of the class or playback connection: its time-outs and the server calls it allows.
// The connection itself and its recovery flags live in ClassConnectionState.
struct ConnectionAttemptState
{
    rtmp::ClientCallTable serverCalls;
    bool serverCallsBuilt = false;
    bool classLoginWired = false;
    bool isMicActiviated = false;
    // The launch data text the web start page carries ("" for entries from the member area).
    QString loginRandomDataStr;
    // Hook of a part that comes later: the Wi-Fi check of one-to-many classes.
    std::function<bool()> checkWifiNetworkConnectivity;
    // Connection count, for the figures of the benchmark.
    int connectAttempts = 0;
};
