#pragma once

#include "rtmp/Transport.h"

#include <QTimer>

class QTcpSocket;

namespace rtmp {

// The client side of RTMP tunnelled through HTTP: POST /fcs/ident2, /open/1, then /send and
// /idle requests with a sequence number, /close at the end. One request is in flight at a
// time; the next idle poll is a timer on the event loop, its delay taken from the interval
// byte the server puts before each answer.
class RtmptClientTransport : public Transport
{
    Q_OBJECT
public:
    static constexpr qsizetype MaxResponseBody = 32 * 1024 * 1024;

    explicit RtmptClientTransport(QObject *parent = nullptr);
    ~RtmptClientTransport() override;

    void connectToHost(const QString &host, quint16 port);
    void write(const QByteArray &data) override;
    void close() override;
    bool isOpen() const override { return m_state == State::Open; }
    QString peerAddress() const override;
    qint64 queuedBytes() const override;
    QString sessionId() const { return m_sessionId; }
    int requestCount() const { return m_requests; }

private:
    enum class State
    {
        Idle,
        Ident,
        Opening,
        Open,
        Closing,
        Closed
    };

    void sendRequest(const QByteArray &path, const QByteArray &body);
    void writePending();
    void onReadyRead();
    void onResponse(int status, const QByteArray &body);
    void pump();
    void finish(const QString &error);

    QTcpSocket *m_socket;
    QString m_host;
    quint16 m_port = 80;
    State m_state = State::Idle;
    QString m_sessionId;
    quint32 m_seq = 1;
    QByteArray m_outgoing;
    QByteArray m_in;
    QByteArray m_pendingRequest; // the request in flight, resent if the connection drops
    bool m_inFlight = false;
    bool m_retried = false;
    int m_requests = 0;
    int m_idleDelay = 0;
    QTimer m_pollTimer;
};

} // namespace rtmp
