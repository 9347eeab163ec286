/*
 * Keeps a client-side copy of a named set of slots and synchronises it with a server through a
 * sender callback. Local edits apply to the copy at once, then wait with outgoing messages until a
 * single-shot timer sends them as one batch. Incoming messages update the same slots and are
 * reported as lists of changes. A sender must be set before joining, and nothing is flushed until
 * the server has confirmed the join.
 */
#include "rtmp/SharedObject.h"

#include <QDateTime>
#include <QTimer>

namespace rtmp {

SharedObject::SharedObject(const QString &name, bool persistent, QObject *parent)
    : QObject(parent), m_name(name), m_persistent(persistent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &QTimer::timeout, this, &SharedObject::flush);
}

SharedObject::~SharedObject()
{
    if (m_connected || m_joining)
        close();
}

// Builds the object by walking m_order, because the hash has no stable order; the members come out
// in the order their slots were first stored.
AmfValue SharedObject::data() const
{
    AmfMembers members;
    members.reserve(m_order.size());
    for (const QString &key : m_order)
        members.append({key, m_slots.value(key)});
    return AmfValue::object(members);
}

// Keeps m_order and m_slots holding the same keys. Overwriting a slot leaves its position
// unchanged.
void SharedObject::store(const QString &key, const AmfValue &value)
{
    auto it = m_slots.find(key);
    if (it == m_slots.end()) {
        m_order.append(key);
        m_slots.insert(key, value);
    } else {
        *it = value;
    }
}

bool SharedObject::erase(const QString &key, AmfValue *old)
{
    auto it = m_slots.find(key);
    if (it == m_slots.end())
        return false;
    // The old value must be copied out before the erase invalidates the iterator.
    if (old)
        *old = *it;
    m_slots.erase(it);
    m_order.removeOne(key);
    return true;
}

void SharedObject::join()
{
    if (!m_sender || m_connected || m_joining)
        return;
    m_joining = true;
    SharedObjectMessage msg;
    msg.name = m_name;
    msg.persistent = m_persistent;
    msg.events.append({SharedObjectEvent::Use, {}, {}, {}});
    m_sender(msg);
}

// Also cancels a join still awaiting its answer. Queued messages are dropped unsent, and the
// sender is cleared, so joining again needs a new one.
void SharedObject::close()
{
    m_timer->stop();
    if ((m_connected || m_joining) && m_sender) {
        SharedObjectMessage msg;
        msg.name = m_name;
        msg.version = m_version;
        msg.persistent = m_persistent;
        msg.events.append({SharedObjectEvent::Release, {}, {}, {}});
        m_sender(msg);
    }
    m_connected = false;
    m_joining = false;
    m_pending.clear();
    m_outbox.clear();
    if (m_link)
        QObject::disconnect(m_link);
    if (m_statusLink)
        QObject::disconnect(m_statusLink);
    m_sender = nullptr;
}

// A null or undefined value deletes the slot. Only the key is queued, so repeated edits collapse:
// setting x to 1 and then 2 before a flush sends one request, with 2.
void SharedObject::setProperty(const QString &name, const AmfValue &value)
{
    if (name.isEmpty())
        return;
    if (value.isNullOrUndefined())
        erase(name, nullptr);
    else
        store(name, value);
    if (!m_dirty.contains(name))
        m_dirty.append(name);
    scheduleFlush();
}

void SharedObject::send(const QString &handler, const QList<AmfValue> &args)
{
    m_outbox.append({SharedObjectEvent::SendMessage, handler, {}, args});
    scheduleFlush();
}

void SharedObject::setFps(double fps)
{
    m_fps = fps;
    if (m_timer->isActive()) {
        m_timer->stop();
        scheduleFlush();
    }
}

void SharedObject::scheduleFlush()
{
    // An active timer already covers new work. Before the connection is up the work just stays
    // queued, and handleMessage schedules it later.
    if (!m_connected || m_timer->isActive())
        return;
    int wait = 0;
    if (m_fps > 0 && m_lastFlush >= 0) {
        const qint64 interval = qint64(1000.0 / m_fps);
        // At 10 fps the interval is 100 ms, so a flush 30 ms after the last one waits 70. The
        // clamp gives 0 when overdue and caps the wait at one interval if the clock moves back.
        wait = int(qBound<qint64>(0, m_lastFlush + interval - QDateTime::currentMSecsSinceEpoch(), interval));
    }
    m_timer->start(wait);
}

void SharedObject::flush()
{
    if (!m_connected)
        return;
    QList<SharedObjectEvent> events;
    for (const QString &key : std::as_const(m_dirty)) {
        const auto it = m_slots.constFind(key);
        // A dirty key with no slot was deleted locally, so it goes out as a removal.
        if (it == m_slots.constEnd())
            events.append({SharedObjectEvent::RequestRemove, key, {}, {}});
        else
            events.append({SharedObjectEvent::RequestChange, key, *it, {}});
        // Marks the request as unanswered, which lets handleMessage tell a reply to it from
        // another change.
        m_pending.insert(key);
    }
    m_dirty.clear();
    events += m_outbox;
    m_outbox.clear();
    m_lastFlush = QDateTime::currentMSecsSinceEpoch();
    transmit(events);
}

void SharedObject::transmit(const QList<SharedObjectEvent> &events)
{
    if (events.isEmpty() || !m_sender)
        return;
    SharedObjectMessage msg;
    msg.name = m_name;
    msg.version = m_version;
    msg.persistent = m_persistent;
    msg.events = events;
    m_sender(msg);
}

void SharedObject::handleMessage(const SharedObjectMessage &message)
{
    if (message.name != m_name || (!m_connected && !m_joining))
        return;
    QList<Change> changes;
    for (const SharedObjectEvent &ev : message.events) {
        switch (ev.type) {
        case SharedObjectEvent::UseSuccess:
            m_joining = false;
            m_connected = true;
            break;
        case SharedObjectEvent::Clear:
            m_slots.clear();
            m_order.clear();
            changes.append({QStringLiteral("clear"), {}, {}, false});
            break;
        case SharedObjectEvent::Change: {
            // The server's value for a slot we asked to change means our request lost.
            if (m_pending.remove(ev.key)) {
                store(ev.key, ev.value);
                changes.append({QStringLiteral("reject"), ev.key, {}, false});
                break;
            }
            const auto it = m_slots.constFind(ev.key);
            const bool had = it != m_slots.constEnd();
            const AmfValue old = had ? *it : AmfValue();
            store(ev.key, ev.value);
            changes.append({QStringLiteral("change"), ev.key, old, had});
            break;
        }
        case SharedObjectEvent::Success:
            m_pending.remove(ev.key);
            changes.append({QStringLiteral("success"), ev.key, {}, false});
            break;
        case SharedObjectEvent::Remove: {
            AmfValue old;
            const bool had = erase(ev.key, &old);
            if (m_pending.remove(ev.key))
                changes.append({QStringLiteral("reject"), ev.key, {}, false});
            else
                changes.append({QStringLiteral("delete"), ev.key, old, had});
            break;
        }
        case SharedObjectEvent::SendMessage:
            // Slot changes that precede a message in the batch are reported first, so its receiver
            // sees events in the order they arrived.
            if (!changes.isEmpty()) {
                m_version = message.version;
                Q_EMIT sync(changes);
                changes.clear();
            }
            Q_EMIT messageReceived(ev.key, ev.args);
            break;
        case SharedObjectEvent::Status:
            Q_EMIT status(ev.key, ev.value.toString());
            break;
        default:
            break;
        }
    }
    m_version = message.version;
    if (!changes.isEmpty())
        Q_EMIT sync(changes);
    // Picks up edits and messages queued while the join was pending, when scheduleFlush did
    // nothing.
    if (m_connected && (!m_dirty.isEmpty() || !m_outbox.isEmpty()))
        scheduleFlush();
}

} // namespace rtmp
