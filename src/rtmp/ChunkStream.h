#pragma once

#include "rtmp/RtmpMessage.h"

#include <QHash>
#include <QString>

#include <array>

namespace rtmp {

// Bounds that keep a hostile peer from making us allocate without end.
struct ChunkLimits
{
    quint32 maxMessageSize = 16 * 1024 * 1024;
    // Sum of the declared lengths of all messages being assembled at once.
    quint64 maxPendingBytes = 64 * 1024 * 1024;
    int maxChunkStreams = 1024;
};

// Turns the chunked byte stream back into messages. Bytes are appended as they arrive;
// next() hands out one complete message at a time so the caller can apply a chunk-size
// change before the following chunks are parsed.
class ChunkReader
{
public:
    enum class Status
    {
        NeedMore,
        Message,
        Error
    };

    static constexpr quint32 DefaultChunkSize = 128;
    static constexpr quint32 MaxChunkSize = 0x7FFFFFFF;

    explicit ChunkReader(const ChunkLimits &limits = {});

    void append(const QByteArray &data);
    void append(const char *data, qsizetype size);
    Status next(RtmpMessage &out);

    // Reading straight into the reader's own block: space for at least minRoom bytes at its
    // end (*room says how much there is in all), then commit() what was written there.
    char *receiveSpace(qsizetype minRoom, qsizetype *room);
    void commit(qsizetype size);

    // Audio and video payloads as shared views of the reader's blocks instead of copies of
    // their own: no allocation and, for a message in one chunk, no copy. A view keeps its block
    // alive for as long as it lives; a block is reused once no view of it is left.
    void setMediaViews(bool on) { m_mediaViews = on; }

    // False (and the reader in error) for sizes outside 1..2^31-1.
    bool setChunkSize(quint32 size);
    quint32 chunkSize() const { return m_chunkSize; }
    void abortMessage(quint32 chunkStreamId);
    // Applies to messages that start after the call.
    void setLimits(const ChunkLimits &limits) { m_limits = limits; }

    bool hasError() const { return m_failed; }
    QString errorString() const { return m_error; }
    qsizetype bufferedBytes() const { return m_fill - m_pos; }

private:
    struct StreamState
    {
        bool hasHeader = false;
        bool extended = false;
        quint8 type = 0;
        quint32 streamId = 0;
        quint32 timestamp = 0;
        quint32 delta = 0;
        quint32 length = 0;
        quint32 received = 0;
        QByteArray payload;
        // Media being put together in the assembly block (payload then shares that block).
        char *assembly = nullptr;
    };

    static constexpr qsizetype BlockSize = 256 * 1024;

    StreamState *stateFor(quint32 csid, bool create);
    Status fail(const QString &why);
    void makeRoom(qsizetype size, qsizetype blockSize);
    char *assemblySpace(quint32 length, QByteArray *block);

    ChunkLimits m_limits;
    quint32 m_chunkSize = DefaultChunkSize;
    // m_buf holds m_fill bytes read so far (its size may be larger: room for more reads);
    // parsing has reached m_pos.
    QByteArray m_buf;
    qsizetype m_fill = 0;
    qsizetype m_pos = 0;
    QByteArray m_assembly;
    qsizetype m_assemblyFill = 0;
    bool m_mediaViews = false;
    quint64 m_pending = 0;
    std::array<StreamState, 64> m_low{};
    QHash<quint32, StreamState> m_high;
    int m_streamCount = 0;
    bool m_failed = false;
    QString m_error;
};

// Splits messages into chunks, compressing headers against the previous message on the
// same chunk stream.
class ChunkWriter
{
public:
    static constexpr quint32 DefaultChunkSize = 128;
    static constexpr quint32 MaxChunkStreamId = 65599;
    static constexpr quint32 MaxMessageSize = 0xFFFFFF;

    // The new size applies to messages written after this call.
    void setChunkSize(quint32 size);
    quint32 chunkSize() const { return m_chunkSize; }

    // Appends the chunks of the message to out. False when the message cannot be sent
    // (payload longer than the 24-bit length field or a bad chunk stream id).
    bool write(const RtmpMessage &message, QByteArray &out);

    static quint32 defaultChunkStreamId(const RtmpMessage &message);

private:
    struct LastHeader
    {
        bool hasHeader = false;
        bool lastWasDelta = false;
        quint8 type = 0;
        quint32 streamId = 0;
        quint32 timestamp = 0;
        quint32 delta = 0;
        quint32 length = 0;
    };

    LastHeader &headerFor(quint32 csid);

    quint32 m_chunkSize = DefaultChunkSize;
    std::array<LastHeader, 64> m_low{};
    QHash<quint32, LastHeader> m_high;
};

} // namespace rtmp
