/*
 * Connects clients to the shared objects: incoming messages are decoded and handed to the named
 * object, and the deliveries it returns are encoded and sent. Attached connections are held as
 * Members under two keys, the connection for incoming messages and a numeric id for deliveries, so
 * both tables must change together. The objects know members just by id, which keeps them apart
 * from connections that may already be gone. The server's writes use the same deliver step as the
 * answers to clients.
 */
#include "rtmp/ServerSharedObjectService.h"

#include "rtmp/MessageSession.h"
#include "rtmp/RtmpConnection.h"
#include "rtmp/RtmpMessage.h"
#include "rtmp/ServerConnection.h"
#include "rtmp/Transport.h"

#include <QLoggingCategory>

namespace rtmp {

Q_LOGGING_CATEGORY(lcSharedObjects, "rtmp.sharedobject")

ServerSharedObjectService::ServerSharedObjectService(QObject *parent) : QObject(parent) {}

// The keys are copied first because detach removes entries from m_members. Each Member is freed
// there.
ServerSharedObjectService::~ServerSharedObjectService()
{
    const auto connections = m_members.keys();
    for (RtmpConnection *c : connections)
        detach(c);
}

// A second attach of the same connection is ignored; otherwise its messages would be handled
// twice. Attaching joins no object: that takes a message from the client.
void ServerSharedObjectService::attach(RtmpConnection *connection)
{
    if (!connection || m_members.contains(connection))
        return;
    auto *m = new Member;
    m->connection = connection;
    // Ids count up and are not handed out again after a detach, so a late delivery cannot reach a
    // newer client.
    m->id = m_nextId++;
    // A first assumption from the connect; each decoded shared-object message from the client
    // replaces it.
    m->amf3 = connection->objectEncoding() == 3;
    m_members.insert(connection, m);
    m_byId.insert(m->id, m);
    m->links.append(
        QObject::connect(connection, &RtmpConnection::messageReceived, this,
                         [this, connection](const RtmpMessage &msg) { onMessage(connection, msg); }));
    m->links.append(
        QObject::connect(connection, &QObject::destroyed, this, [this, connection] { detach(connection); }));
    if (auto *sc = qobject_cast<ServerConnection *>(connection)) {
        m->links.append(QObject::connect(sc, &ServerConnection::disconnected, this,
                                         [this, connection] { detach(connection); }));
    }
}

// May run from the connection's destroyed signal, so the pointer serves as a lookup key and is not
// followed. A second call, such as destroyed after disconnected, finds no Member and returns.
void ServerSharedObjectService::detach(RtmpConnection *connection)
{
    Member *m = m_members.take(connection);
    if (!m)
        return;
    for (const auto &l : std::as_const(m->links))
        QObject::disconnect(l);
    // The member has to leave before its id is forgotten. Objects left without members stay in
    // m_objects with their slots.
    for (const auto &so : std::as_const(m_objects))
        so->leave(m->id);
    m_byId.remove(m->id);
    delete m;
}

// Looking up an unknown name makes the object, and m_objects keeps ownership of it. The prefix is
// tested at that moment, so a new object under it refuses client writes from the start.
ServerSharedObject *ServerSharedObjectService::object(const QString &name)
{
    auto &so = m_objects[name];
    if (!so) {
        so = std::make_shared<ServerSharedObject>(name);
        if (!m_serverOnlyPrefix.isEmpty() && name.startsWith(m_serverOnlyPrefix))
            so->setWriteFilter(
                [](ServerSharedObject::MemberId, const QString &, const AmfValue &) { return false; });
    }
    return so.get();
}

// Unlike object, this leaves the table alone and gives null for an unknown name.
ServerSharedObject *ServerSharedObjectService::findObject(const QString &name) const
{
    const auto so = m_objects.value(name);
    return so.get();
}

void ServerSharedObjectService::setServerOnly(const QString &name, bool serverOnly)
{
    // Makes the object if needed, so the rule is in force before the first client joins. Switching
    // it off clears whatever filter was set, including one from the prefix.
    ServerSharedObject *so = object(name);
    if (serverOnly)
        so->setWriteFilter(
            [](ServerSharedObject::MemberId, const QString &, const AmfValue &) { return false; });
    else
        so->setWriteFilter({});
}

// Creates the object when it is missing, so the server can fill it before clients join. Removing,
// messaging and resyncing leave a missing object missing.
void ServerSharedObjectService::setSlot(const QString &object, const QString &key, const AmfValue &value)
{
    deliver(this->object(object)->setSlot(key, value));
}

void ServerSharedObjectService::removeSlot(const QString &object, const QString &key)
{
    if (ServerSharedObject *so = findObject(object))
        deliver(so->removeSlot(key));
}

void ServerSharedObjectService::sendMessage(const QString &object, const QString &handler,
                                            const QList<AmfValue> &args)
{
    if (ServerSharedObject *so = findObject(object))
        deliver(so->sendMessage(handler, args));
}

void ServerSharedObjectService::setSlots(const QString &object, const QList<QPair<QString, AmfValue>> &writes)
{
    deliver(this->object(object)->setSlots(writes));
}

void ServerSharedObjectService::resync(const QString &object)
{
    if (ServerSharedObject *so = findObject(object))
        deliver(so->resync());
}

void ServerSharedObjectService::onMessage(RtmpConnection *connection, const RtmpMessage &message)
{
    if (!message.isSharedObject())
        return;
    Member *m = m_members.value(connection);
    if (!m)
        return;
    if (auto *sc = qobject_cast<ServerConnection *>(connection); sc && !sc->isConnected())
        return; // nothing before the connect is accepted
    const bool amf3 = message.type == MessageType::SharedObjectAmf3;
    SharedObjectMessage in;
    QString error;
    if (!SharedObjectMessage::decode(message.payload, amf3, &in, &error)) {
        qCWarning(lcSharedObjects) << "dropped from" << connection->peerAddress() << error;
        return;
    }
    // Set before the object handles the message, so the answer to this very message already uses
    // the right form.
    m->amf3 = amf3; // answer in the form the client speaks
    // object would create an unknown name, so the limit is tested first. Names that already exist
    // keep working at the limit, and objects made by the server count towards it.
    if (!m_objects.contains(in.name) && m_objects.size() >= m_maxObjects) {
        qCWarning(lcSharedObjects) << "too many shared objects; refused" << in.name;
        return;
    }
    deliver(object(in.name)->handle(m->id, in));
}

void ServerSharedObjectService::deliver(const QList<ServerSharedObject::Delivery> &out)
{
    for (const auto &d : out) {
        // Looked up afresh for each delivery, so a member detached in the meantime is skipped.
        Member *m = m_byId.value(d.member);
        if (!m || !m->connection)
            continue;
        RtmpMessage msg;
        msg.type = m->amf3 ? MessageType::SharedObjectAmf3 : MessageType::SharedObjectAmf0;
        msg.chunkStreamId = 3;
        // Encoded per member, because one object can have AMF0 and AMF3 clients side by side.
        msg.payload = d.message.encode(m->amf3);
        m->connection->sendMessage(msg);
    }
}

} // namespace rtmp
