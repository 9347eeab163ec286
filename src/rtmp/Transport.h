#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTcpSocket;

namespace rtmp {

// A byte pipe to the peer: plain TCP, or the HTTP tunnel on either side.
class Transport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void write(const QByteArray &data) = 0;
    // Sends what is queued, then ends the pipe; closed() follows.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString peerAddress() const = 0;

Q_SIGNALS:
    void connected();
    void dataReceived(const QByteArray &data);
    // Emitted once; an empty text means an orderly end.
    void closed(const QString &error);
};

class TcpTransport : public Transport
{
    Q_OBJECT
public:
    // A peer that stops reading must not make us queue without end.
    static constexpr qint64 MaxQueuedBytes = 64 * 1024 * 1024;

    // Client side: call connectToHost().
    explicit TcpTransport(QObject *parent = nullptr);
    // Server side: adopts an accepted socket.
    explicit TcpTransport(QTcpSocket *socket, QObject *parent = nullptr);
    ~TcpTransport() override;

    void connectToHost(const QString &host, quint16 port);
    void write(const QByteArray &data) override;
    void close() override;
    bool isOpen() const override;
    QString peerAddress() const override;

private:
    void wire();
    void finish(const QString &error);

    QTcpSocket *m_socket;
    bool m_finished = false;
};

} // namespace rtmp
