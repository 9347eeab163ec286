#include "rtmp/Listener.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcListener, "lumora.rtmp.server.listener")

namespace rtmp {

Listener::Listener(QObject *parent) : QTcpServer(parent)
{
    // Qt's 50 makes a burst of clients wait for TCP's one-second SYN retry.
    setListenBacklogSize(1024);
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &Listener::resume);
}

Listener::~Listener()
{
    close();
}

bool Listener::listen(const QHostAddress &address, quint16 port)
{
    if (!QTcpServer::listen(address, port))
        return false;
    // Qt's own accepting stays off.
    QTcpServer::pauseAccepting();
    // Our notifier watches a copy of the descriptor: an event dispatcher may keep one read
    // notifier per descriptor (the UNIX one does), and Qt turns its own back on for a moment
    // in nextPendingConnection(), which there would drop ours for good.
    m_acceptFd = ::fcntl(int(socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    m_ownFd = m_acceptFd >= 0;
    if (!m_ownFd)
        m_acceptFd = int(socketDescriptor());
    m_notifier = new QSocketNotifier(m_acceptFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Listener::acceptPending);
    return true;
}

void Listener::close()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_ownFd)
        ::close(m_acceptFd);
    m_acceptFd = -1;
    m_ownFd = false;
    m_retry.stop();
    m_paused = false;
    QTcpServer::close();
}

QTcpSocket *Listener::nextPendingConnection()
{
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    // Taking a connection turns Qt's own accepting back on (the cause of its spinning); it stays off.
    QTcpServer::pauseAccepting();
    return socket;
}

void Listener::acceptPending()
{
    // A bounded round, so a burst of clients does not starve the connections already open.
    for (int i = 0; i < 64 && m_notifier; ++i) {
#ifdef SOCK_CLOEXEC
        const int fd = ::accept4(m_acceptFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
#else
        const int fd = ::accept(m_acceptFd, nullptr, nullptr);
#endif
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                pause(errno);
            return;
        }
        incomingConnection(fd);
        Q_EMIT newConnection();
    }
}

void Listener::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // A descriptor is free again: the next connection can be taken.
    connect(socket, &QObject::destroyed, this, [this] {
        if (m_paused)
            resume();
    });
    addPendingConnection(socket);
}

void Listener::pause(int error)
{
    m_paused = true;
    m_notifier->setEnabled(false);
    if (m_failures++ % 100 == 0)
        qCWarning(lcListener) << "cannot accept a connection (" << std::strerror(error)
                              << "); paused until a descriptor frees";
    m_retry.start();
}

void Listener::resume()
{
    if (!m_paused || !m_notifier)
        return;
    m_paused = false;
    m_retry.stop();
    m_notifier->setEnabled(true);
}

} // namespace rtmp
