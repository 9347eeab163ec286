#include "rtmp/AdmissionBudget.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBudget, "lumora.rtmp.server.budget")

namespace rtmp {

AdmissionBudget::AdmissionBudget(int total, QObject *parent) : QObject(parent), m_total(qMax(1, total)) {}

void AdmissionBudget::setTotal(int total)
{
    m_total = qMax(1, total);
}

AdmissionBudget::Ticket AdmissionBudget::admit(const QString &peer, Evict evict)
{
    if (heldBy(peer) >= perPeer()) {
        evictOldest([&peer](Ticket, const Entry &e) { return e.peer == peer; });
    } else if (held() >= m_total) {
        // The address holding most gives way (of several, the one with the quietest holder).
        int most = 0;
        for (const int n : std::as_const(m_perPeer))
            most = qMax(most, n);
        evictOldest([this, most](Ticket, const Entry &e) { return m_perPeer.value(e.peer) == most; });
    }
    const Ticket t = m_next++;
    m_entries.emplace(t, Entry{peer, ++m_clock, 0, std::move(evict)});
    ++m_perPeer[peer];
    return t;
}

AdmissionBudget::Ticket AdmissionBudget::admitFor(QObject *holder, const QString &peer, Evict evict)
{
    const Ticket t = admit(peer, std::move(evict));
    connect(holder, &QObject::destroyed, this, [this, t] { release(t); });
    return t;
}

bool AdmissionBudget::reserve(Ticket ticket, qint64 bytes)
{
    if (bytes < 0 || bytes > m_memory || !m_entries.count(ticket))
        return false;
    while (m_reserved + bytes > m_memory) {
        if (!evictOldest([ticket](Ticket t, const Entry &e) { return t != ticket && e.bytes > 0; }))
            return false;
    }
    const auto it = m_entries.find(ticket);
    if (it == m_entries.end())
        return false;
    it->second.bytes += bytes;
    m_reserved += bytes;
    return true;
}

void AdmissionBudget::unreserve(Ticket ticket)
{
    const auto it = m_entries.find(ticket);
    if (it == m_entries.end())
        return;
    m_reserved -= it->second.bytes;
    it->second.bytes = 0;
}

bool AdmissionBudget::evictOldest(const std::function<bool(Ticket, const Entry &)> &match)
{
    auto victim = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (match(it->first, it->second) &&
            (victim == m_entries.end() || it->second.lastActive < victim->second.lastActive))
            victim = it;
    }
    if (victim == m_entries.end())
        return false;
    const QString peer = victim->second.peer;
    const Evict evict = std::move(victim->second.evict);
    release(victim->first);
    ++m_evictions;
    // Once per hundred: a flood must not flood the log too.
    if (m_evictions % 100 == 1)
        qCWarning(lcBudget) << "admission budget full; evicting the quietest connection of" << peer << "("
                            << m_evictions << "so far)";
    if (evict)
        evict();
    return true;
}

void AdmissionBudget::touch(Ticket ticket)
{
    const auto it = m_entries.find(ticket);
    if (it != m_entries.end())
        it->second.lastActive = ++m_clock;
}

void AdmissionBudget::release(Ticket ticket)
{
    const auto it = m_entries.find(ticket);
    if (it == m_entries.end())
        return;
    const QString peer = it->second.peer;
    m_reserved -= it->second.bytes;
    m_entries.erase(it);
    if (--m_perPeer[peer] <= 0)
        m_perPeer.remove(peer);
}

} // namespace rtmp
