// Chunk-stream reader under arbitrary bytes. The first byte picks how the rest is split into
// reads, so partial chunks at every position are covered; chunk-size changes and aborts are
// applied the way the session applies them.
#include "ChunkFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = size_t(data[0] % 64) + 1;
    const rtmp::ChunkLimits limits = chunkFuzzLimits();
    rtmp::ChunkReader reader(limits);
    rtmp::RtmpMessage m;
    quint64 total = 0;
    for (size_t pos = 1; pos < size; pos += step) {
        const size_t n = pos + step <= size ? step : size - pos;
        reader.append(reinterpret_cast<const char *>(data + pos), qsizetype(n));
        for (;;) {
            const auto st = reader.next(m);
            if (st != rtmp::ChunkReader::Status::Message)
                break;
            total += quint64(m.payload.size());
            applyChunkControl(reader, m);
        }
        if (reader.hasError())
            break;
    }
    // Whatever came out was bounded by what went in.
    if (total > size * 64 + (quint64(limits.maxMessageSize) * 4))
        __builtin_trap();
    return 0;
}
