#include "http/HttpHost.h"

#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

// Upper bound of a held-back reply, so a typo in a meta file cannot park a socket for hours.
constexpr int maxDelayMs = 10 * 60 * 1000;

// No path of ours comes near this; longer ones are refused before any handler sees them.
constexpr qsizetype maxPathLength = 4096;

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

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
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

} // namespace

HttpHost::HttpHost(QObject *parent) : QAbstractHttpServer(parent) {}

void HttpHost::addExactRoute(const QString &path, HttpHandler handler)
{
    m_routes.append({path, false, std::move(handler)});
}

void HttpHost::addPrefixRoute(const QString &prefix, HttpHandler handler)
{
    m_routes.append({prefix, true, std::move(handler)});
}

void HttpHost::setFallback(HttpHandler handler)
{
    m_fallback = std::move(handler);
}

bool HttpHost::listenLocal(quint16 port, QString *error)
{
    m_listener = new QTcpServer(this);
    if (!m_listener->listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = m_listener->errorString();
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    m_port = m_listener->serverPort();
    bind(m_listener);
    return true;
}

QString HttpHost::hostText() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

const HttpHandler *HttpHost::handlerFor(const QString &path) const
{
    for (const Route &r : m_routes) {
        if (r.prefix ? path.startsWith(r.path) : path == r.path)
            return &r.handler;
    }
    return m_fallback ? &m_fallback : nullptr;
}

bool HttpHost::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    HttpRequest req;
    req.method = methodName(request.method());
    req.path = request.url().path(QUrl::FullyDecoded);
    req.query = request.query();
    req.headers = request.headers();
    req.body = request.body();

    // Method and path only: a query may carry a member's password.
    std::fprintf(stderr, "%s %s\n", req.method.constData(), loggablePath(req.path).constData());
    std::fflush(stderr);

    const bool withBody = req.method != "HEAD";
    const bool closeAfter = req.header("Connection").toLower().contains("close");
    QPointer<QTcpSocket> guard(socket);
    auto answered = std::make_shared<bool>(false);
    HttpRespond respond = [guard, withBody, closeAfter, answered](HttpReply reply) {
        if (*answered)
            return;
        *answered = true;
        if (closeAfter)
            reply.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
        auto write = [guard, withBody, closeAfter, reply]() {
            // The client may have given up and closed the connection meanwhile.
            if (!guard || guard->state() != QAbstractSocket::ConnectedState)
                return;
            guard->write(serialise(reply, withBody));
            if (closeAfter)
                guard->disconnectFromHost();
        };
        const int delay = qBound(0, reply.delayMs, maxDelayMs);
        if (!guard)
            return;
        if (delay > 0)
            QTimer::singleShot(delay, guard.data(), write);
        else
            write();
    };

    if (req.path.size() > maxPathLength) {
        respond(HttpReply::text(414, "URI Too Long\n"));
        return true;
    }
    const HttpHandler *handler = handlerFor(req.path);
    if (!handler) {
        respond(HttpReply::notFound());
        return true;
    }
    (*handler)(req, respond);
    return true;
}

void HttpHost::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    socket->write(serialise(HttpReply::notFound(), true));
}
