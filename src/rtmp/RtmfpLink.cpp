#include "rtmp/RtmfpLink.h"

#include "rtmfp/Endpoint.h"
#include "rtmfp/Startup.h"
#include "rtmfp/Wire.h"
#include "rtmp/FlvTag.h"
#include "rtmp/MessageSession.h"

#include <QHostInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

Q_LOGGING_CATEGORY(lcRtmfpLink, "lumora.rtmp.rtmfp")

namespace rtmp {

namespace {
// The flow metadata of a message stream: the signature "TC", a flags byte (the stream id is
// present; receive intent: in the order sent, as every flow here is), then the stream id.
constexpr char kSignature[] = {'T', 'C'};
constexpr quint8 kStreamIdPresent = 0x04;
constexpr quint8 kInSequence = 0x00; // receive intent 0; 1 (as they arrive) is read in order too
constexpr int kDrainTickMs = 20;
constexpr int kDrainMaxTicks = 250; // an orderly close waits this long at most for the peer
// How long our endpoint (its socket, and on the client the media I/O thread) outlives a link
// deleted mid-close, waiting for the close to be acknowledged: one repeat of the request (the
// session repeats it every 5 s) and a round trip. The session's own lingers are another
// matter: they keep an ended session in an endpoint that goes on, to answer the peer's late
// datagrams, and its close schedule gives up only after 90 s, too long to hold a thread for.
constexpr int kCloseLingerMs = 6000;
constexpr quint64 kNotAMessageStream = 1; // the flow exception a stray flow is refused with
// Audio and video are time-critical (RFC 7425): a frame not through within its lifetime is given
// up on, so a lossy path skips stale media instead of holding every later frame behind it. A
// class's players keep under a second of media buffered and speech later than that is better
// skipped; a late picture is worth a little more, and a key frame, which the pictures up to the
// next one need, more again. The codecs' set-up, commands, data, shared objects and stream
// events stay reliable.
constexpr int kAudioLifetimeMs = 1000;
constexpr int kVideoLifetimeMs = 1500;
constexpr int kKeyFrameLifetimeMs = 3000;

int lifetimeOf(const RtmpMessage &m)
{
    if (!m.isMedia())
        return 0;
    const FlvTag tag{m.type, m.timestamp, m.payload};
    if (tag.data.isEmpty() || tag.isSequenceHeader())
        return 0;
    if (tag.type == FlvTag::Audio)
        return kAudioLifetimeMs;
    return tag.isVideoKeyFrame() ? kKeyFrameLifetimeMs : kVideoLifetimeMs;
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

RtmfpLink::RtmfpLink(const QString &host, quint16 port, const QString &uri, int connectTimeoutMs,
                     QObject *parent)
    : MessageLink(parent), m_host(host), m_port(port), m_uri(uri), m_connectTimeoutMs(connectTimeoutMs)
{
    m_drain.setInterval(kDrainTickMs);
    connect(&m_drain, &QTimer::timeout, this, [this] {
        if (queuedOutputBytes() == 0 || ++m_drainTicks >= kDrainMaxTicks)
            endSession();
    });
    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, &RtmfpLink::onDue);
}

RtmfpLink::RtmfpLink(rtmfp::Session *session, QObject *parent) : MessageLink(parent)
{
    m_drain.setInterval(kDrainTickMs);
    connect(&m_drain, &QTimer::timeout, this, [this] {
        if (queuedOutputBytes() == 0 || ++m_drainTicks >= kDrainMaxTicks)
            endSession();
    });
    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, &RtmfpLink::onDue);
    attach(session);
}

RtmfpLink::~RtmfpLink()
{
    removeAllMediaTaps();
    if (m_session) {
        m_session->disconnect(this);
        m_session->close();
    }
    rtmfp::Endpoint *endpoint = m_endpoint.data();
    if (!endpoint)
        return;
    if (!m_session || m_session->state() == rtmfp::Session::State::Closed) {
        delete endpoint;
        return;
    }
    // Our endpoint stays until the peer has acknowledged the close (or it is given up), so the
    // peer learns of the end now rather than at its idle time-out.
    connect(m_session.data(), &rtmfp::Session::ended, endpoint, &QObject::deleteLater);
    QTimer::singleShot(kCloseLingerMs, endpoint, &QObject::deleteLater);
}

rtmfp::Endpoint *RtmfpLink::endpoint() const
{
    return m_endpoint.data();
}

rtmfp::Session *RtmfpLink::rtmfpSession() const
{
    return m_session.data();
}

QByteArray RtmfpLink::flowMetadata(quint32 streamId)
{
    QByteArray m(kSignature, sizeof kSignature);
    m.append(char(kStreamIdPresent | kInSequence));
    rtmfp::putVlu(m, streamId);
    return m;
}

bool RtmfpLink::streamOfMetadata(const QByteArray &metadata, quint32 *streamId)
{
    if (!metadata.startsWith(QByteArrayView(kSignature, sizeof kSignature)))
        return false;
    rtmfp::Reader r(QByteArrayView(metadata).sliced(qsizetype(sizeof kSignature)));
    quint8 flags = 0;
    quint64 id = 0;
    if (!r.u8(flags) || !(flags & kStreamIdPresent) || !r.vlu(id) || id > 0xffffff)
        return false;
    *streamId = quint32(id);
    return true;
}

QByteArray RtmfpLink::encodeMessage(const RtmpMessage &message)
{
    QByteArray out;
    out.reserve(5 + message.payload.size());
    out.append(char(message.type));
    appendUInt32BE(out, message.timestamp);
    out.append(message.payload);
    return out;
}

bool RtmfpLink::decodeMessage(const QByteArray &bytes, quint32 streamId, RtmpMessage *message)
{
    if (bytes.size() < 5)
        return false;
    message->type = quint8(bytes.at(0));
    message->timestamp = readUInt32BE(bytes.constData() + 1);
    message->streamId = streamId;
    message->chunkStreamId = 0;
    message->payload = bytes.mid(5);
    return true;
}

void RtmfpLink::attach(rtmfp::Session *session)
{
    m_session = session;
    connect(session, &rtmfp::Session::opened, this, &RtmfpLink::onOpened);
    connect(session, &rtmfp::Session::messageReceived, this, &RtmfpLink::onFlowMessage);
    connect(session, &rtmfp::Session::flowRejected, this, [this](quint64 flowId) {
        // The peer refused our flow of a stream: a later message opens a new one.
        for (auto it = m_sendFlows.begin(); it != m_sendFlows.end(); ++it) {
            if (it.value() == flowId) {
                m_sendFlows.erase(it);
                break;
            }
        }
    });
    connect(session, &rtmfp::Session::ended, this, [this](rtmfp::Session::End how) {
        switch (how) {
        case rtmfp::Session::End::Closed:
        case rtmfp::Session::End::ClosedByPeer:
            finish(QString());
            break;
        case rtmfp::Session::End::TimedOut:
            finish(QStringLiteral("the peer stopped answering"));
            break;
        case rtmfp::Session::End::Failed:
            finish(QStringLiteral("no RTMFP answer from %1:%2").arg(m_host).arg(m_port));
            break;
        }
    });
}

void RtmfpLink::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    if (m_session) {
        // Accepted by a server: already open.
        if (m_session->state() == rtmfp::Session::State::Open)
            onOpened();
        return;
    }
    QHostAddress address;
    if (m_host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        address = QHostAddress(QHostAddress::LocalHost);
    else
        address = QHostAddress(m_host);
    if (!address.isNull()) {
        // Started from the caller's own stack: its status arrives later, never inside connect().
        QMetaObject::invokeMethod(this, [this, address] { connectSession(address); }, Qt::QueuedConnection);
        return;
    }
    QHostInfo::lookupHost(m_host, this, [this](const QHostInfo &info) {
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                connectSession(a);
                return;
            }
        }
        finish(QStringLiteral("host %1 not found").arg(m_host));
    });
}

void RtmfpLink::connectSession(const QHostAddress &address)
{
    if (m_closed)
        return;
    rtmfp::Endpoint::Config config;
    config.connectTimeoutMs = m_connectTimeoutMs;
    m_endpoint = new rtmfp::Endpoint(config);
    const QHostAddress local = address.isLoopback() ? QHostAddress(QHostAddress::LocalHost)
                                                    : QHostAddress(QHostAddress::AnyIPv4);
    if (!m_endpoint->bind(local)) {
        finish(QStringLiteral("no UDP socket for RTMFP"));
        return;
    }
    attach(m_endpoint->connectTo(address, m_port, rtmfp::uriDiscriminator(m_uri)));
}

void RtmfpLink::onOpened()
{
    if (m_established || m_closed)
        return;
    m_established = true;
    const QList<RtmpMessage> queued = std::exchange(m_queued, {});
    for (const RtmpMessage &m : queued)
        transmit(m);
    Q_EMIT established();
}

bool RtmfpLink::sendMessage(const RtmpMessage &message)
{
    if (m_closed || m_drain.isActive())
        return false;
    // The chunk protocol's own messages mean nothing over flows.
    if (message.isControl() && message.type != MessageType::UserControl)
        return true;
    if (!m_established) {
        m_queued.append(message);
        return true;
    }
    return transmit(message);
}

quint32 RtmfpLink::flowStreamOf(const RtmpMessage &message)
{
    // A stream's own events (begin, end, dry, buffer length, recorded) travel in that stream's
    // flow: flows are ordered each on its own, so on stream 0's flow an end of stream could
    // overtake the stream's last messages, or an old end land after a new start.
    if (message.type != MessageType::UserControl || message.payload.size() < 6)
        return message.streamId;
    const quint16 event = readUInt16BE(message.payload.constData());
    if (event > UserControlEvent::StreamIsRecorded)
        return message.streamId;
    const quint32 stream = readUInt32BE(message.payload.constData() + 2);
    return stream <= 0xffffff ? stream : message.streamId;
}

bool RtmfpLink::transmit(const RtmpMessage &message)
{
    if (!m_session)
        return false;
    const quint32 streamId = flowStreamOf(message);
    auto it = m_sendFlows.find(streamId);
    if (it == m_sendFlows.end()) {
        // Every flow of ours answers the peer's NetConnection flow (stream 0) once there is one;
        // only the client's own first flow, its NetConnection's, answers none.
        it = m_sendFlows.insert(streamId, m_session->openFlow(flowMetadata(streamId), m_peerFlows.value(0)));
    }
    const QByteArray bytes = encodeMessage(message);
    // Audio and video, set-up included, are the time-critical data (RFC 7425).
    if (!m_session->send(it.value(), bytes, lifetimeOf(message), message.isMedia()))
        return false;
    m_bytesOut += quint64(bytes.size());
    return true;
}

void RtmfpLink::onFlowMessage(quint64 flowId, const QByteArray &metadata, const QByteArray &bytes)
{
    if (m_closed)
        return;
    m_bytesIn.fetch_add(quint64(bytes.size()), std::memory_order_relaxed);
    quint32 streamId = 0;
    const quint64 answers = m_session ? m_session->associatedFlow(flowId) : 0;
    // A flow that claims to answer one of ours must name a flow we opened.
    // Looked up in place: this runs for every message of every stream.
    const bool strayAnswer = answers != 0 && std::find(m_sendFlows.cbegin(), m_sendFlows.cend(), answers) ==
                                                 m_sendFlows.cend();
    RtmpMessage m;
    if (!streamOfMetadata(metadata, &streamId) || strayAnswer) {
        if (!m_warnedStray) {
            m_warnedStray = true;
            qCWarning(lcRtmfpLink) << "a flow that carries no message stream was refused";
        }
        if (m_session)
            m_session->rejectFlow(flowId, kNotAMessageStream);
        return;
    }
    if (!decodeMessage(bytes, streamId, &m))
        return; // too short to be a message
    m_peerFlows.insert(streamId, flowId);
    if (m_limits.maxMessageSize > 0 && quint64(m.payload.size()) > quint64(m_limits.maxMessageSize)) {
        fail(QStringLiteral("message of %1 bytes over the limit").arg(m.payload.size()));
        return;
    }
    deliver(m);
}

void RtmfpLink::deliver(const RtmpMessage &m)
{
    if (m.isControl()) {
        if (m.type != MessageType::UserControl || m.payload.size() < 2)
            return;
        const quint16 event = readUInt16BE(m.payload.constData());
        const QByteArray data = m.payload.mid(2);
        if (event == UserControlEvent::PingRequest && data.size() >= 4)
            sendMessage(Control::pingResponse(readUInt32BE(data.constData())));
        Q_EMIT userControlReceived(event, data);
        return;
    }
    if (m.streamId != 0 && (m.isMedia() || m.type == MessageType::Aggregate) && toTap(m))
        return;
    if (m_handler)
        m_handler(m);
    else
        Q_EMIT messageReceived(m);
}

// Whether the stream's tap took the message. Of an aggregate the tap takes the media, and the
// rest goes to the handler in its place.
bool RtmfpLink::toTap(const RtmpMessage &m)
{
    QList<RtmpMessage> rest;
    {
        QMutexLocker lock(&m_tapMutex);
        MediaTap *tap = m_taps.value(m.streamId);
        if (!tap)
            return false;
        if (m.isMedia()) {
            tap->media(m);
        } else {
            for (const RtmpMessage &sub : splitAggregate(m)) {
                if (sub.isMedia())
                    tap->media(sub);
                else
                    rest.append(sub);
            }
        }
    }
    armDue();
    QPointer<RtmfpLink> self(this);
    for (const RtmpMessage &sub : std::as_const(rest)) {
        if (!self || m_closed)
            return true;
        if (m_handler)
            m_handler(sub);
        else
            Q_EMIT messageReceived(sub);
    }
    return true;
}

void RtmfpLink::addMediaTap(quint32 streamId, MediaTap *tap)
{
    if (!tap)
        return;
    QMutexLocker lock(&m_tapMutex);
    m_taps.insert(streamId, tap);
}

void RtmfpLink::removeMediaTap(MediaTap *tap)
{
    QMutexLocker lock(&m_tapMutex);
    for (auto it = m_taps.begin(); it != m_taps.end();) {
        if (it.value() == tap)
            it = m_taps.erase(it);
        else
            ++it;
    }
}

void RtmfpLink::removeAllMediaTaps()
{
    QMutexLocker lock(&m_tapMutex);
    m_taps.clear();
}

// The due timer runs for the earliest of the taps' due times. Arrivals only move those later,
// so an armed timer is left as it is and, firing early, arms itself again for the rest.
void RtmfpLink::armDue()
{
    qint64 at = -1;
    {
        QMutexLocker lock(&m_tapMutex);
        for (MediaTap *tap : std::as_const(m_taps)) {
            const qint64 due = tap->dueAtMs();
            if (due >= 0 && (at < 0 || due < at))
                at = due;
        }
    }
    if (at < 0) {
        m_due.stop();
        return;
    }
    if (m_due.isActive() && m_dueAt <= at)
        return;
    m_dueAt = at;
    m_due.start(int(std::clamp<qint64>(at - steadyMs(), 0, 60000)));
}

void RtmfpLink::onDue()
{
    const qint64 now = steadyMs();
    {
        QMutexLocker lock(&m_tapMutex);
        for (MediaTap *tap : std::as_const(m_taps)) {
            const qint64 due = tap->dueAtMs();
            if (due >= 0 && due <= now)
                tap->due(now);
        }
    }
    armDue();
}

qint64 RtmfpLink::queuedOutputBytes() const
{
    qint64 n = m_session ? qint64(m_session->unacknowledgedBytes()) : 0;
    for (const RtmpMessage &m : m_queued)
        n += m.payload.size() + 5;
    return n;
}

QString RtmfpLink::peerAddress() const
{
    return m_session ? m_session->peerAddress().toString() : m_host;
}

void RtmfpLink::close()
{
    if (m_closed || m_drain.isActive())
        return;
    if (!m_established) {
        finish(QString());
        return;
    }
    m_drainTicks = 0;
    if (queuedOutputBytes() == 0)
        endSession();
    else
        m_drain.start();
}

void RtmfpLink::endSession()
{
    m_drain.stop();
    // The session's close goes on in its endpoint (repeated until answered, RFC 7016's schedule
    // runs for a minute and a half); the link is done now.
    if (m_session) {
        m_session->disconnect(this);
        m_session->close();
    }
    finish(QString());
}

void RtmfpLink::fail(const QString &error)
{
    if (m_closed)
        return;
    if (m_session) {
        m_session->disconnect(this);
        m_session->close();
    }
    finish(error.isEmpty() ? QStringLiteral("failed") : error);
}

void RtmfpLink::finish(const QString &error)
{
    if (m_closed)
        return;
    m_closed = true;
    m_drain.stop();
    m_due.stop();
    m_queued.clear();
    removeAllMediaTaps();
    Q_EMIT closed(error);
}

} // namespace rtmp
