/*
 * Serves stream sessions to clients that reach them through HTTP POST requests. m_clients holds
 * the TCP connections and m_sessions the transports by id; a request finds its session through the
 * id in its path, so a session is not bound to one connection. onReadyRead cuts requests out of
 * the input and handleRequest routes them: posted bytes leave the transport as dataReceived, and
 * what the session writes gathers in m_pending until a send or idle answer takes it along. A
 * transport leaves m_sessions when it finishes or is destroyed, and the sweep timer finishes those
 * whose client has gone quiet.
 */
#include "rtmp/RtmptServer.h"

#include "rtmp/AdmissionBudget.h"
#include "rtmp/Listener.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcRtmpt, "lumora.rtmp.rtmpt")

namespace rtmp {

RtmptServerTransport::RtmptServerTransport(RtmptServer *server, const QString &id,
                                           const QString &peer)
    : Transport(server) // until a session takes it over
      ,
      m_server(server), m_id(id), m_peer(peer)
{
    // Started at creation, so a session that gets no request after its open is timed out as well.
    m_lastRequest.start();
}

RtmptServerTransport::~RtmptServerTransport()
{
    // Covers a transport deleted without finish; after finish the id is already gone and removing
    // it again does nothing.
    if (m_server)
        m_server->forget(m_id);
}

void RtmptServerTransport::write(const QByteArray &data)
{
    if (m_finished || m_closing)
        return;
    // The limit covers the waiting bytes plus the new ones. The write that would exceed it is not
    // stored and ends the session.
    if (m_pending.size() + data.size() > MaxPending) {
        // The client stopped polling; do not hold its data without end.
        finish(QStringLiteral("tunnel client stopped reading"));
        return;
    }
    m_pending.append(data);
}

void RtmptServerTransport::close()
{
    if (m_finished || m_closing)
        return;
    // What is pending still goes out with the next poll; the session ends after it.
    m_closing = true;
    // With nothing left to deliver there is no poll to wait for.
    if (m_pending.isEmpty())
        finish(QString());
}

void RtmptServerTransport::deliver(const QByteArray &data)
{
    if (!m_finished && !m_closing && !data.isEmpty())
        Q_EMIT dataReceived(data);
}

QByteArray RtmptServerTransport::takePending()
{
    QByteArray out = std::move(m_pending);
    m_pending.clear();
    // finish is put off to the event loop because the caller still uses the transport and has yet
    // to send these bytes. With this as context, the call is dropped if the transport is deleted
    // first.
    if (m_closing)
        QTimer::singleShot(0, this, [this] { finish(QString()); });
    return out;
}

void RtmptServerTransport::finish(const QString &error)
{
    if (m_finished)
        return;
    // Set the flags and leave the server's table before emitting closed, so a receiver that calls
    // back in finds the session ended and cannot cause a second signal.
    m_finished = true;
    m_closing = true;
    if (m_server)
        m_server->forget(m_id);
    Q_EMIT closed(error);
}

RtmptServer::RtmptServer(QObject *parent) : QObject(parent), m_server(new Listener(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &RtmptServer::onNewConnection);
    m_sweepTimer.setInterval(1000);
    connect(&m_sweepTimer, &QTimer::timeout, this, &RtmptServer::sweep);
}

RtmptServer::~RtmptServer()
{
    // The sockets are children and get deleted after m_clients is gone; a disconnected signal at
    // that point would reach a handler that uses it.
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        it.key()->disconnect(this);
}

bool RtmptServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_server->listen(address, port))
        return false;
    m_sweepTimer.start();
    return true;
}

quint16 RtmptServer::port() const
{
    return m_server->serverPort();
}

QString RtmptServer::errorString() const
{
    return m_server->errorString();
}

void RtmptServer::close()
{
    m_server->close();
    m_sweepTimer.stop();
    // Iterate over a copy, since finish removes the entry from m_sessions. An entry may turn null
    // on the way if a closed handler deletes another transport.
    const auto sessions = m_sessions;
    for (const auto &s : sessions) {
        if (s)
            s->finish(QStringLiteral("server closed"));
    }
    // Also a copy: abort emits disconnected, whose handler removes the socket from m_clients.
    const auto clients = m_clients.keys();
    for (QTcpSocket *c : clients)
        c->abort();
}

void RtmptServer::forget(const QString &id)
{
    m_sessions.remove(id);
}

void RtmptServer::sweep()
{
    // A copy for the same reason as in close: finish changes m_sessions.
    const auto sessions = m_sessions;
    for (const auto &s : sessions) {
        if (s && s->m_lastRequest.elapsed() > m_sessionTimeout)
            s->finish(QStringLiteral("tunnel session timed out"));
    }
}

void RtmptServer::onNewConnection()
{
    // One newConnection signal may stand for several waiting connections, so take them until none
    // is left.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        Client client;
        // The timer is a child of the socket and goes away with it.
        client.timer = new QTimer(socket);
        client.timer->setSingleShot(true);
        // A request that never ends, or a kept connection left idle, is dropped.
        connect(client.timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        client.timer->start(m_requestTimeout);
        if (m_budget) {
            // The guard turns the callback into a no-op once the socket has been deleted.
            QPointer<QTcpSocket> guard(socket);
            client.ticket = m_budget->admitFor(socket, socket->peerAddress().toString(), [guard] {
                if (guard)
                    guard->abort();
            });
        }
        m_clients.insert(socket, client);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_clients.remove(socket);
            // The socket is still emitting this signal, so it must not be deleted on the spot.
            socket->deleteLater();
        });
    }
}

void RtmptServer::reply(QTcpSocket *socket, int status, const QByteArray &body)
{
    const char *reason = status == 200   ? "OK"
                         : status == 400 ? "Bad Request"
                         : status == 404 ? "Not Found"
                         : status == 413 ? "Payload Too Large"
                         : status == 503 ? "Service Unavailable"
                                         : "Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: application/x-fcs\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Cache-Control: no-cache\r\n";
    head += status == 200 ? "Connection: Keep-Alive\r\n\r\n" : "Connection: close\r\n\r\n";
    socket->write(head + body);
    // The client sends nothing more until this answer is in: write it now, not a turn later.
    socket->flush();
    // Any status but 200 ends the connection. Removing the record first stops the loop in
    // onReadyRead and makes an answer still queued for this socket drop out; disconnectFromHost
    // lets the written bytes leave before closing.
    if (status != 200) {
        m_clients.remove(socket);
        socket->disconnectFromHost();
    }
}

void RtmptServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    const QByteArray data = socket->readAll();
    // Restarted when a request begins, not for each piece of it, so a client that sends its bytes
    // slowly still has to finish within the one timeout.
    if (it->in.isEmpty() && !data.isEmpty())
        it->timer->start(m_requestTimeout);
    it->in.append(data);
    for (;;) {
        // Look the record up again on each pass: handling the previous request may have removed it
        // or changed the table.
        it = m_clients.find(socket);
        if (it == m_clients.end())
            return;
        QByteArray &in = it->in;
        const qsizetype headerEnd = in.indexOf("\r\n\r\n");
        // An incomplete header may grow to MaxHeader and no further. A header that arrives
        // complete is held to the same limit below.
        if (headerEnd < 0) {
            if (in.size() > MaxHeader)
                reply(socket, 400, {});
            return;
        }
        if (headerEnd > MaxHeader) {
            reply(socket, 400, {});
            return;
        }
        const QList<QByteArray> lines = in.left(headerEnd).split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        // Three parts are expected, as in "POST /idle/7-ab/5 HTTP/1.1".
        if (request.size() != 3 || !request.at(2).startsWith("HTTP/1.")) {
            reply(socket, 400, {});
            return;
        }
        // A request without Content-Length counts as one with an empty body.
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                if (!ok || length < 0) {
                    reply(socket, 400, {});
                    return;
                }
            } else if (key == "transfer-encoding" && value.toLower() != "identity") {
                reply(socket, 400, {});
                return;
            }
        }
        // Checked against the announced length, before waiting for the body, so that an oversized
        // one is refused without being collected.
        if (length > maxBodyFor(socket, request.at(1))) {
            reply(socket, 413, {});
            return;
        }
        if (in.size() < headerEnd + 4 + length)
            return;
        // Copy the body and trim the buffer before handleRequest, which may remove the record that
        // in refers to. Bytes of a following request stay for the next pass.
        const QByteArray body = in.mid(headerEnd + 4, length);
        in.remove(0, headerEnd + 4 + length);
        // Nothing of another request has arrived, so the connection now counts as idle and gets
        // the idle timeout instead.
        if (in.isEmpty())
            it->timer->start(m_idleTimeout);
        if (m_budget)
            m_budget->touch(it->ticket);
        handleRequest(socket, request.at(0), request.at(1), body);
    }
}

// Gives the body limit for a request path and, as a side effect, ends the connection's admission
// ticket. "/send/7-ab/5" splits into an empty part, "send", "7-ab" and "5". MaxBody applies to
// send on an admitted session; other requests get MaxBodyBeforeConnect.
qsizetype RtmptServer::maxBodyFor(QTcpSocket *socket, const QByteArray &path)
{
    const QList<QByteArray> parts = path.split('/');
    const QByteArray cmd = parts.value(1);
    if (cmd != "send" && cmd != "idle" && cmd != "close")
        return MaxBodyBeforeConnect;
    const QPointer<RtmptServerTransport> t = m_sessions.value(QString::fromLatin1(parts.value(2)));
    if (!t || !t->isAdmitted())
        return MaxBodyBeforeConnect;
    // A connection that serves an accepted session is a real client's.
    auto it = m_clients.find(socket);
    if (it != m_clients.end() && it->ticket != 0 && m_budget) {
        // Setting the ticket to 0 keeps later requests on this connection from releasing it again.
        m_budget->release(it->ticket);
        it->ticket = 0;
    }
    return cmd == "send" ? MaxBody : MaxBodyBeforeConnect;
}

void RtmptServer::handleRequest(QTcpSocket *socket, const QByteArray &method, const QByteArray &path,
                                const QByteArray &body)
{
    if (method != "POST") {
        reply(socket, 400, {});
        return;
    }
    const QList<QByteArray> parts = path.split('/');
    // parts[0] is empty: the path starts with '/'.
    const QByteArray cmd = parts.value(1);
    // A 404 also closes the connection, so the client has to send its open request over a new one.
    if (cmd == "fcs") {
        // The ident request: we do not give out an identity.
        reply(socket, 404, {});
        return;
    }
    if (cmd == "open" && parts.size() == 3) {
        QList<QPointer<RtmptServerTransport>> &opened = m_clients[socket].opened;
        // Drop sessions that are deleted, finished or admitted, so the limit counts just those
        // this connection opened that still wait for admission.
        opened.removeIf(
            [](const QPointer<RtmptServerTransport> &t) { return !t || t->m_finished || t->isAdmitted(); });
        if (opened.size() >= MaxOpensBeforeConnect) {
            reply(socket, 503, {});
            return;
        }
        // The counter tells sessions apart and up to 40 random bits follow in hex: counter 7 with
        // random value 0xab gives "7-ab".
        const QString id = QString::number(m_nextSession++) + u'-' +
                           QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 16);
        auto *t = new RtmptServerTransport(this, id, socket->peerAddress().toString());
        // Register the session and send its id before announcing it. What a sessionOpened receiver
        // writes then waits in m_pending for the client's first poll.
        m_sessions.insert(id, t);
        opened.append(t);
        reply(socket, 200, id.toLatin1() + '\n');
        Q_EMIT sessionOpened(t);
        return;
    }
    if ((cmd != "send" && cmd != "idle" && cmd != "close") || parts.size() != 4) {
        reply(socket, 404, {});
        return;
    }
    // The last path part must parse as an unsigned number; otherwise the answer is 404, as for an
    // unknown or finished session.
    bool seqOk = false;
    parts.at(3).toULongLong(&seqOk);
    const QString id = QString::fromLatin1(parts.at(2));
    QPointer<RtmptServerTransport> t = m_sessions.value(id);
    if (!seqOk || !t || t->m_finished) {
        reply(socket, 404, {});
        return;
    }
    // Any valid request for the session, an idle poll included, postpones its timeout.
    t->m_lastRequest.restart();
    if (cmd == "close") {
        // Answer before finish, so the reply is written before closed handlers run.
        reply(socket, 200, QByteArray(1, '\0'));
        t->finish(QString());
        return;
    }
    if (cmd == "send")
        t->deliver(body);
    // deliver runs the receivers of dataReceived, which may delete the transport; the guarded
    // pointer is then null.
    if (!t) {
        reply(socket, 404, {});
        return;
    }
    // Answer after the events already queued, so what the session writes in reply to the
    // posted bytes goes back in this answer rather than the next one.
    QTimer::singleShot(0, socket, [this, socket, t] {
        // With the socket as context, a deleted socket cancels this call. The lookup covers one
        // that has been dropped from m_clients but not yet deleted.
        if (!m_clients.contains(socket))
            return;
        // The session may also have been deleted by an event that ran in between.
        if (!t) {
            reply(socket, 404, {});
            return;
        }
        // Taking the bytes also schedules the end of a session that is closing, so this answer is
        // its last one with data.
        const QByteArray data = t->takePending();
        // The first byte tells the client how soon to poll again: soon while data flows,
        // slower the longer the session stays quiet.
        t->m_idlePolls = data.isEmpty() ? qMin(t->m_idlePolls + 1, 32) : 0;
        // Quiet polls count 1, 2, 3 and so on up to 32, which RtmptClientTransport turns into
        // waits of 10 to 320 ms. Data resets the count to 0, sent as 1.
        QByteArray out(1, char(t->m_idlePolls == 0 ? 1 : t->m_idlePolls));
        out += data;
        reply(socket, 200, out);
    });
}

} // namespace rtmp
