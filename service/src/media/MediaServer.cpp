#include "media/MediaServer.h"

#include "http/HttpHost.h"
#include "media/ConnectRecord.h"
#include "media/DeviceCheckApp.h"
#include "media/SupportConsoleApp.h"
#include "media/ClassRecorder.h"
#include "media/KavantApp.h"
#include "media/KavantBoard.h"
#include "media/KavantChat.h"
#include "media/PlaybackApp.h"
#include "media/RoomStreams.h"
#include "rtmp/AdmissionBudget.h"
#include "rtmp/Listener.h"
#include "rtmp/RtmptServer.h"
#include "rtmp/Server.h"
#include "rtmp/ServerConnection.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

// A spliced direction stops reading while this much waits to be written on the other side.
constexpr qint64 maxInFlight = 4 * 1024 * 1024;
// An HTTP request line longer than this is a web request (the tunnel's are short).
constexpr qint64 maxRequestLine = 2048;

HttpReply jsonReply(const QJsonObject &o)
{
    HttpReply r;
    r.contentType = "application/json; charset=utf-8";
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

QString modeName(MediaServer::Mode m)
{
    switch (m) {
    case MediaServer::Mode::Normal:
        return QStringLiteral("normal");
    case MediaServer::Mode::Refuse:
        return QStringLiteral("refuse");
    case MediaServer::Mode::Drop:
        return QStringLiteral("drop");
    case MediaServer::Mode::Silent:
        return QStringLiteral("silent");
    }
    return {};
}

// Bytes one way, with back-pressure: a side stops being read while the other is far behind.
void pump(QTcpSocket *from, QTcpSocket *to)
{
    if (to->state() != QAbstractSocket::ConnectedState)
        return;
    while (from->bytesAvailable() > 0 && to->bytesToWrite() < maxInFlight)
        to->write(from->read(64 * 1024));
}

} // namespace

MediaServer::MediaServer(ClassFixtures *fixtures, rtmp::AdmissionBudget *budget, QObject *parent)
    : QObject(parent), m_fixtures(fixtures), m_budget(budget), m_gate(new ConnectGate(this))
{
    m_server = new rtmp::Server(this);
    m_server->setAdmissionBudget(budget);
    m_kavant = new KavantApp(m_gate, fixtures, this);
    m_playback = new PlaybackApp(m_gate, fixtures, this);
    m_server->addApplication(QStringLiteral("kavant"), m_kavant);
    m_server->addApplication(QStringLiteral("kavantplayback"), m_playback);
    m_deviceCheck = new DeviceCheckApp(m_gate, this);
    m_server->addApplication(QStringLiteral("kavantdevicecheck"), m_deviceCheck);
    m_support = new SupportConsoleApp(m_gate, this);
    m_server->addApplication(QStringLiteral("pirelconsole"), m_support);
}

MediaServer::~MediaServer() = default;

void MediaServer::setRecordDirectory(const QString &dir)
{
    m_kavant->streams()->setRecordRoot(dir);
    m_playback->setRecordDirectory(dir);
}

void MediaServer::setRecordings(RecordStore *store, const QString &writeStore, const QString &packedDir)
{
    m_kavant->recorder()->setStoreRoot(writeStore);
    m_playback->setRecordStore(store);
    m_playback->setPackedDirectory(packedDir);
}

void MediaServer::setClipPath(const QString &path)
{
    m_kavant->streams()->setClipPath(path);
}

bool MediaServer::listen(quint16 port, QString *error)
{
    m_server->setHandshakeTimeout(m_timeouts.handshakeMs);
    m_server->setConnectTimeout(m_timeouts.connectMs);
    if (!m_server->listenRtmp(QHostAddress::LocalHost, 0) ||
        !m_server->listenRtmpt(QHostAddress::LocalHost, 0)) {
        *error = QStringLiteral("media server: ") + m_server->errorString();
        return false;
    }
    m_server->rtmptServer()->setRequestTimeout(m_timeouts.requestMs);
    m_server->rtmptServer()->setIdleTimeout(m_timeouts.idleMs);
    m_front = new rtmp::Listener(this);
    // RTMFP on the same number, the port's UDP side. A number the system picked free for TCP
    // can be some other socket's on UDP, so with no number asked for, another is picked then.
    const int attempts = port == 0 ? 32 : 1;
    for (int i = 0; i < attempts; ++i) {
        if (!m_front->listen(QHostAddress::LocalHost, port)) {
            *error = QStringLiteral("media port: ") + m_front->errorString();
            return false;
        }
        if (m_server->listenRtmfp(QHostAddress::LocalHost, m_front->serverPort())) {
            connect(m_front, &QTcpServer::newConnection, this, &MediaServer::onFrontConnection);
            return true;
        }
        m_front->close();
    }
    *error = QStringLiteral("media port (UDP): ") + m_server->errorString();
    return false;
}

QString MediaServer::hostText() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_front ? m_front->serverPort() : 0);
}

void MediaServer::onFrontConnection()
{
    while (QTcpSocket *client = m_front->nextPendingConnection()) {
        client->setParent(this);
        auto *timer = new QTimer(client);
        timer->setSingleShot(true);
        timer->start(m_timeouts.requestMs);
        connect(timer, &QTimer::timeout, client, [client] { client->abort(); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        QPointer<QTcpSocket> guard(client);
        // Until it is told apart; then the listener it goes to takes over.
        const rtmp::AdmissionBudget::Ticket ticket =
            m_budget->admitFor(client, client->peerAddress().toString(), [guard] {
                if (guard)
                    guard->abort();
            });
        auto decided = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::readyRead, this, [this, client, timer, decided, ticket] {
            if (*decided)
                return;
            const QByteArray head = client->peek(maxRequestLine);
            if (head.isEmpty())
                return;
            Target target = Target::Rtmp;
            if (head.at(0) != 3 && head.at(0) != 6) {
                // HTTP: the tunnel's commands, or a web request.
                const qsizetype eol = head.indexOf('\n');
                if (eol < 0 && head.size() < maxRequestLine)
                    return;
                const QByteArray line = head.left(eol < 0 ? head.size() : eol);
                const QByteArray path = line.split(' ').value(1);
                bool tunnel = false;
                for (const char *cmd : {"/open/", "/send/", "/idle/", "/close/", "/fcs/"})
                    tunnel = tunnel || path.startsWith(cmd);
                target = tunnel ? Target::Rtmpt : Target::Web;
            }
            *decided = true;
            timer->stop();
            m_budget->release(ticket);
            if (target != Target::Web && m_gate->modeFor(target == Target::Rtmpt) == Mode::Refuse) {
                std::fprintf(stderr, "lumora-service: media: %s connection refused (test mode)\n",
                             target == Target::Rtmpt ? "RTMPT" : "RTMP");
                client->abort();
                client->deleteLater();
                return;
            }
            if (target == Target::Web && m_webPort == 0) {
                client->abort();
                client->deleteLater();
                return;
            }
            splice(client, target == Target::Rtmp    ? m_server->rtmpPort()
                           : target == Target::Rtmpt ? m_server->rtmptPort()
                                                     : m_webPort);
        });
    }
}

void MediaServer::splice(QTcpSocket *client, quint16 port)
{
    auto *inner = new QTcpSocket(client);
    inner->setProxy(QNetworkProxy::NoProxy);
    inner->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A side that is not read fast enough fills its buffer and then waits on TCP, not on memory.
    client->setReadBufferSize(maxInFlight);
    inner->setReadBufferSize(maxInFlight);
    QPointer<QTcpSocket> c(client);
    QPointer<QTcpSocket> i(inner);
    auto end = [c, i] {
        if (c && c->state() != QAbstractSocket::UnconnectedState)
            c->disconnectFromHost();
        if (i && i->state() != QAbstractSocket::UnconnectedState)
            i->disconnectFromHost();
    };
    QObject::disconnect(client, &QTcpSocket::readyRead, this, nullptr);
    connect(client, &QTcpSocket::readyRead, inner, [client, inner] { pump(client, inner); });
    connect(inner, &QTcpSocket::readyRead, client, [client, inner] { pump(inner, client); });
    connect(inner, &QTcpSocket::bytesWritten, client, [client, inner] { pump(client, inner); });
    connect(client, &QTcpSocket::bytesWritten, inner, [client, inner] { pump(inner, client); });
    connect(inner, &QTcpSocket::connected, client, [client, inner] {
        // Set before the connect, the option never reached the socket.
        inner->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        pump(client, inner);
    });
    connect(inner, &QTcpSocket::disconnected, client, [client, inner, end] {
        pump(inner, client);
        end();
    });
    connect(client, &QTcpSocket::disconnected, inner, end);
    connect(inner, &QTcpSocket::errorOccurred, client, [end](QAbstractSocket::SocketError) { end(); });
    inner->connectToHost(QHostAddress::LocalHost, port);
}

void MediaServer::addTestRoutes(HttpHost *http)
{
    http->addExactRoute(
        QStringLiteral("/_test/media"), [this](const HttpRequest &request, const HttpRespond &respond) {
            const QString transport = request.query.hasQueryItem(QStringLiteral("transport"))
                                          ? request.query.queryItemValue(QStringLiteral("transport"))
                                          : QStringLiteral("rtmp");
            if (request.query.hasQueryItem(QStringLiteral("mode"))) {
                const QString name = request.query.queryItemValue(QStringLiteral("mode"));
                Mode mode;
                if (name == QLatin1String("normal"))
                    mode = Mode::Normal;
                else if (name == QLatin1String("refuse"))
                    mode = Mode::Refuse;
                else if (name == QLatin1String("drop"))
                    mode = Mode::Drop;
                else if (name == QLatin1String("silent"))
                    mode = Mode::Silent;
                else {
                    respond(HttpReply::text(400, "mode is one of normal, refuse, drop, silent\n"));
                    return;
                }
                if (transport == QLatin1String("rtmp"))
                    m_gate->setMode(false, mode);
                else if (transport == QLatin1String("rtmpt"))
                    m_gate->setMode(true, mode);
                else if (transport == QLatin1String("rtmfp"))
                    m_gate->setRtmfpMode(mode);
                else if (transport == QLatin1String("all")) {
                    m_gate->setMode(false, mode);
                    m_gate->setMode(true, mode);
                    m_gate->setRtmfpMode(mode);
                } else {
                    respond(HttpReply::text(400, "transport is one of rtmp, rtmpt, rtmfp, all\n"));
                    return;
                }
                m_server->setRtmfpSilent(m_gate->rtmfpMode() == Mode::Refuse);
            }
            respond(jsonReply({{QStringLiteral("rtmp"), modeName(m_gate->modeFor(false))},
                               {QStringLiteral("rtmpt"), modeName(m_gate->modeFor(true))},
                               {QStringLiteral("rtmfp"), modeName(m_gate->rtmfpMode())},
                               {QStringLiteral("host"), hostText()},
                               {QStringLiteral("rooms"), QJsonArray::fromStringList(m_kavant->rooms())}}));
        });
    http->addExactRoute(
        QStringLiteral("/_test/media/kick"), [this](const HttpRequest &request, const HttpRespond &respond) {
            if (!request.query.hasQueryItem(QStringLiteral("user"))) {
                respond(HttpReply::text(400, "user names the full user name to disconnect\n"));
                return;
            }
            const QString user = request.query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
            const int n = m_kavant->kick(user) + m_playback->kick(user);
            respond(jsonReply({{QStringLiteral("kicked"), n}}));
        });
    http->addExactRoute(QStringLiteral("/_test/media/connects"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            respond(jsonReply({{QStringLiteral("connects"), m_gate->connects()}}));
                        });
    http->addExactRoute(QStringLiteral("/_test/media/reset"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            m_gate->reset();
                            m_server->setRtmfpSilent(false);
                            m_kavant->resetClass();
                            m_deviceCheck->reset();
                            m_support->reset();
                            respond(HttpReply::text(200, "reset\n"));
                        });
    addClassRoutes(http);
}

namespace {

QString queryText(const HttpRequest &request, const char *key)
{
    return request.query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// A JSON value of the query (or, when the key is absent, the fallback); false when it is not JSON.
bool queryJson(const HttpRequest &request, const char *key, const QJsonValue &fallback, QJsonValue *out)
{
    if (!request.query.hasQueryItem(QLatin1String(key))) {
        *out = fallback;
        return true;
    }
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson("[" + queryText(request, key).toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || d.array().size() != 1)
        return false;
    *out = d.array().first();
    return true;
}

bool queryInt(const HttpRequest &request, const char *key, int *out)
{
    if (!request.query.hasQueryItem(QLatin1String(key)))
        return true;
    bool ok = false;
    const int v = queryText(request, key).toInt(&ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

void MediaServer::addClassRoutes(HttpHost *http)
{
    http->addExactRoute(
        QStringLiteral("/_test/media/call"), [this](const HttpRequest &request, const HttpRespond &respond) {
            const QString name = queryText(request, "name");
            QJsonValue args;
            if (name.isEmpty() || !queryJson(request, "args", QJsonArray(), &args) || !args.isArray()) {
                respond(HttpReply::text(400, "name names the callback; args, when given, is a JSON array\n"));
                return;
            }
            const int n = m_kavant->sendCallback(queryText(request, "room"), queryText(request, "user"), name,
                                                 amfListFromJson(args.toArray()));
            respond(jsonReply({{QStringLiteral("sent"), n}}));
        });
    http->addExactRoute(QStringLiteral("/_test/media/calls"), [this](const HttpRequest &request,
                                                                     const HttpRespond &respond) {
        respond(jsonReply({{QStringLiteral("calls"),
                            m_kavant->clientCalls(queryText(request, "user"), queryText(request, "name"))}}));
    });
    http->addExactRoute(QStringLiteral("/_test/media/cues"), [this](const HttpRequest &request,
                                                                    const HttpRespond &respond) {
        respond(jsonReply({{QStringLiteral("cues"), m_kavant->cueEvents(queryText(request, "room"))}}));
    });
    http->addExactRoute(QStringLiteral("/_test/media/restore"), [this](const HttpRequest &request,
                                                                       const HttpRespond &respond) {
        const QString room = queryText(request, "room"), user = queryText(request, "user");
        if (room.isEmpty() || user.isEmpty()) {
            respond(HttpReply::text(400, "room and user name the restore's receiver\n"));
            return;
        }
        respond(jsonReply({{QStringLiteral("sent"), m_kavant->restoreBoard(room, user)}}));
    });
    http->addExactRoute(QStringLiteral("/_test/media/sent"), [this](const HttpRequest &request,
                                                                    const HttpRespond &respond) {
        respond(jsonReply({{QStringLiteral("sent"), m_kavant->sentCallbacks(queryText(request, "user"),
                                                                            queryText(request, "name"))}}));
    });
    http->addExactRoute(
        QStringLiteral("/_test/media/ping"), [this](const HttpRequest &request, const HttpRespond &respond) {
            int interval = m_kavant->pingInterval();
            if (!queryInt(request, "interval", &interval)) {
                respond(HttpReply::text(400, "interval is whole milliseconds (0 stops the clock)\n"));
                return;
            }
            if (request.query.hasQueryItem(QStringLiteral("interval")))
                m_kavant->setPingInterval(interval);
            const int pinged = queryText(request, "now") == QLatin1String("1") ? m_kavant->pingNow() : 0;
            respond(jsonReply({{QStringLiteral("interval"), m_kavant->pingInterval()},
                               {QStringLiteral("pinged"), pinged}}));
        });
    http->addExactRoute(QStringLiteral("/_test/media/bandwidth"),
                        [this](const HttpRequest &request, const HttpRespond &respond) {
                            if (request.query.hasQueryItem(QStringLiteral("kbps"))) {
                                bool ok = false;
                                const double kbps = queryText(request, "kbps").toDouble(&ok);
                                if (!ok) {
                                    respond(HttpReply::text(400, "kbps is a number\n"));
                                    return;
                                }
                                m_kavant->setMeasuredBandwidth(kbps);
                            }
                            respond(jsonReply({{QStringLiteral("kbps"), m_kavant->measuredBandwidth()}}));
                        });
    http->addExactRoute(QStringLiteral("/_test/media/participant"), [this](const HttpRequest &request,
                                                                           const HttpRespond &respond) {
        QJsonValue fields;
        if (!queryJson(request, "fields", QJsonObject(), &fields) || !fields.isObject()) {
            respond(HttpReply::text(400, "fields, when given, is a JSON object\n"));
            return;
        }
        const QString error = m_kavant->scriptParticipant(
            queryText(request, "room"), queryText(request, "action"), queryText(request, "user"),
            queryText(request, "role"), fields.toObject(), queryText(request, "object"),
            queryText(request, "publish") == QLatin1String("1"));
        if (!error.isEmpty()) {
            respond(HttpReply::text(400, error.toUtf8() + '\n'));
            return;
        }
        respond(jsonReply({{QStringLiteral("ok"), true}}));
    });
    http->addExactRoute(QStringLiteral("/_test/media/chat"), [this](const HttpRequest &request,
                                                                    const HttpRespond &respond) {
        // reply (with delay in ms) sets what the scripted consultant answers; the room's
        // history and raised hands come back.
        KavantChat *chat = m_kavant->chat();
        if (request.query.hasQueryItem(QStringLiteral("reply"))) {
            int delay = 200;
            if (!queryInt(request, "delay", &delay)) {
                respond(HttpReply::text(400, "delay is whole milliseconds\n"));
                return;
            }
            chat->setConsultantReply(queryText(request, "reply"), delay);
        }
        const QString room = queryText(request, "room");
        respond(jsonReply({{QStringLiteral("reply"), chat->consultantReply()},
                           {QStringLiteral("history"), chat->history(room)},
                           {QStringLiteral("hands"), chat->raisedHands(room)}}));
    });
    http->addExactRoute(QStringLiteral("/_test/media/board"), [this](const HttpRequest &request,
                                                                     const HttpRespond &respond) {
        // action=hold, action=release&mode=coalesce|resync, or the state of one board.
        KavantBoards *boards = m_kavant->boards();
        const QString action = queryText(request, "action");
        if (action == QLatin1String("hold")) {
            boards->hold();
        } else if (action == QLatin1String("release")) {
            const QString mode = queryText(request, "mode");
            if (mode != QLatin1String("coalesce") && mode != QLatin1String("resync")) {
                respond(HttpReply::text(400, "mode is coalesce or resync\n"));
                return;
            }
            boards->release(mode == QLatin1String("resync") ? KavantBoards::Release::Resync
                                                            : KavantBoards::Release::Coalesced);
        } else if (!action.isEmpty()) {
            respond(HttpReply::text(400, "action is hold or release\n"));
            return;
        }
        const QString room = queryText(request, "room");
        QJsonObject out{{QStringLiteral("holding"), boards->isHolding()},
                        {QStringLiteral("boards"), QJsonArray::fromStringList(boards->boards(room))}};
        if (!queryText(request, "board").isEmpty())
            out.insert(QStringLiteral("state"), boards->state(room, queryText(request, "board")));
        respond(jsonReply(out));
    });
    http->addExactRoute(QStringLiteral("/_test/media/streams"),
                        [this](const HttpRequest &, const HttpRespond &respond) {
                            respond(jsonReply({{QStringLiteral("streams"), m_kavant->streams()->describe()},
                                               {QStringLiteral("recordings"), m_kavant->streams()->recordRoot()}}));
                        });
    http->addExactRoute(QStringLiteral("/_test/media/support"), [this](const HttpRequest &request,
                                                                       const HttpRespond &respond) {
        const QString confirm = queryText(request, "confirm");
        const QString delay = queryText(request, "confirmDelay");
        if (!confirm.isEmpty() || !delay.isEmpty())
            m_support->setConfirm(confirm.isEmpty() ? m_support->confirms() : confirm == QLatin1String("1"),
                                  delay.isEmpty() ? m_support->confirmDelayMs() : delay.toInt());
        respond(jsonReply(m_support->report()));
    });
    http->addExactRoute(QStringLiteral("/_test/media/devicecheck"), [this](const HttpRequest &request,
                                                                           const HttpRespond &respond) {
        QJsonObject r = m_deviceCheck->report();
        int ack = r.value(QStringLiteral("ackDelayMs")).toInt();
        int echo = r.value(QStringLiteral("echoDelayMs")).toInt();
        int both = -1;
        if (!queryInt(request, "delay", &both) || !queryInt(request, "ackDelay", &ack) ||
            !queryInt(request, "echoDelay", &echo)) {
            respond(HttpReply::text(400, "delay, ackDelay and echoDelay are whole milliseconds\n"));
            return;
        }
        if (both >= 0)
            ack = echo = both;
        m_deviceCheck->setDelays(ack, echo);
        respond(jsonReply(m_deviceCheck->report()));
    });
}
