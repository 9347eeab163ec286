// The UDP transport's parsers under arbitrary bytes: the first byte picks whether the rest is
// a whole datagram (opened with the start-up key) or the packet inside one; every chunk is
// then read by each chunk parser, as a hostile sender could label it anything.
#include "rtmfp/Packet.h"
#include "rtmfp/Startup.h"

#include <cstddef>
#include <cstdint>

using namespace rtmfp;

static void readChunks(QByteArrayView bytes)
{
    const auto p = parsePacket(bytes);
    if (!p)
        return;
    std::optional<DataChunk> previous;
    for (const Chunk &c : p->chunks) {
        const auto d = parseDataChunk(c.payload);
        if (previous)
            (void)parseNextDataChunk(c.payload, *previous);
        previous = d;
        if (const auto a = parseAck(c.payload))
            (void)writeAck(*a);
        (void)parseIHello(c.payload);
        (void)parseRHello(c.payload);
        if (const auto k = parseIIKeying(c.payload))
            (void)parseKeyComponent(k->component);
        if (const auto r = parseRIKeying(c.payload))
            (void)parseKeyComponent(r->component);
        if (d)
            (void)writeDataChunk(*d);
        if (const auto e = parseFlowException(c.payload))
            if (parseFlowException(writeFlowException(*e))->code != e->code)
                __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > size_t(kMaxDatagram) + 1)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        if (datagramSessionId(rest))
            if (const auto plain = openDatagram(defaultKey(), rest))
                readChunks(*plain);
    } else {
        readChunks(rest);
    }
    return 0;
}
