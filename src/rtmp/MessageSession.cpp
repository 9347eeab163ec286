#include "rtmp/MessageSession.h"

#include "rtmp/Transport.h"

#include <QLoggingCategory>
#include <QMetaMethod>

Q_LOGGING_CATEGORY(lcSession, "lumora.rtmp.session")

namespace rtmp {

MessageSession::MessageSession(Handshake::Role role, Transport *transport, QObject *parent,
                               const ChunkLimits &limits, bool signedHandshake)
    : QObject(parent), m_handshake(role, signedHandshake), m_reader(limits), m_transport(transport)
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
    if (m_transport) {
        m_transport->setSink(nullptr);
        m_transport->disconnect(this);
    }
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
    if (m_closed)
        return;
    m_bytesIn += quint64(size);
    m_reader.commit(size);
    readMessages();
}

void MessageSession::readMessages()
{
    LifeGuard::Watch alive(m_life);
    // Acknowledge what the peer's window asks for.
    if (m_peerWindow > 0 && m_bytesIn - m_lastAckSent >= m_peerWindow) {
        m_lastAckSent = m_bytesIn;
        // The payload on the stack, and sent at once rather than through a queued call: a
        // stream's acknowledgements allocate nothing.
        char sequence[4];
        if (chunk(Control::acknowledgement(quint32(m_bytesIn), sequence)))
            flush();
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
        if (msg.isControl()) {
            if (!handleControl(msg))
                return;
        } else {
            if (m_handler) {
                m_handler(msg);
                if (!alive)
                    return;
            }
            if (m_messageReceivers.any())
                Q_EMIT messageReceived(msg);
        }
        if (!alive || m_closed)
            return;
    }
}

bool MessageSession::handleControl(const RtmpMessage &m)
{
    const QByteArray &p = m.payload;
    const int need = m.type == MessageType::UserControl ? 2 : m.type == MessageType::SetPeerBandwidth ? 5 : 4;
    if (p.size() < need) {
        fail(QStringLiteral("control message of type %1 is truncated").arg(m.type));
        return false;
    }
    switch (m.type) {
    case MessageType::SetChunkSize:
        if (!m_reader.setChunkSize(readUInt32BE(p.constData()))) {
            fail(m_reader.errorString());
            return false;
        }
        return true;
    case MessageType::Abort:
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
