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

// Before anything happened: further back than any window looks.
constexpr qint64 kLongAgo = -(qint64(1) << 40);

struct SessionConfig
{
    int minRetransmitMs = 200;
    int maxRetransmitMs = 4000;
    // A ping after this long without hearing the peer, repeated on the retransmission time-out
    // with back-off while it stays silent; after idleTimeoutMs of silence it is taken for dead
    // (killed or gone: no close ever comes) and the session ends.
    int keepaliveMs = 2000;
    int idleTimeoutMs = 8000;
    // RFC 7016's close: our close request goes at once and every closeRepeatMs after until the
    // peer acknowledges it, for closeTimeoutMs at most; a session the peer closed stays
    // closeLingerMs to answer its repeats (three of them) when our answer is lost.
    int closeRepeatMs = 5000;
    int closeTimeoutMs = 90000;
    int closeLingerMs = 19000;
    int endLingerMs = 4000; // any other end: late datagrams still find it
    qsizetype receiveWindow = 256 * 1024;
    qsizetype maxMessage = 4 * 1024 * 1024;
    qsizetype fragmentSize = 1024;
    qsizetype initialWindow = 10 * 1200; // the congestion window before any acknowledgement
    // The longest a lone packet's acknowledgement waits for a second packet (TCP's delayed
    // acknowledgement on Linux waits as long); well within the sender's least time-out.
    int ackDelayMs = 40;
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
    // Queues a whole message; false when the flow does not exist (or was rejected) or the
    // session is not usable. A message with a lifetime that the peer has not had whole within
    // it is abandoned: no more resent, and the peer skips it. A time-critical one (live audio
    // and video) goes in packets marked so (RFC 7016's TC), which asks other traffic to yield.
    bool send(quint64 flowId, const QByteArray &message, int lifetimeMs = 0, bool timeCritical = false);
    // Refuses the peer's flow: what it sent is dropped, what it sends is acknowledged and
    // dropped, and the peer is told with a flow exception report carrying the code.
    void rejectFlow(quint64 receiveFlowId, quint64 code);
    // Bytes sent or queued that the peer has not acknowledged yet.
    qsizetype unacknowledgedBytes() const;
    void close();

    // Congestion control: the window (bytes the session may have in flight), what is in flight
    // now, the retransmission time-out from the measured round trips, and the losses it cut
    // the window for.
    qsizetype congestionWindow() const { return m_cwnd; }
    qsizetype bytesInFlight() const;
    int retransmitTimeoutMs() const { return m_rto; }
    // The smoothed round trip (ms, -1 before any sample): from the peer's timestamp echoes, or
    // from acknowledgements while the peer has echoed none.
    int smoothedRoundTripMs() const { return m_srtt; }
    bool roundTripFromEcho() const { return m_echoSamples > 0; }
    int lossEvents() const { return m_lossEvents; }
    // Messages given up on after their lifetime.
    int abandonedMessages() const { return m_abandoned; }
    // Packets from the peer marked time-critical (TC), and marked as the peer receiving
    // time-critical data from elsewhere (TCR).
    int timeCriticalPacketsReceived() const { return m_tcReceived; }
    int timeCriticalReversePacketsReceived() const { return m_tcrReceived; }
    // The peer signalled time-critical traffic recently and we send none to it: the window
    // grows as after slow start only.
    bool yieldsToTimeCritical() const;

Q_SIGNALS:
    void opened();
    void messageReceived(quint64 flowId, const QByteArray &metadata, const QByteArray &message);
    void ended(rtmfp::Session::End how);
    // The peer refused one of our flows; the flow is closed and its queue dropped.
    void flowRejected(quint64 flowId, quint64 code);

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
        bool resent = false;    // its acknowledgement times no round trip then
        bool abandon = false;   // a marker that moves the peer past abandoned messages
        bool final = false;     // the flow's last fragment
        int naks = 0;           // packets acknowledging something sent after it
        qint64 nakedAt = 0;     // the first of them
        qint64 sentAt = 0;
        quint64 sendIndex = 0;
        qint64 expiresAt = 0;   // 0: never given up on
        bool timeCritical = false;
    };
    struct SendFlow
    {
        QByteArray metadata;
        quint64 returnFor = 0;
        quint64 nextSequence = 1;
        quint64 peerCumulative = 0; // the highest cumulative acknowledgement the peer sent
        std::map<quint64, Fragment> unacked;
        bool metadataAcked = false;
        qsizetype peerWindow = 64 * 1024;
        qint64 retransmitAt = 0;
        int retransmitMs = 0;
        bool closing = false;   // rejected by the peer: only the final marker is left to send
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
        bool rejected = false;
        quint64 exceptionCode = 0;
        bool needException = false;
        bool complete = false; // its final fragment and all before it are in
    };

    void receive(const Packet &packet, qint64 now);
    // The acknowledgements (and flow exception reports) owed for what came since the last.
    void sendAcks();
    bool ackDue() const { return m_ackDue; }
    // An acknowledgement owed may wait (until m_ackBy) for more to come: a single packet of
    // data in order. Two packets, a hole or one filled, a repeat, a flow's end or a refusal are
    // answered at once.
    bool ackWaits(qint64 now) const { return !m_ackNow && now < m_ackBy; }
    void tick(qint64 now);
    // When its tick has something to do next: soon (within shortMs) during a start-up or a
    // close; a resend, an expiry, a keep-alive or the idle time-out when open.
    qint64 nextTickAt(qint64 now, int shortMs) const;
    void becomeOpen(qint64 now);
    void finish(End how);
    void flush(qint64 now);
    void sendChunks(const QList<Chunk> &chunks, bool timeCritical = false);
    bool yieldsToTimeCritical(qint64 now) const;
    void onData(const DataChunk &c, QList<std::pair<quint64, QByteArray>> &delivered);
    void deliverInOrder(quint64 flowId, ReceiveFlow &f, quint64 forwardTo, QList<std::pair<quint64, QByteArray>> &delivered);
    void onAck(const AckChunk &a, qint64 now);
    // Negative acknowledgements: after a packet's acknowledgements (naks counted), or on the
    // tick (only the time rule).
    bool detectLoss(qint64 now, bool countNaks);
    qint64 reorderWindowMs() const;
    void takeTimestamps(const Packet &packet, qint64 now);
    void onFlowException(const FlowException &e, QList<std::pair<quint64, quint64>> &rejected);
    void abandonExpired(qint64 now);
    void measureRoundTrip(qint64 sample);
    void sendCloseRequest(qint64 now);
    void cutWindow(qint64 now, qsizetype inFlight, bool timeout);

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
    // Flows done with during a burst whose last acknowledgement is still owed.
    std::map<quint64, ReceiveFlow> m_finishedFlows;
    bool m_ackDue = false;
    bool m_ackNow = false;      // what is owed cannot wait
    int m_packetsUnacked = 0;   // packets with data since the last acknowledgement
    qint64 m_ackBy = 0;         // when a waiting acknowledgement goes at the latest
    quint64 m_nextFlowId = 1;
    qint64 m_lastHeard = 0;
    qint64 m_lastPing = 0;
    qint64 m_nextPingAt = 0;    // the next keep-alive while the peer is silent
    int m_unansweredPings = 0;
    bool m_heardOpen = false;
    qint64 m_closeStarted = 0;
    qint64 m_lastCloseSent = 0;
    qint64 m_lingerUntil = 0;

    // timestamps (RFC 7016's TS_RX, TS_RX_TIME, TS_ECHO_TX, TS_ECHO_RX)
    int m_tsRx = -1;
    qint64 m_tsRxTime = 0;
    int m_tsEchoTx = -1;
    int m_tsEchoRx = -1;
    int m_echoSamples = 0;
    bool m_ackedInPacket = false;

    // time-critical notifications: when we last sent TC, when the peer last sent TCR
    qint64 m_tcSentAt = kLongAgo;
    qint64 m_tcrReceivedAt = kLongAgo;
    int m_tcReceived = 0;
    int m_tcrReceived = 0;

    // congestion control
    qsizetype m_cwnd = 0;
    qsizetype m_ssthresh = 0;
    int m_srtt = -1; // ms; -1 until the first sample
    int m_rttvar = 0;
    int m_rto = 0;
    int m_lossEvents = 0;
    quint64 m_transmissions = 0;    // fragments sent, resends included
    quint64 m_highestAckedSend = 0; // the latest of them acknowledged (RFC 7016's MAX_TSN_ACK)
    quint64 m_recoveryPoint = 0;    // one cut per window: until one sent after it is acknowledged
    int m_abandoned = 0;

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
