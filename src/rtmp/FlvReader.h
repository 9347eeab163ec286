#pragma once

#include "rtmp/FlvTag.h"

#include <QList>
#include <QString>

class QIODevice;

namespace rtmp {

struct FlvLimits
{
    // The size field has 24 bits; a smaller cap keeps hostile files from making us allocate.
    quint32 maxTagSize = 8 * 1024 * 1024;
};

// A point a player can start from: a video key frame, or any audio tag in a file without video.
struct FlvSeekPoint
{
    quint32 timestamp = 0;
    qint64 offset = 0; // file offset of the tag's header
};

// Reads FLV tags from a random-access device. Truncated or hostile input ends in error(), never
// in an over-read or an allocation larger than the bytes that remain.
class FlvReader
{
public:
    enum class Result
    {
        Tag,
        End,
        Error
    };

    explicit FlvReader(QIODevice *device, FlvLimits limits = {});

    bool readHeader();
    bool hasAudio() const { return m_hasAudio; }
    bool hasVideo() const { return m_hasVideo; }

    Result readTag(FlvTag *tag);

    // Offset of the next tag header; seek() accepts offsets taken from here or from a seek point.
    qint64 position() const;
    bool seek(qint64 offset);

    // Scans the remaining tags once (the position is restored). Returns false on a damaged file,
    // keeping the points found before the damage.
    bool scan(QList<FlvSeekPoint> *points, quint32 *lastTimestamp);

    QString errorString() const { return m_error; }

private:
    Result fail(const QString &text);

    QIODevice *m_device;
    FlvLimits m_limits;
    bool m_hasAudio = false;
    bool m_hasVideo = false;
    QString m_error;
};

// Points to start a seek from: the last point at or before the target, else the first one.
qint64 flvSeekOffset(const QList<FlvSeekPoint> &points, quint32 timestamp, quint32 *pointTimestamp = nullptr);

} // namespace rtmp
