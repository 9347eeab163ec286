#include "rtmp/Transport.h"

#include <QEvent>
#include <QHostAddress>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <linux/sockios.h>
#include <sys/epoll.h>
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

// The sink's reads on a thread of their own: a wait (epoll, or poll where there is none) on our
// copy of the descriptor and a wake-up pipe, then plain read()s into the sink's space until the
// socket is empty, while media flow on a gathering tick rather than at each arrival. The owner's
// thread sleeps through it; the end of the pipe is handed back to it.
class TcpTransport::ReadThread
{
public:
    ReadThread(TcpTransport *owner, int fd, Sink *sink) : m_owner(owner), m_fd(fd), m_sink(sink) {}
    ~ReadThread() { stop(); }

    bool start()
    {
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
#if defined(Q_OS_LINUX)
        // One registration for the thread's life: each wait then costs no set-up per descriptor.
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        if (m_epoll >= 0) {
            epoll_event socketEvent{};
            socketEvent.events = EPOLLIN;
            socketEvent.data.u32 = 0;
            epoll_event wakeEvent{};
            wakeEvent.events = EPOLLIN;
            wakeEvent.data.u32 = 1;
            if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_fd, &socketEvent) != 0 ||
                ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake[0], &wakeEvent) != 0) {
                ::close(m_epoll);
                m_epoll = -1;
            }
        }
#endif
        m_thread = std::thread([this] { run(); });
        return true;
    }

    // Returns once the thread is gone (its sink calls included).
    void stop()
    {
        if (m_thread.joinable()) {
            m_stop.store(true, std::memory_order_relaxed);
            wake();
            m_thread.join();
        }
        for (int &fd : m_wake) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
        if (m_epoll >= 0)
            ::close(m_epoll);
        m_epoll = -1;
    }

    void wake()
    {
        if (m_wake[1] >= 0) {
            const char c = 0;
            [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
        }
    }

private:
    static qint64 nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The socket reports data to the wait only once this much is queued (1: at once).
    void setLowWater(int bytes)
    {
        [[maybe_unused]] const int set = ::setsockopt(m_fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
    }

    void run()
    {
        QString error;
        // While data keeps coming and the sink lets it gather, the thread reads on a tick of
        // that period instead of at each arrival: several segments per wake-up. The socket
        // still reports a large backlog at once. A tick that finds nothing ends the gathering,
        // and the next arrival wakes the thread at once again.
        bool gathering = false;
        qint64 tickAt = 0;
        // Whoever reads the socket after the thread wants each arrival reported.
        const auto lowWaterBack = qScopeGuard([&] {
            if (gathering)
                setLowWater(1);
        });
        for (;;) {
            const qint64 due = m_sink->readDueAtMs();
            qint64 wakeAt = due;
            if (gathering && (wakeAt < 0 || tickAt < wakeAt))
                wakeAt = tickAt;
            int timeout = -1;
            if (wakeAt >= 0)
                timeout = int(qBound(qint64(0), qint64(wakeAt - nowMs()), qint64(60000)));
            bool readable = false, woken = false;
            if (!waitFor(timeout, &readable, &woken, &error)) {
                if (m_stop.load(std::memory_order_relaxed))
                    return;
                if (error.isEmpty())
                    continue;
                break;
            }
            if (m_stop.load(std::memory_order_relaxed))
                return;
            if (woken) {
                char drain[64];
                while (::read(m_wake[0], drain, sizeof drain) > 0) {
                }
            }
            const qint64 now = (due >= 0 || gathering) ? nowMs() : 0;
            if (due >= 0 && now >= due)
                m_sink->readDue();
            const bool tick = gathering && now >= tickAt;
            if (!readable && !tick)
                continue;
            bool ended = false, got = false;
            for (;;) {
                qsizetype room = ReadSize;
                char *into = m_sink->receiveSpace(&room);
                const ssize_t n = ::read(m_fd, into, size_t(room));
                if (n > 0) {
                    got = true;
                    m_sink->received(n);
                    if (n < room)
                        break;
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                if (n < 0)
                    error = qt_error_string(errno);
                ended = true;
                break;
            }
            if (ended)
                break;
            const int gather = got ? m_sink->readGatherMs() : 0;
            if (gather > 0) {
                if (!gathering)
                    setLowWater(GatherLowWater);
                gathering = true;
                tickAt = (tick ? tickAt : nowMs()) + gather;
                if (tickAt <= now)
                    tickAt = now + gather;
            } else if (gathering) {
                // What arrived since the read shows to the wait at once.
                gathering = false;
                setLowWater(1);
            }
        }
        TcpTransport *owner = m_owner;
        QMetaObject::invokeMethod(owner, [owner, error] { owner->onThreadEnded(error); }, Qt::QueuedConnection);
    }

    // Sleeps until the socket or the wake-up pipe can be read, or timeout ms (-1: no limit).
    // False on an interruption (error empty) or a failure.
    bool waitFor(int timeout, bool *readable, bool *woken, QString *error)
    {
#if defined(Q_OS_LINUX)
        if (m_epoll >= 0) {
            epoll_event events[2];
            const int n = ::epoll_wait(m_epoll, events, 2, timeout);
            if (n < 0) {
                if (errno != EINTR)
                    *error = qt_error_string(errno);
                return false;
            }
            for (int i = 0; i < n; ++i) {
                // An error or hang-up on the socket shows in the read that follows.
                if (events[i].data.u32 == 0)
                    *readable = true;
                else
                    *woken = true;
            }
            return true;
        }
#endif
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, timeout);
        if (n < 0) {
            if (errno != EINTR)
                *error = qt_error_string(errno);
            return false;
        }
        *readable = fds[0].revents != 0;
        *woken = fds[1].revents != 0;
        return true;
    }

    TcpTransport *m_owner;
    int m_fd;
    Sink *m_sink;
    int m_wake[2] = {-1, -1};
    int m_epoll = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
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
    if (m_readThread)
        return;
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
        if (!alive || m_finished || m_readThread || (n < room && ++shortReads > 1))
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
    } else if (!sink && (m_readNotifier || m_readThread)) {
        stopOwnReads();
        connect(m_socket, &QTcpSocket::readyRead, this, &TcpTransport::readAvailable);
        // What came meanwhile is not announced again by the socket.
        QMetaObject::invokeMethod(this, &TcpTransport::readAvailable, Qt::QueuedConnection);
    }
    return true;
}

bool TcpTransport::setSinkThread()
{
    if (m_readThread)
        return true;
    // Only from the event loop, never from inside a read of our own.
    if (!m_sink || !m_readNotifier || m_finished || m_reading || m_readFd < 0)
        return false;
    auto *thread = new ReadThread(this, m_readFd, m_sink);
    // The notifier goes first: from here on only the thread reads.
    m_readNotifier->setEnabled(false);
    m_readNotifier->deleteLater();
    m_readNotifier = nullptr;
    m_readThread = thread;
    m_sinkThread = true;
    if (!thread->start()) {
        delete thread;
        m_readThread = nullptr;
        m_sinkThread = false;
        m_readNotifier = new ReadNotifier(m_readFd, this);
        return false;
    }
    return true;
}

void TcpTransport::wakeReader()
{
    if (m_readThread)
        m_readThread->wake();
}

void TcpTransport::onThreadEnded(const QString &error)
{
    if (!m_readThread)
        return;
    finish(error);
}

void TcpTransport::stopOwnReads()
{
    if (m_readThread) {
        m_readThread->stop();
        delete m_readThread;
        m_readThread = nullptr;
    }
    if (m_readNotifier) {
        m_readNotifier->setEnabled(false);
        m_readNotifier->deleteLater();
        m_readNotifier = nullptr;
    }
    if (m_readFd >= 0)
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
