/*
 * Carries a two-way byte stream over HTTP POST requests. connectToHost posts the ident request,
 * its answer triggers the open request, and the body of that answer supplies the session id used
 * in later paths. From then on pump sends either the queued output or an idle poll, and the bytes
 * from the peer come back in the answers. onReadyRead cuts complete answers out of m_in and hands
 * them to onResponse, which picks the next step from m_state. Failures and orderly ends both go
 * through finish, which emits closed once.
 */
#include "rtmp/RtmptClientTransport.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace rtmp {

RtmptClientTransport::RtmptClientTransport(QObject *parent)
    : Transport(parent), m_socket(new QTcpSocket(this))
{
    // Single shot, because each answer decides anew whether and when to poll again.
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &RtmptClientTransport::pump);
    connect(m_socket, &QTcpSocket::readyRead, this, &RtmptClientTransport::onReadyRead);
    // sendRequest may run before the socket is connected; the stored request is written here, both
    // the first time and after a reconnect.
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        if (!m_pendingRequest.isEmpty())
            writePending();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_state == State::Closed)
            return;
        // One retry per request: sendRequest clears m_retried. Any partial answer is thrown away,
        // since the new connection answers from the start. A drop with no request in flight
        // changes nothing here; the next sendRequest reconnects.
        if (m_inFlight && !m_retried && m_state != State::Closing) {
            // The server ended a kept-alive connection: send the request once more.
            m_retried = true;
            m_in.clear();
            m_socket->connectToHost(m_host, m_port);
            return;
        }
        if (m_inFlight)
            finish(m_state == State::Closing ? QString() : QStringLiteral("tunnel connection lost"));
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            return; // handled by disconnected
        if (m_state != State::Closed)
            finish(m_socket->errorString());
    });
}

RtmptClientTransport::~RtmptClientTransport()
{
    // Cut the signals first, or abort would run the disconnected handler on an object being
    // destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

QString RtmptClientTransport::peerAddress() const
{
    return m_socket->peerAddress().toString();
}

qint64 RtmptClientTransport::queuedBytes() const
{
    // What waits for the next request, and the part of the one in flight not yet on the wire.
    return m_outgoing.size() + socketQueuedBytes(m_socket);
}

void RtmptClientTransport::connectToHost(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
    m_state = State::Ident;
    sendRequest("/fcs/ident2", QByteArray(1, '\0'));
}

void RtmptClientTransport::sendRequest(const QByteArray &path, const QByteArray &body)
{
    QByteArray req;
    req.reserve(body.size() + 200);
    req += "POST " + path + " HTTP/1.1\r\n";
    // An IPv6 literal needs brackets to keep its colons apart from the port: ::1 with port 80
    // becomes [::1]:80.
    const QByteArray host = m_host.contains(u':') ? '[' + m_host.toUtf8() + ']' : m_host.toUtf8();
    req += "Host: " + host + ':' + QByteArray::number(m_port) + "\r\n";
    req += "Content-Type: application/x-fcs\r\n";
    req += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    req += "Connection: Keep-Alive\r\n";
    req += "Cache-Control: no-cache\r\n\r\n";
    req += body;
    // Stored whole, so that a reconnect can send the same bytes again, sequence number included.
    m_pendingRequest = req;
    m_inFlight = true;
    m_retried = false;
    ++m_requests;
    // While the socket is still connecting neither branch applies, and the connected handler
    // writes the request.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        writePending();
    else if (m_socket->state() == QAbstractSocket::UnconnectedState)
        m_socket->connectToHost(m_host, m_port);
}

void RtmptClientTransport::writePending()
{
    m_socket->write(m_pendingRequest);
    // Out now, not on the loop's next turn: a call's answer waits for this request.
    m_socket->flush();
}

void RtmptClientTransport::onReadyRead()
{
    m_in.append(m_socket->readAll());
    // An answer may arrive in pieces, or more may already be buffered when one is done. The loop
    // ends when no request is waiting, which is also the case after finish.
    while (m_inFlight) {
        const qsizetype headerEnd = m_in.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (m_in.size() > 16384)
                finish(QStringLiteral("tunnel answer has an oversized header"));
            return;
        }
        const QList<QByteArray> lines = m_in.left(headerEnd).split('\n');
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int status = statusLine.value(1).toInt(&ok);
        if (!statusLine.value(0).startsWith("HTTP/1.") || !ok) {
            finish(QStringLiteral("tunnel answer is not HTTP"));
            return;
        }
        // -1 marks a missing Content-Length, which is an error, whereas 0 is a valid empty body.
        qint64 length = -1;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            if (key == "content-length") {
                length = line.mid(colon + 1).trimmed().toLongLong(&ok);
                if (!ok || length < 0) {
                    finish(QStringLiteral("tunnel answer has a bad length"));
                    return;
                }
            } else if (key == "transfer-encoding") {
                finish(QStringLiteral("tunnel answer uses an unsupported transfer encoding"));
                return;
            }
        }
        if (length < 0) {
            finish(QStringLiteral("tunnel answer has no length"));
            return;
        }
        if (length > MaxResponseBody) {
            finish(QStringLiteral("tunnel answer is too long"));
            return;
        }
        // m_in is left untouched, so the header is parsed again when more bytes arrive.
        if (m_in.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = m_in.mid(headerEnd + 4, length);
        // Take the answer out of the buffer and clear the request state before onResponse, which
        // may start the next request and set that state again.
        m_in.remove(0, headerEnd + 4 + length);
        m_inFlight = false;
        m_pendingRequest.clear();
        onResponse(status, body);
    }
}

void RtmptClientTransport::onResponse(int status, const QByteArray &body)
{
    switch (m_state) {
    case State::Ident:
        // Servers answer the ident request in different ways (404 is common); only the
        // open request decides.
        m_state = State::Opening;
        sendRequest("/open/1", QByteArray(1, '\0'));
        return;
    case State::Opening: {
        // The id becomes part of later request paths, so it is accepted only with 1 to 64
        // characters, each a letter, digit, '-' or '_'. Surrounding white space, such as a final
        // newline, is trimmed first.
        const QByteArray id = body.trimmed();
        bool clean = !id.isEmpty() && id.size() <= 64;
        for (char c : id)
            clean = clean && (QChar::fromLatin1(c).isLetterOrNumber() || c == '-' || c == '_');
        if (status != 200 || !clean) {
            finish(QStringLiteral("tunnel open refused (HTTP %1)").arg(status));
            return;
        }
        m_sessionId = QString::fromLatin1(id);
        m_state = State::Open;
        Q_EMIT connected();
        // Sends the output queued before the session opened, or else the first idle poll. If a
        // connected handler has already written, a request is in flight and this does nothing.
        pump();
        return;
    }
    case State::Open: {
        if (status != 200 || body.isEmpty()) {
            finish(QStringLiteral("tunnel session ended by the server (HTTP %1)").arg(status));
            return;
        }
        // The first byte is the server's poll interval and the rest is stream data. Without data,
        // an interval of 3 waits 30 ms, 0 is raised to 5 ms and 255 is cut to 500 ms.
        const int interval = uchar(body.at(0));
        const QByteArray data = body.mid(1);
        // Poll again at once while data flows; back off by the server's interval otherwise.
        m_idleDelay = data.isEmpty() ? qBound(5, interval * 10, 500) : 0;
        if (!data.isEmpty()) {
            // A receiver may delete or close this transport while it handles the data, so both are
            // checked before any member is used for the next poll.
            QPointer<RtmptClientTransport> self(this);
            Q_EMIT dataReceived(data);
            if (!self || m_state != State::Open)
                return;
        }
        // If a receiver's write has already started a request, m_outgoing is empty and the timer
        // is started; should it fire before the answer, pump returns without sending.
        if (!m_outgoing.isEmpty())
            pump();
        else
            m_pollTimer.start(m_idleDelay);
        return;
    }
    // The first answer that arrives in this state ends the transport, whatever its status.
    case State::Closing:
        finish(QString());
        return;
    default:
        return;
    }
}

void RtmptClientTransport::pump()
{
    if (m_state != State::Open || m_inFlight)
        return;
    m_pollTimer.stop();
    const QByteArray sid = m_sessionId.toLatin1();
    if (!m_outgoing.isEmpty()) {
        // All writes gathered since the last request leave in one body. clear gives the moved-from
        // array a defined empty state.
        const QByteArray body = std::move(m_outgoing);
        m_outgoing.clear();
        sendRequest("/send/" + sid + '/' + QByteArray::number(m_seq++), body);
    } else {
        sendRequest("/idle/" + sid + '/' + QByteArray::number(m_seq++), QByteArray(1, '\0'));
    }
}

void RtmptClientTransport::write(const QByteArray &data)
{
    if (m_state == State::Closed || m_state == State::Closing)
        return;
    // Data written before the session is open waits here until the open answer leads to pump.
    m_outgoing.append(data);
    if (m_state == State::Open && !m_inFlight)
        pump();
}

void RtmptClientTransport::close()
{
    if (m_state == State::Closed || m_state == State::Closing)
        return;
    // Without an open session there is no id to put in a close request, so it ends at once.
    if (m_state != State::Open) {
        finish(QString());
        return;
    }
    m_pollTimer.stop();
    m_state = State::Closing;
    const QByteArray path = "/close/" + m_sessionId.toLatin1() + '/' + QByteArray::number(m_seq++);
    if (m_inFlight) {
        // Let the running request end; the close goes right behind it on the same connection.
        m_inFlight = false;
    }
    sendRequest(path, QByteArray(1, '\0'));
    m_socket->flush();
}

void RtmptClientTransport::finish(const QString &error)
{
    if (m_state == State::Closed)
        return;
    // The state must change before disconnectFromHost, so that the disconnected handler sees
    // Closed and returns. closed is emitted last, when no member is needed any more.
    m_state = State::Closed;
    m_pollTimer.stop();
    m_inFlight = false;
    m_socket->flush();
    m_socket->disconnectFromHost();
    Q_EMIT closed(error);
}

} // namespace rtmp
