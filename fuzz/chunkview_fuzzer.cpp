// Chunk-stream reader under arbitrary bytes, read the way the client reads a socket: straight into
// the reader's own space, media handed out as views of its blocks. The first byte picks the read
// sizes. Recent messages are kept, as a player queue keeps them, and must not change while the
// reads that follow reuse and refill the blocks behind them.
#include "ChunkFuzz.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
struct Kept
{
    QByteArray payload; // the view, or the payload of its own
    QByteArray copy;    // its bytes when it came out
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = size_t(data[0] % 64) + 1;
    const qsizetype minRoom = qsizetype(data[0] >> 6) * 4096 + 1;
    const rtmp::ChunkLimits limits = chunkFuzzLimits();
    rtmp::ChunkReader reader(limits);
    reader.setMediaViews(true);
    rtmp::RtmpMessage m;
    std::array<Kept, 8> kept;
    size_t keptAt = 0;
    quint64 total = 0;
    auto check = [](const Kept &k) {
        if (k.payload != k.copy)
            __builtin_trap();
    };
    for (size_t pos = 1; pos < size;) {
        qsizetype room = 0;
        char *into = reader.receiveSpace(minRoom, &room);
        if (!into || room < minRoom)
            __builtin_trap();
        const size_t n = std::min({step, size - pos, size_t(room)});
        std::memcpy(into, data + pos, n);
        reader.commit(qsizetype(n));
        pos += n;
        for (;;) {
            const auto st = reader.next(m);
            if (st != rtmp::ChunkReader::Status::Message)
                break;
            total += quint64(m.payload.size());
            applyChunkControl(reader, m);
            Kept &slot = kept[keptAt++ % kept.size()];
            check(slot);
            slot.copy = QByteArray(m.payload.constData(), m.payload.size());
            slot.payload = std::move(m.payload);
        }
        if (reader.hasError())
            break;
    }
    for (const Kept &k : kept)
        check(k);
    if (total > size * 64 + (quint64(limits.maxMessageSize) * 4))
        __builtin_trap();
    return 0;
}
