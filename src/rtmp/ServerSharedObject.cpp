/*
 * Applies reads and writes to one shared object and works out who must hear about each. A member's
 * request goes through handle, which takes its events in order, gathers the answers per member and
 * lets collect pack each member's share into one message. The server's own writes skip the member
 * checks, change the slots and go out through toAll. The version is raised before a slot is
 * written, because store stamps the slot with it. Two pairs move together: m_order holds the keys
 * of m_slots and m_memberOrder those of m_members, each in order of arrival.
 */
#include "rtmp/ServerSharedObject.h"

namespace rtmp {

// The object begins at version 0 with no slots, so the first write is stamped 1.
ServerSharedObject::ServerSharedObject(const QString &name, bool persistent)
    : m_name(name), m_persistent(persistent)
{
}

// Callers raise m_version first, since the slot takes the current one. Overwriting a slot keeps
// its place in m_order; just a new key is appended.
void ServerSharedObject::store(const QString &key, const AmfValue &value)
{
    auto it = m_slots.find(key);
    if (it == m_slots.end()) {
        m_order.append(key);
        it = m_slots.insert(key, {});
    }
    it->value = value;
    it->version = m_version;
}

// The slot's version goes with it, so a later write to the same key has nothing to be stale
// against.
void ServerSharedObject::erase(const QString &key)
{
    if (m_slots.remove(key))
        m_order.removeOne(key);
}

// Joining twice does not list the member twice, but it does send the whole state again. With two
// slots the message holds four events: the confirmation, a clear and two changes.
QList<ServerSharedObject::Delivery> ServerSharedObject::join(MemberId member)
{
    if (!m_members.contains(member)) {
        m_members.insert(member, true);
        m_memberOrder.append(member);
    }
    SharedObjectMessage msg;
    msg.name = m_name;
    msg.version = m_version;
    msg.persistent = m_persistent;
    msg.events.append({SharedObjectEvent::UseSuccess, {}, {}, {}});
    // The clear comes before the changes, so that a member who joins again loses slots deleted in
    // the meantime.
    msg.events.append({SharedObjectEvent::Clear, {}, {}, {}});
    for (const QString &key : m_order)
        msg.events.append({SharedObjectEvent::Change, key, m_slots.value(key).value, {}});
    return {{member, msg}};
}

// Nobody is told of the departure, and the slots stay even when the last member is gone.
void ServerSharedObject::leave(MemberId member)
{
    if (m_members.remove(member))
        m_memberOrder.removeOne(member);
}

void ServerSharedObject::addEvent(QHash<MemberId, QList<SharedObjectEvent>> &out, MemberId member,
                                  const SharedObjectEvent &event) const
{
    out[member].append(event);
}

// Gives one message per member, in join order, and none to a member without events. Ids that are
// not members are passed over. The messages carry the version as it is now, after the whole
// request was applied.
QList<ServerSharedObject::Delivery>
ServerSharedObject::collect(const QHash<MemberId, QList<SharedObjectEvent>> &out) const
{
    QList<Delivery> result;
    for (MemberId member : m_memberOrder) {
        const auto it = out.constFind(member);
        if (it == out.constEnd() || it->isEmpty())
            continue;
        SharedObjectMessage msg;
        msg.name = m_name;
        msg.version = m_version;
        msg.persistent = m_persistent;
        msg.events = *it;
        result.append({member, msg});
    }
    return result;
}

// Without members the result is empty, though the caller's change to the slots stands.
QList<ServerSharedObject::Delivery> ServerSharedObject::toAll(const QList<SharedObjectEvent> &events) const
{
    QHash<MemberId, QList<SharedObjectEvent>> out;
    for (MemberId m : m_memberOrder)
        out[m] = events;
    return collect(out);
}

// A slot that does not exist is reported as removed, so that the writer drops the value it tried
// to set.
SharedObjectEvent ServerSharedObject::currentState(const QString &key) const
{
    const auto it = m_slots.constFind(key);
    if (it == m_slots.constEnd())
        return {SharedObjectEvent::Remove, key, {}, {}};
    return {SharedObjectEvent::Change, key, it->value, {}};
}

// Later events of one request see the effects of earlier ones: a join followed by a change in the
// same request counts as a member's write. Join answers are returned ahead of the collected ones,
// so a new member has the state before changes to it.
QList<ServerSharedObject::Delivery> ServerSharedObject::handle(MemberId from,
                                                               const SharedObjectMessage &request)
{
    QHash<MemberId, QList<SharedObjectEvent>> out;
    QList<Delivery> joined;
    for (const SharedObjectEvent &ev : request.events) {
        switch (ev.type) {
        case SharedObjectEvent::Use:
            joined += join(from);
            break;
        case SharedObjectEvent::Release:
            leave(from);
            // Answers gathered so far are dropped too, or a join later in the same request would
            // bring them back.
            out.remove(from);
            break;
        case SharedObjectEvent::RequestChange:
        case SharedObjectEvent::RequestRemove: {
            if (!m_members.contains(from))
                break; // only members write
            const bool remove = ev.type == SharedObjectEvent::RequestRemove;
            const AmfValue value = remove ? AmfValue() : ev.value;
            // A write based on an older state than the slot's loses: first writer wins.
            const bool stale = request.version != 0 && m_slots.contains(ev.key) &&
                               request.version < m_slots.value(ev.key).version;
            // The limit holds back just new keys; at the limit, existing slots can still be
            // changed or deleted.
            const bool full = !remove && !m_slots.contains(ev.key) && m_slots.size() >= m_maxSlots;
            const bool refused = m_filter && !m_filter(from, ev.key, value);
            // With a slot at version 7, a request based on version 5 is refused and one based on 7
            // goes through. Version 0 skips that test. A refusal changes nothing and is answered
            // to the writer alone.
            if (stale || full || refused || ev.key.isEmpty()) {
                addEvent(out, from, currentState(ev.key));
                break;
            }
            // Deleting what is not there succeeds without a new version, and the other members
            // hear nothing.
            if (remove && !m_slots.contains(ev.key)) {
                addEvent(out, from, {SharedObjectEvent::Success, ev.key, {}, {}});
                break;
            }
            ++m_version;
            if (remove)
                erase(ev.key);
            else
                store(ev.key, value);
            // The writer already has the value and gets a bare confirmation; the others get the
            // change itself.
            for (MemberId m : m_memberOrder) {
                if (m == from)
                    addEvent(out, m, {SharedObjectEvent::Success, ev.key, {}, {}});
                else if (remove)
                    addEvent(out, m, {SharedObjectEvent::Remove, ev.key, {}, {}});
                else
                    addEvent(out, m, {SharedObjectEvent::Change, ev.key, value, {}});
            }
            break;
        }
        case SharedObjectEvent::SendMessage:
            if (!m_members.contains(from))
                break;
            // The sender is a member as well and gets its own message back.
            for (MemberId m : m_memberOrder)
                addEvent(out, m, ev);
            break;
        default:
            break; // server-to-client events from a client are ignored
        }
    }
    return joined + collect(out);
}

// Neither the write filter nor the slot limit applies to the server, and setting an equal value
// still raises the version.
QList<ServerSharedObject::Delivery> ServerSharedObject::setSlot(const QString &key, const AmfValue &value)
{
    ++m_version;
    store(key, value);
    return toAll({{SharedObjectEvent::Change, key, value, {}}});
}

QList<ServerSharedObject::Delivery> ServerSharedObject::removeSlot(const QString &key)
{
    if (!m_slots.contains(key))
        return {};
    ++m_version;
    erase(key);
    return toAll({{SharedObjectEvent::Remove, key, {}, {}}});
}

QList<ServerSharedObject::Delivery> ServerSharedObject::sendMessage(const QString &handler,
                                                                    const QList<AmfValue> &args)
{
    return toAll({{SharedObjectEvent::SendMessage, handler, {}, args}});
}

// Each effective write takes a version of its own. From version 4, setting a, removing an unknown
// b and setting c stamps a with 5 and c with 6, and the one message carries 6.
QList<ServerSharedObject::Delivery> ServerSharedObject::setSlots(const QList<QPair<QString, AmfValue>> &writes)
{
    QList<SharedObjectEvent> events;
    for (const auto &w : writes) {
        if (w.second.isUndefined()) {
            if (!m_slots.contains(w.first))
                continue;
            ++m_version;
            erase(w.first);
            events.append({SharedObjectEvent::Remove, w.first, {}, {}});
        } else {
            ++m_version;
            store(w.first, w.second);
            events.append({SharedObjectEvent::Change, w.first, w.second, {}});
        }
    }
    // Removals of unknown slots alone cause no message.
    if (events.isEmpty())
        return {};
    return toAll(events);
}

// The version stays as it is, because no slot changes.
QList<ServerSharedObject::Delivery> ServerSharedObject::resync()
{
    QList<SharedObjectEvent> events;
    events.reserve(m_order.size() + 1);
    events.append({SharedObjectEvent::Clear, {}, {}, {}});
    for (const QString &key : std::as_const(m_order))
        events.append({SharedObjectEvent::Change, key, m_slots.value(key).value, {}});
    return toAll(events);
}

} // namespace rtmp
