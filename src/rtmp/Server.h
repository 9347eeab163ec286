#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QTcpServer;

namespace rtmp {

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
    quint16 rtmpPort() const;
    quint16 rtmptPort() const;
    QString errorString() const { return m_error; }
    void close();

    // The application is not owned. Names are matched without regard to case.
    void addApplication(const QString &name, ServerApplication *application);
    void removeApplication(const QString &name);
    ServerApplication *application(const QString &name) const;

    QList<ServerConnection *> connections() const;
    int maxConnections() const { return m_maxConnections; }
    void setMaxConnections(int n) { m_maxConnections = n; }

Q_SIGNALS:
    void clientConnected(rtmp::ServerConnection *connection);
    void clientDisconnected(rtmp::ServerConnection *connection);

private:
    friend class RtmptServer;
    void adopt(Transport *transport);

    QTcpServer *m_tcp = nullptr;
    RtmptServer *m_rtmpt = nullptr;
    QHash<QString, QPointer<ServerApplication>> m_apps;
    QList<QPointer<ServerConnection>> m_connections;
    quint64 m_nextId = 1;
    int m_maxConnections = 1000;
    QString m_error;
};

} // namespace rtmp
