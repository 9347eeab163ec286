#include "rtmfp/Packet.h"
#include "rtmfp/Crypto.h"

#include <cstring>
#include <memory>
#include <optional>

namespace rtmfp {

namespace {

quint32 word(QByteArrayView d, qsizetype at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(d[at + i]);
    return v;
}

} // namespace

// The ones'-complement sum of the big-endian 16-bit words (RFC 1071). Summed eight bytes at a
// time in native order: the sum's bytes come out swapped on a little-endian machine, and are
// swapped back once at the end.
quint16 checksum(QByteArrayView d)
{
    const char *p = d.data();
    qsizetype n = d.size();
    quint64 sum = 0;
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        memcpy(&w, p, 8);
        sum += (w & 0xffffffffu) + (w >> 32); // no overflow below 2^31 words
    }
    for (; n >= 2; p += 2, n -= 2) {
        quint16 w;
        memcpy(&w, p, 2);
        sum += w;
    }
    if (n) {
        // The odd last byte is the high byte of a big-endian word.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        sum += quint8(*p);
#else
        sum += quint32(quint8(*p)) << 8;
#endif
    }
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    quint16 folded = quint16(sum);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    folded = quint16((folded >> 8) | (folded << 8));
#endif
    return quint16(~folded);
}

QByteArray defaultKey() { return QByteArrayLiteral("Adobe Systems 02"); }

std::optional<quint32> datagramSessionId(QByteArrayView d)
{
    if (d.size() < 4 + 16 || d.size() > kMaxDatagram || (d.size() - 4) % 16 != 0)
        return std::nullopt;
    return word(d, 0) ^ word(d, 4) ^ word(d, 8);
}

namespace {
thread_local std::optional<PacketCipher> t_defaultCipher;
}

PacketCipher &defaultCipher()
{
    if (!t_defaultCipher)
        t_defaultCipher.emplace(defaultKey());
    return *t_defaultCipher;
}

void releaseDefaultCipher()
{
    t_defaultCipher.reset();
}

QByteArray sealDatagram(QByteArrayView key, quint32 sessionId, QByteArrayView packet)
{
    PacketCipher cipher(key);
    return sealDatagram(cipher, sessionId, packet);
}

std::optional<QByteArray> openDatagram(QByteArrayView key, QByteArrayView d)
{
    PacketCipher cipher(key);
    return openDatagram(cipher, d);
}

QByteArray sealDatagram(PacketCipher &cipher, quint32 sessionId, QByteArrayView packet)
{
    // The checksum, the packet and its padding, encrypted in place behind the session id.
    const qsizetype plainSize = (2 + packet.size() + 15) / 16 * 16;
    QByteArray out(4 + plainSize, char(0xff));
    char *plain = out.data() + 4;
    memcpy(plain + 2, packet.data(), size_t(packet.size()));
    const quint16 sum = checksum(QByteArrayView(plain + 2, plainSize - 2));
    plain[0] = char(sum >> 8);
    plain[1] = char(sum);
    if (!cipher.encrypt(plain, plainSize, plain))
        return {};
    const quint32 id = sessionId ^ word(out, 4) ^ word(out, 8);
    out[0] = char(id >> 24);
    out[1] = char(id >> 16);
    out[2] = char(id >> 8);
    out[3] = char(id);
    return out;
}

std::optional<QByteArray> openDatagram(PacketCipher &cipher, QByteArrayView d)
{
    if (!datagramSessionId(d))
        return std::nullopt;
    QByteArray plain(d.size() - 4, Qt::Uninitialized);
    if (!cipher.decrypt(d.data() + 4, plain.size(), plain.data()))
        return std::nullopt;
    const quint16 sum = quint16((quint8(plain[0]) << 8) | quint8(plain[1]));
    if (checksum(QByteArrayView(plain).sliced(2)) != sum)
        return std::nullopt;
    plain.remove(0, 2);
    return plain;
}

QByteArray writePacket(const Packet &p)
{
    QByteArray out;
    quint8 flags = quint8(p.mode);
    if (p.timeCritical)
        flags |= 0x80;
    if (p.timeCriticalReverse)
        flags |= 0x40;
    if (p.timestamp)
        flags |= 0x08;
    if (p.timestampEcho)
        flags |= 0x04;
    putU8(out, flags);
    if (p.timestamp)
        putU16(out, *p.timestamp);
    if (p.timestampEcho)
        putU16(out, *p.timestampEcho);
    for (const Chunk &c : p.chunks) {
        putU8(out, c.type);
        putU16(out, quint16(c.payload.size()));
        out.append(c.payload);
    }
    return out;
}

std::optional<Packet> parsePacket(QByteArrayView bytes)
{
    Reader r(bytes);
    quint8 flags;
    if (!r.u8(flags))
        return std::nullopt;
    Packet p;
    p.mode = Mode(flags & 0x03);
    if ((flags & 0x03) == 0)
        return std::nullopt;
    p.timeCritical = flags & 0x80;
    p.timeCriticalReverse = flags & 0x40;
    quint16 v;
    if (flags & 0x08) {
        if (!r.u16(v))
            return std::nullopt;
        p.timestamp = v;
    }
    if (flags & 0x04) {
        if (!r.u16(v))
            return std::nullopt;
        p.timestampEcho = v;
    }
    while (!r.atEnd()) {
        Chunk c;
        if (!r.u8(c.type))
            return std::nullopt;
        if (c.type == ChunkType::Padding)
            break; // the rest is padding
        quint16 len;
        if (!r.u16(len) || !r.bytes(len, c.payload))
            return std::nullopt;
        p.chunks.append(c);
    }
    return p;
}

namespace {

QByteArray dataBody(const DataChunk &c, bool withHeader)
{
    QByteArray out;
    quint8 flags = quint8((quint8(c.fragment) & 0x03) << 4);
    if (!c.options.isEmpty())
        flags |= 0x80;
    if (c.abandon)
        flags |= 0x02;
    if (c.final)
        flags |= 0x01;
    putU8(out, flags);
    if (withHeader) {
        putVlu(out, c.flowId);
        putVlu(out, c.sequence);
        putVlu(out, c.fsnOffset);
    }
    if (!c.options.isEmpty()) {
        for (const Option &o : c.options)
            putOption(out, o.type, o.value);
        putVlu(out, 0);
    }
    out.append(c.data);
    return out;
}

std::optional<DataChunk> parseData(QByteArrayView payload, const DataChunk *previous)
{
    Reader r(payload);
    quint8 flags;
    if (!r.u8(flags))
        return std::nullopt;
    DataChunk c;
    c.fragment = DataChunk::Fragment((flags >> 4) & 0x03);
    c.abandon = flags & 0x02;
    c.final = flags & 0x01;
    if (previous) {
        c.flowId = previous->flowId;
        c.sequence = previous->sequence + 1;
        c.fsnOffset = previous->fsnOffset + 1;
    } else if (!r.vlu(c.flowId) || !r.vlu(c.sequence) || !r.vlu(c.fsnOffset)) {
        return std::nullopt;
    }
    if (c.fsnOffset > c.sequence)
        return std::nullopt;
    if ((flags & 0x80) && !readOptions(r, c.options, true))
        return std::nullopt;
    c.data = r.rest();
    return c;
}

} // namespace

QByteArray writeDataChunk(const DataChunk &c) { return dataBody(c, true); }
QByteArray writeNextDataChunk(const DataChunk &c) { return dataBody(c, false); }
std::optional<DataChunk> parseDataChunk(QByteArrayView payload) { return parseData(payload, nullptr); }
std::optional<DataChunk> parseNextDataChunk(QByteArrayView payload, const DataChunk &previous)
{
    return parseData(payload, &previous);
}

QByteArray writeAck(const AckChunk &a)
{
    QByteArray out;
    putVlu(out, a.flowId);
    putVlu(out, a.bufferBlocks);
    putVlu(out, a.cumulative);
    quint64 last = a.cumulative;
    for (const auto &[first, end] : a.received) {
        putVlu(out, first - last - 2);
        putVlu(out, end - first);
        last = end;
    }
    return out;
}

std::optional<AckChunk> parseAck(QByteArrayView payload)
{
    Reader r(payload);
    AckChunk a;
    if (!r.vlu(a.flowId) || !r.vlu(a.bufferBlocks) || !r.vlu(a.cumulative))
        return std::nullopt;
    quint64 last = a.cumulative;
    constexpr quint64 limit = quint64(1) << 62;
    while (!r.atEnd()) {
        quint64 holesMinusOne, receivedMinusOne;
        if (!r.vlu(holesMinusOne) || !r.vlu(receivedMinusOne))
            return std::nullopt;
        if (holesMinusOne >= limit || receivedMinusOne >= limit || last >= limit)
            return std::nullopt;
        const quint64 first = last + holesMinusOne + 2;
        const quint64 end = first + receivedMinusOne;
        if (end >= limit || a.received.size() >= 1024)
            return std::nullopt;
        a.received.append({first, end});
        last = end;
    }
    return a;
}

QByteArray writeFlowException(const FlowException &e)
{
    QByteArray out;
    putVlu(out, e.flowId);
    putVlu(out, e.code);
    return out;
}

std::optional<FlowException> parseFlowException(QByteArrayView payload)
{
    Reader r(payload);
    FlowException e;
    if (!r.vlu(e.flowId) || !r.vlu(e.code) || !r.atEnd())
        return std::nullopt;
    return e;
}

} // namespace rtmfp
