/*
 * Takes aggregate messages apart and builds the protocol's control messages. The builders write
 * their values big-endian and put the message on chunk stream 2 with the default stream id and
 * timestamp of 0. The user control builders go through userControl, which puts the two-byte event
 * type ahead of the data.
 */
#include "rtmp/RtmpMessage.h"

#include <QtEndian>

namespace rtmp {

QList<RtmpMessage> splitAggregate(const RtmpMessage &aggregate)
{
    QList<RtmpMessage> parts;
    const QByteArray &p = aggregate.payload;
    qsizetype at = 0;
    qint64 first = -1;
    // A tag header takes 11 bytes: type, 3-byte size, 4 timestamp bytes and 3 more that are
    // skipped here.
    while (p.size() - at >= 11) {
        const char *h = p.constData() + at;
        const quint32 size = readUInt24BE(h + 1);
        // A payload that runs past the end stops the loop; the parts found before it are still
        // returned.
        if (qint64(size) > p.size() - at - 11)
            break;
        // The low 24 bits come first and the high byte follows them: bytes 00 00 10 01 give
        // 0x01000010.
        const quint32 ts = readUInt24BE(h + 4) | (quint32(quint8(h[7])) << 24);
        if (first < 0)
            first = ts;
        RtmpMessage sub;
        sub.type = quint8(h[0]) & 0x1f;
        sub.streamId = aggregate.streamId;
        // With an aggregate at 1000, a first tag at 500 and this one at 540, the part gets 1040.
        // The unsigned arithmetic wraps modulo 2^32.
        sub.timestamp = aggregate.timestamp + (ts - quint32(first));
        sub.payload = p.mid(at + 11, size);
        // Four trailing bytes follow the payload. If the last tag lacks them, at passes the end,
        // the signed remainder turns negative and the loop stops.
        at += 11 + size + 4;
        parts.append(std::move(sub));
    }
    return parts;
}

} // namespace rtmp

namespace rtmp::Control {

static RtmpMessage control(quint8 type, quint32 value)
{
    RtmpMessage m;
    m.type = type;
    m.chunkStreamId = 2;
    appendUInt32BE(m.payload, value);
    return m;
}

RtmpMessage setChunkSize(quint32 size)
{
    // The top bit of the chunk size field must be zero, so it is masked off.
    return control(MessageType::SetChunkSize, size & 0x7FFFFFFF);
}
RtmpMessage abort(quint32 chunkStreamId)
{
    return control(MessageType::Abort, chunkStreamId);
}
RtmpMessage acknowledgement(quint32 sequence)
{
    return control(MessageType::Acknowledgement, sequence);
}
RtmpMessage acknowledgement(quint32 sequence, char (&storage)[4])
{
    RtmpMessage m;
    m.type = MessageType::Acknowledgement;
    m.chunkStreamId = 2;
    qToBigEndian(sequence, storage);
    // fromRawData does not copy, so the payload points into storage.
    m.payload = QByteArray::fromRawData(storage, 4);
    return m;
}
RtmpMessage windowAckSize(quint32 size)
{
    return control(MessageType::WindowAckSize, size);
}
RtmpMessage setPeerBandwidth(quint32 size, quint8 limitType)
{
    RtmpMessage m = control(MessageType::SetPeerBandwidth, size);
    m.payload.append(char(limitType));
    return m;
}
RtmpMessage userControl(quint16 event, const QByteArray &data)
{
    RtmpMessage m;
    m.type = MessageType::UserControl;
    m.chunkStreamId = 2;
    appendUInt16BE(m.payload, event);
    m.payload.append(data);
    return m;
}
static QByteArray u32(quint32 v)
{
    QByteArray b;
    appendUInt32BE(b, v);
    return b;
}
RtmpMessage streamBegin(quint32 streamId)
{
    return userControl(UserControlEvent::StreamBegin, u32(streamId));
}
RtmpMessage streamEof(quint32 streamId)
{
    return userControl(UserControlEvent::StreamEof, u32(streamId));
}
RtmpMessage streamIsRecorded(quint32 streamId)
{
    return userControl(UserControlEvent::StreamIsRecorded, u32(streamId));
}
RtmpMessage setBufferLength(quint32 streamId, quint32 milliseconds)
{
    return userControl(UserControlEvent::SetBufferLength, u32(streamId) + u32(milliseconds));
}
RtmpMessage pingRequest(quint32 time)
{
    return userControl(UserControlEvent::PingRequest, u32(time));
}
RtmpMessage pingResponse(quint32 time)
{
    return userControl(UserControlEvent::PingResponse, u32(time));
}

} // namespace rtmp::Control
