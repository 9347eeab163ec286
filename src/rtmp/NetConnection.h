#pragma once

#include "rtmp/ClientCallTable.h"
#include "rtmp/RtmpAddress.h"
#include "rtmp/RtmpConnection.h"

#include <QTimer>

namespace rtmp {

// The client connection to a media server.
//
// Status events carry an info object with "code", "level" and "description", plus
// "application" on a rejection and "data" on success when the server sent them:
// NetConnection.Connect.Success, .Rejected, .Failed, .Closed (only after a success) and
// NetConnection.Call.Failed. Server calls on stream 0 reach client code only through the
// ClientCallTable.
class NetConnection : public RtmpConnection
{
    Q_OBJECT
public:
    enum class State
    {
        Idle,
        Connecting,
        Connected,
        Closed
    };

    explicit NetConnection(QObject *parent = nullptr);
    ~NetConnection() override;

    // 3 (AMF3, the default) or 0. Takes effect at the next connect.
    void setObjectEncoding(int encoding);
    int requestedObjectEncoding() const { return m_requestedEncoding; }
    void setConnectTimeout(int ms) { m_connectTimer.setInterval(ms); }
    // How long an rtmfp session may take to start before the connect fails.
    void setRtmfpConnectTimeout(int ms) { m_rtmfpConnectTimeout = ms; }
    int rtmfpConnectTimeout() const { return m_rtmfpConnectTimeout; }
    void setFlashVersion(const QString &version) { m_flashVer = version; }
    // The signed handshake is the default; some old servers only know the plain one.
    void setSignedHandshake(bool on) { m_signedHandshake = on; }

    // Opens the connection; args follow the command object of the connect command. The
    // outcome arrives as a status event (never synchronously).
    void connect(const QString &address, const QList<AmfValue> &args = {});
    // Calls a server method. Without a handler the server is told not to answer.
    void call(const QString &name, ResultHandler handler, const QList<AmfValue> &args = {});
    void close();

    // Server calls allowed on this connection. The table is not owned; without one set, the
    // connection's own (empty) table is used.
    void setClient(ClientCallTable *table) { m_client = table; }
    ClientCallTable *client() const { return m_client ? m_client : &m_ownTable; }

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    const RtmpAddress &address() const { return m_address; }
    QString uri() const { return m_uri; }
    // The info object and properties of the connect answer.
    AmfValue connectInfo() const { return m_connectInfo; }
    AmfValue serverProperties() const { return m_serverProperties; }
    bool handshakeUsedDigest() const;

Q_SIGNALS:
    void netStatus(const rtmp::AmfValue &info);

protected:
    bool dispatchCommand(const RtmpMessage &message, const QString &name, double transactionId,
                         const QList<AmfValue> &args) override;
    void onSessionEstablished() override;
    void onSessionClosed(const QString &error) override;

private:
    void emitStatus(const AmfValue &info);
    void emitStatusLater(const AmfValue &info);
    void failConnect(const QString &description);
    // The connect command as it goes; false (with the reason) when its arguments cannot be encoded.
    bool connectCommand(RtmpMessage *message, QString *error) const;
    void onConnectAnswer(const CallResult &result);
    void teardown();

    State m_state = State::Idle;
    int m_requestedEncoding = 3;
    bool m_signedHandshake = true;
    QString m_flashVer = QStringLiteral("LNX 11,2,202,235");
    RtmpAddress m_address;
    QString m_uri;
    QList<AmfValue> m_connectArgs;
    AmfValue m_connectInfo;
    AmfValue m_serverProperties;
    ClientCallTable *m_client = nullptr;
    mutable ClientCallTable m_ownTable;
    QTimer m_connectTimer;
    int m_rtmfpConnectTimeout = 15000;
    bool m_connectSent = false; // for this attempt, before its link was up
    quint64 m_attempt = 0;
};

} // namespace rtmp
