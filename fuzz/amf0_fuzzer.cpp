// AMF0 decoder (and the AMF3 behind its switch), and command payloads.
#include "AmfRoundTrip.h"
#include "rtmp/Amf0.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    checkAmfRoundTrip<rtmp::Amf0Reader, rtmp::Amf0Writer, false>(input);
    (void)rtmp::decodeCommandPayload(input, true);
    return 0;
}
