// AMF0 decoder (and the AMF3 behind its switch), and command payloads.
#include "AmfRoundTrip.h"
#include "rtmp/Amf0.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    checkAmfRoundTrip<rtmp::Amf0Reader, rtmp::Amf0Writer, false>(input);
    // Read whole or value by value, the same bytes give the same values and the same error.
    {
        rtmp::Amf0Reader all(input);
        const QList<rtmp::AmfValue> whole = all.readAll();
        rtmp::Amf0Reader one(input);
        QList<rtmp::AmfValue> single;
        while (!one.atEnd() && !one.hasError())
            single.append(one.read());
        if (all.errorString() != one.errorString() || (!all.hasError() && whole != single))
            std::abort();
    }
    (void)rtmp::decodeCommandPayload(input, true);
    return 0;
}
