#pragma once
// One session between two endpoints: its flows, acknowledgements, retransmission,
// keep-alive and close. Sessions are made and owned by an Endpoint.
#include "rtmfp/Crypto.h"
#include "rtmfp/Packet.h"

#include <QHostAddress>
#include <QObject>

#include <future>
#include <map>
#include <memory>

namespace rtmfp {

class Endpoint;

struct SessionConfig
{
    int minRetransmitMs = 200;
    int maxRetransmitMs = 4000;
    int keepaliveMs = 10000;     // a ping after this long without hearing the peer
    int idleTimeoutMs = 60000;   // the session ends after this long without hearing it
    int closeTimeoutMs = 4000;
    qsizetype receiveWindow = 256 * 1024;
    qsizetype maxMessage = 4 * 1024 * 1024;
    qsizetype fragmentSize = 1024;
};

class Session : public QObject
{
    Q_OBJECT
public:
    enum class State { Connecting, HalfOpen, Open, Closing, Closed };
    enum class End { Closed, ClosedByPeer, TimedOut, Failed };

    ~Session() override;
    State state() const { return m_state; }
    bool isInitiator() const { return m_initiator; }
    QHostAddress peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }

    // A new sending flow; its metadata reaches the peer with its first messages. A flow that
    // answers one of the peer's names it (returnFor, the peer's flow id) the same way.
    quint64 openFlow(const QByteArray &metadata, quint64 returnFor = 0);
    // Which of our sending flows the peer's flow answers; 0 when it names none.
    quint64 associatedFlow(quint64 receiveFlowId) const;
    bool hasSendFlow(quint64 flowId) const { return m_sendFlows.count(flowId) != 0; }
    // Queues a whole message; false when the flow does not exist or the session is not usable.
    bool send(quint64 flowId, const QByteArray &message);
    // Bytes sent or queued that the peer has not acknowledged yet.
    qsizetype unacknowledgedBytes() const;
    void close();

Q_SIGNALS:
    void opened();
    void messageReceived(quint64 flowId, const QByteArray &metadata, const QByteArray &message);
    void ended(rtmfp::Session::End how);

private:
    friend class Endpoint;
    Session(Endpoint *endpoint, bool initiator, const SessionConfig &config);
    void setKeys(const SessionKeys &keys);
    // The responder's keys, derived on a worker while its answer travels; false when the
    // initiator's number gave no secret.
    bool settleKeys();

    struct Fragment
    {
        DataChunk::Fragment kind = DataChunk::Whole;
        QByteArray data;
        bool inFlight = false;
        int reportedMissing = 0;
    };
    struct SendFlow
    {
        QByteArray metadata;
        quint64 returnFor = 0;
        quint64 nextSequence = 1;
        std::map<quint64, Fragment> unacked;
        bool metadataAcked = false;
        qsizetype peerWindow = 64 * 1024;
        qint64 retransmitAt = 0;
        int retransmitMs = 0;
    };
    struct ReceiveFlow
    {
        QByteArray metadata;
        quint64 associatedWith = 0;
        quint64 cumulative = 0;
        std::map<quint64, DataChunk> pending;
        qsizetype buffered = 0;
        QByteArray partial;
        bool inMessage = false;
        bool needAck = false;
    };

    void receive(const Packet &packet, qint64 now);
    void tick(qint64 now);
    void becomeOpen(qint64 now);
    void finish(End how);
    void flush(qint64 now);
    void sendChunks(const QList<Chunk> &chunks);
    void onData(const DataChunk &c, QList<std::pair<quint64, QByteArray>> &delivered);
    void onAck(const AckChunk &a, qint64 now);

    Endpoint *m_endpoint;
    bool m_initiator;
    SessionConfig m_config;
    State m_state = State::Connecting;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    quint32 m_localId = 0;
    quint32 m_remoteId = 0;
    std::unique_ptr<PacketCipher> m_sendCipher;
    std::unique_ptr<PacketCipher> m_receiveCipher;
    std::future<std::optional<SessionKeys>> m_pendingKeys;

    std::map<quint64, SendFlow> m_sendFlows;
    std::map<quint64, ReceiveFlow> m_receiveFlows;
    quint64 m_nextFlowId = 1;
    qint64 m_lastHeard = 0;
    qint64 m_lastPing = 0;
    bool m_heardOpen = false;
    qint64 m_closeStarted = 0;
    qint64 m_lastCloseSent = 0;
    qint64 m_lingerUntil = 0;

    // start-up state
    qint64 m_startedAt = 0;
    qint64 m_nextStartupSend = 0;
    int m_startupBackoffMs = 300;
    QByteArray m_tag;
    QByteArray m_epd;
    QByteArray m_cookie;
    QByteArray m_startupDatagram; // the last IHello/IIKeying or RIKeying, resent as needed
    QByteArray m_localComponent;
    std::unique_ptr<class DhKey> m_dh;
};

} // namespace rtmfp
