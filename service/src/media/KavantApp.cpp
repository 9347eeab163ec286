#include "media/KavantApp.h"

#include "classroom/ClassFixtures.h"
#include "media/ConnectGate.h"
#include "media/ConnectRecord.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/ServerSharedObjectService.h"
#include "rtmp/ServerStreamService.h"

#include <QDateTime>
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
    const AmfValue roomId = record.member(u"sessionRoomId");
    const AmfValue sessionSn = record.member(u"sessionSn");
    if (!roomId.isString() || !sessionSn.isString() || roomId.toString().isEmpty())
        return connection->instanceName();
    return sessionSn.toString().isEmpty() ? roomId.toString()
                                          : roomId.toString() + QLatin1Char('_') + sessionSn.toString();
}

QString shownName(const QString &fullName)
{
    const qsizetype t = fullName.indexOf(QLatin1Char('~'));
    return t < 0 ? fullName : fullName.left(t);
}

} // namespace

KavantApp::KavantApp(ConnectGate *media, ClassFixtures *fixtures, QObject *parent)
    : rtmp::ServerApplication(parent), m_media(media), m_fixtures(fixtures)
{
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
    }
    return s;
}

void KavantApp::installServices(rtmp::ServerConnection *connection)
{
    const QString room = roomOf(connection);
    roomObjects(room)->attach(connection);
    // Participants of one room see each other's streams.
    rtmp::ServerStreamService *&streams = m_streams[room];
    if (!streams)
        streams = new rtmp::ServerStreamService(this);
    streams->attach(connection);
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
    if (rtmp::ServerStreamService *s = m_streams.take(room))
        s->deleteLater();
    m_nextSeq.remove(room);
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
    const QString fault = checkConnectRecord(record);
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
    const bool host = role == QLatin1String("coordinator");
    const QString firstName =
        record.member(u"firstName").isString() ? record.member(u"firstName").toString() : shownName(userName);

    Participant p;
    p.room = room;
    p.userName = userName;
    p.objectName = webcast ? QStringLiteral("webinar_users_so") : QStringLiteral("users_so");
    p.student = webcast && role == QLatin1String("student");
    p.firstName = firstName;

    const int seq = ++m_nextSeq[room];
    AmfValue slot = AmfValue::object({
        {QStringLiteral("id"), QString::number(connection->id())},
        {QStringLiteral("role"), role},
        {QStringLiteral("ip"), connection->peerAddress()},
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
    m_participants.insert(connection, p);
    m_slots.insert(connection, slot);
    refreshRoom(room);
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

void KavantApp::onCall(rtmp::ServerConnection *, const QString &name, const QList<AmfValue> &,
                       rtmp::CallReply reply)
{
    // The calls that wait for an answer get one of the right kind; the rest are taken quietly.
    if (name == QLatin1String("getNavTabFromClient"))
        reply.result(AmfValue::integer(0));
    else if (name == QLatin1String("getVideoWinSizeFromClient"))
        reply.result(QStringLiteral("320|240"));
    else if (name == QLatin1String("getMaterialPagesFromClient"))
        reply.result(AmfValue::object({{QStringLiteral("pages"), AmfValue::integer(0)}}));
    else if (name == QLatin1String("chatHistoryFromClient"))
        reply.result(QStringLiteral(""));
    else if (name == QLatin1String("getWebinarStart"))
        reply.result(false);
    else if (name == QLatin1String("getLoadPptDoneFromClient"))
        reply.result(QStringLiteral(""));
    else if (name == QLatin1String("sendCuePointLogoutEvent"))
        reply.result(true); // the logout cue is written

    else
        reply.result();
}
