#pragma once

#include <QString>

#include <functional>

namespace rtmp {
class NetConnection;
}

// The class connection and its recovery flags. The hosts and protocol lists that the start-up
// configuration sets live in ConnectionHostsState.
struct ClassConnectionState
{
    rtmp::NetConnection *nc = nullptr; // none while no connection object exists
    int commProcMode = 1;              // TCP_PROTOCOL
    std::function<void(bool recorded)> logoutResponder;
    QString FMSInternalHost;
    QString FMSProxyHost;
    bool useVpnFlag = false;
    int FMSProtocolIndex = 0;
    QString FMSCurProtocol;
    QString FMSRelayProtocol;
    QString FMSProxyRelayProtocol;
    QString currentClassRoom;
    double fmsVersion = 0; // 3.5 when the success status carries none
    bool loginRetry = true;
    bool firstTimeLogin = true;
    bool unplugLoginRetry = false;
    bool logoutFlag = false;
    bool isTransfer = false;
    bool isCleanup = false;
    bool classForceExpired = false;
    double reconnectTime = 0;
    bool addReconnectLogoutFlag = false;
    bool logoutRecordFlag = false;
    bool loginFlag = false;
    bool loginEventFlag = true;
    bool tunnelling = false;

    void resetClassConnection()
    {
        loginRetry = true;
        isTransfer = false;
        loginEventFlag = true;
    }
};
