#pragma once

#include "rtmp/AmfBudget.h"
#include "rtmp/AmfPrivate.h"
#include "rtmp/AmfValue.h"

#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <cstddef>
#include <cstdlib>
#include <type_traits>
#include <iterator>
#include <vector>

namespace rtmp {

// Members of the instances being decoded, gathered until each instance is complete and then laid
// out in the arena in one piece. Nested instances gather above their parent's members. The values
// are borrowed, so they move as bytes and need no destruction.
class AmfMemberStack
{
public:
    AmfMemberStack() = default;
    AmfMemberStack(const AmfMemberStack &) = delete;
    AmfMemberStack &operator=(const AmfMemberStack &) = delete;
    ~AmfMemberStack()
    {
        if (m_data != inlineData())
            std::free(m_data);
    }
    qsizetype size() const { return m_size; }
    AmfArenaMember &operator[](qsizetype i) { return m_data[i]; }
    const AmfArenaMember *at(qsizetype i) const { return m_data + i; }
    Q_ALWAYS_INLINE qsizetype push(const char *name, quint32 size, bool wide)
    {
        if (Q_UNLIKELY(m_size == m_capacity))
            grow();
        AmfArenaMember *m = m_data + m_size;
        m->name = name;
        m->size = size;
        m->wide = wide; // the value is set in place when read (setValue)
        return m_size++;
    }
    void truncate(qsizetype size) { m_size = size; }
    // Room for n more members after the last, for a decoder that writes them in place and then
    // counts them with setSize().
    AmfArenaMember *room(qsizetype n)
    {
        while (Q_UNLIKELY(m_capacity - m_size < n))
            grow();
        return m_data + m_size;
    }
    void setSize(qsizetype size) { m_size = size; }
    qsizetype spare() const { return m_capacity - m_size; }
    // A decoded value goes in as its bits: what it replaces is borrowed or plain, and so needs no
    // release.
    void setValue(qsizetype i, const void *bits)
    {
        std::memcpy(static_cast<void *>(&m_data[i].value), bits, sizeof(AmfValue));
    }

private:
    static constexpr qsizetype Inline = 16;
    AmfArenaMember *inlineData() { return reinterpret_cast<AmfArenaMember *>(m_inline); }
    Q_NEVER_INLINE void grow()
    {
        const qsizetype capacity = m_capacity * 4;
        auto *to = static_cast<AmfArenaMember *>(std::malloc(sizeof(AmfArenaMember) * size_t(capacity)));
        if (!to)
            std::abort();
        std::memcpy(static_cast<void *>(to), static_cast<const void *>(m_data), sizeof(AmfArenaMember) * size_t(m_size));
        if (m_data != inlineData())
            std::free(m_data);
        m_data = to;
        m_capacity = capacity;
    }
    alignas(AmfArenaMember) unsigned char m_inline[sizeof(AmfArenaMember) * Inline];
    AmfArenaMember *m_data = inlineData();
    qsizetype m_size = 0;
    qsizetype m_capacity = Inline;
};

// A growing array of plain data with room for the first N inline, for the decoders' tables: no
// allocation for a message of a few entries, and appending is a few stores.
template <typename T, qsizetype N> class AmfPodStack
{
    static_assert(std::is_trivially_copyable_v<T>, "plain data only");

public:
    AmfPodStack() = default;
    AmfPodStack(const AmfPodStack &other) { *this = other; }
    AmfPodStack &operator=(const AmfPodStack &other)
    {
        if (this == &other)
            return *this;
        m_size = 0;
        reserve(other.m_size);
        std::memcpy(static_cast<void *>(m_data), other.m_data, sizeof(T) * size_t(other.m_size));
        m_size = other.m_size;
        return *this;
    }
    ~AmfPodStack()
    {
        if (m_data != inlineData())
            std::free(m_data);
    }
    qsizetype size() const { return m_size; }
    qsizetype capacity() const { return m_capacity; }
    T &operator[](qsizetype i) { return m_data[i]; }
    const T &at(qsizetype i) const { return m_data[i]; }
    Q_ALWAYS_INLINE void append(const T &v)
    {
        if (Q_UNLIKELY(m_size == m_capacity))
            reserve(m_capacity * 2);
        std::memcpy(static_cast<void *>(m_data + m_size), &v, sizeof(T));
        ++m_size;
    }
    // A new last entry, for the caller to fill.
    Q_ALWAYS_INLINE T *appendUninitialized()
    {
        if (Q_UNLIKELY(m_size == m_capacity))
            reserve(m_capacity * 2);
        return m_data + m_size++;
    }
    // A new last entry of zero bytes, written in place.
    Q_ALWAYS_INLINE T *appendZeroed()
    {
        if (Q_UNLIKELY(m_size == m_capacity))
            reserve(m_capacity * 2);
        T *at = m_data + m_size++;
        std::memset(static_cast<void *>(at), 0, sizeof(T));
        return at;
    }
    void clear() { m_size = 0; }
    void truncate(qsizetype size) { m_size = size; }
    // Room for n more entries, which appendUnchecked() then adds without looking.
    void reserveMore(qsizetype n)
    {
        if (Q_UNLIKELY(m_capacity - m_size < n))
            reserve(qMax(2 * m_capacity, m_size + n));
    }
    Q_ALWAYS_INLINE void appendUnchecked(const T &v) { m_data[m_size++] = v; }
    // As appendUnchecked(), the entry for the caller to fill.
    Q_ALWAYS_INLINE T *appendUncheckedRoom() { return m_data + m_size++; }

private:
    T *inlineData() { return reinterpret_cast<T *>(m_inline); }
    Q_NEVER_INLINE void reserve(qsizetype n)
    {
        if (n <= m_capacity)
            return;
        T *to = static_cast<T *>(std::malloc(sizeof(T) * size_t(n)));
        if (!to)
            std::abort();
        std::memcpy(static_cast<void *>(to), m_data, sizeof(T) * size_t(m_size));
        if (m_data != inlineData())
            std::free(m_data);
        m_data = to;
        m_capacity = n;
    }
    alignas(T) unsigned char m_inline[sizeof(T) * N];
    T *m_data = inlineData();
    qsizetype m_size = 0;
    qsizetype m_capacity = N;
};

// A decoder's table entry for an instance: the bits of a borrowed value; all zero (undefined)
// while the instance is still being decoded.
struct AmfRawValue
{
    alignas(8) unsigned char bits[sizeof(AmfValue)] = {};
    static AmfRawValue of(const AmfValue &v)
    {
        const AmfValue b = AmfArena::borrow(v);
        AmfRawValue r;
        std::memcpy(r.bits, static_cast<const void *>(&b), sizeof r.bits);
        return r;
    }
    AmfValue value() const
    {
        AmfValue v;
        std::memcpy(static_cast<void *>(&v), bits, sizeof bits);
        return v;
    }
    AmfValue::Type type() const { return AmfValue::Type(bits[0]); }
    bool isUndefined() const { return type() == AmfValue::Type::Undefined; }
};
static_assert(offsetof(AmfRawValue, bits) == 0);

// Finds the earlier member of a name among many, so a large instance is put together in linear
// time. Slots hold member index + 1 relative to the instance's first member.
class AmfNameIndex
{
public:
    bool isEmpty() const { return m_slots.empty(); }
    // The member of that name among members[0, count), or -1; adds it as index count when new.
    qsizetype findOrAdd(const AmfArenaMember *members, quint32 count, const char *name, quint32 size, bool wide)
    {
        if (2 * (count + 1) > m_slots.size())
            rebuild(members, count);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = detail::amfNameHash(name, size, wide) & mask;; i = (i + 1) & mask) {
            const quint32 s = m_slots[i];
            if (!s) {
                m_slots[i] = count + 1;
                return -1;
            }
            const AmfArenaMember &m = members[s - 1];
            if (detail::amfNamesEqual(m.name, m.size, m.wide, name, size, wide))
                return s - 1;
        }
    }

private:
    void rebuild(const AmfArenaMember *members, quint32 count)
    {
        size_t capacity = 64;
        while (capacity < 4 * size_t(count + 1))
            capacity *= 2;
        m_slots.assign(capacity, 0);
        const size_t mask = capacity - 1;
        for (quint32 k = 0; k < count; ++k) {
            size_t i = detail::amfNameHash(members[k].name, members[k].size, members[k].wide) & mask;
            while (m_slots[i])
                i = (i + 1) & mask;
            m_slots[i] = k + 1;
        }
    }
    std::vector<quint32> m_slots;
};

// What the AMF0 and AMF3 decoders share: the input and position, the budget and limits, the
// sticky error, and the drivers that read one value, every value, or exactly one whole value.
// Reader supplies readValue(int depth) and a static kFormat naming it in error texts.
template <class Reader> class AmfReaderBase
{
public:
    AmfValue read()
    {
        if (hasError())
            return {};
        self().beginSingle();
        AmfValue v = self().readValue(0);
        if (hasError())
            return {};
        AmfArena::adopt(v);
        return v;
    }

    // Reads values until the end; empty with hasError() on failure.
    QList<AmfValue> readAll() { return self().readAllValues(); }

    bool atEnd() const { return m_pos >= m_data.size(); }
    // The message's first byte, without QByteArray's check for a null array (which has no bytes
    // to read, and every read is checked against the size).
    const char *bytes() const { return const_cast<QByteArray &>(m_data).data_ptr().data(); }
    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Decodes exactly one value filling the whole of data.
    static AmfValue decode(const QByteArray &data, QString *error = nullptr,
                           const AmfLimits &limits = AmfLimits())
    {
        Reader r(data, 0, limits);
        r.self().beginSingle();
        AmfValue v = r.self().readValue(0);
        if (!r.hasError() && !r.atEnd())
            r.fail(QStringLiteral("%1 bytes after the value").arg(r.remaining()));
        if (error)
            *error = r.errorString();
        if (r.hasError())
            v = AmfValue(); // borrowed: nothing to release
        else
            r.handOver(v);
        return v; // the one value returned, built in the caller's place
    }

protected:
    AmfReaderBase(const QByteArray &data, qsizetype position, const AmfLimits &limits)
        : m_data(data), m_pos(qBound(qsizetype(0), position, data.size())), m_limits(copyLimits(limits))
    {
        // Decoded views point into the message, so bytes that someone else owns are copied once.
        if (!m_data.data_ptr().d_ptr() && !m_data.isEmpty())
            m_data = QByteArray(data.constData(), data.size());
    }
    // A reader of another reader's bytes from position on, sharing its arena from the start (the
    // values behind the AMF0 switch to AMF3): the views of both point into the same bytes.
    AmfReaderBase(const QByteArray &data, qsizetype position, const AmfLimits &limits, AmfArena *shared)
        : m_data(data), m_pos(qBound(qsizetype(0), position, data.size())), m_limits(copyLimits(limits)),
          m_buffer(shared)
    {
        if (m_buffer)
            m_buffer->ref.ref();
    }
    AmfReaderBase(const AmfReaderBase &other)
        : m_data(other.m_data), m_pos(other.m_pos), m_budget(other.m_budget), m_limits(other.m_limits),
          m_error(other.m_error), m_buffer(other.m_buffer)
    {
        if (m_buffer)
            m_buffer->ref.ref();
    }
    AmfReaderBase &operator=(const AmfReaderBase &other)
    {
        if (this != &other) {
            if (other.m_buffer)
                other.m_buffer->ref.ref();
            release(true);
            m_data = other.m_data;
            m_pos = other.m_pos;
            m_budget = other.m_budget;
            m_limits = other.m_limits;
            m_error = other.m_error;
            m_buffer = other.m_buffer;
        }
        return *this;
    }
    ~AmfReaderBase() { release(true); }

    // Before a value read on its own rather than with the rest of the message.
    void beginSingle() {}

    // The limits loaded field by field: a caller's AmfLimits() has mostly just been stored, in
    // pieces that the optimiser's wider loads of a plain copy would straddle, and such a load
    // waits for those stores to reach the cache.
    static AmfLimits copyLimits(const AmfLimits &from)
    {
        // A field added to AmfLimits must be copied here too.
        static_assert(sizeof(AmfLimits) == 7 * sizeof(qsizetype));
        int depth = from.maxDepth;
        qsizetype strings = from.maxStringBytes, bytes = from.maxByteArrayBytes, items = from.maxItems,
                  references = from.maxReferences, values = from.maxValues, expanded = from.maxExpandedBytes;
#if defined(Q_CC_GNU) || defined(Q_CC_CLANG)
        asm("" : "+r"(depth), "+r"(strings), "+r"(bytes), "+r"(items), "+r"(references), "+r"(values),
            "+r"(expanded));
#endif
        AmfLimits to;
        to.maxDepth = depth;
        to.maxStringBytes = strings;
        to.maxByteArrayBytes = bytes;
        to.maxItems = items;
        to.maxReferences = references;
        to.maxValues = values;
        to.maxExpandedBytes = expanded;
        return to;
    }

    // What the values of this message live in, made when the first one needs it.
    AmfArena *arena()
    {
        if (Q_UNLIKELY(!m_buffer)) {
            m_buffer = AmfArena::create();
            m_buffer->ref.storeRelaxed(1); // fresh: nothing else holds it yet
        }
        return m_buffer;
    }
    // Lets a reader over the same bytes share the arena.
    void shareBuffer(AmfArena *buffer)
    {
        if (buffer == m_buffer)
            return;
        if (buffer)
            buffer->ref.ref();
        release(false);
        m_buffer = buffer;
    }

    // The error text is put together out of the decoding path, which only pays for a call.
    template <typename Text> Q_NEVER_INLINE Q_DECL_COLD_FUNCTION bool failWith(Text &&text)
    {
        return fail(text());
    }
    Q_NEVER_INLINE Q_DECL_COLD_FUNCTION bool fail(const QString &what)
    {
        if (m_error.isEmpty())
            m_error =
                QStringLiteral("%1 at byte %2: %3").arg(QLatin1String(Reader::kFormat)).arg(m_pos).arg(what);
        return false;
    }
    Q_NEVER_INLINE Q_DECL_COLD_FUNCTION bool failBudget(AmfBudget::Over over)
    {
        return fail(AmfBudget::describe(over, m_limits));
    }
    bool failOver(AmfBudget::Over over) { return over == AmfBudget::Within || failBudget(over); }

    QByteArray m_data;
    qsizetype m_pos = 0;
    AmfBudget m_budget;
    AmfLimits m_limits;
    QString m_error;
    AmfArena *m_buffer = nullptr;

    // Every value to the end, read by next(): gathered as bits, then laid into a list of the exact
    // size in one allocation, and made to hold the arena with one count for all of them.
    template <typename Next> QList<AmfValue> collect(Next &&next)
    {
        AmfPodStack<AmfRawValue, 32> raw;
        while (!hasError() && !atEnd()) {
            AmfRawValue r;
            new (r.bits) AmfValue(next());
            raw.append(r);
        }
        if (hasError() || raw.size() == 0)
            return {};
        QList<AmfValue> out(raw.size());
        AmfValue *to = out.data();
        int holds = 0;
        for (qsizetype i = 0; i < raw.size(); ++i)
            holds += AmfArena::adoptBits(to + i, raw.at(i).bits);
        handOverHolds(holds);
        return out;
    }

    // Whether the list of this message's values may wait for a later message in the thread's
    // keeping once the caller lets go of it: only while what its values hold (the arena and the
    // message bytes) is small.
    bool keepsList() const
    {
        return m_data.size() <= KeptListBytes && (!m_buffer || m_buffer->fitsFirstBlock());
    }
    static constexpr qsizetype KeptListBytes = 4096;

    // At the end of the message, the values handed out take over the reader's own hold on the
    // arena: holds of them hold it, with one atomic add for all (none for one) instead of an add
    // and the reader's release. The reader is done with the arena; its bytes go with it.
    void handOverHolds(int holds)
    {
        if (holds <= 0)
            return;
        if (!atEnd()) {
            m_buffer->ref.fetchAndAddRelaxed(holds);
            return;
        }
        if (m_buffer->bytes.isNull()) {
            // Moved, not shared: the reader keeps a view of them for its position and size.
            const qsizetype size = m_data.size();
            m_buffer->bytes = std::move(m_data);
            m_data = QByteArray::fromRawData(m_buffer->bytes.constData(), size);
        }
        if (holds > 1) {
            // With the reader's own hold the only one, nothing else can take or drop a hold
            // meanwhile: the count is stored rather than added.
            if (m_buffer->ref.loadRelaxed() == 1)
                m_buffer->ref.storeRelaxed(holds);
            else
                m_buffer->ref.fetchAndAddRelaxed(holds - 1);
        }
        m_buffer = nullptr;
    }

    // The members gathered since start become the node's, laid out in the arena.
    void finishMembers(AmfNode *node, qsizetype start)
    {
        const qsizetype n = m_members.size() - start;
        node->memberCount = quint32(n);
        if (n > 0) {
            AmfArenaMember *to = m_buffer->allocateArray<AmfArenaMember>(size_t(n));
            std::memcpy(static_cast<void *>(to), m_members.at(start), sizeof(AmfArenaMember) * size_t(n));
            node->members = to;
            if (n > AmfComplex::IndexThreshold)
                AmfArena::buildIndex(m_buffer, node);
        }
        m_members.truncate(start);
    }
    // The slot for a member's value: a new member's, or for a repeated name the earlier one, whose
    // value the new one replaces. Nothing else adds to this instance's members while the value is
    // read: a reference to it would be cyclic.
    Q_ALWAYS_INLINE qsizetype memberSlot(qsizetype start, AmfNameFilter &filter, AmfNameIndex &index, const char *name,
                         quint32 size, bool wide)
    {
        const quint32 count = quint32(m_members.size() - start);
        if (count >= quint32(AmfComplex::IndexThreshold)) {
            const qsizetype at = index.findOrAdd(m_members.at(start), count, name, size, wide);
            if (at >= 0)
                return start + at;
        } else if (filter.mayHave(name, size, wide)) {
            for (quint32 k = 0; k < count; ++k) {
                const AmfArenaMember *m = m_members.at(start + k);
                if (detail::amfNamesEqual(m->name, m->size, m->wide, name, size, wide))
                    return start + k;
            }
        }
        return m_members.push(name, size, wide);
    }
    AmfMemberStack m_members;

private:
    // The arena's views point into the reader's bytes, which it takes when the reader lets go of
    // it, unless a reader of the same bytes gave them already: a move where the reader is done
    // with them (last), not a second hold on them from the start.
    void release(bool last)
    {
        if (!m_buffer)
            return;
        if (m_buffer->bytes.isNull()) {
            if (last)
                m_buffer->bytes = std::move(m_data);
            else
                m_buffer->bytes = m_data;
        }
        if (!m_buffer->ref.deref())
            detail::destroyComplex(m_buffer);
        m_buffer = nullptr;
    }
    // The value decode() gives out takes over the reader's hold on the arena, bytes and all.
    void handOver(AmfValue &v)
    {
        if (!(v.m_flags & AmfValue::Borrowed))
            return;
        if (v.m_shared != m_buffer) {
            AmfArena::adopt(v);
            return;
        }
        if (m_buffer->bytes.isNull())
            m_buffer->bytes = std::move(m_data);
        v.m_flags &= quint8(~AmfValue::Borrowed);
        m_buffer = nullptr;
    }
    Reader &self() { return static_cast<Reader &>(*this); }
};

} // namespace rtmp
