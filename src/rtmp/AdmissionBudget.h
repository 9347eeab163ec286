#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace rtmp {

// Slots for connections that have not shown yet that they are real clients: an HTTP
// connection while it is open, an RTMP or RTMPT connection until its connect is accepted. Each
// such connection holds a descriptor and a bounded amount of memory (its head or handshake
// buffer, its limited chunk streams), so a bound on slots is also the bound on what they hold.
//
// What "peer" means: the source address. One address may hold only a share of the slots, so
// clients from other addresses always find room. Clients that share an address (every client
// of the tests, on 127.0.0.1) are told apart by age: when there is no room, the connection that
// has been quiet longest, of the address holding most slots, gives its slot to the newcomer.
// A held flood therefore cannot keep a new client out; only one that opens more than the
// whole budget within a good client's handshake could.
class AdmissionBudget : public QObject
{
    Q_OBJECT
public:
    using Ticket = quint64;
    using Evict = std::function<void()>;

    explicit AdmissionBudget(int total = 512, QObject *parent = nullptr);

    void setTotal(int total);
    int total() const { return m_total; }
    // The share of one address.
    int perPeer() const { return qMax(1, m_total * 3 / 4); }

    // Takes a slot; when there is none, first evicts an older holder (its callback runs with
    // its slot already given back). Never 0.
    Ticket admit(const QString &peer, Evict evict);
    // admit() for an object: its slot goes back when it is destroyed, if not before.
    Ticket admitFor(QObject *holder, const QString &peer, Evict evict);
    // Memory a holder needs beyond its fixed share (an HTTP body), from one pool for all. When
    // the pool is short, the quietest holders of pool memory are evicted until it fits; false
    // only when the request is larger than the whole pool.
    bool reserve(Ticket ticket, qint64 bytes);
    // Gives back what reserve() took.
    void unreserve(Ticket ticket);
    void setMemory(qint64 bytes) { m_memory = qMax<qint64>(0, bytes); }
    qint64 memory() const { return m_memory; }
    qint64 reserved() const { return m_reserved; }
    // The holder was active: it is the last to be evicted now.
    void touch(Ticket ticket);
    // Gives the slot back; unknown or 0 tickets are ignored.
    void release(Ticket ticket);

    int held() const { return int(m_entries.size()); }
    int heldBy(const QString &peer) const { return m_perPeer.value(peer); }
    quint64 evictions() const { return m_evictions; }

private:
    struct Entry
    {
        QString peer;
        quint64 lastActive = 0;
        qint64 bytes = 0;
        Evict evict;
    };
    // The quietest holder that matches; false when none does.
    bool evictOldest(const std::function<bool(Ticket, const Entry &)> &match);

    int m_total;
    std::map<Ticket, Entry> m_entries;
    QHash<QString, int> m_perPeer;
    qint64 m_memory = 64 * 1024 * 1024;
    qint64 m_reserved = 0;
    Ticket m_next = 1;
    quint64 m_clock = 0;
    quint64 m_evictions = 0;
};

} // namespace rtmp
