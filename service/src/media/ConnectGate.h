#pragma once

#include <QJsonObject>
#include <QString>

namespace rtmp {
class ServerConnection;
}

// What a media application asks of the server that hosts it when a connect arrives: whether the
// test mode lets the connect through, and the record of what it carried. The media server
// implements it; the applications never include the server.
class ConnectGate
{
public:
    virtual ~ConnectGate() = default;

    // True when the application should go on deciding; false when the mode has taken the
    // connect over.
    virtual bool admitConnect(rtmp::ServerConnection *connection) = 0;
    // Keeps what a connect carried, for /_test/media/connects.
    virtual void recordConnect(rtmp::ServerConnection *connection, bool accepted, const QString &reason,
                               const QJsonObject &decision = {}) = 0;

protected:
    ConnectGate() = default;
    ConnectGate(const ConnectGate &) = delete;
    ConnectGate &operator=(const ConnectGate &) = delete;
};
