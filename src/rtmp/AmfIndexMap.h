#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

#include <cstring>

#include <memory>
#include <utility>

namespace rtmp {

namespace detail {
inline quint64 amfFold(quint64 a, quint64 b) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    // The product's halves straight from the two registers mul leaves them in: through an
    // __int128, GCC stores the pair to the stack and loads it back in the encoder's loops.
    if (!__builtin_constant_p(a) || !__builtin_constant_p(b)) {
        quint64 lo, hi;
        asm("mulq %3" : "=a"(lo), "=d"(hi) : "a"(a), "rm"(b) : "cc");
        return lo ^ hi;
    }
#endif
    __extension__ typedef unsigned __int128 Wide;
    const Wide r = Wide(a) * b;
    return quint64(r) ^ quint64(r >> 64);
}
// Set before main from the process's random hash seed, so reading it needs no guard.
inline const quint64 amfKeySeed =
    amfFold(quint64(size_t(QHashSeed::globalSeed())) ^ 0x2d358dccaa6c78a5ull, 0x8bb84b93962eacc9ull);
} // namespace detail

// Key hashes for the encoders' tables; the key from the process's random hash seed keeps
// collisions out of a peer's reach.
inline size_t amfKeyHash(const void *key) noexcept
{
    return qHash(key);
}

// Keyed multiply-fold over bytes, seeded from the process's random hash seed.
inline size_t amfBytesHash(const char *p, size_t n) noexcept
{
    using detail::amfFold;
    constexpr quint64 K1 = 0xa0761d6478bd642full;
    constexpr quint64 K2 = 0xe7037ed1a0b428dbull;
    constexpr quint64 K3 = 0x8ebc6af09c88c6e3ull;
    constexpr quint64 K4 = 0x589965cc75374cc3ull;
    const quint64 seed = detail::amfKeySeed;
    auto load8 = [](const char *at) {
        quint64 w;
        std::memcpy(&w, at, 8);
        return w;
    };
    auto load4 = [](const char *at) {
        quint32 w;
        std::memcpy(&w, at, 4);
        return quint64(w);
    };
    // Fixed-size loads only; the last ones may overlap those before, which the length in the mix
    // keeps apart. Names and codes of up to 16 bytes take one fold, up to 32 two.
    quint64 a = 0, b = 0;
    if (n <= 16) {
        if (n >= 8) {
            a = load8(p);
            b = load8(p + n - 8);
        } else if (n >= 4) {
            a = load4(p);
            b = load4(p + n - 4);
        } else if (n) {
            a = quint64(quint8(p[0])) | (quint64(quint8(p[n / 2])) << 8) | (quint64(quint8(p[n - 1])) << 16);
        }
        return size_t(amfFold(a ^ seed ^ K1, b ^ n ^ K2));
    }
    quint64 h = seed ^ n;
    const char *const end = p + n;
    // Whole blocks of 32 while more than 32 bytes are left, then the last 32 bytes (17 to 31
    // for a short key), read back from the end and overlapping what came before.
    for (; end - p > 32; p += 32)
        h = amfFold(load8(p) ^ K1 ^ h, load8(p + 8) ^ K2) ^ amfFold(load8(p + 16) ^ K3 ^ h, load8(p + 24) ^ K4);
    quint64 c, d;
    if (n >= 32) {
        a = load8(end - 32);
        b = load8(end - 24);
    } else {
        a = load8(p);
        b = load8(n > 24 ? p + 8 : p);
    }
    c = load8(end - 16);
    d = load8(end - 8);
    h = amfFold(a ^ K1 ^ h, b ^ K2) ^ amfFold(c ^ K3 ^ h, d ^ K4 ^ n);
    return size_t(amfFold(h ^ seed, K3));
}

// Text keys hash their UTF-16 words: on Qt builds without the AES path qHash runs SipHash, which
// took a fifth of encoding time.
inline size_t amfKeyHash(const QString &key) noexcept
{
    return amfBytesHash(reinterpret_cast<const char *>(key.constData()), size_t(key.size()) * sizeof(QChar));
}

inline bool amfKeyEqual(const void *a, const void *b) noexcept
{
    return a == b;
}

// Inline, unlike QString's operator==: names from the decoders' cache share their data, and the
// rest are short.
// Equal UTF-16 runs of n units; short ones word by word, without a call (the tail word overlaps
// the one before).
inline bool amfUnitsEqual(const void *a, const void *b, size_t n) noexcept
{
    const size_t bytes = n * 2;
    if (bytes > 32)
        return std::memcmp(a, b, bytes) == 0;
    const char *x = static_cast<const char *>(a);
    const char *y = static_cast<const char *>(b);
    if (bytes < 8) {
        for (size_t i = 0; i < bytes; i += 2) {
            if (x[i] != y[i] || x[i + 1] != y[i + 1])
                return false;
        }
        return true;
    }
    quint64 u, v;
    for (size_t i = 0; i + 8 <= bytes; i += 8) {
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        if (u != v)
            return false;
    }
    std::memcpy(&u, x + bytes - 8, 8);
    std::memcpy(&v, y + bytes - 8, 8);
    return u == v;
}

inline bool amfKeyEqual(const QString &a, const QString &b) noexcept
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const QChar *p = a.constData();
    const QChar *q = b.constData();
    return p == q || amfUnitsEqual(p, q, size_t(n));
}

// Hash map from a key to its index in an encoder's reference table. Open addressing with room
// for a small message's entries inline, so encoding a status object allocates nothing for its
// tables; larger tables move to the heap and keep growing at half load.
template <typename Key, size_t Inline = 16> class AmfIndexMap
{
public:
    AmfIndexMap() = default;
    AmfIndexMap(const AmfIndexMap &other) { *this = other; }
    AmfIndexMap &operator=(const AmfIndexMap &other)
    {
        if (this == &other)
            return *this;
        for (size_t i = 0; i < Inline; ++i)
            m_inline[i] = other.m_inline[i];
        m_capacity = other.m_capacity;
        m_count = other.m_count;
        m_heap.reset();
        if (other.m_heap) {
            m_heap.reset(new Slot[m_capacity]);
            for (size_t i = 0; i < m_capacity; ++i)
                m_heap[i] = other.m_heap[i];
        }
        return *this;
    }

    // The index stored for key, or -1.
    int value(const Key &key) const
    {
        if (m_count == 0)
            return -1;
        const size_t h = amfKeyHash(key);
        const size_t mask = m_capacity - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot &s = slotTable()[i];
            if (s.index < 0)
                return -1;
            if (s.hash == h && amfKeyEqual(s.key, key))
                return s.index;
        }
    }

    // The index stored for key; else stores index for it and gives -1. One hash either way.
    int findOrInsert(const Key &key, int index)
    {
        if (2 * (m_count + 1) > m_capacity)
            grow();
        const size_t h = amfKeyHash(key);
        Slot *table = slotTable();
        const size_t mask = m_capacity - 1;
        size_t i = h & mask;
        for (; table[i].index >= 0; i = (i + 1) & mask) {
            if (table[i].hash == h && amfKeyEqual(table[i].key, key))
                return table[i].index;
        }
        table[i] = Slot{h, index, key};
        ++m_count;
        return -1;
    }

    // Adds a key that is not in the map.
    void insert(const Key &key, int index)
    {
        if (2 * (m_count + 1) > m_capacity)
            grow();
        place(Slot{amfKeyHash(key), index, key});
        ++m_count;
    }

    int size() const { return int(m_count); }

    void clear()
    {
        m_heap.reset();
        m_capacity = Inline;
        m_count = 0;
        for (Slot &s : m_inline)
            s = Slot();
    }

private:
    struct Slot
    {
        size_t hash = 0;
        int index = -1;
        Key key{};
    };
    static_assert(Inline >= 2 && (Inline & (Inline - 1)) == 0, "inline room is a power of two");

    Slot *slotTable() { return m_heap ? m_heap.get() : m_inline; }
    const Slot *slotTable() const { return m_heap ? m_heap.get() : m_inline; }

    void place(Slot &&slot)
    {
        Slot *table = slotTable();
        const size_t mask = m_capacity - 1;
        size_t i = slot.hash & mask;
        while (table[i].index >= 0)
            i = (i + 1) & mask;
        table[i] = std::move(slot);
    }

    void grow()
    {
        const size_t oldCapacity = m_capacity;
        std::unique_ptr<Slot[]> oldHeap = std::move(m_heap);
        Slot *old = oldHeap ? oldHeap.get() : m_inline;
        // The first move to the heap goes straight to eight times the inline room: a table that
        // outgrows a small message's usually belongs to a long list of records.
        m_capacity = oldCapacity * (oldHeap ? 2 : 8);
        m_heap.reset(new Slot[m_capacity]);
        for (size_t i = 0; i < oldCapacity; ++i) {
            if (old[i].index >= 0)
                place(std::move(old[i]));
            old[i] = Slot();
        }
    }

    Slot m_inline[Inline];
    std::unique_ptr<Slot[]> m_heap;
    size_t m_capacity = Inline;
    size_t m_count = 0;
};

} // namespace rtmp

