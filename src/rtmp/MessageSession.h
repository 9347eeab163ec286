#pragma once

#include "rtmp/ChunkStream.h"
#include "rtmp/Handshake.h"
#include "rtmp/LifeGuard.h"
#include "rtmp/MessageLink.h"
#include "rtmp/ReceiverCount.h"
#include "rtmp/RtmpMessage.h"
#include "rtmp/Transport.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVarLengthArray>

#include <atomic>
#include <functional>

class QSocketNotifier;

namespace rtmp {

// Takes the audio and video messages (and the media of aggregates) of one stream straight from
// the chunk reader, wherever the session reads: on its media I/O thread once the transport reads
// on one, before that on the session's own thread. Such messages skip the message handler.
class MediaTap
{
public:
    virtual void media(const RtmpMessage &message) = 0;
    // On the media I/O thread: when due() is wanted (ms of the steady clock) if nothing arrives
    // first; -1 for never.
    virtual qint64 dueAtMs() const { return -1; }
    virtual void due(qint64 nowMs) { Q_UNUSED(nowMs); }
    // How long, in ms, the stream's media may wait on the media I/O thread to be read together
    // with what follows while they flow (what its player buffers anyway); 0 for not at all.
    virtual int gatherMs() const { return 0; }

protected:
    ~MediaTap() = default;
};

// One RTMP session over a transport: the handshake, chunking in both directions and the
// protocol control and user control messages. Everything else goes up as messageReceived.
class MessageSession : public MessageLink, private Transport::Sink
{
    Q_OBJECT
public:
    static constexpr quint32 OutgoingChunkSize = 4096;
    static constexpr quint32 DefaultWindowAckSize = 2500000;

    // Takes ownership of the transport. A client starts the handshake when the transport
    // reports connected() (or at once if it is already open).
    // A client signs its handshake unless signedHandshake is false (for old servers that
    // only know the plain form); a server answers in whichever form the client used.
    MessageSession(Handshake::Role role, Transport *transport, QObject *parent = nullptr,
                   const ChunkLimits &limits = {}, bool signedHandshake = true);
    ~MessageSession() override;

    void start() override;
    bool isEstablished() const override { return m_established; }
    bool isOpen() const override { return !m_closed; }

    // Queued until the handshake is done. False when the message cannot be chunked.
    bool sendMessage(const RtmpMessage &message) override;
    void setChunkSize(quint32 size);
    void sendWindowAckSize(quint32 size) override;
    void sendPeerBandwidth(quint32 size, quint8 limitType) override;

    // Orderly end: queued bytes are sent, then the transport closes.
    void close() override;
    // Ends the session with an error (closed() carries the text).
    void fail(const QString &error) override;

    quint64 bytesIn() const override { return m_bytesIn.load(std::memory_order_relaxed); }
    quint64 bytesOut() const override { return m_bytesOut; }
    QString peerAddress() const override;
    bool readsOnMediaThread() const override;
    // Bytes of messages sent that have not left for the peer yet: ours not yet handed to the
    // transport, and what the transport still holds.
    qint64 queuedOutputBytes() const override;
    quint32 peerChunkSize() const { return m_peerChunkSize.load(std::memory_order_relaxed); }
    quint32 peerWindowAckSize() const { return m_peerWindow; }
    quint32 lastAckFromPeer() const { return m_peerAcked; }
    bool peerUsedDigest() const { return m_handshake.peerUsedDigest(); }
    bool handshakeResponseVerified() const { return m_handshake.responseVerified(); }
    Transport *transport() const { return m_transport; }
    // Gets every message ahead of messageReceived, by a plain call (the owning connection).
    void setMessageHandler(std::function<void(const RtmpMessage &)> handler) override
    {
        m_handler = std::move(handler);
    }
    void setHandshakeTimeout(int ms) override { m_handshakeTimer.setInterval(ms); }
    // Bounds for the incoming messages that start from now on.
    void setChunkLimits(const ChunkLimits &limits) override;

    // The stream's media go to tap from now on. The first tap moves the reading of the session
    // to a media I/O thread (where the transport can): every other message is then handed to
    // this thread in order, and all writing stays here.
    void addMediaTap(quint32 streamId, MediaTap *tap) override;
    // Returns once no call into tap runs, and none follows.
    void removeMediaTap(MediaTap *tap) override;
    void removeAllMediaTaps() override;
    // Has the media I/O thread ask its taps for their due times again.
    void wakeMediaReader() override;

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    // Free space offered for each read straight from the pipe.
    static constexpr qsizetype MinReadRoom = 64 * 1024;
    // Outgoing buffer kept between flushes up to this size.
    static constexpr qsizetype KeptOutCapacity = 128 * 1024;

    // A message read on the media I/O thread, or what the thread asks of this one.
    struct Inbound
    {
        enum class Kind
        {
            Message,
            Fail
        } kind = Kind::Message;
        RtmpMessage message;
        QString error;
    };

    void onData(const QByteArray &data);
    char *receiveSpace(qsizetype *room) override;
    void received(qsizetype size) override;
    qint64 readDueAtMs() override;
    void readDue() override;
    int readGatherMs() override;
    void readMessages();
    // The media I/O thread's read: parses, feeds the taps and queues the rest for this thread.
    void receivedOnThread(qsizetype size);
    void takeInbound();
    // From the media I/O thread: has this thread call takeInbound() (no allocation on the way).
    void signalInbound();
    void startMediaThread();
    // False when delivery must stop (the session failed or went).
    bool deliver(const RtmpMessage &m, bool readerHere);
    bool toTap(RtmpMessage &m);
    void onTransportClosed(const QString &error);
    void sendAcknowledgement(quint64 bytes);
    bool handleControl(const RtmpMessage &m, bool readerHere);
    // Chunks the message into the outgoing buffer; writeNow() also has it sent soon.
    bool chunk(const RtmpMessage &m);
    void writeNow(const RtmpMessage &m);
    void flush();

    Handshake m_handshake;
    ChunkReader m_reader;
    ChunkWriter m_writer;
    QPointer<Transport> m_transport;
    std::function<void(const RtmpMessage &)> m_handler;
    QByteArray m_handshakeIn;
    QByteArray m_out;
    QList<RtmpMessage> m_queued;
    QTimer m_handshakeTimer;
    bool m_started = false;
    bool m_established = false;
    bool m_closed = false;
    bool m_flushScheduled = false;
    std::atomic<quint64> m_bytesIn{0};
    std::atomic<quint32> m_peerChunkSize{ChunkReader::DefaultChunkSize};
    quint64 m_bytesOut = 0;
    int m_readDepth = 0;
    bool m_threaded = false;
    bool m_threadStartPosted = false;
    bool m_threadStartAfterRead = false;
    // The reader, and the media I/O thread's own state beside it.
    QMutex m_readerMutex;
    quint64 m_threadLastAck = 0;
    quint32 m_threadPeerWindow = DefaultWindowAckSize;
    bool m_threadFailed = false;
    // Taps by stream id; held while a tap is called.
    mutable QMutex m_tapMutex;
    QVarLengthArray<std::pair<quint32, MediaTap *>, 4> m_taps;
    QMutex m_inboundMutex;
    QList<Inbound> m_inbound;
    // The acknowledgement the media I/O thread wants sent (bytes read), 0 for none.
    std::atomic<quint64> m_ackDue{0};
    // The media I/O thread wakes this one through a pipe: a posted call would allocate.
    int m_inboundPipe[2] = {-1, -1};
    QSocketNotifier *m_inboundNotifier = nullptr;
    std::atomic<bool> m_inboundSignalled{false};
    quint64 m_lastAckSent = 0;
    quint32 m_peerWindow = DefaultWindowAckSize;
    quint32 m_ownWindow = 0;
    quint32 m_peerAcked = 0;
    // A stream's messages skip this emission when nobody receives it (the owning connection
    // takes them through m_handler).
    ReceiverCount m_messageReceivers{QMetaMethod::fromSignal(&MessageSession::messageReceived)};
    LifeGuard m_life;
};

} // namespace rtmp
