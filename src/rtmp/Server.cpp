/*
 * Listens on up to three kinds of port and makes a ServerConnection of each client that arrives.
 * TCP sockets and tunnel sessions pass through adopt, RTMFP sessions through adoptLink. Both apply
 * the connection limit, then take a ticket from the admission budget, which is given back when the
 * connection emits admitted. The list of connections holds guarded pointers, so entries can turn
 * null and are tested or purged before use. Applications sit under lower-cased names, looked up by
 * the RTMFP URI filter and by each connection when its connect arrives.
 */
#include "rtmp/Server.h"

#include "rtmp/AdmissionBudget.h"
#include "rtmp/Listener.h"
#include "rtmp/RtmfpLink.h"
#include "rtmp/RtmpAddress.h"
#include "rtmfp/Endpoint.h"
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
    // Null gives the server a fresh budget of its own. Connections adopted earlier still release
    // into the budget that issued their ticket, because their lambdas captured that pointer.
    m_budget = budget ? budget : new AdmissionBudget(512, this);
    if (m_rtmpt)
        m_rtmpt->setAdmissionBudget(m_budget);
}

Server::~Server()
{
    // Done while the members still exist: closing can run the disconnected handlers, which edit
    // m_connections.
    close();
}

bool Server::listenRtmp(const QHostAddress &address, quint16 port)
{
    // Created and connected once, so a repeated call reuses the listener and no socket is adopted
    // twice.
    if (!m_tcp) {
        m_tcp = new Listener(this);
        connect(m_tcp, &QTcpServer::newConnection, this, [this] {
            // Several sockets may be queued by the time the signal is handled, so the queue is
            // drained.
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
        // Handed over before listening starts; a budget set later arrives through
        // setAdmissionBudget.
        m_rtmpt->setAdmissionBudget(m_budget);
        connect(m_rtmpt, &RtmptServer::sessionOpened, this, [this](RtmptServerTransport *t) { adopt(t); });
    }
    if (!m_rtmpt->listen(address, port)) {
        m_error = m_rtmpt->errorString();
        return false;
    }
    return true;
}

bool Server::listenRtmfp(const QHostAddress &address, quint16 port)
{
    // The cast of a null pointer is null, which covers both the first call and a call after
    // close().
    auto *endpoint = qobject_cast<rtmfp::Endpoint *>(m_rtmfp);
    if (!endpoint) {
        endpoint = new rtmfp::Endpoint(this);
        m_rtmfp = endpoint;
        connect(endpoint, &rtmfp::Endpoint::sessionAccepted, this, [this](rtmfp::Session *session) {
            adoptLink(new RtmfpLink(session), session->peerAddress().toString());
        });
    }
    if (!endpoint->bind(address, port)) {
        m_error = QStringLiteral("cannot bind UDP port %1").arg(port);
        return false;
    }
    // Stored before the filter is installed, since rtmfpHostNames() derives the accepted names
    // from it.
    m_rtmfpAddress = address;
    endpoint->listen([this](const QString &uri) { return acceptsRtmfpUri(uri); });
    return true;
}

quint16 Server::rtmfpPort() const
{
    auto *endpoint = qobject_cast<rtmfp::Endpoint *>(m_rtmfp);
    return endpoint ? endpoint->localPort() : 0;
}

QStringList Server::rtmfpHostNames() const
{
    // A list that was set replaces the defaults entirely: "localhost" then counts only if it is in
    // the list.
    if (!m_rtmfpHosts.isEmpty())
        return m_rtmfpHosts;
    QStringList names{QStringLiteral("localhost")};
    if (m_rtmfpAddress.isLoopback() || m_rtmfpAddress == QHostAddress(QHostAddress::LocalHost))
        names << QStringLiteral("127.0.0.1");
    else if (!m_rtmfpAddress.isNull())
        names << m_rtmfpAddress.toString();
    return names;
}

bool Server::acceptsRtmfpUri(const QString &uri) const
{
    if (m_rtmfpSilent)
        return false;
    const RtmpAddress a = RtmpAddress::parse(uri);
    if (!a.valid || a.protocol != RtmpAddress::Protocol::Rtmfp)
        return false;
    if (!rtmfpHostNames().contains(a.host, Qt::CaseInsensitive))
        return false;
    QString app, instance;
    // Only the application part has to be registered; the instance is not checked here.
    RtmpAddress::splitApp(a.app, &app, &instance);
    return application(app) != nullptr;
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
    // Works on a copy, because a connection that ends during the loop removes itself from
    // m_connections.
    const auto conns = m_connections;
    for (const auto &c : conns) {
        if (c)
            c->close();
    }
    if (m_rtmfp) {
        // The sessions go with their endpoint: their connections end now rather than wait.
        for (const auto &c : conns) {
            // The connection may have let go of its link by now; the cast turns a null link into a
            // plain no.
            if (c && qobject_cast<RtmfpLink *>(c->link()))
                c->abandon(QStringLiteral("server closed"));
        }
        delete m_rtmfp;
        // Cleared so that a later listenRtmfp builds a new endpoint.
        m_rtmfp = nullptr;
    }
}

void Server::addApplication(const QString &name, ServerApplication *application)
{
    // "Live" and "live" are one key, and a second registration replaces the first.
    m_apps.insert(name.toLower(), application);
}

void Server::removeApplication(const QString &name)
{
    m_apps.remove(name.toLower());
}

ServerApplication *Server::application(const QString &name) const
{
    // Null for an unknown name and also for an application destroyed without being removed.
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

void Server::adoptLink(MessageLink *link, const QString &peer)
{
    // Dead entries go first, or they would count towards the limit.
    m_connections.removeAll(nullptr);
    if (m_connections.size() >= m_maxConnections) {
        qCWarning(lcServer) << "connection limit reached; refusing" << peer;
        // No ServerConnection has taken the link over yet, so it is failed and deleted here.
        link->fail(QStringLiteral("connection limit reached"));
        link->deleteLater();
        return;
    }
    auto *c = new ServerConnection(this, link, m_nextId++);
    c->setConnectTimeout(m_connectTimeout);
    // The budget keeps the eviction callback, which may outlive the connection.
    QPointer<ServerConnection> guard(c);
    const AdmissionBudget::Ticket ticket = m_budget->admitFor(c, peer, [guard] {
        if (guard)
            guard->abandon(QStringLiteral("evicted: the admission budget is full"));
    });
    // The budget is the receiver, so the slot is disconnected if the budget is destroyed and the
    // captured pointer is not used afterwards.
    connect(c, &ServerConnection::admitted, m_budget,
            [budget = m_budget, ticket] { budget->release(ticket); });
    m_connections.append(c);
    // The entry is removed before the signal goes out, so connections() no longer lists the client
    // when slots run.
    connect(c, &ServerConnection::disconnected, this, [this](ServerConnection *conn) {
        m_connections.removeAll(conn);
        Q_EMIT clientDisconnected(conn);
    });
    Q_EMIT clientConnected(c);
}

// Byte-stream counterpart of adoptLink: it also sets the handshake timeout and, on acceptance,
// tells a tunnel session that it is admitted.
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
    // The transport can be gone before the connect is accepted, hence the guard.
    QPointer<Transport> pipe(transport);
    connect(c, &ServerConnection::admitted, m_budget, [budget = m_budget, ticket, pipe] {
        budget->release(ticket);
        // Null for a plain TCP transport; a tunnel may from now on post bodies above
        // MaxBodyBeforeConnect.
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
