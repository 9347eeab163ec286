/*
 * Keeps AMF values in two forms and lets callers use both alike: values built by a program hold
 * reference-counted data of their own, while decoded ones point at nodes, names and text inside an
 * arena. Reading methods test node() for the decoded form and otherwise go to complex() or text().
 * Changing methods go through mutableComplex() first, which copies decoded or shared data before
 * anything is written. The data, texts and arenas come from per-thread pools, and destroyComplex()
 * takes them back when the last hold is gone. Short decoded strings pass through a per-thread
 * cache backed by one arena for the whole process.
 */
#include "rtmp/AmfValue.h"
#include "rtmp/AmfPrivate.h"
#include "rtmp/AmfIndexMap.h"

#include <QDebug>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace rtmp {

namespace {
const AmfMembers &noMembers()
{
    // Built on the first call and shared from then on; callers get a reference to it or a cheap
    // copy, so asking a value of the wrong type for its members allocates nothing.
    static const AmfMembers empty;
    return empty;
}
const QList<AmfValue> &noItems()
{
    static const QList<AmfValue> empty;
    return empty;
}
// The range of a signed 29-bit integer, -268435456 to 268435455. The qint64 constructor below
// keeps whole numbers within it as Integer and the others as Double.
constexpr qint32 Amf3IntMin = -(1 << 28);
constexpr qint32 Amf3IntMax = (1 << 28) - 1;
} // namespace

AmfValue::AmfValue(qint64 value)
{
    // Both ends belong to Integer: 268435455 stays an Integer, 268435456 becomes the Double
    // 268435456.0. A double holds whole numbers exactly up to 2^53, so a larger qint64 is rounded
    // to one a double can hold.
    if (value >= Amf3IntMin && value <= Amf3IntMax) {
        m_type = Type::Integer;
        m_num.i = qint32(value);
    } else {
        m_type = Type::Double;
        m_num.d = double(value);
    }
}
// Values up to the qint64 maximum go through the qint64 constructor and its Integer or Double
// choice. Larger ones, such as 2^63, would not fit a qint64, so they are converted straight to
// double.
AmfValue::AmfValue(unsigned long value)
    : AmfValue(value <= quint64(std::numeric_limits<qint64>::max()) ? AmfValue(qint64(value))
                                                                    : AmfValue(double(value)))
{
}
// unsigned long and unsigned long long are distinct types even where they have the same width, so
// each has its own overload; without one, a call with that type would be ambiguous among the other
// number constructors.
AmfValue::AmfValue(unsigned long long value)
    : AmfValue(value <= quint64(std::numeric_limits<qint64>::max()) ? AmfValue(qint64(value))
                                                                    : AmfValue(double(value)))
{
}
AmfValue::AmfValue(const QString &value) : m_type(Type::String)
{
    // setText() takes over the string it is given, so it gets a temporary that shares value's
    // characters, and value itself stays as it was.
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
// Two tests are needed because GCC announces AddressSanitizer with a predefined macro and Clang
// through __has_feature. The inner test stands on a line of its own because a compiler without
// __has_feature could not parse the call.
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
// Short names and codes live for the process in one arena that is never freed, so the decoders
// hand out raw-data QStrings: copying and dropping them touches no reference count, and a value
// decoded on one thread stays valid after that thread ends. One arena for the process, not one
// per thread: a thread that ends leaves nothing behind, and the bound holds for the process.
// Past the bound strings are ordinary shared ones. The lock is taken only on a miss of the
// per-thread caches in front of it.
QString amfPermanentString(QString text)
{
    constexpr qsizetype BlockChars = 32 * 1024;
    constexpr int MaxBlocks = 32; // 2 MB of UTF-16 at most
    // The views in held point into the blocks. Blocks neither move nor go away, so the keys of the
    // set stay valid; a change that freed or reused a block would leave both the set and the
    // strings handed out dangling.
    struct Arena
    {
        std::mutex lock;
        char16_t *block = nullptr;
        // Starts out as full, so the first string takes the path that allocates a block.
        qsizetype used = BlockChars;
        int blocks = 0;
        char16_t *all[MaxBlocks] = {}; // every block stays reachable, so leak checkers see no leak
        // What the arena holds, so each thread's caches find one copy, not one per thread.
        std::unordered_set<std::u16string_view> held;
    };
    // Never destroyed: threads may still decode while the process exits.
    static Arena &arena = *new Arena;
    const qsizetype n = text.size();
    // A string and its terminator must fit in one block, so text of more than 32767 characters
    // goes back as the ordinary string it came in as.
    if (n + 1 > BlockChars)
        return text;
    // Held from the lookup to the insert, so two threads that bring the same new string cannot
    // both add it.
    std::lock_guard<std::mutex> hold(arena.lock);
    const auto found =
        arena.held.find(std::u16string_view(reinterpret_cast<const char16_t *>(text.constData()), size_t(n)));
    if (found != arena.held.end())
        return QString::fromRawData(reinterpret_cast<const QChar *>(found->data()), n);
    // Text is not split across blocks: with 32760 characters used, a string of 10 needs 32771 and
    // starts a new block, leaving the old tail unused. Once the last block has been handed out,
    // strings already held are still found and short ones may still fit in its tail.
    if (arena.used + n + 1 > BlockChars) {
        if (arena.blocks == MaxBlocks)
            return text;
        // Allocated before the counters change, so if operator new throws, the arena still
        // describes the blocks it has.
        arena.block = static_cast<char16_t *>(::operator new(BlockChars * sizeof(char16_t)));
        arena.used = 0;
        arena.all[arena.blocks++] = arena.block;
    }
    // The characters are copied in first and the set is given a view of the copy; a view of text
    // would dangle as soon as text is destroyed.
    char16_t *at = arena.block + arena.used;
    std::memcpy(at, text.constData(), size_t(n) * sizeof(char16_t));
    at[n] = u'\0'; // terminated like the data of any other QString
    arena.used += n + 1;
    arena.held.insert(std::u16string_view(at, size_t(n)));
    return QString::fromRawData(reinterpret_cast<const QChar *>(at), n);
}
} // namespace

// constinit requires constant initialisation, so no start-up code has to fill the table.
constinit thread_local detail::AmfShortName detail::amfShortNames[256];

// Decodes UTF-8 through a per-thread cache of 256 sets with two slots each. The bytes are packed
// into four words, which both choose the set and serve as the key, so a hit neither decodes nor
// allocates. An empty input gives a null string, and one of more than 32 bytes is decoded afresh
// at each call.
QString amfDecodeCachedString(const char *utf8, qsizetype size)
{
    // Four words of 8 bytes cover at most 32 bytes. Raising this without adding words would let
    // strings that differ only in uncovered bytes match each other.
    constexpr qsizetype MaxCached = 32;
    constexpr quint32 Slots = 512;
    if (size <= 0)
        return QString();
    if (size > MaxCached)
        return QString::fromUtf8(utf8, size);
    struct Slot
    {
        quint64 words[4]; // the bytes as loaded below
        // Zero marks an unused slot. Sizes that reach the cache are at least 1, so same() cannot
        // match such a slot whatever its words hold.
        qsizetype size = 0;
        QString text;
    };
    // The library lives in executables, so the cheap initial-exec model fits.
    static thread_local Slot cache[Slots] __attribute__((tls_model("initial-exec")));
    // Fixed-size loads that together cover every byte; equal sizes and words mean equal bytes.
    quint64 w[4] = {0, 0, 0, 0};
    // Copying through memcpy allows a load from an address of any alignment, which a cast to
    // quint64 pointer would not.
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
    // The last two loads are counted from the end and overlap the first two when needed, so
    // nothing past the input is read. For size 20 the words cover bytes 0-7, 8-15, 4-11 and 12-19;
    // for size 32 they meet without overlap.
    if (size >= 16) {
        w[0] = load8(utf8);
        w[1] = load8(utf8 + 8);
        w[2] = load8(utf8 + size - 16);
        w[3] = load8(utf8 + size - 8);
    } else if (size >= 8) {
        // For size 10 the two words cover bytes 0-7 and 2-9.
        w[0] = load8(utf8);
        w[1] = load8(utf8 + size - 8);
    } else if (size >= 4) {
        // Two loads of 4 bytes share one word: for size 5, bytes 0-3 fill the low half and bytes
        // 1-4 the high half.
        w[0] = load4(utf8) | (load4(utf8 + size - 4) << 32);
    } else {
        // First, middle and last byte cover sizes 1 to 3: size 1 takes byte 0 three times, size 2
        // takes bytes 0, 1, 1, and size 3 takes bytes 0, 1, 2.
        w[0] = quint64(quint8(utf8[0])) | (quint64(quint8(utf8[size / 2])) << 8) |
               (quint64(quint8(utf8[size - 1])) << 16);
    }
    // Names and codes mostly fit in 16 bytes: their last two words are zero and stay out of the
    // mix and the compare (equal sizes mean those words are zero in the slot too).
    const bool wide = size >= 16;
    // The mix only chooses the set. same() compares the size and the words themselves, so two
    // strings that mix alike cost each other a slot but cannot be returned for one another.
    quint64 mix = (w[0] * 0x9E3779B97F4A7C15ull) ^ (w[1] * 0xC2B2AE3D27D4EB4Full) ^ quint64(size);
    if (wide)
        mix ^= (w[2] * 0x165667B19E3779F9ull) ^ (w[3] * 0x27D4EB2F165667C5ull);
    // Two ways per set, most recent first, so two busy strings that meet in a set both stay.
    static_assert(Slots == 512, "the set index below takes 8 bits");
    // The top 8 bits of the product number the set, 0 to 255, and doubling gives its first slot.
    // Set 255 starts at slot 510, so set[1] is slot 511, the last one.
    Slot *set = &cache[((mix * 0x9E3779B97F4A7C15ull) >> 56) << 1];
    auto same = [&](const Slot &s) {
        return s.size == size && s.words[0] == w[0] && s.words[1] == w[1] &&
               (!wide || (s.words[2] == w[2] && s.words[3] == w[3]));
    };
    if (same(set[0]))
        return set[0].text;
    // A hit in the second slot moves to the front, which leaves the less recently used string in
    // set[1], the one a later miss gives up.
    if (same(set[1])) {
        std::swap(set[0], set[1]);
        return set[0].text;
    }
    // On a miss the former front entry moves to the second slot, and the older one comes to the
    // front to be overwritten.
    std::swap(set[0], set[1]);
    std::memcpy(set[0].words, w, sizeof w);
    set[0].size = size;
    // Taken from the process-wide arena where it fits, so the threads' caches share one copy;
    // otherwise an ordinary string, which the slot keeps alive until it is overwritten.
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
    // Entries below count are owned by the pool and poisoned under AddressSanitizer; those from
    // count on are unset or stale and must not be read.
    AmfComplex *free[Capacity];
    int count = 0;
    // Data whose last holder went away, waiting for its members and items to be released in turn.
    AmfComplex *released = nullptr;
    // Set while the loop in destroyComplex() runs. A release that happens inside the loop then
    // only queues its data instead of starting a loop of its own.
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
    // Puts an instance back into its starting state, because AmfComplex::create() hands pooled
    // ones out as they are. A container must either be found empty by the first test or be cleared
    // below, so a field added to AmfComplex needs a place in one of the two; otherwise the next
    // user would inherit its contents.
    void recycle(AmfComplex *d)
    {
        // Only small, plain instances are kept; the rest give their memory back.
        if (d->members.capacity() > KeptRoom || d->items.capacity() > KeptRoom || !d->bytes.isNull() ||
            !d->ints.isEmpty() || !d->uints.isEmpty() || !d->doubles.isEmpty() || !d->entries.isEmpty() ||
            !d->index.isEmpty()) {
            delete d;
            return;
        }
        // Clearing an unshared list keeps its capacity, which is the memory the pool is there to
        // reuse. The values dropped here may hold the last reference to other data, which comes
        // back through destroyComplex() and joins the released list.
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
        // Memory is opened before the delete because the destructor reads the fields of the
        // instance.
        while (count > 0) {
            AmfComplex *d = free[--count];
            unpoison(d);
            delete d;
        }
    }
};
ComplexPool &complexPool()
{
    // Data joins the pool of the thread that drops its last hold, which may differ from the thread
    // that created it. The pools themselves therefore need no lock.
    static thread_local ComplexPool pool __attribute__((tls_model("initial-exec")));
    return pool;
}
} // namespace

namespace {
// The thread lets go of a kept block: its values go with it once no caller holds its list.
void dropKept(AmfKeptLists &kept, int at)
{
    // The slot is emptied before the block is let go, so whatever runs while the values are
    // destroyed finds it free already.
    if (QArrayData *const d = kept.d[at]) {
        kept.d[at] = nullptr;
        // Takes over the hold that the slot had, without adding one. Leaving the scope drops that
        // hold and, if it was the last, destroys the values and frees the block.
        QArrayDataPointer<AmfValue> gone(static_cast<QTypedArrayData<AmfValue> *>(d), kept.values[at],
                                         kept.size[at]);
    }
}

// Released arenas wait here with the largest block they grew, ready for the next message.
struct ArenaPool
{
    static constexpr int Capacity = 8;
    // Compared with a block's whole size, header included. With at most 8 pooled arenas, the spare
    // blocks waiting on a thread stay within 8 MiB.
    static constexpr size_t KeptBlock = 1024 * 1024;
    AmfArena *free[Capacity];
    int count = 0;
    ~ArenaPool()
    {
        // The kept lists first, so they let go of their arenas before the arenas above are freed.
        for (int at = 0; at < AmfKeptLists::Count; ++at)
            dropKept(amfKeptLists, at);
        // Dropping the lists can release their arenas, which come back into this pool through
        // AmfArena::release(), so the count is read only now.
        while (count > 0)
            delete free[--count];
    }
};
ArenaPool &arenaPool()
{
    static thread_local ArenaPool pool __attribute__((tls_model("initial-exec")));
    return pool;
}
} // namespace

thread_local constinit AmfKeptLists amfKeptLists __attribute__((tls_model("initial-exec"))) = {};

namespace {
// Under AddressSanitizer a pooled arena's memory is poisoned, so a view that outlived its
// message is reported even though the memory waits for reuse instead of being freed.
void poisonArena(void *at, size_t n, bool poison)
{
#ifdef LUMORA_AMF_ASAN
    if (poison)
        ASAN_POISON_MEMORY_REGION(at, n);
    else
        ASAN_UNPOISON_MEMORY_REGION(at, n);
#else
    Q_UNUSED(at);
    Q_UNUSED(n);
    Q_UNUSED(poison);
#endif
}
} // namespace

AmfArena::~AmfArena()
{
    // An arena deleted out of the pool is still poisoned, so its memory is opened before the
    // allocator gets it back. reset() then folds any remaining blocks into m_spare, which leaves
    // at most one block to free.
    poisonArena(m_first, FirstBlock, false);
    reset();
    // Poisoning leaves out the block's header, so its size can be read before the rest is opened.
    if (m_spare)
        poisonArena(m_spare, m_spare->size, false);
    ::operator delete(m_spare);
}

// Empties the arena for its next message: allocation starts again at the first block, and of the
// further blocks at most one is kept as the spare. Whatever pointed into the arena is dead
// afterwards.
void AmfArena::reset()
{
    if (!m_blocks) {
        // Most messages fit the first block: the spare, if any, stays as it is (and poisoned).
        m_at = m_first;
        m_end = m_first + FirstBlock;
        return;
    }
    // The largest block stays for the next message, unless it is too large to keep.
    Block *keep = m_spare;
    if (keep) // poisoned while the arena waited in the pool
        poisonArena(reinterpret_cast<char *>(keep) + sizeof(Block), keep->size - sizeof(Block), false);
    // Keeps the largest among the old spare and the blocks of this message. With no spare and
    // blocks of 32768 and 16384 bytes, the first is kept and the second freed. next is read first
    // because b itself may be freed, and operator delete accepts a keep that is still null.
    for (Block *b = m_blocks; b;) {
        Block *next = b->next;
        if (!keep || b->size > keep->size) {
            ::operator delete(keep);
            keep = b;
        } else {
            ::operator delete(b);
        }
        b = next;
    }
    // One huge message must not pin its memory for the rest of the thread's life, so a block past
    // the limit is freed and the next large message allocates anew.
    if (keep && keep->size > ArenaPool::KeptBlock) {
        ::operator delete(keep);
        keep = nullptr;
    }
    m_spare = keep;
    m_blocks = nullptr;
    m_at = m_first;
    m_end = m_first + FirstBlock;
}

// Moves allocation to a block with room for at least n bytes. What is left of the current block
// stays unused until reset().
void AmfArena::grow(size_t n)
{
    const size_t last = m_blocks ? m_blocks->size : FirstBlock;
    // Each new block is at least twice the last and at least 16 KiB, so a large message needs few
    // of them: after a block of 16384 comes one of 32768, unless n asks for more. The extra 16
    // bytes cover rounding the header up to a multiple of 16.
    size_t want = qMax(n + sizeof(Block) + 16, qMax(2 * last, size_t(16 * 1024)));
    Block *b;
    // The spare is taken whenever n fits, even where doubling would have asked for a larger block.
    // If it is too small it stays the spare, and reset() compares it with the new blocks.
    if (m_spare && m_spare->size >= n + sizeof(Block) + 16) {
        b = m_spare;
        m_spare = nullptr;
        poisonArena(reinterpret_cast<char *>(b) + sizeof(Block), b->size - sizeof(Block), false);
    } else {
        b = static_cast<Block *>(::operator new(want));
        b->size = want;
    }
    // The newest block goes to the head, where the next grow() reads its size. Older blocks stay
    // linked and do not move, so pointers already handed out remain good.
    b->next = m_blocks;
    m_blocks = b;
    // Blocks start aligned for the allocator; the header keeps the rest 16-byte aligned.
    m_at = reinterpret_cast<char *>(b) + ((sizeof(Block) + 15) & ~size_t(15));
    m_end = reinterpret_cast<char *>(b) + b->size;
}

// Takes a pooled arena if there is one. The hold count is left to the caller:
// AmfReaderBase::arena() stores 1 right after this returns.
AmfArena *AmfArena::create()
{
    ArenaPool &pool = arenaPool();
    AmfArena *a;
    if (pool.count > 0) {
        a = pool.free[--pool.count];
        // Only the first block is opened. A spare stays poisoned until grow() puts it to use or
        // reset() looks at it.
        poisonArena(a->m_first, FirstBlock, false);
    } else {
        a = new AmfArena;
    }
    return a;
}

void AmfArena::release()
{
    releaseBytes(clear());
    ArenaPool &pool = arenaPool();
    if (pool.count == ArenaPool::Capacity) {
        delete this;
        return;
    }
    poisonArena(m_first, FirstBlock, true);
    // The spare's header stays readable, because grow(), reset() and the destructor look at its
    // size before they open the rest.
    if (m_spare)
        poisonArena(reinterpret_cast<char *>(m_spare) + sizeof(Block), m_spare->size - sizeof(Block), true);
    pool.free[pool.count++] = this;
}

QArrayDataPointer<AmfValue> AmfArena::newListBlock(qsizetype n)
{
    // At least ListRoom entries, so the block of a short list has room for a longer one later. The
    // size starts at 0, and allocate() reports failure with a null pointer, which the check below
    // catches.
    QArrayDataPointer<AmfValue> block(QTypedArrayData<AmfValue>::allocate(qMax(n, ListRoom)));
    Q_CHECK_PTR(block.data());
    return block;
}

// The values of a taken-back block that hold something other than its arena let go of it; how
// many hold the arena (never borrowed: a list's values all hold what they point to).
int AmfArena::releaseUnheld(AmfValue *values, qsizetype size, const AmfArena *held)
{
    // Counts the values that hold the given arena without releasing them, so their holds can be
    // settled together instead of one by one. Numbers and other plain values have no shared data
    // and are passed over.
    int holds = 0;
    AmfValue *v = values;
    for (qsizetype i = 0; i < size; ++i, ++v) {
        detail::AmfRefCount *const shared = v->m_shared;
        if (!shared)
            continue;
        // A value that holds something else is destroyed in place. Its slot is then raw memory and
        // must be constructed anew before it is used as a value.
        if (shared == held)
            ++holds;
        else
            v->~AmfValue();
    }
    return holds;
}

void AmfArena::keepNewList(QArrayDataPointer<AmfValue> &block, AmfArena *arena, int holds)
{
    (void)arenaPool(); // made now, so the thread's end lets go of the kept blocks
    AmfKeptLists &kept = amfKeptLists;
    // The first free slot, or -1 when both are taken. The test names the slots one by one, so the
    // assertion below ties it to a count of two.
    int at = !kept.d[0] ? 0 : !kept.d[1] ? 1 : -1;
    static_assert(AmfKeptLists::Count == 2);
    if (Q_UNLIKELY(at < 0)) {
        // Lists that callers keep: one of them is left to its holder, so the thread keeps
        // reusing.
        at = kept.next;
        // Turns are taken: with both slots in use, slot 0 gives way first, then slot 1, then slot
        // 0 again.
        kept.next = (kept.next + 1) % AmfKeptLists::Count;
        dropKept(kept, at);
    }
    // Fresh, or let go of by its slot: nothing else can see the block yet, so its second hold is
    // a plain store rather than an atomic add.
    block.d_ptr()->ref_.storeRelaxed(2);
    // Raw pointers, paid for by the second hold just stored. dropKept() gives that hold back, so a
    // slot must not be overwritten while its d is set.
    kept.d[at] = block.d_ptr();
    kept.values[at] = block.data();
    kept.size[at] = block.size;
    kept.arena[at] = arena;
    kept.holds[at] = holds;
}

// Builds an open-addressing table in the arena: a slot holds a member's index plus 1, and 0 means
// free. Members go in by name hash and move on to the next slot on a clash, which is the walk the
// findMember() functions repeat.
void AmfArena::buildIndex(AmfArena *arena, AmfNode *node)
{
    const quint32 n = node->memberCount;
    // A power of two, so the mask can replace a division, and at least twice n, so half the slots
    // stay free and a search for a missing name ends. For n = 100 it goes 64, 128, 256.
    quint32 capacity = 64;
    while (capacity < 2 * n)
        capacity *= 2;
    auto *slots = arena->allocateArray<quint32>(capacity);
    // Arena memory may hold leftovers of an earlier message, and a nonzero leftover would pass for
    // a member.
    std::memset(slots, 0, sizeof(quint32) * capacity);
    const quint32 mask = capacity - 1;
    for (quint32 k = 0; k < n; ++k) {
        const AmfArenaMember &m = node->members[k];
        quint32 i = quint32(detail::amfNameHash(m.name, m.size, m.wide)) & mask;
        while (slots[i])
            i = (i + 1) & mask;
        slots[i] = k + 1;
    }
    node->index = slots;
    node->indexMask = mask;
}

// Must agree with amfKeyNameHash() for equal text, or a search by key would start at the wrong
// slot and miss. A name that is not wide is hashed as stored; a wide one is decoded and encoded
// again first, so an invalid byte counts as the three bytes EF BF BD of the U+FFFD it reads as.
size_t detail::amfNameHash(const char *utf8, size_t size, bool wide)
{
    if (!wide)
        return amfBytesHash(utf8, size);
    // Equal texts may come from different bytes: the hash is the text's own UTF-8.
    const QByteArray normal = QString::fromUtf8(utf8, qsizetype(size)).toUtf8();
    return amfBytesHash(normal.constData(), size_t(normal.size()));
}

// An ASCII character is one UTF-8 byte of the same value, so a short ASCII key can be hashed from
// a stack buffer without converting it on the heap. Both paths hash the key's UTF-8, so they give
// the same result.
size_t detail::amfKeyNameHash(QStringView key)
{
    const qsizetype n = key.size();
    char ascii[128];
    if (n <= qsizetype(sizeof ascii)) {
        qsizetype i = 0;
        for (; i < n && key[i].unicode() < 0x80; ++i)
            ascii[i] = char(key[i].unicode());
        // Reached with i == n only if no character stopped the loop, which also holds for an empty
        // key. Otherwise the buffer is half filled and ignored.
        if (i == n)
            return amfBytesHash(ascii, size_t(n));
    }
    const QByteArray utf8 = key.toUtf8();
    return amfBytesHash(utf8.constData(), size_t(utf8.size()));
}

bool detail::amfNameEquals(const char *utf8, quint32 size, bool wide, QStringView key)
{
    // A name that is not wide is plain ASCII, one byte per character, so different lengths settle
    // the matter and the bytes can be compared as Latin-1 without decoding.
    if (!wide)
        return key.size() == qsizetype(size) && key == QLatin1StringView(utf8, qsizetype(size));
    return key == QString::fromUtf8(utf8, qsizetype(size));
}

bool detail::amfWideNamesEqual(const char *a, quint32 an, const char *b, quint32 bn)
{
    // Different bytes may read as the same text (invalid sequences all read as U+FFFD).
    if (an == bn && std::memcmp(a, b, an) == 0)
        return true;
    // The lengths may differ as well: the single byte FF and the three bytes EF BF BD both read as
    // one U+FFFD.
    return QString::fromUtf8(a, qsizetype(an)) == QString::fromUtf8(b, qsizetype(bn));
}

// Compares names across the two storage forms; m_arena is set for a decoded instance and null for
// owned members. Neither index is checked here, so callers must keep both within their spans.
bool AmfMemberSpan::nameEquals(qsizetype i, const AmfMemberSpan &other, qsizetype j) const
{
    if (m_arena && other.m_arena) {
        const AmfArenaMember &a = m_arena[i];
        const AmfArenaMember &b = other.m_arena[j];
        return detail::amfNamesEqual(a.name, a.size, a.wide, b.name, b.size, b.wide);
    }
    if (m_arena) {
        const AmfArenaMember &a = m_arena[i];
        return detail::amfNameEquals(a.name, a.size, a.wide, other.m_owned[j].first);
    }
    if (other.m_arena) {
        const AmfArenaMember &b = other.m_arena[j];
        return detail::amfNameEquals(b.name, b.size, b.wide, m_owned[i].first);
    }
    return m_owned[i].first == other.m_owned[j].first;
}

namespace {
struct TextPool
{
    static constexpr int Capacity = 64;
    AmfText *free[Capacity];
    int count = 0;
    // Only the entries below count belong to the pool. Their texts were emptied when they came
    // back, so just the small objects themselves are left to free.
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

// For a value that holds no data yet: m_shared is overwritten without releasing what was there.
void AmfValue::setText(QString &&text)
{
    // The value keeps its type with a null m_shared, and toString() then gives a null string. An
    // empty string that is not null does get an object, so the difference survives.
    if (text.isNull())
        return; // null text needs no data
    TextPool &pool = textPool();
    AmfText *t = pool.count > 0 ? pool.free[--pool.count] : new AmfText;
    t->text = std::move(text);
    // The count of a pooled object fell to zero when its last hold was dropped, so this makes the
    // value its single holder.
    t->ref.ref();
    m_shared = t;
    m_flags |= Own;
}

const QString *AmfValue::text() const
{
    // For a decoded string m_shared is the arena rather than a text, so the kind is checked before
    // the cast. Views and null texts both give a null pointer here.
    if (m_shared && m_shared->kind == detail::AmfRefCount::Text)
        return &static_cast<const AmfText *>(m_shared)->text;
    return nullptr;
}

// Returned without a hold; the code that puts it into a value takes the first one, as
// mutableComplex() does.
AmfComplex *AmfComplex::create()
{
    ComplexPool &pool = complexPool();
    if (pool.count == 0)
        return new AmfComplex;
    AmfComplex *d = pool.free[--pool.count];
    // Must come before any field is touched, since pooled memory is poisoned under
    // AddressSanitizer.
    ComplexPool::unpoison(d);
    return d;
}

void detail::destroyComplex(AmfRefCount *shared) noexcept
{
    // Releasing data releases its members and items, and those theirs: a list instead of
    // recursion, so however deep a value is, releasing it takes constant stack.
    if (shared->kind == AmfRefCount::Arena) { // a decoded message: the most common by far
        static_cast<AmfArena *>(shared)->release();
        return;
    }
    if (shared->kind == AmfRefCount::Text) {
        TextPool &pool = textPool();
        auto *t = static_cast<AmfText *>(shared);
        // Let go of at once, so a pooled object does not keep a long text in memory.
        t->text = QString();
        if (pool.count == TextPool::Capacity) {
            delete t;
            return;
        }
        pool.free[pool.count++] = t;
        return;
    }
    auto *d = static_cast<AmfComplex *>(shared);
    ComplexPool &pool = complexPool();
    // The data is linked into the queue through its own field, so queueing allocates nothing and
    // cannot fail.
    d->nextReleased = pool.released;
    pool.released = d;
    // For an array inside an array inside an array, the outer call recycles the first; clearing
    // its items calls here again for the second, which is queued and returns at once. The outer
    // loop then takes the second, and later the third.
    if (pool.releasing)
        return;
    pool.releasing = true;
    while (AmfComplex *next = pool.released) {
        // Unlinked before recycling, because recycle() may delete the instance and may push its
        // contents onto the same queue.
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
    // The three text types store their text alike and differ only in the type tag, so the value is
    // made as a string and then retagged.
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
    // Members are inserted one by one rather than assigned as a list, which would leave the name
    // index out of step; ownedCopy(), which does fill the list directly, has to call
    // rebuildIndex().
    for (const AmfMember &m : members)
        d->insert(m.first, m.second);
    return AmfValue(Type::Object, d);
}

AmfValue AmfValue::typedObject(const QString &className, const AmfMembers &members, bool dynamic)
{
    AmfValue v = object(members);
    // v is fresh and the single holder of its data, so this gives direct access without a copy.
    AmfComplex &d = v.mutableComplex();
    d.name = className;
    d.dynamic = dynamic;
    // Without dynamic members the whole set counts as sealed: three members give a sealed count of
    // 3, or 0 when dynamic is set. It is read from the stored members, after insert() has dealt
    // with the names.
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
    // Lists are implicitly shared, so this takes a reference to the elements; they are copied only
    // when one side changes.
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
    // Reached only by a number outside the enumeration. The switch has no default label, so the
    // compiler can warn when a new type is left without a name.
    return "?";
}

bool AmfValue::isVector() const
{
    return m_type == Type::VectorInt || m_type == Type::VectorUInt || m_type == Type::VectorDouble ||
           m_type == Type::VectorObject;
}

bool AmfValue::isComplex() const
{
    // Depends on the order of the enumeration: types from Object on keep their content in a node
    // or an AmfComplex, those before it do not. A new type must be placed on the right side of
    // Object.
    return m_type >= Type::Object;
}

namespace {
QByteArray viewBytes(const char *p, quint32 n)
{
    // Copies the bytes, so the result does not depend on the message staying alive. A count of 0
    // gives a null array and leaves p unread.
    return n ? QByteArray(p, qsizetype(n)) : QByteArray();
}
// A decoded instance as data of its own, for a value about to change. Its values are copies, and
// so hold the message they come from.
AmfComplex *ownedCopy(AmfValue::Type type, const AmfNode *n)
{
    using T = AmfValue::Type;
    AmfComplex *d = AmfComplex::create();
    if (n->memberCount) {
        d->members.reserve(n->memberCount);
        for (quint32 i = 0; i < n->memberCount; ++i) {
            const AmfArenaMember &m = n->members[i];
            d->members.emplaceBack(detail::amfNameText(m.name, m.size), m.value);
        }
        // The members were appended straight to the list, past insert(), so the index is built
        // here in one go.
        d->rebuildIndex();
    }
    // A dictionary's items lie flat in the arena as key, value, key, value, and itemCount counts
    // pairs: entry 2 is made of items 4 and 5.
    if (type == T::Dictionary) {
        d->entries.reserve(n->itemCount);
        for (quint32 i = 0; i < n->itemCount; ++i)
            d->entries.append(AmfDictionaryEntry(n->items[2 * i], n->items[2 * i + 1]));
    } else if (n->itemCount) {
        d->items = QList<AmfValue>(n->items, n->items + n->itemCount);
    }
    // Byte and number data sit behind an untyped pointer, so the value's type decides how to read
    // it, and dataCount counts elements of that type.
    switch (type) {
    case T::ByteArray:
        d->bytes = QByteArray(static_cast<const char *>(n->data), qsizetype(n->dataCount));
        break;
    case T::VectorInt: {
        const auto *p = static_cast<const qint32 *>(n->data);
        d->ints = QList<qint32>(p, p + n->dataCount);
        break;
    }
    case T::VectorUInt: {
        const auto *p = static_cast<const quint32 *>(n->data);
        d->uints = QList<quint32>(p, p + n->dataCount);
        break;
    }
    case T::VectorDouble: {
        const auto *p = static_cast<const double *>(n->data);
        d->doubles = QList<double>(p, p + n->dataCount);
        break;
    }
    default:
        break;
    }
    if (n->nameSize)
        d->name = detail::amfNameText(n->name, n->nameSize);
    d->sealedCount = n->sealedCount;
    d->dynamic = n->dynamic;
    d->fixed = n->fixed;
    d->weakKeys = n->weakKeys;
    return d;
}
} // namespace

// Gives data that this value alone holds, ready to be changed. Decoded data is copied out of the
// arena, missing data is created, data with other holders is copied, and data held once is
// returned as it is. Changing methods must write through this reference and not through one taken
// earlier, which may still lead to the shared instance.
AmfComplex &AmfValue::mutableComplex()
{
    if (const AmfNode *n = isComplex() ? node() : nullptr) {
        AmfComplex *copy = ownedCopy(m_type, n);
        copy->ref.ref();
        // The old hold is dropped only after the copy is complete, since dropping it may release
        // the arena with the node in it. A borrowed value never had a hold, so it has none to give
        // back.
        if (!(m_flags & Borrowed) && !m_shared->ref.deref())
            detail::destroyComplex(m_shared);
        m_shared = copy;
        // Replaces the flags as a whole, so Borrowed goes too and the destructor will release the
        // new hold.
        m_flags = Own;
        m_num.node = nullptr;
        return *copy;
    }
    if (!m_shared) {
        m_shared = AmfComplex::create();
        m_shared->ref.ref();
        m_flags = Own;
    } else if (m_shared->ref.loadRelaxed() != 1) {
        // Copy on write: the other holders keep the instance they share.
        AmfComplex *copy = new AmfComplex(*complex());
        copy->ref.ref();
        // Another holder may have let go since the count was read, so this can still turn out to
        // be the last hold, and the result has to be checked.
        if (!m_shared->ref.deref())
            detail::destroyComplex(m_shared);
        m_shared = copy;
    }
    return *complex();
}

int AmfValue::toInt() const
{
    if (m_type == Type::Integer)
        return m_num.i;
    // The range is tested first because converting a double outside int's range is undefined
    // behaviour. The fraction is cut off towards zero: 3.9 gives 3 and -3.9 gives -3. NaN,
    // infinities, numbers out of range and the other types give 0.
    if (m_type == Type::Double && std::isfinite(m_num.d) && m_num.d >= -2147483648.0 &&
        m_num.d < 2147483648.0)
        return int(m_num.d);
    return 0;
}

QString AmfValue::toString() const
{
    switch (m_type) {
    case Type::String:
    case Type::XmlDocument:
    case Type::Xml:
        if (isView()) // an empty XML text is empty, not null
            return m_viewSize ? amfDecodeString(m_num.view, qsizetype(m_viewSize)) : QString::fromUtf8(m_num.view, 0);
        if (const QString *t = text())
            return *t;
        return QString();
    case Type::Integer:
        return QString::number(m_num.i);
    case Type::Double:
        // 17 significant digits are enough to read back the same double, at the price of a long
        // form for some: 0.1 gives 0.10000000000000001.
        return QString::number(m_num.d, 'g', 17);
    case Type::Boolean:
        return m_num.b ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

QByteArray AmfValue::toByteArray() const
{
    if (m_type != Type::ByteArray)
        return QByteArray();
    // Decoded bytes are copied out of the message, while owned data below is shared with the
    // caller.
    if (const AmfNode *n = node())
        return viewBytes(static_cast<const char *>(n->data), n->dataCount);
    return complex()->bytes;
}

namespace {
// The member of key in a decoded instance, or -1.
qsizetype findMember(const AmfNode *n, QStringView key);

// A key in bytes that is plain ASCII meets a decoded name byte for byte: a name that is not
// plain ASCII reads as a character past ASCII, so it never equals such a key.
qsizetype findAsciiMember(const AmfNode *n, const char *key, qsizetype size)
{
    if (n->index) {
        // Starts from amfBytesHash(), the same hash amfNameHash() gives a name that is not wide.
        // The table always has free slots, so the walk ends at a match or at a free slot, which
        // proves the name absent.
        for (quint32 i = quint32(amfBytesHash(key, size_t(size))) & n->indexMask;;
             i = (i + 1) & n->indexMask) {
            const quint32 s = n->index[i];
            if (!s)
                return -1;
            const AmfArenaMember &m = n->members[s - 1];
            if (!m.wide && m.size == size && std::memcmp(m.name, key, size_t(size)) == 0)
                return s - 1;
        }
    }
    // Instances without an index have few members, so they are searched in order.
    for (quint32 i = 0; i < n->memberCount; ++i) {
        const AmfArenaMember &m = n->members[i];
        if (m.size == size && !m.wide && std::memcmp(m.name, key, size_t(size)) == 0)
            return i;
    }
    return -1;
}

qsizetype findMember(const AmfNode *n, QAnyStringView key)
{
    return key.visit([n](auto k) -> qsizetype {
        if constexpr (std::is_same_v<decltype(k), QStringView>) {
            return findMember(n, k);
        } else {
            const char *bytes = reinterpret_cast<const char *>(k.data());
            // ASCII bytes mean the same text in Latin-1 and UTF-8, so such a key needs no
            // conversion. Past ASCII they part ways: an accented e is E9 in one and C3 A9 in the
            // other, so the key is first turned into UTF-16.
            if (amfIsAscii(bytes, k.size()))
                return findAsciiMember(n, bytes, k.size());
            return findMember(n, QStringView(QAnyStringView(k).toString()));
        }
    });
}

qsizetype findOwnedMember(const AmfComplex *d, QAnyStringView key)
{
    // A UTF-16 key goes straight to find(). For the other encodings -2 stands for not searched
    // yet, since -1 already means not found.
    const qsizetype utf16 = key.visit([d](auto k) -> qsizetype {
        if constexpr (std::is_same_v<decltype(k), QStringView>)
            return d->find(k);
        else
            return -2;
    });
    if (utf16 != -2)
        return utf16;
    // The index is keyed by QString, so the key is converted once here; the scan below compares
    // across encodings without converting.
    if (!d->index.isEmpty())
        return d->index.value(key.toString(), -1);
    const AmfMember *m = d->members.constData();
    for (qsizetype i = 0; i < d->members.size(); ++i) {
        if (QAnyStringView::equal(QStringView(m[i].first), key))
            return i;
    }
    return -1;
}

qsizetype findMember(const AmfNode *n, QStringView key)
{
    if (n->index) {
        // amfKeyNameHash() gives a key the hash that buildIndex() gave the same text, so the
        // search starts where the name was placed or moved on from.
        for (quint32 i = quint32(detail::amfKeyNameHash(key)) & n->indexMask;; i = (i + 1) & n->indexMask) {
            const quint32 s = n->index[i];
            if (!s)
                return -1;
            const AmfArenaMember &m = n->members[s - 1];
            if (detail::amfNameEquals(m.name, m.size, m.wide, key))
                return s - 1;
        }
    }
    for (quint32 i = 0; i < n->memberCount; ++i) {
        const AmfArenaMember &m = n->members[i];
        if (detail::amfNameEquals(m.name, m.size, m.wide, key))
            return i;
    }
    return -1;
}
const AmfValue &undefinedValue()
{
    // One shared value to refer to when there is nothing to return, so the functions that return
    // references need no temporary.
    static const AmfValue v;
    return v;
}
} // namespace

// The reference points into the arena or the member list, or at the shared undefined value when
// the key is missing. It is good only while this value keeps its data unchanged.
const AmfValue &AmfValue::memberRef(QAnyStringView key) const
{
    if ((m_type != Type::Object && m_type != Type::EcmaArray) || !m_shared)
        return undefinedValue();
    if (const AmfNode *n = node()) {
        const qsizetype at = findMember(n, key);
        return at >= 0 ? n->members[at].value : undefinedValue();
    }
    const qsizetype at = findOwnedMember(complex(), key);
    return at >= 0 ? complex()->members.at(at).second : undefinedValue();
}

bool AmfValue::hasMember(QAnyStringView key) const
{
    if ((m_type != Type::Object && m_type != Type::EcmaArray) || !m_shared)
        return false;
    if (const AmfNode *n = node())
        return findMember(n, key) >= 0;
    return findOwnedMember(complex(), key) >= 0;
}

QAnyStringView AmfValue::ownedTextView() const
{
    if (const QString *t = text())
        return *t;
    return {};
}

AmfValue &AmfValue::insert(const QString &key, const AmfValue &value)
{
    // A value of another type loses its content and starts over as an empty object: inserting a
    // member into a string discards the text.
    if (m_type != Type::Object && m_type != Type::EcmaArray) {
        *this = object();
    }
    mutableComplex().insert(key, value);
    return *this;
}

bool AmfValue::remove(QStringView key)
{
    // Tested before mutableComplex(), so asking for a missing key does not copy shared or decoded
    // data for nothing.
    if (!contains(key))
        return false;
    AmfComplex &d = mutableComplex();
    const qsizetype at = d.find(key);
    d.members.removeAt(at);
    // Sealed members come first in the list. With a sealed count of 2, removing index 0 or 1
    // lowers it to 1, while removing index 2 leaves it alone.
    if (at < d.sealedCount)
        --d.sealedCount;
    // The members after the removed one have moved down by one, so the positions in the index no
    // longer fit.
    d.rebuildIndex();
    return true;
}

AmfMembers AmfValue::members() const
{
    if (m_type != Type::Object && m_type != Type::EcmaArray)
        return noMembers();
    if (const AmfNode *n = node()) {
        // A decoded instance has no ready list, so one is built at each call, names decoded and
        // values copied. For owned data the call below only shares the list.
        AmfMembers out;
        out.reserve(n->memberCount);
        for (quint32 i = 0; i < n->memberCount; ++i) {
            const AmfArenaMember &m = n->members[i];
            out.emplaceBack(detail::amfNameText(m.name, m.size), m.value);
        }
        return out;
    }
    return m_shared ? complex()->members : noMembers();
}

const AmfMembers *AmfValue::ownedMembers() const
{
    if (m_type != Type::Object && m_type != Type::EcmaArray)
        return nullptr;
    // complex() is null for a decoded instance, so a null result means either that or a type
    // without members; members() serves both forms.
    const AmfComplex *d = complex();
    return d ? &d->members : nullptr;
}

qsizetype AmfValue::anyMemberCount() const
{
    return AmfMemberSpan(*this).size();
}

QString AmfValue::memberName(qsizetype index) const
{
    const AmfMemberSpan span(*this);
    return index >= 0 && index < span.size() ? span.name(index) : QString();
}

QAnyStringView AmfValue::anyMemberNameView(qsizetype index) const
{
    const AmfMemberSpan span(*this);
    if (index < 0 || index >= span.size())
        return {};
    if (!span.isArena())
        return span.ownedName(index);
    const AmfArenaMember &m = span.arenaMember(index);
    // A wide name holds UTF-8 beyond ASCII and has to be announced as such. Both views point into
    // the arena and last no longer than it does.
    if (m.wide)
        return QUtf8StringView(m.name, qsizetype(m.size));
    return QLatin1StringView(m.name, qsizetype(m.size));
}

const AmfValue &AmfValue::anyMemberValue(qsizetype index) const
{
    const AmfMemberSpan span(*this);
    return index >= 0 && index < span.size() ? span.value(index) : undefinedValue();
}

QStringList AmfValue::keys() const
{
    const AmfMemberSpan span(*this);
    QStringList out;
    out.reserve(span.size());
    for (qsizetype i = 0; i < span.size(); ++i)
        out.append(span.name(i));
    return out;
}

QString AmfValue::className() const
{
    if (m_type != Type::Object || !m_shared)
        return QString();
    if (const AmfNode *n = node())
        return n->nameSize ? detail::amfNameText(n->name, n->nameSize) : QString();
    return complex()->name;
}

void AmfValue::setClassName(const QString &name)
{
    if (m_type == Type::Object)
        mutableComplex().name = name;
}

bool AmfValue::isDynamic() const
{
    if (m_type != Type::Object || !m_shared)
        return false;
    if (const AmfNode *n = node())
        return n->dynamic;
    return complex()->dynamic;
}

void AmfValue::setDynamic(bool dynamic)
{
    if (m_type == Type::Object)
        mutableComplex().dynamic = dynamic;
}

int AmfValue::sealedMemberCount() const
{
    if (m_type != Type::Object || !m_shared)
        return 0;
    if (const AmfNode *n = node())
        return n->sealedCount;
    return complex()->sealedCount;
}

void AmfValue::setSealedMemberCount(int count)
{
    if (m_type != Type::Object)
        return;
    AmfComplex &d = mutableComplex();
    // Kept between 0 and the number of members: with three members, 5 becomes 3 and -1 becomes 0.
    d.sealedCount = qBound(0, count, int(d.members.size()));
}

const AmfValue *AmfValue::anyItemData() const
{
    // Dictionaries are left out on purpose: their arena items alternate keys and values and are
    // not a plain run of elements.
    if ((m_type != Type::EcmaArray && m_type != Type::StrictArray && m_type != Type::VectorObject) ||
        !m_shared)
        return nullptr;
    if (const AmfNode *n = node())
        return n->items;
    return complex()->items.constData();
}

qsizetype AmfValue::anyItemCount() const
{
    if ((m_type != Type::EcmaArray && m_type != Type::StrictArray && m_type != Type::VectorObject) ||
        !m_shared)
        return 0;
    if (const AmfNode *n = node())
        return n->itemCount;
    return complex()->items.size();
}

QList<AmfValue> AmfValue::items() const
{
    if ((m_type != Type::EcmaArray && m_type != Type::StrictArray && m_type != Type::VectorObject) ||
        !m_shared)
        return noItems();
    if (const AmfNode *n = node())
        return QList<AmfValue>(n->items, n->items + n->itemCount);
    return complex()->items;
}

AmfValue AmfValue::at(qsizetype index) const
{
    if ((m_type != Type::EcmaArray && m_type != Type::StrictArray && m_type != Type::VectorObject) ||
        !m_shared || index < 0)
        return AmfValue();
    if (const AmfNode *n = node())
        return index < qsizetype(n->itemCount) ? n->items[index] : AmfValue();
    const QList<AmfValue> &list = complex()->items;
    return index < list.size() ? list.at(index) : AmfValue();
}

void AmfValue::append(const AmfValue &value)
{
    // As with insert(), a value of a type without items is replaced, here by an empty strict
    // array, before the new item goes in.
    if (m_type != Type::EcmaArray && m_type != Type::StrictArray && m_type != Type::VectorObject)
        *this = strictArray();
    mutableComplex().items.append(value);
}

qsizetype AmfValue::size() const
{
    if (!m_shared || !isComplex())
        return 0;
    if (const AmfNode *n = node()) {
        switch (m_type) {
        case Type::Object:
            return n->memberCount;
        case Type::EcmaArray:
            return n->itemCount + n->memberCount;
        case Type::StrictArray:
        case Type::VectorObject:
        case Type::Dictionary:
            return n->itemCount;
        default:
            // Byte arrays and number vectors: the count is in elements, so three doubles give 3,
            // not 24.
            return n->dataCount;
        }
    }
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

namespace {
template <typename T> QList<T> arenaNumbers(const AmfNode *n)
{
    // The data carries no type of its own, so callers must check the value's type before they
    // choose T.
    const auto *p = static_cast<const T *>(n->data);
    return QList<T>(p, p + n->dataCount);
}
} // namespace

QList<qint32> AmfValue::intItems() const
{
    if (m_type != Type::VectorInt || !m_shared)
        return {};
    if (const AmfNode *n = node())
        return arenaNumbers<qint32>(n);
    return complex()->ints;
}

QList<quint32> AmfValue::uintItems() const
{
    if (m_type != Type::VectorUInt || !m_shared)
        return {};
    if (const AmfNode *n = node())
        return arenaNumbers<quint32>(n);
    return complex()->uints;
}

QList<double> AmfValue::doubleItems() const
{
    if (m_type != Type::VectorDouble || !m_shared)
        return {};
    if (const AmfNode *n = node())
        return arenaNumbers<double>(n);
    return complex()->doubles;
}

QString AmfValue::vectorTypeName() const
{
    if (m_type != Type::VectorObject || !m_shared)
        return QString();
    if (const AmfNode *n = node())
        return n->nameSize ? detail::amfNameText(n->name, n->nameSize) : QString();
    return complex()->name;
}

bool AmfValue::isFixedVector() const
{
    if (!isVector() || !m_shared)
        return false;
    if (const AmfNode *n = node())
        return n->fixed;
    return complex()->fixed;
}

QList<AmfDictionaryEntry> AmfValue::entries() const
{
    if (m_type != Type::Dictionary || !m_shared)
        return {};
    if (const AmfNode *n = node()) {
        QList<AmfDictionaryEntry> out;
        out.reserve(n->itemCount);
        // itemCount counts pairs, so entry i takes items 2i and 2i + 1.
        for (quint32 i = 0; i < n->itemCount; ++i)
            out.append(AmfDictionaryEntry(n->items[2 * i], n->items[2 * i + 1]));
        return out;
    }
    return complex()->entries;
}

bool AmfValue::hasWeakKeys() const
{
    if (m_type != Type::Dictionary || !m_shared)
        return false;
    if (const AmfNode *n = node())
        return n->weakKeys;
    return complex()->weakKeys;
}

AmfValue AmfValue::dictionaryValue(const AmfValue &key) const
{
    if (m_type != Type::Dictionary || !m_shared)
        return {};
    if (const AmfNode *n = node()) {
        // A linear search in which the first equal key wins. Keys are compared with operator==, so
        // the Integer key 1 does not find an entry under the Double 1.0.
        for (quint32 i = 0; i < n->itemCount; ++i) {
            if (n->items[2 * i] == key)
                return n->items[2 * i + 1];
        }
        return {};
    }
    for (const AmfDictionaryEntry &e : complex()->entries) {
        if (e.first == key)
            return e.second;
    }
    return {};
}

const void *AmfValue::identity() const
{
    // The address of the node or data tells whether two values share one instance. Copies give the
    // same address until one of them is changed and gets data of its own.
    if (!isComplex())
        return nullptr;
    if (const AmfNode *n = node())
        return n;
    return complex();
}

static bool sameDouble(double a, double b)
{
    // Bit patterns, so NaN equals NaN and 0.0 differs from -0.0: a round trip keeps both.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool AmfValue::operator==(const AmfValue &other) const
{
    // Types must match exactly, so Integer 1 and Double 1.0 are unequal although they stand for
    // the same number.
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
        if (isView() && other.isView()) {
            if (m_viewSize == other.m_viewSize && std::memcmp(m_num.view, other.m_num.view, m_viewSize) == 0)
                return true;
            // Different bytes that are not plain ASCII may still read as the same text.
            return ((m_flags | other.m_flags) & Wide) && toString() == other.toString();
        }
        // A wide view may contain invalid sequences, so it is compared by its decoded text. After
        // this line any view left is plain ASCII and can be compared without decoding.
        if ((isView() && (m_flags & Wide)) || (other.isView() && (other.m_flags & Wide)))
            return toString() == other.toString();
        const QString *a = text();
        const QString *b = other.text();
        if (isView())
            return b ? *b == view() : m_viewSize == 0;
        if (other.isView())
            return a ? *a == other.view() : other.m_viewSize == 0;
        if (a && b)
            return *a == *b;
        // At least one side has no text object here, so the two are equal only if both lengths are
        // 0: null equals empty, and null differs from "a".
        return (a ? a->size() : 0) == (b ? b->size() : 0);
    }
    default:
        break;
    }
    // The same instance equals itself without a walk through its content. Two values of one type
    // that have no data at all also meet here, as null and null.
    if (identity() == other.identity())
        return true;
    const AmfComplex *a = complex();
    const AmfComplex *b = other.complex();
    if (!a || !b) {
        // Both sides without data were equal above, so here a side with neither data nor node
        // faces one that has some, and the two are unequal.
        if ((!a && !node()) || (!b && !other.node()))
            return false;
        return equalParts(other);
    }
    switch (m_type) {
    case Type::Object:
        // Members are compared as lists, so order counts: the same two members in the opposite
        // order make a different object.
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
        // Compared one by one by bit pattern; the list's own comparison would call two vectors
        // holding the same NaN unequal.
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

namespace {
// The dense elements of either kind of instance.
struct ItemSpan
{
    // Borrowed from the value it was taken from, so a span must not outlive that value or a change
    // to it.
    const AmfValue *data = nullptr;
    qsizetype size = 0;
    bool operator==(const ItemSpan &o) const
    {
        if (size != o.size)
            return false;
        for (qsizetype i = 0; i < size; ++i) {
            if (!(data[i] == o.data[i]))
                return false;
        }
        return true;
    }
};
} // namespace

ItemSpan itemSpanOf(const AmfValue &v);

// The comparison where one side is a decoded instance: the same rules, read through the accessors.
bool AmfValue::equalParts(const AmfValue &other) const
{
    auto sameMembers = [&] {
        // Names and values are compared position by position, which keeps order significant, as it
        // is when both sides are owned.
        const AmfMemberSpan x(*this), y(other);
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!x.nameEquals(i, y, i) || !(x.value(i) == y.value(i)))
                return false;
        }
        return true;
    };
    switch (m_type) {
    case Type::Object:
        return className() == other.className() && isDynamic() == other.isDynamic() &&
               sealedMemberCount() == other.sealedMemberCount() && sameMembers();
    case Type::EcmaArray:
        return sameMembers() && itemSpanOf(*this) == itemSpanOf(other);
    case Type::StrictArray:
        return itemSpanOf(*this) == itemSpanOf(other);
    case Type::ByteArray:
        return toByteArray() == other.toByteArray();
    case Type::VectorInt:
        return isFixedVector() == other.isFixedVector() && intItems() == other.intItems();
    case Type::VectorUInt:
        return isFixedVector() == other.isFixedVector() && uintItems() == other.uintItems();
    case Type::VectorDouble: {
        // Fetched once, because for a decoded vector each call copies the numbers out of the
        // arena.
        const QList<double> x = doubleItems(), y = other.doubleItems();
        if (isFixedVector() != other.isFixedVector() || x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameDouble(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case Type::VectorObject:
        return isFixedVector() == other.isFixedVector() && vectorTypeName() == other.vectorTypeName() &&
               itemSpanOf(*this) == itemSpanOf(other);
    case Type::Dictionary:
        return hasWeakKeys() == other.hasWeakKeys() && entries() == other.entries();
    default:
        return false;
    }
}

ItemSpan itemSpanOf(const AmfValue &v)
{
    return ItemSpan{v.itemData(), v.itemCount()};
}

static void appendQuoted(QString &out, const QString &text)
{
    out += u'"';
    for (QChar c : text) {
        // Quotes and backslashes get a backslash in front, and control characters are written as
        // two hex digits: a line feed comes out as \x0a. The result stays on one line, and a quote
        // in the text cannot be taken for its end.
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
    // Meant for loop conditions: it stays silent below the limit, and past it adds the dots as it
    // stops the loop. Enclosing loops make the same test next, so several sets of dots can end a
    // nested dump.
    if (out.size() <= DebugChars)
        return false;
    out += QStringLiteral("...");
    return true;
}
} // namespace

void AmfValue::appendDebug(QString &out, int depth) const
{
    // The value asked for is depth 0, so 33 levels are printed before the dots. This bounds the
    // recursion, and the length test keeps shared instances from being written out over and over.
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
        // The suffix tells the types apart in a dump: Integer 1 prints as 1, Double 1 as 1d.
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
    if (!d && !node()) {
        out += QString::fromLatin1(typeName(m_type)) + QStringLiteral("(empty)");
        return;
    }
    // The span and the accessors read both storage forms, so the printing below need not know
    // which one it has.
    const AmfMemberSpan members(*this);
    const AmfValue *items = itemData();
    const qsizetype itemCount = this->itemCount();
    const int sealed = sealedMemberCount();
    // from is the number of entries already printed, so the first member gets a comma after dense
    // items: two items and a member print as ECMA[1, 2, "a": 3].
    auto appendMembers = [&](qsizetype from) {
        for (qsizetype i = 0; i < members.size() && !debugFull(out); ++i) {
            if (i > 0 || from > 0)
                out += QStringLiteral(", ");
            // Marks where the sealed members end: with a sealed count of 1 the output is {"a": 1,
            // | "b": 2}. No mark appears when there are no sealed members or no others after them.
            if (m_type == Type::Object && i == sealed && sealed > 0)
                out += QStringLiteral("| ");
            appendQuoted(out, members.name(i));
            out += QStringLiteral(": ");
            members.value(i).appendDebug(out, depth + 1);
        }
    };
    auto appendItems = [&]() {
        for (qsizetype i = 0; i < itemCount && !debugFull(out); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            items[i].appendDebug(out, depth + 1);
        }
    };
    switch (m_type) {
    case Type::Object: {
        const QString name = className();
        if (!name.isEmpty())
            out += name + u' ';
        if (!isDynamic())
            out += QStringLiteral("sealed ");
        out += u'{';
        appendMembers(0);
        out += u'}';
        return;
    }
    case Type::EcmaArray:
        out += QStringLiteral("ECMA[");
        appendItems();
        appendMembers(itemCount);
        out += u']';
        return;
    case Type::StrictArray:
        out += u'[';
        appendItems();
        out += u']';
        return;
    case Type::ByteArray: {
        // The first 64 bytes are shown, as 128 hex digits, and dots stand for the rest.
        const QByteArray bytes = toByteArray();
        out += QStringLiteral("ByteArray(") + QString::fromLatin1(bytes.left(64).toHex()) +
               (bytes.size() > 64 ? QStringLiteral("...") : QString()) + u')';
        return;
    }
    case Type::VectorInt:
    case Type::VectorUInt:
    case Type::VectorDouble: {
        out += QString::fromLatin1(typeName(m_type)) + (isFixedVector() ? QStringLiteral(" fixed") : QString()) +
               u'[';
        // Each accessor checks the type, so two of the three lists are empty and the loop picks
        // the one that fits. They are fetched outside the loop because decoded numbers are copied
        // at each call.
        const QList<qint32> ints = intItems();
        const QList<quint32> uints = uintItems();
        const QList<double> doubles = doubleItems();
        const qsizetype n = size();
        for (qsizetype i = 0; i < n && !debugFull(out); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            if (m_type == Type::VectorInt)
                out += QString::number(ints.at(i));
            else if (m_type == Type::VectorUInt)
                out += QString::number(uints.at(i));
            else
                out += QString::number(doubles.at(i), 'g', 17);
        }
        out += u']';
        return;
    }
    case Type::VectorObject:
        out += QStringLiteral("Vector<") + vectorTypeName() + u'>' +
               (isFixedVector() ? QStringLiteral(" fixed") : QString()) + u'[';
        appendItems();
        out += u']';
        return;
    case Type::Dictionary: {
        out += QStringLiteral("Dictionary") + (hasWeakKeys() ? QStringLiteral(" weak") : QString()) + u'{';
        const QList<AmfDictionaryEntry> entries = this->entries();
        for (qsizetype i = 0; i < entries.size() && !debugFull(out); ++i) {
            if (i > 0)
                out += QStringLiteral(", ");
            entries.at(i).first.appendDebug(out, depth + 1);
            out += QStringLiteral(" => ");
            entries.at(i).second.appendDebug(out, depth + 1);
        }
        out += u'}';
        return;
    }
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
    // Restores the stream's quoting and spacing on return, so the two changes below do not leak
    // into what the caller prints next.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << value.toDebugString();
    return debug;
}

} // namespace rtmp
