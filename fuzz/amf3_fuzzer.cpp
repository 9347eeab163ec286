// AMF3 decoder: hostile input must end in an error, and what decodes must encode to bytes that
// decode and encode again to the very same bytes.
#include "rtmp/Amf3.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    rtmp::Amf3Reader reader(input);
    const QList<rtmp::AmfValue> values = reader.readAll();
    if (reader.hasError()) {
        if (reader.errorString().isEmpty() || !values.isEmpty())
            std::abort();
        return 0;
    }
    for (const rtmp::AmfValue &v : values)
        (void)v.toDebugString();

    rtmp::Amf3Writer first;
    for (const rtmp::AmfValue &v : values)
        first.write(v);
    if (first.hasError())
        return 0;
    rtmp::Amf3Reader again(first.data());
    const QList<rtmp::AmfValue> back = again.readAll();
    if (again.hasError() || back.size() != values.size())
        std::abort();
    rtmp::Amf3Writer second;
    for (const rtmp::AmfValue &v : back)
        second.write(v);
    if (second.data() != first.data())
        std::abort();
    return 0;
}
