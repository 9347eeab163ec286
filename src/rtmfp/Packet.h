#pragma once
// Datagrams: the scrambled session id, AES-128-CBC with a checksum and padding, and the
// packet's header and chunks inside. Every parser is strict: a short field or a length that
// runs past its container refuses the whole unit.
#include "rtmfp/Wire.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace rtmfp {

class PacketCipher;

constexpr qsizetype kMaxDatagram = 8192;
constexpr qsizetype kKeySize = 16;

enum class Mode : quint8 { Initiator = 1, Responder = 2, Startup = 3 };

namespace ChunkType {
constexpr quint8 Ping = 0x01, SessionClose = 0x0c, UserData = 0x10, NextUserData = 0x11,
                 IHello = 0x30, IIKeying = 0x38, PingReply = 0x41, CloseAck = 0x4c,
                 AckRanges = 0x51, FlowException = 0x5e, RHello = 0x70, RIKeying = 0x78,
                 Padding = 0xff;
}

struct Chunk
{
    quint8 type = 0;
    QByteArray payload;
};

struct Packet
{
    Mode mode = Mode::Startup;
    bool timeCritical = false;        // TC: the packet carries time-critical data
    bool timeCriticalReverse = false; // TCR: the sender receives time-critical data from elsewhere
    std::optional<quint16> timestamp;
    std::optional<quint16> timestampEcho;
    QList<Chunk> chunks;
};

// The 16-bit ones'-complement checksum a datagram's plain text starts with.
quint16 checksum(QByteArrayView bytes);

// The key every start-up packet is sealed with.
QByteArray defaultKey();

// The session id a datagram is addressed to, or nothing when it cannot be a packet at all.
std::optional<quint32> datagramSessionId(QByteArrayView datagram);
// Checksum, 0xff padding to the cipher block, encryption, the scrambled id in front.
QByteArray sealDatagram(QByteArrayView key, quint32 sessionId, QByteArrayView packet);
// Decrypts and checks the checksum; returns the packet bytes (padding included).
std::optional<QByteArray> openDatagram(QByteArrayView key, QByteArrayView datagram);
// The same with a session's cipher, set up once.
QByteArray sealDatagram(PacketCipher &cipher, quint32 sessionId, QByteArrayView packet);
std::optional<QByteArray> openDatagram(PacketCipher &cipher, QByteArrayView datagram);
// The start-up key's cipher, one per thread.
PacketCipher &defaultCipher();
// Frees this thread's start-up cipher now; the next defaultCipher() makes it again.
void releaseDefaultCipher();

QByteArray writePacket(const Packet &p);
std::optional<Packet> parsePacket(QByteArrayView bytes);
// The room a packet has for its chunks after the header and the worst padding.
constexpr qsizetype kMaxChunkRoom = 1200;

// One data fragment of a flow.
struct DataChunk
{
    enum Fragment : quint8 { Whole = 0, Begin = 1, End = 2, Middle = 3 };
    Fragment fragment = Whole;
    bool final = false;
    bool abandon = false;
    quint64 flowId = 0;
    quint64 sequence = 0;
    quint64 fsnOffset = 0;
    QList<Option> options; // the first fragments of a flow carry its metadata
    QByteArray data;
};

QByteArray writeDataChunk(const DataChunk &c);
// A next-data chunk continues `previous`: same flow, the next sequence number.
QByteArray writeNextDataChunk(const DataChunk &c);
std::optional<DataChunk> parseDataChunk(QByteArrayView payload);
std::optional<DataChunk> parseNextDataChunk(QByteArrayView payload, const DataChunk &previous);

struct AckChunk
{
    quint64 flowId = 0;
    quint64 bufferBlocks = 0; // room at the receiver, in 1024-byte blocks
    quint64 cumulative = 0;
    QList<QPair<quint64, quint64>> received; // [first, last] above the cumulative point
};

QByteArray writeAck(const AckChunk &a);
std::optional<AckChunk> parseAck(QByteArrayView payload);

// A receiver's refusal of a flow: the flow's id and why (the code is the application's).
struct FlowException
{
    quint64 flowId = 0;
    quint64 code = 0;
};

QByteArray writeFlowException(const FlowException &e);
std::optional<FlowException> parseFlowException(QByteArrayView payload);

} // namespace rtmfp
