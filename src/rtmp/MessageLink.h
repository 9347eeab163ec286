#pragma once

#include "rtmp/ChunkStream.h"
#include "rtmp/RtmpMessage.h"

#include <QObject>

#include <functional>

namespace rtmp {

class MediaTap;

// What a connection needs of the path its messages travel: whole messages both ways, the
// start, the end and byte counts. An RTMP session over TCP or the tunnel is one; an RTMFP
// session with its flows another.
class MessageLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual bool isEstablished() const = 0;
    virtual bool isOpen() const = 0;
    // Queued until the link is established. False when the message cannot be sent.
    virtual bool sendMessage(const RtmpMessage &message) = 0;
    // Orderly end: what is queued leaves first.
    virtual void close() = 0;
    // Ends the link with an error (closed() carries the text).
    virtual void fail(const QString &error) = 0;

    virtual quint64 bytesIn() const = 0;
    virtual quint64 bytesOut() const = 0;
    virtual qint64 queuedOutputBytes() const = 0;
    virtual QString peerAddress() const = 0;
    // Gets every message ahead of messageReceived, by a plain call (the owning connection).
    virtual void setMessageHandler(std::function<void(const RtmpMessage &)> handler) = 0;
    virtual void setHandshakeTimeout(int ms) { Q_UNUSED(ms); }
    // Bounds for the incoming messages that start from now on.
    virtual void setChunkLimits(const ChunkLimits &limits) = 0;
    // Links that run the RTMP chunk protocol announce their window to the peer; others have
    // flow control of their own.
    virtual void sendWindowAckSize(quint32 size) { Q_UNUSED(size); }
    virtual void sendPeerBandwidth(quint32 size, quint8 limitType)
    {
        Q_UNUSED(size);
        Q_UNUSED(limitType);
    }

    // A stream's audio and video go to tap from now on (see MessageSession).
    virtual void addMediaTap(quint32 streamId, MediaTap *tap) = 0;
    // Returns once no call into tap runs, and none follows.
    virtual void removeMediaTap(MediaTap *tap) = 0;
    virtual void removeAllMediaTaps() = 0;
    virtual void wakeMediaReader() {}
    // Whether taps are called on a media I/O thread of the link rather than on its own.
    virtual bool readsOnMediaThread() const { return false; }

Q_SIGNALS:
    void established();
    void messageReceived(const rtmp::RtmpMessage &message);
    // Every user control event; ping requests are answered before this is emitted.
    void userControlReceived(quint16 event, const QByteArray &data);
    // Emitted once. Empty error text for an orderly end.
    void closed(const QString &error);
};

} // namespace rtmp
