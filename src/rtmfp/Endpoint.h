#pragma once
// A UDP endpoint that starts sessions (the client role) and accepts them (the peer role).
// The accepting side keeps nothing for an initiator until it echoes a valid cookie; the
// sessions keyed but not yet confirmed by the initiator are bounded and time out.
#include "rtmfp/Crypto.h"
#include "rtmfp/DatagramReader.h"
#include "rtmfp/Session.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <vector>

#include <sys/socket.h>

namespace rtmfp {

class Endpoint : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        SessionConfig session;
        int maxHalfOpen = 64;
        int halfOpenTimeoutMs = 10000;
        int cookieLifetimeMs = 30000;
        int connectTimeoutMs = 15000;
        int tickMs = 20;
        int dhGroup = 14;
        // A peer's segmented burst read as one buffer where the kernel offers it; off, or
        // refused, the datagrams come one by one.
        bool coalesceReads = true;
    };

    explicit Endpoint(QObject *parent = nullptr);
    Endpoint(const Config &config, QObject *parent = nullptr);
    ~Endpoint() override;

    // This thread's libcrypto state (its random generator, the start-up key's contexts) made
    // now: their first use on a thread costs about 0.1 ms, better spent before an endpoint
    // made there has a start-up waiting.
    static void prepareThread();
    // Frees them again at the end of the thread's work. Left to the thread's exit, they can
    // outlast libcrypto's clean-up at the process's end, which then no longer frees them.
    static void releaseThread();

    bool bind(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 localPort() const;

    // Accept sessions; the predicate sees the URI a client named (every URI when unset).
    void listen(std::function<bool(const QString &uri)> acceptUri = {});
    // The discriminator a peer names this endpoint by.
    QByteArray certificate() const { return m_certificate; }

    // Starts a session; it signals opened() or ended(Failed).
    Session *connectTo(const QHostAddress &address, quint16 port, const QByteArray &discriminator);

    int halfOpenCount() const;
    bool coalescesReads() const { return m_reader.coalescing(); }
    // Ephemeral keys made on the spot (a group other than ours); ours come made ahead.
    int keysMadeOnTheSpot() const { return m_keysMadeOnTheSpot; }
    int sessionCount() const { return int(m_sessions.size()); }

Q_SIGNALS:
    void sessionAccepted(rtmfp::Session *session);

private:
    friend class Session;
    // While one is alive, datagrams are queued and go out together at the end of the
    // outermost (one system call for a burst where the platform has one).
    class SendBatch
    {
    public:
        explicit SendBatch(Endpoint *endpoint) : m_endpoint(endpoint) { ++endpoint->m_batchDepth; }
        ~SendBatch()
        {
            if (--m_endpoint->m_batchDepth == 0)
                m_endpoint->sendQueued();
        }
        SendBatch(const SendBatch &) = delete;
        SendBatch &operator=(const SendBatch &) = delete;

    private:
        Endpoint *m_endpoint;
    };
    struct Outgoing
    {
        QByteArray datagram;
        QHostAddress to;
        quint16 port = 0;
    };
    void sendQueued();
    // One datagram now, straight to the socket.
    void sendNow(const QByteArray &datagram, const QHostAddress &to, quint16 port);
    // Everything waiting on the socket, read in bulk.
    void drainSocket(const std::function<void(QByteArrayView, const QHostAddress &, quint16)> &handle);
    void onReadable();
    void sendDueAcks();
    void onTick();
    // The tick comes at the latest by then (a session has something due).
    void tickBy(qint64 at);
    // Within the short tick: something is outstanding that has no time of its own.
    void wakeTick() { tickBy(now() + m_config.tickMs); }
    int idleTickMs() const;
    void handleDatagram(QByteArrayView datagram, const QHostAddress &from, quint16 port, qint64 now);
    void handleStartup(const Packet &p, const QHostAddress &from, quint16 port, qint64 now);
    void handleIHello(const QByteArray &payload, const QHostAddress &from, quint16 port);
    void handleIIKeying(const QByteArray &payload, const QHostAddress &from, quint16 port, qint64 now);
    QByteArray makeCookie(const QHostAddress &from, quint16 port, quint64 expiry) const;
    bool acceptsDiscriminator(const QByteArray &epd) const;
    void sendStartup(const QHostAddress &to, quint16 port, quint32 sessionId, quint8 type, const QByteArray &payload);
    void sendDatagram(const QByteArray &datagram, const QHostAddress &to, quint16 port);
    quint32 newSessionId() const;
    qint64 now() const { return m_clock.elapsed(); }
    void dispatchNewlyOpened(Session *s);
    // Time-critical data received (a packet marked TC) on one of our sessions. A session is
    // told to mark its packets TCR while another one has had some within the window, which is
    // why the latest sender and the latest time from anyone else before it are kept.
    void noteTimeCritical(quint32 sessionId, qint64 at)
    {
        if (sessionId != m_tcFrom) {
            m_tcFromOthersAt = m_tcAt;
            m_tcFrom = sessionId;
        }
        m_tcAt = at;
    }
    qint64 timeCriticalFromOthersAt(quint32 sessionId) const
    {
        return sessionId == m_tcFrom ? m_tcFromOthersAt : m_tcAt;
    }
    std::unique_ptr<DhKey> takeKey(int group);

    Config m_config;
    // A plain non-blocking UDP socket of our own: a wake-up costs the one read that takes what
    // is waiting, where QUdpSocket asks the kernel three times and signals once per datagram.
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    quint16 m_localPort = 0;
    int m_family = 0; // the socket's address family, once bound
    bool m_segmentation = false; // datagrams of a burst handed to the kernel as one
    int m_batchDepth = 0;
    QList<Outgoing> m_queued;
    DatagramReader m_reader; // its buffers kept between wake-ups
    // The last sender as the socket named it and as an address: mostly the one peer, made once.
    sockaddr_storage m_lastFrom{};
    QHostAddress m_lastAddress;
    quint16 m_lastPort = 0;
    QTimer m_tick;
    qint64 m_tickAt = 0; // when m_tick fires, while it is active
    // For the earliest acknowledgement left waiting; stopped once none waits, so that a
    // receiver whose acknowledgements went with the next packet does not wake for nothing.
    QTimer m_ackTimer;
    qint64 m_ackTimerAt = 0;
    QElapsedTimer m_clock;
    bool m_listening = false;
    std::function<bool(const QString &)> m_acceptUri;
    DhKeyStock *m_keys = nullptr; // the next key of our group, made ahead
    int m_keysMadeOnTheSpot = 0;
    QByteArray m_secret;
    QByteArray m_certificate;
    QHash<quint32, Session *> m_sessions;
    QHash<QByteArray, Session *> m_byCookie; // so a repeated keying is answered again, never twice
    QHash<QByteArray, qint64> m_spentCookies; // cookies of ended sessions, until they expire
    quint32 m_tcFrom = 0;
    qint64 m_tcAt = kLongAgo;
    qint64 m_tcFromOthersAt = kLongAgo;
};

} // namespace rtmfp
