#pragma once

#include "rtmp/Amf3StringTable.h"
#include "rtmp/AmfBudget.h"
#include "rtmp/AmfIndexMap.h"
#include "rtmp/AmfReaderBase.h"
#include "rtmp/AmfValue.h"

#include <QVarLengthArray>

#include <optional>


namespace rtmp {

// AMF3 encoder. Appends to its buffer; string, object and trait references span every value
// written until resetReferences().
class Amf3Writer
{
public:
    Amf3Writer() = default;

    void write(const AmfValue &value);
    // U29 and the string form without a marker, for message layouts built around AMF3.
    void writeU29(quint32 value);
    void writeString(const QString &value);

    const QByteArray &data() const { return m_out; }
    QByteArray takeData();
    // A value the format cannot hold (a name or length past the format's limit) sets an error;
    // the bytes written so far are then not a valid encoding.
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    void resetReferences();

    // Encodes one value with fresh reference tables.
    static QByteArray encode(const AmfValue &value);

private:
    struct Kept;
    QByteArray encodeOnce(const AmfValue &value);
    void recycle();
    static constexpr qsizetype KeptTableBytes = 256 * 1024;
    friend class Amf0Writer;
    void writeValue(const AmfValue &value); // one value through the cursor, left in m_out
    void put(const AmfValue &value);
    bool putScalar(const AmfValue &value);
    void putInline(const AmfValue &value);
    // The cursor: between begin() and finish() bytes go straight into the room past m_out's
    // size, which finish() then takes in.
    void begin();
    void finish();
    Q_ALWAYS_INLINE char *room(qsizetype n)
    {
        if (Q_UNLIKELY(m_end - m_at < n))
            grow(n);
        return m_at;
    }
    void grow(qsizetype n);
    Q_ALWAYS_INLINE void putByte(char byte) { *room(1) = byte; ++m_at; }
    void putBytes(const char *bytes, qsizetype n);
    void putU29(quint32 value);
    void writeWideU29(quint32 value);
    Q_NEVER_INLINE void noteWideU29(quint32 value); // the error of a value past 29 bits
    bool writeObjectReference(const AmfValue &value);
    bool lookupObject(const AmfValue &value);
    void writeTraits(const AmfValue &value, int sealed, bool dynamic, bool anonymous);
    Q_NEVER_INLINE void writeAnonymousTraits();
    void writeUtf8(const QByteArray &utf8);
    void writeText(const QString &text);     // inline form: length, then UTF-8
    void writeLongText(const QString &text); // writeText past its short ASCII form
    void writeDouble(double value);
    void putDouble(double value); // the double marker and its eight bytes, in one step
    void writeName(const char *utf8, quint32 size, bool wide); // a decoded name or string
    void writeStringValue(const AmfValue &value);
    static const QString *ownText(const AmfValue &value);
    void putMember(const AmfValue &value, qsizetype i); // putInline for a member of a record
    struct NameSlot;
    void putNewText(const QString &text, NameSlot &slot);
    // A new short text of a record, its bytes already in as new, whose table probe waits (see
    // settleText()).
    struct PendingText
    {
        const QString *text = nullptr;
        NameSlot *slot = nullptr;
        char *at = nullptr; // its length byte
        quint32 hash = 0;
    };
    char *putRecordText(char *o, const QString &text, NameSlot &slot, qsizetype after, PendingText &pending);
    char *settleText(char *o, PendingText &pending);
    Q_NEVER_INLINE char *settleKnownText(char *o, const QString &text, NameSlot &slot, char *at, int known);
    Q_NEVER_INLINE char *putAnyRecordText(char *o, const QString &text, NameSlot &slot, qsizetype after);
    void putDynamicMember(const AmfMember &member, qsizetype i);
    void putItems(const AmfValue *items, qsizetype count);
    void putListItem(const AmfValue &item);
    Q_NEVER_INLINE void putItemOutOfLine(const AmfValue &item);
    void putRecord(const AmfValue &item, const AmfComplex *c);
    // The record's last text probe settled before it returns.
    char *putRecordMembers(char *o, const AmfComplex *c, qsizetype known, qsizetype after, PendingText &pending);
    void putRecords(const AmfValue *items, qsizetype count);
    // The room putRecord() takes for a record and again past each member it leaves to a longer
    // form: every member left in its longest common form (a one-byte name, the marker, a short
    // length and 16 characters: RecordMemberBytes) and the record's end, so those go in unchecked.
    static constexpr qsizetype RecordMemberBytes = 1 + 1 + 1 + 16;
    static constexpr qsizetype recordAfter(qsizetype members) { return 1 + (4 + 9) * members; }
    static constexpr qsizetype recordRoom(qsizetype after) { return 64 + 2 * after; }
    Q_NEVER_INLINE void putRecordMember(const AmfComplex *c, qsizetype i, bool named);
    void writeMemberName(const AmfMemberSpan &members, qsizetype i);
    // writeString, giving the text's table index. hold: the text may not outlive the table.
    int writeStringIndexed(const QString &value, bool hold);
    void writeCachedName(const QString &name, qsizetype i);

    QByteArray m_out;
    // The static encoder writes a small message straight into the block it hands out; past that
    // block it moves to the per-thread scratch buffer (see spill()).
    struct Spill;
    Spill *m_spill = nullptr;
    Q_NEVER_INLINE void spill();
    Q_NEVER_INLINE void reserveItems(qsizetype count, qsizetype itemBytes);
    static constexpr qsizetype MaxReservedBytes = 16 * 1024 * 1024; // what an estimate may take
    static constexpr qsizetype MinItemBytes = 16; // a list's guess before its first records
    // The static encoder's items' size in its last list, 0 before one: the next list's room.
    // Bounded: a list of large items must not make the next small message take megabytes.
    static constexpr qsizetype MaxItemBytes = 256;
    qsizetype m_itemBytes = 0;
    static constexpr qsizetype HintedRoom = 256 * 1024; // the most an estimate from it may take
    static constexpr qsizetype SpareBytes = 4096; // room past a message it may keep
    char *m_at = nullptr;  // next byte, while writing
    char *m_end = nullptr; // end of the room
    QString m_error;
    Amf3StringTable m_strings;
    bool m_keep = true; // whether m_written must keep instances alive (not for the static encoder)
    // Within the items or members of an instance whose list no other instance shares: there an
    // instance that only one value holds appears once, and needs no entry in m_objects.
    bool m_unshared = false;
    // A message has few instances, and a static encoder builds the table for each one: small room.
    AmfIndexMap<const void *, 4> m_objects;
    // Named and sealed traits by their key; made on the first, which most messages never have.
    std::optional<AmfIndexMap<QString, 4>> m_traits;
    int m_traitCount = 0;
    int m_anonymousTraits = -1; // the traits of plain dynamic objects, by far the most common
    // Keeps every referenced instance alive so its address cannot be reused by another value.
    QVarLengthArray<AmfValue, 16> m_written;
    int m_objectCount = 0;
    // The names last written at each member position with their string-table index: records of
    // one shape repeat their names in order, so a compare saves the hash and the probe.
    struct NameSlot
    {
        QString text;
        int index = -1;
        quint8 ref = 0xFF; // index as the one byte of its reference; 0xFF: it takes more, or none
        // The string value last written at this position, with its index; its text to compare
        // the next one with only within this write, and only when it was the value before too:
        // valueSize is -1 otherwise, and the next goes straight to the table.
        int valueIndex = -1;
        const char16_t *value = nullptr;
        qsizetype valueSize = -1;
        // The name's size and its first and last words, for records to be compared with in a
        // few loads (putRecordMembers()): -1 where the name takes more than one byte to refer to, so none matches.
        // The words overlap in the middle; a name of 2 or 3 characters has words of four bytes,
        // one of 4 to 8 characters of eight, one of 9 to 16 characters four words of eight (the
        // second and third in head2 and tail2), others none. Each size class has its own size
        // field, so one compare picks the class.
        qsizetype recordSize = -1;
        quint64 head = 0;
        quint64 tail = 0;
        size_t tailAt = 0; // the last word's byte offset
        qsizetype wordSize = -1; // recordSize where the words are of eight bytes, else -1
        qsizetype longSize = -1; // recordSize where there are four words, else -1
        quint64 head2 = 0;
        quint64 tail2 = 0;
        qsizetype shortSize = -1; // recordSize where the words are of four bytes, else -1
        static NameSlot of(const QString &name, int index)
        {
            NameSlot slot{name, index, quint8(index >= 0 && index < 64 ? index << 1 : 0xFF)};
            if (slot.ref & 0x80)
                return slot;
            slot.recordSize = name.size();
            const char *c = reinterpret_cast<const char *>(name.data_ptr().data());
            const size_t bytes = size_t(name.size()) * 2;
            if (bytes >= 8 && bytes <= 32) {
                slot.tailAt = bytes - 8;
                std::memcpy(&slot.head, c, 8);
                std::memcpy(&slot.tail, c + slot.tailAt, 8);
                if (bytes <= 16) {
                    slot.wordSize = name.size();
                } else {
                    slot.longSize = name.size();
                    std::memcpy(&slot.head2, c + 8, 8);
                    std::memcpy(&slot.tail2, c + bytes - 16, 8);
                }
            } else if (bytes >= 4 && bytes < 8) {
                quint32 lo, hi;
                slot.shortSize = name.size();
                slot.tailAt = bytes - 4;
                std::memcpy(&lo, c, 4);
                std::memcpy(&hi, c + slot.tailAt, 4);
                slot.head = lo;
                slot.tail = hi;
            }
            return slot;
        }
        // Names of 9 to 16 characters (a flag, a count) in four loads from each side.
        static Q_ALWAYS_INLINE bool wordsEqual(const char16_t *x, const char16_t *y, qsizetype n)
        {
            const size_t bytes = size_t(n) * 2;
            if (bytes <= 16 || bytes > 32)
                return amfUnitsEqual(x, y, size_t(n));
            const char *a = reinterpret_cast<const char *>(x);
            const char *b = reinterpret_cast<const char *>(y);
            quint64 w[4], v[4];
            std::memcpy(&w[0], a, 8);
            std::memcpy(&w[1], a + 8, 8);
            std::memcpy(&w[2], a + bytes - 16, 8);
            std::memcpy(&w[3], a + bytes - 8, 8);
            std::memcpy(&v[0], b, 8);
            std::memcpy(&v[1], b + 8, 8);
            std::memcpy(&v[2], b + bytes - 16, 8);
            std::memcpy(&v[3], b + bytes - 8, 8);
            return ((w[0] ^ v[0]) | (w[1] ^ v[1]) | (w[2] ^ v[2]) | (w[3] ^ v[3])) == 0;
        }
        // An index equal by chance to one of an earlier write only costs a compare.
        void remember(const char16_t *text, qsizetype size, int index)
        {
            valueSize = valueIndex == index ? size : -1;
            value = text;
            valueIndex = index;
        }
        // remember() for a text just entered, whose index no value had before.
        void rememberNew(const char16_t *text, int index)
        {
            valueSize = -1;
            value = text;
            valueIndex = index;
        }
    };
    static constexpr qsizetype NameSlots = 16;
    QVarLengthArray<NameSlot, NameSlots> m_names; // grows as positions are first used
    bool m_repeating = false; // within the items of a list, where records repeat their shape
};

// AMF3 decoder over a byte array, from a position. Errors are sticky: after the first one every
// read gives undefined and errorString() says what was wrong and where. A reference to an
// instance that is still being decoded (a cycle) is an error: values cannot hold cycles.
class Amf3Reader : public AmfReaderBase<Amf3Reader>
{
public:
    static constexpr const char *kFormat = "AMF3";

    explicit Amf3Reader(const QByteArray &data, qsizetype position = 0,
                        const AmfLimits &limits = AmfLimits());

    bool readU29(quint32 *value);
    bool readString(QString *value);
    void resetReferences();

private:
    friend class AmfReaderBase<Amf3Reader>;
    friend class Amf0Reader;
    Amf3Reader(const QByteArray &data, qsizetype position, const AmfLimits &limits, AmfArena *shared);
    // A name or string of the message: a view, with its UTF-16 length once known.
    struct NameView
    {
        const char *at;
        quint32 size;
        quint32 wide;
    };
    struct Traits
    {
        NameView className;
        const NameView *sealed; // in the arena
        quint32 sealedCount;
        qsizetype nameBytes = 0; // of the class and sealed names, counted again at each use
        bool dynamic = false;
    };
    AmfValue readValue(int depth);
    AmfValue readNext(int depth); // readValue with the common scalars inline
    AmfValue readItem(int depth); // readNext with records inline
    QList<AmfValue> readAllValues();
    bool readMemberValue(qsizetype at, int depth);
    bool readU29Raw(quint32 *value);
    bool readStringValue(QString *out);
    bool readName(NameView *out);
    AmfValue readObject(int depth);
    AmfValue readLoneObject(int depth);
    bool readLoneMembers(qsizetype traitsIndex, AmfNode *d, int depth);
    // known: members of the remembered shape readShape() has already read.
    bool readMembers(const Traits &entry, qsizetype traitsIndex, AmfNode *d, qsizetype start, int depth,
                     qsizetype known);
    // The general member loop from the known members a fast loop left at out.
    bool continueMembers(const AmfArenaMember *out, qsizetype known, const Traits &entry, qsizetype traitsIndex,
                         AmfNode *d, qsizetype start, int depth);
    qsizetype readShape(qsizetype limit, AmfArenaMember *out);
    // Roomy: the string table, the value count and the budget have room for whatever the loop can
    // enter (see there), so it checks none of them.
    template <bool Roomy> qsizetype readPlain(qsizetype limit, AmfArenaMember *out);
    // The elements of a list; records of the remembered shape go through readRecords().
    bool readItems(AmfNode *list, AmfValue *items, quint32 count, int depth);
    qsizetype readRecords(AmfValue *items, qsizetype count, int level);
    AmfValue readArray(int depth);
    AmfValue readVector(quint8 marker, int depth);
    AmfValue readDictionary(int depth);
    // level: the nesting level at which the reference stands (1 at the top).
    bool objectReference(quint32 header, int level, AmfValue *out, const char *expected,
                         bool (*isExpected)(const AmfValue &));
    bool typedReference(quint32 header, int level, AmfValue::Type type, AmfValue *out);
    qsizetype reserveObject();
    void completeObject(qsizetype slot, const AmfValue &value, const AmfWeight &weight);
    // An object read into d, entered in its table slot and returned.
    AmfValue finishObject(qsizetype slot, AmfNode *d, AmfArena *arena, const AmfWeight &weight);

    struct StringEntry
    {
        NameView name;
        qsizetype units; // UTF-16 units of the text, -1 until a reference needs them
    };
    // A new string table entry written word by word where it lies: one built on the stack and
    // copied would be read back in wider loads than it was stored in, and wait for the stores.
    Q_ALWAYS_INLINE static void putString(StringEntry *to, const char *at, quint32 size, quint32 wide,
                                          qsizetype units)
    {
        to->name.at = at;
        to->name.size = size;
        to->name.wide = wide;
        to->units = units;
    }
    bool readStringAsValue(AmfValue *out);
    // A decoded value as the three words of its bytes.
    struct ValueWords
    {
        quint64 head;
        quint64 num;
        const void *shared;
    };
    template <bool Defer, bool Roomy = false, bool Late = false, bool Room = false>
    bool commonValue(const uchar *v, const uchar *end, qsizetype *cost, qsizetype pending, ValueWords &words,
                     const uchar **next, StringEntry *entered);
    // Room for the names and strings of a roster of a few hundred records, as for its instances.
    AmfPodStack<StringEntry, 256> m_strings;
    // An instance takes its slot before its contents and fills it when complete: an undefined slot
    // is one still being decoded.
    struct Instance
    {
        AmfRawValue value;
        AmfWeight weight; // once complete
    };
    // An object read into d, in its table entry and at out (an AmfValue's storage).
    static void storeObject(Instance &entry, void *out, AmfNode *d, AmfArena *arena, const AmfWeight &weight);
    // Room for a roster of a few hundred records before the first allocation.
    AmfPodStack<Instance, 256> m_objects;
    AmfPodStack<Traits, 4> m_traits; // no allocation for a message of a few classes
    // The dynamic member names of the last record of one shape, by their one-byte references.
    struct ShapeName
    {
        quint8 header;
        NameView name;
        qsizetype units;
        quint64 filter; // the name filter of the object with this name and those before it
    };
    static constexpr qsizetype ShapeNames = 16;
    ShapeName m_shape[ShapeNames];
    qsizetype m_shapeCount = 0;
    qsizetype m_shapeTraits = -1; // the traits they belong to; -1: none
    quint32 m_shapeGeneration = 0;
    int m_recordDepth = -1; // the level of the elements of the list being read, where records repeat
};

} // namespace rtmp
