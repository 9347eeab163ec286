#pragma once

#include "http/HttpMessage.h"

#include <QAbstractHttpServer>
#include <QList>

class QTcpServer;

// One HTTP listener on 127.0.0.1 with a table of routes. A route is an exact path or a path
// prefix with a handler; the first match in the order of adding wins, and the fallback (the
// data files) takes the rest.
class HttpHost : public QAbstractHttpServer
{
    Q_OBJECT

public:
    explicit HttpHost(QObject *parent = nullptr);

    void addExactRoute(const QString &path, HttpHandler handler);
    void addPrefixRoute(const QString &prefix, HttpHandler handler);
    void setFallback(HttpHandler handler);

    // Port 0 lets the OS pick one; port() reports the one in use.
    bool listenLocal(quint16 port, QString *error);
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", the host that served texts point back at.
    QString hostText() const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QString path;
        bool prefix = false;
        HttpHandler handler;
    };

    const HttpHandler *handlerFor(const QString &path) const;

    QList<Route> m_routes;
    HttpHandler m_fallback;
    QTcpServer *m_listener = nullptr;
    quint16 m_port = 0;
};
