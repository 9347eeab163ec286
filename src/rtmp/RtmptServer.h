#pragma once

#include "rtmp/AdmissionBudget.h"
#include "rtmp/Transport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

namespace rtmp {

class AdmissionBudget;
class Listener;
class RtmptServer;

// The server end of one tunnelled session: bytes the client posts come out as
// dataReceived; what is written waits for the client's next request.
class RtmptServerTransport : public Transport
{
    Q_OBJECT
public:
    static constexpr qsizetype MaxPending = 32 * 1024 * 1024;

    RtmptServerTransport(RtmptServer *server, const QString &id, const QString &peer);
    ~RtmptServerTransport() override;

    void write(const QByteArray &data) override;
    void close() override;
    bool isOpen() const override { return !m_finished && !m_closing; }
    QString peerAddress() const override { return m_peer; }
    QString id() const { return m_id; }
    // The session's connect was accepted: its posts may be as large as any.
    void setAdmitted() { m_admitted = true; }
    bool isAdmitted() const { return m_admitted; }

private:
    friend class RtmptServer;
    void deliver(const QByteArray &data);
    QByteArray takePending();
    void finish(const QString &error);

    QPointer<RtmptServer> m_server;
    QString m_id;
    QString m_peer;
    QByteArray m_pending;
    QElapsedTimer m_lastRequest;
    int m_idlePolls = 0;
    bool m_closing = false;
    bool m_finished = false;
    bool m_admitted = false;
};

// Accepts the HTTP requests of the tunnel and hands each new session to a callback.
class RtmptServer : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype MaxHeader = 8192;
    static constexpr qsizetype MaxBody = 16 * 1024 * 1024;
    // Any other request, and a post to a session whose connect is not accepted yet.
    static constexpr qsizetype MaxBodyBeforeConnect = 64 * 1024;
    // Sessions one connection may have open before their connects are accepted (a client opens
    // one); more would let one connection take the admission budget's slots by itself.
    static constexpr int MaxOpensBeforeConnect = 4;

    explicit RtmptServer(QObject *parent = nullptr);
    ~RtmptServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const;
    void close();
    // Sessions without a request for this long end.
    void setSessionTimeout(int ms) { m_sessionTimeout = ms; }
    // A request (head and body) must arrive within this, from its first byte (or from the
    // connection's start) ...
    void setRequestTimeout(int ms) { m_requestTimeout = ms; }
    // ... and a kept connection may wait this long for its next request.
    void setIdleTimeout(int ms) { m_idleTimeout = ms; }
    // A connection holds a slot until it has posted to a session whose connect is accepted.
    // Not owned; none means no bound.
    void setAdmissionBudget(AdmissionBudget *budget) { m_budget = budget; }

Q_SIGNALS:
    void sessionOpened(rtmp::RtmptServerTransport *transport);

private:
    friend class RtmptServerTransport;
    struct Client
    {
        QByteArray in;
        QTimer *timer = nullptr;
        quint64 ticket = 0;
        QList<QPointer<RtmptServerTransport>> opened;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handleRequest(QTcpSocket *socket, const QByteArray &method, const QByteArray &path,
                       const QByteArray &body);
    void reply(QTcpSocket *socket, int status, const QByteArray &body);
    // The largest body the request may carry, by what it addresses.
    qsizetype maxBodyFor(QTcpSocket *socket, const QByteArray &path);
    void sweep();
    void forget(const QString &id);

    Listener *m_server;
    QPointer<AdmissionBudget> m_budget;
    QHash<QTcpSocket *, Client> m_clients;
    QHash<QString, QPointer<RtmptServerTransport>> m_sessions;
    QTimer m_sweepTimer;
    int m_sessionTimeout = 30000;
    int m_requestTimeout = 10000;
    int m_idleTimeout = 30000;
    quint64 m_nextSession = 1;
};

} // namespace rtmp
