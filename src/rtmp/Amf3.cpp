#include "rtmp/Amf3.h"
#include "rtmp/AmfPrivate.h"

#include <QtEndian>

#include <cstring>
#include <optional>

namespace rtmp {

namespace {
enum Marker : quint8
{
    Undefined = 0x00,
    Null = 0x01,
    False = 0x02,
    True = 0x03,
    Integer = 0x04,
    Double = 0x05,
    String = 0x06,
    XmlDoc = 0x07,
    Date = 0x08,
    Array = 0x09,
    Object = 0x0A,
    Xml = 0x0B,
    ByteArray = 0x0C,
    VectorInt = 0x0D,
    VectorUInt = 0x0E,
    VectorDouble = 0x0F,
    VectorObject = 0x10,
    Dictionary = 0x11,
};
constexpr quint32 U29Max = (1u << 29) - 1;
constexpr quint32 InlineMax = (1u << 28) - 1; // lengths and counts beside the inline flag
constexpr qint32 IntMin = -(1 << 28);
constexpr qint32 IntMax = (1 << 28) - 1;

// The nesting level whose objects remember their names, for the elements of one list.
struct RecordLevel
{
    RecordLevel(int &level, int to) : m_level(level), m_was(level) { level = to; }
    ~RecordLevel() { m_level = m_was; }
    int &m_level;
    int m_was;
};

// Every name goes in with its length, so no two different traits share a key.
QString traitsKey(const AmfValue &value)
{
    const QString name = value.className();
    QString key = QString::number(name.size()) + u':' + name + (value.isDynamic() ? u'+' : u'-');
    const AmfMemberSpan m(value);
    for (int i = 0; i < value.sealedMemberCount(); ++i) {
        const QString member = m.name(i);
        key += QString::number(member.size()) + u':' + member;
    }
    return key;
}
} // namespace

// ---- writer ----

namespace {
// Equal runs of n UTF-16 units, for the names and values of records: short ones in a few
// overlapping loads, inline.
Q_ALWAYS_INLINE bool sameUnits(const char16_t *a, const char16_t *b, qsizetype n)
{
    if (a == b)
        return true;
    const char *x = reinterpret_cast<const char *>(a);
    const char *y = reinterpret_cast<const char *>(b);
    const size_t bytes = size_t(n) * 2;
    auto load8 = [](const char *at) {
        quint64 w;
        std::memcpy(&w, at, 8);
        return w;
    };
    if (bytes >= 8 && bytes <= 16)
        return ((load8(x) ^ load8(y)) | (load8(x + bytes - 8) ^ load8(y + bytes - 8))) == 0;
    if (bytes > 16 && bytes <= 32)
        return ((load8(x) ^ load8(y)) | (load8(x + 8) ^ load8(y + 8)) |
                (load8(x + bytes - 16) ^ load8(y + bytes - 16)) |
                (load8(x + bytes - 8) ^ load8(y + bytes - 8))) == 0;
    if (bytes >= 4 && bytes < 8) {
        quint32 u0, v0, u1, v1;
        std::memcpy(&u0, x, 4);
        std::memcpy(&v0, y, 4);
        std::memcpy(&u1, x + bytes - 4, 4);
        std::memcpy(&v1, y + bytes - 4, 4);
        return ((u0 ^ v0) | (u1 ^ v1)) == 0;
    }
    return amfUnitsEqual(a, b, size_t(n));
}

Q_ALWAYS_INLINE bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && sameUnits(reinterpret_cast<const char16_t *>(a.constData()),
                                             reinterpret_cast<const char16_t *>(b.constData()), a.size());
}
} // namespace

QByteArray Amf3Writer::takeData()
{
    QByteArray out = std::move(m_out);
    m_out.clear();
    return out;
}

void Amf3Writer::resetReferences()
{
    m_strings.clear();
    m_objects.clear();
    m_traits.reset();
    m_traitCount = 0;
    m_anonymousTraits = -1;
    // Only when there is something: clearing an empty QVarLengthArray still calls out.
    if (!m_written.isEmpty())
        m_written.clear();
    m_objectCount = 0;
    if (!m_names.isEmpty())
        m_names.clear();
}

struct Amf3Writer::Spill
{
    std::optional<AmfScratch> scratch;
};

// A command or status body fits in this block: the message goes out in it, with no copy.
static constexpr qsizetype DirectRoom = 256;

// The static encoder of each thread, kept between messages: a list's string table then takes
// the room it grew to last time instead of allocating it again.
struct Amf3Writer::Kept
{
    Amf3Writer writer;
    bool busy = false;
};

QByteArray Amf3Writer::encode(const AmfValue &value)
{
    thread_local Kept kept;
    if (Q_UNLIKELY(kept.busy)) {
        Amf3Writer w; // an encoder inside an encoder
        return w.encodeOnce(value);
    }
    kept.busy = true;
    struct Release
    {
        Kept &kept;
        ~Release()
        {
            kept.writer.recycle();
            kept.busy = false;
        }
    } release{kept};
    return kept.writer.encodeOnce(value);
}

QByteArray Amf3Writer::encodeOnce(const AmfValue &value)
{
    m_keep = false; // the caller's value keeps every instance alive while it is written
    Spill spill;
    // The block straight from the allocator: reserve() on an empty array goes the long way.
    const auto block = QTypedArrayData<char>::allocate(DirectRoom);
    Q_CHECK_PTR(block.first);
    m_out = QByteArray(QByteArray::DataPointer(block.first, block.second, 0));
    m_spill = &spill;
    write(value);
    m_spill = nullptr;
    if (spill.scratch)
        return spill.scratch->take();
    // A list's room comes from an estimate: when it ran far over, the caller does not get to
    // hold the rest for as long as it keeps the message.
    if (m_out.size() > DirectRoom &&
        Q_UNLIKELY(m_out.capacity() - m_out.size() > m_out.size() / 4 + SpareBytes))
        m_out.squeeze();
    return std::move(m_out);
}

// Back to a fresh encoder's state for the next message; tables that grew past what a typical
// message needs go back to the allocator.
void Amf3Writer::recycle()
{
    m_out = QByteArray();
    m_spill = nullptr;
    m_at = m_end = nullptr;
    m_error.clear();
    m_unshared = false;
    m_repeating = false;
    resetReferences();
    if (m_strings.footprint() > KeptTableBytes) {
        m_strings.~Amf3StringTable();
        new (&m_strings) Amf3StringTable();
    }
}

// The message outgrew its first block: the rest goes into the scratch buffer, which keeps its
// room, and the caller gets an exact copy, as with one growth step less for every later message.
void Amf3Writer::spill()
{
    Spill *const to = m_spill;
    m_spill = nullptr;
    const qsizetype used = m_at ? m_at - m_out.constData() : m_out.size();
    m_out.resize(used);
    QByteArray head = std::move(m_out);
    m_out = QByteArray();
    to->scratch.emplace(m_out);
    m_out.append(head);
    QByteArray::DataPointer &d = m_out.data_ptr();
    m_at = d.data() + used;
    m_end = m_at + qMax(qsizetype(0), d.freeSpaceAtEnd() - 1);
}

void Amf3Writer::write(const AmfValue &value)
{
    writeValue(value);
}

void Amf3Writer::writeValue(const AmfValue &value)
{
    for (NameSlot &slot : m_names)
        slot.valueSize = -1; // the texts of the last value may be gone
    begin();
    put(value);
    finish();
}

void Amf3Writer::writeU29(quint32 value)
{
    begin();
    putU29(value);
    finish();
}

void Amf3Writer::writeString(const QString &value)
{
    begin();
    writeStringIndexed(value, true);
    finish();
}

void Amf3Writer::begin()
{
    QByteArray::DataPointer &d = m_out.data_ptr();
    if (d.needsDetach() || d.freeSpaceAtEnd() <= 64) {
        grow(256 - 64); // a command or status body in one allocation
        return;
    }
    m_at = d.data() + d.size;
    m_end = m_at + (d.freeSpaceAtEnd() - 1); // the terminator stays inside the block
}

void Amf3Writer::finish()
{
    // The bytes are already in place, inside the block: only the size and the terminator change.
    QByteArray::DataPointer &d = m_out.data_ptr();
    d.size = m_at - d.data();
    *m_at = '\0';
    m_at = m_end = nullptr;
}

// Room for at least n more bytes past the cursor; the bytes so far are kept.
void Amf3Writer::grow(qsizetype n)
{
    if (m_spill) {
        spill();
        if (m_end - m_at >= n)
            return;
    }
    const qsizetype used = m_at ? m_at - m_out.constData() : m_out.size();
    m_out.resize(used);
    m_out.reserve(qMax(used + n + 64, 2 * m_out.capacity()));
    QByteArray::DataPointer &d = m_out.data_ptr();
    m_at = d.data() + used;
    m_end = m_at + (d.freeSpaceAtEnd() - 1);
}

void Amf3Writer::putBytes(const char *bytes, qsizetype n)
{
    if (n <= 0)
        return;
    std::memcpy(room(n), bytes, size_t(n));
    m_at += n;
}

namespace {
// A U29 of at most 29 bits at o, giving the byte past it.
Q_ALWAYS_INLINE char *u29At(char *o, quint32 value)
{
    if (Q_LIKELY(value < 0x80)) {
        o[0] = char(value);
        return o + 1;
    }
    if (value < 0x4000) {
        o[0] = char(0x80 | (value >> 7));
        o[1] = char(value & 0x7F);
        return o + 2;
    }
    if (value < 0x200000) {
        o[0] = char(0x80 | (value >> 14));
        o[1] = char(0x80 | ((value >> 7) & 0x7F));
        o[2] = char(value & 0x7F);
        return o + 3;
    }
    o[0] = char(0x80 | (value >> 22));
    o[1] = char(0x80 | ((value >> 15) & 0x7F));
    o[2] = char(0x80 | ((value >> 8) & 0x7F));
    o[3] = char(value & 0xFF);
    return o + 4;
}
} // namespace

// Headers, references and short lengths take one byte: that case first. Values past 29 bits
// are an error, out of line.
Q_ALWAYS_INLINE void Amf3Writer::putU29(quint32 value)
{
    if (Q_UNLIKELY(value > U29Max)) {
        writeWideU29(value);
        return;
    }
    m_at = u29At(room(4), value);
}

void Amf3Writer::writeWideU29(quint32 value)
{
    noteWideU29(value);
    putU29(value & U29Max);
}

void Amf3Writer::noteWideU29(quint32 value)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("AMF3: %1 does not fit in 29 bits").arg(value);
}

void Amf3Writer::writeDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToBigEndian(bits, room(8));
    m_at += 8;
}

void Amf3Writer::writeUtf8(const QByteArray &utf8)
{
    if (quint64(utf8.size()) > InlineMax) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("AMF3: string of %1 bytes is too long").arg(utf8.size());
        putU29(1);
        return;
    }
    putU29((quint32(utf8.size()) << 1) | 1);
    putBytes(utf8.constData(), utf8.size());
}

Q_ALWAYS_INLINE void Amf3Writer::writeText(const QString &text)
{
    // An ASCII text has as many bytes as characters, so its length can go first.
    const qsizetype n = text.size();
    if (Q_LIKELY(n < 64)) {
        // One byte of length: names, codes, descriptions.
        char *const o = room(n + 1);
        if (Q_LIKELY(amfNarrowAscii(o + 1, reinterpret_cast<const char16_t *>(text.constData()), n))) {
            o[0] = char((n << 1) | 1);
            m_at = o + 1 + n;
            return;
        }
    }
    writeLongText(text);
}

void Amf3Writer::writeLongText(const QString &text)
{
    const qsizetype n = text.size();
    if (n >= 64 && quint64(n) <= InlineMax) {
        char *const start = room(n + 4);
        putU29((quint32(n) << 1) | 1);
        if (amfNarrowAscii(m_at, reinterpret_cast<const char16_t *>(text.constData()), n)) {
            m_at += n;
            return;
        }
        m_at = start;
    }
    writeUtf8(text.toUtf8());
}

Q_ALWAYS_INLINE int Amf3Writer::writeStringIndexed(const QString &value, bool hold)
{
    if (value.isEmpty()) {
        putByte(char(0x01)); // the empty string is never sent by reference
        return -1;
    }
    const int index = m_strings.size();
    const int known = m_strings.findOrInsert(value, hold);
    if (known >= 0) {
        putU29(quint32(known) << 1);
        return known;
    }
    writeText(value);
    return index;
}

// A table entry keeps its index until resetReferences(), which empties the slots too.
Q_ALWAYS_INLINE void Amf3Writer::writeCachedName(const QString &name, qsizetype i)
{
    if (!m_repeating) {
        writeStringIndexed(name, m_keep); // a lone object would only pay for filling the slots
        return;
    }
    if (i < m_names.size()) {
        NameSlot &slot = m_names[i];
        if (slot.index >= 0 && sameText(slot.text, name)) {
            putU29(quint32(slot.index) << 1);
            return;
        }
        const int index = writeStringIndexed(name, m_keep);
        if (index >= 0)
            slot = NameSlot::of(name, index);
        return;
    }
    const int index = writeStringIndexed(name, m_keep);
    if (i == m_names.size() && i < NameSlots)
        m_names.append(NameSlot::of(name, index)); // index -1 for the empty name: never matched
}

// A decoded name or string, as the text it reads as: the table is keyed by text, and names and
// codes come out of the decoders' cache of short strings.
void Amf3Writer::writeName(const char *utf8, quint32 size, bool wide)
{
    Q_UNUSED(wide);
    if (size == 0) {
        putByte(char(0x01));
        return;
    }
    writeStringIndexed(amfDecodeString(utf8, qsizetype(size)), true);
}

// The text a caller's string holds, without the call into AmfValue::text(); null for a view or a
// null string.
Q_ALWAYS_INLINE const QString *Amf3Writer::ownText(const AmfValue &value)
{
    const detail::AmfRefCount *shared = value.m_shared;
    return shared && shared->kind == detail::AmfRefCount::Text ? &static_cast<const AmfText *>(shared)->text
                                                               : nullptr;
}

Q_ALWAYS_INLINE void Amf3Writer::writeStringValue(const AmfValue &value)
{
    if (const QString *text = ownText(value))
        writeStringIndexed(*text, m_keep); // without a copy of the text's reference
    else if (value.isView())
        writeName(value.m_num.view, value.m_viewSize, value.m_flags & AmfValue::Wide);
    else
        writeStringIndexed(QString(), m_keep);
}

// A string value of a record that is not the one its position had before: through the table,
// and remembered at its position when new.
Q_ALWAYS_INLINE void Amf3Writer::putNewText(const QString &text, NameSlot &slot)
{
    const int index = writeStringIndexed(text, m_keep);
    if (index >= 0 && quint32(index) <= (U29Max >> 1))
        slot.remember(text.data_ptr().data(), text.size(), index);
}

// putNewText for putRecord(), from o just past the marker. The record's room (recordRoom())
// holds each member left in its longest common form, a short text of up to 16 characters one of
// them; gives the byte past the text, with that room left: a longer form takes the record's room
// again past it. A short ASCII text goes in as new, its probe left pending (settleText()).
Q_ALWAYS_INLINE char *Amf3Writer::putRecordText(char *o, const QString &text, NameSlot &slot, qsizetype after,
                                                PendingText &pending)
{
    // Linear in the members: every record's room is enough when the room for none and one is.
    static_assert(recordRoom(recordAfter(0)) >= 1 &&
                      recordRoom(recordAfter(1)) - recordRoom(recordAfter(0)) >= RecordMemberBytes,
                  "a record's room holds each of its members in its longest common form");
    o = settleText(o, pending); // one probe pending at a time, in the order of the texts
#ifdef __SSE2__
    // Most names and codes: 4 to 16 ASCII characters, whose bytes serve for the table's hash and
    // for the text alike, and go straight in past the length.
    const qsizetype n = text.size();
    const char16_t *const units = text.data_ptr().data();
    __m128i packed;
    if (quint64(n - 4) <= 12 && m_strings.probesAlone() && detail::amfPackAscii(units, n, packed)) {
        detail::amfStorePacked(o + 1, packed, n);
        o[0] = char((n << 1) | 1);
        pending = PendingText{&text, &slot, o, Amf3StringTable::packedHash(packed, n)};
        return o + 1 + n;
    }
#endif
    return putAnyRecordText(o, text, slot, after);
}

// The table probe of a pending text, left until the table is next needed or the record ends:
// its hash and slot come at the end of a chain of loads from the text, which the members after
// it need not wait for. A reference in place of the text moves the cursor o back.
Q_ALWAYS_INLINE char *Amf3Writer::settleText(char *o, PendingText &pending)
{
    if (!pending.text)
        return o;
#ifndef __SSE2__
    return o; // only the packed path leaves a text pending
#else
    const QString &text = *pending.text;
    pending.text = nullptr;
    const char16_t *const units = text.data_ptr().data();
    const int index = m_strings.size();
    const int known = m_strings.findOrInsertProbed(units, quint32(text.size()), pending.hash);
    if (Q_UNLIKELY(known >= 0))
        return settleKnownText(o, text, *pending.slot, pending.at, known);
    if (Q_LIKELY(quint32(index) <= (U29Max >> 1)))
        pending.slot->rememberNew(units, index);
    if (m_keep)
        m_strings.hold(text);
    return o;
#endif
}

// A pending text the table already held: its reference where its length went, and the record's
// bytes past the text moved up behind it.
char *Amf3Writer::settleKnownText(char *o, const QString &text, NameSlot &slot, char *at, int known)
{
    const qsizetype n = text.size();
    quint32 ref = quint32(known) << 1;
    if (Q_UNLIKELY(quint32(known) > (U29Max >> 1))) {
        noteWideU29(ref);
        ref &= U29Max;
    } else {
        slot.remember(text.data_ptr().data(), n, known);
    }
    // At most four bytes where the length and at least four characters went.
    const char *const tail = at + 1 + n;
    char *const end = u29At(at, ref);
    const size_t moved = size_t(o - tail);
    std::memmove(end, tail, moved);
    return end + moved;
}

// putRecordText() for any other text.
char *Amf3Writer::putAnyRecordText(char *o, const QString &text, NameSlot &slot, qsizetype after)
{
    const qsizetype n = text.size();
    if (n == 0) {
        *o = char(0x01); // the empty string is never sent by reference
        return o + 1;
    }
    const char16_t *const units = text.data_ptr().data();
#ifdef __SSE2__
    // Most names and codes: their bytes serve for the table's hash and for the text alike.
    __m128i packed;
    const bool packs = n >= 4 && n <= 16 && detail::amfPackAscii(units, n, packed);
    const int known = packs ? m_strings.findOrInsertPacked(text, m_keep, packed)
                            : m_strings.findOrInsert<true>(text, m_keep);
    // A new text in its short form goes straight in past the length where it fits.
    bool narrowed = false;
    if (known < 0 && n < 64 && m_end - o > n + recordRoom(after)) {
        if (packs) {
            detail::amfStorePacked(o + 1, packed, n);
            narrowed = true;
        } else {
            narrowed = amfNarrowAscii(o + 1, units, n);
        }
    }
#else
    const int known = m_strings.findOrInsert<true>(text, m_keep);
    const bool narrowed = known < 0 && n < 64 && m_end - o > n + recordRoom(after) && amfNarrowAscii(o + 1, units, n);
#endif
    const int index = known >= 0 ? known : m_strings.size() - 1; // entered last when new
    if (known >= 0) {
        if (Q_UNLIKELY(quint32(known) > (U29Max >> 1))) {
            m_at = o;
            putU29(quint32(known) << 1);
            return room(recordRoom(after));
        }
        o = u29At(o, quint32(known) << 1);
    } else if (narrowed) {
        o[0] = char((n << 1) | 1);
        o += 1 + n;
    } else {
        m_at = o;
        writeLongText(text);
        o = room(recordRoom(after));
    }
    if (quint32(index) <= (U29Max >> 1))
        slot.remember(text.data_ptr().data(), n, index);
    return o;
}

// A member value of a record in a list: records of one shape often repeat a string at one
// position (a role, a state), which then goes out as the reference it had last time without a
// look into the table.
Q_ALWAYS_INLINE void Amf3Writer::putMember(const AmfValue &value, qsizetype i)
{
    if (value.type() == AmfValue::Type::String && m_repeating && i < m_names.size()) {
        if (const QString *text = ownText(value)) {
            NameSlot &slot = m_names[i];
            const qsizetype n = text->size();
            const char16_t *units = reinterpret_cast<const char16_t *>(text->constData());
            if (slot.valueSize == n && sameUnits(slot.value, units, n)) {
                char *o = room(5);
                o[0] = char(String);
                m_at = o + 1;
                putU29(quint32(slot.valueIndex) << 1);
                return;
            }
            putByte(char(String));
            putNewText(*text, slot);
            return;
        }
    }
    putInline(value);
}

namespace {
// Whether the instances in a caller's list can appear only there (see Amf3Writer::m_unshared).
template <typename List> bool unsharedList(const List &list)
{
    return list.isDetached();
}
} // namespace

// A dynamic member of a caller's object.
Q_ALWAYS_INLINE void Amf3Writer::putDynamicMember(const AmfMember &member, qsizetype i)
{
    if (member.first.isEmpty()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("AMF3: a dynamic member with an empty name cannot be written");
        return;
    }
    writeCachedName(member.first, i);
    putMember(member.second, i);
}

// A member of a record that putRecord() leaves to the general path, named: its name already
// written. The members' instances are unshared as in put().
void Amf3Writer::putRecordMember(const AmfComplex *c, qsizetype i, bool named)
{
    const bool unshared = m_unshared;
    m_unshared = !m_keep && unsharedList(c->members);
    const AmfMember &member = c->members.constData()[i];
    if (named)
        putMember(member.second, i);
    else
        putDynamicMember(member, i);
    m_unshared = unshared;
}

// The members of a record from the first up to known, each at the slot of its position; gives the
// cursor past them, with the room of the members left (after, see putRecordText()).
Q_ALWAYS_INLINE char *Amf3Writer::putRecordMembers(char *o, const AmfComplex *c, qsizetype known, qsizetype after,
                                                    PendingText &pending)
{
    const AmfMember *const first = c->members.constData();
    const AmfMember *const end = first + known;
    NameSlot *slot = m_names.data();
    for (const AmfMember *member = first; member != end; ++member, ++slot) {
        // The name against the slot's, by the slot's size class, each compare straight into the
        // branch to the general path.
        const QString::DataPointer &name = member->first.data_ptr();
        if (Q_LIKELY(name.size == slot->wordSize)) {
            const char *text = reinterpret_cast<const char *>(name.data());
            quint64 a, b;
            std::memcpy(&a, text, 8);
            std::memcpy(&b, text + slot->tailAt, 8);
            if (Q_UNLIKELY(((a ^ slot->head) | (b ^ slot->tail)) != 0))
                goto general;
        } else if (name.size == slot->longSize) {
            // A flag's or a count's name, in four words from the two ends.
            const char *text = reinterpret_cast<const char *>(name.data());
            quint64 a, x, y, b;
            std::memcpy(&a, text, 8);
            std::memcpy(&x, text + 8, 8);
            std::memcpy(&y, text + slot->tailAt - 8, 8);
            std::memcpy(&b, text + slot->tailAt, 8);
            if (Q_UNLIKELY(((a ^ slot->head) | (x ^ slot->head2) | (y ^ slot->tail2) | (b ^ slot->tail)) != 0))
                goto general;
        } else if (name.size == slot->shortSize) {
            const char *text = reinterpret_cast<const char *>(name.data());
            quint32 lo, hi;
            std::memcpy(&lo, text, 4);
            std::memcpy(&hi, text + slot->tailAt, 4);
            if (Q_UNLIKELY(((lo ^ slot->head) | (hi ^ slot->tail)) != 0))
                goto general;
        } else if (Q_UNLIKELY(name.size != slot->recordSize ||
                              !NameSlot::wordsEqual(name.data(), slot->text.data_ptr().data(), name.size))) {
        general:
            m_at = settleText(o, pending);
            putRecordMember(c, member - first, false);
            o = room(recordRoom(after));
            continue;
        }
        *o++ = char(slot->ref);
        const AmfValue &value = member->second;
        // The kinds in the order records mostly hold them; a chain keeps a register a table
        // would take.
        const AmfValue::Type type = value.type();
        if (type == AmfValue::Type::String) {
            if (const QString *text = ownText(value)) {
                *o++ = char(String);
                // The value this position had in the record before, as putMember() finds it.
                const QString::DataPointer &d = text->data_ptr();
                if (slot->valueSize == d.size && sameUnits(slot->value, d.data(), d.size))
                    o = u29At(o, quint32(slot->valueIndex) << 1);
                else
                    o = putRecordText(o, *text, *slot, after, pending);
                continue;
            }
        } else if (type == AmfValue::Type::Double) {
            o[0] = char(Double);
            quint64 bits;
            std::memcpy(&bits, &value.m_num.d, sizeof bits);
            qToBigEndian(bits, o + 1);
            o += 9;
            continue;
        } else if (type == AmfValue::Type::Integer) {
            const qint32 n = value.m_num.i;
            if (quint32(n) < 0x80) {
                o[0] = char(Integer);
                o[1] = char(n);
                o += 2;
                continue;
            }
            if (quint32(n) < 0x4000) {
                o[0] = char(Integer);
                o[1] = char(0x80 | (n >> 7));
                o[2] = char(n & 0x7F);
                o += 3;
                continue;
            }
        } else if (type == AmfValue::Type::Boolean) {
            *o++ = char(value.m_num.b ? True : False);
            continue;
        } else if (type == AmfValue::Type::Null) {
            *o++ = char(Null);
            continue;
        }
        m_at = settleText(o, pending);
        putRecordMember(c, member - first, true);
        o = room(recordRoom(after));
    }
    return settleText(o, pending);
}

// Records of one shape: past the first, their names are the ones in the slots and their values
// mostly the common scalars. Both go through a local cursor, with room for the record taken
// once; whatever else comes goes the general way, to the same bytes.
Q_ALWAYS_INLINE void Amf3Writer::putRecord(const AmfValue &item, const AmfComplex *c)
{
    const qsizetype count = c->members.size();
    const qsizetype after = recordAfter(count);
    char *o = room(5 + recordRoom(after));
    *o++ = char(Object);
    if (m_unshared && c->ref.loadRelaxed() == 1) {
        ++m_objectCount;
    } else {
        m_at = o;
        if (lookupObject(item))
            return;
        o = m_at;
    }
    *o++ = char((m_anonymousTraits << 2) | 0x01); // one byte: putItems() sees to it
    // The slots there are now stay where they are: the general path only adds more past them.
    const qsizetype known = qMin(count, m_names.size());
    PendingText pending;
    o = putRecordMembers(o, c, known, after, pending);
    for (qsizetype i = known; i < count; ++i) {
        m_at = o;
        putRecordMember(c, i, false);
        o = room(recordRoom(after));
    }
    *o++ = char(0x01);
    m_at = o;
}

// The items of a list past its first two. A record with a member at every slot, written nowhere
// else, takes the tight loop: no table entry, no traits to find, no members past the slots; any
// other item goes through putListItem(), which writes the same bytes for such a record.
Q_NEVER_INLINE void Amf3Writer::putRecords(const AmfValue *items, qsizetype count)
{
    const AmfValue *item = items;
    const AmfValue *const stop = items + count;
    while (item != stop) {
        // What the loop holds on to changes only on the general path: the slots there are (they
        // only grow within a list) and the traits' reference.
        const qsizetype slots = m_names.size();
        const qsizetype after = recordAfter(slots);
        const qsizetype need = 5 + recordRoom(after);
        const bool tight = m_unshared && quint32(m_anonymousTraits) < 32;
        const char traits = char((m_anonymousTraits << 2) | 0x01);
        // The cursor stays in a register from record to record; m_at follows it where a call
        // might look, in the general path within a record and at the loop's end.
        char *o = m_at;
        PendingText pending; // none between records
        for (; tight && item != stop; ++item) {
            const AmfComplex *c = item->type() == AmfValue::Type::Object ? item->complex() : nullptr;
            if (Q_UNLIKELY(!c || c->members.size() != slots || c->sealedCount != 0 || !c->dynamic ||
                           !c->name.isEmpty() || c->ref.loadRelaxed() != 1))
                break;
            if (Q_UNLIKELY(m_end - o < need)) {
                m_at = o;
                o = room(need);
            }
            o[0] = char(Object);
            o[1] = traits;
            ++m_objectCount; // before the members: an instance among them takes the next index
            o = putRecordMembers(o + 2, c, slots, after, pending);
            *o++ = char(0x01);
        }
        m_at = o;
        if (item != stop)
            putItemOutOfLine(*item++); // out of line: the loop keeps its registers
    }
}

// One item of a list of records.
Q_ALWAYS_INLINE void Amf3Writer::putListItem(const AmfValue &item)
{
    constexpr qsizetype RecordMembers = 64; // the room putRecord() takes stays small
    const AmfComplex *c = item.type() == AmfValue::Type::Object ? item.complex() : nullptr;
    if (c && c->sealedCount == 0 && c->dynamic && c->name.isEmpty() && quint32(m_anonymousTraits) < 32 &&
        c->members.size() <= RecordMembers)
        putRecord(item, c);
    else
        putInline(item);
}

void Amf3Writer::putItemOutOfLine(const AmfValue &item)
{
    putListItem(item);
}

// The items of a list of more than one, where records repeat their shape.
void Amf3Writer::putItems(const AmfValue *items, qsizetype count)
{
    const qsizetype expected = m_strings.expect(count);
    qsizetype k = 0;
    // The static encoder's message grows here past its first block: room for the whole list in
    // one step, sized by the second record (the first spells out every name), instead of the
    // scratch buffer and a copy.
    const qsizetype start = m_at - m_out.constData();
    if (m_spill && count > 2 && m_itemBytes && count <= HintedRoom / m_itemBytes) {
        // The kept encoder has written a list before: its items' size is the estimate, so the
        // room is taken once and every record goes through the loop. Only for a list of modest
        // size, where a wrong estimate wastes little; a longer one measures its own records.
        reserveItems(count, m_itemBytes);
    } else if (m_spill && count > 2) {
        // Room for the first two as well, which a record takes from the block's end.
        reserveItems(count, MinItemBytes);
        putItemOutOfLine(items[0]);
        // As an offset: the bytes may move while the second is written.
        const qsizetype second = m_at - m_out.constData();
        putItemOutOfLine(items[1]);
        reserveItems(count - 2, (m_at - m_out.constData()) - second);
        k = 2;
    }
    if (k < count)
        putRecords(items + k, count - k);
    m_strings.expect(expected);
    if (!m_keep)
        m_itemBytes = qBound(MinItemBytes, ((m_at - m_out.constData()) - start) / count, MaxItemBytes);
}

// Room for this many more items of about this size, with an eighth more for the ones that run
// longer; the rest grows as usual.
void Amf3Writer::reserveItems(qsizetype count, qsizetype itemBytes)
{
    const qsizetype more = qMin<qsizetype>(count, MaxReservedBytes / qMax<qsizetype>(itemBytes, 1)) * itemBytes;
    if (m_end - m_at >= more)
        return;
    m_spill = nullptr; // grown as one block from here on, with no scratch buffer
    grow(more + more / 8);
}

// Writes a reference when this instance was written before; else enters it in the table.
Q_ALWAYS_INLINE bool Amf3Writer::writeObjectReference(const AmfValue &value)
{
    const detail::AmfRefCount *shared = value.m_shared;
    // Held by this one value, in a list no other instance shares: it cannot come again.
    if (m_unshared && shared && shared->kind == detail::AmfRefCount::Complex &&
        shared->ref.loadRelaxed() == 1) {
        ++m_objectCount;
        return false;
    }
    return lookupObject(value);
}

bool Amf3Writer::lookupObject(const AmfValue &value)
{
    // The first instance a one-value encoder meets is the value itself, which nothing inside it can
    // be: it needs no entry.
    if (!m_keep && m_objectCount == 0) {
        ++m_objectCount;
        return false;
    }
    const void *id = value.identity();
    if (id) {
        const int known = m_objects.findOrInsert(id, m_objectCount); // one hash, one probe
        if (known >= 0) {
            putU29(quint32(known) << 1);
            return true;
        }
        if (m_keep)
            m_written.append(value);
    }
    ++m_objectCount;
    return false;
}

// What writeTraits() writes for the traits of plain dynamic objects: the header of no sealed
// member, dynamic, and the empty class name.
void Amf3Writer::writeAnonymousTraits()
{
    m_anonymousTraits = m_traitCount++;
    char *o = room(2);
    o[0] = char(0x0B);
    o[1] = char(0x01);
    m_at = o + 2;
}

void Amf3Writer::writeTraits(const AmfValue &value, int sealed, bool dynamic, bool anonymous)
{
    // The anonymous traits need no key: theirs is the only one with no name, no sealed member
    // and the dynamic flag.
    if (anonymous) {
        m_anonymousTraits = m_traitCount++;
    } else {
        const QString key = traitsKey(value);
        if (!m_traits)
            m_traits.emplace();
        const int known = m_traits->value(key);
        if (known >= 0) {
            putU29((quint32(known) << 2) | 0x01);
            return;
        }
        m_traits->insert(key, m_traitCount++);
    }
    if (quint32(sealed) > (U29Max >> 4) && m_error.isEmpty())
        m_error = QStringLiteral("AMF3: too many sealed members");
    putU29((quint32(sealed) << 4) | (dynamic ? 0x08 : 0) | 0x03);
    if (anonymous)
        putByte(char(0x01)); // the empty class name
    else if (const AmfNode *n = value.node())
        writeName(n->name, n->nameSize, n->nameWide);
    else
        writeStringIndexed(value.className(), m_keep);
    const AmfMemberSpan m(value);
    for (int i = 0; i < sealed; ++i)
        writeMemberName(m, i);
}

Q_ALWAYS_INLINE void Amf3Writer::writeMemberName(const AmfMemberSpan &members, qsizetype i)
{
    if (members.isArena()) {
        const AmfArenaMember &m = members.arenaMember(i);
        if (m.size == 0) {
            putByte(char(0x01));
        } else {
            QString name = amfDecodeString(m.name, qsizetype(m.size));
            if (!m_repeating || name.data_ptr().d_ptr())
                writeStringIndexed(name, true); // a name the slots could not keep
            else
                writeCachedName(name, i);
        }
    } else {
        writeCachedName(members.ownedName(i), i);
    }
}

static bool countFits(qsizetype n, QString *error)
{
    if (quint64(n) <= InlineMax)
        return true;
    if (error->isEmpty())
        *error = QStringLiteral("AMF3: %1 elements are too many").arg(n);
    return false;
}

Q_ALWAYS_INLINE void Amf3Writer::putDouble(double value)
{
    char *o = room(9);
    o[0] = char(Double);
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToBigEndian(bits, o + 1);
    m_at = o + 9;
}

// The common scalars (null, Booleans, integers of one or two bytes, doubles, strings) straight
// through the cursor; false, with nothing written, for any other value.
Q_ALWAYS_INLINE bool Amf3Writer::putScalar(const AmfValue &value)
{
    using T = AmfValue::Type;
    switch (value.type()) {
    case T::Null:
        putByte(char(Null));
        return true;
    case T::Boolean:
        putByte(char(value.m_num.b ? True : False));
        return true;
    case T::Integer: {
        const qint32 i = value.m_num.i;
        if (i < 0 || i >= 0x4000)
            return false;
        char *o = room(3);
        o[0] = char(Integer);
        if (i < 0x80) {
            o[1] = char(i);
            m_at = o + 2;
        } else {
            o[1] = char(0x80 | (i >> 7));
            o[2] = char(i & 0x7F);
            m_at = o + 3;
        }
        return true;
    }
    case T::Double:
        putDouble(value.m_num.d);
        return true;
    case T::String:
        putByte(char(String));
        writeStringValue(value);
        return true;
    default:
        return false;
    }
}

// Members and items: the common scalars without the call into put().
Q_ALWAYS_INLINE void Amf3Writer::putInline(const AmfValue &value)
{
    if (!putScalar(value))
        put(value);
}

void Amf3Writer::put(const AmfValue &value)
{
    using T = AmfValue::Type;
    switch (value.type()) {
    case T::Null:
    case T::Boolean:
    case T::Double:
    case T::String:
        putScalar(value);
        return;
    case T::Undefined:
    case T::Unsupported:
        putByte(char(Undefined));
        return;
    case T::Integer: {
        // Past two bytes, which putScalar writes: negative, or up to 29 bits, else a double.
        if (putScalar(value))
            return;
        const qint32 i = value.m_num.i;
        if (i >= IntMin && i <= IntMax) {
            putByte(char(Integer));
            putU29(quint32(i) & U29Max);
        } else {
            putDouble(i);
        }
        return;
    }
    case T::Date:
        putByte(char(Date));
        ++m_objectCount;
        putU29(1);
        writeDouble(value.dateMs());
        return;
    case T::XmlDocument:
    case T::Xml:
        putByte(char(value.type() == T::Xml ? Xml : XmlDoc));
        ++m_objectCount;
        writeText(value.toString());
        return;
    case T::Object: {
        putByte(char(Object));
        if (writeObjectReference(value))
            return;
        int sealed = 0;
        bool dynamic = false;
        bool named = false;
        const AmfComplex *c = value.complex();
        if (const AmfNode *n = value.node()) {
            sealed = n->sealedCount;
            dynamic = n->dynamic;
            named = n->nameSize != 0;
        } else if (c) {
            sealed = c->sealedCount;
            dynamic = c->dynamic;
            named = !c->name.isEmpty();
        }
        const bool anonymous = sealed == 0 && dynamic && !named;
        if (anonymous && m_anonymousTraits >= 0)
            putU29((quint32(m_anonymousTraits) << 2) | 0x01);
        else if (anonymous)
            writeAnonymousTraits();
        else
            writeTraits(value, sealed, dynamic, anonymous);
        const bool unshared = m_unshared;
        m_unshared = !m_keep && c && unsharedList(c->members);
        if (c) {
            // A caller's members, in a loop of their own.
            const AmfMember *members = c->members.constData();
            const qsizetype count = c->members.size();
            for (int i = 0; i < sealed; ++i)
                putInline(members[i].second);
            if (dynamic) {
                for (qsizetype i = sealed; i < count; ++i)
                    putDynamicMember(members[i], i);
                putByte(char(0x01));
            }
            m_unshared = unshared;
            return;
        }
        const AmfMemberSpan m(value);
        for (int i = 0; i < sealed; ++i)
            putInline(m.value(i));
        if (dynamic) {
            for (qsizetype i = sealed; i < m.size(); ++i) {
                if (m.nameIsEmpty(i)) {
                    // The empty name ends the list: such a member cannot be sent.
                    if (m_error.isEmpty())
                        m_error =
                            QStringLiteral("AMF3: a dynamic member with an empty name cannot be written");
                    continue;
                }
                writeMemberName(m, i);
                putInline(m.value(i));
            }
            putByte(char(0x01));
        }
        m_unshared = unshared;
        return;
    }
    case T::EcmaArray:
    case T::StrictArray: {
        putByte(char(Array));
        if (writeObjectReference(value))
            return;
        const AmfValue *dense = value.itemData();
        const qsizetype denseCount = value.itemCount();
        if (!countFits(denseCount, &m_error))
            return;
        putU29((quint32(denseCount) << 1) | 1);
        const AmfMemberSpan m(value);
        const bool unshared = m_unshared;
        const AmfComplex *c = value.complex();
        m_unshared = !m_keep && c && unsharedList(c->members);
        for (qsizetype i = 0; i < m.size(); ++i) {
            if (m.nameIsEmpty(i)) {
                if (m_error.isEmpty())
                    m_error = QStringLiteral("AMF3: an array key that is empty cannot be written");
                continue;
            }
            writeMemberName(m, i);
            put(m.value(i));
        }
        putByte(char(0x01));
        const bool repeating = m_repeating;
        m_repeating = denseCount > 1;
        m_unshared = !m_keep && c && unsharedList(c->items);
        if (m_repeating)
            putItems(dense, denseCount);
        else if (denseCount)
            putInline(dense[0]);
        m_repeating = repeating;
        m_unshared = unshared;
        return;
    }
    case T::ByteArray: {
        putByte(char(ByteArray));
        if (writeObjectReference(value))
            return;
        const QByteArray bytes = value.toByteArray();
        if (!countFits(bytes.size(), &m_error))
            return;
        putU29((quint32(bytes.size()) << 1) | 1);
        putBytes(bytes.constData(), bytes.size());
        return;
    }
    case T::VectorInt:
    case T::VectorUInt:
    case T::VectorDouble:
    case T::VectorObject: {
        const T t = value.type();
        putByte(char(t == T::VectorInt      ? VectorInt
                     : t == T::VectorUInt   ? VectorUInt
                     : t == T::VectorDouble ? VectorDouble
                                            : VectorObject));
        if (writeObjectReference(value))
            return;
        const qsizetype n = value.size();
        if (!countFits(n, &m_error))
            return;
        putU29((quint32(n) << 1) | 1);
        putByte(char(value.isFixedVector() ? 1 : 0));
        if (t == T::VectorInt || t == T::VectorUInt) {
            char *p = room(n * 4);
            if (t == T::VectorInt) {
                for (qint32 i : value.intItems()) {
                    qToBigEndian(i, p);
                    p += 4;
                }
            } else {
                for (quint32 u : value.uintItems()) {
                    qToBigEndian(u, p);
                    p += 4;
                }
            }
            m_at = p;
        } else if (t == T::VectorDouble) {
            char *p = room(n * 8);
            for (double d : value.doubleItems()) {
                quint64 bits;
                std::memcpy(&bits, &d, sizeof bits);
                qToBigEndian(bits, p);
                p += 8;
            }
            m_at = p;
        } else {
            if (const AmfNode *node = value.node())
                writeName(node->name, node->nameSize, node->nameWide);
            else
                writeStringIndexed(value.vectorTypeName(), m_keep);
            const AmfValue *items = value.itemData();
            const bool repeating = m_repeating;
            const bool unshared = m_unshared;
            const AmfComplex *c = value.complex();
            m_repeating = value.itemCount() > 1;
            m_unshared = !m_keep && c && unsharedList(c->items);
            for (qsizetype i = 0, count = value.itemCount(); i < count; ++i)
                put(items[i]);
            m_repeating = repeating;
            m_unshared = unshared;
        }
        return;
    }
    case T::Dictionary: {
        putByte(char(Dictionary));
        if (writeObjectReference(value))
            return;
        const QList<AmfDictionaryEntry> &e = value.entries();
        if (!countFits(e.size(), &m_error))
            return;
        putU29((quint32(e.size()) << 1) | 1);
        putByte(char(value.hasWeakKeys() ? 1 : 0));
        const bool unshared = m_unshared;
        const AmfComplex *c = value.complex();
        m_unshared = !m_keep && c && unsharedList(c->entries);
        for (const AmfDictionaryEntry &entry : e) {
            put(entry.first);
            put(entry.second);
        }
        m_unshared = unshared;
        return;
    }
    }
}

// ---- reader ----

Amf3Reader::Amf3Reader(const QByteArray &data, qsizetype position, const AmfLimits &limits)
    : AmfReaderBase(data, position, limits)
{
}

Amf3Reader::Amf3Reader(const QByteArray &data, qsizetype position, const AmfLimits &limits, AmfArena *shared)
    : AmfReaderBase(data, position, limits, shared)
{
}

void Amf3Reader::resetReferences()
{
    m_shapeTraits = -1;
    m_strings.clear();
    m_objects.clear();
    m_traits.clear();
}

Q_ALWAYS_INLINE bool Amf3Reader::readU29Raw(quint32 *value)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes()) + m_pos;
    const qsizetype left = remaining();
    if (left > 0 && p[0] < 0x80) { // headers, references and small integers
        *value = p[0];
        ++m_pos;
        return true;
    }
    quint32 v = 0;
    for (int i = 0; i < 3; ++i) {
        if (i >= left)
            return failWith([&] { return QStringLiteral("truncated integer"); });
        const uchar b = p[i];
        if (!(b & 0x80)) {
            *value = (v << 7) | b;
            m_pos += i + 1;
            return true;
        }
        v = (v << 7) | (b & 0x7F);
    }
    if (left < 4)
        return failWith([&] { return QStringLiteral("truncated integer"); });
    *value = (v << 8) | p[3];
    m_pos += 4;
    return true;
}

bool Amf3Reader::readU29(quint32 *value)
{
    return !hasError() && readU29Raw(value);
}

bool Amf3Reader::readString(QString *value)
{
    return !hasError() && readStringValue(value);
}

namespace {
qsizetype unitsOf(const char *at, quint32 size, bool wide)
{
    return wide ? QString::fromUtf8(at, qsizetype(size)).size() : qsizetype(size);
}
} // namespace

// A string in its U29 form as a view of the message: inline, entered in the table, or a reference.
Q_ALWAYS_INLINE bool Amf3Reader::readName(NameView *out)
{
    quint32 header = 0;
    if (!readU29Raw(&header))
        return false;
    if (!(header & 1)) {
        const quint32 index = header >> 1;
        if (index >= quint32(m_strings.size()))
            return failWith([&] { return QStringLiteral("string reference %1 out of range").arg(index); });
        StringEntry &e = m_strings[index];
        if (e.units < 0)
            e.units = unitsOf(e.name.at, e.name.size, e.name.wide);
        *out = e.name;
        return failOver(m_budget.spend(e.units, m_limits));
    }
    const quint32 len = header >> 1;
    if (len > remaining())
        return failWith([&] { return QStringLiteral("string of %1 bytes with %2 left").arg(len).arg(remaining()); });
    if (qsizetype(len) > m_limits.maxStringBytes)
        return failWith([&] { return QStringLiteral("string of %1 bytes over the limit").arg(len); });
    if (len == 0) {
        *out = NameView{nullptr, 0, 0};
        return true;
    }
    if (m_strings.size() >= m_limits.maxReferences)
        return failWith([&] { return QStringLiteral("too many strings"); });
    if (!failOver(m_budget.spend(len, m_limits)))
        return false;
    const char *at = bytes() + m_pos;
    m_pos += len;
    const bool wide = !amfIsAscii(at, len);
    *out = NameView{at, len, wide};
    m_strings.append(StringEntry{*out, wide ? -1 : qsizetype(len)});
    return true;
}

inline bool Amf3Reader::readStringValue(QString *out)
{
    NameView n;
    if (!readName(&n))
        return false;
    *out = n.size ? amfDecodeString(n.at, n.size) : QString();
    return true;
}

// The same for a string value, which stays a view of the message.
Q_ALWAYS_INLINE bool Amf3Reader::readStringAsValue(AmfValue *out)
{
    NameView n;
    if (!readName(&n))
        return false;
    if (n.size == 0) {
        AmfValue v;
        AmfArena::setType(v, AmfValue::Type::String);
        *out = std::move(v);
        return true;
    }
    *out = arena()->view(AmfValue::Type::String, n.at, n.size, n.wide);
    return true;
}

// An inline instance takes its table slot before its contents are read; the slot is filled when
// the instance is complete. A reference to an unfinished slot is a cycle, which an implicitly
// shared value cannot hold.
Q_ALWAYS_INLINE qsizetype Amf3Reader::reserveObject()
{
    if (m_objects.size() >= m_limits.maxReferences) {
        failWith([&] { return QStringLiteral("too many objects"); });
        return -1;
    }
    m_objects.appendZeroed(); // undefined: still being decoded
    return m_objects.size() - 1;
}

Q_ALWAYS_INLINE void Amf3Reader::completeObject(qsizetype slot, const AmfValue &value, const AmfWeight &weight)
{
    Instance &done = m_objects[slot];
    done.value = AmfRawValue::of(value);
    done.weight = weight;
}

// The instance in whole words, for its table slot and for the caller at out: a value put
// together byte by byte and read back as words waits for the stores to drain.
Q_ALWAYS_INLINE void Amf3Reader::storeObject(Instance &entry, void *out, AmfNode *d, AmfArena *arena,
                                             const AmfWeight &weight)
{
    // Each word stored on its own: built as an array, they went through the stack and back.
    const quint64 head = quint64(AmfValue::Type::Object) | (quint64(AmfValue::Borrowed) << 8);
    const quint64 node = quint64(quintptr(d));
    const quint64 shared = quint64(quintptr(arena));
    auto put = [&](void *to) {
        char *c = static_cast<char *>(to);
        std::memcpy(c, &head, 8);
        std::memcpy(c + 8, &node, 8);
        std::memcpy(c + 16, &shared, 8);
    };
    put(entry.value.bits);
    entry.weight = weight;
    put(out);
}

Q_ALWAYS_INLINE AmfValue Amf3Reader::finishObject(qsizetype slot, AmfNode *d, AmfArena *arena,
                                                  const AmfWeight &weight)
{
    AmfValue out;
    storeObject(m_objects[slot], static_cast<void *>(&out), d, arena, weight);
    return out;
}

// A reference to an earlier complex value, which must be of the kind its marker promised.
bool Amf3Reader::objectReference(quint32 header, int level, AmfValue *out, const char *expected,
                                 bool (*isExpected)(const AmfValue &))
{
    const quint32 index = header >> 1;
    if (index >= quint32(m_objects.size()))
        return failWith([&] { return QStringLiteral("object reference %1 out of range").arg(index); });
    AmfValue target = m_objects.at(index).value.value(); // borrowed, and moved on as such
    if (target.isUndefined())
        return failWith([&] { return QStringLiteral("object reference %1 is cyclic").arg(index); });
    if (!isExpected(target))
        return failWith([&] { return QStringLiteral("reference to a %1 where %2 was expected")
                        .arg(QLatin1String(AmfValue::typeName(target.type())), QLatin1String(expected)); });
    if (!failOver(m_budget.refer(m_objects.at(index).weight, level, m_limits)))
        return false;
    *out = std::move(target);
    return true;
}

bool Amf3Reader::typedReference(quint32 header, int level, AmfValue::Type type, AmfValue *out)
{
    AmfValue target;
    if (!objectReference(header, level, &target, "", [](const AmfValue &) { return true; }))
        return false;
    if (target.type() != type)
        return failWith([&] { return QStringLiteral("reference to a %1 where a %2 was expected")
                        .arg(QLatin1String(AmfValue::typeName(target.type())),
                             QLatin1String(AmfValue::typeName(type))); });
    *out = std::move(target);
    return true;
}

// Small integers, numbers, strings, Booleans, null and undefined without the call into the
// general decoder, which takes them (and everything else) when a check below does not pass.
Q_ALWAYS_INLINE AmfValue Amf3Reader::readNext(int depth)
{
    const qsizetype left = m_data.size() - m_pos;
    if (left >= 1 && m_budget.values < m_limits.maxValues) {
        const char *p = bytes() + m_pos;
        switch (quint8(p[0])) {
        case Undefined:
            ++m_budget.values;
            ++m_pos;
            return {};
        case Null:
            ++m_budget.values;
            ++m_pos;
            return AmfValue(nullptr);
        case False:
        case True:
            ++m_budget.values;
            ++m_pos;
            return AmfValue(p[0] == char(True));
        case Integer: // one or two bytes: up to 16383, never negative
            if (left >= 2 && quint8(p[1]) < 0x80) {
                ++m_budget.values;
                m_pos += 2;
                return AmfValue(int(quint8(p[1])));
            }
            if (left >= 3 && quint8(p[2]) < 0x80) {
                ++m_budget.values;
                m_pos += 3;
                return AmfValue(int(((quint8(p[1]) & 0x7F) << 7) | quint8(p[2])));
            }
            break;
        case Double:
            if (left >= 9) {
                ++m_budget.values;
                const double d = amfReadDouble(p + 1);
                m_pos += 9;
                return AmfValue(d);
            }
            break;
        case String: {
            ++m_budget.values;
            ++m_pos;
            NameView n;
            if (!readName(&n))
                return {};
            if (n.size == 0) {
                AmfValue v;
                AmfArena::setType(v, AmfValue::Type::String);
                return v;
            }
            return arena()->view(AmfValue::Type::String, n.at, n.size, n.wide);
        }
        default:
            break;
        }
    }
    return readValue(depth);
}

// An element of a list: records go straight to readObject, as readValue would send them.
Q_ALWAYS_INLINE AmfValue Amf3Reader::readItem(int depth)
{
    if (m_pos < m_data.size() && bytes()[m_pos] == char(Object) && m_budget.values < m_limits.maxValues &&
        depth < m_limits.maxDepth) {
        ++m_budget.values;
        ++m_pos;
        return readObject(depth + 1);
    }
    return readNext(depth);
}

// The value of the member at index at of the member stack, read straight into its place.
Q_ALWAYS_INLINE bool Amf3Reader::readMemberValue(qsizetype at, int depth)
{
    alignas(AmfValue) unsigned char bits[sizeof(AmfValue)];
    new (bits) AmfValue(readNext(depth));
    if (hasError())
        return false;
    m_members.setValue(at, bits);
    return true;
}

QList<AmfValue> Amf3Reader::readAllValues()
{
    return collect([this] { return readNext(0); });
}

AmfValue Amf3Reader::readValue(int depth)
{
    if (atEnd()) {
        failWith([&] { return QStringLiteral("truncated: value expected"); });
        return {};
    }
    if (++m_budget.values > m_limits.maxValues) {
        failWith([&] { return QStringLiteral("more than %1 values").arg(m_limits.maxValues); });
        return {};
    }
    const quint8 marker = quint8(bytes()[m_pos++]);
    switch (marker) {
    case Undefined:
        return {};
    case Null:
        return AmfValue(nullptr);
    case False:
        return AmfValue(false);
    case True:
        return AmfValue(true);
    case Integer: {
        quint32 u = 0;
        if (!readU29Raw(&u))
            return {};
        // Sign-extend the 29-bit value.
        const qint32 i = (u & 0x10000000) ? qint32(u | 0xE0000000) : qint32(u);
        return AmfValue(int(i));
    }
    case Double: {
        if (remaining() < 8) {
            failWith([&] { return QStringLiteral("truncated double"); });
            return {};
        }
        const double d = amfReadDouble(bytes() + m_pos);
        m_pos += 8;
        return AmfValue(d);
    }
    case String: {
        AmfValue s;
        if (!readStringAsValue(&s))
            return {};
        return s;
    }
    case XmlDoc:
    case Xml:
    case Date:
    case ByteArray: {
        quint32 header = 0;
        if (!readU29Raw(&header))
            return {};
        AmfValue v;
        if (!(header & 1)) {
            const AmfValue::Type want = marker == XmlDoc ? AmfValue::Type::XmlDocument
                                        : marker == Xml  ? AmfValue::Type::Xml
                                        : marker == Date ? AmfValue::Type::Date
                                                         : AmfValue::Type::ByteArray;
            if (!typedReference(header, depth + 1, want, &v))
                return {};
            return v;
        }
        const qsizetype slot = reserveObject();
        if (slot < 0)
            return {};
        AmfWeight weight{1, 0, 0};
        if (marker == Date) {
            if (remaining() < 8) {
                failWith([&] { return QStringLiteral("truncated date"); });
                return {};
            }
            const double d = amfReadDouble(bytes() + m_pos);
            m_pos += 8;
            v = AmfValue::date(d);
        } else {
            const quint32 len = header >> 1;
            if (len > remaining()) {
                failWith([&] { return QStringLiteral("%1 bytes claimed with %2 left").arg(len).arg(remaining()); });
                return {};
            }
            const qsizetype limit =
                marker == ByteArray ? m_limits.maxByteArrayBytes : m_limits.maxStringBytes;
            if (qsizetype(len) > limit) {
                failWith([&] { return QStringLiteral("%1 bytes over the limit").arg(len); });
                return {};
            }
            if (!failOver(m_budget.spend(len, m_limits)))
                return {};
            weight.bytes = len;
            const char *at = bytes() + m_pos;
            AmfArena *arena = this->arena();
            if (marker == ByteArray) {
                AmfNode *d = arena->newNode();
                d->data = at;
                d->dataCount = len;
                v = arena->instance(AmfValue::Type::ByteArray, d);
            } else {
                const AmfValue::Type type = marker == Xml ? AmfValue::Type::Xml : AmfValue::Type::XmlDocument;
                v = arena->view(type, at, len, len && !amfIsAscii(at, len));
            }
            m_pos += len;
        }
        completeObject(slot, v, weight);
        return v;
    }
    case Array:
    case Object:
    case VectorInt:
    case VectorUInt:
    case VectorDouble:
    case VectorObject:
    case Dictionary:
        if (depth >= m_limits.maxDepth) {
            failWith([&] { return QStringLiteral("nested deeper than %1").arg(m_limits.maxDepth); });
            return {};
        }
        if (marker == Array)
            return readArray(depth + 1);
        if (marker == Object) {
            if (remaining() >= 2 && bytes()[m_pos] == 0x0B && bytes()[m_pos + 1] == 0x01 &&
                depth + 1 != m_recordDepth)
                return readLoneObject(depth + 1);
            return readObject(depth + 1);
        }
        if (marker == Dictionary)
            return readDictionary(depth + 1);
        return readVector(marker, depth + 1);
    default:
        --m_pos;
        failWith([&] { return QStringLiteral("unknown marker 0x%1").arg(marker, 2, 16, QChar(u'0')); });
        return {};
    }
}

// The members of an object: the sealed ones named by its traits, then the dynamic ones up to the
// empty name. Names and values of the common forms (one-byte headers, scalars, strings) are read
// here with the position and the budget in registers; any other form, and anything that would
// fail, goes through the general readers from the same byte, which then say what went wrong.
//
// Records of one shape send the same name references in the same order, so the names of the last
// such object are remembered by their one-byte headers: a name whose byte matches is known, with
// its length, and is distinct from the ones before it.
bool Amf3Reader::readMembers(const Traits &entry, qsizetype traitsIndex, AmfNode *d, qsizetype start,
                             int depth, qsizetype known)
{
    static_assert(offsetof(AmfValue, m_type) == 0 && offsetof(AmfValue, m_flags) == 1 &&
                  offsetof(AmfValue, m_viewSize) == 4 && offsetof(AmfValue, m_num) == 8 &&
                  offsetof(AmfValue, m_shared) == 16 && sizeof(AmfValue) == 24);
    AmfNameFilter names;
    AmfNameIndex index;
    // Only the position lives in a register: it carries the chain from one field to the next.
    // The budget and the limits stay in the reader, off that chain.
    AmfArena *const arena = m_buffer;
    const uchar *const end = reinterpret_cast<const uchar *>(bytes()) + m_data.size();
    qsizetype &values = m_budget.values;
    qsizetype &spent = m_budget.bytes;
    const qsizetype &maxValues = m_limits.maxValues;
    const qsizetype &maxBytes = m_limits.maxExpandedBytes;
    const qsizetype &maxString = m_limits.maxStringBytes;
    const qsizetype &maxStrings = m_limits.maxReferences;
    const uchar *p = reinterpret_cast<const uchar *>(bytes()) + m_pos;
    // Around every call into the general readers, which keep the position in the reader.
    auto store = [&] { m_pos = p - reinterpret_cast<const uchar *>(bytes()); };
    auto load = [&] { p = reinterpret_cast<const uchar *>(bytes()) + m_pos; };
    // A string in its one-byte-header forms, entered in the string table when inline; false, with
    // nothing changed, for any other form or where the general reader would fail. index: its
    // entry in the string table.
    auto fastName = [&](const uchar *at, NameView *out, const uchar **next, qsizetype *units,
                        quint32 *tableIndex) __attribute__((always_inline)) {
        if (at >= end || *at >= 0x80)
            return false;
        const quint32 header = *at;
        if (!(header & 1)) {
            const quint32 i = header >> 1;
            if (i >= quint32(m_strings.size()))
                return false;
            const StringEntry &e = m_strings[i];
            if (e.units < 0 || spent + e.units > maxBytes)
                return false;
            spent += e.units;
            *out = e.name;
            *next = at + 1;
            *units = e.units;
            *tableIndex = i;
            return true;
        }
        const quint32 len = header >> 1;
        if (len == 0) {
            *out = NameView{nullptr, 0, 0};
            *next = at + 1;
            return true;
        }
        if (qsizetype(len) > end - at - 1 || qsizetype(len) > maxString || m_strings.size() >= maxStrings ||
            spent + len > maxBytes)
            return false;
        spent += len;
        const char *text = reinterpret_cast<const char *>(at + 1);
        const bool wide = !amfIsAscii(text, len);
        *out = NameView{text, len, wide};
        *tableIndex = quint32(m_strings.size());
        *units = wide ? -1 : qsizetype(len);
        m_strings.append(StringEntry{*out, *units});
        *next = at + 1 + len;
        return true;
    };
    // A decoded value's three words, straight into its member's slot.
    auto setWords = [&](qsizetype at, quint64 head, quint64 num, const void *shared) __attribute__((always_inline)) {
        char *to = reinterpret_cast<char *>(&m_members[at].value);
        std::memcpy(to, &head, 8);
        std::memcpy(to + 8, &num, 8);
        std::memcpy(to + 16, &shared, 8);
    };
    constexpr quint64 Borrowed = quint64(AmfValue::Borrowed) << 8;
    bool nested = false; // a value went through the general reader, which may record shapes
    // One member's value into its slot.
    auto value = [&](qsizetype at) __attribute__((always_inline)) {
        if (p < end && values < maxValues) {
            switch (*p) {
            case Undefined:
            case Null:
                setWords(at, quint64(*p == Null ? AmfValue::Type::Null : AmfValue::Type::Undefined), 0, nullptr);
                ++values;
                ++p;
                return true;
            case False:
            case True:
                setWords(at, quint64(AmfValue::Type::Boolean), *p == True, nullptr);
                ++values;
                ++p;
                return true;
            case Integer:
                if (end - p >= 2 && p[1] < 0x80) {
                    setWords(at, quint64(AmfValue::Type::Integer), p[1], nullptr);
                    ++values;
                    p += 2;
                    return true;
                }
                if (end - p >= 3 && p[2] < 0x80) {
                    setWords(at, quint64(AmfValue::Type::Integer), quint32(((p[1] & 0x7F) << 7) | p[2]), nullptr);
                    ++values;
                    p += 3;
                    return true;
                }
                break;
            case Double:
                if (end - p >= 9) {
                    setWords(at, quint64(AmfValue::Type::Double), qFromBigEndian<quint64>(p + 1), nullptr);
                    ++values;
                    p += 9;
                    return true;
                }
                break;
            case String: {
                NameView n;
                const uchar *next;
                qsizetype units;
                quint32 tableIndex;
                if (!fastName(p + 1, &n, &next, &units, &tableIndex))
                    break;
                ++values;
                p = next;
                if (n.size == 0)
                    setWords(at, quint64(AmfValue::Type::String), 0, nullptr);
                else
                    setWords(at,
                             quint64(AmfValue::Type::String) | Borrowed |
                                 (n.wide ? quint64(AmfValue::Wide) << 8 : 0) | (quint64(n.size) << 32),
                             quint64(quintptr(n.at)), arena);
                return true;
            }
            default:
                break;
            }
        }
        store();
        nested = true;
        const bool ok = readMemberValue(at, depth);
        load();
        return ok;
    };
    for (quint32 i = 0; i < entry.sealedCount; ++i) {
        const NameView &name = entry.sealed[i];
        const qsizetype at = memberSlot(start, names, index, name.at, name.size, name.wide);
        if (!value(at))
            return false;
    }
    d->sealedCount = qint32(m_members.size() - start - known); // readShape() reads dynamic members only
    if (!entry.dynamic) {
        store();
        return true;
    }
    const qsizetype maxItems = m_limits.maxItems;
    // The remembered names, as far as the headers match; readShape() took the first known.
    bool kept = false; // the remembered names still those the loop went through
    if (entry.sealedCount == 0 && m_shapeTraits == traitsIndex) {
        const quint32 generation = m_shapeGeneration;
        const qsizetype limit = qMin(m_shapeCount, maxItems);
        while (known < limit && p < end && *p == m_shape[known].header) {
            const ShapeName &s = m_shape[known];
            if (spent + s.units > maxBytes)
                break;
            spent += s.units;
            ++p;
            const qsizetype at = m_members.push(s.name.at, s.name.size, s.name.wide);
            ++known;
            if (!value(at))
                return false;
            if (nested && m_shapeGeneration != generation)
                break; // a nested record of this shape remembered its own names
        }
        kept = m_shapeGeneration == generation;
        if (kept && known == m_shapeCount && p < end && *p == 0x01) {
            // The whole shape and then the end: nothing new to remember.
            ++p;
            store();
            return true;
        }
        if (known > 0 && kept) {
            names.seen = m_shape[known - 1].filter;
        } else {
            for (qsizetype j = 0; j < known; ++j) {
                const AmfArenaMember *m = m_members.at(start + j);
                names.mayHave(m->name, m->size, m->wide);
            }
        }
    } else {
        // Members readPlain() took.
        for (qsizetype j = 0; j < known; ++j) {
            const AmfArenaMember *m = m_members.at(start + j);
            names.mayHave(m->name, m->size, m->wide);
        }
    }
    // The names of this object as they come, to be remembered when more of them can be. The
    // remembered ones it went through are taken over when the first new one comes.
    ShapeName seen[ShapeNames];
    qsizetype recorded = known;
    bool copied = known == 0;
    bool recording = depth == m_recordDepth && entry.sealedCount == 0 && (known == 0 || kept);
    const quint32 generation = m_shapeGeneration;
    for (;;) {
        NameView name;
        const uchar *next;
        qsizetype units = -1;
        quint32 tableIndex = 0;
        const uchar header = p < end ? *p : 0;
        if (fastName(p, &name, &next, &units, &tableIndex)) {
            p = next;
        } else {
            store();
            const bool ok = readName(&name);
            load();
            if (!ok)
                return false;
            units = -1;
        }
        if (name.size == 0)
            break;
        if (m_members.size() - start >= maxItems) {
            store();
            failWith([&] { return QStringLiteral("more than %1 members").arg(m_limits.maxItems); });
            return false;
        }
        const qsizetype before = m_members.size();
        const qsizetype at = memberSlot(start, names, index, name.at, name.size, name.wide);
        if (recording) {
            // A one-byte reference names the same text whichever object sends it.
            const quint32 refByte = tableIndex << 1;
            if (units >= 0 && at == before && at - start == recorded && recorded < ShapeNames && refByte < 0x80 &&
                (header == refByte || (header & 1)) && (copied || m_shapeGeneration == generation)) {
                if (!copied) {
                    std::memcpy(static_cast<void *>(seen), m_shape, sizeof(ShapeName) * size_t(recorded));
                    copied = true;
                }
                seen[recorded++] = ShapeName{quint8(refByte), name, units, names.seen};
            } else {
                recording = false;
            }
        }
        if (!value(at))
            return false;
    }
    if (recorded > known) {
        for (qsizetype j = 0; j < recorded; ++j)
            m_shape[j] = seen[j];
        m_shapeCount = recorded;
        m_shapeTraits = traitsIndex;
        ++m_shapeGeneration;
    }
    store();
    return true;
}

// A value in its common forms (scalars, small integers, doubles, strings with a one-byte header),
// as the three words of a borrowed value: false, with nothing changed, for any other form and
// wherever the general reader would have more to check. cost: the budget so far, with the value's
// text added. pending: strings the caller is about to enter before this one. Defer: a new
// string's entry goes to *entered, for the caller to add when it takes the value (its name.at is
// null when there is none), instead of into the table. Roomy: the caller has made sure of the
// string length and table limits, Room: of room in the table. Late: the caller checks the budget
// (cost) itself.
template <bool Defer, bool Roomy, bool Late, bool Room>
Q_ALWAYS_INLINE bool Amf3Reader::commonValue(const uchar *v, const uchar *end, qsizetype *cost,
                                             qsizetype pending, ValueWords &words, const uchar **next,
                                             StringEntry *entered)
{
    constexpr quint64 Borrowed = quint64(AmfValue::Borrowed) << 8;
    quint64 &head = words.head;
    quint64 &num = words.num;
    const void *&shared = words.shared;
    num = 0;
    shared = nullptr;
    if constexpr (Defer)
        entered->name.at = nullptr;
    switch (*v) {
    case Undefined:
    case Null:
        head = quint64(*v == Null ? AmfValue::Type::Null : AmfValue::Type::Undefined);
        *next = v + 1;
        break;
    case False:
    case True:
        head = quint64(AmfValue::Type::Boolean);
        num = *v == True;
        *next = v + 1;
        break;
    case Integer:
        head = quint64(AmfValue::Type::Integer);
        if (end - v >= 2 && v[1] < 0x80) {
            num = v[1];
            *next = v + 2;
        } else if (end - v >= 3 && v[2] < 0x80) {
            num = quint32(((v[1] & 0x7F) << 7) | v[2]);
            *next = v + 3;
        } else {
            return false;
        }
        break;
    case Double:
        if (end - v < 9)
            return false;
        head = quint64(AmfValue::Type::Double);
        num = qFromBigEndian<quint64>(v + 1);
        *next = v + 9;
        break;
    case String: {
        if (end - v < 2 || v[1] >= 0x80)
            return false;
        const quint32 header = v[1];
        NameView n;
        if (!(header & 1)) {
            const quint32 i = header >> 1;
            if (i >= quint32(m_strings.size()))
                return false;
            const StringEntry &e = m_strings[i];
            if (e.units < 0 || (!Late && *cost + e.units > m_limits.maxExpandedBytes))
                return false;
            *cost += e.units;
            n = e.name;
            *next = v + 2;
        } else {
            const quint32 len = header >> 1;
            *next = v + 2 + len;
            if (len == 0) {
                n = NameView{nullptr, 0, 0};
            } else {
                if (qsizetype(len) > end - v - 2 ||
                    (!Roomy && (qsizetype(len) > m_limits.maxStringBytes ||
                                m_strings.size() + pending >= m_limits.maxReferences)) ||
                    (!Late && *cost + len > m_limits.maxExpandedBytes))
                    return false;
                *cost += len;
                const char *text = reinterpret_cast<const char *>(v + 2);
                const bool wide = !amfIsAscii(text, len);
                n = NameView{text, len, wide};
                const qsizetype units = wide ? -1 : qsizetype(len);
                if constexpr (Defer) {
                    putString(entered, text, len, wide, units);
                } else if constexpr (Room) {
                    putString(m_strings.appendUncheckedRoom(), text, len, wide, units);
                } else {
                    putString(m_strings.appendUninitialized(), text, len, wide, units);
                }
            }
        }
        if (n.size == 0) {
            head = quint64(AmfValue::Type::String);
        } else {
            head = quint64(AmfValue::Type::String) | Borrowed | (n.wide ? quint64(AmfValue::Wide) << 8 : 0) |
                   (quint64(n.size) << 32);
            num = quint64(quintptr(n.at));
            shared = m_buffer;
        }
        break;
    }
    default:
        return false;
    }
    return true;
}

namespace {
Q_ALWAYS_INLINE void setMember(AmfArenaMember &m, const char *name, quint32 size, bool wide, quint64 head,
                               quint64 num, const void *shared)
{
    m.name = name;
    m.size = size;
    m.wide = wide;
    char *to = reinterpret_cast<char *>(&m.value);
    std::memcpy(to, &head, 8);
    std::memcpy(to + 8, &num, 8);
    std::memcpy(to + 16, &shared, 8);
}
} // namespace

namespace {
// AmfNameFilter for readPlain(), whose names are plain ASCII and never empty: by their length
// and first and last bytes.
struct PlainNameFilter
{
    quint64 seen = 0;
    Q_ALWAYS_INLINE bool mayHave(const char *p, qsizetype n)
    {
        // A sum of small odd multiples: names of one object that differ in any of the three mostly
        // land on different bits, and one that does not is found by the scan.
        const quint64 bit = quint64(1) << ((quint32(n) * 5 + quint8(p[0]) + quint8(p[n - 1]) * 3) & 63);
        const bool had = seen & bit;
        seen |= bit;
        return had;
    }
};
} // namespace

// The first members of a record that sends the remembered names in order, for as long as each
// value is in a common form: a loop of its own, with the position and the budget in registers,
// that writes each member to out. It stops before the first member it cannot take whole, with
// nothing of that member spent, and gives how many it read: readMembers() goes on from there with
// the same checks in the same order.
Q_NEVER_INLINE qsizetype Amf3Reader::readShape(qsizetype limit, AmfArenaMember *out)
{
    const uchar *const base = reinterpret_cast<const uchar *>(bytes());
    const uchar *const end = base + m_data.size();
    const uchar *p = base + m_pos;
    qsizetype spent = m_budget.bytes;
    qsizetype values = m_budget.values;
    const qsizetype maxBytes = m_limits.maxExpandedBytes;
    const qsizetype maxValues = m_limits.maxValues;
    qsizetype k = 0;
    for (; k < limit; ++k) {
        const ShapeName &s = m_shape[k];
        if (end - p < 2 || *p != s.header || values >= maxValues)
            break;
        qsizetype cost = spent + s.units;
        if (cost > maxBytes)
            break;
        ValueWords words;
        const uchar *next;
        if (!commonValue<false>(p + 1, end, &cost, 0, words, &next, nullptr))
            break;
        setMember(out[k], s.name.at, s.name.size, s.name.wide, words.head, words.num, words.shared);
        spent = cost;
        ++values;
        p = next;
    }
    m_pos = p - base;
    m_budget.bytes = spent;
    m_budget.values = values;
    return k;
}

// The same for the dynamic members of an object outside a list, names and all, up to its end:
// plain-text names in a one-byte-header form that no earlier member of the object has, and values
// in a common form, at most limit of them. Gives twice the members it read, plus one when it read
// the end as well.
template <bool Roomy> Q_NEVER_INLINE qsizetype Amf3Reader::readPlain(qsizetype limit, AmfArenaMember *out)
{
    const uchar *const base = reinterpret_cast<const uchar *>(bytes());
    const uchar *const end = base + m_data.size();
    const uchar *p = base + m_pos;
    qsizetype spent = m_budget.bytes;
    qsizetype values = m_budget.values; // counted only where the limit is in reach
    const qsizetype maxBytes = m_limits.maxExpandedBytes;
    const qsizetype maxValues = m_limits.maxValues;
    PlainNameFilter names;
    qsizetype k = 0;
    bool done = false;
    for (;;) {
        if (p >= end || *p >= 0x80)
            break;
        const quint32 header = *p;
        NameView name;
        qsizetype cost = spent;
        bool inlineName = false;
        if (header == 0x01) {
            ++p; // the empty name: the end
            done = true;
            break;
        }
        if (k >= limit)
            break;
        if (!(header & 1)) {
            const quint32 i = header >> 1;
            if (i >= quint32(m_strings.size()))
                break;
            const StringEntry &e = m_strings[i];
            if (e.units < 0 || e.name.wide || (!Roomy && cost + e.units > maxBytes))
                break;
            cost += e.units;
            name = e.name;
        } else {
            const quint32 len = header >> 1;
            if (qsizetype(len) > end - p - 1 ||
                (!Roomy && (qsizetype(len) > m_limits.maxStringBytes ||
                            m_strings.size() >= m_limits.maxReferences || cost + len > maxBytes)))
                break;
            const char *text = reinterpret_cast<const char *>(p + 1);
            if (!amfIsAscii(text, len))
                break;
            cost += len;
            name = NameView{text, len, 0};
            inlineName = true;
        }
        if (names.mayHave(name.at, name.size)) {
            bool repeated = false;
            for (qsizetype j = 0; j < k && !repeated; ++j) {
                const AmfArenaMember *m = out + j;
                repeated = detail::amfNamesEqual(m->name, m->size, m->wide, name.at, name.size, false);
            }
            if (repeated)
                break;
        }
        const uchar *v = p + 1 + (inlineName ? name.size : 0);
        if (v >= end || (!Roomy && values >= maxValues))
            break;
        ValueWords words;
        const uchar *next;
        if constexpr (Roomy) {
            // The table has room: the name goes in at once, and comes out again if its value is of
            // a form this loop does not take.
            if (inlineName)
                putString(m_strings.appendUncheckedRoom(), name.at, name.size, name.wide, qsizetype(name.size));
            if (!commonValue<false, true, true, true>(v, end, &cost, 0, words, &next, nullptr)) {
                if (inlineName)
                    m_strings.truncate(m_strings.size() - 1);
                break;
            }
        } else {
            StringEntry entered;
            if (!commonValue<true>(v, end, &cost, inlineName ? 1 : 0, words, &next, &entered))
                break;
            if (inlineName)
                putString(m_strings.appendUninitialized(), name.at, name.size, name.wide, qsizetype(name.size));
            if (entered.name.at)
                m_strings.append(entered);
            ++values;
        }
        setMember(out[k], name.at, name.size, false, words.head, words.num, words.shared);
        ++k;
        spent = cost;
        p = next;
    }
    m_pos = p - base;
    m_budget.bytes = spent;
    m_budget.values = Roomy ? values + k : values;
    return 2 * k + (done ? 1 : 0);
}

// The members a fast loop read move to the member stack, and the general loop goes on from there.
bool Amf3Reader::continueMembers(const AmfArenaMember *out, qsizetype known, const Traits &entry,
                                 qsizetype traitsIndex, AmfNode *d, qsizetype start, int depth)
{
    std::memcpy(static_cast<void *>(m_members.room(known)), static_cast<const void *>(out),
                sizeof(AmfArenaMember) * size_t(known));
    m_members.setSize(start + known);
    if (!readMembers(entry, traitsIndex, d, start, depth, known))
        return false;
    finishMembers(d, start);
    return true;
}

// Records of the remembered shape one after another, each in a common form throughout (the
// shape's names, common values, the end): read whole, or not at all. Gives how many it read; the
// caller reads the next element through readItem() from the same state as if this loop had never
// looked at it. Counts and limits are checked once a record is read: each only grows, so a record
// within them at its end was within them all along, and one past them is left to the general
// readers, which say where.
Q_NEVER_INLINE qsizetype Amf3Reader::readRecords(AmfValue *items, qsizetype count, int level)
{
    static_assert(offsetof(AmfArenaMember, name) == offsetof(NameView, at) &&
                  offsetof(AmfArenaMember, size) == offsetof(NameView, size) &&
                  offsetof(AmfArenaMember, wide) == offsetof(NameView, wide) &&
                  offsetof(AmfArenaMember, value) == sizeof(NameView) && sizeof(NameView) == 16);
    const Traits &entry = m_traits[m_shapeTraits];
    const qsizetype n = m_shapeCount;
    // A record enters at most one string per member, of one-byte-header length (under 64). A
    // record of no members is left to the general readers.
    if (!entry.dynamic || entry.sealedCount || n == 0 || n > m_limits.maxItems || m_limits.maxStringBytes < 63)
        return 0;
    // As many records as the tables and the value count have room for: each takes 1 + n values,
    // an instance slot and at most n strings.
    const qsizetype maxReferences = m_limits.maxReferences;
    count = qMin(count, (m_limits.maxValues - m_budget.values) / (1 + n));
    count = qMin(count, maxReferences - m_objects.size());
    count = qMin(count, (maxReferences - 1 - m_strings.size()) / n);
    if (count <= 0)
        return 0;
    const ShapeName *const shape = m_shape;
    const ShapeName *const shapeEnd = m_shape + n;
    static_assert(sizeof(ShapeName) == sizeof(AmfArenaMember));
    const char *const shapeBytesEnd = reinterpret_cast<const char *>(shapeEnd);
    const ptrdiff_t memberBytes = ptrdiff_t(sizeof(AmfArenaMember)) * n;
    qsizetype nameUnits = entry.nameBytes;
    for (const ShapeName *s = shape; s != shapeEnd; ++s)
        nameUnits += s->units;
    // The object marker and the traits reference, as the two bytes that start each record.
    const quint16 start = quint16(Object | (((m_shapeTraits << 2) | 1) << 8));
    AmfArena *const arena = m_buffer;
    const uchar *const base = reinterpret_cast<const uchar *>(bytes());
    const uchar *const end = base + m_data.size();
    const uchar *p = base + m_pos;
    const uchar *const last = end - 1; // the caller saw a record start, two bytes, at p
    // A member in a common form takes at most 66 bytes (its name, a marker, a one-byte length and
    // 63 bytes of text), so a record starting at or before here needs no other look at the end,
    // its end marker included.
    constexpr qsizetype MemberBytes = 66;
    const qsizetype recordBytes = 2 + MemberBytes * n + 1;
    const uchar *const recordSafe = end - base >= recordBytes ? end - recordBytes : base;
    qsizetype spent = m_budget.bytes;
    const qsizetype maxBytes = m_limits.maxExpandedBytes;
    AmfNode proto;
    std::memset(static_cast<void *>(&proto), 0, sizeof proto);
    proto.name = entry.className.at;
    proto.nameSize = entry.className.size;
    proto.nameWide = entry.className.wide;
    proto.dynamic = true;
    proto.memberCount = quint32(n);
    // The node's words past its member pointer, the same for every record: held in vector
    // registers through the loop instead of copied from the stack for each record.
#if defined(__SSE2__) && QT_POINTER_SIZE == 8
    static_assert(sizeof(AmfNode) == 72 && offsetof(AmfNode, members) == 0);
    const char *const protoBytes = reinterpret_cast<const char *>(&proto);
    const __m128i proto0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(protoBytes + 8));
    const __m128i proto1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(protoBytes + 24));
    const __m128i proto2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(protoBytes + 40));
    const __m128i proto3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(protoBytes + 56));
    auto putNode = [&](AmfNode *d) {
        char *c = reinterpret_cast<char *>(d);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(c + 8), proto0);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(c + 24), proto1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(c + 40), proto2);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(c + 56), proto3);
    };
#else
    auto putNode = [&](AmfNode *d) {
        AmfArenaMember *const members = d->members;
        std::memcpy(static_cast<void *>(d), &proto, sizeof proto);
        d->members = members;
    };
#endif
    // The members and then the node, in one piece of the arena.
    const size_t room = sizeof(AmfArenaMember) * size_t(n) + sizeof(AmfNode);
    static_assert(sizeof(AmfArenaMember) % 8 == 0 && sizeof(AmfNode) % 8 == 0);
    constexpr quint64 Borrowed = quint64(AmfValue::Borrowed) << 8;
    constexpr quint64 WideView = quint64(AmfValue::Wide) << 8;
    // Records go in batches with room made first for each in the arena and both tables, so the
    // loop keeps its ends in registers instead of going through the tables for every entry.
    constexpr qsizetype Batch = 16;
    qsizetype k = 0;
    while (k < count) {
        const qsizetype batchEnd = k + qMin(count - k, Batch);
        arena->reserve(room * size_t(batchEnd - k));
        m_objects.reserveMore(batchEnd - k);
        // Most members enter no string: room for one record's worth, more when it runs out.
        m_strings.reserveMore(n);
        char *const free = arena->freeStart();
        char *at = free;
        // The table's first entries stay inline (at least 256), so an index of a one-byte
        // reference (under 64) stays within it wherever the table's end is.
        StringEntry *const table = &m_strings[0];
        StringEntry *sp = table + m_strings.size();
        StringEntry *const spEnd = table + m_strings.capacity() - n;
        Instance *const objects = &m_objects[0];
        Instance *op = objects + m_objects.size();
        AmfValue *item = items + k;
        AmfValue *const itemEnd = items + batchEnd;
        // The bytes the batch may still spend: a record's cost counts from zero, so the total
        // spent needs no register through the member loop.
        qsizetype left = maxBytes - spent;
        for (; item != itemEnd; ++item) {
            if (p > recordSafe || qFromLittleEndian<quint16>(p) != start || sp > spEnd)
                break;
            // The node goes right past the members. Its member pointer is stored now, so only the
            // node's address stays live through the member loop; a record that fails leaves it in
            // free room.
            auto *const d = reinterpret_cast<AmfNode *>(at + memberBytes);
            d->members = reinterpret_cast<AmfArenaMember *>(at);
            StringEntry *const entered = sp;
            qsizetype cost = nameUnits;
            const uchar *q = p + 2;
            // One index, from -memberBytes up to 0, walks the shape and the members together.
            ptrdiff_t i = -memberBytes;
            do {
                const auto *const s = reinterpret_cast<const ShapeName *>(shapeBytesEnd + i);
                char *const m = reinterpret_cast<char *>(d) + i;
                if (q[0] != s->header)
                    break;
                quint64 head, num = 0;
                const void *shared = nullptr;
                const uchar *const v = q + 1;
                const uchar marker = v[0];
                if (marker == String) {
                    const quint32 header = v[1];
                    if (header >= 0x80)
                        break;
                    if (!(header & 1)) {
                        const StringEntry &e = table[header >> 1];
                        if (&e >= sp)
                            break;
                        if (e.units < 0)
                            break;
                        cost += e.units;
                        q = v + 2;
                        if (e.name.size == 0) {
                            head = quint64(AmfValue::Type::String);
                        } else {
                            head = quint64(AmfValue::Type::String) | Borrowed | (e.name.wide ? WideView : 0) |
                                   (quint64(e.name.size) << 32);
                            num = quint64(quintptr(e.name.at));
                            shared = arena;
                        }
                    } else {
                        const quint32 len = header >> 1;
                        q = v + 2 + len;
                        if (len == 0) {
                            head = quint64(AmfValue::Type::String);
                        } else {
                            cost += len;
                            const char *text = reinterpret_cast<const char *>(v + 2);
                            const bool wide = !amfIsAscii(text, len);
                            putString(sp++, text, len, wide, wide ? -1 : qsizetype(len));
                            head = quint64(AmfValue::Type::String) | Borrowed | (wide ? WideView : 0) |
                                   (quint64(len) << 32);
                            num = quint64(quintptr(text));
                            shared = arena;
                        }
                    }
                } else if (marker == Integer) {
                    head = quint64(AmfValue::Type::Integer);
                    if (v[1] < 0x80) {
                        num = v[1];
                        q = v + 2;
                    } else if (v[2] < 0x80) {
                        // v[1] has its top bit set: taken off by the subtraction, one step with the add.
                        num = (quint64(v[1]) << 7) + v[2] - (0x80 << 7);
                        q = v + 3;
                    } else {
                        break;
                    }
                } else if (marker == Double) {
                    head = quint64(AmfValue::Type::Double);
                    num = qFromBigEndian<quint64>(v + 1);
                    q = v + 9;
                } else if (quint8(marker - False) <= 1) {
                    head = quint64(AmfValue::Type::Boolean);
                    num = quint8(marker - False); // True is False + 1
                    q = v + 1;
                } else if (marker == Null || marker == Undefined) {
                    head = quint64(marker == Null ? AmfValue::Type::Null : AmfValue::Type::Undefined);
                    q = v + 1;
                } else {
                    break;
                }
                std::memcpy(m, &s->name, sizeof(NameView));
                std::memcpy(m + 16, &head, 8);
                std::memcpy(m + 24, &num, 8);
                std::memcpy(m + 32, &shared, 8);
                i += ptrdiff_t(sizeof(AmfArenaMember));
            } while (i != 0);
            // q is before the end: a record starting at or before recordSafe has room for its end.
            if (i != 0 || *q != 0x01 || cost > left) {
                sp = entered; // the checked loop below takes this record from its start
                break;
            }
            putNode(d);
            at = reinterpret_cast<char *>(d) + sizeof(AmfNode);
            storeObject(*op++, static_cast<void *>(item), d, arena, AmfWeight{1 + n, cost, 1});
            left -= cost;
            p = q + 1;
        }
        spent = maxBytes - left;
        k = item - items;
        arena->claim(size_t(at - free));
        m_strings.truncate(sp - table);
        m_objects.truncate(op - objects);
        if (k == batchEnd)
            continue;
        if (sp > spEnd) {
            m_strings.reserveMore(n * Batch);
            continue;
        }
        // A record the batch loop did not take whole, near the end of the message or with a
        // value it leaves to the general readers: the same steps with every look at the end.
        if (end - p < 3 || qFromLittleEndian<quint16>(p) != start)
            break;
        arena->reserve(room);
        auto *const members = reinterpret_cast<AmfArenaMember *>(arena->freeStart());
        const qsizetype strings = m_strings.size();
        qsizetype cost = spent + nameUnits;
        const uchar *q = p + 2;
        AmfArenaMember *m = members;
        const ShapeName *s = shape;
        for (; s != shapeEnd; ++s, ++m) {
            if (q >= last || *q != s->header) // a name and at least a marker
                break;
            ValueWords words;
            const uchar *next;
            if (!commonValue<false, true, true>(q + 1, end, &cost, 0, words, &next, nullptr))
                break;
            char *to = reinterpret_cast<char *>(m);
            std::memcpy(to, &s->name, sizeof(NameView));
            std::memcpy(to + 16, &words.head, 8);
            std::memcpy(to + 24, &words.num, 8);
            std::memcpy(to + 32, &words.shared, 8);
            q = next;
        }
        if (s != shapeEnd || q >= end || *q != 0x01 || cost > maxBytes) {
            m_strings.truncate(strings);
            break;
        }
        auto *d = reinterpret_cast<AmfNode *>(members + n);
        d->members = members;
        putNode(d);
        arena->claim(room);
        storeObject(*m_objects.appendUninitialized(), static_cast<void *>(items + k), d, arena,
                    AmfWeight{1 + n, cost - spent, 1});
        spent = cost;
        p = q + 1;
        ++k;
    }
    if (k > 0)
        m_budget.reach = qMax(m_budget.reach, level);
    m_pos = p - base;
    m_budget.bytes = spent;
    m_budget.values += k * (1 + n);
    return k;
}

bool Amf3Reader::readItems(AmfNode *list, AmfValue *items, quint32 count, int depth)
{
    const RecordLevel records(m_recordDepth, count > 1 ? depth + 1 : -1);
    for (quint32 i = 0; i < count;) {
        if (m_shapeTraits >= 0 && m_shapeTraits < 32 && m_data.size() - m_pos >= 2 &&
            bytes()[m_pos] == char(Object) && quint8(bytes()[m_pos + 1]) == ((m_shapeTraits << 2) | 1) &&
            depth < m_limits.maxDepth) {
            i += quint32(readRecords(items + i, count - i, depth + 1));
            list->itemCount = i;
            if (i == count)
                break;
        }
        new (items + i) AmfValue(readItem(depth));
        if (hasError())
            return false;
        list->itemCount = ++i;
    }
    return true;
}

// The members of a lone object in readPlain(), up to where the general loop would find repeated
// names by an index, and from where it stops in the general loop.
Q_ALWAYS_INLINE bool Amf3Reader::readLoneMembers(qsizetype traitsIndex, AmfNode *d, int depth)
{
    AmfArena *const arena = m_buffer;
    const qsizetype limit = qMin(m_limits.maxItems, AmfComplex::IndexThreshold);
    arena->reserve(sizeof(AmfArenaMember) * size_t(limit));
    auto *out = reinterpret_cast<AmfArenaMember *>(arena->freeStart());
    // Each member enters at most two strings, each of one-byte-header length (under 64), and
    // adds a value and at most twice the message's bytes to the budget: with room for those
    // the loop skips the table, length, value and budget limits.
    const bool roomy = m_strings.size() + 2 * limit < m_limits.maxReferences && m_limits.maxStringBytes >= 63 &&
                       m_budget.values + limit <= m_limits.maxValues &&
                       m_budget.bytes + (2 * limit + 1) * m_data.size() <= m_limits.maxExpandedBytes;
    if (roomy)
        m_strings.reserveMore(2 * limit);
    const qsizetype plain = roomy ? readPlain<true>(limit, out) : readPlain<false>(limit, out);
    const qsizetype known = plain >> 1;
    if (plain & 1) {
        arena->claim(sizeof(AmfArenaMember) * size_t(known));
        d->members = known ? out : nullptr;
        d->memberCount = quint32(known);
        return true;
    }
    // Nested objects may add traits, so the general loop gets a copy of its own.
    const Traits entry = m_traits[traitsIndex];
    return continueMembers(out, known, entry, traitsIndex, d, m_members.size(), depth);
}

// readObject() for the traits of a plain dynamic object (0x0B and no class name) outside a list
// of records, by far the most common object: the same steps with nothing to look up.
Q_NEVER_INLINE AmfValue Amf3Reader::readLoneObject(int depth)
{
    ++m_pos; // the traits header
    const qsizetype slot = reserveObject();
    if (slot < 0)
        return {};
    const AmfBudget::Mark mark = m_budget.open(depth);
    ++m_pos; // the empty class name
    if (qsizetype(m_traits.size()) >= m_limits.maxReferences) {
        failWith([&] { return QStringLiteral("too many traits"); });
        return {};
    }
    m_traits.appendZeroed()->dynamic = true;
    const qsizetype traitsIndex = m_traits.size() - 1;
    AmfArena *arena = this->arena();
    AmfNode *d = arena->newNode();
    if (!readLoneMembers(traitsIndex, d, depth))
        return {};
    return finishObject(slot, d, arena, m_budget.close(mark));
}

AmfValue Amf3Reader::readObject(int depth)
{
    quint32 header = 0;
    if (!readU29Raw(&header))
        return {};
    AmfValue v;
    if (!(header & 1)) {
        if (!objectReference(header, depth, &v, "an object",
                             [](const AmfValue &r) { return r.type() == AmfValue::Type::Object; }))
            return {};
        return v;
    }
    const qsizetype slot = reserveObject();
    if (slot < 0)
        return {};
    const AmfBudget::Mark mark = m_budget.open(depth);
    qsizetype traitsIndex;
    if (!(header & 2)) {
        const quint32 index = header >> 2;
        if (index >= quint32(m_traits.size())) {
            failWith([&] { return QStringLiteral("traits reference %1 out of range").arg(index); });
            return {};
        }
        traitsIndex = index;
        if (!failOver(m_budget.spend(m_traits[index].nameBytes, m_limits)))
            return {};
    } else if (header & 4) {
        QString name;
        readStringValue(&name);
        failWith([&] { return QStringLiteral("externalizable class \"%1\" cannot be decoded").arg(name); });
        return {};
    } else if (header == 0x0B && m_pos < m_data.size() && bytes()[m_pos] == 0x01) {
        // The traits of a plain dynamic object, by far the most common: no class name, no sealed
        // member, nothing for the name reader and the sealed checks below to find.
        ++m_pos;
        if (qsizetype(m_traits.size()) >= m_limits.maxReferences) {
            failWith([&] { return QStringLiteral("too many traits"); });
            return {};
        }
        Traits t;
        t.className = NameView{nullptr, 0, 0};
        t.sealed = nullptr;
        t.sealedCount = 0;
        t.dynamic = true;
        m_traits.append(t);
        traitsIndex = m_traits.size() - 1;
    } else {
        Traits t;
        t.dynamic = header & 8;
        const quint32 sealed = header >> 4;
        if (!readName(&t.className))
            return {};
        // Each sealed name takes a byte and each of their values another.
        if (qsizetype(sealed) * 2 > remaining() || qsizetype(sealed) > m_limits.maxItems) {
            failWith([&] { return QStringLiteral("%1 sealed members with %2 bytes left").arg(sealed).arg(remaining()); });
            return {};
        }
        NameView *names = sealed ? arena()->allocateArray<NameView>(sealed) : nullptr;
        for (quint32 i = 0; i < sealed; ++i) {
            if (!readName(&names[i]))
                return {};
            t.nameBytes += unitsOf(names[i].at, names[i].size, names[i].wide);
        }
        t.sealed = names;
        t.sealedCount = sealed;
        t.nameBytes += unitsOf(t.className.at, t.className.size, t.className.wide);
        if (qsizetype(m_traits.size()) >= m_limits.maxReferences) {
            failWith([&] { return QStringLiteral("too many traits"); });
            return {};
        }
        m_traits.append(t);
        traitsIndex = m_traits.size() - 1;
    }
    // Nested objects may add traits while this one is read, so the table may move: what the
    // loops below need is taken out first.
    const Traits entry = m_traits[traitsIndex];
    if (qsizetype(entry.sealedCount) > remaining()) {
        failWith([&] { return QStringLiteral("%1 sealed members with %2 bytes left").arg(entry.sealedCount).arg(remaining()); });
        return {};
    }
    AmfArena *arena = this->arena();
    AmfNode *d = arena->newNode();
    d->name = entry.className.at;
    d->nameSize = entry.className.size;
    d->nameWide = entry.className.wide;
    d->dynamic = entry.dynamic;
    const qsizetype start = m_members.size();
    // A record of the remembered shape: its names and common values, and when that is the whole
    // of it, its end, without the general member loop.
    qsizetype known = 0;
    const bool shaped = entry.sealedCount == 0 && entry.dynamic && m_shapeTraits == traitsIndex;
    if (shaped) {
        // Straight into the arena's free end, which nothing else takes meanwhile: the whole shape
        // stays there as the instance's members.
        static_assert(ShapeNames <= AmfComplex::IndexThreshold, "a shape's members need no index");
        const qsizetype limit = qMin(m_shapeCount, m_limits.maxItems);
        arena->reserve(sizeof(AmfArenaMember) * size_t(limit));
        auto *out = reinterpret_cast<AmfArenaMember *>(arena->freeStart());
        known = readShape(limit, out);
        if (known == m_shapeCount && m_pos < m_data.size() && bytes()[m_pos] == 0x01) {
            ++m_pos;
            arena->claim(sizeof(AmfArenaMember) * size_t(known));
            d->members = out;
            d->memberCount = quint32(known);
        } else if (!continueMembers(out, known, entry, traitsIndex, d, start, depth)) {
            return {};
        }
    } else if (entry.sealedCount == 0 && entry.dynamic && depth != m_recordDepth) {
        if (!readLoneMembers(traitsIndex, d, depth))
            return {};
    } else {
        if (!readMembers(entry, traitsIndex, d, start, depth, 0))
            return {};
        finishMembers(d, start);
    }
    return finishObject(slot, d, arena, m_budget.close(mark));
}

AmfValue Amf3Reader::readArray(int depth)
{
    quint32 header = 0;
    if (!readU29Raw(&header))
        return {};
    AmfValue v;
    if (!(header & 1)) {
        if (!objectReference(header, depth, &v, "an array", [](const AmfValue &r) { return r.isArray(); }))
            return {};
        return v;
    }
    const qsizetype slot = reserveObject();
    if (slot < 0)
        return {};
    const AmfBudget::Mark mark = m_budget.open(depth);
    const quint32 count = header >> 1;
    AmfArena *arena = this->arena();
    AmfNode *d = arena->newNode();
    const qsizetype start = m_members.size();
    AmfNameFilter names;
    AmfNameIndex index;
    for (;;) {
        NameView name;
        if (!readName(&name))
            return {};
        if (name.size == 0)
            break;
        if (m_members.size() - start >= m_limits.maxItems) {
            failWith([&] { return QStringLiteral("more than %1 members").arg(m_limits.maxItems); });
            return {};
        }
        const qsizetype at = memberSlot(start, names, index, name.at, name.size, name.wide);
        if (!readMemberValue(at, depth))
            return {};
    }
    finishMembers(d, start);
    if (qsizetype(count) > remaining() || qsizetype(count) > m_limits.maxItems) {
        failWith([&] { return QStringLiteral("%1 elements with %2 bytes left").arg(count).arg(remaining()); });
        return {};
    }
    AmfValue *items = count ? arena->allocateArray<AmfValue>(count) : nullptr;
    d->items = items;
    if (!readItems(d, items, count, depth))
        return {};
    v = arena->instance(d->memberCount ? AmfValue::Type::EcmaArray : AmfValue::Type::StrictArray, d);
    completeObject(slot, v, m_budget.close(mark));
    return v;
}

AmfValue Amf3Reader::readVector(quint8 marker, int depth)
{
    const AmfValue::Type type = marker == VectorInt      ? AmfValue::Type::VectorInt
                                : marker == VectorUInt   ? AmfValue::Type::VectorUInt
                                : marker == VectorDouble ? AmfValue::Type::VectorDouble
                                                         : AmfValue::Type::VectorObject;
    quint32 header = 0;
    if (!readU29Raw(&header))
        return {};
    AmfValue v;
    if (!(header & 1)) {
        if (!typedReference(header, depth, type, &v))
            return {};
        return v;
    }
    const qsizetype slot = reserveObject();
    if (slot < 0)
        return {};
    const AmfBudget::Mark mark = m_budget.open(depth);
    const quint32 count = header >> 1;
    if (remaining() < 1) {
        failWith([&] { return QStringLiteral("truncated vector"); });
        return {};
    }
    const bool fixed = bytes()[m_pos++] != 0;
    const qsizetype width = type == AmfValue::Type::VectorDouble   ? 8
                            : type == AmfValue::Type::VectorObject ? 1
                                                                   : 4;
    if (qsizetype(count) > remaining() / width || qsizetype(count) > m_limits.maxItems) {
        failWith([&] { return QStringLiteral("vector of %1 elements with %2 bytes left").arg(count).arg(remaining()); });
        return {};
    }
    // Numbers are data, like a byte array's; objects count as values.
    if (type != AmfValue::Type::VectorObject && !failOver(m_budget.spend(width * qsizetype(count), m_limits)))
        return {};
    AmfArena *arena = this->arena();
    AmfNode *d = arena->newNode();
    v = arena->instance(type, d);
    d->fixed = fixed;
    const char *p = bytes() + m_pos;
    if (type == AmfValue::Type::VectorInt || type == AmfValue::Type::VectorUInt) {
        quint32 *out = count ? arena->allocateArray<quint32>(count) : nullptr;
        for (quint32 i = 0; i < count; ++i)
            out[i] = qFromBigEndian<quint32>(p + 4 * i);
        d->data = out;
        d->dataCount = count;
        m_pos += 4 * qsizetype(count);
    } else if (type == AmfValue::Type::VectorDouble) {
        double *out = count ? arena->allocateArray<double>(count) : nullptr;
        for (quint32 i = 0; i < count; ++i) {
            const quint64 bits = qFromBigEndian<quint64>(p + 8 * i);
            std::memcpy(&out[i], &bits, sizeof bits);
        }
        d->data = out;
        d->dataCount = count;
        m_pos += 8 * qsizetype(count);
    } else {
        NameView name;
        if (!readName(&name))
            return {};
        d->name = name.at;
        d->nameSize = name.size;
        d->nameWide = name.wide;
        if (qsizetype(count) > remaining()) {
            failWith([&] { return QStringLiteral("vector of %1 elements with %2 bytes left").arg(count).arg(remaining()); });
            return {};
        }
        AmfValue *items = count ? arena->allocateArray<AmfValue>(count) : nullptr;
        d->items = items;
        if (!readItems(d, items, count, depth))
            return {};
    }
    completeObject(slot, v, m_budget.close(mark));
    return v;
}

AmfValue Amf3Reader::readDictionary(int depth)
{
    quint32 header = 0;
    if (!readU29Raw(&header))
        return {};
    AmfValue v;
    if (!(header & 1)) {
        if (!objectReference(header, depth, &v, "a Dictionary",
                             [](const AmfValue &r) { return r.isDictionary(); }))
            return {};
        return v;
    }
    const qsizetype slot = reserveObject();
    if (slot < 0)
        return {};
    const AmfBudget::Mark mark = m_budget.open(depth);
    const quint32 count = header >> 1;
    if (remaining() < 1) {
        failWith([&] { return QStringLiteral("truncated dictionary"); });
        return {};
    }
    const bool weak = bytes()[m_pos++] != 0;
    if (qsizetype(count) > remaining() / 2 || qsizetype(count) > m_limits.maxItems) {
        failWith([&] { return QStringLiteral("dictionary of %1 entries with %2 bytes left").arg(count).arg(remaining()); });
        return {};
    }
    AmfArena *arena = this->arena();
    AmfNode *d = arena->newNode();
    v = arena->instance(AmfValue::Type::Dictionary, d);
    d->weakKeys = weak;
    AmfValue *items = count ? arena->allocateArray<AmfValue>(2 * size_t(count)) : nullptr;
    d->items = items;
    for (quint32 i = 0; i < count; ++i) {
        new (items + 2 * i) AmfValue(readValue(depth));
        if (hasError())
            return {};
        new (items + 2 * i + 1) AmfValue(readValue(depth));
        if (hasError())
            return {};
        d->itemCount = i + 1;
    }
    completeObject(slot, v, m_budget.close(mark));
    return v;
}

} // namespace rtmp
