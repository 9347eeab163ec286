#include "rtmfp/Session.h"
#include "rtmfp/Crypto.h"
#include "rtmfp/Endpoint.h"

namespace rtmfp {

namespace {
constexpr quint64 kMetadataOption = 0x00;
constexpr quint64 kReturnAssociationOption = 0x0a;
constexpr qsizetype kSegment = 1200; // the congestion window's unit: about one packet's data
constexpr qsizetype kMinWindow = 4 * kSegment; // after a time-out, as TCP's initial window
// RFC 7016: a fragment is lost once three packets acknowledged fragments sent after it.
constexpr int kNaksForLoss = 3;
// The shortest wait for a fragment sent before one acknowledged: two ticks of the timestamp
// clock, the finest round trip the echo can tell.
constexpr qint64 kMinReorderMs = 8;
// An echo is the peer's timestamp and how long we held it; past this it means nothing.
constexpr qint64 kMaxEchoHoldMs = 128000;
// RFC 7016: time-critical traffic is current while its last packet marked so (TC, or TCR from
// the peer) is at most this old.
constexpr qint64 kTimeCriticalMs = 800;
} // namespace

Session::Session(Endpoint *endpoint, bool initiator, const SessionConfig &config)
    : QObject(endpoint), m_endpoint(endpoint), m_initiator(initiator), m_config(config),
      m_cwnd(qMax(config.initialWindow, 2 * kSegment)), m_ssthresh(config.receiveWindow * 4),
      m_rto(config.minRetransmitMs)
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
    m_sendFlows[id].retransmitMs = m_rto;
    return id;
}

bool Session::send(quint64 flowId, const QByteArray &message, int lifetimeMs, bool timeCritical)
{
    auto it = m_sendFlows.find(flowId);
    if (it == m_sendFlows.end() || it->second.closing || m_state == State::Closing || m_state == State::Closed)
        return false;
    SendFlow &f = it->second;
    const qint64 expiresAt = lifetimeMs > 0 ? m_endpoint->now() + lifetimeMs : 0;
    const qsizetype size = m_config.fragmentSize;
    const qsizetype count = qMax<qsizetype>(1, (message.size() + size - 1) / size);
    for (qsizetype i = 0; i < count; ++i) {
        Fragment frag;
        frag.data = message.mid(i * size, size);
        frag.kind = count == 1 ? DataChunk::Whole : i == 0 ? DataChunk::Begin
                  : i == count - 1 ? DataChunk::End : DataChunk::Middle;
        frag.expiresAt = expiresAt;
        frag.timeCritical = timeCritical;
        f.unacked.emplace(f.nextSequence++, std::move(frag));
    }
    if (m_state == State::Open)
        flush(m_endpoint->now());
    else
        m_endpoint->wakeTick();
    if (expiresAt)
        m_endpoint->tickBy(expiresAt);
    return true;
}

void Session::rejectFlow(quint64 receiveFlowId, quint64 code)
{
    auto it = m_receiveFlows.find(receiveFlowId);
    if (it == m_receiveFlows.end() || it->second.rejected)
        return;
    ReceiveFlow &f = it->second;
    f.rejected = true;
    f.exceptionCode = code;
    f.pending.clear();
    f.buffered = 0;
    f.partial.clear();
    f.inMessage = false;
    if (m_state == State::Open)
        sendChunks({Chunk{ChunkType::FlowException, writeFlowException({receiveFlowId, code})}});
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

qsizetype Session::bytesInFlight() const
{
    qsizetype n = 0;
    for (const auto &[id, f] : m_sendFlows)
        for (const auto &[seq, frag] : f.unacked)
            if (frag.inFlight)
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
    m_closeStarted = m_endpoint->now();
    sendCloseRequest(m_closeStarted);
}

void Session::sendCloseRequest(qint64 now)
{
    m_lastCloseSent = now;
    sendChunks({Chunk{ChunkType::SessionClose, {}}});
    m_endpoint->tickBy(qMin(now + m_config.closeRepeatMs, m_closeStarted + m_config.closeTimeoutMs));
}

void Session::finish(End how)
{
    if (m_state == State::Closed)
        return;
    const bool wasOpen = m_state == State::Open || m_state == State::Closing;
    m_state = State::Closed;
    // Closed by the peer, it stays to answer the peer's repeated requests should our
    // acknowledgement be lost.
    m_lingerUntil = m_endpoint->now() + (how == End::ClosedByPeer ? m_config.closeLingerMs : m_config.endLingerMs);
    m_sendFlows.clear();
    m_receiveFlows.clear();
    m_finishedFlows.clear();
    m_ackDue = false;
    m_endpoint->wakeTick(); // it lingers, then goes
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

void Session::sendChunks(const QList<Chunk> &chunks, bool timeCritical)
{
    if (!m_sendCipher)
        return;
    Packet p;
    p.mode = m_initiator ? Mode::Initiator : Mode::Responder;
    const qint64 now = m_endpoint->now();
    // TC on packets with time-critical data; TCR while another peer sends us some, so this
    // one yields the path to it.
    p.timeCritical = timeCritical;
    if (timeCritical)
        m_tcSentAt = now;
    p.timeCriticalReverse = now - m_endpoint->timeCriticalFromOthersAt(m_localId) <= kTimeCriticalMs;
    p.timestamp = quint16(now / 4); // the 250 Hz clock
    // The peer's latest timestamp, moved on by how long we held it, so the peer times its
    // round trip without our delays; the same value is echoed once.
    if (m_tsRx >= 0 && now - m_tsRxTime < kMaxEchoHoldMs) {
        const int echo = quint16(m_tsRx + (now - m_tsRxTime) / 4);
        if (echo != m_tsEchoTx) {
            p.timestampEcho = quint16(echo);
            m_tsEchoTx = echo;
        }
    } else {
        m_tsRx = m_tsEchoTx = -1;
    }
    p.chunks = chunks;
    m_endpoint->sendDatagram(sealDatagram(*m_sendCipher, m_remoteId, writePacket(p)), m_peerAddress, m_peerPort);
}

void Session::takeTimestamps(const Packet &packet, qint64 now)
{
    if (packet.timestamp && int(*packet.timestamp) != m_tsRx) {
        m_tsRx = *packet.timestamp;
        m_tsRxTime = now;
    }
    if (!packet.timestampEcho || int(*packet.timestampEcho) == m_tsEchoRx)
        return;
    m_tsEchoRx = *packet.timestampEcho;
    const quint16 ticks = quint16(quint16(now / 4) - *packet.timestampEcho);
    if (ticks >= 32768)
        return; // from the future, or too old to tell
    ++m_echoSamples;
    measureRoundTrip(qint64(ticks) * 4);
}

void Session::measureRoundTrip(qint64 sample)
{
    // RFC 6298's smoothed round trip and its variation, in milliseconds.
    const int r = int(qBound<qint64>(0, sample, qint64(60000)));
    if (m_srtt < 0) {
        m_srtt = r;
        m_rttvar = r / 2;
    } else {
        m_rttvar = (3 * m_rttvar + qAbs(m_srtt - r)) / 4;
        m_srtt = (7 * m_srtt + r) / 8;
    }
    m_rto = qBound(m_config.minRetransmitMs, m_srtt + qMax(4 * m_rttvar, 10), m_config.maxRetransmitMs);
}

void Session::cutWindow(qint64 now, qsizetype inFlight, bool timeout)
{
    // Halved once per round trip for holes reported together; a time-out starts over from
    // the smallest window, growing again in slow start up to the halved one.
    // Recovery lasts until something sent after the cut is acknowledged.
    Q_UNUSED(now);
    const bool recovering = m_highestAckedSend <= m_recoveryPoint;
    if (recovering && (!timeout || m_cwnd <= kMinWindow))
        return;
    ++m_lossEvents;
    m_ssthresh = qMax(inFlight / 2, kMinWindow);
    m_cwnd = timeout ? kMinWindow : m_ssthresh;
    m_recoveryPoint = m_transmissions;
}

void Session::flush(qint64 now)
{
    const Endpoint::SendBatch batch(m_endpoint); // the window's worth in one go
    QList<Chunk> chunks;
    qsizetype room = kMaxChunkRoom;
    const DataChunk *previous = nullptr;
    DataChunk last;
    bool timeCritical = false; // the packet under way has time-critical data
    auto emitPacket = [&] {
        if (!chunks.isEmpty())
            sendChunks(chunks, timeCritical);
        chunks.clear();
        room = kMaxChunkRoom;
        previous = nullptr;
        timeCritical = false;
    };
    qsizetype sessionInFlight = bytesInFlight();
    const quint64 transmissionsBefore = m_transmissions;
    for (auto &[id, f] : m_sendFlows) {
        if (f.unacked.empty())
            continue;
        qsizetype inFlight = 0;
        for (const auto &[seq, frag] : f.unacked)
            if (frag.inFlight)
                inFlight += frag.data.size();
        // Every fragment below the first unacknowledged one was received or abandoned.
        const quint64 forward = f.unacked.begin()->first - 1;
        for (auto &[seq, frag] : f.unacked) {
            if (frag.inFlight)
                continue;
            if (inFlight > 0 && inFlight + frag.data.size() > f.peerWindow)
                break;
            if (sessionInFlight > 0 && sessionInFlight + frag.data.size() > m_cwnd)
                break;
            DataChunk c;
            c.flowId = id;
            c.sequence = seq;
            c.fsnOffset = seq - forward;
            c.fragment = frag.kind;
            c.abandon = frag.abandon;
            c.final = frag.final;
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
            chunks.append(Chunk{previous && next && !chunks.isEmpty() ? ChunkType::NextUserData
                                                                      : ChunkType::UserData, body});
            room -= body.size() + 3;
            timeCritical |= frag.timeCritical;
            last = c;
            previous = &last;
            if (frag.sentAt)
                frag.resent = true;
            frag.sentAt = now;
            frag.naks = 0;
            frag.sendIndex = ++m_transmissions;
            frag.inFlight = true;
            inFlight += frag.data.size();
            sessionInFlight += frag.data.size();
        }
        previous = nullptr;
    }
    emitPacket();
    const bool sentData = m_transmissions != transmissionsBefore;
    // An acknowledgement that was waiting goes along with data we send anyway.
    if (sentData && m_ackDue)
        sendAcks();
    for (auto &[id, f] : m_sendFlows) {
        bool any = false;
        for (const auto &[seq, frag] : f.unacked)
            if (frag.inFlight) {
                any = true;
                break;
            }
        if (!any) {
            f.retransmitAt = 0;
            if (!f.unacked.empty())
                m_endpoint->wakeTick(); // held back: looked at again soon
        } else if (f.retransmitAt == 0) {
            f.retransmitAt = now + f.retransmitMs;
            m_endpoint->tickBy(f.retransmitAt);
        }
    }
}

void Session::receive(const Packet &packet, qint64 now)
{
    takeTimestamps(packet, now);
    if (packet.timeCritical) {
        ++m_tcReceived;
        m_endpoint->noteTimeCritical(m_localId, now);
    }
    if (packet.timeCriticalReverse) {
        ++m_tcrReceived;
        m_tcrReceivedAt = now;
    }
    m_lastHeard = now;
    m_unansweredPings = 0;
    m_heardOpen = true;
    if (m_state == State::HalfOpen)
        becomeOpen(now);
    QList<std::pair<quint64, QByteArray>> delivered;
    QList<std::pair<quint64, quint64>> rejected;
    QList<Chunk> replies;
    std::optional<DataChunk> previous;
    bool carriedData = false;
    for (const Chunk &c : packet.chunks) {
        if (m_state == State::Closed) {
            if (c.type == ChunkType::SessionClose)
                replies.append(Chunk{ChunkType::CloseAck, {}});
            else if (c.type == ChunkType::CloseAck)
                m_lingerUntil = now; // the peer is done with it too
            continue;
        }
        switch (c.type) {
        case ChunkType::UserData:
        case ChunkType::NextUserData: {
            std::optional<DataChunk> d = c.type == ChunkType::UserData ? parseDataChunk(c.payload)
                                       : previous ? parseNextDataChunk(c.payload, *previous) : std::nullopt;
            previous = d;
            if (!d)
                break;
            if (m_receiveFlows.count(d->flowId) == 0 && d->final && !findOption(d->options, kMetadataOption)) {
                // The last of a flow we are done with: its acknowledgement went missing.
                AckChunk a;
                a.flowId = d->flowId;
                a.cumulative = d->sequence;
                replies.append(Chunk{ChunkType::AckRanges, writeAck(a)});
                break;
            }
            carriedData = true;
            onData(*d, delivered);
            break;
        }
        case ChunkType::AckRanges:
            if (const auto a = parseAck(c.payload))
                onAck(*a, now);
            previous.reset();
            break;
        case ChunkType::FlowException:
            if (const auto e = parseFlowException(c.payload))
                onFlowException(*e, rejected);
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
    // Negative acknowledgements are counted once a packet, over all its acknowledgements.
    if (std::exchange(m_ackedInPacket, false) && m_state != State::Closed) {
        detectLoss(now, true);
        if (m_state == State::Open)
            flush(now);
    }
    if (!replies.isEmpty())
        sendChunks(replies);
    if (m_state != State::Closed)
        for (const auto &[id, f] : m_receiveFlows)
            if (f.needAck || f.needException) {
                m_ackDue = true;
                break;
            }
    if (m_ackDue && carriedData) {
        if (m_packetsUnacked++ == 0)
            m_ackBy = now + m_config.ackDelayMs;
        if (m_packetsUnacked >= 2)
            m_ackNow = true;
    }
    if (m_ackDue && !m_finishedFlows.empty())
        m_ackNow = true;
    // A close request while we close too is answered, and ours still waits for its answer;
    // an acknowledgement unasked for is the peer's abrupt close.
    bool closedByPeer = false;
    bool abortedByPeer = false;
    for (const Chunk &c : packet.chunks) {
        if (c.type == ChunkType::CloseAck && m_state == State::Closing)
            finish(End::Closed);
        else if (c.type == ChunkType::CloseAck && m_state == State::Open)
            abortedByPeer = true;
        else if (c.type == ChunkType::SessionClose && m_state == State::Open)
            closedByPeer = true;
    }
    for (const auto &[id, message] : delivered) {
        auto it = m_receiveFlows.find(id);
        if (it == m_receiveFlows.end() || m_state == State::Closed)
            break;
        if (it->second.rejected)
            continue; // refused while this packet's messages were handed over
        Q_EMIT messageReceived(id, it->second.metadata, message);
    }
    // A flow whose final fragment is in is done: forgotten once its messages are out, its
    // last acknowledgement kept for the end of the burst.
    for (auto it = m_receiveFlows.begin(); it != m_receiveFlows.end();) {
        if (!it->second.complete) {
            ++it;
            continue;
        }
        if (it->second.needAck || it->second.needException) {
            ReceiveFlow &done = m_finishedFlows[it->first];
            done.cumulative = it->second.cumulative;
            done.needAck = it->second.needAck;
            done.needException = it->second.needException;
            done.exceptionCode = it->second.exceptionCode;
        }
        it = m_receiveFlows.erase(it);
    }
    for (const auto &[flow, code] : rejected) {
        if (m_state == State::Closed)
            break;
        Q_EMIT flowRejected(flow, code);
    }
    if (closedByPeer || abortedByPeer) {
        finish(End::ClosedByPeer);
        if (!closedByPeer)
            m_lingerUntil = now;
    }
}

// The acknowledgements of a burst of datagrams, sent once after it.
void Session::sendAcks()
{
    m_ackNow = false;
    m_packetsUnacked = 0;
    if (!std::exchange(m_ackDue, false) || m_state == State::Closed)
        return;
    QList<Chunk> chunks;
    auto add = [&](quint64 flowId, ReceiveFlow &f) {
        if (f.needAck) {
            f.needAck = false;
            AckChunk a;
            a.flowId = flowId;
            a.cumulative = f.cumulative;
            a.bufferBlocks = quint64(qMax<qsizetype>(0, m_config.receiveWindow - f.buffered) / 1024);
            for (const auto &[seq, d] : f.pending) {
                if (!a.received.isEmpty() && a.received.last().second + 1 == seq)
                    a.received.last().second = seq;
                else if (a.received.size() < 64)
                    a.received.append({seq, seq});
            }
            chunks.append(Chunk{ChunkType::AckRanges, writeAck(a)});
        }
        if (f.needException) {
            f.needException = false;
            chunks.append(Chunk{ChunkType::FlowException, writeFlowException({flowId, f.exceptionCode})});
        }
    };
    for (auto &[id, f] : m_receiveFlows)
        add(id, f);
    for (auto &[id, f] : m_finishedFlows)
        add(id, f);
    m_finishedFlows.clear();
    // As many to a packet as fit.
    QList<Chunk> packet;
    qsizetype room = kMaxChunkRoom;
    for (Chunk &c : chunks) {
        const qsizetype size = c.payload.size() + 3;
        if (!packet.isEmpty() && size > room) {
            sendChunks(packet);
            packet.clear();
            room = kMaxChunkRoom;
        }
        room -= size;
        packet.append(std::move(c));
    }
    if (!packet.isEmpty())
        sendChunks(packet);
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
    // Out of the ordinary: the sender learns of it at once.
    if (f.rejected || c.final || c.sequence != f.cumulative + 1 || c.sequence - c.fsnOffset > f.cumulative
        || !f.pending.empty())
        m_ackNow = true;
    if (f.rejected) {
        // Taken and dropped, so the sender stops resending, and told again why.
        f.cumulative = qMax(f.cumulative, c.sequence);
        f.needException = true;
        if (c.final)
            f.complete = true;
        return;
    }
    if (f.complete)
        return;
    // The sender has had everything up to its forward sequence number received or abandoned.
    const quint64 forward = c.sequence - c.fsnOffset;
    if (forward > f.cumulative)
        deliverInOrder(c.flowId, f, forward, delivered);
    const quint64 windowFragments = quint64(m_config.receiveWindow / 64) + 16;
    if (c.sequence > f.cumulative && !f.pending.count(c.sequence) && c.sequence <= f.cumulative + windowFragments
        && (c.sequence == f.cumulative + 1 || f.buffered + c.data.size() <= m_config.receiveWindow)) {
        f.buffered += c.data.size();
        f.pending.emplace(c.sequence, c);
    }
    deliverInOrder(c.flowId, f, 0, delivered);
    if (!f.pending.empty())
        m_ackNow = true; // a hole
}

// Hands over what is in order; with forwardTo, first moves past everything up to it, the
// missing fragments there being abandoned ones (a message they were part of is dropped).
void Session::deliverInOrder(quint64 flowId, ReceiveFlow &f, quint64 forwardTo,
                             QList<std::pair<quint64, QByteArray>> &delivered)
{
    for (;;) {
        if (f.pending.empty() || f.complete)
            break;
        auto first = f.pending.begin();
        if (first->first != f.cumulative + 1) {
            if (first->first > forwardTo)
                break;
            f.inMessage = false; // a hole the sender gave up on
            f.partial.clear();
        }
        DataChunk d = std::move(first->second);
        f.pending.erase(first);
        f.buffered -= d.data.size();
        f.cumulative = d.sequence;
        if (d.final)
            f.complete = true;
        if (d.abandon) {
            f.inMessage = false;
            f.partial.clear();
            continue;
        }
        switch (d.fragment) {
        case DataChunk::Whole:
            f.inMessage = false;
            f.partial.clear();
            delivered.append({flowId, d.data});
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
                delivered.append({flowId, f.partial});
                f.partial.clear();
                f.inMessage = false;
            }
            break;
        }
    }
    if (forwardTo > f.cumulative && !f.complete) {
        f.cumulative = forwardTo;
        f.inMessage = false;
        f.partial.clear();
    }
}

void Session::onAck(const AckChunk &a, qint64 now)
{
    auto it = m_sendFlows.find(a.flowId);
    if (it == m_sendFlows.end())
        return;
    m_ackedInPacket = true;
    SendFlow &f = it->second;
    f.metadataAcked = true;
    f.peerWindow = qsizetype(qMin<quint64>(a.bufferBlocks, 1 << 20)) * 1024;
    bool progress = false;
    qsizetype ackedBytes = 0;
    qint64 sample = -1;
    auto acknowledge = [&](std::map<quint64, Fragment>::iterator fr) {
        if (fr->second.inFlight) {
            ackedBytes += fr->second.data.size();
            // Karn: only a fragment sent once times the round trip.
            if (!fr->second.resent)
                sample = now - fr->second.sentAt;
        }
        m_highestAckedSend = qMax(m_highestAckedSend, fr->second.sendIndex);
        progress = true;
        return f.unacked.erase(fr);
    };
    while (!f.unacked.empty() && f.unacked.begin()->first <= a.cumulative)
        acknowledge(f.unacked.begin());
    for (const auto &[first, last] : a.received) {
        for (auto fr = f.unacked.lower_bound(first); fr != f.unacked.end() && fr->first <= last;)
            fr = acknowledge(fr);
    }
    // The echo times round trips without the peer's delays; acknowledgements do it for a peer
    // that echoes nothing.
    if (sample >= 0 && m_echoSamples == 0)
        measureRoundTrip(sample);
    if (ackedBytes > 0) {
        // Slow start below the threshold, then about one segment per window's worth acknowledged.
        // An acknowledgement covers a burst of packets, so what it acknowledges counts, up to
        // a few segments (a late cumulative one after a hole must not open it all at once).
        // While the peer signals time-critical traffic from elsewhere and we send it none, the
        // threshold counts as zero (RFC 7016): no slow start.
        if (m_cwnd < m_ssthresh && !yieldsToTimeCritical(now))
            m_cwnd += qMin(ackedBytes, 4 * kSegment);
        else
            m_cwnd += qMax<qsizetype>(1, kSegment * qMin(ackedBytes, m_cwnd) / m_cwnd);
        m_cwnd = qMin(m_cwnd, m_config.receiveWindow * 4);
    }
    f.peerCumulative = qMax(f.peerCumulative, a.cumulative);
    if (!f.closing && f.unacked.empty() && f.peerCumulative + 1 < f.nextSequence) {
        // All acknowledged, yet the peer waits below a gap given up on: what went past the gap
        // was sent while something ahead of it was still out, so the forward sequence number it
        // carried stopped short, and nothing else would ever carry a later one. A marker does.
        Fragment marker;
        marker.abandon = true;
        f.unacked.emplace(f.nextSequence++, std::move(marker));
        progress = true;
    }
    if (progress) {
        f.retransmitMs = m_rto;
        f.retransmitAt = 0;
    }
    if (f.closing && f.unacked.empty())
        m_sendFlows.erase(it);
}

bool Session::yieldsToTimeCritical() const
{
    return yieldsToTimeCritical(m_endpoint->now());
}

bool Session::yieldsToTimeCritical(qint64 now) const
{
    return now - m_tcrReceivedAt <= kTimeCriticalMs && now - m_tcSentAt > kTimeCriticalMs;
}

qint64 Session::reorderWindowMs() const
{
    // A quarter of the round trip, the room RACK (RFC 8985) leaves for reordering.
    return qMax(kMinReorderMs, qint64(m_srtt >= 0 ? m_srtt : m_rto) / 4);
}

// A fragment sent before one the peer has acknowledged is missing there: lost after three
// packets of such acknowledgements (RFC 7016), or once it has been missing for longer than
// reordering explains, so a sparse flow (a frame now and then) need not wait for the
// time-out. What is lost is resent and the window cut, once a window.
bool Session::detectLoss(qint64 now, bool countNaks)
{
    const qint64 window = reorderWindowMs();
    qsizetype inFlight = -1;
    bool lost = false;
    for (auto &[id, f] : m_sendFlows) {
        for (auto &[seq, frag] : f.unacked) {
            if (!frag.sentAt)
                break; // fragments go in order: none after it was sent either
            if (!frag.inFlight || frag.sendIndex >= m_highestAckedSend)
                continue;
            if (countNaks && frag.naks++ == 0)
                frag.nakedAt = now;
            if (frag.naks == 0 || (frag.naks < kNaksForLoss && now - frag.nakedAt < window))
                continue;
            if (inFlight < 0)
                inFlight = bytesInFlight();
            frag.inFlight = false;
            frag.naks = 0;
            lost = true;
        }
    }
    if (lost)
        cutWindow(now, inFlight, false);
    return lost;
}

void Session::onFlowException(const FlowException &e, QList<std::pair<quint64, quint64>> &rejected)
{
    auto it = m_sendFlows.find(e.flowId);
    if (it == m_sendFlows.end() || it->second.closing)
        return;
    // The peer wants none of it: drop the queue and end the flow with a final marker, so the
    // peer can forget it once that is in.
    SendFlow &f = it->second;
    f.closing = true;
    f.unacked.clear();
    Fragment fin;
    fin.abandon = true;
    fin.final = true;
    f.unacked.emplace(f.nextSequence++, std::move(fin));
    f.retransmitAt = 0;
    rejected.append({e.flowId, e.code});
    m_endpoint->wakeTick();
}

void Session::abandonExpired(qint64 now)
{
    for (auto &[id, f] : m_sendFlows) {
        bool dropped = false;
        for (auto fr = f.unacked.begin(); fr != f.unacked.end();) {
            const Fragment &frag = fr->second;
            if (!frag.expiresAt || now < frag.expiresAt) {
                ++fr;
                continue;
            }
            // A message goes whole: its fragments share their expiry.
            if (frag.kind == DataChunk::Whole || frag.kind == DataChunk::End)
                ++m_abandoned;
            fr = f.unacked.erase(fr);
            dropped = true;
        }
        if (dropped) {
            // An empty marker after what is left carries the forward sequence number past
            // the gap even when nothing else follows on the flow.
            Fragment marker;
            marker.abandon = true;
            f.unacked.emplace(f.nextSequence++, std::move(marker));
            f.retransmitAt = 0;
        }
    }
}

qint64 Session::nextTickAt(qint64 now, int shortMs) const
{
    const qint64 soon = now + shortMs;
    if (m_state == State::Closed)
        return qMax(soon, m_lingerUntil);
    if (m_state == State::Closing)
        return qMax(now + 1, qMin(m_lastCloseSent + m_config.closeRepeatMs, m_closeStarted + m_config.closeTimeoutMs));
    if (m_state != State::Open || (m_initiator && !m_heardOpen))
        return soon;
    const qint64 reorder = reorderWindowMs();
    const qint64 pingAt = m_unansweredPings ? m_nextPingAt : m_lastHeard + m_config.keepaliveMs + 1;
    qint64 at = qMin(pingAt, m_lastHeard + m_config.idleTimeoutMs + 1);
    for (const auto &[id, f] : m_sendFlows) {
        if (f.unacked.empty())
            continue;
        if (f.retransmitAt == 0)
            return soon; // newly queued or held back by a window
        at = qMin(at, f.retransmitAt);
        for (const auto &[seq, frag] : f.unacked) {
            if (frag.expiresAt)
                at = qMin(at, frag.expiresAt);
            if (frag.naks && frag.inFlight)
                at = qMin(at, frag.nakedAt + reorder);
        }
    }
    return qMax(at, now + 1);
}

void Session::tick(qint64 now)
{
    if (m_state == State::Open && now - m_lastHeard > m_config.idleTimeoutMs) {
        finish(End::TimedOut);
        return;
    }
    if (m_state == State::Closing) {
        // Its own schedule, not the idle time-out: the request may go unanswered for a while.
        if (now - m_closeStarted >= m_config.closeTimeoutMs)
            finish(End::Closed);
        else if (now - m_lastCloseSent >= m_config.closeRepeatMs)
            sendCloseRequest(now);
        return;
    }
    if (m_state != State::Open)
        return;
    // Silence: keep-alive pings, the first after keepaliveMs, then each after the retransmission
    // time-out doubled per unanswered one, so a dead peer is found out within idleTimeoutMs.
    if (now - m_lastHeard > m_config.keepaliveMs && (m_unansweredPings == 0 || now >= m_nextPingAt)) {
        m_lastPing = now;
        const int backoff = qMin(m_unansweredPings, 16);
        ++m_unansweredPings;
        m_nextPingAt = now + qMin(qint64(qMax(m_rto, m_config.minRetransmitMs)) << backoff,
                                  qint64(m_config.maxRetransmitMs));
        sendChunks({Chunk{ChunkType::Ping, randomBytes(4)}});
    }
    // Until the responder is heard under the session keys, the confirmation is repeated.
    if (m_initiator && !m_heardOpen && now - m_lastPing > m_config.minRetransmitMs * 2) {
        m_lastPing = now;
        sendChunks({Chunk{ChunkType::Ping, randomBytes(4)}});
    }
    abandonExpired(now);
    bool due = detectLoss(now, false);
    bool timedOut = false;
    const qsizetype inFlight = bytesInFlight();
    for (auto &[id, f] : m_sendFlows) {
        if (f.unacked.empty())
            continue;
        if (f.retransmitAt == 0) {
            due = true; // newly queued (a marker) or held back by a window
            continue;
        }
        if (now < f.retransmitAt)
            continue;
        for (auto &[seq, frag] : f.unacked)
            frag.inFlight = false;
        f.retransmitMs = qMin(f.retransmitMs * 2, m_config.maxRetransmitMs);
        f.retransmitAt = 0;
        due = true;
        timedOut = true;
    }
    if (timedOut)
        cutWindow(now, inFlight, true);
    if (due)
        flush(now);
}

} // namespace rtmfp
