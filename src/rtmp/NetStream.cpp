#include "rtmp/NetStream.h"

#include "rtmp/Amf0.h"
#include "rtmp/RearmTimer.h"
#include "rtmp/RtmpConnection.h"
#include "rtmp/RtmpMessage.h"

#include <QThread>

#include <chrono>

namespace rtmp {

namespace {
// Chunk streams by kind, as players and servers of this family use them.
constexpr quint32 DataChunkStream = 5;
constexpr quint32 AudioChunkStream = 6;
constexpr quint32 VideoChunkStream = 7;

// One reading of the monotonic clock serves the head and the drain timer of a tag.
qint64 clockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// As v.toString() == text, without converting a string value.
bool textIs(const AmfValue &v, QAnyStringView text)
{
    return v.isString() ? v.isString(text) : QAnyStringView::equal(v.toString(), text);
}

double wireStart(double seconds)
{
    if (seconds <= -2)
        return -2000;
    if (seconds < 0)
        return -1000;
    return seconds * 1000;
}
} // namespace

NetStream::NetStream(RtmpConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection), m_timer(new RearmTimer(this))
{
    QObject::connect(m_timer, &RearmTimer::timeout, this, &NetStream::tick);
    if (m_connection) {
        m_connection->addCommandHandler(this);
        m_connection->addStreamReceiver(this);
        QObject::connect(m_connection, &RtmpConnection::userControlReceived, this,
                         [this](quint16 event, const QByteArray &data) {
                             // Stream EOF: the server sends nothing more; play out the rest.
                             if (event == UserControlEvent::StreamEof && data.size() >= 4 && m_streamId &&
                                 readUInt32BE(data.constData()) == m_streamId) {
                                 m_ended = true;
                                 flushBuffer();
                             }
                         });
    }
    whenReady({});
}

NetStream::~NetStream()
{
    if (m_connection) {
        if (m_tapped)
            m_connection->removeMediaTap(this);
        m_tapped = false;
        if (m_streamId)
            close();
        m_connection->removeCommandHandler(this);
        m_connection->removeStreamReceiver(this);
    }
}

void NetStream::whenReady(std::function<void()> action)
{
    if (m_streamId) {
        if (action)
            action();
        return;
    }
    if (action)
        m_queued.append(std::move(action));
    if (m_creating || !m_connection)
        return;
    m_creating = true;
    QPointer<NetStream> self(this);
    m_connection->sendCall(
        0, QStringLiteral("createStream"), {AmfValue(nullptr)}, [self](const CallResult &r) {
            if (!self)
                return;
            self->m_creating = false;
            const double id = r.value.toDouble();
            if (!r.ok || id < 1 || id > 0xffffff) {
                self->m_queued.clear();
                self->emitStatus(QStringLiteral("NetStream.Failed"), QStringLiteral("error"),
                                 r.error.isEmpty() ? QStringLiteral("createStream refused") : r.error);
                return;
            }
            self->m_streamId = quint32(id);
            self->updateTap();
            if (self->m_bufferTime > 0)
                self->sendBufferLength();
            const auto queued = std::move(self->m_queued);
            self->m_queued.clear();
            for (const auto &a : queued) {
                if (self)
                    a();
            }
            if (self)
                Q_EMIT self->ready();
        });
}

void NetStream::command(const QString &name, const QList<AmfValue> &args)
{
    if (!m_connection || !m_streamId)
        return;
    QList<AmfValue> all{AmfValue(nullptr)};
    all += args;
    m_connection->sendCommand(m_streamId, name, 0, all);
}

void NetStream::publish(const QString &name, const QString &type)
{
    whenReady([this, name, type] {
        QMutexLocker lock(&m_clock);
        m_mode = Mode::Publishing;
        m_sentTimestamp = 0;
        lock.unlock();
        command(QStringLiteral("publish"), {AmfValue(name), AmfValue(type)});
    });
}

void NetStream::play(const QString &name, double start, double length, bool reset)
{
    whenReady([this, name, start, length, reset] {
        {
            QMutexLocker lock(&m_clock);
            m_mode = Mode::Playing;
            m_paused = false;
            m_ended = false;
            resetBuffer(start > 0 ? start : 0);
        }
        command(QStringLiteral("play"), {AmfValue(name), AmfValue(wireStart(start)),
                                         AmfValue(length < 0 ? -1000.0 : length * 1000), AmfValue(reset)});
    });
}

void NetStream::pause()
{
    QMutexLocker lock(&m_clock);
    if (m_mode != Mode::Playing || m_paused)
        return;
    m_headBase = headMs();
    m_paused = true;
    const double head = double(m_headBase);
    lock.unlock();
    command(QStringLiteral("pause"), {AmfValue(true), AmfValue(head)});
}

void NetStream::resume()
{
    QMutexLocker lock(&m_clock);
    if (m_mode != Mode::Playing || !m_paused)
        return;
    const double head = double(headMs());
    lock.unlock();
    command(QStringLiteral("pause"), {AmfValue(false), AmfValue(head)});
}

void NetStream::togglePause()
{
    if (m_paused)
        resume();
    else
        pause();
}

void NetStream::seek(double seconds)
{
    if (m_mode != Mode::Playing)
        return;
    const double ms = qMax(0.0, seconds * 1000);
    m_seekTarget = quint32(ms);
    command(QStringLiteral("seek"), {AmfValue(ms)});
}

void NetStream::close()
{
    m_timer->stop();
    m_drainArmed = false;
    m_queued.clear();
    if (m_tapped && m_connection)
        m_connection->removeMediaTap(this);
    m_tapped = false;
    if (m_connection && m_streamId) {
        command(QStringLiteral("closeStream"), {});
        m_connection->sendCommand(0, QStringLiteral("deleteStream"), 0,
                                  {AmfValue(nullptr), AmfValue(double(m_streamId))});
    }
    m_streamId = 0;
    QMutexLocker lock(&m_clock);
    m_mode = Mode::Idle;
    m_paused = false;
    m_tapDueAt = -1;
}

void NetStream::setMediaHandler(MediaHandler handler)
{
    if (m_tapped && m_connection)
        m_connection->removeMediaTap(this);
    m_tapped = false;
    m_mediaHandler = std::move(handler);
    updateTap();
}

void NetStream::updateTap()
{
    if (m_tapped || !m_mediaHandler || !m_connection || !m_streamId)
        return;
    m_tapped = true;
    m_connection->addMediaTap(m_streamId, this);
}

void NetStream::receiveAudio(bool on)
{
    whenReady([this, on] { command(QStringLiteral("receiveAudio"), {AmfValue(on)}); });
}

void NetStream::receiveVideo(bool on)
{
    whenReady([this, on] { command(QStringLiteral("receiveVideo"), {AmfValue(on)}); });
}

void NetStream::receiveVideoFPS(double fps)
{
    m_receiveFps = fps;
    whenReady([this, fps] { command(QStringLiteral("receiveVideoFPS"), {AmfValue(fps)}); });
}

void NetStream::setBufferTime(double seconds)
{
    {
        QMutexLocker lock(&m_clock);
        m_bufferTime = qMax(0.0, seconds);
    }
    updateGathering();
    if (m_streamId)
        sendBufferLength();
}

void NetStream::setReadGathering(int ms)
{
    m_pacedGatherMs = qBound(0, ms, MaxGatherMs);
    updateGathering();
}

// The buffer time is written on this thread only, so it is read here without the lock.
void NetStream::updateGathering()
{
    m_gatherMs.store(qMax(gatherFor(m_bufferTime), m_pacedGatherMs), std::memory_order_relaxed);
}

void NetStream::sendBufferLength()
{
    if (m_connection)
        m_connection->sendMessage(Control::setBufferLength(m_streamId, quint32(m_bufferTime * 1000)));
}

quint32 NetStream::headMs() const
{
    return headMsAt(clockNs());
}

quint32 NetStream::headMsAt(qint64 nowNs) const
{
    if (m_buffering || m_paused || m_headStart < 0)
        return m_headBase;
    return qMin<quint64>(quint64(m_headBase) + quint64((nowNs - m_headStart) / 1000000), m_lastTimestamp);
}

double NetStream::time() const
{
    QMutexLocker lock(&m_clock);
    if (m_mode == Mode::Publishing)
        return m_sentTimestamp / 1000.0;
    return headMs() / 1000.0;
}

double NetStream::bufferLength() const
{
    QMutexLocker lock(&m_clock);
    if (!m_haveData)
        return 0;
    const quint32 head = headMs();
    return m_lastTimestamp > head ? (m_lastTimestamp - head) / 1000.0 : 0.0;
}

void NetStream::resetBuffer(double headSeconds)
{
    m_buffering = true;
    m_haveData = false;
    m_headBase = quint32(headSeconds * 1000);
    m_lastTimestamp = m_headBase;
    m_headStart = -1;
}

void NetStream::send(const QString &handler, const QList<AmfValue> &args)
{
    whenReady([this, handler, args] {
        QList<AmfValue> values{AmfValue(handler)};
        values += args;
        RtmpMessage m;
        m.type = MessageType::DataAmf0;
        m.streamId = m_streamId;
        m.timestamp = m_sentTimestamp;
        m.chunkStreamId = DataChunkStream;
        m.payload = Amf0Writer::encodeAll(values);
        if (m_connection)
            m_connection->sendMessage(m);
    });
}

void NetStream::setMetaData(const AmfValue &metadata)
{
    send(QStringLiteral("@setDataFrame"), {AmfValue(QStringLiteral("onMetaData")), metadata});
}

void NetStream::sendTag(const FlvTag &tag)
{
    if (!m_connection || !m_streamId || m_mode != Mode::Publishing)
        return;
    RtmpMessage m;
    m.type = tag.type == FlvTag::Script ? quint8(MessageType::DataAmf0) : tag.type;
    m.streamId = m_streamId;
    m.timestamp = tag.timestamp;
    m.chunkStreamId = tag.type == FlvTag::Video   ? VideoChunkStream
                      : tag.type == FlvTag::Audio ? AudioChunkStream
                                                  : DataChunkStream;
    m.payload = tag.data;
    m_sentTimestamp = tag.timestamp;
    m_connection->sendMessage(m);
}

void NetStream::emitStatus(const QString &code, const QString &level, const QString &description)
{
    Q_EMIT netStatus(RtmpConnection::statusInfo(code, level, description));
}

bool NetStream::handleCommand(RtmpConnection *, const RtmpMessage &message, const QString &name, double,
                              const QList<AmfValue> &args)
{
    if (!m_streamId || message.streamId != m_streamId)
        return false;
    if (name == QLatin1String("onStatus")) {
        handleStatus(args.value(1));
        return true;
    }
    return false;
}

void NetStream::handleStatus(const AmfValue &info)
{
    const AmfValue &code = info.memberRef(u"code");
    bool unpaused = false;
    bool ended;
    {
        QMutexLocker lock(&m_clock);
        if (textIs(code, u"NetStream.Play.Reset") || textIs(code, u"NetStream.Seek.Notify")) {
            m_ended = false;
            resetBuffer(textIs(code, u"NetStream.Seek.Notify") ? m_seekTarget / 1000.0
                                                                       : m_headBase / 1000.0);
        } else if (textIs(code, u"NetStream.Play.Start")) {
            m_ended = false;
        } else if (textIs(code, u"NetStream.Pause.Notify")) {
            m_headBase = headMs();
            m_paused = true;
        } else if (textIs(code, u"NetStream.Unpause.Notify")) {
            m_paused = false;
            m_headStart = clockNs();
            unpaused = true;
        } else if (textIs(code, u"NetStream.Play.Stop") ||
                   textIs(code, u"NetStream.Play.UnpublishNotify")) {
            m_ended = true;
        }
        ended = m_ended;
    }
    if (unpaused)
        armDrainTimer();
    Q_EMIT netStatus(info);
    if (ended)
        flushBuffer();
}

void NetStream::onMessage(const RtmpMessage &message)
{
    if (!m_streamId || message.streamId != m_streamId)
        return;
    switch (message.type) {
    case MessageType::Audio:
    case MessageType::Video:
        onMedia({message.type, message.timestamp, message.payload});
        break;
    case MessageType::DataAmf0:
    case MessageType::DataAmf3: {
        const AmfDecodeResult r = message.type == MessageType::DataAmf0
                                      ? decodeAmfValues(message.payload)
                                      : decodeCommandPayload(message.payload, true);
        if (!r.ok() || r.values.isEmpty() || !r.values[0].isString())
            return; // a malformed data message is dropped, the stream goes on
        QList<AmfValue> args = r.values.mid(1);
        QString handler = r.values[0].toString();
        if (handler == QLatin1String("@setDataFrame") && !args.isEmpty()) {
            handler = args[0].toString();
            args.removeFirst();
        }
        const bool complete = handler == QLatin1String("onPlayStatus") && !args.isEmpty() &&
                              textIs(args.first().memberRef(u"code"), u"NetStream.Play.Complete");
        if (m_mode == Mode::Playing)
            onMedia({FlvTag::Script, message.timestamp,
                     message.type == MessageType::DataAmf0 ? message.payload : message.payload.mid(1)});
        Q_EMIT dataReceived(handler, args);
        if (complete) {
            m_ended = true;
            flushBuffer();
        }
        break;
    }
    case MessageType::Aggregate: {
        for (const RtmpMessage &sub : splitAggregate(message)) {
            if (sub.type == MessageType::Audio || sub.type == MessageType::Video ||
                sub.type == MessageType::DataAmf0)
                onMessage(sub);
        }
        break;
    }
    default:
        break;
    }
}

bool NetStream::clockTag(quint32 timestamp, qint64 nowNs)
{
    if (!m_haveData) {
        m_haveData = true;
        m_headBase = timestamp;
        m_lastTimestamp = timestamp;
    }
    if (timestamp > m_lastTimestamp)
        m_lastTimestamp = timestamp;
    if (m_buffering && (m_lastTimestamp - m_headBase >= quint32(m_bufferTime * 1000) || m_bufferTime <= 0)) {
        m_buffering = false;
        m_headStart = nowNs;
        return true;
    }
    return false;
}

qint64 NetStream::drainAtMs(qint64 nowNs) const
{
    const quint32 head = headMsAt(nowNs);
    const int wait = int(qMin<quint32>(m_lastTimestamp - qMin(head, m_lastTimestamp), 60000)) + 150;
    return nowNs / 1000000 + wait;
}

void NetStream::onMedia(const FlvTag &tag)
{
    if (tag.type != FlvTag::Script) {
        bool full;
        {
            QMutexLocker lock(&m_clock);
            full = clockTag(tag.timestamp, clockNs());
        }
        if (full)
            emitStatus(QStringLiteral("NetStream.Buffer.Full"), QStringLiteral("status"));
        armDrainTimer();
    }
    Q_EMIT tagReceived(tag);
}

void NetStream::media(const RtmpMessage &message)
{
    const qint64 nowNs = clockNs();
    bool full;
    // Before the connection's media thread starts, the tap is called on this one.
    const bool here = QThread::currentThread() == thread();
    {
        QMutexLocker lock(&m_clock);
        full = clockTag(message.timestamp, nowNs);
        if (!here && !m_buffering && !m_paused)
            m_tapDueAt = drainAtMs(nowNs);
    }
    if (full)
        QMetaObject::invokeMethod(
            this, [this] { emitStatus(QStringLiteral("NetStream.Buffer.Full"), QStringLiteral("status")); },
            Qt::QueuedConnection);
    if (here)
        armDrainTimer();
    m_mediaHandler({message.type, message.timestamp, message.payload});
}

qint64 NetStream::dueAtMs() const
{
    QMutexLocker lock(&m_clock);
    return m_tapDueAt;
}

// On the media I/O thread: the head would have caught up with the data by now.
void NetStream::due(qint64 nowMs)
{
    Q_UNUSED(nowMs);
    const qint64 nowNs = clockNs();
    QMutexLocker lock(&m_clock);
    m_tapDueAt = -1;
    if (m_mode != Mode::Playing || m_buffering || m_paused || !m_haveData)
        return;
    const quint32 head = headMsAt(nowNs);
    if (head >= m_lastTimestamp && m_headStart >= 0 &&
        quint64(m_headBase) + quint64((nowNs - m_headStart) / 1000000) > quint64(m_lastTimestamp) + 100) {
        m_headBase = m_lastTimestamp;
        m_buffering = true;
        lock.unlock();
        QMetaObject::invokeMethod(
            this, [this] { emitStatus(QStringLiteral("NetStream.Buffer.Empty"), QStringLiteral("status")); },
            Qt::QueuedConnection);
        return;
    }
    m_tapDueAt = drainAtMs(nowNs);
}

// One single-shot timer for the moment the head would catch up with the data. Arrivals move
// that moment later; the timer follows only once it is due within 75 ms (a few times a second,
// not for every tag), so that while data flows it never fires: a wake-up costs far more than
// moving a timer. Should it fire early all the same, tick() arms it again for the rest. Media
// read on the media I/O thread leave it to that thread's loop.
void NetStream::armDrainTimer()
{
    QMutexLocker lock(&m_clock);
    if (m_buffering || m_paused)
        return;
    const qint64 nowNs = clockNs();
    if (m_tapped && m_connection && m_connection->link() && m_connection->link()->readsOnMediaThread()) {
        m_tapDueAt = drainAtMs(nowNs);
        lock.unlock();
        m_connection->wakeMediaReader();
        return;
    }
    const qint64 at = drainAtMs(nowNs);
    const qint64 now = nowNs / 1000000;
    if (m_drainArmed && m_drainAt <= at && m_drainAt - now > 75)
        return;
    m_drainAt = at;
    m_drainArmed = true;
    lock.unlock();
    m_timer->start(int(at - now));
}

void NetStream::flushBuffer()
{
    // No more data will come: play out what is there even if it is less than the buffer time.
    {
        QMutexLocker lock(&m_clock);
        if (m_mode != Mode::Playing || !m_buffering || !m_haveData || m_lastTimestamp <= m_headBase)
            return;
        m_buffering = false;
        m_headStart = clockNs();
    }
    emitStatus(QStringLiteral("NetStream.Buffer.Flush"), QStringLiteral("status"));
    armDrainTimer();
}

void NetStream::tick()
{
    {
        QMutexLocker lock(&m_clock);
        m_drainArmed = false;
        if (m_mode != Mode::Playing || m_buffering || m_paused || !m_haveData)
            return;
        // The head caught up with the data: the buffer ran dry.
        const qint64 nowNs = clockNs();
        const quint32 head = headMsAt(nowNs);
        if (head >= m_lastTimestamp && m_headStart >= 0 &&
            quint64(m_headBase) + quint64((nowNs - m_headStart) / 1000000) > quint64(m_lastTimestamp) + 100) {
            m_headBase = m_lastTimestamp;
            m_buffering = true;
            lock.unlock();
            emitStatus(QStringLiteral("NetStream.Buffer.Empty"), QStringLiteral("status"));
            return;
        }
    }
    armDrainTimer();
}

} // namespace rtmp
