#pragma once

// Internal to the AMF3 encoder.
#include "rtmp/AmfIndexMap.h"
#include "rtmp/AmfReaderBase.h"

#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rtmp {

#ifdef __SSE2__
namespace detail {
Q_ALWAYS_INLINE bool amfAscii16(__m128i v)
{
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) == 0xFFFF;
}
// Sixteen characters from p, as bytes at o when all are ASCII.
Q_ALWAYS_INLINE bool amfNarrow16(char *o, const char16_t *p)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
    if (!amfAscii16(_mm_or_si128(a, b)))
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(a, b));
    return true;
}
// A text of 4 to 16 characters, all ASCII, as its bytes: the first and last eight (four when
// shorter than eight, Long false), overlapping in the middle, in the low and high halves; the
// two halves repeat the one run below eight.
template <bool Long> Q_ALWAYS_INLINE bool amfPackAsciiAs(const char16_t *p, qsizetype n, __m128i &packed)
{
    __m128i a, b;
    if constexpr (Long) {
        a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n - 8));
    } else {
        a = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + n - 4)));
        b = a;
    }
    if (!amfAscii16(_mm_or_si128(a, b)))
        return false;
    packed = _mm_packus_epi16(a, b);
    return true;
}
// The n bytes amfPackAsciiAs<Long>() packed, at o.
template <bool Long> Q_ALWAYS_INLINE void amfStorePackedAs(char *o, __m128i packed, qsizetype n)
{
    if constexpr (Long) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o), packed);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o + n - 8), _mm_unpackhi_epi64(packed, packed));
    } else {
        const int head = _mm_cvtsi128_si32(packed);
        const int tail = _mm_cvtsi128_si32(_mm_srli_si128(packed, 4));
        std::memcpy(o, &head, 4);
        std::memcpy(o + n - 4, &tail, 4);
    }
}
Q_ALWAYS_INLINE bool amfPackAscii(const char16_t *p, qsizetype n, __m128i &packed)
{
    return n >= 8 ? amfPackAsciiAs<true>(p, n, packed) : amfPackAsciiAs<false>(p, n, packed);
}
Q_ALWAYS_INLINE void amfStorePacked(char *o, __m128i packed, qsizetype n)
{
    if (n >= 8)
        amfStorePackedAs<true>(o, packed, n);
    else
        amfStorePackedAs<false>(o, packed, n);
}
// amfNarrowAscii() for 4 to 16 characters, with the size class known.
template <bool Long> Q_ALWAYS_INLINE bool amfNarrowShort(char *o, const char16_t *p, qsizetype n)
{
    __m128i packed;
    if (!amfPackAsciiAs<Long>(p, n, packed))
        return false;
    amfStorePackedAs<Long>(o, packed, n);
    return true;
}
} // namespace detail
#endif

// The AMF3 encoder's string reference table: each distinct text once, found by a hash of its
// UTF-16 words (of its bytes for short ASCII text), with its index. Entries point at the text
// instead of holding it, so entering one costs no reference count; a text that might not outlive
// the table is held as well.
class Amf3StringTable
{
public:
    // The slots are cleared when the first text needs a hash: a message of a few distinct texts
    // never does.
    Amf3StringTable() { m_slots.resize(InitialSlots); }

    int size() const { return int(m_entries.size()); }
    // The bytes the table's storage takes.
    qsizetype footprint() const
    {
        return m_slots.capacity() * qsizetype(sizeof(quint32)) + m_entries.capacity() * qsizetype(sizeof(Entry));
    }

    // The index of an equal text; else enters this one as index size() and gives -1. Inline:
    // the hash and the probe too, for the one loop that enters a text for most records.
    template <bool Inline = false> Q_ALWAYS_INLINE int findOrInsert(const QString &text, bool hold)
    {
        const char16_t *p = text.data_ptr().data(); // not null: the text is never empty
        const quint32 n = quint32(text.size());
        // Most texts of a message are its only one of their length and ends: those are entered
        // without a hash, and hashed only when a later text could equal them.
        if (m_entries.size() < FilteredEntries) {
            const quint64 bit = filterBit(p, n);
            if (!(m_seen & bit)) {
                m_seen |= bit;
                m_entries.append(Entry{p, n, 0});
                if (hold && const_cast<QString &>(text).data_ptr().d_ptr())
                    holdText(text);
                return -1;
            }
        }
        if constexpr (Inline)
            return hashedFindOrInsert(text, hold);
        else
            return findOrInsertHashed(text, hold);
    }

#ifdef __SSE2__
    // findOrInsert<true>() for a text of 4 to 16 ASCII characters that amfPackAscii() packed.
    Q_ALWAYS_INLINE int findOrInsertPacked(const QString &text, bool hold, __m128i packed)
    {
        if (m_entries.size() < FilteredEntries)
            return findOrInsert<true>(text, hold);
        ready();
        // Past the filtered entries every entry goes into the slots as it comes, so they stay
        // ready until the slots are full, and the entries take one more until their room is.
        m_probeUntil = qMin(m_limit, m_entries.capacity());
        return findOrInsertAs(text, hold, hashPacked(packed, quint32(text.size())));
    }
    // Whether findOrInsertProbed() may come next: past the filtered entries, with the slots ready
    // and room for one more entry.
    bool probesAlone() const { return m_entries.size() < m_probeUntil; }
    // findOrInsert() where probesAlone(), for the units of a text of 4 to 16 ASCII characters with
    // the hash of its packed bytes (packedHash()); holds nothing (see hold()). Inline only up to a free first
    // slot, which calls nothing on the way; the rest of the probe is out of line.
    Q_ALWAYS_INLINE int findOrInsertProbed(const char16_t *p, quint32 n, quint32 hash)
    {
        const size_t i = hash & m_mask;
        quint32 *const slot = m_slots.data() + i;
        if (Q_UNLIKELY(*slot > m_base))
            return probeFrom(p, n, hash, i);
        *slot = m_base + quint32(m_entries.size() + 1);
        m_entries.appendUnchecked(Entry{p, n, hash});
        ++m_indexed;
        return -1;
    }
    static quint32 packedHash(__m128i packed, qsizetype n) { return hashPacked(packed, quint32(n)); }
#endif

    // Keeps a text findOrInsertProbed() entered alive as long as the table.
    void hold(const QString &text)
    {
        if (const_cast<QString &>(text).data_ptr().d_ptr())
            holdText(text);
    }

    void clear()
    {
        m_entries.clear();
        m_held.clear();
        // The slots keep the size the last message grew them to, so a list of the same length
        // places its entries once; past KeptSlots, they go back to the allocator.
        if (m_mask + 1 > KeptSlots) {
            m_slots.resize(InitialSlots);
            m_mask = InitialSlots - 1;
            m_cleared = false;
        }
        // What the slots hold now stays at or below the base, which frees them all at once.
        m_base += quint32(m_indexed);
        m_indexed = 0;
        m_seen = 0;
        m_limit = 0;
        m_probeUntil = 0;
    }

    // About this many more texts may come (one for each record of a list): when the slots grow,
    // they grow to hold them too, instead of in steps that each place every entry again. Gives
    // the count expected before.
    qsizetype expect(qsizetype n)
    {
        const qsizetype was = m_expected;
        m_expected = n;
        // The entries take them in one step too, up to a bound: they may never come.
        m_entries.reserveMore(qMin(n, ExpectedEntries));
        return was;
    }

private:
    static constexpr qsizetype InitialSlots = 64;
    static constexpr size_t KeptSlots = 2048;
    static constexpr qsizetype ExpectedEntries = 1024;
    // One bit per text by its length and its first, middle and last character: a clear bit means
    // no equal text was entered. The text is never empty.
    static quint64 filterBit(const char16_t *p, quint32 n)
    {
        const quint64 k =
            quint64(n) | (quint64(p[0]) << 16) | (quint64(p[n - 1]) << 32) | (quint64(p[n / 2]) << 48);
        return quint64(1) << ((k * 0x9E3779B97F4A7C15ull) >> 58);
    }
    // findOrInsertProbed() past a first slot that is taken.
    Q_NEVER_INLINE int probeFrom(const char16_t *p, quint32 n, quint32 hash, size_t i)
    {
        quint32 *table = m_slots.data();
        const Entry *entries = &m_entries[0];
        const quint32 base = m_base;
        for (quint32 s; (s = table[i]) > base; i = (i + 1) & m_mask) {
            const Entry &e = entries[s - base - 1];
            if (e.hash == hash && e.size == n && (e.text == p || amfUnitsEqual(e.text, p, n)))
                return int(s - base - 1);
        }
        table[i] = base + quint32(m_entries.size() + 1);
        m_entries.appendUnchecked(Entry{p, n, hash});
        ++m_indexed;
        return -1;
    }
    // Past this many entries the filter would have most bits set.
    static constexpr qsizetype FilteredEntries = 16;
    Q_NEVER_INLINE void holdText(const QString &text) { m_held.append(text); }
    Q_NEVER_INLINE int findOrInsertHashed(const QString &text, bool hold)
    {
        return hashedFindOrInsert(text, hold);
    }
    Q_ALWAYS_INLINE int hashedFindOrInsert(const QString &text, bool hold)
    {
        ready();
        return findOrInsertAs(text, hold, hashWords(text.data_ptr().data(), quint32(text.size())));
    }
    // hashedFindOrInsert() with the text's hash, once prepare() is done.
    Q_ALWAYS_INLINE int findOrInsertAs(const QString &text, bool hold, quint32 h)
    {
        const char16_t *p = text.data_ptr().data();
        const quint32 n = quint32(text.size());
        quint32 *table = m_slots.data();
        const Entry *entries = &m_entries[0];
        const quint32 base = m_base;
        size_t i = h & m_mask;
        for (quint32 s; (s = table[i]) > base; i = (i + 1) & m_mask) {
            const Entry &e = entries[s - base - 1];
            if (e.hash == h && e.size == n && (e.text == p || amfUnitsEqual(e.text, p, n)))
                return int(s - base - 1);
        }
        table[i] = base + quint32(m_entries.size() + 1);
        m_entries.append(Entry{p, n, h});
        ++m_indexed;
        // Text with no owner lives for the process; other text is held unless the caller's value
        // keeps it alive while the table lives.
        if (hold && const_cast<QString &>(text).data_ptr().d_ptr())
            holdText(text);
        return -1;
    }
    // Before a probe: the slots as prepare() leaves them.
    Q_ALWAYS_INLINE void ready()
    {
        if (Q_UNLIKELY(m_indexed != m_entries.size() || m_indexed >= m_limit))
            prepare();
    }
    // The slots cleared, holding every entry, with room for one more at least.
    Q_NEVER_INLINE void prepare()
    {
        // The base runs up by each message's entries: near its end the slots start again from zeros.
        if (!m_cleared || quint64(m_base) + (m_mask + 1) / 2 + 1 > std::numeric_limits<quint32>::max()) {
            std::memset(m_slots.data(), 0, sizeof(quint32) * (m_mask + 1));
            m_cleared = true;
            m_base = 0;
        }
        if (m_indexed < m_entries.size())
            indexAll();
        if (2 * (size_t(m_entries.size()) + 1) > m_mask + 1)
            grow();
        m_limit = qsizetype((m_mask + 1) / 2);
    }
    // The entries entered without a hash go into the slots.
    Q_NEVER_INLINE void indexAll()
    {
        while (m_indexed < m_entries.size()) {
            Entry &e = m_entries[m_indexed];
            e.hash = hashWords(e.text, e.size);
            ++m_indexed;
            if (2 * (size_t(m_indexed) + 1) > m_mask + 1)
                grow();
            else
                place(m_indexed - 1);
        }
    }
    void place(qsizetype k)
    {
        quint32 *table = m_slots.data();
        size_t i = m_entries[k].hash & m_mask;
        while (table[i] > m_base)
            i = (i + 1) & m_mask;
        table[i] = m_base + quint32(k + 1);
    }
    // Keyed like amfBytesHash, with the names and codes of up to 16 characters inline: one fold
    // for ASCII ones of four or more, two for the rest.
    static quint32 hashWords(const char16_t *p, quint32 n)
    {
#ifdef __SSE2__
        __m128i packed;
        if (n >= 4 && n <= 16 && detail::amfPackAscii(p, n, packed))
            return hashPacked(packed, n);
#endif
        const size_t bytes = size_t(n) * 2;
        if (bytes > 32)
            return quint32(amfBytesHash(reinterpret_cast<const char *>(p), bytes));
        const char *c = reinterpret_cast<const char *>(p);
        quint64 a = 0, b = 0, x = 0, y = 0;
        if (bytes >= 8) {
            std::memcpy(&a, c, 8);
            std::memcpy(&b, c + bytes - 8, 8);
            if (bytes > 16) {
                std::memcpy(&x, c + 8, 8);
                std::memcpy(&y, c + bytes - 16, 8);
            }
        } else if (bytes >= 4) {
            quint32 lo, hi;
            std::memcpy(&lo, c, 4);
            std::memcpy(&hi, c + bytes - 4, 4);
            a = lo;
            b = hi;
        } else if (bytes) {
            a = p[0];
        }
        using detail::amfFold;
        const quint64 seed = detail::amfKeySeed;
        return quint32((amfFold(a ^ seed ^ 0xa0761d6478bd642full, b ^ bytes ^ 0xe7037ed1a0b428dbull) ^
                        amfFold(x ^ seed ^ 0x8ebc6af09c88c6e3ull, y ^ 0x589965cc75374cc3ull)) >>
                       32); // the upper half, as hashPacked()
    }
#ifdef __SSE2__
    // An ASCII text of 4 to 16 characters hashes as amfBytesHash() of its bytes, in one fold.
    static quint32 hashPacked(__m128i packed, quint32 n)
    {
        quint64 a = quint64(_mm_cvtsi128_si64(packed));
        quint64 b = quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(packed, packed)));
        if (n < 8) {
            b = a >> 32;
            a &= 0xFFFFFFFFu;
        }
        // The fold's upper half: in its lower half, texts that differ only in their last characters
        // (numbered names) differ little, and the slot index takes the lowest bits; they met in
        // the slots one time in five for a roster's names.
        return quint32(detail::amfFold(a ^ PackedKey, b ^ n ^ 0xe7037ed1a0b428dbull) >> 32);
    }
    // The key and the first constant of hashWords() as one word, one load and one xor per hash.
    static inline const quint64 PackedKey = detail::amfKeySeed ^ 0xa0761d6478bd642full;
#endif
    // Short texts word by word without a call; the tail word overlaps the one before.
    struct Entry
    {
        const char16_t *text;
        quint32 size;
        quint32 hash;
    };
    Q_NEVER_INLINE void grow()
    {
        // Twice the entries expected, and up to the slots kept between messages eight times, so
        // that few of a list's texts meet in a slot; at most thirty-two times the room before:
        // what is expected may never come.
        const size_t entries = size_t(m_indexed) + size_t(m_expected) + 1;
        const size_t wanted = qMax(2 * entries, qMin(8 * entries, KeptSlots));
        size_t capacity = 4 * (m_mask + 1);
        for (int i = 0; i < 3 && capacity < wanted; ++i)
            capacity *= 2;
        m_slots.resize(qsizetype(capacity));
        std::memset(m_slots.data(), 0, sizeof(quint32) * capacity);
        m_base = 0;
        m_mask = capacity - 1;
        quint32 *table = m_slots.data();
        for (qsizetype k = 0; k < m_indexed; ++k) {
            size_t i = m_entries[k].hash & m_mask;
            while (table[i])
                i = (i + 1) & m_mask;
            table[i] = quint32(k + 1);
        }
    }

    AmfPodStack<Entry, 32> m_entries;               // by index; appending stays inline
    // Open addressing: the base plus entry index + 1; free at or below the base, so a message's
    // slots are freed by moving the base past them instead of clearing them.
    QVarLengthArray<quint32, InitialSlots> m_slots;
    size_t m_mask = InitialSlots - 1;
    quint32 m_base = 0;
    bool m_cleared = false; // the slots hold entries, values at or below the base, or zeros, not what the storage had
    qsizetype m_indexed = 0; // entries [0, m_indexed) are in the slots
    quint64 m_seen = 0;      // filterBit() of every entry
    qsizetype m_limit = 0;   // entries the slots hold before they grow; 0 until prepare()
    // Below this many entries the slots are ready and the entries have room for one more (see
    // findOrInsertPacked()).
    qsizetype m_probeUntil = 0;
    qsizetype m_expected = 0; // see expect()
    QList<QString> m_held;
};

// Narrows UTF-16 to bytes while every character is plain ASCII: true with n bytes written, else
// false (the bytes written are then not to be used). Sixteen characters at a time where SSE2 is
// there (every x86-64); a short text in two overlapping loads from its two ends.
Q_ALWAYS_INLINE bool amfNarrowAscii(char *o, const char16_t *p, qsizetype n)
{
#ifdef __SSE2__
    if (n >= 16) {
        qsizetype i = 0;
        for (; i + 16 <= n; i += 16) {
            if (!detail::amfNarrow16(o + i, p + i))
                return false;
        }
        // The last characters again with the ones before them, in one more step.
        return i == n || detail::amfNarrow16(o + n - 16, p + n - 16);
    }
    if (n >= 8)
        return detail::amfNarrowShort<true>(o, p, n);
    if (n >= 4)
        return detail::amfNarrowShort<false>(o, p, n); // four from each end, overlapping
#endif
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80)
            return false;
        o[i] = char(p[i]);
    }
    return true;
}

} // namespace rtmp
