#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace rtmp {

// One FLV tag: the same opaque payload an RTMP audio (8), video (9) or data (18) message carries.
struct FlvTag
{
    enum Type : quint8
    {
        Audio = 8,
        Video = 9,
        Script = 18
    };

    quint8 type = 0;
    quint32 timestamp = 0; // milliseconds, 32 bits (24 + extension byte on disk)
    QByteArray data;

    bool isVideoKeyFrame() const { return type == Video && !data.isEmpty() && (quint8(data[0]) >> 4) == 1; }
    // Sequence headers (AVC/AAC configuration) must reach a player before any frame.
    bool isSequenceHeader() const
    {
        if (data.size() < 2)
            return false;
        if (type == Video)
            return (quint8(data[0]) & 0x0f) == 7 && data[1] == 0;
        if (type == Audio)
            return (quint8(data[0]) >> 4) == 10 && data[1] == 0;
        return false;
    }
    bool operator==(const FlvTag &o) const = default;
};

} // namespace rtmp
