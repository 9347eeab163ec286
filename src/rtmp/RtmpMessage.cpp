#include "rtmp/RtmpMessage.h"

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
