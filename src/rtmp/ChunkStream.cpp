/*
 * Turns a received RTMP byte stream into messages and writes messages back out as chunks. Bytes
 * enter the reader through append(), or through receiveSpace() followed by commit(), and next() is
 * then called until it gives NeedMore or Error. m_pos and m_fill bound the unread bytes of m_buf.
 * The state kept per chunk stream supplies the fields a shortened header leaves out, on the
 * reading and on the writing side alike. Delivered media payloads may share the reader's blocks,
 * so the buffer code checks for sharing before it reuses a block's used bytes.
 */
#include "rtmp/ChunkStream.h"

#include <cstring>

namespace rtmp {

namespace {
// Whether someone besides the holder shares the block's storage (raw data counts as shared).
bool isShared(QByteArray &block)
{
    return block.data_ptr().isShared();
}

// Part of block as a QByteArray of its own that shares block's storage instead of copying it:
// it keeps the storage alive and copies itself before any change, like any shared copy.
QByteArray sharedView(QByteArray &block, const char *at, qsizetype size)
{
    // Copying the data pointer takes a reference on the block; start and size are then narrowed to
    // the part. The byte after a view is whatever follows in the block, so a view is not
    // null-terminated.
    QByteArray::DataPointer view = block.data_ptr();
    view.setBegin(const_cast<char *>(at));
    view.size = size;
    return QByteArray(std::move(view));
}
} // namespace

ChunkReader::ChunkReader(const ChunkLimits &limits) : m_limits(limits) {}

void ChunkReader::append(const QByteArray &data)
{
    // An adopted buffer may still be shared with the caller. It is taken as full (m_fill is its
    // size), so later bytes find no room behind it and are not written into the caller's data.
    if (m_pos >= m_fill && !data.isNull() && !data.isEmpty()) {
        // Nothing left over: take the buffer as it is, without a copy.
        QByteArray taken = data;
        if (!taken.data_ptr().d_ptr()) {
            append(data.constData(), data.size()); // raw data may go away: copy it
            return;
        }
        m_buf = std::move(taken);
        m_fill = m_buf.size();
        m_pos = 0;
        return;
    }
    append(data.constData(), data.size());
}

void ChunkReader::append(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    makeRoom(size, 0);
    // data_ptr().data() gives the storage without detaching. QByteArray::data() would copy the
    // whole block whenever a view shares it.
    std::memcpy(m_buf.data_ptr().data() + m_fill, data, size_t(size));
    m_fill += size;
}

// The room given may be larger than minRoom. The bytes count as received once commit() is told how
// many were written, and the pointer holds until the buffer is next given room or replaced.
char *ChunkReader::receiveSpace(qsizetype minRoom, qsizetype *room)
{
    makeRoom(qMax<qsizetype>(minRoom, 1), BlockSize);
    *room = m_buf.size() - m_fill;
    return m_buf.data_ptr().data() + m_fill;
}

void ChunkReader::commit(qsizetype size)
{
    // Clamped to the free room, so m_fill stays within the block; a negative size adds nothing.
    m_fill += qBound<qsizetype>(0, size, m_buf.size() - m_fill);
}

// Room for size more bytes after what is buffered. What views still share is never written:
// new bytes go past it, or into a new block (blockSize, or just large enough when 0).
void ChunkReader::makeRoom(qsizetype size, qsizetype blockSize)
{
    const qsizetype left = m_fill - m_pos;
    const bool shared = m_buf.isEmpty() || isShared(m_buf);
    // All bytes are consumed and no view looks at them, so the block is filled again from its
    // start.
    if (left == 0 && !shared && m_buf.size() >= size) {
        m_pos = m_fill = 0;
        return;
    }
    if (m_buf.size() - m_fill >= size)
        return;
    // Moving the rest to the front overwrites consumed bytes, which is allowed when no view shares
    // them. It waits until 65536 bytes, or half of what was filled, are consumed, so small steps
    // do not move the same rest again and again. With m_fill 1000 it starts at m_pos 500.
    if (!shared && m_buf.size() >= left + size && (m_pos >= 65536 || m_pos * 2 >= m_fill)) {
        std::memmove(m_buf.data_ptr().data(), m_buf.constData() + m_pos, size_t(left));
        m_fill = left;
        m_pos = 0;
        return;
    }
    qsizetype capacity = qMax(blockSize, left + size);
    // With 100 bytes left and 300 to add, the new block has 400 + 200 = 600 bytes.
    if (blockSize == 0)
        capacity += capacity / 2; // the usual growth for a buffer appended to
    QByteArray block(capacity, Qt::Uninitialized);
    std::memcpy(block.data(), m_buf.constData() + m_pos, size_t(left));
    // Views of the old block keep it alive; without them it is freed here.
    m_buf = std::move(block);
    m_fill = left;
    m_pos = 0;
}

// Space for one media message put together from its chunks, in the assembly block; *block
// shares that block for as long as the message is unfinished.
char *ChunkReader::assemblySpace(quint32 length, QByteArray *block)
{
    if (qsizetype(length) > BlockSize / 2)
        return nullptr; // a large message gets storage of its own
    // Unshared means that no unfinished message and no delivered view uses the block, so it can be
    // filled from the start again.
    if (!m_assembly.isEmpty() && !isShared(m_assembly))
        m_assemblyFill = 0;
    // A new block has room for the message, since length is at most half of BlockSize. The old one
    // lives on through whoever shares it.
    if (m_assembly.isEmpty() || m_assembly.size() - m_assemblyFill < qsizetype(length)) {
        m_assembly = QByteArray(BlockSize, Qt::Uninitialized);
        m_assemblyFill = 0;
    }
    char *at = m_assembly.data_ptr().data() + m_assemblyFill;
    m_assemblyFill += length;
    *block = m_assembly;
    return at;
}

bool ChunkReader::setChunkSize(quint32 size)
{
    // A refused size puts the reader in its failed state. An accepted one applies from the next
    // chunk parsed, also in the middle of a message.
    if (size == 0 || size > MaxChunkSize) {
        fail(QStringLiteral("invalid chunk size %1").arg(size));
        return false;
    }
    m_chunkSize = size;
    return true;
}

void ChunkReader::abortMessage(quint32 chunkStreamId)
{
    StreamState *st = stateFor(chunkStreamId, false);
    if (!st || st->received == 0)
        return;
    // The whole length was added to m_pending when the message started, so the whole length comes
    // off, however little arrived. The header fields stay, because later shortened headers build
    // on them.
    m_pending -= st->length;
    st->received = 0;
    st->payload = QByteArray();
    st->assembly = nullptr;
}

ChunkReader::StreamState *ChunkReader::stateFor(quint32 csid, bool create)
{
    // Low ids have a fixed slot, which is returned even when the stream was never seen. Callers
    // must look at hasHeader, as a non-null result does not mean a known stream.
    if (csid < m_low.size()) {
        StreamState &st = m_low[csid];
        if (!st.hasHeader && create)
            ++m_streamCount;
        return &st;
    }
    auto it = m_high.find(csid);
    if (it != m_high.end())
        return &it.value();
    if (!create)
        return nullptr;
    ++m_streamCount;
    return &m_high[csid];
}

ChunkReader::Status ChunkReader::fail(const QString &why)
{
    // The failure is permanent: next() returns Error from here on, and the first reason is kept.
    m_failed = true;
    if (m_error.isEmpty())
        m_error = why;
    return Status::Error;
}

ChunkReader::Status ChunkReader::next(RtmpMessage &out)
{
    if (m_failed)
        return Status::Error;
    // One chunk per pass. A chunk that does not finish its message leads to another pass.
    for (;;) {
        const qsizetype avail = m_fill - m_pos;
        if (avail <= 0)
            return Status::NeedMore;
        const char *p = m_buf.constData() + m_pos;
        const auto *u = reinterpret_cast<const uchar *>(p);

        // The top two bits choose the header form, the low six the chunk stream id. The values 0
        // and 1 announce one or two more id bytes, low byte first: bytes 1 and 1 after a 1 give 64
        // + 1 + 256 = 321.
        const int fmt = u[0] >> 6;
        quint32 csid = u[0] & 0x3F;
        qsizetype off = 1;
        if (csid == 0) {
            if (avail < 2)
                return Status::NeedMore;
            csid = 64 + u[1];
            off = 2;
        } else if (csid == 1) {
            if (avail < 3)
                return Status::NeedMore;
            csid = 64 + u[1] + (quint32(u[2]) << 8);
            off = 3;
        }

        static constexpr int headerSizes[4] = {11, 7, 3, 0};
        const int hsize = headerSizes[fmt];
        if (avail < off + hsize)
            return Status::NeedMore;

        // Looked up without creating, so an incomplete or refused chunk leaves no new stream
        // behind.
        StreamState *existing = stateFor(csid, false);
        const bool known = existing && existing->hasHeader;
        if (fmt != 0 && !known)
            return fail(QStringLiteral("chunk stream %1 continues without a first header").arg(csid));
        if (fmt != 3 && known && existing->received > 0)
            return fail(QStringLiteral("chunk stream %1 starts a new message inside another").arg(csid));
        if (!known && m_streamCount >= m_limits.maxChunkStreams)
            return fail(QStringLiteral("too many chunk streams"));

        // Parse into locals first: nothing is committed until the whole chunk is here.
        quint32 field = 0, length = 0, streamId = 0;
        quint8 type = 0;
        // A type 3 header has no timestamp field of its own, so the previous header tells whether
        // four extended bytes follow.
        bool extended = known ? existing->extended : false;
        if (fmt <= 2) {
            field = readUInt24BE(p + off);
            extended = field == 0xFFFFFF;
        }
        if (fmt <= 1) {
            length = readUInt24BE(p + off + 3);
            type = u[off + 6];
        }
        // The message stream id is little-endian, unlike the other header fields.
        if (fmt == 0)
            streamId = quint32(u[off + 7]) | (quint32(u[off + 8]) << 8) | (quint32(u[off + 9]) << 16) |
                       (quint32(u[off + 10]) << 24);
        off += hsize;
        if (extended) {
            if (avail < off + 4)
                return Status::NeedMore;
            // In a continuation chunk the repeated extended timestamp is skipped and not used.
            if (fmt <= 2 || existing->received == 0)
                field = readUInt32BE(p + off);
            off += 4;
        }

        const bool startsMessage = !known || existing->received == 0;
        const quint32 msgLength = fmt <= 1 ? length : existing->length;
        if (startsMessage && msgLength > m_limits.maxMessageSize)
            return fail(QStringLiteral("message of %1 bytes is over the limit").arg(msgLength));
        const quint32 already = startsMessage ? 0 : existing->received;
        // A message of 300 bytes at chunk size 128 comes in pieces of 128, 128 and 44.
        const quint32 piece = qMin(m_chunkSize, msgLength - already);
        // m_pos has not moved yet, so the next call parses this chunk again from its first byte.
        if (avail < off + qsizetype(piece))
            return Status::NeedMore;
        if (startsMessage && m_pending + msgLength > m_limits.maxPendingBytes)
            return fail(QStringLiteral("too many bytes in unfinished messages"));

        // Commit.
        StreamState *st = existing ? existing : stateFor(csid, true);
        if (startsMessage) {
            switch (fmt) {
            case 0:
                st->timestamp = field;
                // The absolute time is also kept as delta: a type 3 chunk that starts a new
                // message straight after a type 0 at 1000 gets 2000.
                st->delta = field;
                st->streamId = streamId;
                st->length = length;
                st->type = type;
                break;
            case 1:
                st->delta = field;
                st->timestamp += field;
                st->length = length;
                st->type = type;
                break;
            case 2:
                st->delta = field;
                st->timestamp += field;
                break;
            default:
                if (extended)
                    st->delta = field;
                st->timestamp += st->delta;
                break;
            }
            st->hasHeader = true;
            st->extended = extended;
            st->received = 0;
            m_pending += st->length;
            st->payload = QByteArray();
            st->assembly = nullptr;
            // Storage is needed just for messages of several chunks. Without a place in the
            // assembly block, payload gets its own reserved space.
            if (st->length > piece) {
                if (m_mediaViews && (st->type == MessageType::Audio || st->type == MessageType::Video))
                    st->assembly = assemblySpace(st->length, &st->payload);
                if (!st->assembly)
                    st->payload.reserve(st->length);
            }
        }
        m_pos += off + piece;
        // True for an empty message too. A continuation piece is shorter than the full length, so
        // it cannot match here.
        if (piece == st->length) {
            // Whole message in one chunk.
            if (m_mediaViews && (st->type == MessageType::Audio || st->type == MessageType::Video))
                out.payload = sharedView(m_buf, p + off, piece);
            else
                out.payload = QByteArray(p + off, piece);
        } else if (st->assembly) {
            std::memcpy(st->assembly + st->received, p + off, piece);
        } else {
            st->payload.append(p + off, piece);
        }
        st->received += piece;
        if (st->received < st->length)
            continue;

        // The view must be taken before payload is cleared below, since payload holds the assembly
        // block.
        if (piece != st->length)
            out.payload =
                st->assembly ? sharedView(st->payload, st->assembly, st->length) : std::move(st->payload);
        st->payload = QByteArray();
        st->assembly = nullptr;
        m_pending -= st->length;
        // Zero marks that no message is open; the header fields remain for the next one.
        st->received = 0;
        out.type = st->type;
        out.streamId = st->streamId;
        out.timestamp = st->timestamp;
        out.chunkStreamId = csid;
        return Status::Message;
    }
}

// --- writer ---

void ChunkWriter::setChunkSize(quint32 size)
{
    // Out-of-range sizes are clamped here, not refused as in the reader. A size of 0 would divide
    // by zero in write() and make its loop endless.
    m_chunkSize = qBound<quint32>(1, size, ChunkReader::MaxChunkSize);
}

ChunkWriter::LastHeader &ChunkWriter::headerFor(quint32 csid)
{
    if (csid < m_low.size())
        return m_low[csid];
    return m_high[csid];
}

quint32 ChunkWriter::defaultChunkStreamId(const RtmpMessage &m)
{
    // Audio and video have ids of their own, so write() compares a message with the last of its
    // own kind and can shorten more headers.
    if (m.isControl())
        return 2;
    switch (m.type) {
    case MessageType::Audio:
        return 4;
    case MessageType::Video:
        return 6;
    default:
        return m.streamId == 0 ? 3 : 5;
    }
}

static void appendBasicHeader(QByteArray &out, int fmt, quint32 csid)
{
    if (csid < 64) {
        out.append(char((fmt << 6) | csid));
    } else if (csid < 320) {
        out.append(char(fmt << 6));
        out.append(char(csid - 64));
    } else {
        // The inverse of the id parsing in next(): 319 is the last id of the two-byte form, and
        // 321 gives v = 257, written as 1 and 1.
        const quint32 v = csid - 64;
        out.append(char((fmt << 6) | 1));
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    }
}

bool ChunkWriter::write(const RtmpMessage &m, QByteArray &out)
{
    const quint32 csid = m.chunkStreamId ? m.chunkStreamId : defaultChunkStreamId(m);
    // Ids 0 and 1 are taken by the longer id forms. Refusal comes before the header state or out
    // is touched.
    if (csid < 2 || csid > MaxChunkStreamId || quint64(m.payload.size()) > MaxMessageSize)
        return false;
    const quint32 length = quint32(m.payload.size());
    LastHeader &last = headerFor(csid);

    int fmt = 0;
    quint32 field = m.timestamp;
    // A delta is unsigned, so a timestamp that goes back needs a full header, as does a change of
    // message stream.
    if (last.hasHeader && last.streamId == m.streamId && m.timestamp >= last.timestamp) {
        const quint32 delta = m.timestamp - last.timestamp;
        field = delta;
        // Messages of equal type and length at 0, 40 and 80 ms on a fresh stream get types 0, 2
        // and 3. Type 3 needs a previous delta, not a previous absolute time.
        if (last.length != length || last.type != m.type)
            fmt = 1;
        else if (last.lastWasDelta && delta == last.delta)
            fmt = 3;
        else
            fmt = 2;
        last.delta = delta;
        last.lastWasDelta = true;
    } else {
        last.delta = m.timestamp;
        last.lastWasDelta = false;
    }
    // Later headers are shortened against this state, so the bytes of each successful call must
    // reach the peer, in order.
    last.hasHeader = true;
    last.type = m.type;
    last.streamId = m.streamId;
    last.timestamp = m.timestamp;
    last.length = length;

    const bool extended = field >= 0xFFFFFF;
    // Rounded up: 300 bytes at 128 make 3 chunks. An empty message still takes one.
    const quint32 chunks = length == 0 ? 1 : (length + m_chunkSize - 1) / m_chunkSize;
    // 18 covers the longest first header: 3 id bytes, 11 header bytes and 4 extended ones.
    out.reserve(out.size() + length + 18 + qsizetype(chunks) * (3 + (extended ? 4 : 0)));

    appendBasicHeader(out, fmt, csid);
    if (fmt <= 2)
        appendUInt24BE(out, extended ? 0xFFFFFF : field);
    if (fmt <= 1) {
        appendUInt24BE(out, length);
        out.append(char(m.type));
    }
    if (fmt == 0) {
        const char sid[4] = {char(m.streamId), char(m.streamId >> 8), char(m.streamId >> 16),
                             char(m.streamId >> 24)};
        out.append(sid, 4);
    }
    if (extended)
        appendUInt32BE(out, field);

    const char *data = m.payload.constData();
    quint32 done = 0;
    for (;;) {
        const quint32 piece = qMin(m_chunkSize, length - done);
        out.append(data + done, piece);
        done += piece;
        if (done >= length)
            break;
        appendBasicHeader(out, 3, csid);
        // The extended field is repeated in every continuation chunk, where the reader expects it
        // and skips it.
        if (extended)
            appendUInt32BE(out, field);
    }
    return true;
}

} // namespace rtmp
