#pragma once

#include "rtmp/SharedObjectMessage.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace rtmp {

// The server's copy of one remote shared object: slots with versions and the set of members.
// Plain state, no sockets: every operation returns the messages to deliver to each member, so
// the network service stays a thin loop and the rules here are testable on their own.
class ServerSharedObject
{
public:
    using MemberId = quint64;
    struct Delivery
    {
        MemberId member = 0;
        SharedObjectMessage message;
    };
    // Decides whether a member may set (value defined) or delete (value undefined) a slot.
    using WriteFilter = std::function<bool(MemberId, const QString &key, const AmfValue &value)>;

    explicit ServerSharedObject(const QString &name, bool persistent = false);

    QString name() const { return m_name; }
    bool isPersistent() const { return m_persistent; }
    quint32 version() const { return m_version; }

    AmfValue slot(const QString &key) const { return m_slots.value(key).value; }
    bool hasSlot(const QString &key) const { return m_slots.contains(key); }
    quint32 slotVersion(const QString &key) const { return m_slots.value(key).version; }
    QStringList slotNames() const { return m_order; }

    bool hasMember(MemberId member) const { return m_members.contains(member); }
    QList<MemberId> members() const { return m_memberOrder; }
    bool isEmpty() const { return m_memberOrder.isEmpty(); }

    void setWriteFilter(WriteFilter filter) { m_filter = std::move(filter); }
    void setMaxSlots(int maxSlots) { m_maxSlots = maxSlots; }

    // A new member gets the join confirmation and the whole current state.
    QList<Delivery> join(MemberId member);
    void leave(MemberId member);

    // A member's message: change and delete requests, relayed messages, release.
    QList<Delivery> handle(MemberId from, const SharedObjectMessage &request);

    // The server's own writes, sent to every member.
    QList<Delivery> setSlot(const QString &key, const AmfValue &value);
    QList<Delivery> removeSlot(const QString &key);
    QList<Delivery> sendMessage(const QString &handler, const QList<AmfValue> &args);
    // Several of the server's writes in one message to every member; an undefined value
    // removes the slot.
    QList<Delivery> setSlots(const QList<QPair<QString, AmfValue>> &writes);
    // The whole state again to every member, as a cleared copy refilled.
    QList<Delivery> resync();

private:
    struct Slot
    {
        AmfValue value;
        quint32 version = 0;
    };
    void store(const QString &key, const AmfValue &value);
    void erase(const QString &key);
    QList<Delivery> toAll(const QList<SharedObjectEvent> &events) const;
    void addEvent(QHash<MemberId, QList<SharedObjectEvent>> &out, MemberId member,
                  const SharedObjectEvent &event) const;
    QList<Delivery> collect(const QHash<MemberId, QList<SharedObjectEvent>> &out) const;
    // A refused write: tell the writer what the slot really holds.
    SharedObjectEvent currentState(const QString &key) const;

    QString m_name;
    bool m_persistent;
    quint32 m_version = 0;
    QHash<QString, Slot> m_slots;
    QStringList m_order;
    QHash<MemberId, bool> m_members;
    QList<MemberId> m_memberOrder;
    WriteFilter m_filter;
    int m_maxSlots = 10000;
};

} // namespace rtmp
