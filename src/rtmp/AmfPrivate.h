#pragma once

// Internal to the AMF codecs.
#include "rtmp/AmfValue.h"

#include <QHash>
#include <QtEndian>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rtmp {

// Shared state of the complex kinds as a caller builds or changes them (decoded instances live in
// their message's arena until changed). One struct for all of them keeps the value type small;
// unused lists cost only their empty headers.
struct AmfComplex : detail::AmfRefCount
{
    AmfMembers members;    // object members, associative part of an ECMA array
    QList<AmfValue> items; // dense part of an array, Vector<object>
    QByteArray bytes;
    QList<qint32> ints;
    QList<quint32> uints;
    QList<double> doubles;
    QList<AmfDictionaryEntry> entries;
    QString name; // class name of an object, type name of a Vector<object>
    int sealedCount = 0;
    bool dynamic = true;
    bool fixed = false;
    bool weakKeys = false;
    // Built once an object grows past a few members, so inserting n members stays linear.
    QHash<QString, qsizetype> index;
    AmfComplex *nextReleased = nullptr; // while waiting in the per-thread release list

    static constexpr qsizetype IndexThreshold = 24;

    // Fresh, empty data. Released data goes back to a small per-thread pool with the room its
    // member list had, so decoding message after message seldom reaches the allocator.
    static AmfComplex *create();

    qsizetype find(QStringView key) const
    {
        if (!index.isEmpty())
            return index.value(key.toString(), -1);
        // Names mostly differ in length; equal ones from the decoders' cache share their data.
        const qsizetype n = key.size();
        const AmfMember *m = members.constData();
        for (qsizetype i = 0; i < members.size(); ++i) {
            const QString &name = m[i].first;
            if (name.size() == n && (name.constData() == key.data() || QStringView(name) == key))
                return i;
        }
        return -1;
    }
    void rebuildIndex()
    {
        index.clear();
        if (members.size() <= IndexThreshold)
            return;
        index.reserve(members.size());
        for (qsizetype i = 0; i < members.size(); ++i)
            index.insert(members.at(i).first, i);
    }
    void insert(QString key, AmfValue value)
    {
        const qsizetype at = find(key);
        if (at >= 0) {
            members[at].second = std::move(value);
            return;
        }
        if (members.isEmpty() && members.capacity() == 0)
            members.reserve(8); // most status and metadata objects fit without growing
        members.emplaceBack(std::move(key), std::move(value));
        if (!index.isEmpty())
            index.insert(members.constLast().first, members.size() - 1);
        else if (members.size() > IndexThreshold)
            rebuildIndex();
    }
};

// The text of a string or XML value that is not a view.
struct AmfText : detail::AmfRefCount
{
    AmfText() : AmfRefCount(Text) {}
    QString text;
};

struct AmfArena;

// Blocks of decoded lists, each shared with the list a caller got until that one is gone. Plain
// data, so a reader reaches them with no guard or call; the thread's arena pool lets go of them
// when the thread ends (AmfArena::keepNewList() makes sure it is there).
struct AmfKeptLists
{
    static constexpr int Count = 2;
    QArrayData *d[Count]; // null: an empty slot
    AmfValue *values[Count];
    qsizetype size[Count]; // the values a taken-back block still has to release
    // The arena each list's values were decoded into (a value holds it when its shared data is
    // that), or null.
    AmfArena *arena[Count];
    // How many of each list's values hold its arena when the others hold nothing, else -1. A kept
    // block's values stay as they were handed out: a caller's change detaches its list from it.
    int holds[Count];
    int next; // the slot a new list takes when both are held by callers
};
extern thread_local constinit AmfKeptLists amfKeptLists __attribute__((tls_model("initial-exec")));

// A decoded message: its bytes, which string views point into, and the memory of its instances.
// Memory comes in blocks that only grow until the message is released; released arenas wait in
// a small per-thread pool with their largest block, so a stream of messages seldom allocates.
struct AmfArena : detail::AmfRefCount
{
    AmfArena() : AmfRefCount(Arena) {}
    ~AmfArena();
    AmfArena(const AmfArena &) = delete;
    AmfArena &operator=(const AmfArena &) = delete;

    QByteArray bytes;

    static AmfArena *create(); // its reader hands it the bytes when done with them
    // A decoded message's list of values: a block kept by this thread from an earlier message
    // once its list is gone, else a new one. Room for at least n values, none of them set. With
    // reuse, the kept list's arena, when nothing else holds it, comes back there emptied and held
    // by nothing rather than through the pool, for the new message (else null). slot: where the
    // thread keeps the block, which stays there meanwhile, or -1 for a new one. oldBytes: the
    // bytes of the reused arena's earlier message, which the caller lets go of once done
    // (releaseBytes()).
    static inline QArrayDataPointer<AmfValue> listBlock(qsizetype n, AmfArena **reuse, int &slot,
                                                        QArrayData **oldBytes);
    // The list of a block from listBlock() with its values set, for the caller. When keep is set
    // the thread keeps the block of a small message's list (see AmfReaderBase::keepsList()) for a
    // later message: its values, which hold arena or data of their own, are released when that
    // one takes the block, or when the thread ends. holds: how many of the values hold the arena
    // when the others hold nothing, else -1.
    static inline QList<AmfValue> handOutList(QArrayDataPointer<AmfValue> &block, int slot, bool keep,
                                              AmfArena *arena, int holds = -1);
    static constexpr qsizetype ListRoom = 32;
    bool fitsFirstBlock() const { return !m_blocks; }
    static void releaseBytes(QArrayData *d)
    {
        if (d && !d->deref())
            QTypedArrayData<char>::deallocate(d);
    }
    void release(); // back to the pool, or freed

    void *allocate(size_t n)
    {
        n = (n + 7) & ~size_t(7);
        if (Q_UNLIKELY(size_t(m_end - m_at) < n))
            grow(n);
        char *p = m_at;
        m_at += n;
        return p;
    }
    template <typename T> T *allocateArray(size_t count)
    {
        return static_cast<T *>(allocate(sizeof(T) * count));
    }
    // The free end of the current block, where a decoder may lay out an array while nothing else
    // is allocated: reserve() makes sure of n bytes there (in a new block if fewer are left), and
    // claim() then takes the bytes it used.
    char *freeStart() const { return m_at; }
    void claim(size_t n) { m_at += (n + 7) & ~size_t(7); }
    void reserve(size_t n)
    {
        if (Q_UNLIKELY(size_t(m_end - m_at) < n))
            grow(n);
    }
    AmfNode *newNode()
    {
        reserve(sizeof(AmfNode));
        return takeNode();
    }
    // A node in room that reserve() has made sure of.
    AmfNode *takeNode()
    {
        static_assert(sizeof(AmfNode) % 8 == 0);
        auto *n = reinterpret_cast<AmfNode *>(m_at);
        m_at += sizeof(AmfNode);
        std::memset(static_cast<void *>(n), 0, sizeof(AmfNode));
        n->dynamic = true;
        return n;
    }

    // Borrowed values for the decoders: they hold nothing until a reader hands them out.
    AmfValue view(AmfValue::Type type, const char *at, quint32 size, bool wide)
    {
        AmfValue v;
        v.m_type = type;
        v.m_flags = quint8(AmfValue::Borrowed | (wide ? AmfValue::Wide : 0));
        v.m_viewSize = size;
        v.m_num.view = at;
        v.m_shared = this;
        return v;
    }
    AmfValue instance(AmfValue::Type type, const AmfNode *node)
    {
        AmfValue v;
        v.m_type = type;
        v.m_flags = AmfValue::Borrowed;
        v.m_num.node = node;
        v.m_shared = this;
        return v;
    }
    // The same bits without taking a hold: for the decoders' tables and arrays.
    static AmfValue borrow(const AmfValue &v)
    {
        AmfValue b;
        b.m_type = v.m_type;
        b.m_flags = quint8(v.m_flags | (v.m_shared ? AmfValue::Borrowed : 0));
        b.m_timeZone = v.m_timeZone;
        b.m_viewSize = v.m_viewSize;
        b.m_num = v.m_num;
        b.m_shared = v.m_shared;
        return b;
    }
    // Makes a borrowed value one that holds its arena, as it leaves a reader.
    static void adopt(AmfValue &v)
    {
        if (v.m_flags & AmfValue::Borrowed) {
            v.m_flags &= quint8(~AmfValue::Borrowed);
            v.m_shared->ref.ref();
        }
    }
    static void setType(AmfValue &v, AmfValue::Type type) { v.m_type = type; }
    // Puts a decoded value's bits over an empty value, as one that holds its arena once the
    // caller adds the count this returns (1 for a borrowed value, else 0).
    static int adoptBits(AmfValue *to, const unsigned char *bits)
    {
        std::memcpy(static_cast<void *>(to), bits, sizeof(AmfValue));
        if (!(to->m_flags & AmfValue::Borrowed))
            return 0;
        to->m_flags &= quint8(~AmfValue::Borrowed);
        return 1;
    }
    static void buildIndex(AmfArena *arena, AmfNode *node);

private:
    void grow(size_t n);
    void reset();
    // Its blocks emptied, as for a new message; its bytes handed to the caller to let go of.
    // Not let go of here: the atomic count would first wait for every store the new message's
    // reader has just made, where at the end of that message's decoding most have reached the
    // cache.
    [[nodiscard]] QArrayData *clear()
    {
        // As bytes = QByteArray(), without the swap with a temporary.
        QByteArray::DataPointer &b = bytes.data_ptr();
        QArrayData *const d = b.d_ptr();
        new (&b) QByteArray::DataPointer();
        if (Q_LIKELY(!m_blocks)) {
            // The message fitted the first block (see reset()).
            m_at = m_first;
            m_end = m_first + FirstBlock;
        } else {
            reset();
        }
        return d;
    }
    static QArrayDataPointer<AmfValue> newListBlock(qsizetype n);
    static int releaseUnheld(AmfValue *values, qsizetype size, const AmfArena *held);
    static void keepNewList(QArrayDataPointer<AmfValue> &block, AmfArena *arena, int holds);
    struct Block
    {
        Block *next;
        size_t size;
    };
    // Messages of a kilobyte or two, whose lists the thread keeps, mostly lay out their values
    // here without a second block.
    static constexpr size_t FirstBlock = 4096;
    char *m_at = m_first;
    char *m_end = m_first + FirstBlock;
    Block *m_blocks = nullptr; // most recent first
    Block *m_spare = nullptr;  // kept from the last message
    alignas(16) char m_first[FirstBlock];
};

Q_ALWAYS_INLINE QArrayDataPointer<AmfValue> AmfArena::listBlock(qsizetype n, AmfArena **reuse, int &slot,
                                                                QArrayData **oldBytes)
{
    AmfKeptLists &kept = amfKeptLists;
    if (Q_LIKELY(n <= ListRoom)) {
        for (int at = 0; at < AmfKeptLists::Count; ++at) {
            QArrayData *const d = kept.d[at];
            // Only this thread's hold is left once the caller's list, and every copy of it, is
            // gone: nothing else can reach the block, so its values may go now.
            if (!d || d->ref_.loadAcquire() != 1)
                continue;
            // The block stays in its slot; the reader's hold is a plain store, as nothing else
            // can see the block.
            d->ref_.storeRelaxed(2);
            AmfArena *const held = kept.arena[at];
            int holds = kept.holds[at];
            if (Q_UNLIKELY(holds < 0))
                holds = releaseUnheld(kept.values[at], kept.size[at], held);
            kept.size[at] = 0;
            kept.holds[at] = 0;
            // The values that hold their message's arena let go of it with one count for all.
            // When these are all the arena's holds, nothing else can take or drop one: it goes
            // without an atomic count (the acquire load sees what other holders did before they
            // let go).
            if (holds > 0) {
                bool last = held->ref.loadAcquire() == holds;
                if (last)
                    held->ref.storeRelaxed(0);
                else
                    last = held->ref.fetchAndSubOrdered(holds) == holds;
                if (last && reuse) {
                    // Straight to the next message: no round through the pool.
                    *oldBytes = held->clear();
                    *reuse = held;
                } else if (last) {
                    held->release();
                }
            }
            slot = at;
            return QArrayDataPointer<AmfValue>(static_cast<QTypedArrayData<AmfValue> *>(d), kept.values[at],
                                               0);
        }
    }
    slot = -1;
    return newListBlock(n);
}

QList<AmfValue> AmfArena::handOutList(QArrayDataPointer<AmfValue> &block, int slot, bool keep,
                                      AmfArena *arena, int holds)
{
    AmfKeptLists &kept = amfKeptLists;
    if (slot >= 0 && Q_LIKELY(kept.d[slot] == block.d_ptr())) {
        if (Q_LIKELY(keep)) {
            // Never out of its slot: the thread's hold and the list's (the reader's) are there.
            kept.size[slot] = block.size;
            kept.arena[slot] = arena;
            kept.holds[slot] = holds;
        } else {
            // The thread lets go of it; nothing else sees the block yet.
            kept.d[slot] = nullptr;
            block.d_ptr()->ref_.storeRelaxed(1);
        }
    } else if (keep && block.constAllocatedCapacity() == ListRoom) {
        keepNewList(block, arena, holds);
    }
    // A list holds its data pointer alone and moves as bytes (relocatable), so the block becomes
    // the list's by a move of its bytes: QList(DataPointer) would copy it, an atomic add and a
    // release for nothing.
    QList<AmfValue> list;
    static_assert(sizeof(QList<AmfValue>) == sizeof(QArrayDataPointer<AmfValue>));
    std::memcpy(static_cast<void *>(&list), static_cast<const void *>(&block), sizeof block);
    new (&block) QArrayDataPointer<AmfValue>();
    return list;
}

// Names of decoded members: hashes for the index of large instances, compares against a caller's key.
namespace detail {
size_t amfNameHash(const char *utf8, size_t size, bool wide);
size_t amfKeyNameHash(QStringView key);
bool amfNameEquals(const char *utf8, quint32 size, bool wide, QStringView key);
bool amfWideNamesEqual(const char *a, quint32 an, const char *b, quint32 bn);
// A name that is not plain ASCII has a character past ASCII in its text too, so it never equals
// one that is; plain ones are equal byte for byte.
inline bool amfNamesEqual(const char *a, quint32 an, bool aw, const char *b, quint32 bn, bool bw)
{
    if (aw != bw)
        return false;
    if (aw)
        return amfWideNamesEqual(a, an, b, bn);
    // An empty name may have no text at all, and memcmp's pointers must not be null even for 0 bytes.
    return an == bn && (an == 0 || std::memcmp(a, b, an) == 0);
}
inline QString amfNameText(const char *utf8, quint32 size);
} // namespace detail

// Read access to the members of either kind of instance, for the library's own walks.
class AmfMemberSpan
{
public:
    explicit AmfMemberSpan(const AmfValue &v)
    {
        if (v.m_type != AmfValue::Type::Object && v.m_type != AmfValue::Type::EcmaArray)
            return;
        if (const AmfNode *n = v.node()) {
            m_arena = n->members;
            m_size = n->memberCount;
        } else if (v.m_shared) {
            const AmfMembers &m = v.complex()->members;
            m_owned = m.constData();
            m_size = m.size();
        }
    }
    qsizetype size() const { return m_size; }
    bool isArena() const { return m_arena; }
    const AmfValue &value(qsizetype i) const { return m_arena ? m_arena[i].value : m_owned[i].second; }
    const AmfArenaMember &arenaMember(qsizetype i) const { return m_arena[i]; }
    const QString &ownedName(qsizetype i) const { return m_owned[i].first; }
    QString name(qsizetype i) const;
    bool nameIsEmpty(qsizetype i) const { return m_arena ? m_arena[i].size == 0 : m_owned[i].first.isEmpty(); }
    bool nameEquals(qsizetype i, const AmfMemberSpan &other, qsizetype j) const;

private:
    const AmfArenaMember *m_arena = nullptr;
    const AmfMember *m_owned = nullptr;
    qsizetype m_size = 0;
};

// The big-endian IEEE double both formats write, read from eight bytes.
Q_ALWAYS_INLINE double amfReadDouble(const char *p)
{
    const quint64 bits = qFromBigEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// True when the bytes are plain ASCII, so a view of them reads the same as their UTF-16 text.
// Whole words, the last one overlapping those before, so names and codes take a load or two.
Q_ALWAYS_INLINE bool amfIsAscii(const char *p, qsizetype n)
{
    quint64 any = 0;
    if (n >= 8 && n <= 32) { // most names, codes and descriptions: without the loop
        quint64 a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
        any = a | b;
        if (n > 16) {
            std::memcpy(&a, p + 8, 8);
            std::memcpy(&b, p + n - 16, 8);
            any |= a | b;
        }
    } else if (n >= 8) {
        qsizetype i = 0;
        for (; i + 8 < n; i += 8) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            any |= w;
        }
        quint64 w;
        std::memcpy(&w, p + n - 8, 8);
        any |= w;
    } else if (n >= 4) {
        quint32 a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        any = a | b;
    } else {
        for (qsizetype i = 0; i < n; ++i)
            any |= quint8(p[i]);
    }
    return !(any & 0x8080808080808080ull);
}

// A decoder's record of the member names an object has so far, one bit per name by length and
// its first, middle and last byte: a name whose bit is clear is certainly new, so the common object of
// distinct names is put together without looking through its members. Names that are not plain
// ASCII share one bit, since equal texts may come from different bytes.
struct AmfNameFilter
{
    quint64 seen = 0;
    // True when the name may already be a member.
    bool mayHave(const char *p, qsizetype n, bool wide)
    {
        const quint64 k = wide || n == 0 ? 0
                                         : quint64(n) | (quint64(quint8(p[0])) << 16) |
                                               (quint64(quint8(p[n - 1])) << 24) |
                                               (quint64(quint8(p[n / 2])) << 32);
        const quint64 bit = quint64(1) << ((k * 0x9E3779B97F4A7C15ull) >> 58);
        const bool had = seen & bit;
        seen |= bit;
        return had;
    }
};

// UTF-8 to QString for the decoders. Short strings (member names, codes, levels) repeat from one
// message to the next, so a small per-thread cache hands out the string made last time.
QString amfDecodeCachedString(const char *utf8, qsizetype size);

namespace detail {
// In front of that cache, inline in the decoders: names of up to 16 bytes whose text lives for
// the process, found by their bytes as two words. Plain data, so reaching it needs no guard.
struct AmfShortName
{
    quint64 w0 = 0;
    quint64 w1 = 0;
    qsizetype size = 0;  // bytes; 0: empty entry
    qsizetype units = 0; // of the text
    const char16_t *text = nullptr;
};
extern constinit thread_local AmfShortName amfShortNames[256] __attribute__((tls_model("initial-exec")));
} // namespace detail

inline QString amfDecodeString(const char *utf8, qsizetype size)
{
    if (size <= 0 || size > 16)
        return amfDecodeCachedString(utf8, size);
    quint64 w0, w1 = 0;
    if (size >= 8) {
        std::memcpy(&w0, utf8, 8);
        std::memcpy(&w1, utf8 + size - 8, 8);
    } else if (size >= 4) {
        quint32 lo, hi;
        std::memcpy(&lo, utf8, 4);
        std::memcpy(&hi, utf8 + size - 4, 4);
        w0 = lo | (quint64(hi) << 32);
    } else {
        w0 = quint64(quint8(utf8[0])) | (quint64(quint8(utf8[size / 2])) << 8) |
             (quint64(quint8(utf8[size - 1])) << 16);
    }
    const quint64 mix = (w0 * 0x9E3779B97F4A7C15ull) ^ (w1 * 0xC2B2AE3D27D4EB4Full) ^ quint64(size);
    detail::AmfShortName &e = detail::amfShortNames[(mix * 0x9E3779B97F4A7C15ull) >> 56];
    if (e.size == size && e.w0 == w0 && e.w1 == w1)
        return QString(QString::DataPointer(nullptr, const_cast<char16_t *>(e.text), e.units));
    QString text = amfDecodeCachedString(utf8, size);
    // Only text that lives for the process (raw data, no owner) may be handed out again this way.
    if (!text.isNull() && !text.data_ptr().d_ptr())
        e = detail::AmfShortName{w0, w1, size, text.size(), reinterpret_cast<const char16_t *>(text.constData())};
    return text;
}

// Room for n more bytes at the end of an encoder's buffer. Into room it already has this is a few
// stores, not a call through QByteArray's general insert: encoders append a byte or two at a time.
Q_ALWAYS_INLINE char *amfAppendSpace(QByteArray &out, qsizetype n)
{
    QByteArray::DataPointer &d = out.data_ptr();
    // Strictly more room than n, so the terminator stays inside the block.
    if (Q_LIKELY(!d.needsDetach() && d.freeSpaceAtEnd() > n)) {
        char *at = d.data() + d.size;
        d.size += n;
        at[n] = '\0';
        return at;
    }
    const qsizetype at = out.size();
    out.resize(at + n);
    return out.data() + at;
}
Q_ALWAYS_INLINE void amfAppendByte(QByteArray &out, char byte)
{
    *amfAppendSpace(out, 1) = byte;
}
inline void amfAppendBytes(QByteArray &out, const char *bytes, qsizetype n)
{
    std::memcpy(amfAppendSpace(out, n), bytes, size_t(n));
}

// Appends text as UTF-8 when it is plain ASCII, the usual case for names and codes, without the
// temporary byte array of QString::toUtf8(). False, with nothing appended, otherwise. Checks and
// narrows in one pass, eight characters at a time where SSE2 is there (every x86-64).
inline bool amfAppendAscii(QByteArray &out, const QString &text)
{
    const qsizetype n = text.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype at = out.size();
    char *o = amfAppendSpace(out, n);
    qsizetype i = 0;
    bool ascii = true;
#ifdef __SSE2__
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF) {
            ascii = false;
            break;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; ascii && i < n; ++i) {
        if (p[i] >= 0x80)
            ascii = false;
        else
            o[i] = char(p[i]);
    }
    if (!ascii)
        out.truncate(at);
    return ascii;
}

// The static encoders write into one buffer per thread that keeps its room from message to
// message, and hand out an exact copy: one allocation per message instead of one per growth step.
class AmfScratch
{
public:
    explicit AmfScratch(QByteArray &out) : m_out(out)
    {
        Slot &slot = this->slot();
        if (slot.busy)
            return; // an encoder inside an encoder keeps its own buffer
        slot.busy = m_owner = true;
        m_out.swap(slot.bytes);
        m_out.resize(0);
        if (m_out.capacity() < 256)
            m_out.reserve(4096);
    }
    ~AmfScratch()
    {
        if (!m_owner)
            return;
        Slot &slot = this->slot();
        slot.busy = false;
        if (m_out.capacity() <= KeptRoom) {
            m_out.resize(0);
            m_out.swap(slot.bytes);
        }
    }
    QByteArray take() const
    {
        if (!m_owner)
            return m_out;
        return m_out.isEmpty() ? QByteArray() : QByteArray(m_out.constData(), m_out.size());
    }

private:
    static constexpr qsizetype KeptRoom = 1024 * 1024;
    struct Slot
    {
        QByteArray bytes;
        bool busy = false;
    };
    static Slot &slot()
    {
        static thread_local Slot s;
        return s;
    }
    QByteArray &m_out;
    bool m_owner = false;
};

inline AmfComplex *AmfValue::complex() const
{
    return m_shared && m_shared->kind == detail::AmfRefCount::Complex ? static_cast<AmfComplex *>(m_shared)
                                                                       : nullptr;
}

inline QString detail::amfNameText(const char *utf8, quint32 size)
{
    return amfDecodeString(utf8, qsizetype(size));
}

inline QString AmfMemberSpan::name(qsizetype i) const
{
    return m_arena ? detail::amfNameText(m_arena[i].name, m_arena[i].size) : m_owned[i].first;
}

// Takes the fresh data as its first owner.
inline AmfValue::AmfValue(Type type, AmfComplex *data) : m_type(type), m_flags(Own), m_shared(data)
{
    data->ref.ref();
}

} // namespace rtmp
