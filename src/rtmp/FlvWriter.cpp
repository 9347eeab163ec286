/*
 * Serialises tags as an 11-byte header, the payload and a 4-byte trailer holding the tag's size.
 * The encode functions return byte arrays, while writeHeader() and writeTag() write to the device,
 * which the writer does not own, and keep a failure's reason for errorString(). openForAppend()
 * uses FlvReader to find where the last whole tag ends and leaves the file positioned for the next
 * one.
 */
#include "rtmp/FlvWriter.h"

#include "rtmp/FlvReader.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace rtmp {

namespace {
// Only the low 24 bits are stored; put32() writes the top byte itself.
void put24(char *p, quint32 v)
{
    p[0] = char(v >> 16);
    p[1] = char(v >> 8);
    p[2] = char(v);
}
void put32(char *p, quint32 v)
{
    p[0] = char(v >> 24);
    put24(p + 1, v);
}
} // namespace

FlvWriter::FlvWriter(QIODevice *device) : m_device(device) {}

QByteArray FlvWriter::encodeHeader(bool hasAudio, bool hasVideo)
{
    QByteArray out(13, '\0');
    out[0] = 'F';
    out[1] = 'L';
    out[2] = 'V';
    out[3] = 1;
    out[4] = char((hasAudio ? 0x04 : 0) | (hasVideo ? 0x01 : 0));
    put32(out.data() + 5, 9);
    return out; // previous-tag-size 0 included
}

QByteArray FlvWriter::encodeTag(const FlvTag &tag)
{
    const quint32 size = quint32(tag.data.size()) & 0xffffff;
    QByteArray out(11 + size + 4, '\0');
    char *p = out.data();
    p[0] = char(tag.type & 0x1f);
    put24(p + 1, size);
    put24(p + 4, tag.timestamp & 0xffffff);
    p[7] = char(tag.timestamp >> 24);
    memcpy(p + 11, tag.data.constData(), size);
    // The trailer counts header and payload but not itself: a 100-byte payload gives 111.
    put32(p + 11 + size, 11 + size);
    return out;
}

bool FlvWriter::writeHeader(bool hasAudio, bool hasVideo)
{
    const QByteArray h = encodeHeader(hasAudio, hasVideo);
    if (m_device->write(h) != h.size()) {
        m_error = m_device->errorString();
        return false;
    }
    return true;
}

bool FlvWriter::writeTag(const FlvTag &tag)
{
    // 0xffffff is the largest value the 24-bit size field can hold.
    if (tag.data.size() > 0xffffff) {
        m_error = QStringLiteral("FLV: tag too large");
        return false;
    }
    const quint32 size = quint32(tag.data.size());
    // A small tag (audio, most video frames) goes to the device in one write from the stack:
    // one pass through the device's layers instead of three. A larger one goes as it is, in
    // three writes: no tag-sized copy.
    constexpr quint32 SmallTag = 8192;
    char small[SmallTag];
    // 15 is the header plus the trailer, so payloads up to 8177 bytes go out in one write.
    const bool inOne = 15 + size <= SmallTag;
    char *header = small;
    header[0] = char(tag.type & 0x1f);
    put24(header + 1, size);
    put24(header + 4, tag.timestamp & 0xffffff);
    header[7] = char(tag.timestamp >> 24);
    header[8] = header[9] = header[10] = 0;
    // For a large tag the payload bypasses this buffer, so the trailer can sit right behind the
    // header.
    char *trailer = inOne ? small + 11 + size : small + 11;
    put32(trailer, 11 + size);
    bool ok;
    if (inOne) {
        if (size > 0)
            std::memcpy(small + 11, tag.data.constData(), size);
        ok = m_device->write(small, 15 + size) == qint64(15 + size);
    } else {
        // The first short write stops the rest, which can leave part of a tag behind;
        // openForAppend() cuts such a tail off.
        ok = m_device->write(header, 11) == 11 &&
             m_device->write(tag.data.constData(), size) == qint64(size) && m_device->write(trailer, 4) == 4;
    }
    if (!ok) {
        m_error = m_device->errorString();
        return false;
    }
    return true;
}

bool FlvWriter::openForAppend(QFile *file, quint32 *lastTimestamp, QString *error)
{
    *lastTimestamp = 0;
    if (!file->open(QIODevice::ReadWrite)) {
        *error = file->errorString();
        return false;
    }
    if (file->size() == 0) {
        FlvWriter w(file);
        // No tag exists yet to show which kinds will come, so both flags are set.
        if (!w.writeHeader(true, true)) {
            *error = w.errorString();
            return false;
        }
        return true;
    }
    FlvReader reader(file);
    if (!reader.readHeader()) {
        *error = reader.errorString();
        file->close();
        return false;
    }
    qint64 goodEnd = reader.position();
    quint32 last = 0;
    quint32 lastSize = 0;
    FlvTag tag;
    for (;;) {
        const qint64 start = reader.position();
        if (reader.readTag(&tag) != FlvReader::Result::Tag)
            break; // a damaged tail (a recording cut off mid-tag) is dropped
        last = std::max(last, tag.timestamp);
        // For a tag at 13 with 100 bytes this is 124, the end of the payload; it becomes 128 once
        // the trailer is known to be there. lastSize stays nonzero only if the trailer is missing
        // or partial.
        goodEnd = start + 11 + tag.data.size();
        lastSize = 11 + quint32(tag.data.size());
        if (reader.position() < goodEnd + 4)
            break; // the last tag lost its trailer
        goodEnd += 4;
        lastSize = 0;
    }
    // Resizing also removes a partial trailer, so the one written below starts right after the
    // payload.
    if (!file->resize(goodEnd) || !file->seek(goodEnd)) {
        *error = file->errorString();
        return false;
    }
    if (lastSize) {
        char trailer[4];
        put32(trailer, lastSize);
        file->write(trailer, 4);
    }
    *lastTimestamp = last;
    return true;
}

} // namespace rtmp
