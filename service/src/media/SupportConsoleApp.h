#pragma once

#include "rtmp/ServerApplication.h"

#include <QJsonArray>
#include <QJsonObject>

class ConnectGate;
namespace rtmp {
class ServerSharedObjectService;
}

// The customer-support console application "pirelconsole" (instance "custsupt"): a member's
// client connects with its full user name, an empty password, its class room and its role,
// joins "users_so" and hands over its help messages with "custSuptMsgFromClient5" (twelve
// arguments of fixed kinds). A connect or a message that breaks its form is refused with a
// one-line reason; the console keeps what it took for the tests. A member's own request (type 6
// or 7) is echoed to the member as a chat line (custSuptMsgFromSrvr) and confirmed with 2 (taken
// up), then 3 (solved), each after the confirmation delay.
class SupportConsoleApp : public rtmp::ServerApplication
{
    Q_OBJECT

public:
    explicit SupportConsoleApp(ConnectGate *media, QObject *parent = nullptr);

    void installServices(rtmp::ServerConnection *connection) override;
    rtmp::ConnectDecision onConnect(rtmp::ServerConnection *connection,
                                    const QList<rtmp::AmfValue> &args) override;
    void onCall(rtmp::ServerConnection *connection, const QString &name, const QList<rtmp::AmfValue> &args,
                rtmp::CallReply reply) override;

    // {"connections": open now, "usersObject": whether "users_so" was joined, "messages":
    // [{"user", "args": [...]}], "refused": [reasons]} since the last reset.
    QJsonObject report() const;
    void reset();
    // Confirmations of the member's requests: on or off, and the delay before each (ms).
    void setConfirm(bool on, int delayMs);
    bool confirms() const { return m_confirm; }
    int confirmDelayMs() const { return m_confirmDelayMs; }

private:
    ConnectGate *m_media;
    rtmp::ServerSharedObjectService *m_objects;
    QJsonArray m_messages;
    QJsonArray m_refused;
    bool m_confirm = true;
    int m_confirmDelayMs = 300;
};
