#include "rtmp/NetConnection.h"

#include "rtmp/Amf0.h"
#include "rtmp/MessageSession.h"
#include "rtmp/RtmfpClientLink.h"
#include "rtmp/RtmptClientTransport.h"
#include "rtmp/Transport.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNetConnection, "lumora.rtmp.netconnection")

namespace rtmp {

namespace {
const QString kSuccess = QStringLiteral("NetConnection.Connect.Success");
const QString kRejected = QStringLiteral("NetConnection.Connect.Rejected");
const QString kFailed = QStringLiteral("NetConnection.Connect.Failed");
const QString kClosed = QStringLiteral("NetConnection.Connect.Closed");
const QString kCallFailed = QStringLiteral("NetConnection.Call.Failed");
} // namespace

NetConnection::NetConnection(QObject *parent) : RtmpConnection(parent)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(30000);
    QObject::connect(&m_connectTimer, &QTimer::timeout, this,
                     [this] { failConnect(QStringLiteral("no answer from the server")); });
}

NetConnection::~NetConnection()
{
    attachSession(nullptr);
}

void NetConnection::setObjectEncoding(int encoding)
{
    m_requestedEncoding = encoding == 3 ? 3 : 0;
}

bool NetConnection::handshakeUsedDigest() const
{
    return session() && session()->peerUsedDigest();
}

void NetConnection::emitStatus(const AmfValue &info)
{
    Q_EMIT netStatus(info);
}

void NetConnection::emitStatusLater(const AmfValue &info)
{
    const quint64 attempt = m_attempt;
    QTimer::singleShot(0, this, [this, info, attempt] {
        if (attempt == m_attempt)
            emitStatus(info);
    });
}

void NetConnection::teardown()
{
    m_connectTimer.stop();
    if (MessageLink *s = link()) {
        s->disconnect(this);
        s->close();
    }
    attachSession(nullptr);
}

void NetConnection::connect(const QString &address, const QList<AmfValue> &args)
{
    if (m_state == State::Connecting || m_state == State::Connected) {
        // A new connect replaces the old connection without its status events.
        ++m_attempt;
        teardown();
        if (!failPendingCalls(QStringLiteral("connection replaced")))
            return;
    }
    ++m_attempt;
    m_uri = address;
    m_connectArgs = args;
    m_connectInfo = AmfValue();
    m_serverProperties = AmfValue();
    m_address = RtmpAddress::parse(address);
    m_state = State::Connecting;
    m_connectSent = false;
    setObjectEncodingInternal(0); // the connect exchange itself is AMF0
    setNextTransactionId(2);      // 1 is the connect command

    if (!m_address.valid) {
        m_state = State::Closed;
        emitStatusLater(statusInfo(kFailed, QStringLiteral("error"), m_address.error));
        return;
    }
    if (m_address.protocol == RtmpAddress::Protocol::Rtmfp) {
        auto *link = new RtmfpClientLink(m_address.host, m_address.port, m_uri, m_rtmfpConnectTimeout, this);
        link->setChunkLimits(m_chunkLimits);
        attachSession(link);
        link->start();
        // The link holds messages until its session is open and sends them in the packets
        // that open it: the connect command waits for no word from the link back here.
        RtmpMessage command;
        QString error;
        if (connectCommand(&command, &error)) {
            m_connectSent = true;
            sendMessage(command);
        }
        m_connectTimer.start();
        return;
    }

    Transport *transport = nullptr;
    if (m_address.protocol == RtmpAddress::Protocol::Rtmpt) {
        auto *t = new RtmptClientTransport;
        t->connectToHost(m_address.host, m_address.port);
        transport = t;
    } else {
        auto *t = new TcpTransport;
        t->connectToHost(m_address.host, m_address.port);
        transport = t;
    }
    attachSession(
        new MessageSession(Handshake::Role::Client, transport, this, m_chunkLimits, m_signedHandshake));
    m_connectTimer.start();
}

void NetConnection::onSessionEstablished()
{
    if (std::exchange(m_connectSent, false))
        return; // it went ahead of the link being up
    RtmpMessage m;
    QString error;
    if (!connectCommand(&m, &error)) {
        failConnect(error);
        return;
    }
    sendMessage(m);
}

bool NetConnection::connectCommand(RtmpMessage *message, QString *error) const
{
    AmfValue cmd = AmfValue::object({
        {QStringLiteral("app"), m_address.app},
        {QStringLiteral("flashVer"), m_flashVer},
        {QStringLiteral("swfUrl"), QString()},
        {QStringLiteral("tcUrl"), m_address.tcUrl},
        {QStringLiteral("fpad"), false},
        {QStringLiteral("capabilities"), AmfValue::number(239)},
        {QStringLiteral("audioCodecs"), AmfValue::number(3575)},
        {QStringLiteral("videoCodecs"), AmfValue::number(252)},
        {QStringLiteral("videoFunction"), AmfValue::number(1)},
        {QStringLiteral("pageUrl"), QString()},
        {QStringLiteral("objectEncoding"), AmfValue::number(m_requestedEncoding)},
    });
    // The connect command is AMF0; with AMF3 encoding its arguments go through the switch.
    Amf0Writer w;
    w.write(AmfValue(QStringLiteral("connect")));
    w.write(AmfValue::number(1));
    w.write(cmd);
    w.setAmf3Switch(m_requestedEncoding == 3);
    for (const AmfValue &a : std::as_const(m_connectArgs))
        w.write(a);
    if (w.hasError()) {
        *error = QStringLiteral("connect arguments cannot be encoded: ") + w.errorString();
        return false;
    }
    message->type = MessageType::CommandAmf0;
    message->payload = w.takeData();
    return true;
}

void NetConnection::failConnect(const QString &description)
{
    if (m_state != State::Connecting)
        return;
    m_state = State::Closed;
    ++m_attempt;
    teardown();
    if (!failPendingCalls(QStringLiteral("connection failed")))
        return;
    emitStatus(statusInfo(kFailed, QStringLiteral("error"), description));
}

void NetConnection::onConnectAnswer(const CallResult &result)
{
    m_connectTimer.stop();
    // values: properties (null in an _error), then the info object.
    AmfValue info = result.values.value(1);
    m_serverProperties = result.values.value(0);
    if (result.ok) {
        if (!info.isObject() && !info.isEcmaArray())
            info = statusInfo(kSuccess, QStringLiteral("status"), QString());
        const QString code = info.member(u"code").toString();
        if (code != kSuccess) {
            failConnect(QStringLiteral("unexpected connect answer ") + code);
            return;
        }
        m_connectInfo = info;
        m_state = State::Connected;
        const AmfValue enc = info.member(u"objectEncoding");
        setObjectEncodingInternal(enc.isNumber() ? (enc.toInt() == 3 ? 3 : 0) : m_requestedEncoding);
        emitStatus(info);
        return;
    }
    // _error: usually a rejection with the application's object; pass on what it holds.
    if (!info.isObject() && !info.isEcmaArray())
        info = statusInfo(kRejected, QStringLiteral("error"), QString());
    if (info.memberRef(u"code").toString().isEmpty())
        info.insert(QStringLiteral("code"), kRejected);
    if (!info.memberRef(u"level").isString())
        info.insert(QStringLiteral("level"), QStringLiteral("error"));
    m_connectInfo = info;
    m_state = State::Closed;
    ++m_attempt;
    teardown();
    if (!failPendingCalls(QStringLiteral("connection rejected")))
        return;
    emitStatus(info);
}

void NetConnection::call(const QString &name, ResultHandler handler, const QList<AmfValue> &args)
{
    if (m_state != State::Connected || !isOpen()) {
        if (handler) {
            CallResult r;
            r.error = QStringLiteral("not connected");
            handler(r);
        }
        emitStatusLater(statusInfo(kCallFailed, QStringLiteral("error"),
                                   QStringLiteral("call \"%1\" on a closed connection").arg(name)));
        return;
    }
    QList<AmfValue> all;
    all.reserve(args.size() + 1);
    all.append(AmfValue::null());
    all.append(args);
    sendCall(0, name, all, std::move(handler));
}

void NetConnection::close()
{
    if (m_state == State::Idle || m_state == State::Closed)
        return;
    const bool wasConnected = m_state == State::Connected;
    m_state = State::Closed;
    ++m_attempt;
    teardown();
    if (!failPendingCalls(QStringLiteral("connection closed")))
        return;
    if (wasConnected)
        emitStatusLater(statusInfo(kClosed, QStringLiteral("status"), QString()));
}

void NetConnection::onSessionClosed(const QString &error)
{
    m_connectTimer.stop();
    if (m_state == State::Connecting) {
        failConnect(error.isEmpty() ? QStringLiteral("connection closed by the server") : error);
        return;
    }
    if (m_state != State::Connected)
        return;
    m_state = State::Closed;
    if (!failPendingCalls(QStringLiteral("connection closed")))
        return;
    AmfValue info = statusInfo(kClosed, QStringLiteral("status"), error);
    emitStatus(info);
}

bool NetConnection::dispatchCommand(const RtmpMessage &message, const QString &name, double transactionId,
                                    const QList<AmfValue> &args)
{
    if (m_state == State::Connecting) {
        if (transactionId == 1 && (name == u"_result" || name == u"_error")) {
            CallResult r;
            r.ok = name == u"_result";
            r.values = args;
            onConnectAnswer(r);
            return true;
        }
        // Anything else before the answer (onBWDone...) goes the usual way.
    }
    if (message.streamId != 0)
        return false;
    if (name == u"_result" || name == u"_error") {
        qCInfo(lcNetConnection) << "answer for unknown transaction" << transactionId << "dropped";
        return true;
    }
    if (name == u"onStatus") {
        const AmfValue info = args.value(1);
        if (info.memberRef(u"code").isString())
            emitStatus(info);
        return true;
    }

    const QList<AmfValue> callArgs = args.mid(1); // after the command object
    AmfValue answer;
    QPointer<NetConnection> self(this);
    const ClientCallTable::Outcome outcome = client()->invoke(name, callArgs, &answer);
    if (outcome == ClientCallTable::Outcome::Handled) {
        // The handler may have closed or even deleted this connection.
        if (self && transactionId != 0 && isOpen())
            sendResult(0, transactionId, answer);
        return true;
    }
    qCWarning(lcNetConnection).noquote()
        << "server call" << name << "with" << callArgs.size() << "arguments dropped:"
        << (outcome == ClientCallTable::Outcome::UnknownName ? "not an allowed name"
                                                             : "arguments do not fit");
    if (transactionId != 0 && isOpen())
        sendError(0, transactionId,
                  statusInfo(kCallFailed, QStringLiteral("error"),
                             QStringLiteral("Method not found (%1).").arg(name)));
    return true;
}

} // namespace rtmp
