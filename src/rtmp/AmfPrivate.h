#pragma once

// Internal to the AMF codecs.
#include "rtmp/AmfValue.h"

#include <QHash>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rtmp {

// Shared state of the complex kinds. One struct for all of them keeps the value type small and
// the decoders simple; unused lists cost only their empty headers.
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
    // The value of key for a decoder: an existing member's, so a repeated name replaces the earlier
    // value, or a new member's, undefined until the caller fills it.
    AmfValue &slot(QString &&key)
    {
        const qsizetype at = find(key);
        if (at >= 0)
            return members[at].second;
        return newSlot(std::move(key));
    }
    // The same for a key known not to be a member yet.
    AmfValue &newSlot(QString &&key)
    {
        members.emplaceBack(std::move(key), AmfValue());
        if (!index.isEmpty())
            index.insert(members.constLast().first, members.size() - 1);
        else if (members.size() > IndexThreshold)
            rebuildIndex();
        return members.last().second;
    }
    // A decoder's member: read() gives the value, which goes straight into its place in the list
    // for a new name (built in its place) and replaces the earlier value for a repeated one. Nothing else adds to this
    // instance's members while read() runs: a reference to it would be cyclic.
    template <typename Read> void decodeMember(QString &&key, bool mayHave, Read &&read)
    {
        if (mayHave) {
            const qsizetype at = find(key);
            if (at >= 0) {
                members[at].second = read();
                return;
            }
        }
        members.emplaceBack(std::move(key), read());
        if (!index.isEmpty())
            index.insert(members.constLast().first, members.size() - 1);
        else if (members.size() > IndexThreshold)
            rebuildIndex();
    }
    // A decoder's next dense element.
    template <typename Read> void decodeItem(Read &&read)
    {
        items.emplaceBack(read());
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

// The bytes of one decoded message, shared by the string views into them. Released holders wait
// in a small per-thread pool, so a message of a few strings costs no allocation for its holder.
struct AmfBuffer : detail::AmfRefCount
{
    AmfBuffer() : AmfRefCount(Buffer) {}
    QByteArray bytes;
    static AmfBuffer *create(const QByteArray &data);
};

// The text of a string or XML value that is not a view.
struct AmfText : detail::AmfRefCount
{
    AmfText() : AmfRefCount(Text) {}
    QString text;
};

// True when the bytes are plain ASCII, so a view of them reads the same as their UTF-16 text.
inline bool amfIsAscii(const char *p, qsizetype n)
{
    quint64 any = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        any |= w;
    }
    for (; i < n; ++i)
        any |= quint8(p[i]);
    return !(any & 0x8080808080808080ull);
}

inline AmfValue AmfValue::stringView(detail::AmfRefCount *buffer, const char *ascii, quint32 size)
{
    AmfValue v;
    v.m_type = Type::String;
    v.m_viewSize = size;
    v.m_num.view = ascii;
    v.m_shared = buffer;
    buffer->ref.ref();
    return v;
}

// A decoder's record of the member names an object has so far, one bit per name by length and
// its first and last character: a name whose bit is clear is certainly new, so the common object
// of distinct names is put together without looking through its members.
struct AmfNameFilter
{
    quint64 seen = 0;
    // True when the name may already be a member.
    bool mayHave(const QString &name)
    {
        const qsizetype n = name.size();
        const char16_t *p = reinterpret_cast<const char16_t *>(name.constData());
        const quint64 h = n == 0 ? 0 : quint64(n) * 0x9E3779B1u + p[0] * 31u + p[n - 1];
        const quint64 bit = quint64(1) << ((h ^ (h >> 6)) & 63);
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
inline char *amfAppendSpace(QByteArray &out, qsizetype n)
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
inline void amfAppendByte(QByteArray &out, char byte)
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
    return static_cast<AmfComplex *>(m_shared);
}

// Takes the fresh data as its first owner.
inline AmfValue::AmfValue(Type type, AmfComplex *data) : m_type(type), m_shared(data)
{
    data->ref.ref();
}

} // namespace rtmp
