// AMF3 decoder.
#include "AmfRoundTrip.h"
#include "rtmp/Amf3.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    checkAmfRoundTrip<rtmp::Amf3Reader, rtmp::Amf3Writer, true>(input);
    return 0;
}
