#include "rtmp/AmfValue.h"
#include "rtmp/AmfPrivate.h"

#include <QDebug>

#include <cmath>
#include <cstring>
#include <limits>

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
AmfValue::AmfValue(unsigned long value)
    : AmfValue(value <= quint64(std::numeric_limits<qint64>::max()) ? AmfValue(qint64(value))
                                                                    : AmfValue(double(value)))
{
}
AmfValue::AmfValue(unsigned long long value)
    : AmfValue(value <= quint64(std::numeric_limits<qint64>::max()) ? AmfValue(qint64(value))
                                                                    : AmfValue(double(value)))
{
}
AmfValue::AmfValue(const QString &value) : m_type(Type::String)
{
    setText(QString(value));
}
AmfValue::AmfValue(QString &&value) : m_type(Type::String)
{
    setText(std::move(value));
}
AmfValue::AmfValue(QStringView value) : m_type(Type::String)
{
    setText(value.toString());
}
AmfValue::AmfValue(const char *utf8) : m_type(Type::String)
{
    setText(QString::fromUtf8(utf8));
}
AmfValue::AmfValue(QLatin1StringView value) : m_type(Type::String)
{
    setText(QString(value));
}

#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_AMF_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_AMF_ASAN 1
#endif
#endif
#ifdef LUMORA_AMF_ASAN
#include <sanitizer/asan_interface.h>
// Pooled data is poisoned, and the leak checker skips poisoned memory unless told otherwise: the
// buffers a pooled instance keeps for reuse would look leaked.
extern "C" const char *__lsan_default_options()
{
    return "use_poisoned=1";
}
#endif

namespace {
// Short names and codes live for the process in a per-thread arena that is never freed, so the
// decoders hand out raw-data QStrings: copying and dropping them touches no reference count. The
// arena is bounded; past it strings are ordinary shared ones.
QString amfPermanentString(QString text)
{
    constexpr qsizetype BlockChars = 32 * 1024;
    constexpr int MaxBlocks = 32; // 2 MB of UTF-16 per thread at most
    struct Arena
    {
        char16_t *block = nullptr;
        qsizetype used = BlockChars;
        int blocks = 0;
        char16_t *all[MaxBlocks] = {}; // every block stays reachable, so leak checkers see no leak
    };
    static thread_local Arena arena __attribute__((tls_model("initial-exec")));
    const qsizetype n = text.size();
    if (arena.used + n + 1 > BlockChars) {
        if (arena.blocks == MaxBlocks || n + 1 > BlockChars)
            return text;
        arena.block = static_cast<char16_t *>(::operator new(BlockChars * sizeof(char16_t)));
        arena.used = 0;
        arena.all[arena.blocks++] = arena.block;
    }
    char16_t *at = arena.block + arena.used;
    std::memcpy(at, text.constData(), size_t(n) * sizeof(char16_t));
    at[n] = u'\0'; // terminated like the data of any other QString
    arena.used += n + 1;
    return QString::fromRawData(reinterpret_cast<const QChar *>(at), n);
}
} // namespace

constinit thread_local detail::AmfShortName detail::amfShortNames[256];

QString amfDecodeCachedString(const char *utf8, qsizetype size)
{
    constexpr qsizetype MaxCached = 32;
    constexpr quint32 Slots = 512;
    if (size <= 0)
        return QString();
    if (size > MaxCached)
        return QString::fromUtf8(utf8, size);
    struct Slot
    {
        quint64 words[4]; // the bytes as loaded below
        qsizetype size = 0;
        QString text;
    };
    // The library lives in executables, so the cheap initial-exec model fits.
    static thread_local Slot cache[Slots] __attribute__((tls_model("initial-exec")));
    // Fixed-size loads that together cover every byte; equal sizes and words mean equal bytes.
    quint64 w[4] = {0, 0, 0, 0};
    auto load8 = [](const char *p) {
        quint64 v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto load4 = [](const char *p) {
        quint32 v;
        std::memcpy(&v, p, 4);
        return quint64(v);
    };
    if (size >= 16) {
        w[0] = load8(utf8);
        w[1] = load8(utf8 + 8);
        w[2] = load8(utf8 + size - 16);
        w[3] = load8(utf8 + size - 8);
    } else if (size >= 8) {
        w[0] = load8(utf8);
        w[1] = load8(utf8 + size - 8);
    } else if (size >= 4) {
        w[0] = load4(utf8) | (load4(utf8 + size - 4) << 32);
    } else {
        w[0] = quint64(quint8(utf8[0])) | (quint64(quint8(utf8[size / 2])) << 8) |
               (quint64(quint8(utf8[size - 1])) << 16);
    }
    // Names and codes mostly fit in 16 bytes: their last two words are zero and stay out of the
    // mix and the compare (equal sizes mean those words are zero in the slot too).
    const bool wide = size >= 16;
    quint64 mix = (w[0] * 0x9E3779B97F4A7C15ull) ^ (w[1] * 0xC2B2AE3D27D4EB4Full) ^ quint64(size);
    if (wide)
        mix ^= (w[2] * 0x165667B19E3779F9ull) ^ (w[3] * 0x27D4EB2F165667C5ull);
    // Two ways per set, most recent first, so two busy strings that meet in a set both stay.
    static_assert(Slots == 512, "the set index below takes 8 bits");
    Slot *set = &cache[((mix * 0x9E3779B97F4A7C15ull) >> 56) << 1];
    auto same = [&](const Slot &s) {
        return s.size == size && s.words[0] == w[0] && s.words[1] == w[1] &&
               (!wide || (s.words[2] == w[2] && s.words[3] == w[3]));
    };
    if (same(set[0]))
        return set[0].text;
    if (same(set[1])) {
        std::swap(set[0], set[1]);
        return set[0].text;
    }
    std::swap(set[0], set[1]);
    std::memcpy(set[0].words, w, sizeof w);
    set[0].size = size;
    set[0].text = amfPermanentString(QString::fromUtf8(utf8, size));
    return set[0].text;
}

namespace {
// Released data waits in a per-thread pool for reuse. Under AddressSanitizer the pooled data is
// poisoned, so a use after release is still reported while the pool runs as it ships.
struct ComplexPool
{
    static constexpr int Capacity = 256;
    // Members are 48 bytes: room for 24 of them, the step a list of 11 grows to, is about a
    // kilobyte kept per pooled instance.
    static constexpr qsizetype KeptRoom = 24;
    AmfComplex *free[Capacity];
    int count = 0;
    // Data whose last holder went away, waiting for its members and items to be released in turn.
    AmfComplex *released = nullptr;
    bool releasing = false;

    static void poison(AmfComplex *d)
    {
#ifdef LUMORA_AMF_ASAN
        ASAN_POISON_MEMORY_REGION(d, sizeof(AmfComplex));
#else
        Q_UNUSED(d);
#endif
    }
    static void unpoison(AmfComplex *d)
    {
#ifdef LUMORA_AMF_ASAN
        ASAN_UNPOISON_MEMORY_REGION(d, sizeof(AmfComplex));
#else
        Q_UNUSED(d);
#endif
    }
    void recycle(AmfComplex *d)
    {
        // Only small, plain instances are kept; the rest give their memory back.
        if (d->members.capacity() > KeptRoom || d->items.capacity() > KeptRoom || !d->bytes.isNull() ||
            !d->ints.isEmpty() || !d->uints.isEmpty() || !d->doubles.isEmpty() || !d->entries.isEmpty() ||
            !d->index.isEmpty()) {
            delete d;
            return;
        }
        d->members.clear();
        d->items.clear();
        d->name = QString();
        d->sealedCount = 0;
        d->dynamic = true;
        d->fixed = false;
        d->weakKeys = false;
        // Clearing released the members and items, which only joined the released list: the room
        // left is known only now.
        if (count == Capacity) {
            delete d;
            return;
        }
        poison(d);
        free[count++] = d;
    }
    ~ComplexPool()
    {
        while (count > 0) {
            AmfComplex *d = free[--count];
            unpoison(d);
            delete d;
        }
    }
};
ComplexPool &complexPool()
{
    static thread_local ComplexPool pool __attribute__((tls_model("initial-exec")));
    return pool;
}
} // namespace

namespace {
struct BufferPool
{
    static constexpr int Capacity = 16;
    AmfBuffer *free[Capacity];
    int count = 0;
    ~BufferPool()
    {
        while (count > 0)
            delete free[--count];
    }
};
BufferPool &bufferPool()
{
    static thread_local BufferPool pool __attribute__((tls_model("initial-exec")));
    return pool;
}

struct TextPool
{
    static constexpr int Capacity = 64;
    AmfText *free[Capacity];
    int count = 0;
    ~TextPool()
    {
        while (count > 0)
            delete free[--count];
    }
};
TextPool &textPool()
{
    static thread_local TextPool pool __attribute__((tls_model("initial-exec")));
    return pool;
}
} // namespace

void AmfValue::setText(QString &&text)
{
    if (text.isNull())
        return; // null text needs no data
    TextPool &pool = textPool();
    AmfText *t = pool.count > 0 ? pool.free[--pool.count] : new AmfText;
    t->text = std::move(text);
    t->ref.ref();
    m_shared = t;
}

const QString *AmfValue::text() const
{
    if (m_shared && m_shared->kind == detail::AmfRefCount::Text)
        return &static_cast<const AmfText *>(m_shared)->text;
    return nullptr;
}

AmfBuffer *AmfBuffer::create(const QByteArray &data)
{
    BufferPool &pool = bufferPool();
    AmfBuffer *b = pool.count > 0 ? pool.free[--pool.count] : new AmfBuffer;
    b->bytes = data;
    return b;
}

AmfComplex *AmfComplex::create()
{
    ComplexPool &pool = complexPool();
    if (pool.count == 0)
        return new AmfComplex;
    AmfComplex *d = pool.free[--pool.count];
    ComplexPool::unpoison(d);
    return d;
}

void detail::destroyComplex(AmfRefCount *shared) noexcept
{
    // Releasing data releases its members and items, and those theirs: a list instead of
    // recursion, so however deep a value is, releasing it takes constant stack.
    if (shared->kind == AmfRefCount::Text) {
        TextPool &pool = textPool();
        auto *t = static_cast<AmfText *>(shared);
        t->text = QString();
        if (pool.count == TextPool::Capacity) {
            delete t;
            return;
        }
        pool.free[pool.count++] = t;
        return;
    }
    if (shared->kind == AmfRefCount::Buffer) {
        BufferPool &pool = bufferPool();
        auto *b = static_cast<AmfBuffer *>(shared);
        b->bytes = QByteArray();
        if (pool.count == BufferPool::Capacity) {
            delete b;
            return;
        }
        pool.free[pool.count++] = b;
        return;
    }
    auto *d = static_cast<AmfComplex *>(shared);
    ComplexPool &pool = complexPool();
    d->nextReleased = pool.released;
    pool.released = d;
    if (pool.releasing)
        return;
    pool.releasing = true;
    while (AmfComplex *next = pool.released) {
        pool.released = next->nextReleased;
        pool.recycle(next);
    }
    pool.releasing = false;
}

AmfValue AmfValue::integer(qint32 value)
{
    return AmfValue(int(value));
}
AmfValue AmfValue::number(double value)
{
    return AmfValue(value);
}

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
    auto *d = AmfComplex::create();
    for (const AmfMember &m : members)
        d->insert(m.first, m.second);
    return AmfValue(Type::Object, d);
}

AmfValue AmfValue::object(const AmfMembers &members)
{
    auto *d = AmfComplex::create();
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
    auto *d = AmfComplex::create();
    d->items = items;
    return AmfValue(Type::StrictArray, d);
}

AmfValue AmfValue::byteArray(const QByteArray &bytes)
{
    auto *d = AmfComplex::create();
    d->bytes = bytes;
    return AmfValue(Type::ByteArray, d);
}

AmfValue AmfValue::vectorInt(const QList<qint32> &items, bool fixed)
{
    auto *d = AmfComplex::create();
    d->ints = items;
    d->fixed = fixed;
    return AmfValue(Type::VectorInt, d);
}

AmfValue AmfValue::vectorUInt(const QList<quint32> &items, bool fixed)
{
    auto *d = AmfComplex::create();
    d->uints = items;
    d->fixed = fixed;
    return AmfValue(Type::VectorUInt, d);
}

AmfValue AmfValue::vectorDouble(const QList<double> &items, bool fixed)
{
    auto *d = AmfComplex::create();
    d->doubles = items;
    d->fixed = fixed;
    return AmfValue(Type::VectorDouble, d);
}

AmfValue AmfValue::vectorObject(const QList<AmfValue> &items, const QString &typeName, bool fixed)
{
    auto *d = AmfComplex::create();
    d->items = items;
    d->name = typeName;
    d->fixed = fixed;
    return AmfValue(Type::VectorObject, d);
}

AmfValue AmfValue::dictionary(const QList<AmfDictionaryEntry> &entries, bool weakKeys)
{
    auto *d = AmfComplex::create();
    d->entries = entries;
    d->weakKeys = weakKeys;
    return AmfValue(Type::Dictionary, d);
}

const char *AmfValue::typeName(Type type)
{
    switch (type) {
    case Type::Undefined:
        return "undefined";
    case Type::Null:
        return "null";
    case Type::Boolean:
        return "Boolean";
    case Type::Integer:
        return "integer";
    case Type::Double:
        return "double";
    case Type::String:
        return "string";
    case Type::Date:
        return "Date";
    case Type::XmlDocument:
        return "XMLDocument";
    case Type::Xml:
        return "XML";
    case Type::Unsupported:
        return "unsupported";
    case Type::Object:
        return "object";
    case Type::EcmaArray:
        return "ECMA array";
    case Type::StrictArray:
        return "strict array";
    case Type::ByteArray:
        return "ByteArray";
    case Type::VectorInt:
        return "Vector<int>";
    case Type::VectorUInt:
        return "Vector<uint>";
    case Type::VectorDouble:
        return "Vector<Number>";
    case Type::VectorObject:
        return "Vector<Object>";
    case Type::Dictionary:
        return "Dictionary";
    }
    return "?";
}

bool AmfValue::isVector() const
{
    return m_type == Type::VectorInt || m_type == Type::VectorUInt || m_type == Type::VectorDouble ||
           m_type == Type::VectorObject;
}

bool AmfValue::isComplex() const
{
    return m_type >= Type::Object;
}

AmfComplex &AmfValue::mutableComplex()
{
    if (!m_shared) {
        m_shared = AmfComplex::create();
        m_shared->ref.ref();
    } else if (m_shared->ref.loadRelaxed() != 1) {
        // Copy on write: the other holders keep the instance they share.
        AmfComplex *copy = new AmfComplex(*complex());
        copy->ref.ref();
        if (!m_shared->ref.deref())
            detail::destroyComplex(m_shared);
        m_shared = copy;
    }
    return *complex();
}

bool AmfValue::toBool() const
{
    switch (m_type) {
    case Type::Boolean:
        return m_num.b;
    case Type::Integer:
        return m_num.i != 0;
    case Type::Double:
        return m_num.d != 0.0 && !std::isnan(m_num.d);
    default:
        return false;
    }
}

double AmfValue::toDouble() const
{
    switch (m_type) {
    case Type::Integer:
        return m_num.i;
    case Type::Double:
    case Type::Date:
        return m_num.d;
    default:
        return 0.0;
    }
}

int AmfValue::toInt() const
{
    if (m_type == Type::Integer)
        return m_num.i;
    if (m_type == Type::Double && std::isfinite(m_num.d) && m_num.d >= -2147483648.0 &&
        m_num.d < 2147483648.0)
        return int(m_num.d);
    return 0;
}

QString AmfValue::toString() const
{
    switch (m_type) {
    case Type::String:
        if (isView())
            return amfDecodeString(m_num.view, qsizetype(m_viewSize));
        [[fallthrough]];
    case Type::XmlDocument:
    case Type::Xml:
        if (const QString *t = text())
            return *t;
        return QString();
    case Type::Integer:
        return QString::number(m_num.i);
    case Type::Double:
        return QString::number(m_num.d, 'g', 17);
    case Type::Boolean:
        return m_num.b ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

QByteArray AmfValue::toByteArray() const
{
    return m_type == Type::ByteArray ? complex()->bytes : QByteArray();
}

AmfValue AmfValue::member(QStringView key) const
{
    if ((m_type != Type::Object && m_type != Type::EcmaArray) || !m_shared)
        return {};
    const qsizetype at = complex()->find(key);
    return at >= 0 ? complex()->members.at(at).second : AmfValue();
}

bool AmfValue::contains(QStringView key) const
{
    return (m_type == Type::Object || m_type == Type::EcmaArray) && m_shared && complex()->find(key) >= 0;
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
    if ((m_type != Type::Object && m_type != Type::EcmaArray) || !m_shared || complex()->find(key) < 0)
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
    if ((m_type == Type::Object || m_type == Type::EcmaArray) && m_shared)
        return complex()->members;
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
    return m_type == Type::Object && m_shared ? complex()->name : QString();
}

void AmfValue::setClassName(const QString &name)
{
    if (m_type == Type::Object)
        mutableComplex().name = name;
}

bool AmfValue::isDynamic() const
{
    return m_type == Type::Object && m_shared && complex()->dynamic;
}

void AmfValue::setDynamic(bool dynamic)
{
    if (m_type == Type::Object)
        mutableComplex().dynamic = dynamic;
}

int AmfValue::sealedMemberCount() const
{
    return m_type == Type::Object && m_shared ? complex()->sealedCount : 0;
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
    if ((m_type == Type::EcmaArray || m_type == Type::StrictArray || m_type == Type::VectorObject) &&
        m_shared)
        return complex()->items;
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
    if (!m_shared)
        return 0;
    switch (m_type) {
    case Type::Object:
        return complex()->members.size();
    case Type::EcmaArray:
        return complex()->items.size() + complex()->members.size();
    case Type::StrictArray:
    case Type::VectorObject:
        return complex()->items.size();
    case Type::ByteArray:
        return complex()->bytes.size();
    case Type::VectorInt:
        return complex()->ints.size();
    case Type::VectorUInt:
        return complex()->uints.size();
    case Type::VectorDouble:
        return complex()->doubles.size();
    case Type::Dictionary:
        return complex()->entries.size();
    default:
        return 0;
    }
}

const QList<qint32> &AmfValue::intItems() const
{
    static const QList<qint32> empty;
    return m_type == Type::VectorInt ? complex()->ints : empty;
}

const QList<quint32> &AmfValue::uintItems() const
{
    static const QList<quint32> empty;
    return m_type == Type::VectorUInt ? complex()->uints : empty;
}

const QList<double> &AmfValue::doubleItems() const
{
    static const QList<double> empty;
    return m_type == Type::VectorDouble ? complex()->doubles : empty;
}

QString AmfValue::vectorTypeName() const
{
    return m_type == Type::VectorObject ? complex()->name : QString();
}

bool AmfValue::isFixedVector() const
{
    return isVector() && complex()->fixed;
}

const QList<AmfDictionaryEntry> &AmfValue::entries() const
{
    static const QList<AmfDictionaryEntry> empty;
    return m_type == Type::Dictionary ? complex()->entries : empty;
}

bool AmfValue::hasWeakKeys() const
{
    return m_type == Type::Dictionary && complex()->weakKeys;
}

AmfValue AmfValue::dictionaryValue(const AmfValue &key) const
{
    for (const AmfDictionaryEntry &e : entries()) {
        if (e.first == key)
            return e.second;
    }
    return {};
}

const void *AmfValue::identity() const
{
    return isComplex() ? complex() : nullptr;
}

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
    case Type::Unsupported:
        return true;
    case Type::Boolean:
        return m_num.b == other.m_num.b;
    case Type::Integer:
        return m_num.i == other.m_num.i;
    case Type::Double:
        return sameDouble(m_num.d, other.m_num.d);
    case Type::Date:
        return sameDouble(m_num.d, other.m_num.d) && m_timeZone == other.m_timeZone;
    case Type::String:
    case Type::XmlDocument:
    case Type::Xml: {
        // A null string equals an empty one, as QString has it.
        if (isView() && other.isView())
            return m_viewSize == other.m_viewSize && std::memcmp(m_num.view, other.m_num.view, m_viewSize) == 0;
        const QString *a = text();
        const QString *b = other.text();
        if (isView())
            return b ? *b == view() : m_viewSize == 0;
        if (other.isView())
            return a ? *a == other.view() : other.m_viewSize == 0;
        if (a && b)
            return *a == *b;
        return (a ? a->size() : 0) == (b ? b->size() : 0);
    }
    default:
        break;
    }
    const AmfComplex *a = complex();
    const AmfComplex *b = other.complex();
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    switch (m_type) {
    case Type::Object:
        return a->name == b->name && a->dynamic == b->dynamic && a->sealedCount == b->sealedCount &&
               a->members == b->members;
    case Type::EcmaArray:
        return a->members == b->members && a->items == b->items;
    case Type::StrictArray:
        return a->items == b->items;
    case Type::ByteArray:
        return a->bytes == b->bytes;
    case Type::VectorInt:
        return a->fixed == b->fixed && a->ints == b->ints;
    case Type::VectorUInt:
        return a->fixed == b->fixed && a->uints == b->uints;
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
    case Type::Dictionary:
        return a->weakKeys == b->weakKeys && a->entries == b->entries;
    default:
        return false;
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

namespace {
constexpr qsizetype DebugChars = 200000;
// Shared instances can make a small value print huge; a dump is for reading, so it stops here.
bool debugFull(QString &out)
{
    if (out.size() <= DebugChars)
        return false;
    out += QStringLiteral("...");
    return true;
}
} // namespace

void AmfValue::appendDebug(QString &out, int depth) const
{
    if (depth > 32 || out.size() > DebugChars) {
        out += QStringLiteral("...");
        return;
    }
    const AmfComplex *d = complex();
    switch (m_type) {
    case Type::Undefined:
        out += QStringLiteral("undefined");
        return;
    case Type::Null:
        out += QStringLiteral("null");
        return;
    case Type::Unsupported:
        out += QStringLiteral("unsupported");
        return;
    case Type::Boolean:
        out += m_num.b ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case Type::Integer:
        out += QString::number(m_num.i);
        return;
    case Type::Double:
        out += QString::number(m_num.d, 'g', 17) + QStringLiteral("d");
        return;
    case Type::String:
        appendQuoted(out, toString());
        return;
    case Type::Date:
        out += QStringLiteral("Date(%1, tz %2)").arg(QString::number(m_num.d, 'g', 17)).arg(m_timeZone);
        return;
    case Type::XmlDocument:
        out += QStringLiteral("XMLDocument");
        appendQuoted(out, toString());
        return;
    case Type::Xml:
        out += QStringLiteral("XML");
        appendQuoted(out, toString());
        return;
    default:
        break;
    }
    if (!d) {
        out += QString::fromLatin1(typeName(m_type)) + QStringLiteral("(empty)");
        return;
    }
    auto appendMembers = [&](qsizetype from) {
        for (qsizetype i = 0; i < d->members.size() && !debugFull(out); ++i) {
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
        for (qsizetype i = 0; i < d->items.size() && !debugFull(out); ++i) {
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
        out += QStringLiteral("ByteArray(") + QString::fromLatin1(d->bytes.left(64).toHex()) +
               (d->bytes.size() > 64 ? QStringLiteral("...") : QString()) + u')';
        return;
    case Type::VectorInt:
    case Type::VectorUInt:
    case Type::VectorDouble: {
        out +=
            QString::fromLatin1(typeName(m_type)) + (d->fixed ? QStringLiteral(" fixed") : QString()) + u'[';
        const qsizetype n = size();
        for (qsizetype i = 0; i < n && !debugFull(out); ++i) {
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
        out += QStringLiteral("Vector<") + d->name + u'>' +
               (d->fixed ? QStringLiteral(" fixed") : QString()) + u'[';
        appendItems();
        out += u']';
        return;
    case Type::Dictionary:
        out += QStringLiteral("Dictionary") + (d->weakKeys ? QStringLiteral(" weak") : QString()) + u'{';
        for (qsizetype i = 0; i < d->entries.size() && !debugFull(out); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            d->entries.at(i).first.appendDebug(out, depth + 1);
            out += QStringLiteral(" => ");
            d->entries.at(i).second.appendDebug(out, depth + 1);
        }
        out += u'}';
        return;
    default:
        return;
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
