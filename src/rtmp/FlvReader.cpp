/*
 * Parses FLV from a random-access device, checking each tag's length against the bytes left before
 * using it. readHeader() comes first and leaves the device at the first tag header; readTag() then
 * takes one tag at a time, while scan() walks the same layout without loading payloads to build
 * the table that flvSeekOffset() searches. The device's own position is the only cursor, so moving
 * the device moves the reader.
 */
#include "rtmp/FlvReader.h"

#include <QIODevice>

#include <algorithm>

namespace rtmp {

namespace {
// Most significant byte first: 00 01 2C gives 300.
quint32 be24(const uchar *p)
{
    return (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2];
}
quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | be24(p + 1);
}
} // namespace

FlvReader::FlvReader(QIODevice *device, FlvLimits limits) : m_device(device), m_limits(limits) {}

// The result is always Error, so readTag() can return it directly and readHeader() gets false by
// comparing it with Tag.
FlvReader::Result FlvReader::fail(const QString &text)
{
    m_error = text;
    return Result::Error;
}

bool FlvReader::readHeader()
{
    if (!m_device || !m_device->isReadable())
        return fail(QStringLiteral("FLV: device not readable")) == Result::Tag;
    uchar head[9];
    if (m_device->read(reinterpret_cast<char *>(head), 9) != 9)
        return fail(QStringLiteral("FLV: file shorter than its header")) == Result::Tag;
    if (head[0] != 'F' || head[1] != 'L' || head[2] != 'V')
        return fail(QStringLiteral("FLV: bad signature")) == Result::Tag;
    if (head[3] != 1)
        return fail(QStringLiteral("FLV: unsupported version %1").arg(head[3])) == Result::Tag;
    m_hasAudio = head[4] & 0x04;
    m_hasVideo = head[4] & 0x01;
    const quint32 dataOffset = be32(head + 5);
    // The sum is done in 64 bits so a huge offset cannot wrap. With offset 9 the smallest file
    // accepted has 13 bytes, and the first tag starts at 13.
    if (dataOffset < 9 || qint64(dataOffset) + 4 > m_device->size())
        return fail(QStringLiteral("FLV: bad data offset %1").arg(dataOffset)) == Result::Tag;
    // The first previous-tag-size field follows the header; its value is not used.
    if (!m_device->seek(qint64(dataOffset) + 4))
        return fail(QStringLiteral("FLV: cannot seek to the first tag")) == Result::Tag;
    return true;
}

FlvReader::Result FlvReader::readTag(FlvTag *tag)
{
    const qint64 remaining = m_device->size() - m_device->pos();
    // Only a file that stops exactly on a tag boundary ends cleanly; 1 to 10 leftover bytes are an
    // error.
    if (remaining == 0)
        return Result::End;
    if (remaining < 11)
        return fail(QStringLiteral("FLV: truncated tag header at %1").arg(m_device->pos()));
    uchar head[11];
    if (m_device->read(reinterpret_cast<char *>(head), 11) != 11)
        return fail(QStringLiteral("FLV: read error"));
    if (head[0] & 0x20)
        return fail(QStringLiteral("FLV: encrypted tags are not supported"));
    const quint32 size = be24(head + 1);
    if (size > m_limits.maxTagSize)
        return fail(QStringLiteral("FLV: tag of %1 bytes exceeds the limit").arg(size));
    // The trailing previous-tag-size may be missing after the very last tag of a cut file.
    if (qint64(size) > remaining - 11)
        return fail(QStringLiteral("FLV: truncated tag of %1 bytes").arg(size));
    tag->type = head[0] & 0x1f;
    // The fourth byte holds the top bits: 00 00 10 followed by 01 is 0x01000010, or 16777232 ms.
    tag->timestamp = be24(head + 4) | (quint32(head[7]) << 24);
    tag->data = m_device->read(size);
    if (tag->data.size() != qsizetype(size))
        return fail(QStringLiteral("FLV: read error"));
    // Skips what exists of the trailer, so a last tag without one still counts as a tag and the
    // next call returns End.
    const qint64 trailer = std::min<qint64>(4, m_device->size() - m_device->pos());
    m_device->seek(m_device->pos() + trailer);
    return Result::Tag;
}

qint64 FlvReader::position() const
{
    return m_device->pos();
}

bool FlvReader::seek(qint64 offset)
{
    // An offset equal to the size is allowed; the next readTag() then returns End.
    if (offset < 0 || offset > m_device->size())
        return false;
    return m_device->seek(offset);
}

// Gathers video key frames and audio points side by side, since the kind of file is known only at
// the end. Audio points are used only when no key frame turned up, and are collected at least 500
// ms apart to keep the table short.
bool FlvReader::scan(QList<FlvSeekPoint> *points, quint32 *lastTimestamp)
{
    const qint64 start = m_device->pos();
    QList<FlvSeekPoint> video;
    QList<FlvSeekPoint> audio;
    quint32 last = 0;
    bool ok = true;
    for (;;) {
        const qint64 at = m_device->pos();
        const qint64 remaining = m_device->size() - at;
        if (remaining == 0)
            break;
        uchar head[11];
        if (remaining < 11 || m_device->read(reinterpret_cast<char *>(head), 11) != 11) {
            fail(QStringLiteral("FLV: truncated tag header at %1").arg(at));
            ok = false;
            break;
        }
        const quint32 size = be24(head + 1);
        if (size > m_limits.maxTagSize || qint64(size) > remaining - 11 || (head[0] & 0x20)) {
            fail(QStringLiteral("FLV: damaged tag at %1").arg(at));
            ok = false;
            break;
        }
        const quint8 type = head[0] & 0x1f;
        const quint32 ts = be24(head + 4) | (quint32(head[7]) << 24);
        last = std::max(last, ts);
        if (type == FlvTag::Video && size > 0) {
            char first = 0;
            m_device->getChar(&first);
            // The high four bits are the frame type: 0x17 is a key frame, 0x27 is not.
            if ((quint8(first) >> 4) == 1)
                video.append({ts, at});
        } else if (type == FlvTag::Audio && video.isEmpty()) {
            if (audio.isEmpty() || ts >= audio.last().timestamp + 500)
                audio.append({ts, at});
        }
        // Computed from the tag's start, because the key frame test may have consumed a payload
        // byte. A tag at 13 with 100 bytes leads to 128; the cap at the file size lets a missing
        // last trailer end the loop normally.
        const qint64 next = at + 11 + size + 4;
        m_device->seek(std::min(next, m_device->size()));
    }
    *points = !video.isEmpty() ? video : audio;
    *lastTimestamp = last;
    m_device->seek(start);
    return ok;
}

qint64 flvSeekOffset(const QList<FlvSeekPoint> &points, quint32 timestamp, quint32 *pointTimestamp)
{
    if (points.isEmpty())
        return -1;
    // Needs points in ascending timestamp order. With points at 0, 2000 and 4000, a target of 3000
    // finds 4000 and steps back to 2000; a target before the first point gets the first.
    auto it = std::upper_bound(points.begin(), points.end(), timestamp,
                               [](quint32 t, const FlvSeekPoint &p) { return t < p.timestamp; });
    const FlvSeekPoint &p = it == points.begin() ? *it : *(it - 1);
    if (pointTimestamp)
        *pointTimestamp = p.timestamp;
    return p.offset;
}

} // namespace rtmp
