#pragma once

#include "rtmp/MessageLink.h"

#include <QMutex>
#include <QPointer>

#include <atomic>
#include <memory>

namespace rtmp {

class RtmfpLink;
class RtmfpMediaThread;

// Our client's link over RTMFP. Its endpoint (the UDP socket, the crypto, the session and its
// flows) runs on a media I/O thread of its own, in an RtmfpLink there: a played stream's audio
// and video go from the reassembled flow straight to the stream's media tap on that thread;
// everything else (commands, shared objects, statuses, user control events) is handed to this
// thread in the order of its flow, after the media that came before it; what is sent here is
// queued to the I/O thread. On delete the session is closed there, and the thread ends once
// the peer has acknowledged the close or it is given up.
class RtmfpClientLink : public MessageLink
{
    Q_OBJECT
public:
    RtmfpClientLink(const QString &host, quint16 port, const QString &uri, int connectTimeoutMs,
                    QObject *parent = nullptr);
    ~RtmfpClientLink() override;

    void start() override;
    bool isEstablished() const override { return m_established; }
    bool isOpen() const override { return !m_closed; }
    bool sendMessage(const RtmpMessage &message) override;
    void close() override;
    void fail(const QString &error) override;
    quint64 bytesIn() const override;
    quint64 bytesOut() const override { return m_bytesOut; }
    qint64 queuedOutputBytes() const override;
    QString peerAddress() const override;
    void setMessageHandler(std::function<void(const RtmpMessage &)> handler) override
    {
        m_handler = std::move(handler);
    }
    void setChunkLimits(const ChunkLimits &limits) override;
    void addMediaTap(quint32 streamId, MediaTap *tap) override;
    void removeMediaTap(MediaTap *tap) override;
    void removeAllMediaTaps() override;
    void wakeMediaReader() override;
    bool readsOnMediaThread() const override { return true; }

    // The thread the endpoint runs on.
    QThread *mediaThread() const;

    // What the I/O thread hands over, in its order.
    struct Inbound
    {
        enum class Kind
        {
            Established,
            Message,
            UserControl,
            Closed
        } kind = Kind::Message;
        RtmpMessage message;
        quint16 event = 0;
        QByteArray data;
        QString text; // the peer's address, or the error
    };
    struct Shared;

private:
    void takeInbound();
    // Runs f with the I/O side's link on its thread.
    template<typename F>
    void onIoThread(F &&f) const;

    QString m_host;
    std::shared_ptr<Shared> m_shared;
    RtmfpMediaThread *m_thread = nullptr;
    RtmfpLink *m_io = nullptr; // lives on m_thread; deleted there
    std::function<void(const RtmpMessage &)> m_handler;
    QString m_peer;
    quint64 m_bytesOut = 0;
    bool m_started = false;
    bool m_established = false;
    bool m_closing = false;
    bool m_closed = false;
};

} // namespace rtmp
