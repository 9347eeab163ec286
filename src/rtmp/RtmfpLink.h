#pragma once

#include "rtmp/MessageLink.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QTimer>

#include <atomic>

namespace rtmfp {
class Endpoint;
class Session;
} // namespace rtmfp

namespace rtmp {

// Messages over an RTMFP session: one flow per message stream in each direction (stream 0
// carries the connection's commands), each message whole as its type, timestamp and payload.
// The flows we open for a stream answer the peer's flow of that stream when it has one. The
// chunk protocol's own messages (chunk size, abort, acknowledgements, window, bandwidth) have
// no place here: the session has its own flow control. Media taps are called on this link's
// thread (for our client, its media I/O thread: see RtmfpClientLink); taps may be added and
// removed from any thread, and their due times are served by a timer of this thread.
class RtmfpLink : public MessageLink
{
    Q_OBJECT
public:
    // The client side: a session to host:port naming uri, started by start(). The link owns
    // its endpoint. connectTimeoutMs bounds the session's start-up.
    RtmfpLink(const QString &host, quint16 port, const QString &uri, int connectTimeoutMs,
              QObject *parent = nullptr);
    // The server side: a session the server's endpoint accepted (and keeps owning).
    explicit RtmfpLink(rtmfp::Session *session, QObject *parent = nullptr);
    ~RtmfpLink() override;

    void start() override;
    bool isEstablished() const override { return m_established; }
    bool isOpen() const override { return !m_closed; }
    bool sendMessage(const RtmpMessage &message) override;
    void close() override;
    void fail(const QString &error) override;
    quint64 bytesIn() const override { return m_bytesIn.load(std::memory_order_relaxed); }
    quint64 bytesOut() const override { return m_bytesOut; }
    qint64 queuedOutputBytes() const override;
    QString peerAddress() const override;
    void setMessageHandler(std::function<void(const RtmpMessage &)> handler) override
    {
        m_handler = std::move(handler);
    }
    void setChunkLimits(const ChunkLimits &limits) override { m_limits = limits; }
    void addMediaTap(quint32 streamId, MediaTap *tap) override;
    void removeMediaTap(MediaTap *tap) override;
    void removeAllMediaTaps() override;
    // Asks the taps for their due times again (on this link's thread).
    void wakeMediaReader() override { armDue(); }

    rtmfp::Session *rtmfpSession() const;
    // The client's own endpoint, once it is made.
    rtmfp::Endpoint *endpoint() const;

    // The metadata of a flow of the stream, and the stream a flow's metadata names.
    static QByteArray flowMetadata(quint32 streamId);
    static bool streamOfMetadata(const QByteArray &metadata, quint32 *streamId);
    // One message as it travels in a flow, and back.
    static QByteArray encodeMessage(const RtmpMessage &message);
    static bool decodeMessage(const QByteArray &bytes, quint32 streamId, RtmpMessage *message);
    // The message stream whose flow carries a message.
    static quint32 flowStreamOf(const RtmpMessage &message);

private:
    void attach(rtmfp::Session *session);
    void connectSession(const QHostAddress &address);
    void onOpened();
    void onFlowMessage(quint64 flowId, const QByteArray &metadata, const QByteArray &bytes);
    void deliver(const RtmpMessage &message);
    bool toTap(const RtmpMessage &message);
    bool transmit(const RtmpMessage &message);
    void finish(const QString &error);
    void endSession();
    void armDue();
    void onDue();

    QPointer<rtmfp::Endpoint> m_endpoint; // the client's own
    QPointer<rtmfp::Session> m_session;
    QString m_host;
    quint16 m_port = 0;
    QString m_uri;
    int m_connectTimeoutMs = 15000;
    std::function<void(const RtmpMessage &)> m_handler;
    ChunkLimits m_limits;
    QHash<quint32, quint64> m_sendFlows;     // stream id -> our flow
    QHash<quint32, quint64> m_peerFlows;     // stream id -> the peer's flow
    QList<RtmpMessage> m_queued;
    // Held while a tap is called, so that a removed tap is not called again.
    mutable QMutex m_tapMutex;
    QHash<quint32, MediaTap *> m_taps;
    // Children, so that they move with the link to the thread it runs on.
    QTimer m_drain{this}; // an orderly close waits for the peer to have everything
    QTimer m_due{this};   // the taps' due times
    qint64 m_dueAt = -1;
    int m_drainTicks = 0;
    std::atomic<quint64> m_bytesIn{0};
    quint64 m_bytesOut = 0;
    bool m_started = false;
    bool m_established = false;
    bool m_closed = false;
    bool m_warnedStray = false;
};

} // namespace rtmp
