// Feeds arbitrary bytes to the FLV reader: header, tags and the seek-point scan.
#include "rtmp/FlvReader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer buf;
    buf.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    buf.open(QIODevice::ReadOnly);
    rtmp::FlvReader reader(&buf, rtmp::FlvLimits{1 << 20});
    if (!reader.readHeader())
        return 0;
    QList<rtmp::FlvSeekPoint> points;
    quint32 last = 0;
    reader.scan(&points, &last);
    rtmp::flvSeekOffset(points, last / 2);
    rtmp::FlvTag tag;
    while (reader.readTag(&tag) == rtmp::FlvReader::Result::Tag) {
        (void)tag.isSequenceHeader();
    }
    return 0;
}
