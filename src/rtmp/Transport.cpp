#include "rtmp/Transport.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace rtmp {

TcpTransport::TcpTransport(QObject *parent) : Transport(parent), m_socket(new QTcpSocket(this))
{
    wire();
}

TcpTransport::TcpTransport(QTcpSocket *socket, QObject *parent) : Transport(parent), m_socket(socket)
{
    m_socket->setParent(this);
    wire();
}

TcpTransport::~TcpTransport()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

void TcpTransport::wire()
{
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::connected, this, &Transport::connected);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray data = m_socket->readAll();
        if (!data.isEmpty())
            Q_EMIT dataReceived(data);
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { finish(QString()); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            finish(QString());
        else
            finish(m_socket->errorString());
    });
}

void TcpTransport::finish(const QString &error)
{
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT closed(error);
}

void TcpTransport::connectToHost(const QString &host, quint16 port)
{
    m_socket->connectToHost(host, port);
}

void TcpTransport::write(const QByteArray &data)
{
    if (m_finished || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_socket->bytesToWrite() + data.size() > MaxQueuedBytes) {
        finish(QStringLiteral("peer is not reading"));
        m_socket->abort();
        return;
    }
    m_socket->write(data);
}

void TcpTransport::close()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_socket->abort();
        finish(QString());
        return;
    }
    // The socket may be deleted right after this: push out what is queued first.
    m_socket->flush();
    m_socket->disconnectFromHost();
}

bool TcpTransport::isOpen() const
{
    return !m_finished && m_socket->state() == QAbstractSocket::ConnectedState;
}

QString TcpTransport::peerAddress() const
{
    return m_socket->peerAddress().toString();
}

} // namespace rtmp
