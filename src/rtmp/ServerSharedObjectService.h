#pragma once

#include "rtmp/ServerSharedObject.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

namespace rtmp {

class RtmpConnection;
struct RtmpMessage;

// Runs the shared objects of one server application over its connections: joins, change
// requests and messages come in as shared-object messages; deliveries go out in the form
// (AMF0 or AMF3) each client speaks.
class ServerSharedObjectService : public QObject
{
    Q_OBJECT
public:
    explicit ServerSharedObjectService(QObject *parent = nullptr);
    ~ServerSharedObjectService() override;

    void attach(RtmpConnection *connection);
    void detach(RtmpConnection *connection);

    // Objects are made on first use, by a client's join or by the application.
    ServerSharedObject *object(const QString &name);
    ServerSharedObject *findObject(const QString &name) const;
    // Objects only the server writes: client change requests are refused (and answered with
    // the server's value), a client's messages to the object are still relayed.
    void setServerOnly(const QString &name, bool serverOnly = true);
    // Every object whose name begins with the prefix, made now or later, is server-only.
    void setServerOnlyPrefix(const QString &prefix) { m_serverOnlyPrefix = prefix; }
    // Limits the number of objects clients may create by joining.
    void setMaxObjects(int n) { m_maxObjects = n; }

    void setSlot(const QString &object, const QString &key, const AmfValue &value);
    void removeSlot(const QString &object, const QString &key);
    void sendMessage(const QString &object, const QString &handler, const QList<AmfValue> &args);
    void setSlots(const QString &object, const QList<QPair<QString, AmfValue>> &writes);
    void resync(const QString &object);

private:
    struct Member
    {
        QPointer<RtmpConnection> connection;
        ServerSharedObject::MemberId id = 0;
        bool amf3 = false;
        QList<QMetaObject::Connection> links;
    };
    void onMessage(RtmpConnection *connection, const RtmpMessage &message);
    void deliver(const QList<ServerSharedObject::Delivery> &out);

    QHash<QString, std::shared_ptr<ServerSharedObject>> m_objects;
    QHash<RtmpConnection *, Member *> m_members;
    QHash<ServerSharedObject::MemberId, Member *> m_byId;
    ServerSharedObject::MemberId m_nextId = 1;
    int m_maxObjects = 256;
    QString m_serverOnlyPrefix;
};

} // namespace rtmp
