#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace rtmp {

class AdmissionBudget;
class MessageLink;
class Listener;
class RtmptServer;
class ServerApplication;
class ServerConnection;
class Transport;

// The server core: RTMP on a TCP port, RTMPT on an HTTP port, connects routed by
// application name.
class Server : public QObject
{
    Q_OBJECT
public:
    explicit Server(QObject *parent = nullptr);
    ~Server() override;

    // Port 0 lets the system pick; rtmpPort()/rtmptPort() tell which.
    bool listenRtmp(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    bool listenRtmpt(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    // RTMFP on a UDP port: sessions whose URI names one of rtmfpHostNames() and an
    // application of this server.
    bool listenRtmfp(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 rtmpPort() const;
    quint16 rtmptPort() const;
    quint16 rtmfpPort() const;
    // The host names an RTMFP URI may use for this server ("localhost" and the listening
    // address unless set).
    void setRtmfpHostNames(const QStringList &names) { m_rtmfpHosts = names; }
    // While silent, no RTMFP session starts: hellos go unanswered, as from a blocked port.
    void setRtmfpSilent(bool silent) { m_rtmfpSilent = silent; }
    QStringList rtmfpHostNames() const;
    QString errorString() const { return m_error; }
    void close();

    // The application is not owned. Names are matched without regard to case.
    void addApplication(const QString &name, ServerApplication *application);
    void removeApplication(const QString &name);
    ServerApplication *application(const QString &name) const;

    QList<ServerConnection *> connections() const;
    int maxConnections() const { return m_maxConnections; }
    void setMaxConnections(int n) { m_maxConnections = n; }

    // A connection (RTMP, or an RTMPT session with its poll connections) holds a slot of the
    // budget until its connect is accepted. Not owned; without one the server keeps its own.
    void setAdmissionBudget(AdmissionBudget *budget);
    AdmissionBudget *admissionBudget() const { return m_budget; }
    // For connections that start after the call.
    void setHandshakeTimeout(int ms) { m_handshakeTimeout = ms; }
    void setConnectTimeout(int ms) { m_connectTimeout = ms; }
    RtmptServer *rtmptServer() const { return m_rtmpt; }

Q_SIGNALS:
    void clientConnected(rtmp::ServerConnection *connection);
    void clientDisconnected(rtmp::ServerConnection *connection);

private:
    friend class RtmptServer;
    void adopt(Transport *transport);
    void adoptLink(MessageLink *link, const QString &peer);
    bool acceptsRtmfpUri(const QString &uri) const;

    Listener *m_tcp = nullptr;
    AdmissionBudget *m_budget;
    int m_handshakeTimeout = 15000;
    int m_connectTimeout = 30000;
    RtmptServer *m_rtmpt = nullptr;
    QObject *m_rtmfp = nullptr; // the UDP endpoint
    QHostAddress m_rtmfpAddress;
    QStringList m_rtmfpHosts;
    bool m_rtmfpSilent = false;
    QHash<QString, QPointer<ServerApplication>> m_apps;
    QList<QPointer<ServerConnection>> m_connections;
    quint64 m_nextId = 1;
    int m_maxConnections = 1000;
    QString m_error;
};

} // namespace rtmp
