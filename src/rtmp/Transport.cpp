#include "rtmp/Transport.h"

#include <QEvent>
#include <QHostAddress>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace rtmp {

// Our own read notifier calls straight into the pipe: every wake-up of a stream passes here,
// where the plain notifier would emit two signals behind a guard for the one slot.
class TcpTransport::ReadNotifier : public QSocketNotifier
{
public:
    ReadNotifier(qintptr fd, TcpTransport *owner)
        : QSocketNotifier(fd, QSocketNotifier::Read, owner), m_owner(owner)
    {
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::SockAct && e->type() != QEvent::SockClose)
            return QSocketNotifier::event(e);
        // A notifier being replaced or dropped reads nothing more.
        if (m_owner->m_readNotifier == this)
            m_owner->readAvailable();
        return true;
    }

private:
    TcpTransport *m_owner;
};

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
    // Our copy of the descriptor would keep the connection open after the socket's own close.
    stopOwnReads();
    if (m_reading) {
        // Deleted from inside its own delivery: the socket must outlive that call.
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
        // Qt drops options set before the socket exists: small calls would wait on Nagle's timer.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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
    if (!m_readNotifier && !(m_socket->openMode() & QIODevice::Unbuffered)) {
        const QByteArray data = m_socket->readAll();
        if (!data.isEmpty())
            Q_EMIT dataReceived(data);
        return;
    }
    // Straight from the kernel into the receiver's own buffer (or a fresh one without a sink):
    // no size query and no copy through the socket's own buffer. After a short read one more
    // is tried: a server often sends the next message (video after audio) right behind, and
    // taking it now saves a turn of the event loop.
    LifeGuard::Watch alive(m_life);
    m_reading = true;
    const auto done = qScopeGuard([&] {
        if (alive)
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
        QString error;
        const qint64 n = readSome(into, room, &error);
        if (n < 0) {
            finish(error);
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
        if (!alive || m_finished || (n < room && ++shortReads > 1))
            return;
    }
}

// At most room bytes; 0 when there is nothing now, -1 at the end (error empty for an orderly one).
qint64 TcpTransport::readSome(char *into, qint64 room, QString *error)
{
    if (!m_readNotifier) {
        const qint64 n = m_socket->read(into, room);
        // An unbuffered socket reports the peer's end here, without a signal of its own.
        if (n < 0 && m_socket->error() != QAbstractSocket::RemoteHostClosedError &&
            m_socket->error() != QAbstractSocket::UnknownSocketError)
            *error = m_socket->errorString();
        return n;
    }
    for (;;) {
        const ssize_t n = ::read(m_readFd, into, size_t(room));
        if (n > 0)
            return n;
        if (n == 0)
            return -1;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        *error = qt_error_string(errno);
        return -1;
    }
}

bool TcpTransport::setSink(Sink *sink)
{
    // Only a socket we read ourselves can: the buffered (server) side reads in Qt.
    if (sink && !(m_socket->openMode() & QIODevice::Unbuffered))
        return false;
    m_sink = sink;
    const qintptr fd = m_socket->socketDescriptor();
    if (sink && !m_readNotifier && !m_finished && fd >= 0 &&
        m_socket->state() == QAbstractSocket::ConnectedState) {
        // The sink's reads skip the socket's own read path (its notifier, readyRead and the
        // QIODevice layers): a notifier of our own and a plain read() per wake-up. It watches a
        // copy of the descriptor: an event dispatcher keeps one read notifier per descriptor
        // (the UNIX one, as on Android, replaces the socket's own, which then never reads again).
        const int own = ::fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
        if (own < 0) {
            m_sink = nullptr;
            return false;
        }
        disconnect(m_socket, &QTcpSocket::readyRead, this, &TcpTransport::readAvailable);
        m_readFd = own;
        m_readNotifier = new ReadNotifier(own, this);
    } else if (!sink && m_readNotifier) {
        stopOwnReads();
        connect(m_socket, &QTcpSocket::readyRead, this, &TcpTransport::readAvailable);
        // What came meanwhile is not announced again by the socket.
        QMetaObject::invokeMethod(this, &TcpTransport::readAvailable, Qt::QueuedConnection);
    }
    return true;
}

void TcpTransport::stopOwnReads()
{
    if (!m_readNotifier)
        return;
    m_readNotifier->setEnabled(false);
    m_readNotifier->deleteLater();
    m_readNotifier = nullptr;
    ::close(m_readFd);
    m_readFd = -1;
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
    // A socket at its end stays readable: our notifier must not go on waking us.
    stopOwnReads();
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
        stopOwnReads();
        m_socket->abort();
        finish(QString());
        return;
    }
    // The socket closes its descriptor itself, later: our notifier must be gone by then.
    stopOwnReads();
    // The socket may be deleted right after this: push out what is queued first.
    m_socket->flush();
    m_socket->disconnectFromHost();
}

bool TcpTransport::isOpen() const
{
    return !m_finished && m_socket->state() == QAbstractSocket::ConnectedState;
}

qint64 Transport::socketQueuedBytes(const QTcpSocket *socket)
{
    qint64 queued = socket->bytesToWrite();
#if defined(Q_OS_LINUX)
    const qintptr fd = socket->socketDescriptor();
    int inKernel = 0;
    if (fd >= 0 && ::ioctl(int(fd), SIOCOUTQ, &inKernel) == 0 && inKernel > 0)
        queued += inKernel;
#endif
    return queued;
}

qint64 TcpTransport::queuedBytes() const
{
    return m_finished ? 0 : socketQueuedBytes(m_socket);
}

QString TcpTransport::peerAddress() const
{
    return m_socket->peerAddress().toString();
}

} // namespace rtmp
