#include "rtmfp/Session.h"
#include "rtmfp/Crypto.h"
#include "rtmfp/Endpoint.h"

namespace rtmfp {

namespace {
constexpr quint64 kMetadataOption = 0x00;
constexpr quint64 kReturnAssociationOption = 0x0a;
} // namespace

Session::Session(Endpoint *endpoint, bool initiator, const SessionConfig &config)
    : QObject(endpoint), m_endpoint(endpoint), m_initiator(initiator), m_config(config)
{
}

Session::~Session() = default;

bool Session::settleKeys()
{
    if (m_receiveCipher)
        return true;
    if (!m_pendingKeys.valid())
        return false;
    const std::optional<SessionKeys> keys = m_pendingKeys.get();
    if (!keys)
        return false;
    setKeys(*keys);
    return true;
}

void Session::setKeys(const SessionKeys &keys)
{
    m_sendCipher = std::make_unique<PacketCipher>(keys.encrypt);
    m_receiveCipher = std::make_unique<PacketCipher>(keys.decrypt);
}

quint64 Session::openFlow(const QByteArray &metadata, quint64 returnFor)
{
    const quint64 id = m_nextFlowId++;
    m_sendFlows[id].metadata = metadata;
    m_sendFlows[id].returnFor = returnFor;
    m_sendFlows[id].retransmitMs = m_config.minRetransmitMs;
    return id;
}

bool Session::send(quint64 flowId, const QByteArray &message)
{
    auto it = m_sendFlows.find(flowId);
    if (it == m_sendFlows.end() || m_state == State::Closing || m_state == State::Closed)
        return false;
    SendFlow &f = it->second;
    const qsizetype size = m_config.fragmentSize;
    const qsizetype count = qMax<qsizetype>(1, (message.size() + size - 1) / size);
    for (qsizetype i = 0; i < count; ++i) {
        Fragment frag;
        frag.data = message.mid(i * size, size);
        frag.kind = count == 1 ? DataChunk::Whole : i == 0 ? DataChunk::Begin
                  : i == count - 1 ? DataChunk::End : DataChunk::Middle;
        f.unacked.emplace(f.nextSequence++, std::move(frag));
    }
    if (m_state == State::Open)
        flush(m_endpoint->now());
    return true;
}

quint64 Session::associatedFlow(quint64 receiveFlowId) const
{
    const auto it = m_receiveFlows.find(receiveFlowId);
    return it == m_receiveFlows.end() ? 0 : it->second.associatedWith;
}

qsizetype Session::unacknowledgedBytes() const
{
    qsizetype n = 0;
    for (const auto &[id, f] : m_sendFlows)
        for (const auto &[seq, frag] : f.unacked)
            n += frag.data.size();
    return n;
}

void Session::close()
{
    if (m_state == State::Closed || m_state == State::Closing)
        return;
    if (m_state != State::Open) {
        finish(End::Closed);
        return;
    }
    m_state = State::Closing;
    m_closeStarted = m_lastCloseSent = m_endpoint->now();
    sendChunks({Chunk{ChunkType::SessionClose, {}}});
}

void Session::finish(End how)
{
    if (m_state == State::Closed)
        return;
    const bool wasOpen = m_state == State::Open || m_state == State::Closing;
    m_state = State::Closed;
    m_lingerUntil = m_endpoint->now() + m_config.closeTimeoutMs;
    m_sendFlows.clear();
    m_receiveFlows.clear();
    if (wasOpen || m_initiator)
        Q_EMIT ended(how);
}

void Session::becomeOpen(qint64 now)
{
    m_state = State::Open;
    m_lastHeard = now;
    m_startupDatagram.clear();
    m_dh.reset();
    Q_EMIT opened();
    if (m_state == State::Open)
        flush(now);
}

void Session::sendChunks(const QList<Chunk> &chunks)
{
    Packet p;
    p.mode = m_initiator ? Mode::Initiator : Mode::Responder;
    p.timestamp = quint16(m_endpoint->now() / 4);
    p.chunks = chunks;
    m_endpoint->sendDatagram(sealDatagram(*m_sendCipher, m_remoteId, writePacket(p)), m_peerAddress, m_peerPort);
}

void Session::flush(qint64 now)
{
    QList<Chunk> chunks;
    qsizetype room = kMaxChunkRoom;
    const DataChunk *previous = nullptr;
    DataChunk last;
    auto emitPacket = [&] {
        if (!chunks.isEmpty())
            sendChunks(chunks);
        chunks.clear();
        room = kMaxChunkRoom;
        previous = nullptr;
    };
    bool sentData = false;
    for (auto &[id, f] : m_sendFlows) {
        qsizetype inFlight = 0;
        for (const auto &[seq, frag] : f.unacked)
            if (frag.inFlight)
                inFlight += frag.data.size();
        for (auto &[seq, frag] : f.unacked) {
            if (frag.inFlight)
                continue;
            if (inFlight > 0 && inFlight + frag.data.size() > f.peerWindow)
                break;
            DataChunk c;
            c.flowId = id;
            c.sequence = seq;
            c.fsnOffset = seq - (f.unacked.begin()->first - 1);
            c.fragment = frag.kind;
            c.data = frag.data;
            if (!f.metadataAcked) {
                c.options.append(Option{kMetadataOption, f.metadata});
                if (f.returnFor) {
                    QByteArray v;
                    putVlu(v, f.returnFor);
                    c.options.append(Option{kReturnAssociationOption, v});
                }
            }
            const bool next = previous && previous->flowId == id && previous->sequence + 1 == seq
                              && previous->fsnOffset + 1 == c.fsnOffset;
            QByteArray body = next ? writeNextDataChunk(c) : writeDataChunk(c);
            if (body.size() + 3 > room) {
                emitPacket();
                body = writeDataChunk(c);
            }
            chunks.append(Chunk{previous && body.size() && next && !chunks.isEmpty() ? ChunkType::NextUserData
                                                                                     : ChunkType::UserData, body});
            room -= body.size() + 3;
            last = c;
            previous = &last;
            frag.inFlight = true;
            inFlight += frag.data.size();
            sentData = true;
        }
        previous = nullptr;
    }
    emitPacket();
    Q_UNUSED(sentData);
    for (auto &[id, f] : m_sendFlows) {
        bool any = false;
        for (const auto &[seq, frag] : f.unacked)
            if (frag.inFlight) {
                any = true;
                break;
            }
        if (!any)
            f.retransmitAt = 0;
        else if (f.retransmitAt == 0)
            f.retransmitAt = now + f.retransmitMs;
    }
}

void Session::receive(const Packet &packet, qint64 now)
{
    m_lastHeard = now;
    m_heardOpen = true;
    if (m_state == State::HalfOpen)
        becomeOpen(now);
    QList<std::pair<quint64, QByteArray>> delivered;
    QList<Chunk> replies;
    std::optional<DataChunk> previous;
    for (const Chunk &c : packet.chunks) {
        if (m_state == State::Closed) {
            if (c.type == ChunkType::SessionClose)
                replies.append(Chunk{ChunkType::CloseAck, {}});
            continue;
        }
        switch (c.type) {
        case ChunkType::UserData:
        case ChunkType::NextUserData: {
            std::optional<DataChunk> d = c.type == ChunkType::UserData ? parseDataChunk(c.payload)
                                       : previous ? parseNextDataChunk(c.payload, *previous) : std::nullopt;
            previous = d;
            if (d)
                onData(*d, delivered);
            break;
        }
        case ChunkType::AckRanges:
            if (const auto a = parseAck(c.payload))
                onAck(*a, now);
            previous.reset();
            break;
        case ChunkType::Ping:
            replies.append(Chunk{ChunkType::PingReply, c.payload});
            previous.reset();
            break;
        case ChunkType::SessionClose:
            replies.append(Chunk{ChunkType::CloseAck, {}});
            previous.reset();
            break;
        default:
            previous.reset();
            break;
        }
    }
    for (auto &[id, f] : m_receiveFlows) {
        if (!f.needAck)
            continue;
        f.needAck = false;
        AckChunk a;
        a.flowId = id;
        a.cumulative = f.cumulative;
        a.bufferBlocks = quint64(qMax<qsizetype>(0, m_config.receiveWindow - f.buffered) / 1024);
        for (const auto &[seq, d] : f.pending) {
            if (!a.received.isEmpty() && a.received.last().second + 1 == seq)
                a.received.last().second = seq;
            else if (a.received.size() < 64)
                a.received.append({seq, seq});
        }
        replies.append(Chunk{ChunkType::AckRanges, writeAck(a)});
    }
    if (!replies.isEmpty())
        sendChunks(replies);
    bool closedByPeer = false;
    for (const Chunk &c : packet.chunks) {
        if (c.type == ChunkType::CloseAck && m_state == State::Closing)
            finish(End::Closed);
        else if (c.type == ChunkType::SessionClose && m_state != State::Closed)
            closedByPeer = true;
    }
    for (const auto &[id, message] : delivered) {
        auto it = m_receiveFlows.find(id);
        if (it == m_receiveFlows.end())
            break;
        Q_EMIT messageReceived(id, it->second.metadata, message);
    }
    if (closedByPeer)
        finish(End::ClosedByPeer);
}

void Session::onData(const DataChunk &c, QList<std::pair<quint64, QByteArray>> &delivered)
{
    auto it = m_receiveFlows.find(c.flowId);
    if (it == m_receiveFlows.end()) {
        // A flow begins with a chunk that names it; anything else for an unknown flow is noise.
        const Option *meta = findOption(c.options, kMetadataOption);
        if (!meta || m_receiveFlows.size() >= 256)
            return;
        it = m_receiveFlows.emplace(c.flowId, ReceiveFlow{}).first;
        it->second.metadata = meta->value;
        if (const Option *assoc = findOption(c.options, kReturnAssociationOption)) {
            Reader r(assoc->value);
            quint64 v = 0;
            if (r.vlu(v))
                it->second.associatedWith = v;
        }
    }
    ReceiveFlow &f = it->second;
    f.needAck = true;
    const quint64 windowFragments = quint64(m_config.receiveWindow / 64) + 16;
    if (c.sequence <= f.cumulative || f.pending.count(c.sequence) || c.sequence > f.cumulative + windowFragments)
        return;
    if (c.sequence != f.cumulative + 1 && f.buffered + c.data.size() > m_config.receiveWindow)
        return;
    f.buffered += c.data.size();
    f.pending.emplace(c.sequence, c);
    while (!f.pending.empty() && f.pending.begin()->first == f.cumulative + 1) {
        DataChunk d = std::move(f.pending.begin()->second);
        f.pending.erase(f.pending.begin());
        f.buffered -= d.data.size();
        f.cumulative = d.sequence;
        switch (d.fragment) {
        case DataChunk::Whole:
            f.inMessage = false;
            f.partial.clear();
            delivered.append({c.flowId, d.data});
            break;
        case DataChunk::Begin:
            f.inMessage = true;
            f.partial = d.data;
            break;
        case DataChunk::Middle:
        case DataChunk::End:
            if (!f.inMessage)
                break; // the start went missing for good: skip to the next whole message
            if (f.partial.size() + d.data.size() > m_config.maxMessage) {
                f.inMessage = false;
                f.partial.clear();
                break;
            }
            f.partial.append(d.data);
            if (d.fragment == DataChunk::End) {
                delivered.append({c.flowId, f.partial});
                f.partial.clear();
                f.inMessage = false;
            }
            break;
        }
    }
}

void Session::onAck(const AckChunk &a, qint64 now)
{
    auto it = m_sendFlows.find(a.flowId);
    if (it == m_sendFlows.end())
        return;
    SendFlow &f = it->second;
    f.metadataAcked = true;
    f.peerWindow = qsizetype(qMin<quint64>(a.bufferBlocks, 1 << 20)) * 1024;
    bool progress = false;
    while (!f.unacked.empty() && f.unacked.begin()->first <= a.cumulative) {
        f.unacked.erase(f.unacked.begin());
        progress = true;
    }
    quint64 highest = a.cumulative;
    for (const auto &[first, last] : a.received) {
        for (auto fr = f.unacked.lower_bound(first); fr != f.unacked.end() && fr->first <= last;) {
            fr = f.unacked.erase(fr);
            progress = true;
        }
        highest = qMax(highest, last);
    }
    // Holes the peer keeps reporting below what it has are taken as lost, before the timer.
    for (auto &[seq, frag] : f.unacked) {
        if (seq >= highest)
            break;
        if (frag.inFlight && ++frag.reportedMissing >= 3) {
            frag.inFlight = false;
            frag.reportedMissing = 0;
        }
    }
    if (progress) {
        f.retransmitMs = m_config.minRetransmitMs;
        f.retransmitAt = 0;
    }
    if (m_state == State::Open)
        flush(now);
}

void Session::tick(qint64 now)
{
    if (m_state == State::Open || m_state == State::Closing) {
        if (now - m_lastHeard > m_config.idleTimeoutMs) {
            finish(End::TimedOut);
            return;
        }
    }
    if (m_state == State::Closing) {
        if (now - m_closeStarted > m_config.closeTimeoutMs)
            finish(End::Closed);
        else if (now - m_lastCloseSent > 300) {
            m_lastCloseSent = now;
            sendChunks({Chunk{ChunkType::SessionClose, {}}});
        }
        return;
    }
    if (m_state != State::Open)
        return;
    if (now - m_lastHeard > m_config.keepaliveMs && now - m_lastPing > m_config.keepaliveMs) {
        m_lastPing = now;
        sendChunks({Chunk{ChunkType::Ping, randomBytes(4)}});
    }
    // Until the responder is heard under the session keys, the confirmation is repeated.
    if (m_initiator && !m_heardOpen && now - m_lastPing > m_config.minRetransmitMs * 2) {
        m_lastPing = now;
        sendChunks({Chunk{ChunkType::Ping, randomBytes(4)}});
    }
    bool due = false;
    for (auto &[id, f] : m_sendFlows) {
        if (!f.retransmitAt || now < f.retransmitAt)
            continue;
        for (auto &[seq, frag] : f.unacked)
            frag.inFlight = false;
        f.retransmitMs = qMin(f.retransmitMs * 2, m_config.maxRetransmitMs);
        f.retransmitAt = 0;
        due = true;
    }
    if (due)
        flush(now);
}

} // namespace rtmfp
