// AMF0 decoder (and the AMF3 behind its switch): hostile input must end in an error, and what
// decodes must encode to bytes that decode and encode again to the very same bytes.
#include "rtmp/Amf0.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    rtmp::Amf0Reader reader(input);
    const QList<rtmp::AmfValue> values = reader.readAll();
    if (reader.hasError()) {
        if (reader.errorString().isEmpty() || !values.isEmpty())
            std::abort();
        return 0;
    }
    for (const rtmp::AmfValue &v : values)
        (void)v.toDebugString();

    rtmp::Amf0Writer first;
    for (const rtmp::AmfValue &v : values)
        first.write(v);
    if (first.hasError())
        return 0; // a name the input stretched past 64 KiB (e.g. invalid UTF-8 replaced)
    rtmp::Amf0Reader again(first.data());
    const QList<rtmp::AmfValue> back = again.readAll();
    if (again.hasError() || back.size() != values.size())
        std::abort();
    rtmp::Amf0Writer second;
    for (const rtmp::AmfValue &v : back)
        second.write(v);
    if (second.data() != first.data())
        std::abort();

    (void)rtmp::decodeCommandPayload(input, true);
    return 0;
}
