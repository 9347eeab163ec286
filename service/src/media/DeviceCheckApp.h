#pragma once

#include "rtmp/ServerApplication.h"

#include <QJsonObject>

class ConnectGate;

// The device-check application "kavantdevicecheck" (instance "devchk1"), which a client's
// bandwidth test talks to: each "recData" (a text) is answered with a call of "ack" carrying
// the text's length, each "echoData" (a number) with a call of "onEcho" carrying that number.
// A test sets how long each answer is held back, which steers the rate the client measures.
class DeviceCheckApp : public rtmp::ServerApplication
{
    Q_OBJECT

public:
    explicit DeviceCheckApp(ConnectGate *media, QObject *parent = nullptr);

    rtmp::ConnectDecision onConnect(rtmp::ServerConnection *connection,
                                    const QList<rtmp::AmfValue> &args) override;
    void onCall(rtmp::ServerConnection *connection, const QString &name, const QList<rtmp::AmfValue> &args,
                rtmp::CallReply reply) override;

    void setDelays(int ackMs, int echoMs);
    // {"ackDelayMs", "echoDelayMs", "recData", "echoData", "acks", "echoes"}: the settings and
    // the requests taken and answered since the last reset.
    QJsonObject report() const;
    void reset();

private:
    void answerLater(rtmp::ServerConnection *connection, int delayMs, const QString &name,
                     const rtmp::AmfValue &value, int *answered);

    ConnectGate *m_media;
    int m_ackDelayMs = 0;
    int m_echoDelayMs = 0;
    int m_recData = 0;
    int m_echoData = 0;
    int m_acks = 0;
    int m_echoes = 0;
};
