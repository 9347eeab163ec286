#include "http/HttpHost.h"

#include "rtmp/AdmissionBudget.h"
#include "rtmp/Listener.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

// Upper bound of a held-back reply, so a typo in a meta file cannot park a socket for hours.
constexpr int maxDelayMs = 10 * 60 * 1000;

// No path of ours comes near this; longer ones are refused before any handler sees them.
constexpr qsizetype maxPathLength = 4096;
// A request line longer than this is refused before its end arrives.
constexpr qsizetype maxRequestLine = 96 * 1024;
// Request line and headers together.
constexpr qsizetype maxHead = 128 * 1024;
// What the socket buffers while a request is being answered (later requests wait in TCP).
constexpr qint64 socketBuffer = 64 * 1024;

// One line per request, whatever the path holds.
QByteArray loggablePath(const QString &path)
{
    QString shown = path.left(256);
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    }
    if (path.size() > shown.size())
        shown += QStringLiteral("... (%1 characters)").arg(path.size());
    return shown.toUtf8();
}

bool headerSafe(const QByteArray &v)
{
    return !v.contains('\r') && !v.contains('\n');
}

QByteArray serialise(const HttpReply &reply, bool withBody)
{
    QByteArray out;
    out.reserve(256 + reply.body.size());
    out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + httpReasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty() && headerSafe(reply.contentType))
        out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &h : reply.headers) {
        if (headerSafe(h.first) && headerSafe(h.second) && !h.first.contains(':'))
            out += h.first + ": " + h.second + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n\r\n";
    if (withBody)
        out += reply.body;
    return out;
}

bool isToken(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s) {
        if (c <= 0x20 || c >= 0x7f || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

// The request target as QtHttpServer read it: the path set in tolerant mode, the query as sent,
// so QUrl repairs and encodes what may not stand raw in the same way.
bool parseTarget(const QByteArray &target, QUrl *url)
{
    for (char c : target) {
        if (uchar(c) <= 0x20 || c == 0x7f)
            return false;
    }
    if (!target.startsWith('/')) {
        // The absolute form (a proxy's).
        const QUrl absolute = QUrl::fromEncoded(target, QUrl::TolerantMode);
        if (!absolute.isValid() || absolute.scheme().isEmpty() || !absolute.path().startsWith(u'/'))
            return false;
        url->setPath(absolute.path(QUrl::FullyEncoded), QUrl::TolerantMode);
        if (absolute.hasQuery())
            url->setQuery(absolute.query(QUrl::FullyEncoded));
        return true;
    }
    QByteArray rest = target;
    const qsizetype hash = rest.indexOf('#');
    if (hash >= 0)
        rest.truncate(hash);
    const qsizetype question = rest.indexOf('?');
    url->setPath(QString::fromUtf8(rest.left(question < 0 ? rest.size() : question)), QUrl::TolerantMode);
    if (question >= 0 && question + 1 < rest.size())
        url->setQuery(QString::fromUtf8(rest.mid(question + 1)));
    return true;
}

} // namespace

// One client connection: reads one request at a time, hands it to the host and writes the
// answer; the next request is read only after that, so answers keep their order.
class HttpConnection : public QObject
{
public:
    HttpConnection(HttpHost *host, QTcpSocket *socket);

private:
    enum class State
    {
        Head,
        Body,
        Busy,
        Closing
    };

    void readSocket();
    void parse();
    bool takeHead();
    void finishRequest();
    void respond(HttpReply reply);
    // Answers without a handler and ends the connection.
    void refuse(int status, const QByteArray &text);
    void onTimeout();

    HttpHost *m_host;
    QTcpSocket *m_socket;
    rtmp::AdmissionBudget::Ticket m_ticket = 0;
    QTimer m_timer;
    State m_state = State::Head;
    QByteArray m_in;
    // Where the line being read starts; the lines before it are in m_lines.
    qsizetype m_lineStart = 0;
    // Bytes before this hold no line end (so a slow line is not searched again and again).
    qsizetype m_scanFrom = 0;
    QList<QByteArray> m_lines;
    bool m_requestStarted = false;

    HttpRequest m_request;
    qint64 m_length = 0;
    bool m_closeAfter = false;
    bool m_withBody = true;
    quint64 m_serial = 0;
};

HttpConnection::HttpConnection(HttpHost *host, QTcpSocket *socket)
    : QObject(socket), m_host(host), m_socket(socket)
{
    QPointer<QTcpSocket> guard(socket);
    m_ticket = host->m_budget->admitFor(socket, socket->peerAddress().toString(), [guard] {
        if (guard)
            guard->abort();
    });
    socket->setReadBufferSize(socketBuffer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    // A fresh connection has the request time-out for its first request.
    m_timer.start(host->m_requestTimeoutMs);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::parse);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    parse();
}

void HttpConnection::readSocket()
{
    if (m_state != State::Head && m_state != State::Body)
        return;
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty())
        return;
    m_in += data;
    if (!m_requestStarted) {
        m_requestStarted = true;
        m_timer.start(m_host->m_requestTimeoutMs);
    }
}

void HttpConnection::parse()
{
    for (;;) {
        readSocket();
        if (m_state == State::Head) {
            if (!takeHead())
                return;
        } else if (m_state == State::Body) {
            if (m_in.size() < m_length)
                return;
            m_request.body = m_in.left(m_length);
            m_in.remove(0, m_length);
            finishRequest();
        } else {
            return;
        }
    }
}

// True when a whole head was taken (the state then moved on).
bool HttpConnection::takeHead()
{
    for (;;) {
        const qsizetype eol = m_in.indexOf('\n', qMax(m_lineStart, m_scanFrom));
        if (eol < 0) {
            m_scanFrom = m_in.size();
            if (m_lines.isEmpty() && m_in.size() - m_lineStart > maxRequestLine)
                refuse(414, "URI Too Long\n");
            else if (m_in.size() > maxHead)
                refuse(431, "Request Header Fields Too Large\n");
            return false;
        }
        QByteArray line = m_in.mid(m_lineStart, eol - m_lineStart);
        m_lineStart = eol + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty()) {
            m_lines.append(line);
            if (m_lineStart > maxHead) {
                refuse(431, "Request Header Fields Too Large\n");
                return false;
            }
            continue;
        }
        // Blank lines before a request are left over from the one before.
        if (m_lines.isEmpty()) {
            m_in.remove(0, m_lineStart);
            m_lineStart = m_scanFrom = 0;
            continue;
        }
        break;
    }
    m_in.remove(0, m_lineStart);
    m_lineStart = m_scanFrom = 0;
    const QList<QByteArray> lines = std::exchange(m_lines, {});

    const QList<QByteArray> requestLine = lines.first().split(' ');
    QUrl url;
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)) || !parseTarget(requestLine.at(1), &url) ||
        (requestLine.at(2) != "HTTP/1.1" && requestLine.at(2) != "HTTP/1.0")) {
        refuse(400, "Bad Request\n");
        return false;
    }
    m_request = HttpRequest();
    m_request.method = requestLine.at(0);
    m_request.path = url.path(QUrl::FullyDecoded);
    m_request.query = QUrlQuery(url);
    qint64 length = 0;
    bool haveLength = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &l = lines.at(i);
        const qsizetype colon = l.indexOf(':');
        const QByteArray name = l.left(colon);
        if (colon <= 0 || !isToken(name)) {
            refuse(400, "Bad Request\n");
            return false;
        }
        const QByteArray value = l.mid(colon + 1).trimmed();
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = !value.isEmpty();
            for (char c : value)
                ok = ok && c >= '0' && c <= '9';
            const qint64 n = ok && value.size() <= 18 ? value.toLongLong(&ok) : -1;
            if (!ok || n < 0 || (haveLength && n != length)) {
                refuse(400, "Bad Request\n");
                return false;
            }
            length = n;
            haveLength = true;
        }
        m_request.headers.append({name, value});
    }
    const QByteArray connection = m_request.header("Connection").toLower();
    const bool http10 = requestLine.at(2) == "HTTP/1.0";
    m_closeAfter = connection.contains("close") || (http10 && !connection.contains("keep-alive"));
    m_withBody = m_request.method != "HEAD";
    if (!m_request.header("Transfer-Encoding").isEmpty() &&
        m_request.header("Transfer-Encoding").toLower() != "identity") {
        // Bodies of unknown length are not taken: every client of ours sends a length.
        refuse(411, "Length Required\n");
        return false;
    }
    const HttpHost::Route *route = m_host->routeFor(m_request.path);
    if (route && length > route->maxBody) {
        // Refused from the declared length: the body is never read.
        std::fprintf(stderr, "%s %s: body of %lld bytes refused (limit %lld)\n", m_request.method.constData(),
                     loggablePath(m_request.path).constData(), static_cast<long long>(length),
                     static_cast<long long>(route->maxBody));
        std::fflush(stderr);
        refuse(413, "Payload Too Large\n");
        return false;
    }
    if (length > 0 && !m_host->m_budget->reserve(m_ticket, length)) {
        refuse(503, "Service Unavailable\n");
        return false;
    }
    m_length = length;
    // A whole head is progress a stalled client never makes: it is not the next to give way.
    m_host->m_budget->touch(m_ticket);
    if (length > 0 && m_request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_state = State::Body;
    return true;
}

void HttpConnection::finishRequest()
{
    m_state = State::Busy;
    m_timer.stop();
    m_host->m_budget->touch(m_ticket);
    // Method and path only: a query may carry a member's password.
    std::fprintf(stderr, "%s %s\n", m_request.method.constData(), loggablePath(m_request.path).constData());
    std::fflush(stderr);
    QPointer<HttpConnection> self(this);
    const quint64 serial = ++m_serial;
    auto answered = std::make_shared<bool>(false);
    HttpRespond respond = [self, serial, answered](HttpReply reply) {
        if (*answered)
            return;
        *answered = true;
        if (!self || self->m_serial != serial)
            return;
        const int delay = qBound(0, reply.delayMs, maxDelayMs);
        if (delay > 0) {
            QTimer::singleShot(delay, self.data(), [self, reply] {
                if (self)
                    self->respond(reply);
            });
        } else {
            self->respond(std::move(reply));
        }
    };
    m_host->dispatch(std::move(m_request), respond);
}

void HttpConnection::respond(HttpReply reply)
{
    if (m_state != State::Busy)
        return;
    // The client may have given up and closed the connection meanwhile.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_closeAfter)
        reply.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    m_socket->write(serialise(reply, m_withBody));
    m_host->m_budget->unreserve(m_ticket);
    m_host->m_budget->touch(m_ticket);
    if (m_closeAfter) {
        m_state = State::Closing;
        m_timer.start(m_host->m_idleTimeoutMs);
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Head;
    // A request that came behind this one has started already.
    m_requestStarted = !m_in.isEmpty();
    m_timer.start(m_requestStarted ? m_host->m_requestTimeoutMs : m_host->m_idleTimeoutMs);
    QTimer::singleShot(0, this, &HttpConnection::parse);
}

void HttpConnection::refuse(int status, const QByteArray &text)
{
    m_state = State::Closing;
    // A client that does not take the answer is not waited for long.
    m_timer.start(m_host->m_requestTimeoutMs);
    HttpReply reply = HttpReply::text(status, text);
    reply.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    m_socket->write(serialise(reply, true));
    m_socket->disconnectFromHost();
}

void HttpConnection::onTimeout()
{
    if (m_state == State::Busy)
        return;
    if (m_state != State::Closing && m_requestStarted) {
        refuse(408, "Request Timeout\n");
        return;
    }
    // Idle, or an answer the client does not take: nothing more to say.
    m_state = State::Closing;
    m_socket->abort();
}

HttpHost::HttpHost(rtmp::AdmissionBudget *budget, QObject *parent)
    : QObject(parent), m_budget(budget ? budget : new rtmp::AdmissionBudget(512, this))
{
}

void HttpHost::addExactRoute(const QString &path, HttpHandler handler, qint64 maxBody)
{
    m_routes.append({path, false, std::move(handler), maxBody});
}

void HttpHost::addPrefixRoute(const QString &prefix, HttpHandler handler, qint64 maxBody)
{
    m_routes.append({prefix, true, std::move(handler), maxBody});
}

void HttpHost::setFallback(HttpHandler handler, qint64 maxBody)
{
    m_fallback = {QString(), true, std::move(handler), maxBody};
}

bool HttpHost::listenLocal(quint16 port, QString *error)
{
    return listenOn(QHostAddress(QHostAddress::LocalHost), port, error);
}

bool HttpHost::listenOn(const QHostAddress &address, quint16 port, QString *error)
{
    m_listener = new rtmp::Listener(this);
    if (!address.isLoopback() || !m_listener->listen(address, port)) {
        if (error)
            *error = m_listener->errorString();
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    m_port = m_listener->serverPort();
    m_address = address.toString();
    connect(m_listener, &QTcpServer::newConnection, this, &HttpHost::onNewConnection);
    return true;
}

void HttpHost::onNewConnection()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection())
        new HttpConnection(this, socket);
}

QString HttpHost::hostText() const
{
    return m_address + QStringLiteral(":%1").arg(m_port);
}

const HttpHost::Route *HttpHost::routeFor(const QString &path) const
{
    for (const Route &r : m_routes) {
        if (r.prefix ? path.startsWith(r.path) : path == r.path)
            return &r;
    }
    return m_fallback.handler ? &m_fallback : nullptr;
}

void HttpHost::dispatch(HttpRequest request, const HttpRespond &respond) const
{
    if (request.path.size() > maxPathLength) {
        respond(HttpReply::text(414, "URI Too Long\n"));
        return;
    }
    const Route *route = routeFor(request.path);
    if (!route) {
        respond(HttpReply::notFound());
        return;
    }
    route->handler(request, respond);
}
