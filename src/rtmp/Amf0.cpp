#include "rtmp/Amf0.h"
#include "rtmp/Amf3.h"
#include "rtmp/AmfPrivate.h"

#include <QtEndian>

#include <cstring>

namespace rtmp {

namespace {
enum Marker : quint8
{
    Number = 0x00,
    Boolean = 0x01,
    String = 0x02,
    Object = 0x03,
    MovieClip = 0x04,
    Null = 0x05,
    Undefined = 0x06,
    Reference = 0x07,
    EcmaArray = 0x08,
    ObjectEnd = 0x09,
    StrictArray = 0x0A,
    Date = 0x0B,
    LongString = 0x0C,
    Unsupported = 0x0D,
    RecordSet = 0x0E,
    XmlDocument = 0x0F,
    TypedObject = 0x10,
    AvmPlus = 0x11,
};
constexpr int MaxReference = 0xFFFF;

bool amf3Only(AmfValue::Type t)
{
    using T = AmfValue::Type;
    return t == T::Xml || t == T::ByteArray || t == T::VectorInt || t == T::VectorUInt ||
           t == T::VectorDouble || t == T::VectorObject || t == T::Dictionary;
}
} // namespace

// ---- writer ----

QByteArray Amf0Writer::takeData()
{
    QByteArray out = std::move(m_out);
    m_out.clear();
    return out;
}

void Amf0Writer::resetReferences()
{
    m_objects.clear();
    m_written.clear();
    m_objectCount = 0;
}

QByteArray Amf0Writer::encode(const AmfValue &value)
{
    Amf0Writer w;
    w.m_keep = false; // the caller's value keeps every instance alive while it is written
    AmfScratch scratch(w.m_out);
    w.write(value);
    return scratch.take();
}

QByteArray Amf0Writer::encodeAll(const QList<AmfValue> &values, bool amf3Switch)
{
    return encodeValues(values, amf3Switch, false);
}

QByteArray Amf0Writer::encodeValues(const QList<AmfValue> &values, bool amf3Switch, bool formatByte)
{
    Amf0Writer w;
    w.m_keep = false;
    AmfScratch scratch(w.m_out);
    w.setAmf3Switch(amf3Switch);
    if (formatByte)
        w.writeU8(0);
    for (const AmfValue &v : values)
        w.write(v);
    return scratch.take();
}

void Amf0Writer::writeU8(quint8 value)
{
    amfAppendByte(m_out, char(value));
}

void Amf0Writer::writeU16(quint16 value)
{
    char buf[2];
    qToBigEndian(value, buf);
    amfAppendBytes(m_out, buf, 2);
}

void Amf0Writer::writeU32(quint32 value)
{
    char buf[4];
    qToBigEndian(value, buf);
    amfAppendBytes(m_out, buf, 4);
}

void Amf0Writer::writeDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char buf[8];
    qToBigEndian(bits, buf);
    amfAppendBytes(m_out, buf, 8);
}

void Amf0Writer::writeRaw(const QByteArray &bytes)
{
    m_out.append(bytes);
}

void Amf0Writer::writeUtf8Short(const QByteArray &utf8)
{
    if (utf8.size() > 0xFFFF) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("AMF0: name of %1 bytes is too long").arg(utf8.size());
        writeU16(0);
        return;
    }
    writeU16(quint16(utf8.size()));
    m_out.append(utf8);
}

void Amf0Writer::writeShortString(const QString &value)
{
    if (value.size() <= 0xFFFF) {
        const qsizetype at = m_out.size();
        writeU16(quint16(value.size()));
        if (amfAppendAscii(m_out, value))
            return;
        m_out.truncate(at);
    }
    writeUtf8Short(value.toUtf8());
}

void Amf0Writer::writeText(const QString &text)
{
    if (text.size() <= 0xFFFF) {
        const qsizetype at = m_out.size();
        amfAppendByte(m_out, char(String));
        writeU16(quint16(text.size()));
        if (amfAppendAscii(m_out, text))
            return;
        m_out.truncate(at);
    }
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= 0xFFFF) {
        amfAppendByte(m_out, char(String));
        writeU16(quint16(utf8.size()));
    } else {
        if (quint64(utf8.size()) > 0xFFFFFFFFu && m_error.isEmpty())
            m_error = QStringLiteral("AMF0: string too long");
        amfAppendByte(m_out, char(LongString));
        writeU32(quint32(utf8.size()));
    }
    m_out.append(utf8);
}

void Amf0Writer::writeName(const AmfValue &owner, qsizetype member)
{
    const AmfMemberSpan m(owner);
    if (m.isArena()) {
        const AmfArenaMember &a = m.arenaMember(member);
        if (!a.wide && a.size <= 0xFFFF) {
            writeU16(quint16(a.size));
            amfAppendBytes(m_out, a.name, a.size);
        } else {
            writeShortString(m.name(member));
        }
        return;
    }
    writeShortString(m.ownedName(member));
}

// Every member, or those listed in only, then the end marker.
void Amf0Writer::writeMembers(const AmfValue &value, const QList<qsizetype> *only)
{
    const AmfMemberSpan m(value);
    const qsizetype n = only ? only->size() : m.size();
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype i = only ? only->at(k) : k;
        if (m.nameIsEmpty(i)) {
            // The empty name is the end marker: such a member cannot be sent.
            if (m_error.isEmpty())
                m_error = QStringLiteral("AMF0: a member with an empty name cannot be written");
            continue;
        }
        writeName(value, i);
        writeValue(m.value(i));
    }
    writeU16(0);
    amfAppendByte(m_out, char(ObjectEnd));
}

void Amf0Writer::write(const AmfValue &value)
{
    if (m_out.capacity() == 0)
        m_out.reserve(256); // a command or status body in one allocation
    writeValue(value);
}

void Amf0Writer::writeAsAmf3(const AmfValue &value)
{
    amfAppendByte(m_out, char(AvmPlus));
    // Fresh AMF3 tables, but the AMF3 bytes go straight on at the end of this buffer.
    Amf3Writer w;
    w.m_keep = m_keep;
    w.m_out.swap(m_out);
    w.writeValue(value);
    w.m_out.swap(m_out);
    if (w.hasError() && m_error.isEmpty())
        m_error = w.errorString();
}

void Amf0Writer::writeValue(const AmfValue &value)
{
    using T = AmfValue::Type;
    const T t = value.type();
    if (amf3Only(t) || (m_amf3 && (value.isComplex() || t == T::Date || t == T::XmlDocument))) {
        writeAsAmf3(value);
        return;
    }
    switch (t) {
    case T::Undefined:
        amfAppendByte(m_out, char(Undefined));
        return;
    case T::Null:
        amfAppendByte(m_out, char(Null));
        return;
    case T::Unsupported:
        amfAppendByte(m_out, char(Unsupported));
        return;
    case T::Boolean:
        amfAppendByte(m_out, char(Boolean));
        amfAppendByte(m_out, char(value.toBool() ? 1 : 0));
        return;
    case T::Integer:
    case T::Double:
        amfAppendByte(m_out, char(Number));
        writeDouble(value.toDouble());
        return;
    case T::String:
        if (value.isAsciiView()) {
            // ASCII: the bytes are the UTF-8 that writeText would make of the text.
            const QLatin1StringView v = value.view();
            if (v.size() <= 0xFFFF) {
                amfAppendByte(m_out, char(String));
                writeU16(quint16(v.size()));
            } else {
                amfAppendByte(m_out, char(LongString));
                writeU32(quint32(v.size()));
            }
            amfAppendBytes(m_out, v.data(), v.size());
            return;
        }
        if (const QString *text = value.text())
            writeText(*text); // without a copy of the text's reference
        else
            writeText(value.toString());
        return;
    case T::Date:
        amfAppendByte(m_out, char(Date));
        writeDouble(value.dateMs());
        writeU16(quint16(value.timeZone()));
        return;
    case T::XmlDocument: {
        const QByteArray utf8 = value.isAsciiView() ? QByteArray(value.m_num.view, value.m_viewSize)
                                                    : value.toString().toUtf8();
        amfAppendByte(m_out, char(XmlDocument));
        writeU32(quint32(utf8.size()));
        m_out.append(utf8);
        return;
    }
    case T::Object:
    case T::EcmaArray:
    case T::StrictArray: {
        const void *id = value.identity();
        const int known = m_objects.value(id);
        if (known > MaxReference) {
            // Written in full again it would repeat everything below it, and a chain of such
            // repeats grows with the square of its length.
            if (m_error.isEmpty())
                m_error = QStringLiteral("AMF0: object #%1 repeats past the %2 that a reference can reach")
                              .arg(known)
                              .arg(MaxReference + 1);
            amfAppendByte(m_out, char(Undefined));
            return;
        }
        if (known >= 0) {
            amfAppendByte(m_out, char(Reference));
            writeU16(quint16(known));
            return;
        }
        m_objects.insert(id, m_objectCount);
        if (m_keep)
            m_written.append(value);
        ++m_objectCount;
        if (t == T::Object) {
            const AmfNode *node = value.node();
            if (node ? node->nameSize == 0 : value.className().isEmpty()) {
                amfAppendByte(m_out, char(Object));
            } else {
                amfAppendByte(m_out, char(TypedObject));
                if (node && !node->nameWide && node->nameSize <= 0xFFFF) {
                    writeU16(quint16(node->nameSize));
                    amfAppendBytes(m_out, node->name, node->nameSize);
                } else {
                    writeShortString(value.className());
                }
            }
            writeMembers(value);
        } else if (t == T::EcmaArray) {
            // The dense part goes first under its index names, as a player sends a mixed array.
            // A key that names a dense index is shadowed by that element, as in the player.
            const AmfValue *dense = value.itemData();
            const qsizetype denseCount = value.itemCount();
            const AmfMemberSpan m(value);
            QList<qsizetype> named;
            named.reserve(m.size());
            for (qsizetype k = 0; k < m.size(); ++k) {
                if (m.nameIsEmpty(k))
                    continue;
                if (denseCount > 0) {
                    const QString name = m.name(k);
                    bool isIndex = false;
                    const qsizetype i = name.toLongLong(&isIndex);
                    if (isIndex && i >= 0 && i < denseCount && QString::number(i) == name)
                        continue;
                }
                named.append(k);
            }
            amfAppendByte(m_out, char(EcmaArray));
            writeU32(quint32(denseCount + named.size()));
            for (qsizetype i = 0; i < denseCount; ++i) {
                writeShortString(QString::number(i));
                writeValue(dense[i]);
            }
            writeMembers(value, &named);
        } else {
            const AmfValue *items = value.itemData();
            const qsizetype count = value.itemCount();
            amfAppendByte(m_out, char(StrictArray));
            writeU32(quint32(count));
            for (qsizetype i = 0; i < count; ++i)
                writeValue(items[i]);
        }
        return;
    }
    default:
        writeAsAmf3(value);
        return;
    }
}

// ---- reader ----

void Amf0Reader::resetReferences()
{
    m_objects.clear();
}

bool Amf0Reader::readU8(quint8 *value)
{
    if (hasError())
        return false;
    if (remaining() < 1)
        return failWith([&] { return QStringLiteral("truncated: byte expected"); });
    *value = quint8(bytes()[m_pos++]);
    return true;
}

bool Amf0Reader::readU16(quint16 *value)
{
    if (hasError())
        return false;
    if (remaining() < 2)
        return failWith([&] { return QStringLiteral("truncated: 16-bit value expected"); });
    *value = qFromBigEndian<quint16>(bytes() + m_pos);
    m_pos += 2;
    return true;
}

bool Amf0Reader::readU32(quint32 *value)
{
    if (hasError())
        return false;
    if (remaining() < 4)
        return failWith([&] { return QStringLiteral("truncated: 32-bit value expected"); });
    *value = qFromBigEndian<quint32>(bytes() + m_pos);
    m_pos += 4;
    return true;
}

bool Amf0Reader::readDouble(double *value)
{
    if (hasError())
        return false;
    if (remaining() < 8)
        return failWith([&] { return QStringLiteral("truncated: number expected"); });
    *value = amfReadDouble(bytes() + m_pos);
    m_pos += 8;
    return true;
}

Q_ALWAYS_INLINE bool Amf0Reader::readUtf8(qsizetype size, QString *out)
{
    if (size > remaining())
        return failWith([&] { return QStringLiteral("string of %1 bytes with %2 left").arg(size).arg(remaining()); });
    if (size > m_limits.maxStringBytes)
        return failWith([&] { return QStringLiteral("string of %1 bytes over the limit").arg(size); });
    if (!failOver(m_budget.spend(size, m_limits)))
        return false;
    *out = amfDecodeString(bytes() + m_pos, size);
    m_pos += size;
    return true;
}

// A view of the next size bytes, checked and counted as a string's.
Q_ALWAYS_INLINE bool Amf0Reader::readView(qsizetype size, const char **at)
{
    if (size > remaining())
        return failWith([&] { return QStringLiteral("string of %1 bytes with %2 left").arg(size).arg(remaining()); });
    if (size > m_limits.maxStringBytes)
        return failWith([&] { return QStringLiteral("string of %1 bytes over the limit").arg(size); });
    if (!failOver(m_budget.spend(size, m_limits)))
        return false;
    *at = bytes() + m_pos;
    m_pos += size;
    return true;
}

bool Amf0Reader::readShortString(QString *value)
{
    beginSingle(); // counted in the budget, which readAll() then no longer finds fresh
    quint16 len;
    return readU16(&len) && readUtf8(len, value);
}

bool Amf0Reader::readRaw(qsizetype size, QByteArray *value)
{
    if (hasError())
        return false;
    if (size < 0 || size > remaining())
        return failWith([&] { return QStringLiteral("%1 bytes expected with %2 left").arg(size).arg(remaining()); });
    *value = m_data.mid(m_pos, size);
    m_pos += size;
    return true;
}

// Numbers, short strings, Booleans and null without the call into the general decoder, which
// takes them (and everything else) when a check below does not pass.
Q_ALWAYS_INLINE AmfValue Amf0Reader::readNext(int depth)
{
    const char *const data = bytes();
    const qsizetype left = m_data.size() - m_pos;
    if (left >= 2 && m_budget.values < m_limits.maxValues) {
        const char *p = data + m_pos;
        switch (quint8(p[0])) {
        case Number:
            if (left >= 9) {
                ++m_budget.values;
                const double d = amfReadDouble(p + 1);
                m_pos += 9;
                return AmfValue(d);
            }
            break;
        case String:
            if (left >= 3) {
                const qsizetype len = qFromBigEndian<quint16>(p + 1);
                if (len > 0 && len <= left - 3 && len <= m_limits.maxStringBytes &&
                    m_budget.bytes + len <= m_limits.maxExpandedBytes) {
                    ++m_budget.values;
                    m_budget.bytes += len;
                    m_pos += 3 + len;
                    return arena()->view(AmfValue::Type::String, p + 3, quint32(len), !amfIsAscii(p + 3, len));
                }
            }
            break;
        case Boolean:
            ++m_budget.values;
            m_pos += 2;
            return AmfValue(p[1] != 0);
        case Null:
            ++m_budget.values;
            ++m_pos;
            return AmfValue(nullptr);
        default:
            break;
        }
    }
    return readValue(depth);
}

// Reads the next value straight into its place: fill(bits) copies it there.
template <typename Fill> Q_ALWAYS_INLINE bool Amf0Reader::readInPlace(int depth, Fill &&fill)
{
    alignas(AmfValue) unsigned char bits[sizeof(AmfValue)];
    new (bits) AmfValue(readNext(depth));
    if (hasError())
        return false;
    fill(static_cast<const void *>(bits));
    return true;
}

namespace {
// A member name's bytes folded for the duplicate filter, and whether they are plain ASCII, from
// the same loads. Equal plain names fold alike (equal texts that are not plain ASCII may come
// from different bytes, and are left to the general loop).
struct NameScan
{
    quint64 fold;
    bool wide;
};

Q_ALWAYS_INLINE NameScan scanName(const char *p, qsizetype n)
{
    quint64 w0, w1, any;
    if (Q_LIKELY(n >= 8)) {
        std::memcpy(&w0, p, 8);
        std::memcpy(&w1, p + n - 8, 8);
        any = w0 | w1;
        if (Q_UNLIKELY(n > 16)) {
            for (qsizetype i = 8; i < n - 8; i += 8) {
                quint64 w;
                std::memcpy(&w, p + i, 8);
                any |= w;
            }
        }
    } else if (n >= 4) {
        quint32 a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        w0 = a;
        w1 = b;
        any = w0 | w1;
    } else {
        w0 = quint64(quint8(p[0])) | (quint64(quint8(p[n / 2])) << 8) | (quint64(quint8(p[n - 1])) << 16);
        w1 = 0;
        any = w0;
    }
    const bool wide = any & 0x8080808080808080ull;
    const quint64 fold = (w0 ^ (w1 << 5) ^ quint64(n)) * 0x9E3779B97F4A7C15ull;
    return {fold, wide};
}

constexpr bool isInstance(quint8 marker)
{
    return marker == Object || marker == TypedObject || marker == EcmaArray || marker == StrictArray;
}

// Whether readValue may allocate in the arena for a value with this marker.
constexpr bool allocates(quint8 marker)
{
    return marker == Object || marker == TypedObject || marker == EcmaArray || marker == StrictArray ||
           marker == AvmPlus;
}
} // namespace

// A run of the loops below where the limits cannot be reached, which then need not check them:
// every value and every byte of text or name takes at least a byte of what is left, and a short
// string is within the string limit. Only a reference (here or behind the AMF3 switch) can count
// more, and the reader then looks again (m_roomy).
Q_ALWAYS_INLINE bool Amf0Reader::roomy(const Cursor &c, qsizetype size) const
{
    const qsizetype left = size - c.pos;
    return c.values + left < m_limits.maxValues && c.spent + left <= m_limits.maxExpandedBytes &&
           m_limits.maxStringBytes >= 0xFFFF;
}

// Members read in a run of readMembers: their names, and the values that takeScalar takes, until
// one that needs more (Call: readValue reads the value of member `pending`; Nest: the same for a
// value that may allocate in the arena, where the run's members lie), the end marker (End), or
// anything else, which the general loop decides from that member on (General). Stack: the members are on the member stack, where
// nested instances add theirs above them.
struct Amf0Reader::MemberRun
{
    quint64 filter[4]; // one bit per name by its fold: a name whose bit is clear is certainly new
    const char *data;
    qsizetype size;
    AmfArena *arena;
    AmfArenaMember *members; // room for `stop`
    // Members laid for good before a value that allocated, when this run's follow them: searched
    // for a repeated name too, and first in the order of `pending`.
    AmfArenaMember *earlier;
    qsizetype earlierCount;
    qsizetype limit; // members before the general loop takes over with its index
    qsizetype stop;  // members this run has room for, at most limit - earlierCount
    Cursor c;
    qsizetype count;
    qsizetype pending; // among the earlier members and then this run's
};

// A decoded value's kind, flags and view size in one store rather than four; the caller sets the
// rest.
Q_ALWAYS_INLINE void Amf0Reader::setHead(AmfValue *to, AmfValue::Type type, quint8 flags, quint32 viewSize)
{
    static_assert(offsetof(AmfValue, m_flags) == 1 && offsetof(AmfValue, m_timeZone) == 2 &&
                  offsetof(AmfValue, m_viewSize) == 4);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const quint64 head = quint64(type) | (quint64(flags) << 8) | (quint64(viewSize) << 32);
#else
    const quint64 head = (quint64(type) << 56) | (quint64(flags) << 48) | quint64(viewSize);
#endif
    std::memcpy(static_cast<void *>(to), &head, sizeof head);
}

// A number, a non-empty short string, a Boolean or null at p (before end) as a member's value,
// with what readValue checks and counts but the count of values, which the member loop keeps.
// False, with nothing changed, for anything else, which readValue then takes with its own checks
// and errors. Checked: the limits may be reached.
template <bool Checked>
Q_ALWAYS_INLINE bool Amf0Reader::takeScalar(const char *&p, const char *end, qsizetype &spent, AmfArena *arena,
                                            AmfValue *to)
{
    const char *const v = p;
    const qsizetype left = end - v;
    const quint8 marker = quint8(v[0]);
    if (marker == String) {
        if (Q_UNLIKELY(left < 3))
            return false;
        const qsizetype n = qFromBigEndian<quint16>(v + 1);
        if (Q_UNLIKELY(n == 0 || n > left - 3))
            return false;
        if (Checked && Q_UNLIKELY(n > m_limits.maxStringBytes || spent + n > m_limits.maxExpandedBytes))
            return false;
        spent += n;
        p = v + 3 + n;
        setHead(to, AmfValue::Type::String, quint8(AmfValue::Borrowed | (amfIsAscii(v + 3, n) ? 0 : AmfValue::Wide)),
                quint32(n));
        to->m_num.view = v + 3;
        to->m_shared = arena;
        return true;
    }
    if (marker == Number) {
        if (Q_UNLIKELY(left < 9))
            return false;
        p = v + 9;
        new (to) AmfValue(amfReadDouble(v + 1));
        return true;
    }
    if (marker == Boolean) {
        if (Q_UNLIKELY(left < 2))
            return false;
        p = v + 2;
        new (to) AmfValue(v[1] != 0);
        return true;
    }
    if (marker == Null) {
        p = v + 1;
        new (to) AmfValue(nullptr);
        return true;
    }
    return false;
}

template <bool Checked, bool Stack> Q_ALWAYS_INLINE Amf0Reader::Step Amf0Reader::memberRun(MemberRun &r)
{
    // Pointers rather than indexes, and the values counted at the end when the limits are out of
    // reach: fewer live registers in the loop.
    const char *const data = r.data;
    const char *const end = data + r.size;
    AmfArenaMember *const members = r.members;
    AmfArenaMember *const first = members + r.count;
    AmfArenaMember *const stop = members + r.stop;
    AmfArena *const arena = r.arena;
    const char *p = data + r.c.pos;
    qsizetype values = r.c.values;
    qsizetype spent = r.c.spent;
    qsizetype repeats = 0; // members of a name seen before, which add a value but no member
    AmfArenaMember *next = first;
    Step step = Step::General;
    for (;;) {
        if (Q_UNLIKELY(next >= stop || end - p < 3)) {
            if (Stack && next >= stop && next - members < r.limit)
                step = Step::Grow;
            break;
        }
        const qsizetype len = qFromBigEndian<quint16>(p);
        if (Q_UNLIKELY(len == 0)) {
            if (quint8(p[2]) == ObjectEnd) {
                p += 3;
                step = Step::End;
            }
            break;
        }
        // The name and the value's marker are there, within the limits.
        if (Q_UNLIKELY(len > end - p - 3))
            break;
        if (Checked && Q_UNLIKELY(len > m_limits.maxStringBytes || spent + len > m_limits.maxExpandedBytes))
            break;
        const char *name = p + 2;
        const NameScan scan = scanName(name, len);
        if (Q_UNLIKELY(scan.wide))
            break; // the general loop compares such names by their text

        // The slot: a new member's, or for a repeated name the earlier one, whose value the new
        // one replaces. Nothing else adds to this instance's members while the value is read: a
        // reference to it would be cyclic.
        AmfArenaMember *m = next;
        const quint64 bit = quint64(1) << ((scan.fold >> 56) & 63);
        quint64 &filter = r.filter[scan.fold >> 62];
        if (Q_UNLIKELY(filter & bit)) {
            for (AmfArenaMember *k = members; k < next; ++k) {
                // Plain names all: equal byte for byte.
                if (k->size == quint32(len) && std::memcmp(k->name, name, size_t(len)) == 0) {
                    m = k;
                    ++repeats;
                    break;
                }
            }
            for (qsizetype k = 0; !Stack && m == next && k < r.earlierCount; ++k) {
                const AmfArenaMember *e = r.earlier + k;
                if (e->size == quint32(len) && std::memcmp(e->name, name, size_t(len)) == 0) {
                    m = r.earlier + k;
                    ++repeats;
                }
            }
        }
        filter |= bit;
        if (Q_LIKELY(m == next)) {
            m->name = name;
            // The size and a clear wide flag in one store.
            static_assert(offsetof(AmfArenaMember, wide) == offsetof(AmfArenaMember, size) + 4);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            const quint64 sizeWide = quint64(len);
#else
            const quint64 sizeWide = quint64(len) << 32;
#endif
            std::memcpy(reinterpret_cast<char *>(m) + offsetof(AmfArenaMember, size), &sizeWide, sizeof sizeWide);
            ++next;
        }
        p = name + len;
        spent += len;
        if (Q_LIKELY((!Checked || values < m_limits.maxValues) &&
                     takeScalar<Checked>(p, end, spent, arena, &m->value))) {
            if (Checked)
                ++values;
            continue;
        }
        // A repeated name's slot among the earlier members, found from the slot itself rather than
        // a variable kept up to date for every member.
        const quintptr earlierAt = quintptr(m) - quintptr(r.earlier);
        r.pending = !Stack && earlierAt < quintptr(r.earlierCount) * sizeof(AmfArenaMember)
                        ? qsizetype(earlierAt / sizeof(AmfArenaMember))
                        : r.earlierCount + (m - members);
        // A value that may allocate in the arena, where these members lie, is read once they are
        // out of its way.
        step = !Stack && Q_UNLIKELY(allocates(quint8(*p))) ? Step::Nest : Step::Call;
        break;
    }
    const qsizetype count = next - members;
    // Unchecked, every member taken has its value but the pending one.
    if (!Checked)
        values += (count - r.count) + repeats - (step == Step::Call || step == Step::Nest ? 1 : 0);
    r.c = Cursor{p - data, values, spent};
    r.count = count;
    return step;
}

// Room for the members before the general loop takes over with its index, and for no more than
// the bytes left can hold (each takes at least four), so that they need not move and a small
// message stays in its first block; what they do not use stays free.
Q_ALWAYS_INLINE size_t Amf0Reader::memberRoom() const
{
    return sizeof(AmfArenaMember) * size_t(qMin((m_data.size() - m_pos) / 4, AmfComplex::IndexThreshold));
}

// The members of an object, typed object or ECMA array up to the end marker, with the position
// and budget in registers. They are laid out straight into the free end of the arena's block. Before
// the first value that may allocate there (an instance or a switch to AMF3) they stay where they are
// for good, and those after it go on at the new free end, joined to them at the end unless there are
// none (the nested value was the last); from a second such value on they move to the member stack,
// and into the arena in one piece at the end. Past the first few members, or on anything out of the
// ordinary, the general loop goes on from that member. Checks and errors are the same, in the same
// order, as for any other value. The arena's free end already has memberRoom(), reserved at the
// instance's marker or later.
Q_ALWAYS_INLINE bool Amf0Reader::readMembers(AmfNode *node, int depth, AmfArena *arena)
{
    AmfArenaMember *const direct = reinterpret_cast<AmfArenaMember *>(arena->freeStart());
    MemberRun r;
    r.data = bytes();
    r.size = m_data.size();
    r.arena = arena;
    r.members = direct;
    r.earlier = nullptr;
    r.earlierCount = 0;
    r.limit = qMin(m_limits.maxItems, AmfComplex::IndexThreshold);
    r.stop = r.limit;
    r.c = cursor();
    r.count = 0;
    r.pending = 0;
    r.filter[0] = r.filter[1] = r.filter[2] = r.filter[3] = 0;
    // Most instances end in their first run, and leave straight from here.
    const Step step = nextRun(r, false, 0);
    if (Q_LIKELY(step == Step::End)) {
        node->memberCount = quint32(r.count);
        if (r.count > 0) {
            node->members = direct;
            arena->claim(sizeof(AmfArenaMember) * size_t(r.count));
        }
        return true;
    }
    return readLaterRuns(node, depth, arena, r, step);
}

// A member run of readMembers: its first, and each of readLaterRuns, on the member stack once
// stacked; the reader's cursor follows the run.
Q_ALWAYS_INLINE Amf0Reader::Step Amf0Reader::nextRun(MemberRun &r, bool stacked, qsizetype start)
{
    Step step;
    if (!stacked) {
        step = m_roomy ? memberRun<false, false>(r) : memberRun<true, false>(r);
    } else {
        r.members = m_members.room(1) - r.count;
        r.stop = qMin(r.limit, r.count + m_members.spare());
        step = m_roomy ? memberRun<false, true>(r) : memberRun<true, true>(r);
        m_members.setSize(start + r.count);
    }
    setCursor(r.c);
    return step;
}

// readMembers from where its first run stopped with `step`: each pass takes what stopped a run,
// and `continue` starts the next run.
Q_ALWAYS_INLINE bool Amf0Reader::readLaterRuns(AmfNode *node, int depth, AmfArena *arena, MemberRun &r,
                                               Step step)
{
    const qsizetype size = m_data.size();
    AmfArenaMember *direct = r.members;
    bool stacked = false;
    qsizetype start = 0; // on the member stack
    for (;; step = nextRun(r, stacked, start)) {
        if (step == Step::End)
            break;
        if (step == Step::Grow)
            continue;
        if (step == Step::Nest && !r.earlier) {
            // The members so far, the pending one among them, stay where they are.
            arena->claim(sizeof(AmfArenaMember) * size_t(r.count));
            // Built in its slot, which the claim keeps out of the nested value's way: a copy from
            // a local would load its words as wider pieces than they were just stored in, and wait.
            const bool ended = readNested(&direct[r.pending].value, depth + 1, r.count < r.limit);
            if (hasError())
                return false;
            if (ended) {
                node->memberCount = quint32(r.count);
                node->members = direct;
                return true;
            }
            r.earlier = direct;
            r.earlierCount = r.count;
            arena->reserve(sizeof(AmfArenaMember) *
                           size_t(qMin((size - m_pos) / 4 + r.count, AmfComplex::IndexThreshold)));
            direct = reinterpret_cast<AmfArenaMember *>(arena->freeStart());
            r.members = direct;
            r.stop = r.limit - r.count;
            r.count = 0;
            r.c = cursor();
            continue;
        }
        if (!stacked && (step == Step::Nest || step == Step::General)) {
            // The earlier members first, then this run's: `pending` counts them in that order.
            start = m_members.size();
            const qsizetype n = r.earlierCount + r.count;
            AmfArenaMember *to = m_members.room(n);
            if (r.earlierCount > 0)
                std::memcpy(static_cast<void *>(to), static_cast<const void *>(r.earlier),
                            sizeof(AmfArenaMember) * size_t(r.earlierCount));
            std::memcpy(static_cast<void *>(to + r.earlierCount), static_cast<const void *>(direct),
                        sizeof(AmfArenaMember) * size_t(r.count));
            m_members.setSize(start + n);
            r.count = n;
            r.earlier = nullptr;
            r.earlierCount = 0;
            stacked = true;
        }
        if (step == Step::General)
            return readMoreMembers(node, depth, start);
        alignas(AmfValue) unsigned char bits[sizeof(AmfValue)];
        new (bits) AmfValue(readAny(depth + 1));
        if (hasError())
            return false;
        Q_ASSERT(stacked || arena->freeStart() == reinterpret_cast<char *>(direct));
        AmfValue *to = stacked                          ? &m_members[start + r.pending].value
                       : r.pending < r.earlierCount ? &r.earlier[r.pending].value
                                                      : &direct[r.pending - r.earlierCount].value;
        std::memcpy(static_cast<void *>(to), bits, sizeof(AmfValue));
        r.c = cursor();
    }
    if (stacked) {
        finishMembers(node, start);
        return true;
    }
    if (r.earlier && r.count == 0) {
        node->memberCount = quint32(r.earlierCount);
        node->members = r.earlier;
        return true;
    }
    if (r.earlier) {
        // Joined where this run's lie, which has room for all of them (see the reserve above).
        std::memmove(static_cast<void *>(direct + r.earlierCount), static_cast<const void *>(direct),
                     sizeof(AmfArenaMember) * size_t(r.count));
        std::memcpy(static_cast<void *>(direct), static_cast<const void *>(r.earlier),
                    sizeof(AmfArenaMember) * size_t(r.earlierCount));
        r.count += r.earlierCount;
    }
    node->memberCount = quint32(r.count);
    if (r.count > 0) {
        node->members = direct;
        arena->claim(sizeof(AmfArenaMember) * size_t(r.count));
    }
    return true;
}

// The first value of a run that may allocate in the arena, read into its member's slot. True when
// the end marker follows at once, taken: the members then stay where they lie, with no further
// run. mayEnd: below the members' limit, past which the general loop takes the end. Out of line,
// so the member loops keep their registers.
Q_NEVER_INLINE bool Amf0Reader::readNested(AmfValue *to, int depth, bool mayEnd)
{
    new (to) AmfValue(readAny(depth));
    if (hasError() || !mayEnd || m_data.size() - m_pos < 3)
        return false;
    const char *const at = bytes() + m_pos;
    if (at[0] != 0 || at[1] != 0 || quint8(at[2]) != ObjectEnd)
        return false;
    m_pos += 3;
    return true;
}

// The members from the current one on, after those of this instance from `start` on the member
// stack, found by name through the filter and, past a few, an index.
Q_NEVER_INLINE bool Amf0Reader::readMoreMembers(AmfNode *node, int depth, qsizetype start)
{
    const char *const data = bytes();
    const qsizetype size = m_data.size();
    AmfNameFilter names;
    AmfNameIndex index;
    for (qsizetype i = start; i < m_members.size(); ++i) {
        const AmfArenaMember *m = m_members.at(i);
        names.mayHave(m->name, m->size, m->wide != 0);
    }
    for (;;) {
        if (size - m_pos < 2)
            return failWith([&] { return QStringLiteral("truncated: 16-bit value expected"); });
        const qsizetype len = qFromBigEndian<quint16>(data + m_pos);
        m_pos += 2;
        if (len == 0) {
            if (m_pos >= size)
                return failWith([&] { return QStringLiteral("truncated: byte expected"); });
            if (quint8(data[m_pos]) != ObjectEnd)
                return failWith([&] { return QStringLiteral("empty member name without the object end"); });
            ++m_pos;
            break;
        }
        const char *name = nullptr;
        if (!readView(len, &name))
            return false;
        if (m_members.size() - start >= m_limits.maxItems)
            return failWith([&] { return QStringLiteral("more than %1 members").arg(m_limits.maxItems); });
        const qsizetype at = memberSlot(start, names, index, name, quint32(len), !amfIsAscii(name, len));
        if (!readInPlace(depth + 1, [&](const void *bits) { m_members.setValue(at, bits); }))
            return false;
    }
    finishMembers(node, start);
    return true;
}

// Top-level values read in a run of readAllValues: numbers, non-empty short strings, Booleans, null
// and instances, until the end or one that needs readValue.
struct Amf0Reader::ValueRun
{
    const char *data;
    qsizetype size;
    Cursor c;
    AmfValue *values;
    qsizetype count;
    qsizetype room;
    int holds;
};

template <bool Checked> Q_ALWAYS_INLINE void Amf0Reader::valueRun(ValueRun &r)
{
    // In locals, and pointers rather than indexes: the values' byte stores may alias anything,
    // and would make every field reload. Unchecked, the values are counted at the end.
    const char *const data = r.data;
    const char *const end = data + r.size;
    AmfValue *const stop = r.values + r.room;
    AmfArena *arena = m_buffer;
    int holds = r.holds;
    const char *p = data + r.c.pos;
    qsizetype values = r.c.values; // unchecked: the count up to `from`
    qsizetype spent = r.c.spent;
    AmfValue *to = r.values + r.count;
    AmfValue *from = to;
    while (p < end && to < stop) {
        if (Checked && Q_UNLIKELY(values >= m_limits.maxValues))
            break;
        const qsizetype left = end - p;
        // Tests in the order of how often the markers come, rather than a jump table.
        const quint8 marker = quint8(*p);
        if (marker == String) {
            if (Q_UNLIKELY(left < 3))
                break;
            const qsizetype n = qFromBigEndian<quint16>(p + 1);
            if (Q_UNLIKELY(n == 0 || n > left - 3))
                break;
            if (Checked && Q_UNLIKELY(n > m_limits.maxStringBytes || spent + n > m_limits.maxExpandedBytes))
                break;
            if (!arena)
                arena = this->arena();
            ++holds;
            spent += n;
            setHead(to, AmfValue::Type::String, quint8(amfIsAscii(p + 3, n) ? 0 : AmfValue::Wide), quint32(n));
            to->m_num.view = p + 3;
            to->m_shared = arena;
            p += 3 + n;
        } else if (marker == Number) {
            if (Q_UNLIKELY(left < 9))
                break;
            setHead(to, AmfValue::Type::Double, 0, 0);
            to->m_num.d = amfReadDouble(p + 1);
            to->m_shared = nullptr;
            p += 9;
        } else if (marker == Null) {
            setHead(to, AmfValue::Type::Null, 0, 0);
            to->m_num.view = nullptr;
            to->m_shared = nullptr;
            p += 1;
        } else if (marker == Boolean) {
            if (Q_UNLIKELY(left < 2))
                break;
            new (to) AmfValue(p[1] != 0);
            p += 2;
        } else if (isInstance(marker)) {
            // Read from here too, without a round through readAllValues.
            if (!Checked)
                values += to - from;
            m_pos = p - data + 1;
            m_budget.values = values + 1;
            m_budget.bytes = spent;
            new (to) AmfValue(readInstance(marker, 0));
            p = data + m_pos;
            values = m_budget.values;
            spent = m_budget.bytes;
            from = to;
            if (Q_UNLIKELY(hasError()))
                break;
            // An instance comes back borrowed and with no other flag: the flag byte is stored, not
            // read back from the word readInstance has just stored it in.
            Q_ASSERT(to->m_flags == AmfValue::Borrowed);
            to->m_flags = 0;
            ++holds;
            from = ++to;
            arena = m_buffer;
            if (Checked == m_roomy)
                break; // a reference inside changed what must be checked
            continue;
        } else {
            break;
        }
        if (Checked)
            ++values;
        ++to;
    }
    if (!Checked)
        values += to - from;
    r.c = Cursor{p - data, values, spent};
    r.count = to - r.values;
    r.holds = holds;
}

// Every value to the end, gathered in place in the list's own block, each holding the arena
// through one count added at the end. The first block is sized from the bytes (a value takes at
// least one, a command's values some ten or more), so most messages' values fit it and none is
// copied.
QList<AmfValue> Amf0Reader::readAllValues()
{
    if (hasError() || atEnd())
        return {};
    const qsizetype first = qMin(remaining(), qBound(qsizetype(8), remaining() / 16, qsizetype(32)));
    // Its size stays 0 until the end, so an error path destroys none of the borrowed values.
    AmfArena *reused = nullptr;
    int slot;
    // The earlier message's bytes, let go of on the way out, after the list is made.
    struct OldBytes
    {
        QArrayData *d = nullptr;
        ~OldBytes() { AmfArena::releaseBytes(d); }
    } oldBytes;
    QArrayDataPointer<AmfValue> out =
        AmfArena::listBlock(first, m_buffer ? nullptr : &reused, slot, &oldBytes.d);
    if (reused) {
        reused->ref.storeRelaxed(1); // as arena() makes one: this reader's hold alone
        m_buffer = reused;
    }
    // Where a message sent round again starts. Without the table nothing has been counted yet
    // (see beginSingle()): the budget is the fresh reader's.
    const qsizetype startPos = m_pos;
again:
    ValueRun r;
    r.data = bytes();
    r.size = m_data.size();
    r.c = cursor();
    r.values = out.data();
    r.count = 0;
    r.room = out.constAllocatedCapacity();
    r.holds = 0;
    // Whether every value holds the arena or nothing, which all the runs' values do: the thread
    // then knows the holds of the kept list without looking at its values again.
    bool plain = true;
    m_roomy = roomy(r.c, r.size);
    m_roomy ? valueRun<false>(r) : valueRun<true>(r);
    // Most messages are read whole in their first run.
    if (Q_LIKELY(r.c.pos >= r.size && !hasError()))
        goto whole;
    for (;; m_roomy ? valueRun<false>(r) : valueRun<true>(r)) {
        if (Q_UNLIKELY(hasError())) {
            if (m_retable)
                goto retabled;
            return {}; // nothing holds the arena yet
        }
        if (r.c.pos >= r.size)
            break;
        if (r.count == r.room) {
            // Values move as bytes (relocatable).
            const qsizetype room = qMin(2 * r.room, r.count + (r.size - r.c.pos));
            QArrayDataPointer<AmfValue> more(QTypedArrayData<AmfValue>::allocate(room));
            Q_CHECK_PTR(more.data());
            std::memcpy(static_cast<void *>(more.data()), static_cast<const void *>(r.values),
                        sizeof(AmfValue) * size_t(r.count));
            out.swap(more);
            slot = -1; // the kept block, left to its slot alone again, waits for a later message
            r.values = out.data();
            r.room = room;
            continue;
        }
        setCursor(r.c);
        AmfValue *to = r.values + r.count;
        new (to) AmfValue(readAny(0));
        if (Q_UNLIKELY(hasError())) {
            if (m_retable)
                goto retabled;
            return {}; // nothing holds the arena yet
        }
        plain = false;
        if (to->m_flags & AmfValue::Borrowed) {
            to->m_flags &= quint8(~AmfValue::Borrowed);
            ++r.holds;
        }
        ++r.count;
        r.c = cursor();
        if (r.c.pos >= r.size)
            break;
    }
whole:
    setCursor(r.c);
    {
        const bool keep = keepsList();
        AmfArena *const arena = m_buffer; // handed over below
        handOverHolds(r.holds);
        out.size = r.count;
        return AmfArena::handOutList(out, slot, keep, arena, plain ? r.holds : -1);
    }
retabled:
    // The values read so far are borrowed and hold nothing: read again from the start, with the
    // table. What they took of the arena stays taken.
    m_error = QString();
    m_retable = false;
    m_tabled = true;
    m_pos = startPos;
    m_budget = AmfBudget();
    m_members.truncate(0); // empty at the start: members are gathered only inside an instance
    goto again;
}

void Amf0Reader::retable()
{
    m_retable = true;
    m_error = QStringLiteral("read again with the table");
}

// readValue where a value is known to start before the end, an instance straight to readInstance.
Q_ALWAYS_INLINE AmfValue Amf0Reader::readAny(int depth)
{
    const quint8 marker = quint8(bytes()[m_pos]);
    if (isInstance(marker) && m_budget.values < m_limits.maxValues) {
        ++m_pos;
        ++m_budget.values;
        return readInstance(marker, depth);
    }
    return readValue(depth);
}

// A value behind the avmplus switch, with fresh AMF3 tables; the budget is shared. Out of line: the
// AMF3 reader is large, and readValue's frame is paid at every level of nesting.
Q_NEVER_INLINE AmfValue Amf0Reader::readSwitched(int depth)
{
    Amf3Reader r(m_data, m_pos, m_limits, arena());
    r.m_budget = m_budget;
    AmfValue v = r.readValue(depth);
    m_budget = r.m_budget;
    shareBuffer(r.m_buffer);
    m_pos = r.position();
    if (r.hasError()) {
        m_error = r.errorString(); // already says where
        return {};
    }
    m_roomy = roomy(cursor(), m_data.size());
    return v;
}

// An object, typed object, ECMA array or strict array, its marker read and counted. Its own
// function: the loops call it straight for a marker they have looked at. It starts on a cache
// line, so the layout of its member loops does not move with the size of the code before it.
#if defined(Q_CC_GNU) || defined(Q_CC_CLANG)
#define LUMORA_AMF_LINE_ALIGNED __attribute__((aligned(64)))
#else
#define LUMORA_AMF_LINE_ALIGNED
#endif
LUMORA_AMF_LINE_ALIGNED Q_NEVER_INLINE AmfValue Amf0Reader::readInstance(quint8 marker, int depth)
{
    // One value returned on every path, so it is built in the caller's place (undefined on an
    // error) rather than copied there.
    AmfValue v;
    const char *const data = bytes();
    if (depth >= m_limits.maxDepth) {
        failWith([&] { return QStringLiteral("nested deeper than %1").arg(m_limits.maxDepth); });
        return v;
    }
    const bool tabled = m_tabled;
    if ((tabled ? m_objects.size() : m_untabled) >= m_limits.maxReferences) {
        failWith([&] { return QStringLiteral("too many objects"); });
        return v;
    }
    qsizetype slot = -1; // both set and read only with the table
    AmfBudget::Mark mark;
    if (Q_LIKELY(!tabled)) {
        ++m_untabled;
    } else {
        // The slot is taken before the contents, so inner objects get the later indexes.
        slot = m_objects.size();
        // Undefined while still being decoded: its kind alone, the rest is written once complete.
        m_objects.appendUninitialized()->value.bits[0] = quint8(AmfValue::Type::Undefined);
        mark = m_budget.open(depth + 1);
    }
    AmfArena *arena = this->arena();
    AmfNode *d;
    if (marker != StrictArray) {
        // The node and the room readMembers lays its members out in, in one look at the block.
        arena->reserve(sizeof(AmfNode) + memberRoom());
        d = arena->takeNode();
    } else {
        d = arena->newNode();
    }
    const AmfValue::Type type = marker == StrictArray ? AmfValue::Type::StrictArray
                                : marker == EcmaArray ? AmfValue::Type::EcmaArray
                                                      : AmfValue::Type::Object;
    if (marker == TypedObject) {
        quint16 nameLen;
        const char *name = nullptr;
        if (!readU16(&nameLen) || !readView(nameLen, &name))
            return v;
        d->name = name;
        d->nameSize = nameLen;
        d->nameWide = !amfIsAscii(name, nameLen);
        d->dynamic = false;
    }
    if (marker == StrictArray || marker == EcmaArray) {
        if (remaining() < 4) {
            failWith([&] { return QStringLiteral("truncated: 32-bit value expected"); });
            return v;
        }
        const quint32 count = qFromBigEndian<quint32>(data + m_pos);
        m_pos += 4;
        // An ECMA array's count is only a hint: the end marker ends the array.
        if (marker == StrictArray) {
            if (qsizetype(count) > remaining() || qsizetype(count) > m_limits.maxItems) {
                failWith([&] {
                    return QStringLiteral("%1 elements with %2 bytes left").arg(count).arg(remaining());
                });
                return v;
            }
            AmfValue *items = arena->allocateArray<AmfValue>(count);
            d->items = items;
            for (quint32 i = 0; i < count; ++i) {
                new (items + i) AmfValue(readNext(depth + 1));
                if (hasError())
                    return v;
                d->itemCount = i + 1;
            }
        }
    }
    if (marker != StrictArray) {
        if (!readMembers(d, depth, arena))
            return v;
        if (marker == TypedObject)
            d->sealedCount = qint32(d->memberCount);
    }
    if (Q_UNLIKELY(tabled)) {
        // The table's copy from the words themselves: read back from v, they would wait for its
        // stores.
        const quint64 node = quint64(quintptr(d));
        const quint64 shared = quint64(quintptr(arena));
        // The budget's two counts loaded one by one, each from its own store just made: loaded as
        // one vector, as the optimiser would, they would wait for both stores to reach the cache.
        AmfBudget now = m_budget;
#if defined(Q_CC_GNU) || defined(Q_CC_CLANG)
        asm("" : "+r"(now.values), "+r"(now.bytes));
#endif
        const AmfWeight weight = now.close(mark);
        m_budget.reach = now.reach;
        Instance &done = m_objects[slot];
        setHead(reinterpret_cast<AmfValue *>(done.value.bits), type, AmfValue::Borrowed, 0);
        std::memcpy(done.value.bits + 8, &node, 8);
        std::memcpy(done.value.bits + 16, &shared, 8);
        done.weight.values = weight.values; // field by field: a copy as a whole goes through the stack
        done.weight.bytes = weight.bytes;
        done.weight.height = weight.height;
    }
    setHead(&v, type, AmfValue::Borrowed, 0);
    v.m_num.node = d;
    v.m_shared = arena;
    return v;
}

AmfValue Amf0Reader::readValue(int depth)
{
    // Bounds are checked once per value against the bytes left; the loads below then run
    // unchecked.
    const char *const data = bytes();
    const qsizetype size = m_data.size();
    if (m_pos >= size) {
        failWith([&] { return QStringLiteral("truncated: value expected"); });
        return {};
    }
    if (++m_budget.values > m_limits.maxValues) {
        failWith([&] { return QStringLiteral("more than %1 values").arg(m_limits.maxValues); });
        return {};
    }
    const quint8 marker = quint8(data[m_pos++]);
    const qsizetype left = size - m_pos;
    switch (marker) {
    case Number: {
        if (left < 8) {
            failWith([&] { return QStringLiteral("truncated: number expected"); });
            return {};
        }
        const double d = amfReadDouble(data + m_pos);
        m_pos += 8;
        return AmfValue(d);
    }
    case Boolean:
        if (left < 1) {
            failWith([&] { return QStringLiteral("truncated: byte expected"); });
            return {};
        }
        return AmfValue(data[m_pos++] != 0);
    case String:
    case LongString:
    case XmlDocument: {
        const qsizetype head = marker == String ? 2 : 4;
        if (left < head) {
            fail(head == 2 ? QStringLiteral("truncated: 16-bit value expected")
                           : QStringLiteral("truncated: 32-bit value expected"));
            return {};
        }
        const qsizetype len = head == 2 ? qsizetype(qFromBigEndian<quint16>(data + m_pos))
                                        : qsizetype(qFromBigEndian<quint32>(data + m_pos));
        m_pos += head;
        const char *at = nullptr;
        if (!readView(len, &at))
            return {};
        const AmfValue::Type type = marker == XmlDocument ? AmfValue::Type::XmlDocument : AmfValue::Type::String;
        if (len == 0) {
            AmfValue v;
            AmfArena::setType(v, type); // a null text, as an empty one always was
            return v;
        }
        return arena()->view(type, at, quint32(len), !amfIsAscii(at, len));
    }
    case Null:
        return AmfValue(nullptr);
    case Undefined:
        return {};
    case Unsupported:
        return AmfValue::unsupported();
    case Date: {
        if (left < 10) {
            fail(left < 8 ? QStringLiteral("truncated: number expected")
                          : QStringLiteral("truncated: 16-bit value expected"));
            return {};
        }
        const double ms = amfReadDouble(data + m_pos);
        const quint16 tz = qFromBigEndian<quint16>(data + m_pos + 8);
        m_pos += 10;
        return AmfValue::date(ms, qint16(tz));
    }
    case Reference: {
        if (left < 2) {
            failWith([&] { return QStringLiteral("truncated: 16-bit value expected"); });
            return {};
        }
        const quint16 index = qFromBigEndian<quint16>(data + m_pos);
        m_pos += 2;
        if (Q_UNLIKELY(!m_tabled)) {
            retable();
            return {};
        }
        if (index >= m_objects.size()) {
            failWith([&] { return QStringLiteral("reference %1 out of range").arg(index); });
            return {};
        }
        if (m_objects.at(index).value.isUndefined()) {
            failWith([&] { return QStringLiteral("reference %1 is cyclic").arg(index); });
            return {};
        }
        if (!failOver(m_budget.refer(m_objects.at(index).weight, depth + 1, m_limits)))
            return {};
        m_roomy = roomy(cursor(), size);
        return m_objects.at(index).value.value();
    }
    case Object:
    case TypedObject:
    case EcmaArray:
    case StrictArray:
        return readInstance(marker, depth);
    case AvmPlus:
        return readSwitched(depth);
    case ObjectEnd:
        --m_pos;
        failWith([&] { return QStringLiteral("object end outside an object"); });
        return {};
    case MovieClip:
    case RecordSet:
    default:
        --m_pos;
        failWith([&] { return QStringLiteral("unsupported marker 0x%1").arg(marker, 2, 16, QChar(u'0')); });
        return {};
    }
}

AmfDecodeResult decodeAmfValues(const QByteArray &payload, qsizetype from, const AmfLimits &limits)
{
    AmfDecodeResult result;
    Amf0Reader r(payload, from, limits);
    result.values = r.readAll();
    result.error = r.errorString();
    return result;
}

AmfDecodeResult decodeCommandPayload(const QByteArray &payload, bool amf3Message, const AmfLimits &limits)
{
    qsizetype from = 0;
    if (amf3Message) {
        // The format byte is 0 from players; tolerate its absence when a value marker follows.
        if (!payload.isEmpty() && payload.at(0) == 0 && payload.size() > 1)
            from = 1;
    }
    return decodeAmfValues(payload, from, limits);
}

QByteArray encodeCommandPayload(const QList<AmfValue> &values, bool amf3Message)
{
    return Amf0Writer::encodeValues(values, amf3Message, amf3Message);
}

} // namespace rtmp
