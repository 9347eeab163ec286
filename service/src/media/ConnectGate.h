#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace rtmp {
class ServerConnection;
}

// What a media application asks when a connect arrives: whether the test mode of its transport
// lets the connect through, and the record of what it carried. The media server owns it and
// sets the modes from its test routes; the applications hold it and never see the server.
class ConnectGate : public QObject
{
    Q_OBJECT
public:
    // What a test makes the server do with new connections of one transport.
    enum class Mode
    {
        Normal,
        Refuse, // reset before the handshake
        Drop,   // handshake, then closed when the connect arrives
        Silent, // handshake and connect, never answered
    };

    explicit ConnectGate(QObject *parent = nullptr) : QObject(parent) {}

    Mode modeFor(bool rtmpt) const { return rtmpt ? m_rtmptMode : m_rtmpMode; }
    void setMode(bool rtmpt, Mode mode) { (rtmpt ? m_rtmptMode : m_rtmpMode) = mode; }
    // The UDP side: Refuse there answers no session start-up at all.
    Mode rtmfpMode() const { return m_rtmfpMode; }
    void setRtmfpMode(Mode mode) { m_rtmfpMode = mode; }

    // True when the application should go on deciding; false when the mode has taken the
    // connect over.
    bool admitConnect(rtmp::ServerConnection *connection);
    // Keeps what a connect carried, for /_test/media/connects.
    void recordConnect(rtmp::ServerConnection *connection, bool accepted, const QString &reason,
                       const QJsonObject &decision = {});
    const QJsonArray &connects() const { return m_connects; }
    // No connect kept, both transports normal.
    void reset();

private:
    Mode m_rtmpMode = Mode::Normal;
    Mode m_rtmptMode = Mode::Normal;
    Mode m_rtmfpMode = Mode::Normal;
    QJsonArray m_connects;
};
