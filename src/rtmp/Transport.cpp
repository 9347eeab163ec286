#include "rtmp/Transport.h"

#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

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
    if (m_reading) {
        // Deleted from inside the socket's own readyRead: the socket must outlive that call.
        m_socket->setParent(nullptr);
        m_socket->deleteLater();
        return;
    }
    m_socket->abort();
}

void TcpTransport::wire()
{
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        if (m_gatherMs > 0)
            applyGathering();
        Q_EMIT connected();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpTransport::readAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { finish(QString()); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            finish(QString());
        else
            finish(m_socket->errorString());
    });
}

void TcpTransport::readAvailable()
{
    if (!(m_socket->openMode() & QIODevice::Unbuffered)) {
        const QByteArray data = m_socket->readAll();
        if (!data.isEmpty())
            Q_EMIT dataReceived(data);
        return;
    }
    // Straight from the kernel into the receiver's own buffer (or a fresh one without a sink):
    // no size query and no copy through the socket's own buffer. After a short read one more
    // is tried: a server often sends the next message (video after audio) right behind, and
    // taking it now saves a turn of the event loop.
    QPointer<TcpTransport> self(this);
    m_reading = true;
    const auto done = qScopeGuard([&] {
        if (self)
            m_reading = false;
    });
    int shortReads = 0;
    for (;;) {
        qsizetype room = ReadSize;
        QByteArray data;
        char *into = m_sink ? m_sink->receiveSpace(&room) : nullptr;
        if (!into) {
            room = ReadSize;
            data = QByteArray(ReadSize, Qt::Uninitialized);
            into = data.data();
        }
        const qint64 n = m_socket->read(into, room);
        if (n < 0) {
            // An unbuffered socket reports the peer's end here, without a signal of its own.
            if (m_socket->error() == QAbstractSocket::RemoteHostClosedError ||
                m_socket->error() == QAbstractSocket::UnknownSocketError)
                finish(QString());
            else
                finish(m_socket->errorString());
            return;
        }
        if (n == 0)
            return;
        if (data.isNull()) {
            if (m_sink)
                m_sink->received(n);
        } else {
            data.truncate(n);
            Q_EMIT dataReceived(data);
        }
        if (!self || m_finished || (n < room && ++shortReads > 1))
            return;
    }
}

bool TcpTransport::setSink(Sink *sink)
{
    // Only a socket we read ourselves can: the buffered (server) side reads in Qt.
    if (sink && !(m_socket->openMode() & QIODevice::Unbuffered))
        return false;
    m_sink = sink;
    return true;
}

void TcpTransport::setReadGathering(int maxDelayMs)
{
    maxDelayMs = qBound(0, maxDelayMs, 1000);
    if (maxDelayMs == m_gatherMs)
        return;
    m_gatherMs = maxDelayMs;
    applyGathering();
}

void TcpTransport::applyGathering()
{
    // Only a socket we read ourselves can gather: the buffered (server) side reads in Qt.
    if (!(m_socket->openMode() & QIODevice::Unbuffered) ||
        m_socket->state() != QAbstractSocket::ConnectedState || m_finished)
        return;
    const int lowWater = m_gatherMs > 0 ? GatherLowWater : 1;
    const qintptr fd = m_socket->socketDescriptor();
    if (fd < 0 || ::setsockopt(int(fd), SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater) != 0) {
        if (m_gatherTimer)
            m_gatherTimer->stop();
        return;
    }
    if (m_gatherMs == 0) {
        if (m_gatherTimer)
            m_gatherTimer->stop();
        return;
    }
    if (!m_gatherTimer) {
        m_gatherTimer = new QTimer(this);
        m_gatherTimer->setTimerType(Qt::PreciseTimer);
        connect(m_gatherTimer, &QTimer::timeout, this, &TcpTransport::readAvailable);
    }
    m_gatherTimer->start(m_gatherMs);
}

void TcpTransport::finish(const QString &error)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_gatherTimer)
        m_gatherTimer->stop();
    Q_EMIT closed(error);
}

void TcpTransport::connectToHost(const QString &host, quint16 port)
{
    m_socket->connectToHost(host, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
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
