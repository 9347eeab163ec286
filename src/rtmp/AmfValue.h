#pragma once

#include <QAnyStringView>
#include <QAtomicInt>
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTypeInfo>

#include <initializer_list>
#include <utility>

class QDebug;

namespace rtmp {

class AmfValue;
struct AmfComplex;
struct AmfArena;
struct AmfNode;
struct AmfArenaMember;

namespace detail {
// Reference count at the head of the shared data, so copying and destroying a value stay inline.
struct AmfRefCount
{
    enum Kind : quint8
    {
        Complex, // AmfComplex: the data of an object, array, vector, dictionary built by a caller
        Arena,   // AmfArena: a decoded message, its bytes and every instance decoded from it
        Text,    // AmfText: the UTF-16 text of a string or XML value
    };
    QAtomicInt ref;
    Kind kind = Complex;
    AmfRefCount() : ref(0) {}
    explicit AmfRefCount(Kind k) : ref(0), kind(k) {}
    AmfRefCount(const AmfRefCount &other) : ref(0), kind(other.kind) {}
    AmfRefCount &operator=(const AmfRefCount &) = delete;
};
void destroyComplex(AmfRefCount *shared) noexcept;
} // namespace detail

// One member of an object or of the associative part of an array. Members keep insertion
// order; that order is the order on the wire.
using AmfMember = QPair<QString, AmfValue>;
using AmfMembers = QList<AmfMember>;
using AmfDictionaryEntry = QPair<AmfValue, AmfValue>;

// A value of the AMF0/AMF3 data model.
//
// Scalars (undefined, null, Boolean, integer, double, string, date, XML) are plain values.
// Objects, arrays, byte arrays, vectors and dictionaries are held through implicitly shared
// data: copying an AmfValue is cheap, and copies share one instance until one of them is
// changed. Sharing is identity: the encoders write a reference for an instance they have already
// written, and the decoders give every reference to one instance the same shared data.
//
// What the decoders give out lives in an arena owned by the decoded message: its strings and
// member names are UTF-8 views of the message bytes, made into QString only when asked, and its
// instances and their members are laid out in the arena without an allocation each. Every value
// taken out of it (a copy, member(), at(), members(), items()) holds the arena, so it stays valid
// after the message and the other values are gone; changing one first makes it a copy of its own.
class AmfValue
{
public:
    enum class Type : quint8
    {
        Undefined,
        Null,
        Boolean,
        Integer, // AMF3 int (29 bits signed on the wire)
        Double,  // AMF0 number, AMF3 double
        String,
        Date,        // ms since the epoch, plus the AMF0 time-zone field
        XmlDocument, // AMF0 0x0F, AMF3 0x07
        Xml,         // AMF3 0x0B
        Unsupported, // AMF0 0x0D
        Object,      // anonymous or typed; dynamic or sealed
        EcmaArray,   // AMF0 0x08; AMF3 array with an associative part
        StrictArray, // AMF0 0x0A; AMF3 array with a dense part only
        ByteArray,
        VectorInt,
        VectorUInt,
        VectorDouble,
        VectorObject,
        Dictionary,
    };

    // The scalar constructors stay inline: the decoders make one per value.
    AmfValue() = default; // undefined
    AmfValue(std::nullptr_t) : m_type(Type::Null) {}
    AmfValue(bool value) : m_type(Type::Boolean) { m_num.b = value; }
    AmfValue(int value) : m_type(Type::Integer) { m_num.i = value; } // integer
    AmfValue(qint64 value); // integer when it fits in AMF3's 29 bits, else double
    AmfValue(long value) : AmfValue(qint64(value)) {}
    AmfValue(unsigned value) : AmfValue(qint64(value)) {}
    AmfValue(unsigned long value);      // as qint64 when it fits, else double
    AmfValue(unsigned long long value); // as qint64 when it fits, else double
    AmfValue(double value) : m_type(Type::Double) { m_num.d = value; }
    AmfValue(const QString &value);
    AmfValue(QString &&value);
    AmfValue(QStringView value);
    AmfValue(const char *utf8);
    AmfValue(QLatin1StringView value);

    // A copy always holds its shared data, also the copy of a value inside a decoded message.
    AmfValue(const AmfValue &other)
        : m_type(other.m_type), m_flags(quint8(other.m_flags & ~Borrowed)), m_timeZone(other.m_timeZone),
          m_viewSize(other.m_viewSize), m_num(other.m_num), m_shared(other.m_shared)
    {
        if (m_shared)
            m_shared->ref.ref();
    }
    AmfValue(AmfValue &&other) noexcept
        : m_type(other.m_type), m_flags(other.m_flags), m_timeZone(other.m_timeZone),
          m_viewSize(other.m_viewSize), m_num(other.m_num), m_shared(other.m_shared)
    {
        other.m_shared = nullptr;
        other.m_type = Type::Undefined;
        other.m_flags = 0;
    }
    AmfValue &operator=(const AmfValue &other)
    {
        AmfValue copy(other);
        swap(copy);
        return *this;
    }
    AmfValue &operator=(AmfValue &&other) noexcept
    {
        AmfValue moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~AmfValue()
    {
        if (m_shared && !(m_flags & Borrowed) && !m_shared->ref.deref())
            detail::destroyComplex(m_shared);
    }
    void swap(AmfValue &other) noexcept
    {
        std::swap(m_type, other.m_type);
        std::swap(m_flags, other.m_flags);
        std::swap(m_timeZone, other.m_timeZone);
        std::swap(m_viewSize, other.m_viewSize);
        std::swap(m_num, other.m_num);
        std::swap(m_shared, other.m_shared);
    }

    // Constructors for every kind.
    static AmfValue undefined() { return AmfValue(); }
    static AmfValue null() { return AmfValue(nullptr); }
    static AmfValue integer(qint32 value);
    static AmfValue number(double value);
    static AmfValue date(double msSinceEpoch, qint16 timeZone = 0);
    static AmfValue xmlDocument(const QString &xml);
    static AmfValue xml(const QString &xml);
    static AmfValue unsupported();
    // Anonymous dynamic object; members keep the order given.
    static AmfValue object(std::initializer_list<AmfMember> members = {});
    static AmfValue object(const AmfMembers &members);
    // Typed object: sealed (every member is a trait member) unless dynamic is set, in which
    // case every member is dynamic. Use setSealedMemberCount() for a mix.
    static AmfValue typedObject(const QString &className, const AmfMembers &members = {},
                                bool dynamic = false);
    static AmfValue ecmaArray(const AmfMembers &associative = {}, const QList<AmfValue> &dense = {});
    static AmfValue strictArray(const QList<AmfValue> &items = {});
    static AmfValue byteArray(const QByteArray &bytes);
    static AmfValue vectorInt(const QList<qint32> &items, bool fixed = false);
    static AmfValue vectorUInt(const QList<quint32> &items, bool fixed = false);
    static AmfValue vectorDouble(const QList<double> &items, bool fixed = false);
    static AmfValue vectorObject(const QList<AmfValue> &items, const QString &typeName = {},
                                 bool fixed = false);
    static AmfValue dictionary(const QList<AmfDictionaryEntry> &entries = {}, bool weakKeys = false);

    Type type() const { return m_type; }
    static const char *typeName(Type type);

    bool isUndefined() const { return m_type == Type::Undefined; }
    bool isNull() const { return m_type == Type::Null; }
    bool isNullOrUndefined() const { return isNull() || isUndefined(); }
    bool isBool() const { return m_type == Type::Boolean; }
    bool isInteger() const { return m_type == Type::Integer; }
    bool isDouble() const { return m_type == Type::Double; }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isString() const { return m_type == Type::String; }
    bool isDate() const { return m_type == Type::Date; }
    bool isXmlDocument() const { return m_type == Type::XmlDocument; }
    bool isXml() const { return m_type == Type::Xml; }
    bool isUnsupported() const { return m_type == Type::Unsupported; }
    bool isObject() const { return m_type == Type::Object; }
    bool isEcmaArray() const { return m_type == Type::EcmaArray; }
    bool isStrictArray() const { return m_type == Type::StrictArray; }
    bool isArray() const { return isEcmaArray() || isStrictArray(); }
    bool isByteArray() const { return m_type == Type::ByteArray; }
    bool isVector() const;
    bool isDictionary() const { return m_type == Type::Dictionary; }
    // Kinds with identity (held through shared data, written by reference when repeated).
    bool isComplex() const;

    // Conversions. Each gives a neutral value (0, false, empty) when the kind does not fit.
    bool toBool() const // Boolean; numbers are true when non-zero
    {
        switch (m_type) {
        case Type::Boolean:
            return m_num.b;
        case Type::Integer:
            return m_num.i != 0;
        case Type::Double:
            return m_num.d == m_num.d && m_num.d != 0.0; // NaN is false
        default:
            return false;
        }
    }
    double toDouble() const // integer, double, date
    {
        if (m_type == Type::Double || m_type == Type::Date)
            return m_num.d;
        // One conversion for both: the other kinds' zero needs no constant of its own.
        return double(m_type == Type::Integer ? m_num.i : 0);
    }
    int toInt() const;        // integer, or a double in range truncated toward zero
    QString toString() const; // string, XML; numbers and Booleans in their text form
    QByteArray toByteArray() const;
    double dateMs() const { return isDate() ? m_num.d : 0.0; }

    // Text without a QString made for it: a decoded string is a view of the message's UTF-8 bytes
    // (Latin-1 when plain ASCII), other text its own UTF-16. Valid while this value lives, or the
    // value it was read from. Empty for kinds other than string and XML.
    QAnyStringView stringView() const
    {
        if (m_type != Type::String && m_type != Type::XmlDocument && m_type != Type::Xml)
            return {};
        // A view, or a null text (no data, an empty view): without a look at the shared data.
        if (Q_LIKELY(!(m_flags & Own)))
            return (m_flags & Wide) ? QAnyStringView(QUtf8StringView(m_num.view, qsizetype(m_viewSize)))
                                    : QAnyStringView(view());
        return ownedTextView();
    }
    // A string (not XML) whose text equals text; compares without converting either side.
    bool isString(QAnyStringView text) const
    {
        return m_type == Type::String && QAnyStringView::equal(stringView(), text);
    }
    qint16 timeZone() const { return isDate() ? m_timeZone : qint16(0); }

    // Objects and the associative part of arrays. A missing key gives undefined.
    AmfValue member(QStringView key) const { return memberRef(key); }
    AmfValue member(const char *key) const { return memberRef(QUtf8StringView(key)); }
    AmfValue operator[](QStringView key) const { return memberRef(key); }
    AmfValue operator[](const char *key) const { return memberRef(QUtf8StringView(key)); }
    // The member in place, without a copy: valid while this value lives. A key in UTF-8 or
    // Latin-1 (a literal) is compared with decoded names byte for byte.
    const AmfValue &memberRef(QAnyStringView key) const;
    bool contains(QStringView key) const { return hasMember(key); }
    bool contains(const char *key) const { return hasMember(QUtf8StringView(key)); }
    // Replaces the value of an existing key in place, else appends. On a value that is neither
    // an object nor an array it first becomes an empty anonymous object.
    AmfValue &insert(const QString &key, const AmfValue &value);
    bool remove(QStringView key);
    bool remove(const char *key) { return remove(QString::fromUtf8(key)); }
    // A list of its own: names as QString, values holding the data they come from. Where only a
    // walk is needed, memberCount(), memberName() and memberValue() make nothing.
    AmfMembers members() const;
    qsizetype memberCount() const;
    QString memberName(qsizetype index) const;       // empty when out of range
    QAnyStringView memberNameView(qsizetype index) const; // as stringView(); empty when out of range
    const AmfValue &memberValue(qsizetype index) const; // undefined when out of range
    // Every member as a name view and its value in place, for a walk that makes nothing:
    //   for (const AmfMemberView m : value.memberViews()) ...
    class MemberViews;
    MemberViews memberViews() const;
    QStringList keys() const;
    QString className() const;
    void setClassName(const QString &name);
    bool isDynamic() const;
    void setDynamic(bool dynamic);
    // The first sealedMemberCount() members are the trait's sealed members, the rest dynamic.
    int sealedMemberCount() const;
    void setSealedMemberCount(int count);

    // Dense part of arrays, elements of Vector<object>.
    QList<AmfValue> items() const;
    AmfValue at(qsizetype index) const; // undefined when out of range
    // The dense elements in place, for a walk that makes nothing: itemCount() of them.
    const AmfValue *itemData() const;
    qsizetype itemCount() const;
    void append(const AmfValue &value);
    // Elements of a dense array or a vector, members of an object or ECMA array, or entries.
    qsizetype size() const;

    QList<qint32> intItems() const;
    QList<quint32> uintItems() const;
    QList<double> doubleItems() const;
    QString vectorTypeName() const;
    bool isFixedVector() const;

    QList<AmfDictionaryEntry> entries() const;
    bool hasWeakKeys() const;
    AmfValue dictionaryValue(const AmfValue &key) const;

    // The shared instance of a complex value; equal pointers mean one instance. Null for
    // scalars.
    const void *identity() const;

    // Deep comparison: kind, value, member order, traits. An integer never equals a double.
    bool operator==(const AmfValue &other) const;
    bool operator!=(const AmfValue &other) const { return !(*this == other); }

    // Readable one-line form for logs and test failures.
    QString toDebugString() const;

private:
    friend class Amf0Reader;
    friend class Amf3Reader;
    friend class Amf0Writer;
    friend class Amf3Writer;
    friend struct AmfComplex;
    friend struct AmfArena;
    template <class> friend class AmfReaderBase;
    friend class AmfMemberSpan;
    enum Flag : quint8
    {
        Borrowed = 1, // lives inside a decoded message and does not hold it itself
        Wide = 2,     // a view whose bytes are not plain ASCII
        // m_shared is data of the value's own (AmfComplex, AmfText), not a decoded message: a
        // value's header alone tells an arena's value, without a dependent load of the data's kind.
        Own = 4,
    };
    // A decoded string or XML text stays a view of the message bytes, which m_shared holds,
    // until a caller asks for its text. Other text lives in shared data of its own; a null string
    // has none.
    bool isView() const { return isArenaInstance() && m_type < Type::Unsupported; }
    bool isAsciiView() const { return isView() && !(m_flags & Wide); }
    const AmfNode *node() const
    {
        return isArenaInstance() ? m_num.node : nullptr;
    }
    const QString *text() const; // the text of a string or XML value that is not a view
    QAnyStringView ownedTextView() const;
    bool hasMember(QAnyStringView key) const;
    // The walks in full; the header's inline forms take decoded instances without a call.
    bool isArenaInstance() const { return m_shared && !(m_flags & Own); }
    qsizetype anyMemberCount() const;
    const AmfMembers *ownedMembers() const; // of an object or array of a caller's; else null
    QAnyStringView anyMemberNameView(qsizetype index) const;
    const AmfValue &anyMemberValue(qsizetype index) const;
    const AmfValue *anyItemData() const;
    qsizetype anyItemCount() const;
    void setText(QString &&text);
    QLatin1StringView view() const { return QLatin1StringView(m_num.view, qsizetype(m_viewSize)); }
    inline AmfComplex *complex() const; // defined with the shared data; null for an arena instance
    AmfComplex &mutableComplex();
    explicit AmfValue(Type type, AmfComplex *data);
    void appendDebug(QString &out, int depth) const;
    bool equalParts(const AmfValue &other) const;

    Type m_type = Type::Undefined;
    quint8 m_flags = 0;
    qint16 m_timeZone = 0;
    quint32 m_viewSize = 0; // bytes of a string view
    union {
        bool b;
        qint32 i;
        double d;
        const char *view;   // a string view's first byte
        const AmfNode *node; // an instance in a decoded message
    } m_num{};
    detail::AmfRefCount *m_shared = nullptr;
};

// One member of a decoded instance: its name as a view of the message, and its value.
struct AmfArenaMember
{
    const char *name;
    quint32 size;
    quint32 wide; // the name is not plain ASCII
    AmfValue value;
};

// A decoded object, array, byte array, vector or dictionary, laid out in its message's arena.
// Its values are borrowed: they do not hold the arena, which holds them.
struct AmfNode
{
    AmfArenaMember *members;
    AmfValue *items;     // dense part, Vector<object> elements; dictionary keys and values in turn
    const void *data;    // ByteArray bytes (a view of the message), numbers of a vector (host order)
    const char *name;    // class name of an object, type name of a Vector<object>
    const quint32 *index; // past IndexThreshold members: open addressing, member index + 1
    quint32 memberCount;
    quint32 itemCount; // dictionary: entries
    quint32 dataCount; // bytes or numbers
    quint32 nameSize;
    quint32 indexMask;
    qint32 sealedCount;
    bool nameWide;
    bool dynamic;
    bool fixed;
    bool weakKeys;
};

struct AmfMemberView
{
    QAnyStringView name;
    const AmfValue &value;
};

class AmfValue::MemberViews
{
public:
    class iterator
    {
    public:
        AmfMemberView operator*() const
        {
            if (m_decoded) {
                const auto *m = reinterpret_cast<const AmfArenaMember *>(m_at);
                if (m->wide)
                    return {QUtf8StringView(m->name, qsizetype(m->size)), m->value};
                return {QLatin1StringView(m->name, qsizetype(m->size)), m->value};
            }
            const auto *m = reinterpret_cast<const AmfMember *>(m_at);
            return {m->first, m->second};
        }
        // One pointer and a stride for both layouts, so the loop's step and test stay one add
        // and one compare.
        iterator &operator++()
        {
            m_at += m_stride;
            return *this;
        }
        bool operator!=(const iterator &other) const { return m_at != other.m_at; }

    private:
        friend class MemberViews;
        friend class AmfValue;
        const char *m_at = nullptr;
        quint32 m_stride = 0;
        bool m_decoded = false;
    };
    iterator begin() const { return m_begin; }
    iterator end() const { return m_end; }

private:
    friend class AmfValue;
    iterator m_begin, m_end;
};

// Walks over decoded instances, inline: a reader calls these once per member. memberViews(),
// itemData() and itemCount() (and stringView() above) mark decoded values the likely case, so
// the calls for a caller's own values stay off a reader's loop and its running figures can stay
// in registers; marking the indexed walks too made onMetaData's read slower.
inline qsizetype AmfValue::memberCount() const
{
    if ((m_type == Type::Object || m_type == Type::EcmaArray) && isArenaInstance())
        return qsizetype(m_num.node->memberCount);
    return anyMemberCount();
}

inline AmfValue::MemberViews AmfValue::memberViews() const
{
    MemberViews r;
    if (Q_LIKELY((m_type == Type::Object || m_type == Type::EcmaArray) && isArenaInstance())) {
        const AmfArenaMember *m = m_num.node->members;
        r.m_begin.m_at = reinterpret_cast<const char *>(m);
        r.m_end.m_at = reinterpret_cast<const char *>(m + m_num.node->memberCount);
        r.m_begin.m_stride = sizeof(AmfArenaMember);
        r.m_begin.m_decoded = true;
    } else if (const AmfMembers *owned = ownedMembers()) {
        r.m_begin.m_at = reinterpret_cast<const char *>(owned->constData());
        r.m_end.m_at = reinterpret_cast<const char *>(owned->constData() + owned->size());
        r.m_begin.m_stride = sizeof(AmfMember);
    }
    return r;
}

inline QAnyStringView AmfValue::memberNameView(qsizetype index) const
{
    if ((m_type == Type::Object || m_type == Type::EcmaArray) && isArenaInstance() && index >= 0 &&
        index < qsizetype(m_num.node->memberCount)) {
        const AmfArenaMember &m = m_num.node->members[index];
        if (m.wide)
            return QUtf8StringView(m.name, qsizetype(m.size));
        return QLatin1StringView(m.name, qsizetype(m.size));
    }
    return anyMemberNameView(index);
}

inline const AmfValue &AmfValue::memberValue(qsizetype index) const
{
    if ((m_type == Type::Object || m_type == Type::EcmaArray) && isArenaInstance() && index >= 0 &&
        index < qsizetype(m_num.node->memberCount))
        return m_num.node->members[index].value;
    return anyMemberValue(index);
}

inline const AmfValue *AmfValue::itemData() const
{
    if (Q_LIKELY((m_type == Type::EcmaArray || m_type == Type::StrictArray || m_type == Type::VectorObject) &&
                 isArenaInstance()))
        return m_num.node->items;
    return anyItemData();
}

inline qsizetype AmfValue::itemCount() const
{
    if (Q_LIKELY((m_type == Type::EcmaArray || m_type == Type::StrictArray || m_type == Type::VectorObject) &&
                 isArenaInstance()))
        return qsizetype(m_num.node->itemCount);
    return anyItemCount();
}

} // namespace rtmp

// A value holds a pointer to its shared data and nothing that points back at itself, so lists of
// values and of members grow by moving bytes.
Q_DECLARE_TYPEINFO(rtmp::AmfValue, Q_RELOCATABLE_TYPE);

namespace rtmp {

// Decoder limits. Lengths and counts are also checked against the bytes that remain, so hostile
// input ends in an error instead of an allocation.
//
// A reference counts as a copy of what it refers to: toward the depth where it stands, the values
// and the expanded bytes. So whatever walks a decoded value as a tree (comparing, describing,
// re-encoding in a form without references) meets these limits too.
struct AmfLimits
{
    int maxDepth = 64; // nesting of objects, arrays, vectors, dictionaries
    qsizetype maxStringBytes = 16 * 1024 * 1024;
    qsizetype maxByteArrayBytes = 64 * 1024 * 1024;
    qsizetype maxItems = 1024 * 1024;               // elements, members or entries of one value
    qsizetype maxReferences = 1024 * 1024;          // entries of each reference table
    qsizetype maxValues = 256 * 1024;               // values decoded by one reader, all kinds together
    qsizetype maxExpandedBytes = 128 * 1024 * 1024; // text and bytes of those values, names too
};

QDebug operator<<(QDebug debug, const AmfValue &value);

} // namespace rtmp

Q_DECLARE_METATYPE(rtmp::AmfValue)
