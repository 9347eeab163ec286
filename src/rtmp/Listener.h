#pragma once

#include <QTcpServer>
#include <QTimer>

class QSocketNotifier;

namespace rtmp {

// A TCP listener for the server side. Qt's listener either stops accepting for good when the
// process runs out of descriptors or, as seen with Qt 6.4, retries the failing accept at once,
// round after round, at 100% of a core. This one accepts by itself: out of descriptors, it stops
// only until one of its connections ends (or, for a descriptor freed elsewhere, a short pause
// has passed), then tries again.
class Listener : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr int RetryMs = 250;

    explicit Listener(QObject *parent = nullptr);
    ~Listener() override;

    // These hide QTcpServer's (which are not virtual); callers hold a Listener.
    bool listen(const QHostAddress &address, quint16 port);
    void close();

    QTcpSocket *nextPendingConnection() override;

    bool isPaused() const { return m_paused; }
    // How often accepting failed (and paused).
    quint64 acceptFailures() const { return m_failures; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    void acceptPending();
    void pause(int error);
    void resume();

    QSocketNotifier *m_notifier = nullptr;
    // The descriptor accepted on: a copy of the listening one where one could be made.
    int m_acceptFd = -1;
    bool m_ownFd = false;
    QTimer m_retry;
    bool m_paused = false;
    quint64 m_failures = 0;
};

} // namespace rtmp
