#include "rtmp/AmfValue.h"
#include "rtmp/AmfPrivate.h"

#include <QDebug>

#include <cmath>
#include <cstring>

namespace rtmp {

namespace {
const AmfMembers &noMembers()
{
    static const AmfMembers empty;
    return empty;
}
const QList<AmfValue> &noItems()
{
    static const QList<AmfValue> empty;
    return empty;
}
constexpr qint32 Amf3IntMin = -(1 << 28);
constexpr qint32 Amf3IntMax = (1 << 28) - 1;
} // namespace

AmfValue::AmfValue() = default;
AmfValue::AmfValue(std::nullptr_t) : m_type(Type::Null) {}
AmfValue::AmfValue(bool value) : m_type(Type::Boolean) { m_num.b = value; }
AmfValue::AmfValue(int value) : m_type(Type::Integer) { m_num.i = value; }
AmfValue::AmfValue(qint64 value)
{
    if (value >= Amf3IntMin && value <= Amf3IntMax) {
        m_type = Type::Integer;
        m_num.i = qint32(value);
    } else {
        m_type = Type::Double;
        m_num.d = double(value);
    }
}
AmfValue::AmfValue(double value) : m_type(Type::Double) { m_num.d = value; }
AmfValue::AmfValue(const QString &value) : m_type(Type::String), m_text(value) {}
AmfValue::AmfValue(QStringView value) : m_type(Type::String), m_text(value.toString()) {}
AmfValue::AmfValue(const char *utf8) : m_type(Type::String), m_text(QString::fromUtf8(utf8)) {}
AmfValue::AmfValue(QLatin1StringView value) : m_type(Type::String), m_text(value) {}

AmfValue::AmfValue(const AmfValue &other) = default;
AmfValue::AmfValue(AmfValue &&other) noexcept = default;
AmfValue &AmfValue::operator=(const AmfValue &other) = default;
AmfValue &AmfValue::operator=(AmfValue &&other) noexcept = default;
AmfValue::~AmfValue() = default;

AmfValue::AmfValue(Type type, AmfComplex *data) : m_type(type), m_data(data) {}

AmfValue AmfValue::integer(qint32 value) { return AmfValue(int(value)); }
AmfValue AmfValue::number(double value) { return AmfValue(value); }

AmfValue AmfValue::date(double msSinceEpoch, qint16 timeZone)
{
    AmfValue v;
    v.m_type = Type::Date;
    v.m_num.d = msSinceEpoch;
    v.m_timeZone = timeZone;
    return v;
}

AmfValue AmfValue::xmlDocument(const QString &xml)
{
    AmfValue v(xml);
    v.m_type = Type::XmlDocument;
    return v;
}

AmfValue AmfValue::xml(const QString &xml)
{
    AmfValue v(xml);
    v.m_type = Type::Xml;
    return v;
}

AmfValue AmfValue::unsupported()
{
    AmfValue v;
    v.m_type = Type::Unsupported;
    return v;
}

AmfValue AmfValue::object(std::initializer_list<AmfMember> members)
{
    auto *d = new AmfComplex;
    for (const AmfMember &m : members)
        d->insert(m.first, m.second);
    return AmfValue(Type::Object, d);
}

AmfValue AmfValue::object(const AmfMembers &members)
{
    auto *d = new AmfComplex;
    for (const AmfMember &m : members)
        d->insert(m.first, m.second);
    return AmfValue(Type::Object, d);
}

AmfValue AmfValue::typedObject(const QString &className, const AmfMembers &members, bool dynamic)
{
    AmfValue v = object(members);
    AmfComplex &d = v.mutableComplex();
    d.name = className;
    d.dynamic = dynamic;
    d.sealedCount = dynamic ? 0 : int(d.members.size());
    return v;
}

AmfValue AmfValue::ecmaArray(const AmfMembers &associative, const QList<AmfValue> &dense)
{
    AmfValue v = object(associative);
    v.m_type = Type::EcmaArray;
    v.mutableComplex().items = dense;
    return v;
}

AmfValue AmfValue::strictArray(const QList<AmfValue> &items)
{
    auto *d = new AmfComplex;
    d->items = items;
    return AmfValue(Type::StrictArray, d);
}

AmfValue AmfValue::byteArray(const QByteArray &bytes)
{
    auto *d = new AmfComplex;
    d->bytes = bytes;
    return AmfValue(Type::ByteArray, d);
}

AmfValue AmfValue::vectorInt(const QList<qint32> &items, bool fixed)
{
    auto *d = new AmfComplex;
    d->ints = items;
    d->fixed = fixed;
    return AmfValue(Type::VectorInt, d);
}

AmfValue AmfValue::vectorUInt(const QList<quint32> &items, bool fixed)
{
    auto *d = new AmfComplex;
    d->uints = items;
    d->fixed = fixed;
    return AmfValue(Type::VectorUInt, d);
}

AmfValue AmfValue::vectorDouble(const QList<double> &items, bool fixed)
{
    auto *d = new AmfComplex;
    d->doubles = items;
    d->fixed = fixed;
    return AmfValue(Type::VectorDouble, d);
}

AmfValue AmfValue::vectorObject(const QList<AmfValue> &items, const QString &typeName, bool fixed)
{
    auto *d = new AmfComplex;
    d->items = items;
    d->name = typeName;
    d->fixed = fixed;
    return AmfValue(Type::VectorObject, d);
}

AmfValue AmfValue::dictionary(const QList<AmfDictionaryEntry> &entries, bool weakKeys)
{
    auto *d = new AmfComplex;
    d->entries = entries;
    d->weakKeys = weakKeys;
    return AmfValue(Type::Dictionary, d);
}

const char *AmfValue::typeName(Type type)
{
    switch (type) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Boolean: return "Boolean";
    case Type::Integer: return "integer";
    case Type::Double: return "double";
    case Type::String: return "string";
    case Type::Date: return "Date";
    case Type::XmlDocument: return "XMLDocument";
    case Type::Xml: return "XML";
    case Type::Unsupported: return "unsupported";
    case Type::Object: return "object";
    case Type::EcmaArray: return "ECMA array";
    case Type::StrictArray: return "strict array";
    case Type::ByteArray: return "ByteArray";
    case Type::VectorInt: return "Vector<int>";
    case Type::VectorUInt: return "Vector<uint>";
    case Type::VectorDouble: return "Vector<Number>";
    case Type::VectorObject: return "Vector<Object>";
    case Type::Dictionary: return "Dictionary";
    }
    return "?";
}

bool AmfValue::isVector() const
{
    return m_type == Type::VectorInt || m_type == Type::VectorUInt || m_type == Type::VectorDouble
        || m_type == Type::VectorObject;
}

bool AmfValue::isComplex() const { return m_type >= Type::Object; }

AmfComplex &AmfValue::mutableComplex()
{
    if (!m_data)
        m_data = new AmfComplex;
    else
        m_data.detach();
    return *m_data;
}

bool AmfValue::toBool() const
{
    switch (m_type) {
    case Type::Boolean: return m_num.b;
    case Type::Integer: return m_num.i != 0;
    case Type::Double: return m_num.d != 0.0 && !std::isnan(m_num.d);
    default: return false;
    }
}

double AmfValue::toDouble() const
{
    switch (m_type) {
    case Type::Integer: return m_num.i;
    case Type::Double:
    case Type::Date: return m_num.d;
    default: return 0.0;
    }
}

int AmfValue::toInt() const
{
    if (m_type == Type::Integer)
        return m_num.i;
    if (m_type == Type::Double && std::isfinite(m_num.d) && m_num.d >= -2147483648.0
        && m_num.d < 2147483648.0)
        return int(m_num.d);
    return 0;
}

QString AmfValue::toString() const
{
    switch (m_type) {
    case Type::String:
    case Type::XmlDocument:
    case Type::Xml: return m_text;
    case Type::Integer: return QString::number(m_num.i);
    case Type::Double: return QString::number(m_num.d, 'g', 17);
    case Type::Boolean: return m_num.b ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

QByteArray AmfValue::toByteArray() const
{
    return m_type == Type::ByteArray ? m_data->bytes : QByteArray();
}

AmfValue AmfValue::member(QStringView key) const
{
    if ((m_type != Type::Object && m_type != Type::EcmaArray) || !m_data)
        return {};
    const qsizetype at = m_data->find(key);
    return at >= 0 ? m_data->members.at(at).second : AmfValue();
}

bool AmfValue::contains(QStringView key) const
{
    return (m_type == Type::Object || m_type == Type::EcmaArray) && m_data && m_data->find(key) >= 0;
}

AmfValue &AmfValue::insert(const QString &key, const AmfValue &value)
{
    if (m_type != Type::Object && m_type != Type::EcmaArray) {
        *this = object();
    }
    mutableComplex().insert(key, value);
    return *this;
}

bool AmfValue::remove(QStringView key)
{
    if ((m_type != Type::Object && m_type != Type::EcmaArray) || !m_data || m_data->find(key) < 0)
        return false;
    AmfComplex &d = mutableComplex();
    const qsizetype at = d.find(key);
    d.members.removeAt(at);
    if (at < d.sealedCount)
        --d.sealedCount;
    d.rebuildIndex();
    return true;
}

const AmfMembers &AmfValue::members() const
{
    if ((m_type == Type::Object || m_type == Type::EcmaArray) && m_data)
        return m_data->members;
    return noMembers();
}

QStringList AmfValue::keys() const
{
    QStringList out;
    for (const AmfMember &m : members())
        out.append(m.first);
    return out;
}

QString AmfValue::className() const
{
    return m_type == Type::Object && m_data ? m_data->name : QString();
}

void AmfValue::setClassName(const QString &name)
{
    if (m_type == Type::Object)
        mutableComplex().name = name;
}

bool AmfValue::isDynamic() const { return m_type == Type::Object && m_data && m_data->dynamic; }

void AmfValue::setDynamic(bool dynamic)
{
    if (m_type == Type::Object)
        mutableComplex().dynamic = dynamic;
}

int AmfValue::sealedMemberCount() const
{
    return m_type == Type::Object && m_data ? m_data->sealedCount : 0;
}

void AmfValue::setSealedMemberCount(int count)
{
    if (m_type != Type::Object)
        return;
    AmfComplex &d = mutableComplex();
    d.sealedCount = qBound(0, count, int(d.members.size()));
}

const QList<AmfValue> &AmfValue::items() const
{
    if ((m_type == Type::EcmaArray || m_type == Type::StrictArray || m_type == Type::VectorObject)
        && m_data)
        return m_data->items;
    return noItems();
}

AmfValue AmfValue::at(qsizetype index) const
{
    const QList<AmfValue> &list = items();
    return index >= 0 && index < list.size() ? list.at(index) : AmfValue();
}

void AmfValue::append(const AmfValue &value)
{
    if (m_type != Type::EcmaArray && m_type != Type::StrictArray && m_type != Type::VectorObject)
        *this = strictArray();
    mutableComplex().items.append(value);
}

qsizetype AmfValue::size() const
{
    if (!m_data)
        return 0;
    switch (m_type) {
    case Type::Object: return m_data->members.size();
    case Type::EcmaArray: return m_data->items.size() + m_data->members.size();
    case Type::StrictArray:
    case Type::VectorObject: return m_data->items.size();
    case Type::ByteArray: return m_data->bytes.size();
    case Type::VectorInt: return m_data->ints.size();
    case Type::VectorUInt: return m_data->uints.size();
    case Type::VectorDouble: return m_data->doubles.size();
    case Type::Dictionary: return m_data->entries.size();
    default: return 0;
    }
}

const QList<qint32> &AmfValue::intItems() const
{
    static const QList<qint32> empty;
    return m_type == Type::VectorInt ? m_data->ints : empty;
}

const QList<quint32> &AmfValue::uintItems() const
{
    static const QList<quint32> empty;
    return m_type == Type::VectorUInt ? m_data->uints : empty;
}

const QList<double> &AmfValue::doubleItems() const
{
    static const QList<double> empty;
    return m_type == Type::VectorDouble ? m_data->doubles : empty;
}

QString AmfValue::vectorTypeName() const
{
    return m_type == Type::VectorObject ? m_data->name : QString();
}

bool AmfValue::isFixedVector() const { return isVector() && m_data->fixed; }

const QList<AmfDictionaryEntry> &AmfValue::entries() const
{
    static const QList<AmfDictionaryEntry> empty;
    return m_type == Type::Dictionary ? m_data->entries : empty;
}

bool AmfValue::hasWeakKeys() const { return m_type == Type::Dictionary && m_data->weakKeys; }

AmfValue AmfValue::dictionaryValue(const AmfValue &key) const
{
    for (const AmfDictionaryEntry &e : entries()) {
        if (e.first == key)
            return e.second;
    }
    return {};
}

const void *AmfValue::identity() const { return isComplex() ? m_data.constData() : nullptr; }

static bool sameDouble(double a, double b)
{
    // Bit patterns, so NaN equals NaN and 0.0 differs from -0.0: a round trip keeps both.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool AmfValue::operator==(const AmfValue &other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Undefined:
    case Type::Null:
    case Type::Unsupported: return true;
    case Type::Boolean: return m_num.b == other.m_num.b;
    case Type::Integer: return m_num.i == other.m_num.i;
    case Type::Double: return sameDouble(m_num.d, other.m_num.d);
    case Type::Date: return sameDouble(m_num.d, other.m_num.d) && m_timeZone == other.m_timeZone;
    case Type::String:
    case Type::XmlDocument:
    case Type::Xml: return m_text == other.m_text;
    default: break;
    }
    const AmfComplex *a = m_data.constData();
    const AmfComplex *b = other.m_data.constData();
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    switch (m_type) {
    case Type::Object:
        return a->name == b->name && a->dynamic == b->dynamic && a->sealedCount == b->sealedCount
            && a->members == b->members;
    case Type::EcmaArray: return a->members == b->members && a->items == b->items;
    case Type::StrictArray: return a->items == b->items;
    case Type::ByteArray: return a->bytes == b->bytes;
    case Type::VectorInt: return a->fixed == b->fixed && a->ints == b->ints;
    case Type::VectorUInt: return a->fixed == b->fixed && a->uints == b->uints;
    case Type::VectorDouble:
        if (a->fixed != b->fixed || a->doubles.size() != b->doubles.size())
            return false;
        for (qsizetype i = 0; i < a->doubles.size(); ++i) {
            if (!sameDouble(a->doubles.at(i), b->doubles.at(i)))
                return false;
        }
        return true;
    case Type::VectorObject:
        return a->fixed == b->fixed && a->name == b->name && a->items == b->items;
    case Type::Dictionary: return a->weakKeys == b->weakKeys && a->entries == b->entries;
    default: return false;
    }
}

static void appendQuoted(QString &out, const QString &text)
{
    out += u'"';
    for (QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    out += u'"';
}

void AmfValue::appendDebug(QString &out, int depth) const
{
    // Shared instances can make a small value print huge; a dump is for reading, so cap it.
    if (depth > 32 || out.size() > 200000) {
        out += QStringLiteral("...");
        return;
    }
    const AmfComplex *d = m_data.constData();
    switch (m_type) {
    case Type::Undefined: out += QStringLiteral("undefined"); return;
    case Type::Null: out += QStringLiteral("null"); return;
    case Type::Unsupported: out += QStringLiteral("unsupported"); return;
    case Type::Boolean: out += m_num.b ? QStringLiteral("true") : QStringLiteral("false"); return;
    case Type::Integer: out += QString::number(m_num.i); return;
    case Type::Double: out += QString::number(m_num.d, 'g', 17) + QStringLiteral("d"); return;
    case Type::String: appendQuoted(out, m_text); return;
    case Type::Date:
        out += QStringLiteral("Date(%1, tz %2)").arg(QString::number(m_num.d, 'g', 17)).arg(m_timeZone);
        return;
    case Type::XmlDocument: out += QStringLiteral("XMLDocument"); appendQuoted(out, m_text); return;
    case Type::Xml: out += QStringLiteral("XML"); appendQuoted(out, m_text); return;
    default: break;
    }
    if (!d) {
        out += QString::fromLatin1(typeName(m_type)) + QStringLiteral("(empty)");
        return;
    }
    auto appendMembers = [&](qsizetype from) {
        for (qsizetype i = 0; i < d->members.size(); ++i) {
            if (i > 0 || from > 0)
                out += QStringLiteral(", ");
            if (m_type == Type::Object && i == d->sealedCount && d->sealedCount > 0)
                out += QStringLiteral("| ");
            appendQuoted(out, d->members.at(i).first);
            out += QStringLiteral(": ");
            d->members.at(i).second.appendDebug(out, depth + 1);
        }
    };
    auto appendItems = [&]() {
        for (qsizetype i = 0; i < d->items.size(); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            d->items.at(i).appendDebug(out, depth + 1);
        }
    };
    switch (m_type) {
    case Type::Object:
        if (!d->name.isEmpty())
            out += d->name + u' ';
        if (!d->dynamic)
            out += QStringLiteral("sealed ");
        out += u'{';
        appendMembers(0);
        out += u'}';
        return;
    case Type::EcmaArray:
        out += QStringLiteral("ECMA[");
        appendItems();
        appendMembers(d->items.size());
        out += u']';
        return;
    case Type::StrictArray:
        out += u'[';
        appendItems();
        out += u']';
        return;
    case Type::ByteArray:
        out += QStringLiteral("ByteArray(") + QString::fromLatin1(d->bytes.left(64).toHex())
            + (d->bytes.size() > 64 ? QStringLiteral("...") : QString()) + u')';
        return;
    case Type::VectorInt:
    case Type::VectorUInt:
    case Type::VectorDouble: {
        out += QString::fromLatin1(typeName(m_type)) + (d->fixed ? QStringLiteral(" fixed") : QString())
            + u'[';
        const qsizetype n = size();
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            if (m_type == Type::VectorInt)
                out += QString::number(d->ints.at(i));
            else if (m_type == Type::VectorUInt)
                out += QString::number(d->uints.at(i));
            else
                out += QString::number(d->doubles.at(i), 'g', 17);
        }
        out += u']';
        return;
    }
    case Type::VectorObject:
        out += QStringLiteral("Vector<") + d->name + u'>' + (d->fixed ? QStringLiteral(" fixed") : QString())
            + u'[';
        appendItems();
        out += u']';
        return;
    case Type::Dictionary:
        out += QStringLiteral("Dictionary") + (d->weakKeys ? QStringLiteral(" weak") : QString())
            + u'{';
        for (qsizetype i = 0; i < d->entries.size(); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            d->entries.at(i).first.appendDebug(out, depth + 1);
            out += QStringLiteral(" => ");
            d->entries.at(i).second.appendDebug(out, depth + 1);
        }
        out += u'}';
        return;
    default: return;
    }
}

QString AmfValue::toDebugString() const
{
    QString out;
    appendDebug(out, 0);
    return out;
}

QDebug operator<<(QDebug debug, const AmfValue &value)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << value.toDebugString();
    return debug;
}

} // namespace rtmp
