// A flow's metadata and its messages under arbitrary bytes, as a hostile peer could open a flow
// with anything: the first byte splits the rest into metadata and one message. What reads back
// must write out to the same bytes, so a reader that takes more or less than the writer puts is
// caught here.
#include "rtmp/RtmfpLink.h"
#include "rtmp/RtmpMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype split = qMin<qsizetype>(data[0], rest.size());
    const QByteArray metadata = rest.left(split);
    const QByteArray message = rest.mid(split);

    quint32 stream = 0;
    if (rtmp::RtmfpLink::streamOfMetadata(metadata, &stream)) {
        if (stream > 0xffffff)
            std::abort();
        quint32 again = 0;
        if (!rtmp::RtmfpLink::streamOfMetadata(rtmp::RtmfpLink::flowMetadata(stream), &again) ||
            again != stream)
            std::abort();
    }
    rtmp::RtmpMessage m;
    if (rtmp::RtmfpLink::decodeMessage(message, stream, &m)) {
        if (m.streamId != stream || rtmp::RtmfpLink::encodeMessage(m) != message)
            std::abort();
    } else if (message.size() >= 5) {
        std::abort(); // a whole header is always a message
    }
    return 0;
}
