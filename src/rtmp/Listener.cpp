#include "rtmp/Listener.h"

#include <QLoggingCategory>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcListener, "lumora.rtmp.server.listener")

namespace rtmp {

Listener::Listener(QObject *parent) : QTcpServer(parent)
{
    // Qt's 50 makes a burst of clients wait for TCP's one-second SYN retry.
    setListenBacklogSize(1024);
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &Listener::resume);
    connect(this, &QTcpServer::acceptError, this, &Listener::onAcceptError);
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

void Listener::onAcceptError(QAbstractSocket::SocketError error)
{
    // Qt has paused already.
    pauseAccepting();
    m_paused = true;
    if (m_failures++ % 100 == 0)
        qCWarning(lcListener) << "cannot accept a connection (" << error << errorString()
                              << "); paused until a descriptor frees";
    m_retry.start();
}

void Listener::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    m_retry.stop();
    resumeAccepting();
}

} // namespace rtmp
