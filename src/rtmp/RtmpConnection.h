#pragma once

#include "rtmp/AmfValue.h"
#include "rtmp/ChunkStream.h"
#include "rtmp/LifeGuard.h"
#include "rtmp/MessageLink.h"
#include "rtmp/MessageSession.h"
#include "rtmp/ReceiverCount.h"
#include "rtmp/RtmpMessage.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

namespace rtmp {

class CommandHandler;
class MessageSession;

// What came back for a call: the answer of _result, the info object of _error, or a local
// failure (connection closed before an answer, not connected).
struct CallResult
{
    bool ok = false;
    AmfValue value;         // first value after the command object
    QList<AmfValue> values; // every value after the command object
    QString error;          // local failure text; empty when the peer answered

    QString errorCode() const { return value.member(u"code").toString(); }
};

using ResultHandler = std::function<void(const CallResult &)>;

// Takes the messages on streams other than 0 straight from the connection, ahead of
// messageReceived (a stream's media, data and control messages).
class StreamMessageReceiver
{
public:
    virtual void streamMessage(const RtmpMessage &message) = 0;

protected:
    ~StreamMessageReceiver() = default;
};

// What both ends of a connection share: the session, command encoding in AMF0 or AMF3 form,
// transaction ids with their reply handlers, and the command handler chain.
class RtmpConnection : public QObject
{
    Q_OBJECT
public:
    explicit RtmpConnection(QObject *parent = nullptr);
    ~RtmpConnection() override;

    void sendMessage(const RtmpMessage &message);
    // A command message in the connection's object encoding (type 20, or 17 with its format
    // byte). args are the values after the transaction id, command object first.
    void sendCommand(quint32 streamId, const QString &name, double transactionId,
                     const QList<AmfValue> &args);
    // Sends a command with a fresh transaction id and keeps the handler for its answer.
    // Returns the transaction id, 0 when nothing was sent (handler then gets a failure).
    double sendCall(quint32 streamId, const QString &name, const QList<AmfValue> &args,
                    ResultHandler handler);
    // Answers a command of the peer (_result or _error) on its stream.
    void sendResult(quint32 streamId, double transactionId, const AmfValue &value);
    void sendError(quint32 streamId, double transactionId, const AmfValue &info);

    // A call still unanswered after this long gets a failure ("timed out"); 0 waits for ever
    // (until the connection ends). Applies to calls made afterwards.
    void setCallTimeout(int ms) { m_callTimeout = ms; }
    int callTimeout() const { return m_callTimeout; }

    void addCommandHandler(CommandHandler *handler);
    void removeCommandHandler(CommandHandler *handler);
    void addStreamReceiver(StreamMessageReceiver *receiver);
    void removeStreamReceiver(StreamMessageReceiver *receiver);
    // A stream's audio and video straight from the reader (see MessageSession::addMediaTap): they
    // then skip the stream receivers and messageReceived. Taps belong to the session of the
    // moment: a new session starts without them.
    void addMediaTap(quint32 streamId, MediaTap *tap);
    // Returns once no call into tap runs.
    void removeMediaTap(MediaTap *tap);
    void wakeMediaReader();

    // 0 (AMF0) or 3 (AMF3).
    int objectEncoding() const { return m_objectEncoding; }
    quint64 bytesIn() const;
    quint64 bytesOut() const;
    // Bytes sent on the connection that still wait to leave (0 without a session).
    qint64 queuedOutputBytes() const;
    bool isOpen() const;
    // The RTMP session under the connection; null over other links.
    MessageSession *session() const;
    MessageLink *link() const { return m_session; }
    QString peerAddress() const;
    int pendingCallCount() const { return int(m_pending.size()); }

    static AmfValue statusInfo(const QString &code, const QString &level, const QString &description);

Q_SIGNALS:
    // Every message the connection does not consume itself.
    void messageReceived(const rtmp::RtmpMessage &message);
    void userControlReceived(quint16 event, const QByteArray &data);

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    void attachSession(MessageLink *session);
    void setObjectEncodingInternal(int encoding) { m_objectEncoding = encoding; }
    // The connection's own handling of a command the handlers did not take; false passes it
    // on as messageReceived.
    virtual bool dispatchCommand(const RtmpMessage &message, const QString &name, double transactionId,
                                 const QList<AmfValue> &args) = 0;
    // Whether a message may reach the handlers and the dispatch at all; commandName is null
    // for messages that are not commands. A server admits nothing but connect before it has
    // accepted the client.
    virtual bool admitMessage(const RtmpMessage &message, const QString *commandName)
    {
        Q_UNUSED(message);
        Q_UNUSED(commandName);
        return true;
    }
    virtual void onSessionEstablished() {}
    virtual void onSessionClosed(const QString &error) = 0;
    // Fails every call still waiting for an answer. False when a handler deleted this
    // connection: the caller must then return at once.
    [[nodiscard]] bool failPendingCalls(const QString &why);
    double nextTransactionId() { return m_nextTransaction++; }
    void setNextTransactionId(double id) { m_nextTransaction = id; }
    ChunkLimits m_chunkLimits;

private:
    void onMessage(const RtmpMessage &message);

    QPointer<MessageLink> m_session;
    QList<CommandHandler *> m_handlers;
    QList<StreamMessageReceiver *> m_streamReceivers;
    QHash<double, ResultHandler> m_pending;
    double m_nextTransaction = 1;
    int m_objectEncoding = 0;
    int m_callTimeout = 0;
    quint64 m_bytesInBase = 0;
    quint64 m_bytesOutBase = 0;
    // A stream's media skip this emission when nobody receives it.
    ReceiverCount m_messageReceivers{QMetaMethod::fromSignal(&RtmpConnection::messageReceived)};
    LifeGuard m_life;
};

} // namespace rtmp
