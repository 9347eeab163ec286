// Feeds the tags of arbitrary FLV bytes to the tiles' decoder: every audio and video codec id,
// sequence headers in any order, truncated and oversized frames. Bytes that are no FLV file are
// read as one tag each of video and audio. The picture box, taken from the input's length, is
// empty for a quarter of the inputs and otherwise ranges from far below the picture to a few
// pixels off it, so the scaled, the near-size and the own-size conversions are all reached.
#include "features/media/codec/FlvMediaDecoder.h"
#include "rtmp/FlvReader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    FlvMediaDecoder decoder;
    decoder.onPicture = [](const QImage &picture, quint32) { (void)picture.pixel(0, 0); };
    decoder.onAudio = [](const QByteArray &pcm, quint32) { (void)pcm.size(); };
    if (size % 4 != 0)
        decoder.setPictureBox(QSize(1 + int(size % 331), 1 + int((size / 4) % 257)));
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    rtmp::FlvReader reader(&buf, rtmp::FlvLimits{1 << 20});
    if (!reader.readHeader()) {
        decoder.feed(rtmp::FlvTag{rtmp::FlvTag::Video, 0, bytes});
        decoder.feed(rtmp::FlvTag{rtmp::FlvTag::Audio, 0, bytes});
        return 0;
    }
    rtmp::FlvTag tag;
    int tags = 0;
    while (reader.readTag(&tag) == rtmp::FlvReader::Result::Tag && ++tags < 2000)
        decoder.feed(tag);
    return 0;
}
