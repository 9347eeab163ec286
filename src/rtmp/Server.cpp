#include "rtmp/Server.h"

#include "rtmp/AdmissionBudget.h"
#include "rtmp/Listener.h"
#include "rtmp/RtmptServer.h"
#include "rtmp/ServerApplication.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/Transport.h"

#include <QLoggingCategory>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcServer, "lumora.rtmp.server.core")

namespace rtmp {

Server::Server(QObject *parent) : QObject(parent), m_budget(new AdmissionBudget(512, this)) {}

void Server::setAdmissionBudget(AdmissionBudget *budget)
{
    m_budget = budget ? budget : new AdmissionBudget(512, this);
    if (m_rtmpt)
        m_rtmpt->setAdmissionBudget(m_budget);
}

Server::~Server()
{
    close();
}

bool Server::listenRtmp(const QHostAddress &address, quint16 port)
{
    if (!m_tcp) {
        m_tcp = new Listener(this);
        connect(m_tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_tcp->nextPendingConnection())
                adopt(new TcpTransport(s));
        });
    }
    if (!m_tcp->listen(address, port)) {
        m_error = m_tcp->errorString();
        return false;
    }
    return true;
}

bool Server::listenRtmpt(const QHostAddress &address, quint16 port)
{
    if (!m_rtmpt) {
        m_rtmpt = new RtmptServer(this);
        m_rtmpt->setAdmissionBudget(m_budget);
        connect(m_rtmpt, &RtmptServer::sessionOpened, this, [this](RtmptServerTransport *t) { adopt(t); });
    }
    if (!m_rtmpt->listen(address, port)) {
        m_error = m_rtmpt->errorString();
        return false;
    }
    return true;
}

quint16 Server::rtmpPort() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

quint16 Server::rtmptPort() const
{
    return m_rtmpt ? m_rtmpt->port() : 0;
}

void Server::close()
{
    if (m_tcp)
        m_tcp->close();
    if (m_rtmpt)
        m_rtmpt->close();
    const auto conns = m_connections;
    for (const auto &c : conns) {
        if (c)
            c->close();
    }
}

void Server::addApplication(const QString &name, ServerApplication *application)
{
    m_apps.insert(name.toLower(), application);
}

void Server::removeApplication(const QString &name)
{
    m_apps.remove(name.toLower());
}

ServerApplication *Server::application(const QString &name) const
{
    return m_apps.value(name.toLower()).data();
}

QList<ServerConnection *> Server::connections() const
{
    QList<ServerConnection *> out;
    for (const auto &c : m_connections) {
        if (c)
            out.append(c);
    }
    return out;
}

void Server::adopt(Transport *transport)
{
    m_connections.removeAll(nullptr);
    if (m_connections.size() >= m_maxConnections) {
        qCWarning(lcServer) << "connection limit reached; refusing" << transport->peerAddress();
        transport->close();
        transport->deleteLater();
        return;
    }
    auto *c = new ServerConnection(this, transport, m_nextId++);
    c->setHandshakeTimeout(m_handshakeTimeout);
    c->setConnectTimeout(m_connectTimeout);
    QPointer<ServerConnection> guard(c);
    const AdmissionBudget::Ticket ticket = m_budget->admitFor(c, transport->peerAddress(), [guard] {
        if (guard)
            guard->abandon(QStringLiteral("evicted: the admission budget is full"));
    });
    QPointer<Transport> pipe(transport);
    connect(c, &ServerConnection::admitted, m_budget, [budget = m_budget, ticket, pipe] {
        budget->release(ticket);
        if (auto *tunnel = qobject_cast<RtmptServerTransport *>(pipe.data()))
            tunnel->setAdmitted();
    });
    m_connections.append(c);
    connect(c, &ServerConnection::disconnected, this, [this](ServerConnection *conn) {
        m_connections.removeAll(conn);
        Q_EMIT clientDisconnected(conn);
    });
    Q_EMIT clientConnected(c);
}

} // namespace rtmp
