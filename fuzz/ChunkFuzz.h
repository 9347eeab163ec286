#pragma once

// What the chunk fuzz targets share: the limits they read under, and the control messages
// applied the way the session applies them.
#include "rtmp/ChunkStream.h"

inline rtmp::ChunkLimits chunkFuzzLimits()
{
    rtmp::ChunkLimits limits;
    limits.maxMessageSize = 1 << 20;
    limits.maxPendingBytes = 4 << 20;
    limits.maxChunkStreams = 64;
    return limits;
}

inline void applyChunkControl(rtmp::ChunkReader &reader, const rtmp::RtmpMessage &m)
{
    if (m.type == rtmp::MessageType::SetChunkSize && m.payload.size() >= 4)
        reader.setChunkSize(rtmp::readUInt32BE(m.payload.constData()));
    else if (m.type == rtmp::MessageType::Abort && m.payload.size() >= 4)
        reader.abortMessage(rtmp::readUInt32BE(m.payload.constData()));
}
