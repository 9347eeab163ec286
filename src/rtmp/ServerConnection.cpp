/*
 * Carries one client from handshake to disconnect, through the states Handshaking,
 * AwaitingConnect, Deciding, Connected and Closed. Until the connect is accepted, admitMessage
 * lets only the connect command through and tight size limits apply. handleConnect finds the
 * application and asks it for a decision, which accept or reject answers, at once or later. The
 * link reports its end to onSessionClosed, which informs the application, emits disconnected and
 * schedules deletion. Application code may close or delete the connection while it runs, so state
 * and guards are checked again after such calls.
 */
#include "rtmp/ServerConnection.h"

#include "rtmp/Amf0.h"
#include "rtmp/MessageSession.h"
#include "rtmp/RtmpAddress.h"
#include "rtmp/Server.h"
#include "rtmp/ServerApplication.h"
#include "rtmp/Transport.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcServerConnection, "lumora.rtmp.server")

namespace rtmp {

ServerConnection::ServerConnection(Server *server, Transport *transport, quint64 id)
    : RtmpConnection(server), m_server(server), m_id(id)
{
    begin(new MessageSession(Handshake::Role::Server, transport, this, preConnectLimits()));
}

ServerConnection::ServerConnection(Server *server, MessageLink *link, quint64 id)
    : RtmpConnection(server), m_server(server), m_id(id)
{
    // The link was made elsewhere, so the limits are put on it before begin() starts it.
    link->setChunkLimits(preConnectLimits());
    begin(link);
}

void ServerConnection::begin(MessageLink *path)
{
    attachSession(path);
    // A client that never answers must not make the table of waiting calls grow for ever.
    setCallTimeout(60000);
    // A client that never sends its connect does not keep a slot.
    m_connectTimer.setSingleShot(true);
    // A default only: Server calls setConnectTimeout right after construction, which restarts the
    // timer.
    m_connectTimer.setInterval(30000);
    // The timer keeps running in Deciding, so an application that left the connect pending must
    // also answer within this time.
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_state != State::Connected && link())
            link()->fail(QStringLiteral("no connect in time"));
    });
    m_connectTimer.start();
    connect(&m_pingTimer, &QTimer::timeout, this, &ServerConnection::onPingTick);
    // Started last, when the timers and their handlers are in place.
    link()->start();
}

ServerConnection::~ServerConnection()
{
    attachSession(nullptr);
}

// Small bounds for a client not yet accepted: one message may take 64 KiB and pending data 128
// KiB. accept() replaces them with m_chunkLimits.
ChunkLimits ServerConnection::preConnectLimits()
{
    ChunkLimits limits;
    limits.maxMessageSize = 64 * 1024;
    limits.maxPendingBytes = 128 * 1024;
    limits.maxChunkStreams = 16;
    return limits;
}

void ServerConnection::setConnectTimeout(int ms)
{
    // Restarts the full interval from now; once connected or closed there is no connect left to
    // wait for.
    if (m_state != State::Connected && m_state != State::Closed)
        m_connectTimer.start(ms);
}

void ServerConnection::setHandshakeTimeout(int ms)
{
    if (link())
        link()->setHandshakeTimeout(ms);
}

bool ServerConnection::handshakeUsedDigest() const
{
    return session() && session()->peerUsedDigest();
}

void ServerConnection::setPingInterval(int ms)
{
    // Zero or less turns pinging off. Before the connect is accepted the value is only stored, and
    // accept() calls this again to start the timer.
    m_pingInterval = qMax(0, ms);
    m_pingTimer.stop();
    if (m_pingInterval > 0 && m_state == State::Connected) {
        m_silentTicks = 0;
        m_pingTimer.start(m_pingInterval);
    }
}

void ServerConnection::onPingTick()
{
    if (m_state != State::Connected || !link())
        return;
    const quint64 in = link()->bytesIn();
    // Any received byte counts as life, not just a ping answer. If one tick sees 500 bytes in
    // total and the next three still see 500, the count goes 1, 2, 3 and the link is failed on the
    // third.
    m_silentTicks = in == m_bytesAtLastTick ? m_silentTicks + 1 : 0;
    m_bytesAtLastTick = in;
    if (m_silentTicks >= 3) {
        link()->fail(QStringLiteral("client stopped answering"));
        return;
    }
    // The cast keeps the low 32 bits of the millisecond clock, so the value wraps about every 49.7
    // days.
    sendMessage(Control::pingRequest(quint32(QDateTime::currentMSecsSinceEpoch())));
}

void ServerConnection::onSessionEstablished()
{
    if (m_state == State::Handshaking)
        m_state = State::AwaitingConnect;
}

void ServerConnection::onSessionClosed(const QString &error)
{
    // The end is handled once, however often it is reported.
    if (m_finished)
        return;
    m_finished = true;
    // Read before the state is overwritten: onDisconnect is meant only for clients whose connect
    // was accepted.
    const bool wasConnected = m_state == State::Connected;
    m_state = State::Closed;
    m_connectTimer.stop();
    m_pingTimer.stop();
    if (!error.isEmpty())
        qCInfo(lcServerConnection) << "client" << m_id << "ended:" << error;
    // On false it returns at once without touching another member, and neither disconnected nor
    // the deletion below follows.
    if (!failPendingCalls(QStringLiteral("client disconnected")))
        return;
    if (m_app) {
        // Removed first, so that the application's connections() no longer holds this client
        // inside onDisconnect.
        m_app->m_connections.removeAll(this);
        if (wasConnected)
            m_app->onDisconnect(this);
    }
    Q_EMIT disconnected(this);
    // Deferred, because slots of disconnected and the callers up the stack still use this object.
    deleteLater();
}

void ServerConnection::close()
{
    if (link())
        link()->close();
}

void ServerConnection::abandon(const QString &reason)
{
    if (link())
        link()->fail(reason);
}

void ServerConnection::call(const QString &name, ResultHandler handler, const QList<AmfValue> &args)
{
    // The handler is run before call() returns here, so callers must be ready for an immediate
    // answer.
    if (m_state != State::Connected) {
        if (handler) {
            CallResult r;
            r.error = QStringLiteral("not connected");
            handler(r);
        }
        return;
    }
    // The null stands in the place of the command object, ahead of the arguments.
    QList<AmfValue> all{AmfValue::null()};
    all.append(args);
    sendCall(0, name, all, std::move(handler));
}

void ServerConnection::sendStatus(quint32 streamId, const AmfValue &info)
{
    sendCommand(streamId, QStringLiteral("onStatus"), 0, {AmfValue::null(), info});
}

// Gate for incoming messages. A connect on stream 0 passes while AwaitingConnect, but a repeat
// during Deciding is dropped here; once connected everything passes, and dispatchCommand deals
// with a second connect.
bool ServerConnection::admitMessage(const RtmpMessage &message, const QString *commandName)
{
    if (m_state == State::Connected)
        return true;
    if (m_state == State::AwaitingConnect && commandName && *commandName == u"connect" &&
        message.streamId == 0)
        return true;
    // Nothing reaches the application or its services before the connect is accepted.
    // Said once per client: a flood must not flood the log too.
    if (!m_droppedEarly) {
        m_droppedEarly = true;
        qCWarning(lcServerConnection)
            << "client" << m_id << "sent" << (commandName ? *commandName : QStringLiteral("a message"))
            << "before its connect was accepted; dropped (and what follows)";
    }
    return false;
}

bool ServerConnection::dispatchCommand(const RtmpMessage &message, const QString &name, double transactionId,
                                       const QList<AmfValue> &args)
{
    if (name == u"connect") {
        if (m_state == State::AwaitingConnect && message.streamId == 0)
            handleConnect(transactionId, args);
        else
            qCWarning(lcServerConnection) << "client" << m_id << "sent a second connect";
        // Consumed in either case, so that a connect does not reach onCall.
        return true;
    }
    if (message.streamId != 0)
        return false;
    if (name == u"_result" || name == u"_error")
        return true; // answer to a call we no longer wait for
    if (m_app) {
        // The first argument is the command object, which the application does not get. With
        // transaction id 0 the reply sends nothing.
        m_app->onCall(this, name, args.mid(1), CallReply(this, 0, transactionId));
        return true;
    }
    return false;
}

void ServerConnection::handleConnect(double transactionId, const QList<AmfValue> &args)
{
    // Kept in members because a pending decision is answered after this call has returned.
    m_connectTxn = transactionId;
    m_connectObject = args.value(0);
    m_connectArgs = args.mid(1);
    if (!m_connectObject.isObject() && !m_connectObject.isEcmaArray()) {
        rejectWith(QStringLiteral("NetConnection.Connect.Rejected"),
                   QStringLiteral("connect without a command object"), AmfValue());
        return;
    }
    const AmfValue enc = m_connectObject.member(u"objectEncoding");
    // Only a numeric 3 selects AMF3; a missing member, a string or another number gives 0.
    m_clientEncoding = enc.isNumber() && enc.toInt() == 3 ? 3 : 0;
    RtmpAddress::splitApp(m_connectObject.member(u"app").toString(), &m_appName, &m_instance);
    m_app = m_server ? m_server->application(m_appName) : nullptr;
    if (!m_app) {
        // Rejected rather than InvalidApp: clients treat both alike and fall back on it.
        rejectWith(QStringLiteral("NetConnection.Connect.Rejected"),
                   QStringLiteral("Application \"%1\" is not available.").arg(m_appName), AmfValue());
        return;
    }
    // Set before any application code runs, since accept() and reject() work only in this state.
    m_state = State::Deciding;
    m_app->m_connections.append(this);
    QPointer<ServerConnection> self(this);
    m_app->installServices(this);
    // installServices may have deleted or closed the connection, or already answered the connect;
    // onConnect is then skipped.
    if (!self || m_state != State::Deciding)
        return;
    const ConnectDecision d = m_app->onConnect(this, m_connectArgs);
    // If onConnect answered by itself, the state has moved on and the returned decision is
    // ignored.
    if (!self || m_state != State::Deciding)
        return;
    // Pending matches neither branch: the state stays Deciding until the application answers or
    // the connect timer fires.
    if (d.kind == ConnectDecision::Kind::Accept)
        accept(d.application);
    else if (d.kind == ConnectDecision::Kind::Reject)
        reject(d.application, d.description);
}

void ServerConnection::accept(const AmfValue &application)
{
    // A second answer, or one that comes after the client has gone, does nothing.
    if (m_state != State::Deciding)
        return;
    // Must come before setPingInterval, which starts the timer only in the Connected state.
    m_state = State::Connected;
    m_connectTimer.stop();
    link()->setChunkLimits(m_chunkLimits);
    setPingInterval(m_pingInterval);
    link()->sendWindowAckSize(MessageSession::DefaultWindowAckSize);
    link()->sendPeerBandwidth(MessageSession::DefaultWindowAckSize, BandwidthLimit::Dynamic);
    sendMessage(Control::streamBegin(0));

    const AmfValue props = AmfValue::object({
        {QStringLiteral("fmsVer"), QString(QStringLiteral("FMS/") + (m_version.isEmpty() ? serverVersion() : m_version))},
        {QStringLiteral("capabilities"), AmfValue::number(31)},
        {QStringLiteral("mode"), AmfValue::number(1)},
    });
    AmfValue info = AmfValue::object({
        {QStringLiteral("level"), QStringLiteral("status")},
        {QStringLiteral("code"), QStringLiteral("NetConnection.Connect.Success")},
        {QStringLiteral("description"), QStringLiteral("Connection succeeded.")},
        {QStringLiteral("objectEncoding"), AmfValue::number(m_clientEncoding)},
        {QStringLiteral("data"),
         AmfValue::object({{QStringLiteral("version"), m_version.isEmpty() ? serverVersion() : m_version}})},
    });
    // An undefined value means the application gave no object, and the member is then left out.
    if (!application.isUndefined())
        info.insert(QStringLiteral("application"), application);
    // The connect answer is AMF0 whatever the client asked for; later commands follow the
    // client's encoding.
    setObjectEncodingInternal(0);
    sendCommand(0, QStringLiteral("_result"), m_connectTxn, {props, info});
    setObjectEncodingInternal(m_clientEncoding);
    setNextTransactionId(1);
    // Emitted after the answer has been sent; Server uses it to free the budget slot and to mark a
    // tunnel session as admitted.
    Q_EMIT admitted(this);
}

void ServerConnection::reject(const AmfValue &application, const QString &description)
{
    if (m_state != State::Deciding)
        return;
    rejectWith(QStringLiteral("NetConnection.Connect.Rejected"),
               description.isEmpty() ? QStringLiteral("Connection failed.") : description, application);
}

void ServerConnection::rejectWith(const QString &code, const QString &description,
                                  const AmfValue &application)
{
    // Although the answer is still to be sent, the state is already Closed: admitMessage drops
    // further input, and onSessionClosed will not call onDisconnect.
    m_state = State::Closed;
    m_connectTimer.stop();
    AmfValue info = statusInfo(code, QStringLiteral("error"), description);
    if (!application.isUndefined())
        info.insert(QStringLiteral("application"), application);
    setObjectEncodingInternal(0);
    // The application object keeps its AMF3 form for a client that asked for AMF3.
    Amf0Writer w;
    w.write(AmfValue(QStringLiteral("_error")));
    w.write(AmfValue::number(m_connectTxn));
    w.write(AmfValue::null());
    // Switched on only after the name, transaction id and null are written, so that just the info
    // object is affected.
    w.setAmf3Switch(m_clientEncoding == 3);
    w.write(info);
    RtmpMessage m;
    m.type = MessageType::CommandAmf0;
    m.payload = w.takeData();
    sendMessage(m);
    // The session ends once the answer is out (for the tunnel: fetched by the client);
    // onSessionClosed then lets the connection go.
    if (link())
        link()->close();
}

} // namespace rtmp
