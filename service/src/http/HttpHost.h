#pragma once

#include "http/HttpMessage.h"

#include <QList>
#include <QObject>

class QHostAddress;
class QTcpSocket;

namespace rtmp {
class AdmissionBudget;
class Listener;
} // namespace rtmp

// One HTTP/1.1 listener on 127.0.0.1 with a table of routes. A route is an exact path or a path
// prefix with a handler and a body limit; the first match in the order of adding wins, and the
// fallback (the data files) takes the rest.
//
// Our own small server rather than QtHttpServer, which in Qt 6.4 has no time-outs and reads a
// body whole before anything can refuse it: a connection must send its request line, headers
// and body within the request time-out, may then wait the idle time-out for its next request,
// and a body longer than the route's limit is refused from its declared length, unread. Every
// connection holds a slot of the admission budget while it is open.
class HttpHost : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 DefaultMaxBody = 1024 * 1024;
    static constexpr int DefaultRequestTimeoutMs = 10000;
    static constexpr int DefaultIdleTimeoutMs = 30000;

    // Without a budget the host keeps one of its own.
    explicit HttpHost(rtmp::AdmissionBudget *budget = nullptr, QObject *parent = nullptr);

    void addExactRoute(const QString &path, HttpHandler handler, qint64 maxBody = DefaultMaxBody);
    void addPrefixRoute(const QString &prefix, HttpHandler handler, qint64 maxBody = DefaultMaxBody);
    void setFallback(HttpHandler handler, qint64 maxBody = DefaultMaxBody);
    // From the first byte of a request to the end of its body.
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }
    // Between the end of a reply and the next request on a kept connection.
    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }

    // Port 0 lets the OS pick one; port() reports the one in use.
    bool listenLocal(quint16 port, QString *error);
    // Another loopback address (the material host, 127.0.0.2), on that port.
    bool listenOn(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", the host that served texts point back at.
    QString hostText() const;

private:
    friend class HttpConnection;
    struct Route
    {
        QString path;
        bool prefix = false;
        HttpHandler handler;
        qint64 maxBody = DefaultMaxBody;
    };

    void onNewConnection();
    const Route *routeFor(const QString &path) const;
    void dispatch(HttpRequest request, const HttpRespond &respond) const;

    rtmp::AdmissionBudget *m_budget;
    QList<Route> m_routes;
    Route m_fallback;
    rtmp::Listener *m_listener = nullptr;
    quint16 m_port = 0;
    QString m_address = QStringLiteral("127.0.0.1");
    int m_requestTimeoutMs = DefaultRequestTimeoutMs;
    int m_idleTimeoutMs = DefaultIdleTimeoutMs;
};
