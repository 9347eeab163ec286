#pragma once

#include <QTcpServer>
#include <QTimer>

namespace rtmp {

// A TCP listener for the server side. When the process runs out of descriptors, Qt's own
// listener stops accepting for good; this one stops only until one of its connections ends
// (or, for a descriptor freed elsewhere, a short pause has passed), then tries again, so a full
// descriptor table neither keeps the port shut nor makes the loop spin.
class Listener : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr int RetryMs = 250;

    explicit Listener(QObject *parent = nullptr);

    bool isPaused() const { return m_paused; }
    // How often accepting failed (and paused).
    quint64 acceptFailures() const { return m_failures; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    void onAcceptError(QAbstractSocket::SocketError error);
    void resume();

    QTimer m_retry;
    bool m_paused = false;
    quint64 m_failures = 0;
};

} // namespace rtmp
