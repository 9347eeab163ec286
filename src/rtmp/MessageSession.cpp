#include "rtmp/MessageSession.h"

#include "rtmp/Transport.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSession, "lumora.rtmp.session")

namespace rtmp {

MessageSession::MessageSession(Handshake::Role role, Transport *transport, QObject *parent,
                               const ChunkLimits &limits, bool signedHandshake)
    : MessageLink(parent), m_handshake(role, signedHandshake), m_reader(limits), m_transport(transport)
{
    transport->setParent(this);
    m_handshakeTimer.setSingleShot(true);
    m_handshakeTimer.setInterval(15000);
    connect(&m_handshakeTimer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("handshake timed out")); });
    connect(transport, &Transport::dataReceived, this, &MessageSession::onData);
    connect(transport, &Transport::closed, this, &MessageSession::onTransportClosed);
    connect(transport, &Transport::connected, this, &MessageSession::start);
}

MessageSession::~MessageSession()
{
    // The media I/O thread ends here, before anything it uses goes.
    if (m_transport) {
        m_transport->setSink(nullptr);
        m_transport->disconnect(this);
    }
    delete m_inboundNotifier;
    for (int fd : m_inboundPipe)
        if (fd >= 0)
            ::close(fd);
}

void MessageSession::connectNotify(const QMetaMethod &signal)
{
    m_messageReceivers.connected(signal);
}

void MessageSession::disconnectNotify(const QMetaMethod &signal)
{
    m_messageReceivers.disconnected(signal);
}

void MessageSession::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    m_handshakeTimer.start();
    const QByteArray c0c1 = m_handshake.start();
    if (!c0c1.isEmpty()) {
        m_bytesOut += c0c1.size();
        m_transport->write(c0c1);
    }
}

bool MessageSession::sendMessage(const RtmpMessage &message)
{
    if (m_closed)
        return false;
    if (quint64(message.payload.size()) > ChunkWriter::MaxMessageSize)
        return false;
    if (!m_established) {
        m_queued.append(message);
        return true;
    }
    writeNow(message);
    return true;
}

bool MessageSession::chunk(const RtmpMessage &m)
{
    if (!m_writer.write(m, m_out)) {
        qCWarning(lcSession) << "message of type" << m.type << "could not be chunked";
        return false;
    }
    if (m.type == MessageType::SetChunkSize && m.payload.size() >= 4)
        m_writer.setChunkSize(readUInt32BE(m.payload.constData()));
    return true;
}

void MessageSession::writeNow(const RtmpMessage &m)
{
    if (!chunk(m))
        return;
    // Many small messages written in one go leave as one segment.
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QMetaObject::invokeMethod(this, &MessageSession::flush, Qt::QueuedConnection);
    }
    if (m_out.size() >= 65536)
        flush();
}

void MessageSession::flush()
{
    m_flushScheduled = false;
    if (m_out.isEmpty() || !m_transport)
        return;
    m_bytesOut += m_out.size();
    m_transport->write(m_out);
    // The buffer is kept for the next messages unless the pipe holds on to it or it grew large.
    if (m_out.capacity() <= KeptOutCapacity && !m_out.data_ptr().isShared())
        m_out.resize(0);
    else
        m_out.clear();
}

QString MessageSession::peerAddress() const
{
    return m_transport ? m_transport->peerAddress() : QString();
}

bool MessageSession::readsOnMediaThread() const
{
    return m_transport && m_transport->hasSinkThread();
}

qint64 MessageSession::queuedOutputBytes() const
{
    qint64 queued = m_out.size();
    for (const RtmpMessage &m : m_queued)
        queued += m.payload.size();
    if (m_transport)
        queued += m_transport->queuedBytes();
    return queued;
}

void MessageSession::setChunkSize(quint32 size)
{
    sendMessage(Control::setChunkSize(size));
}

void MessageSession::sendWindowAckSize(quint32 size)
{
    m_ownWindow = size;
    sendMessage(Control::windowAckSize(size));
}

void MessageSession::sendPeerBandwidth(quint32 size, quint8 limitType)
{
    sendMessage(Control::setPeerBandwidth(size, limitType));
}

void MessageSession::close()
{
    if (m_closed)
        return;
    flush();
    if (m_transport)
        m_transport->close();
    else
        onTransportClosed(QString());
}

void MessageSession::fail(const QString &error)
{
    if (m_closed)
        return;
    qCWarning(lcSession) << "session ends:" << error;
    m_closed = true;
    m_handshakeTimer.stop();
    m_out.clear();
    if (m_transport) {
        m_transport->setSink(nullptr);
        m_transport->disconnect(this);
        m_transport->close();
    }
    Q_EMIT closed(error.isEmpty() ? QStringLiteral("connection failed") : error);
}

void MessageSession::onTransportClosed(const QString &error)
{
    if (m_closed)
        return;
    if (m_threaded) {
        // The media I/O thread is gone: what it read before the end comes first.
        LifeGuard::Watch alive(m_life);
        takeInbound();
        if (!alive || m_closed)
            return;
    }
    m_closed = true;
    m_handshakeTimer.stop();
    if (!error.isEmpty())
        qCInfo(lcSession) << "transport closed:" << error;
    Q_EMIT closed(error);
}

void MessageSession::onData(const QByteArray &data)
{
    if (m_closed)
        return;
    m_bytesIn += data.size();
    QPointer<MessageSession> self(this);

    if (!m_established) {
        if (!m_started)
            start();
        m_handshakeIn.append(data);
        QByteArray reply;
        const Handshake::Status st = m_handshake.feed(m_handshakeIn, reply);
        if (!reply.isEmpty()) {
            m_bytesOut += reply.size();
            m_transport->write(reply);
        }
        if (st == Handshake::Status::Failed) {
            fail(m_handshake.errorString());
            return;
        }
        if (st == Handshake::Status::InProgress)
            return;
        m_handshakeTimer.stop();
        m_established = true;
        // From here on the pipe may read straight into the chunk reader, and the media come
        // out as views of its blocks.
        if (m_transport->setSink(this))
            m_reader.setMediaViews(true);
        writeNow(Control::setChunkSize(OutgoingChunkSize));
        const QList<RtmpMessage> queued = std::move(m_queued);
        m_queued.clear();
        for (const RtmpMessage &m : queued)
            writeNow(m);
        Q_EMIT established();
        if (!self || m_closed)
            return;
        if (m_handshakeIn.isEmpty())
            return;
        m_reader.append(m_handshakeIn);
        m_handshakeIn.clear();
    } else {
        m_reader.append(data);
    }
    readMessages();
}

char *MessageSession::receiveSpace(qsizetype *room)
{
    return m_reader.receiveSpace(MinReadRoom, room);
}

void MessageSession::received(qsizetype size)
{
    if (m_threaded) {
        receivedOnThread(size);
        return;
    }
    if (m_closed)
        return;
    m_bytesIn += quint64(size);
    m_reader.commit(size);
    readMessages();
}

void MessageSession::sendAcknowledgement(quint64 bytes)
{
    // The payload on the stack, and sent at once rather than through a queued call: a
    // stream's acknowledgements allocate nothing.
    char sequence[4];
    if (chunk(Control::acknowledgement(quint32(bytes), sequence)))
        flush();
}

void MessageSession::readMessages()
{
    LifeGuard::Watch alive(m_life);
    ++m_readDepth;
    const auto done = qScopeGuard([&] {
        if (alive && --m_readDepth == 0 && m_threadStartAfterRead) {
            // The media thread waited for this read to end: it starts on the next turn of the
            // loop, before the media that follow are read here.
            m_threadStartAfterRead = false;
            if (!m_threadStartPosted) {
                m_threadStartPosted = true;
                QMetaObject::invokeMethod(this, &MessageSession::startMediaThread, Qt::QueuedConnection);
            }
        }
    });
    // Acknowledge what the peer's window asks for.
    const quint64 in = bytesIn();
    if (m_peerWindow > 0 && in - m_lastAckSent >= m_peerWindow) {
        m_lastAckSent = in;
        sendAcknowledgement(in);
    }

    RtmpMessage msg;
    for (;;) {
        const ChunkReader::Status st = m_reader.next(msg);
        if (st == ChunkReader::Status::NeedMore)
            return;
        if (st == ChunkReader::Status::Error) {
            fail(m_reader.errorString());
            return;
        }
        if (!msg.isControl() && toTap(msg)) {
            if (!alive || m_closed)
                return;
            continue;
        }
        if (!deliver(msg, true) || !alive || m_closed)
            return;
    }
}

// Whether a tap took the message. Of an aggregate the tap takes the media; m keeps the rest (its
// data parts, as an aggregate of their own), which goes the usual way.
bool MessageSession::toTap(RtmpMessage &m)
{
    if (m.streamId == 0 ||
        (m.type != MessageType::Audio && m.type != MessageType::Video && m.type != MessageType::Aggregate))
        return false;
    QMutexLocker lock(&m_tapMutex);
    MediaTap *tap = nullptr;
    for (const auto &[id, t] : m_taps) {
        if (id == m.streamId) {
            tap = t;
            break;
        }
    }
    if (!tap)
        return false;
    if (m.type != MessageType::Aggregate) {
        tap->media(m);
        return true;
    }
    QByteArray rest;
    quint32 restFrom = 0;
    for (const RtmpMessage &sub : splitAggregate(m)) {
        if (sub.type == MessageType::Audio || sub.type == MessageType::Video) {
            tap->media(sub);
            continue;
        }
        if (rest.isEmpty())
            restFrom = sub.timestamp;
        const quint32 size = quint32(sub.payload.size());
        const char header[11] = {char(sub.type),        char(size >> 16),           char(size >> 8),
                                 char(size),            char(sub.timestamp >> 16),  char(sub.timestamp >> 8),
                                 char(sub.timestamp),   char(sub.timestamp >> 24),  char(sub.streamId >> 16),
                                 char(sub.streamId >> 8), char(sub.streamId)};
        rest.append(header, sizeof header);
        rest.append(sub.payload);
        const quint32 back = size + 11;
        const char tail[4] = {char(back >> 24), char(back >> 16), char(back >> 8), char(back)};
        rest.append(tail, sizeof tail);
    }
    if (rest.isEmpty())
        return true;
    // Split again, the parts keep their times: they count from the first one's.
    m.payload = rest;
    m.timestamp = restFrom;
    return false;
}

// One message on this thread, read here (readerHere) or handed over by the media I/O thread.
bool MessageSession::deliver(const RtmpMessage &msg, bool readerHere)
{
    LifeGuard::Watch alive(m_life);
    if (msg.isControl())
        return handleControl(msg, readerHere) && alive;
    if (m_handler) {
        m_handler(msg);
        if (!alive)
            return false;
    }
    if (m_messageReceivers.any())
        Q_EMIT messageReceived(msg);
    return bool(alive);
}

void MessageSession::setChunkLimits(const ChunkLimits &limits)
{
    QMutexLocker lock(&m_readerMutex);
    m_reader.setLimits(limits);
}

void MessageSession::addMediaTap(quint32 streamId, MediaTap *tap)
{
    if (!tap)
        return;
    {
        QMutexLocker lock(&m_tapMutex);
        for (const auto &entry : m_taps)
            if (entry.second == tap)
                return;
        m_taps.append({streamId, tap});
    }
    // From the event loop, never from inside a read.
    if (!m_threaded && !m_threadStartPosted) {
        m_threadStartPosted = true;
        QMetaObject::invokeMethod(this, &MessageSession::startMediaThread, Qt::QueuedConnection);
    }
    wakeMediaReader();
}

void MessageSession::removeMediaTap(MediaTap *tap)
{
    QMutexLocker lock(&m_tapMutex);
    for (qsizetype i = 0; i < m_taps.size(); ++i) {
        if (m_taps[i].second == tap) {
            m_taps.remove(i);
            return;
        }
    }
}

void MessageSession::removeAllMediaTaps()
{
    QMutexLocker lock(&m_tapMutex);
    m_taps.clear();
}

void MessageSession::wakeMediaReader()
{
    if (m_threaded && m_transport)
        m_transport->wakeReader();
}

void MessageSession::startMediaThread()
{
    m_threadStartPosted = false;
    if (m_threaded || m_closed || !m_established || !m_transport)
        return;
    {
        QMutexLocker lock(&m_tapMutex);
        if (m_taps.isEmpty())
            return;
    }
    if (m_readDepth > 0) {
        // An event loop run from inside a read (a dialog a handler opened): once that read is
        // over, not again and again inside that loop.
        m_threadStartAfterRead = true;
        return;
    }
    if (!m_inboundNotifier) {
        if (::pipe2(m_inboundPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_inboundNotifier = new QSocketNotifier(m_inboundPipe[0], QSocketNotifier::Read, this);
        connect(m_inboundNotifier, &QSocketNotifier::activated, this, &MessageSession::takeInbound);
    }
    {
        QMutexLocker lock(&m_readerMutex);
        m_threadLastAck = m_lastAckSent;
        m_threadPeerWindow = m_peerWindow;
    }
    // Set before the thread can read: its first read already takes the thread's path.
    m_threaded = true;
    if (!m_transport->setSinkThread()) {
        m_threaded = false;
        return;
    }
    // What the last read here left in the reader is parsed there, at once.
    m_transport->wakeReader();
}

qint64 MessageSession::readDueAtMs()
{
    QMutexLocker lock(&m_tapMutex);
    qint64 at = -1;
    for (const auto &entry : m_taps) {
        const qint64 due = entry.second->dueAtMs();
        if (due >= 0 && (at < 0 || due < at))
            at = due;
    }
    return at;
}

// The least any tap allows: commands and shared objects on the same socket wait no longer either.
int MessageSession::readGatherMs()
{
    QMutexLocker lock(&m_tapMutex);
    int ms = -1;
    for (const auto &entry : m_taps) {
        const int tap = entry.second->gatherMs();
        if (ms < 0 || tap < ms)
            ms = tap;
    }
    return qMax(ms, 0);
}

void MessageSession::readDue()
{
    const qint64 now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    QMutexLocker lock(&m_tapMutex);
    for (const auto &entry : m_taps) {
        const qint64 due = entry.second->dueAtMs();
        if (due >= 0 && due <= now)
            entry.second->due(now);
    }
}

void MessageSession::receivedOnThread(qsizetype size)
{
    QList<Inbound> out;
    {
        QMutexLocker lock(&m_readerMutex);
        if (m_threadFailed)
            return;
        const quint64 in = m_bytesIn.fetch_add(quint64(size), std::memory_order_relaxed) + quint64(size);
        if (size > 0)
            m_reader.commit(size);
        if (m_threadPeerWindow > 0 && in - m_threadLastAck >= m_threadPeerWindow) {
            m_threadLastAck = in;
            m_ackDue.store(in);
            signalInbound();
        }
        RtmpMessage msg;
        for (;;) {
            const ChunkReader::Status st = m_reader.next(msg);
            if (st == ChunkReader::Status::NeedMore)
                break;
            if (st == ChunkReader::Status::Error) {
                m_threadFailed = true;
                Inbound failed;
                failed.kind = Inbound::Kind::Fail;
                failed.error = m_reader.errorString();
                out.append(std::move(failed));
                break;
            }
            if (msg.isControl()) {
                // What the parsing of the next chunks depends on is applied here; this thread's
                // handling of the message (and a truncated one's failure) follows there.
                const QByteArray &p = msg.payload;
                const qsizetype need = msg.type == MessageType::UserControl       ? 2
                                       : msg.type == MessageType::SetPeerBandwidth ? 5
                                                                                   : 4;
                bool stop = p.size() < need;
                if (!stop && msg.type == MessageType::SetChunkSize) {
                    const quint32 v = readUInt32BE(p.constData());
                    if (!m_reader.setChunkSize(v)) {
                        m_threadFailed = true;
                        Inbound failed;
                        failed.kind = Inbound::Kind::Fail;
                        failed.error = m_reader.errorString();
                        out.append(std::move(failed));
                        break;
                    }
                    m_peerChunkSize.store(v, std::memory_order_relaxed);
                } else if (!stop && msg.type == MessageType::Abort) {
                    m_reader.abortMessage(readUInt32BE(p.constData()));
                } else if (!stop && msg.type == MessageType::WindowAckSize) {
                    const quint32 v = readUInt32BE(p.constData());
                    if (v > 0)
                        m_threadPeerWindow = v;
                }
                Inbound in;
                in.message = std::move(msg);
                out.append(std::move(in));
                msg = {};
                if (stop) {
                    m_threadFailed = true;
                    break;
                }
                continue;
            }
            if (toTap(msg))
                continue;
            Inbound in;
            in.message = std::move(msg);
            out.append(std::move(in));
            msg = {};
        }
    }
    if (out.isEmpty())
        return;
    {
        QMutexLocker lock(&m_inboundMutex);
        m_inbound.append(std::move(out));
    }
    signalInbound();
}

void MessageSession::signalInbound()
{
    if (!m_inboundSignalled.exchange(true)) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_inboundPipe[1], &c, 1);
    }
}

// What the media I/O thread handed over, in its order.
void MessageSession::takeInbound()
{
    // The pipe is drained before the flag is cleared: a wake-up the thread writes after the
    // clearing stays in the pipe. Cleared first, a wake-up written between the two would be
    // drained here while the flag stayed set, and the thread would never signal again.
    if (m_inboundPipe[0] >= 0) {
        char drain[64];
        while (::read(m_inboundPipe[0], drain, sizeof drain) > 0) {
        }
    }
    // Whatever the thread adds after this signals again; what it added before is taken below.
    m_inboundSignalled.store(false);
    if (m_closed)
        return;
    if (const quint64 ack = m_ackDue.exchange(0)) {
        m_lastAckSent = ack;
        sendAcknowledgement(ack);
    }
    QList<Inbound> items;
    {
        QMutexLocker lock(&m_inboundMutex);
        if (m_inbound.isEmpty())
            return;
        items.swap(m_inbound);
    }
    LifeGuard::Watch alive(m_life);
    for (const Inbound &item : items) {
        if (m_closed)
            return;
        switch (item.kind) {
        case Inbound::Kind::Fail:
            fail(item.error);
            return;
        case Inbound::Kind::Message:
            if (!deliver(item.message, false))
                return;
            break;
        }
        if (!alive)
            return;
    }
}

bool MessageSession::handleControl(const RtmpMessage &m, bool readerHere)
{
    const QByteArray &p = m.payload;
    const int need = m.type == MessageType::UserControl ? 2 : m.type == MessageType::SetPeerBandwidth ? 5 : 4;
    if (p.size() < need) {
        fail(QStringLiteral("control message of type %1 is truncated").arg(m.type));
        return false;
    }
    switch (m.type) {
    case MessageType::SetChunkSize:
        // Read on the media I/O thread, the reader there has taken it already.
        if (!readerHere)
            return true;
        if (!m_reader.setChunkSize(readUInt32BE(p.constData()))) {
            fail(m_reader.errorString());
            return false;
        }
        m_peerChunkSize.store(m_reader.chunkSize(), std::memory_order_relaxed);
        return true;
    case MessageType::Abort:
        if (readerHere)
            m_reader.abortMessage(readUInt32BE(p.constData()));
        return true;
    case MessageType::Acknowledgement:
        m_peerAcked = readUInt32BE(p.constData());
        return true;
    case MessageType::WindowAckSize: {
        const quint32 v = readUInt32BE(p.constData());
        // A zero window would mean an acknowledgement for every read; ignore it.
        if (v > 0)
            m_peerWindow = v;
        return true;
    }
    case MessageType::SetPeerBandwidth: {
        const quint32 v = readUInt32BE(p.constData());
        if (v > 0 && v != m_ownWindow)
            sendWindowAckSize(v);
        return true;
    }
    case MessageType::UserControl: {
        const quint16 event = readUInt16BE(p.constData());
        const QByteArray data = p.mid(2);
        if (event == UserControlEvent::PingRequest && data.size() >= 4)
            writeNow(Control::pingResponse(readUInt32BE(data.constData())));
        Q_EMIT userControlReceived(event, data);
        return true;
    }
    default:
        return true;
    }
}

} // namespace rtmp
