#include "rtmp/RtmpConnection.h"

#include "rtmp/Amf0.h"
#include "rtmp/CommandHandler.h"
#include "rtmp/MessageSession.h"
#include "rtmp/Transport.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QTimer>

Q_LOGGING_CATEGORY(lcConnection, "lumora.rtmp.connection")

namespace rtmp {

RtmpConnection::RtmpConnection(QObject *parent) : QObject(parent) {}

RtmpConnection::~RtmpConnection()
{
    // Handlers must not run against a half-destroyed connection, nor taps against streams
    // going with it.
    m_pending.clear();
    if (m_session)
        m_session->removeAllMediaTaps();
}

void RtmpConnection::connectNotify(const QMetaMethod &signal)
{
    m_messageReceivers.connected(signal);
}

void RtmpConnection::disconnectNotify(const QMetaMethod &signal)
{
    m_messageReceivers.disconnected(signal);
}

MessageSession *RtmpConnection::session() const
{
    return qobject_cast<MessageSession *>(m_session.data());
}

void RtmpConnection::attachSession(MessageLink *session)
{
    if (m_session) {
        // Its streams end with it: nothing more reaches their taps.
        m_session->removeAllMediaTaps();
        m_bytesInBase += m_session->bytesIn();
        m_bytesOutBase += m_session->bytesOut();
        m_session->disconnect(this);
        m_session->setMessageHandler({});
        m_session->deleteLater();
    }
    m_session = session;
    if (!session)
        return;
    session->setParent(this);
    // A plain call rather than a signal: every message of the stream passes here.
    session->setMessageHandler([this](const RtmpMessage &m) { onMessage(m); });
    connect(session, &MessageLink::userControlReceived, this, &RtmpConnection::userControlReceived);
    connect(session, &MessageLink::established, this, [this] { onSessionEstablished(); });
    connect(session, &MessageLink::closed, this, [this](const QString &error) { onSessionClosed(error); });
}

quint64 RtmpConnection::bytesIn() const
{
    return m_bytesInBase + (m_session ? m_session->bytesIn() : 0);
}

quint64 RtmpConnection::bytesOut() const
{
    return m_bytesOutBase + (m_session ? m_session->bytesOut() : 0);
}

qint64 RtmpConnection::queuedOutputBytes() const
{
    return m_session ? m_session->queuedOutputBytes() : 0;
}

bool RtmpConnection::isOpen() const
{
    return m_session && m_session->isOpen();
}

QString RtmpConnection::peerAddress() const
{
    return m_session ? m_session->peerAddress() : QString();
}

AmfValue RtmpConnection::statusInfo(const QString &code, const QString &level, const QString &description)
{
    return AmfValue::object({{QStringLiteral("level"), level},
                             {QStringLiteral("code"), code},
                             {QStringLiteral("description"), description}});
}

void RtmpConnection::sendMessage(const RtmpMessage &message)
{
    if (m_session)
        m_session->sendMessage(message);
}

void RtmpConnection::sendCommand(quint32 streamId, const QString &name, double transactionId,
                                 const QList<AmfValue> &args)
{
    const bool amf3 = m_objectEncoding == 3;
    Amf0Writer w;
    if (amf3)
        w.writeU8(0);
    w.write(AmfValue(name));
    w.write(AmfValue::number(transactionId));
    w.setAmf3Switch(amf3);
    for (const AmfValue &v : args)
        w.write(v);
    if (w.hasError()) {
        qCWarning(lcConnection) << "command" << name << "cannot be encoded:" << w.errorString();
        return;
    }
    RtmpMessage m;
    m.type = amf3 ? MessageType::CommandAmf3 : MessageType::CommandAmf0;
    m.streamId = streamId;
    m.payload = w.takeData();
    sendMessage(m);
}

double RtmpConnection::sendCall(quint32 streamId, const QString &name, const QList<AmfValue> &args,
                                ResultHandler handler)
{
    if (!isOpen()) {
        if (handler) {
            CallResult r;
            r.error = QStringLiteral("not connected");
            handler(r);
        }
        return 0;
    }
    double id = 0;
    if (handler) {
        id = nextTransactionId();
        m_pending.insert(id, std::move(handler));
        if (m_callTimeout > 0) {
            QTimer::singleShot(m_callTimeout, this, [this, id] {
                const auto it = m_pending.find(id);
                if (it == m_pending.end())
                    return;
                const ResultHandler h = std::move(it.value());
                m_pending.erase(it);
                CallResult r;
                r.error = QStringLiteral("timed out");
                h(r);
            });
        }
    }
    sendCommand(streamId, name, id, args);
    return id;
}

void RtmpConnection::sendResult(quint32 streamId, double transactionId, const AmfValue &value)
{
    sendCommand(streamId, QStringLiteral("_result"), transactionId, {AmfValue::null(), value});
}

void RtmpConnection::sendError(quint32 streamId, double transactionId, const AmfValue &info)
{
    sendCommand(streamId, QStringLiteral("_error"), transactionId, {AmfValue::null(), info});
}

void RtmpConnection::addCommandHandler(CommandHandler *handler)
{
    if (handler && !m_handlers.contains(handler))
        m_handlers.append(handler);
}

void RtmpConnection::removeCommandHandler(CommandHandler *handler)
{
    m_handlers.removeAll(handler);
}

void RtmpConnection::addStreamReceiver(StreamMessageReceiver *receiver)
{
    if (receiver && !m_streamReceivers.contains(receiver))
        m_streamReceivers.append(receiver);
}

void RtmpConnection::removeStreamReceiver(StreamMessageReceiver *receiver)
{
    m_streamReceivers.removeAll(receiver);
}

void RtmpConnection::addMediaTap(quint32 streamId, MediaTap *tap)
{
    if (m_session)
        m_session->addMediaTap(streamId, tap);
}

void RtmpConnection::removeMediaTap(MediaTap *tap)
{
    if (m_session)
        m_session->removeMediaTap(tap);
}

void RtmpConnection::wakeMediaReader()
{
    if (m_session)
        m_session->wakeMediaReader();
}

bool RtmpConnection::failPendingCalls(const QString &why)
{
    const auto pending = std::move(m_pending);
    m_pending.clear();
    QPointer<RtmpConnection> self(this);
    for (const ResultHandler &h : pending) {
        CallResult r;
        r.error = why;
        h(r);
    }
    return !self.isNull();
}

void RtmpConnection::onMessage(const RtmpMessage &message)
{
    if (!message.isCommand()) {
        if (!admitMessage(message, nullptr))
            return;
        if (message.streamId != 0 && !m_streamReceivers.isEmpty()) {
            LifeGuard::Watch alive(m_life);
            if (m_streamReceivers.size() == 1) {
                // The usual case, one stream playing: no copy of the list for it.
                m_streamReceivers.first()->streamMessage(message);
                if (!alive)
                    return;
            } else {
                const QList<StreamMessageReceiver *> receivers = m_streamReceivers;
                for (StreamMessageReceiver *r : receivers) {
                    if (!m_streamReceivers.contains(r))
                        continue;
                    r->streamMessage(message);
                    if (!alive)
                        return;
                }
            }
        }
        if (m_messageReceivers.any())
            Q_EMIT messageReceived(message);
        return;
    }
    const AmfDecodeResult decoded =
        decodeCommandPayload(message.payload, message.type == MessageType::CommandAmf3);
    if (!decoded.ok() || decoded.values.size() < 2 || !decoded.values.at(0).isString() ||
        !decoded.values.at(1).isNumber()) {
        qCWarning(lcConnection) << "malformed command dropped:"
                                << (decoded.ok() ? QStringLiteral("no name or transaction id")
                                                 : decoded.error);
        return;
    }
    // Most commands a client gets answer its calls: their names are matched on the bytes and
    // never converted.
    static const QString result = QStringLiteral("_result"), error = QStringLiteral("_error");
    const AmfValue &nameValue = decoded.values.at(0);
    const QString name = nameValue.isString(u"_result") ? result
                         : nameValue.isString(u"_error") ? error
                                                         : nameValue.toString();
    const double txn = decoded.values.at(1).toDouble();
    const QList<AmfValue> args = decoded.values.mid(2);
    if (!admitMessage(message, &name))
        return;

    if ((name == u"_result" || name == u"_error") && txn != 0) {
        auto it = m_pending.find(txn);
        if (it != m_pending.end()) {
            ResultHandler h = std::move(it.value());
            m_pending.erase(it);
            CallResult r;
            r.ok = name == u"_result";
            r.values = args.mid(1);
            r.value = r.values.value(0);
            if (h)
                h(r);
            return;
        }
    }

    QPointer<RtmpConnection> self(this);
    const QList<CommandHandler *> handlers = m_handlers;
    for (CommandHandler *h : handlers) {
        if (!m_handlers.contains(h))
            continue;
        if (h->handleCommand(this, message, name, txn, args))
            return;
        if (!self)
            return;
    }
    if (dispatchCommand(message, name, txn, args))
        return;
    if (self)
        Q_EMIT messageReceived(message);
}

} // namespace rtmp
