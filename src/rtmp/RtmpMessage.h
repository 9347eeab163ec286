#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QtGlobal>

namespace rtmp {

// Message type ids as they travel in the chunk header.
namespace MessageType {
enum : quint8
{
    SetChunkSize = 1,
    Abort = 2,
    Acknowledgement = 3,
    UserControl = 4,
    WindowAckSize = 5,
    SetPeerBandwidth = 6,
    Audio = 8,
    Video = 9,
    DataAmf3 = 15,
    SharedObjectAmf3 = 16,
    CommandAmf3 = 17,
    DataAmf0 = 18,
    SharedObjectAmf0 = 19,
    CommandAmf0 = 20,
    Aggregate = 22,
};
}

// User control event types (first two bytes of a type 4 payload).
namespace UserControlEvent {
enum : quint16
{
    StreamBegin = 0,
    StreamEof = 1,
    StreamDry = 2,
    SetBufferLength = 3,
    StreamIsRecorded = 4,
    PingRequest = 6,
    PingResponse = 7,
    BufferEmpty = 31,
    BufferReady = 32,
};
}

// Peer bandwidth limit types.
namespace BandwidthLimit {
enum : quint8
{
    Hard = 0,
    Soft = 1,
    Dynamic = 2
};
}

struct RtmpMessage
{
    quint8 type = 0;
    quint32 streamId = 0;
    quint32 timestamp = 0;
    // Preferred chunk stream id on sending; 0 lets the writer choose. Filled in on receipt.
    quint32 chunkStreamId = 0;
    QByteArray payload;

    bool isControl() const { return type >= 1 && type <= 6; }
    bool isCommand() const { return type == MessageType::CommandAmf0 || type == MessageType::CommandAmf3; }
    bool isData() const { return type == MessageType::DataAmf0 || type == MessageType::DataAmf3; }
    bool isSharedObject() const
    {
        return type == MessageType::SharedObjectAmf0 || type == MessageType::SharedObjectAmf3;
    }
    bool isMedia() const { return type == MessageType::Audio || type == MessageType::Video; }
};

// Big-endian helpers for control payloads.
inline quint32 readUInt32BE(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}
inline quint32 readUInt24BE(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return (quint32(u[0]) << 16) | (quint32(u[1]) << 8) | quint32(u[2]);
}
inline quint16 readUInt16BE(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint16((u[0] << 8) | u[1]);
}
inline void appendUInt32BE(QByteArray &out, quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}
inline void appendUInt24BE(QByteArray &out, quint32 v)
{
    const char b[3] = {char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 3);
}
inline void appendUInt16BE(QByteArray &out, quint16 v)
{
    const char b[2] = {char(v >> 8), char(v)};
    out.append(b, 2);
}

// The messages inside an aggregate: FLV tags back to back, their timestamps relative to the first
// one and rebased on the aggregate's own. A truncated tail is dropped.
QList<RtmpMessage> splitAggregate(const RtmpMessage &aggregate);

// Builders for the protocol control and user control messages.
namespace Control {
RtmpMessage setChunkSize(quint32 size);
RtmpMessage abort(quint32 chunkStreamId);
RtmpMessage acknowledgement(quint32 sequence);
// The same, its payload a view of the caller's storage (a stream's acknowledgements allocate
// nothing); the message must not outlive it.
RtmpMessage acknowledgement(quint32 sequence, char (&storage)[4]);
RtmpMessage windowAckSize(quint32 size);
RtmpMessage setPeerBandwidth(quint32 size, quint8 limitType);
RtmpMessage userControl(quint16 event, const QByteArray &data);
RtmpMessage streamBegin(quint32 streamId);
RtmpMessage streamEof(quint32 streamId);
RtmpMessage streamIsRecorded(quint32 streamId);
RtmpMessage setBufferLength(quint32 streamId, quint32 milliseconds);
RtmpMessage pingRequest(quint32 time);
RtmpMessage pingResponse(quint32 time);
} // namespace Control

} // namespace rtmp

Q_DECLARE_METATYPE(rtmp::RtmpMessage)
