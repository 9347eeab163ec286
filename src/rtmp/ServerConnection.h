#pragma once

#include "rtmp/RtmpConnection.h"
#include "rtmp/ServerApplication.h"

#include <QTimer>

namespace rtmp {

class Server;
class ServerApplication;
class Transport;

// One client of the server. It answers the connect through the application named in it,
// passes calls to that application and can call client methods itself.
class ServerConnection : public RtmpConnection
{
    Q_OBJECT
public:
    enum class State
    {
        Handshaking,
        AwaitingConnect,
        Deciding,
        Connected,
        Closed
    };

    ServerConnection(Server *server, Transport *transport, quint64 id);
    // Over a link other than an RTMP session (an RTMFP session). Takes ownership.
    ServerConnection(Server *server, MessageLink *link, quint64 id);
    ~ServerConnection() override;

    quint64 id() const { return m_id; }
    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    ServerApplication *application() const { return m_app; }
    QString appName() const { return m_appName; }
    QString instanceName() const { return m_instance; }
    // The connect command's object (app, tcUrl, flashVer, objectEncoding...) and arguments.
    AmfValue connectObject() const { return m_connectObject; }
    QList<AmfValue> connectArgs() const { return m_connectArgs; }
    bool handshakeUsedDigest() const;

    // Answers a pending connect.
    void accept(const AmfValue &application = AmfValue());
    void reject(const AmfValue &application = AmfValue(), const QString &description = QString());

    // Calls a client method; without a handler the client is told not to answer. The
    // handler gets a failure when the client goes away first.
    void call(const QString &name, ResultHandler handler, const QList<AmfValue> &args = {});
    // Sends a status event to a stream or to the connection (stream 0).
    void sendStatus(quint32 streamId, const AmfValue &info);
    void close();
    // Ends the connection at once, with the reason in the log.
    void abandon(const QString &reason);

    // While connected the server pings the client this often and ends the connection when
    // nothing at all came from it for three intervals. 0 turns it off.
    void setPingInterval(int ms);
    int pingInterval() const { return m_pingInterval; }
    // How long the client has for its connect, from the start of the handshake.
    void setConnectTimeout(int ms);
    void setHandshakeTimeout(int ms);

    // Until its connect is accepted a client's messages stay small (a connect record is a few
    // kilobytes), so a connection that has not proved itself costs little memory.
    static ChunkLimits preConnectLimits();

    static QString serverVersion() { return QStringLiteral("3,5,1,525"); }
    // The version text the connect answer names (its "data.version" and "fmsVer"); set before
    // the connect is accepted. Empty: serverVersion().
    void setVersionText(const QString &version) { m_version = version; }

Q_SIGNALS:
    void disconnected(rtmp::ServerConnection *connection);
    // The connect was accepted.
    void admitted(rtmp::ServerConnection *connection);

protected:
    bool dispatchCommand(const RtmpMessage &message, const QString &name, double transactionId,
                         const QList<AmfValue> &args) override;
    bool admitMessage(const RtmpMessage &message, const QString *commandName) override;
    void onSessionEstablished() override;
    void onSessionClosed(const QString &error) override;

private:
    void begin(MessageLink *link);
    void handleConnect(double transactionId, const QList<AmfValue> &args);
    void rejectWith(const QString &code, const QString &description, const AmfValue &application);

    Server *m_server;
    quint64 m_id;
    State m_state = State::Handshaking;
    QPointer<ServerApplication> m_app;
    QString m_appName;
    QString m_instance;
    AmfValue m_connectObject;
    QList<AmfValue> m_connectArgs;
    QString m_version;
    double m_connectTxn = 1;
    int m_clientEncoding = 0;
    bool m_finished = false;
    bool m_droppedEarly = false;
    void onPingTick();

    QTimer m_connectTimer;
    QTimer m_pingTimer;
    int m_pingInterval = 30000;
    int m_silentTicks = 0;
    quint64 m_bytesAtLastTick = 0;
};

} // namespace rtmp
