#include "media/KavantApp.h"

#include "classroom/ClassFixtures.h"
#include "media/ClassRecorder.h"
#include "media/ConnectGate.h"
#include "media/ConnectRecord.h"
#include "media/KavantBoard.h"
#include "media/KavantChat.h"
#include "media/RoomStreams.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/ServerSharedObjectService.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

using rtmp::AmfValue;
using rtmp::ConnectDecision;

namespace {

const QStringList knownRoles{QStringLiteral("student"), QStringLiteral("coordinator"),
                             QStringLiteral("cohost"), QStringLiteral("admin")};

// The room a connect belongs to: the record's room id and session serial. The address carries
// the same, or only the room id when a retry during a reconnect leaves the serial off.
QString roomOf(rtmp::ServerConnection *connection)
{
    const AmfValue record = connection->connectArgs().value(0);
    const AmfValue &roomId = record.memberRef(u"sessionRoomId");
    const AmfValue &sessionSn = record.memberRef(u"sessionSn");
    if (!roomId.isString() || !sessionSn.isString() || roomId.stringView().isEmpty())
        return connection->instanceName();
    return sessionSn.stringView().isEmpty() ? roomId.toString()
                                            : roomId.toString() + QLatin1Char('_') + sessionSn.toString();
}

QString shownName(const QString &fullName)
{
    const qsizetype t = fullName.indexOf(QLatin1Char('~'));
    return t < 0 ? fullName : fullName.left(t);
}

// The logs of calls each side made keep this many entries.
constexpr int maxLogged = 1000;
// A class's cues stay for its replay; the bound only stops a runaway client.
constexpr int maxCues = 500000;

QJsonArray describeArgs(const QList<AmfValue> &args)
{
    QJsonArray out;
    for (const AmfValue &a : args)
        out.append(describeAmf(a));
    return out;
}

void appendCapped(QList<QJsonObject> *log, const QJsonObject &entry)
{
    log->append(entry);
    if (log->size() > maxLogged)
        log->removeFirst();
}

QJsonArray filtered(const QList<QJsonObject> &log, const QString &userName, const QString &name)
{
    QJsonArray out;
    for (const QJsonObject &e : log) {
        if ((userName.isEmpty() || e.value(QStringLiteral("user")).toString() == userName) &&
            (name.isEmpty() || e.value(QStringLiteral("name")).toString() == name))
            out.append(e);
    }
    return out;
}

// A participant's slot: the server's fields, and the ones that echo the connect record.
AmfValue participantSlot(const QString &id, const QString &role, const QString &ip, const AmfValue &record,
                         bool webcast, int seq, const QString &firstName)
{
    const bool host = role == QLatin1String("coordinator");
    return AmfValue::object({
        {QStringLiteral("id"), id},
        {QStringLiteral("role"), role},
        {QStringLiteral("ip"), ip},
        {QStringLiteral("camera"), record.member(u"camera").toString()},
        {QStringLiteral("style"), QStringLiteral("0")},
        {QStringLiteral("token"), host ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("speak"), QStringLiteral("0")},
        {QStringLiteral("mouse"), QStringLiteral("0")},
        {QStringLiteral("whiteboard"), host ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("bwUnit"), AmfValue::number(0)},
        {QStringLiteral("poll"), QStringLiteral("0")},
        {QStringLiteral("classType"), record.member(u"userType")},
        {QStringLiteral("rating"), record.member(u"rating")},
        {QStringLiteral("userSn"), record.member(u"userSn")},
        {QStringLiteral("userType"), record.member(u"userType")},
        {QStringLiteral("liveDelay"), record.member(u"liveDelay")},
        {QStringLiteral("compStatus"), record.member(u"compStatus")},
        {QStringLiteral("videoToken"), webcast && host ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("connectTime"), AmfValue::number(double(QDateTime::currentMSecsSinceEpoch()))},
        {QStringLiteral("commProcMode"), record.member(u"commProcMode")},
        {QStringLiteral("seqNum"), AmfValue::integer(seq)},
        {QStringLiteral("firstName"), firstName},
        {QStringLiteral("duplicateFirstName"), false},
        {QStringLiteral("streamFileFormatPrefix"), record.member(u"streamFileFormatPrefix")},
        {QStringLiteral("streamFileFormat"), record.member(u"streamFileFormat")},
    });
}

bool isTextPair(const QList<AmfValue> &args)
{
    return args.size() == 2 && args.at(0).isString() && args.at(1).isString();
}

} // namespace

KavantApp::KavantApp(ConnectGate *media, ClassFixtures *fixtures, QObject *parent)
    : rtmp::ServerApplication(parent), m_media(media), m_fixtures(fixtures), m_roomStreams(new RoomStreams(this)),
      m_recorder(new ClassRecorder(m_roomStreams, this)), m_boards(std::make_unique<KavantBoards>())
{
    m_roomStreams->setPublishNames([this](rtmp::RtmpConnection *c) {
        auto *sc = qobject_cast<rtmp::ServerConnection *>(c);
        if (!sc || !m_participants.contains(sc))
            return QStringList();
        const AmfValue record = sc->connectArgs().value(0);
        QString role = record.member(u"role").toString();
        return ownStreamNames(m_participants.value(sc).userName, role.isEmpty() ? QStringLiteral("student") : role,
                              record.member(u"sessionSn").toString());
    });
    m_chat = new KavantChat(
        [this](const QString &room) {
            KavantChat::Room r;
            r.objects = m_rooms.value(room);
            for (auto it = m_participants.cbegin(); it != m_participants.cend(); ++it) {
                if (it->room == room)
                    r.peers.append({it.key(), it->userName,
                                    it.key()->connectArgs().value(0).member(u"role").toString()});
            }
            const auto state = m_roomState.constFind(room);
            if (state != m_roomState.cend()) {
                for (const Scripted &s : state->scripted) {
                    if (s.slot.member(u"role").toString() == QLatin1String("coordinator"))
                        r.scriptedHost = s.userName;
                }
            }
            return r;
        },
        [this](rtmp::ServerConnection *to, const QString &name, const QList<AmfValue> &args) {
            callClient(to, name, args);
        },
        this);
    m_pingTimer.setInterval(60000);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] { pingNow(); });
    m_pingTimer.start();
}

KavantApp::~KavantApp() = default;

QStringList KavantApp::sharedObjectNames()
{
    return {QStringLiteral("users_so"), QStringLiteral("webinar_users_so"), QStringLiteral("raise_hand_so"),
            QStringLiteral("bw_so"),    QStringLiteral("mic_vol_so"),       QStringLiteral("spkr_vol_so")};
}

rtmp::ServerSharedObjectService *KavantApp::roomObjects(const QString &room)
{
    rtmp::ServerSharedObjectService *&s = m_rooms[room];
    if (!s) {
        s = new rtmp::ServerSharedObjectService(this);
        for (const QString &name : sharedObjectNames()) {
            s->object(name);
            s->setServerOnly(name);
        }
        s->setMaxObjects(64);
        // The board's objects are written by the board's calls alone.
        s->setServerOnlyPrefix(QStringLiteral("wb."));
    }
    return s;
}

void KavantApp::installServices(rtmp::ServerConnection *connection)
{
    const QString room = roomOf(connection);
    roomObjects(room)->attach(connection);
    // Participants of one room see each other's streams.
    m_roomStreams->attach(room, connection);
    // A room lives while it has connections, so made-up room names cost nothing lasting.
    connect(connection, &rtmp::ServerConnection::disconnected, this,
            [this, room] { QTimer::singleShot(0, this, [this, room] { dropRoomIfEmpty(room); }); });
}

void KavantApp::dropRoomIfEmpty(const QString &room)
{
    for (rtmp::ServerConnection *c : connections()) {
        if (roomOf(c) == room)
            return;
    }
    if (rtmp::ServerSharedObjectService *s = m_rooms.take(room))
        s->deleteLater();
    m_roomStreams->dropRoom(room);
    m_recorder->endRoom(room);
    m_boards->dropRoom(room);
    m_chat->dropRoom(room);
    m_material.remove(room);
    m_nextSeq.remove(room);
    const Room state = m_roomState.take(room);
    delete state.life;
}

QStringList KavantApp::rooms() const
{
    QStringList out = m_rooms.keys();
    out.sort();
    return out;
}

ConnectDecision KavantApp::reject(rtmp::ServerConnection *connection, const QString &msg, const QString &why)
{
    m_media->recordConnect(connection, false, why, {{QStringLiteral("msg"), msg}});
    return ConnectDecision::reject(AmfValue::object({{QStringLiteral("msg"), msg}}), why);
}

ConnectDecision KavantApp::onConnect(rtmp::ServerConnection *connection, const QList<AmfValue> &args)
{
    if (!m_media->admitConnect(connection))
        return ConnectDecision::pending();
    if (args.size() != 1)
        return reject(connection, QStringLiteral("1"),
                      QStringLiteral("%1 connect arguments, not one record").arg(args.size()));
    const AmfValue record = args.first();
    const bool amf0 = connection->connectObject().member(u"objectEncoding").toDouble() == 0;
    const QString fault = checkConnectRecord(record, amf0);
    if (!fault.isEmpty())
        return reject(connection, QStringLiteral("1"), fault);
    const QString userName = record.member(u"userName").toString();
    const QString role = record.member(u"role").toString();
    const QString sessionSn = record.member(u"sessionSn").toString();
    if (userName.trimmed().isEmpty())
        return reject(connection, QStringLiteral("1"), QStringLiteral("userName is empty"));
    if (!role.isEmpty() && !knownRoles.contains(role))
        return reject(connection, QStringLiteral("1"),
                      QStringLiteral("role is not student, coordinator, cohost or admin"));
    if (connection->instanceName().isEmpty())
        return reject(connection, QStringLiteral("5"), QStringLiteral("no room in the address"));
    const QString roomId = record.member(u"sessionRoomId").toString();
    if (connection->instanceName() != roomOf(connection) && connection->instanceName() != roomId)
        return reject(connection, QStringLiteral("5"),
                      QStringLiteral("the room in the address is not the record's room"));

    QString error;
    if (!m_fixtures->load(&error))
        return reject(connection, QStringLiteral("5"), error);
    if (sessionSn.isEmpty()) {
        // Demonstration accounts connect without a class: room only, with their password.
        if (!m_fixtures->demoRooms().contains(connection->instanceName()))
            return reject(connection, QStringLiteral("5"),
                          QStringLiteral("no session serial and no demonstration room"));
        if (record.member(u"password").toString().isEmpty())
            return reject(connection, QStringLiteral("1"),
                          QStringLiteral("demonstration login without a password"));
    } else {
        const QJsonObject c = m_fixtures->classBySessionSn(sessionSn);
        if (c.isEmpty())
            return reject(connection, QStringLiteral("5"), QStringLiteral("no such class session"));
        const QString forUser = c.value(QStringLiteral("rejectUsers")).toObject().value(userName).toString();
        if (!forUser.isEmpty())
            return reject(connection, forUser, QStringLiteral("the class fixture rejects this user"));
        const QString forAll = c.value(QStringLiteral("reject")).toString();
        if (!forAll.isEmpty())
            return reject(connection, forAll, QStringLiteral("the class fixture rejects every connect"));
    }
    m_media->recordConnect(connection, true, {});
    addParticipant(connection, record);
    return ConnectDecision::accept();
}

void KavantApp::addParticipant(rtmp::ServerConnection *connection, const AmfValue &record)
{
    const QString room = roomOf(connection);
    const QString userName = record.member(u"userName").toString();
    QString role = record.member(u"role").toString();
    if (role.isEmpty())
        role = QStringLiteral("student");
    const bool webcast = record.member(u"lobbySession").toBool();
    const QString firstName =
        record.member(u"firstName").isString() ? record.member(u"firstName").toString() : shownName(userName);

    Participant p;
    p.room = room;
    p.userName = userName;
    p.objectName = webcast ? QStringLiteral("webinar_users_so") : QStringLiteral("users_so");
    p.student = webcast && role == QLatin1String("student");
    p.firstName = firstName;

    const AmfValue slot = participantSlot(QString::number(connection->id()), role, connection->peerAddress(),
                                          record, webcast, ++m_nextSeq[room], firstName);
    m_participants.insert(connection, p);
    m_slots.insert(connection, slot);
    Room &state = m_roomState[room];
    const bool fresh = state.startMs == 0;
    if (fresh) {
        state.startMs = QDateTime::currentMSecsSinceEpoch();
        state.sessionSn = record.member(u"sessionSn").toString();
        state.life = new QObject(this);
    }
    refreshRoom(room);
    if (fresh) {
        // A class whose record says it is recorded keeps its cues in an event file.
        const QJsonObject classRecord = classFixture(connection).value(QStringLiteral("record")).toObject();
        const QJsonValue recordType = classRecord.value(QStringLiteral("recordType"));
        if (!state.sessionSn.isEmpty() && recordType.isString() && !recordType.toString().isEmpty() &&
            recordType.toString() != QLatin1String("0"))
            m_recorder->startRoom(room, record.member(u"sessionRoomId").toString(), state.sessionSn, state.startMs,
                                  state.sessionSn + QStringLiteral("_presenter"));
        startScript(room);
    }
    // The first host of a class whose fixture asks for it loads the material for the room.
    Material &m = m_material[room];
    if (role == QLatin1String("coordinator") && !m.initSent &&
        classFixture(connection).value(QStringLiteral("loadMaterial")).toBool()) {
        m.initSent = true;
        QPointer<rtmp::ServerConnection> c(connection);
        QTimer::singleShot(0, this, [this, c] {
            if (c)
                callClient(c, QStringLiteral("loadPptInit"), {});
        });
    }
}

// Writes the room's participant slots anew from the connected participants: the last connect of
// a name holds its slot, first names shared by two participants are marked, and in a webcast the
// students are counted in the one slot "students".
void KavantApp::refreshRoom(const QString &room)
{
    rtmp::ServerSharedObjectService *objects = m_rooms.value(room);
    if (!objects)
        return;
    QHash<QString, int> firstNames;
    QHash<QString, rtmp::ServerConnection *> holder;
    int students = 0;
    for (auto it = m_participants.cbegin(); it != m_participants.cend(); ++it) {
        if (it->room != room)
            continue;
        if (it->student) {
            ++students;
            continue;
        }
        firstNames[it->firstName] += 1;
        rtmp::ServerConnection *&h = holder[it->objectName + QLatin1Char('\n') + it->userName];
        if (!h || h->id() < it.key()->id())
            h = it.key();
    }
    // Scripted participants, unless a connected one holds the name.
    QList<const Scripted *> scripted;
    const auto roomState = m_roomState.constFind(room);
    const QList<Scripted> none;
    for (const Scripted &s : roomState == m_roomState.cend() ? none : roomState->scripted) {
        if (holder.contains(s.objectName + QLatin1Char('\n') + s.userName))
            continue;
        if (s.student) {
            ++students;
            continue;
        }
        firstNames[s.firstName] += 1;
        scripted.append(&s);
    }
    for (const QString &name : {QStringLiteral("users_so"), QStringLiteral("webinar_users_so")}) {
        rtmp::ServerSharedObject *so = objects->findObject(name);
        const QStringList present = so ? so->slotNames() : QStringList();
        QStringList wanted;
        for (auto it = holder.cbegin(); it != holder.cend(); ++it) {
            const Participant &p = m_participants.value(it.value());
            if (p.objectName != name)
                continue;
            wanted.append(p.userName);
            AmfValue slot = m_slots.value(it.value());
            const bool duplicate = firstNames.value(p.firstName) > 1;
            if (slot.member(u"duplicateFirstName").toBool() != duplicate) {
                slot.insert(QStringLiteral("duplicateFirstName"), duplicate);
                m_slots.insert(it.value(), slot);
            }
            if (!so || !so->hasSlot(p.userName) || so->slot(p.userName) != slot)
                objects->setSlot(name, p.userName, slot);
        }
        for (const Scripted *s : std::as_const(scripted)) {
            if (s->objectName != name)
                continue;
            wanted.append(s->userName);
            AmfValue slot = s->slot;
            slot.insert(QStringLiteral("duplicateFirstName"), firstNames.value(s->firstName) > 1);
            if (!so || !so->hasSlot(s->userName) || so->slot(s->userName) != slot)
                objects->setSlot(name, s->userName, slot);
        }
        if (name == QLatin1String("webinar_users_so") &&
            (students > 0 || present.contains(QStringLiteral("students")))) {
            wanted.append(QStringLiteral("students"));
            const AmfValue total =
                AmfValue::object({{QStringLiteral("role"), QStringLiteral("student")},
                                  {QStringLiteral("studentCount"), AmfValue::integer(students)}});
            if (!so || so->slot(QStringLiteral("students")) != total)
                objects->setSlot(name, QStringLiteral("students"), total);
        }
        for (const QString &key : present) {
            if (!wanted.contains(key))
                objects->removeSlot(name, key);
        }
    }
}

void KavantApp::onDisconnect(rtmp::ServerConnection *connection)
{
    const Participant p = m_participants.take(connection);
    m_slots.remove(connection);
    if (!p.room.isEmpty())
        refreshRoom(p.room);
}

int KavantApp::kick(const QString &userName)
{
    int n = 0;
    const auto all = m_participants.keys();
    for (rtmp::ServerConnection *c : all) {
        if (m_participants.value(c).userName == userName) {
            c->close();
            ++n;
        }
    }
    return n;
}

QJsonObject KavantApp::classFixture(rtmp::ServerConnection *connection)
{
    const QString sessionSn = connection->connectArgs().value(0).member(u"sessionSn").toString();
    QString error;
    if (sessionSn.isEmpty() || !m_fixtures->load(&error))
        return {};
    return m_fixtures->classBySessionSn(sessionSn);
}

void KavantApp::recordCall(rtmp::ServerConnection *connection, const QString &name,
                           const QList<AmfValue> &args)
{
    const Participant p = m_participants.value(connection);
    appendCapped(&m_calls, {{QStringLiteral("seq"), double(++m_seq)},
                            {QStringLiteral("at"), double(QDateTime::currentMSecsSinceEpoch())},
                            {QStringLiteral("room"), p.room},
                            {QStringLiteral("user"), p.userName},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("args"), describeArgs(args)}});
}

void KavantApp::callClient(rtmp::ServerConnection *connection, const QString &name,
                           const QList<AmfValue> &args, std::function<void(const rtmp::CallResult &)> then)
{
    const Participant p = m_participants.value(connection);
    const qint64 seq = ++m_seq;
    appendCapped(&m_sent, {{QStringLiteral("seq"), double(seq)},
                           {QStringLiteral("at"), double(QDateTime::currentMSecsSinceEpoch())},
                           {QStringLiteral("room"), p.room},
                           {QStringLiteral("user"), p.userName},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("args"), describeArgs(args)},
                           {QStringLiteral("answered"), false}});
    QPointer<KavantApp> self(this);
    connection->call(
        name,
        [self, seq, name, then](const rtmp::CallResult &r) {
            if (!self)
                return;
            for (QJsonObject &e : self->m_sent) {
                if (e.value(QStringLiteral("seq")).toDouble() != double(seq))
                    continue;
                e.insert(QStringLiteral("answered"), r.error.isEmpty());
                e.insert(QStringLiteral("answer"), r.ok ? QJsonValue(describeAmf(r.value)) : QJsonValue());
                e.insert(QStringLiteral("error"), r.ok                ? QString()
                                                  : r.error.isEmpty() ? r.errorCode()
                                                                      : r.error);
                if (name == QLatin1String("pingFromSvr"))
                    e.insert(QStringLiteral("ok"), r.ok && r.value.isBool() && r.value.toBool());
                break;
            }
            if (then)
                then(r);
        },
        args);
}

int KavantApp::sendCallback(const QString &room, const QString &userName, const QString &name,
                            const QList<AmfValue> &args)
{
    int n = 0;
    const auto all = m_participants.keys();
    for (rtmp::ServerConnection *c : all) {
        const Participant &p = m_participants[c];
        if ((!room.isEmpty() && p.room != room) || (!userName.isEmpty() && p.userName != userName))
            continue;
        callClient(c, name, args);
        ++n;
    }
    return n;
}

int KavantApp::relayToOthers(rtmp::ServerConnection *from, const QString &name, const QList<AmfValue> &args)
{
    const QString room = m_participants.value(from).room;
    int n = 0;
    const auto all = m_participants.keys();
    for (rtmp::ServerConnection *c : all) {
        if (c == from || m_participants.value(c).room != room)
            continue;
        callClient(c, name, args);
        ++n;
    }
    return n;
}

QJsonArray KavantApp::cueEvents(const QString &room) const
{
    QJsonArray out;
    for (const QJsonObject &e : m_cues.value(room))
        out.append(e);
    return out;
}

void KavantApp::setPingInterval(int ms)
{
    if (ms <= 0) {
        m_pingTimer.stop();
        return;
    }
    m_pingTimer.start(qMax(10, ms));
}

int KavantApp::pingNow()
{
    int n = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto all = m_participants.keys();
    for (rtmp::ServerConnection *c : all) {
        const qint64 start = m_roomState.value(m_participants.value(c).room).startMs;
        const double minute = start > 0 ? double((now - start) / 60000) : 0.0;
        callClient(c, QStringLiteral("pingFromSvr"),
                   {AmfValue::date(double(now)), AmfValue::number(double(now)), AmfValue::number(minute)});
        ++n;
    }
    return n;
}

QJsonArray KavantApp::clientCalls(const QString &userName, const QString &name) const
{
    return filtered(m_calls, userName, name);
}

QJsonArray KavantApp::sentCallbacks(const QString &userName, const QString &name) const
{
    return filtered(m_sent, userName, name);
}

void KavantApp::resetClass()
{
    m_calls.clear();
    m_cues.clear();
    m_sent.clear();
    m_material.clear();
    m_measuredBandwidth = 500;
    m_pingTimer.start(60000);
    m_chat->setConsultantReply(KavantChat::defaultReply(), KavantChat::DEFAULT_REPLY_DELAY_MS);
}

QString KavantApp::scriptParticipant(const QString &room, const QString &action, const QString &userName,
                                     const QString &role, const QJsonObject &fields,
                                     const QString &objectName, bool publishClip)
{
    const auto it = m_roomState.find(room);
    if (it == m_roomState.end())
        return QStringLiteral("no such room now");
    if (userName.trimmed().isEmpty())
        return QStringLiteral("no user name");
    QList<Scripted> &list = it->scripted;
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).userName == userName)
            at = i;
    }
    if (action == QLatin1String("leave")) {
        if (at < 0)
            return QStringLiteral("no such scripted participant");
        list.removeAt(at);
        m_roomStreams->stopClip(room, userName);
    } else if (action == QLatin1String("change")) {
        if (at < 0)
            return QStringLiteral("no such scripted participant");
        Scripted &s = list[at];
        for (auto f = fields.begin(); f != fields.end(); ++f)
            s.slot.insert(f.key(), amfFromJson(f.value()));
        s.firstName = s.slot.member(u"firstName").toString();
    } else if (action == QLatin1String("join")) {
        if (at >= 0)
            return QStringLiteral("already there");
        const QString r = role.isEmpty() ? QStringLiteral("student") : role;
        if (!knownRoles.contains(r))
            return QStringLiteral("role is not student, coordinator, cohost or admin");
        QString object = objectName;
        if (object.isEmpty()) {
            object = QStringLiteral("users_so");
            for (const Participant &p : std::as_const(m_participants)) {
                if (p.room == room)
                    object = p.objectName;
            }
        }
        if (object != QLatin1String("users_so") && object != QLatin1String("webinar_users_so"))
            return QStringLiteral("object is users_so or webinar_users_so");
        const bool webcast = object == QLatin1String("webinar_users_so");
        const bool host = r == QLatin1String("coordinator");
        const qsizetype t = userName.indexOf(QLatin1Char('~'));
        Scripted s;
        s.userName = userName;
        s.objectName = object;
        s.student = webcast && r == QLatin1String("student");
        // What a scripted participant would have sent at connect.
        const AmfValue record = AmfValue::object({
            {QStringLiteral("userSn"), t < 0 ? QString() : userName.mid(t + 1)},
            {QStringLiteral("userType"), AmfValue::integer(host ? 2 : 1)},
            {QStringLiteral("camera"), QStringLiteral("true")},
            {QStringLiteral("liveDelay"), false},
            {QStringLiteral("rating"), QStringLiteral("0.0")},
            {QStringLiteral("compStatus"), QStringLiteral("quenda")},
            {QStringLiteral("commProcMode"), AmfValue::integer(1)},
            {QStringLiteral("streamFileFormatPrefix"), QString()},
            {QStringLiteral("streamFileFormat"), QString()},
        });
        s.slot = participantSlot(QStringLiteral("s%1").arg(m_seq + 1), r, QStringLiteral("127.0.0.1"), record,
                                 webcast, ++m_nextSeq[room], shownName(userName));
        ++m_seq;
        for (auto f = fields.begin(); f != fields.end(); ++f)
            s.slot.insert(f.key(), amfFromJson(f.value()));
        s.firstName = s.slot.member(u"firstName").toString();
        list.append(s);
        if (publishClip) {
            const QStringList names = ownStreamNames(userName, r, it->sessionSn);
            refreshRoom(room);
            const QString error = m_roomStreams->startClip(room, userName, names);
            if (!error.isEmpty())
                std::fprintf(stderr, "%s in %s publishes no clip: %s\n", qPrintable(userName), qPrintable(room),
                             qPrintable(error));
            return {};
        }
    } else {
        return QStringLiteral("action is join, change or leave");
    }
    refreshRoom(room);
    return {};
}

QStringList KavantApp::ownStreamNames(const QString &userName, const QString &role, const QString &sessionSn)
{
    QStringList names{userName};
    if (!sessionSn.isEmpty())
        names.append(sessionSn + QLatin1Char('_') +
                     (role == QLatin1String("coordinator") ? QStringLiteral("presenter") : userName));
    return names;
}

void KavantApp::startScript(const QString &room)
{
    const Room state = m_roomState.value(room);
    QString error;
    if (!m_fixtures->load(&error))
        return;
    // A demonstration room has no class session: its steps are the demonstration rooms' own.
    const QJsonArray steps =
        state.sessionSn.isEmpty()
            ? (m_fixtures->demoRooms().contains(room) ? m_fixtures->demoScript() : QJsonArray())
            : m_fixtures->classBySessionSn(state.sessionSn).value(QStringLiteral("script")).toArray();
    for (const QJsonValue &v : steps) {
        const QJsonObject step = v.toObject();
        const int at = qBound(0, step.value(QStringLiteral("at")).toInt(), 24 * 3600 * 1000);
        QTimer::singleShot(at, state.life, [this, room, step] { runStep(room, step); });
    }
}

void KavantApp::runStep(const QString &room, const QJsonObject &step)
{
    const QString action = step.value(QStringLiteral("action")).toString();
    QString error;
    if (action == QLatin1String("grantDraw")) {
        // The consultant hands the drawing right to the room's students.
        for (auto it = m_participants.cbegin(); it != m_participants.cend(); ++it) {
            if (it->room == room &&
                it.key()->connectArgs().value(0).member(u"role").toString() == QLatin1String("student"))
                setSlotField(room, it->userName, QStringLiteral("whiteboard"), QStringLiteral("1"));
        }
    } else if (action == QLatin1String("draw")) {
        // A shape drawn by the script's consultant on the room's board: {"tool", "props": {index: value}}.
        const QStringList boards = m_boards->boards(room);
        const QString board = step.value(QStringLiteral("board")).toString(boards.value(0));
        if (board.isEmpty()) {
            error = QStringLiteral("the room has no board yet");
        } else {
            QList<AmfValue> entries;
            const QJsonObject props = step.value(QStringLiteral("props")).toObject();
            for (auto p = props.begin(); p != props.end(); ++p)
                entries.append(AmfValue::object({{QStringLiteral("i"), p.key()}, {QStringLiteral("v"), amfFromJson(p.value())}}));
            m_boards->handleCall(m_rooms.value(room), room, QStringLiteral("wb.") + board + QStringLiteral(".p"),
                                 {AmfValue(QString::number(step.value(QStringLiteral("tool")).toInt())),
                                  AmfValue::strictArray(entries)},
                                 true, rtmp::CallReply());
        }
    } else if (action == QLatin1String("call"))
        sendCallback(room, step.value(QStringLiteral("user")).toString(),
                     step.value(QStringLiteral("name")).toString(),
                     amfListFromJson(step.value(QStringLiteral("args")).toArray()));
    else if (action == QLatin1String("say"))
        error = m_chat->say(room, step.value(QStringLiteral("user")).toString(),
                            step.value(QStringLiteral("text")).toString());
    else
        error = scriptParticipant(room, action, step.value(QStringLiteral("user")).toString(),
                                  step.value(QStringLiteral("role")).toString(),
                                  step.value(QStringLiteral("fields")).toObject(),
                                  step.value(QStringLiteral("object")).toString(),
                                  step.value(QStringLiteral("publish")).toBool());
    if (!error.isEmpty())
        std::fprintf(stderr, "class script of %s: %s step: %s\n", qPrintable(room), qPrintable(action),
                     qPrintable(error));
}

// A participant's slot field, connected or scripted, as the server's answer to its request.
void KavantApp::setSlotField(const QString &room, const QString &userName, const QString &key,
                             const AmfValue &value)
{
    for (auto it = m_participants.cbegin(); it != m_participants.cend(); ++it) {
        if (it->room == room && it->userName == userName) {
            AmfValue slot = m_slots.value(it.key());
            slot.insert(key, value);
            m_slots.insert(it.key(), slot);
        }
    }
    const auto rs = m_roomState.find(room);
    if (rs != m_roomState.end()) {
        for (Scripted &s : rs->scripted) {
            if (s.userName == userName)
                s.slot.insert(key, value);
        }
    }
    refreshRoom(room);
}

// A board edit needs the drawing right in the member's participant slot, or a host's role.
bool KavantApp::mayDrawOnBoard(rtmp::ServerConnection *connection) const
{
    if (!m_participants.contains(connection))
        return false;
    const QString role = connection->connectArgs().value(0).member(u"role").toString();
    if (role == QLatin1String("coordinator") || role == QLatin1String("cohost") || role == QLatin1String("admin"))
        return true;
    return m_slots.value(connection).member(u"whiteboard").toString() == QLatin1String("1");
}

// The media server's own bandwidth check: a few "onBWCheck" round trips, then "onBWDone".
void KavantApp::measureBandwidth(rtmp::ServerConnection *connection, int checksLeft)
{
    QPointer<rtmp::ServerConnection> c(connection);
    if (checksLeft <= 0) {
        callClient(connection, QStringLiteral("onBWDone"), {AmfValue::number(m_measuredBandwidth)});
        return;
    }
    callClient(connection, QStringLiteral("onBWCheck"), {AmfValue::number(0)},
               [this, c, checksLeft](const rtmp::CallResult &r) {
                   if (c && r.error.isEmpty())
                       measureBandwidth(c, checksLeft - 1);
               });
}

void KavantApp::onCall(rtmp::ServerConnection *connection, const QString &name, const QList<AmfValue> &args,
                       rtmp::CallReply reply)
{
    recordCall(connection, name, args);
    const Participant p = m_participants.value(connection);
    // The calls that wait for an answer get one of the right kind, from the class fixture when
    // it has one; the rest are taken quietly, some with their effect on the room.
    // Read only for the calls that answer from it (the file is read again on every use).
    const auto fixtureValue = [this, connection](const char *key) {
        return classFixture(connection).value(QLatin1String(key));
    };
    const auto given = [&fixtureValue](const char *key, const QJsonValue &fallback) {
        const QJsonValue v = fixtureValue(key);
        return amfFromJson(v.isUndefined() ? fallback : v);
    };
    const bool mayDraw = mayDrawOnBoard(connection);
    if (m_boards->handleCall(m_rooms.value(p.room), p.room, name, args, mayDraw, reply)) {
        // A drawer's page move: the students looking at an own page follow the room.
        if (mayDraw && name.startsWith(QLatin1String("wb.")) && name.endsWith(QLatin1String(".s")) &&
            !args.isEmpty() && args.at(0).isNumber()) {
            const QString board = name.mid(3, name.size() - 5);
            const int page = int(m_boards->state(p.room, board).value(QStringLiteral("c")).toDouble(-1));
            for (auto it = m_participants.cbegin(); it != m_participants.cend(); ++it) {
                if (it.key() != connection && it->room == p.room &&
                    it.key()->connectArgs().value(0).member(u"role").toString() == QLatin1String("student"))
                    callClient(it.key(), QStringLiteral("whiteboardChangedFromSrvr"),
                               {AmfValue(p.userName), AmfValue::number(page)});
            }
        }
        return;
    }
    if (m_participants.contains(connection) &&
        m_chat->handleCall(p.room, {connection, p.userName, connection->connectArgs().value(0).member(u"role").toString()},
                           name, args, reply))
        return;
    if (name == QLatin1String("getNavTabFromClient")) {
        reply.result(given("navTab", 0));
    } else if (name == QLatin1String("getVideoWinSizeFromClient")) {
        reply.result(given("videoWinSize", QStringLiteral("320|240")));
    } else if (materialCall(connection, name, args, reply)) {
        return;
    } else if (name == QLatin1String("getMaterialPagesFromClient")) {
        // Three pages, the first visited and shown.
        const auto n = [](int v) { return AmfValue::integer(v); };
        const QJsonValue pages = fixtureValue("materialPages");
        reply.result(
            pages.isObject()
                ? amfFromJson(pages)
                : AmfValue::object({{QStringLiteral("num"), AmfValue::strictArray({n(1), n(2), n(3)})},
                                    {QStringLiteral("visit"), AmfValue::strictArray({n(1), n(0), n(0)})},
                                    {QStringLiteral("curPage"), n(0)}}));
    } else if (name == QLatin1String("chatHistoryFromClient")) {
        const QJsonValue fixture = fixtureValue("chatHistory");
        reply.result(AmfValue(m_chat->history(p.room, fixture.toString())));
    } else if (name == QLatin1String("getWebinarStart")) {
        reply.result(given("webinarStarted", false));
    } else if (name == QLatin1String("getLoadPptDoneFromClient")) {
        reply.result(given("loadPptDone", QString()));
    } else if (name == QLatin1String("sendCuePointLogoutEvent")) {
        reply.result(true); // the logout cue is written
        // An offline logout sent at re-login happened that long ago.
        if (!args.isEmpty() && args.at(0).isString()) {
            const double offline = args.value(1).isNumber() ? args.at(1).toDouble() : 0;
            const qint64 at = QDateTime::currentMSecsSinceEpoch() -
                              (offline > 0 && offline < 86400000.0 ? qint64(offline) : 0);
            m_recorder->cue(p.room, args.at(0).toString(), at);
        }
    } else if (name == QLatin1String("sendCuePointLoginEvent") && !args.isEmpty() && args.at(0).isString()) {
        reply.result();
        m_recorder->cue(p.room, args.at(0).toString());
    } else if (name == QLatin1String("getClockStartTimeFromClient")) {
        reply.result();
        const qint64 start = m_roomState.value(p.room).startMs;
        callClient(
            connection, QStringLiteral("getClockStartTimeFromSrvr"),
            {AmfValue::number(double(start)), AmfValue::number(double(QDateTime::currentMSecsSinceEpoch()))});
    } else if (name == QLatin1String("updateDrawFromClient") && isTextPair(args)) {
        reply.result();
        // The room's host or co-host hands out the drawing right. A member may give up its own,
        // and take it only where the class's record lets its members use the tools.
        const QString role = connection->connectArgs().value(0).member(u"role").toString();
        const bool host = role == QLatin1String("coordinator") || role == QLatin1String("cohost");
        const bool own = args.at(0).toString() == p.userName;
        const bool classGrants = fixtureValue("record").toObject().value(QStringLiteral("useTools")).toString() ==
                                 QLatin1String("Y");
        if (host || (own && (args.at(1).toString() != QLatin1String("1") || classGrants)))
            setSlotField(p.room, args.at(0).toString(), QStringLiteral("whiteboard"), args.at(1).toString());
    } else if (name == QLatin1String("sendCuePointEvent") && args.size() == 1 && args.at(0).isString()) {
        reply.result();
        QList<QJsonObject> &cues = m_cues[p.room];
        if (cues.size() < maxCues)
            cues.append({{QStringLiteral("at"), double(QDateTime::currentMSecsSinceEpoch())},
                         {QStringLiteral("user"), p.userName},
                         {QStringLiteral("text"), args.at(0).toString()}});
        m_recorder->cue(p.room, args.at(0).toString());
    } else if ((name == QLatin1String("webMouseFromClient") || name == QLatin1String("webPointerFromClient")) &&
               args.size() == 3 && args.at(0).isString() && args.at(1).isNumber() && args.at(2).isNumber()) {
        reply.result();
        // The position goes to the others under the sender's own name.
        const QString back = name == QLatin1String("webMouseFromClient") ? QStringLiteral("webMouseFromSrvr")
                                                                          : QStringLiteral("webPointerFromSrvr");
        relayToOthers(connection, back, {AmfValue(p.userName), args.at(1), args.at(2)});
    } else if (name == QLatin1String("resetWebMouseFromClient") || name == QLatin1String("resetWebPointerFromClient")) {
        reply.result();
        sendCallback(p.room, {},
                     name == QLatin1String("resetWebMouseFromClient") ? QStringLiteral("resetWebMouseFromSrvr")
                                                                      : QStringLiteral("resetWebPointerFromSrvr"),
                     {});
    } else if (name == QLatin1String("updateSpeakFromClient") && isTextPair(args)) {
        reply.result();
        setSlotField(p.room, args.at(0).toString(), QStringLiteral("speak"), args.at(1).toString());
    } else if (name == QLatin1String("clapHandsFromClient") && args.size() == 1 && args.at(0).isString()) {
        reply.result();
        sendCallback(p.room, {}, QStringLiteral("clapHandsFromSrvr"), {args.at(0)});
    } else if (name == QLatin1String("checkBandwidth")) {
        reply.result();
        measureBandwidth(connection, 3);
    } else {
        reply.result();
    }
}

// The material calls: the loader's cues, the room's page list and upload ranges.
bool KavantApp::materialCall(rtmp::ServerConnection *connection, const QString &name, const QList<AmfValue> &args,
                             rtmp::CallReply &reply)
{
    const Participant p = m_participants.value(connection);
    if (p.room.isEmpty())
        return false;
    Material &m = m_material[p.room];
    if (name == QLatin1String("getMaterialPagesFromClient")) {
        if (!m.nums.isArray() && !m.done.isEmpty()) {
            // After a load and before any list came: one visited entry per page of the board.
            const QJsonObject board = m_boards->state(p.room, p.room.section(QLatin1Char('_'), 0, 0));
            QList<AmfValue> nums, visits;
            for (int i = 0; i < board.value(QStringLiteral("l")).toInt() && i < 1000; ++i) {
                nums.append(AmfValue::integer(i));
                visits.append(AmfValue(true));
            }
            reply.result(AmfValue::object({{QStringLiteral("num"), AmfValue::strictArray(nums)},
                                           {QStringLiteral("visit"), AmfValue::strictArray(visits)},
                                           {QStringLiteral("curPage"), AmfValue::integer(board.value(QStringLiteral("c")).toInt())}}));
            return true;
        }
        if (!m.nums.isArray())
            return false;
        reply.result(AmfValue::object({{QStringLiteral("num"), m.nums},
                                       {QStringLiteral("visit"), m.visits},
                                       {QStringLiteral("curPage"), AmfValue::integer(m.curPage)}}));
    } else if (name == QLatin1String("updateMaterialPagesFromClient") && args.size() == 4 && args.at(1).isArray() &&
               args.at(2).isArray()) {
        reply.result();
        m.nums = args.at(1);
        m.visits = args.at(2);
        m.curPage = args.at(3).isNumber() ? args.at(3).toInt() : 0;
        relayToOthers(connection, QStringLiteral("setMaterialPagesFromSrvr"), {AmfValue(p.userName), m.nums, m.visits});
    } else if (name == QLatin1String("setUploadPagesFromClient") && args.size() == 1 && args.at(0).isString()) {
        reply.result();
        m.uploads = args.at(0).toString().left(1000);
        sendCallback(p.room, {}, QStringLiteral("setUploadPagesFromSrvr"), {AmfValue(m.uploads)});
    } else if (name == QLatin1String("getUploadPagesFromClient")) {
        reply.result();
        callClient(connection, QStringLiteral("setUploadPagesFromSrvr"), {AmfValue(m.uploads)});
    } else if (name == QLatin1String("setLoadPptInProgressFromClient")) {
        reply.result();
        m.inProgress = !args.isEmpty() && args.at(0).toBool();
    } else if (name == QLatin1String("setLoadPptDoneFromClient")) {
        reply.result();
        m.inProgress = false;
        m.done = QStringLiteral("done");
    } else if (name == QLatin1String("getLoadPptDoneFromClient") && !m.done.isEmpty()) {
        reply.result(AmfValue(m.done));
    } else if (name == QLatin1String("setPptPathFromClient")) {
        reply.result();
    } else {
        return false;
    }
    return true;
}
