#pragma once

#include "rtmp/AmfBudget.h"
#include "rtmp/AmfIndexMap.h"
#include "rtmp/AmfReaderBase.h"
#include "rtmp/AmfValue.h"

#include <QVarLengthArray>

namespace rtmp {

// AMF0 encoder. Appends to its buffer; objects and arrays written twice become references
// (0x07) until resetReferences().
class Amf0Writer
{
public:
    Amf0Writer() = default;

    void write(const AmfValue &value);
    // Writes the avmplus switch (0x11) followed by the value in AMF3, with fresh AMF3 tables.
    void writeAsAmf3(const AmfValue &value);
    // When set, write() sends every value through the switch except numbers, strings, Booleans,
    // null and undefined, as an AMF3 NetConnection does for command arguments.
    void setAmf3Switch(bool on) { m_amf3 = on; }
    bool amf3Switch() const { return m_amf3; }

    // Raw pieces without a marker, for message layouts built around AMF0.
    void writeU8(quint8 value);
    void writeU16(quint16 value);
    void writeU32(quint32 value);
    void writeDouble(double value);
    void writeShortString(const QString &value); // U16 length + UTF-8
    void writeRaw(const QByteArray &bytes);

    const QByteArray &data() const { return m_out; }
    QByteArray takeData();
    // A value the format cannot hold (a name or length past the format's limit) sets an error;
    // the bytes written so far are then not a valid encoding.
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    void resetReferences();

    static QByteArray encode(const AmfValue &value);
    static QByteArray encodeAll(const QList<AmfValue> &values, bool amf3Switch = false);

private:
    friend QByteArray encodeCommandPayload(const QList<AmfValue> &values, bool amf3Message);
    static QByteArray encodeValues(const QList<AmfValue> &values, bool amf3Switch, bool formatByte);
    void writeValue(const AmfValue &value);
    void writeMembers(const AmfValue &value, const QList<qsizetype> *only = nullptr);
    void writeName(const AmfValue &owner, qsizetype member);
    void writeUtf8Short(const QByteArray &utf8);
    void writeText(const QString &text); // string or long string by length

    QByteArray m_out;
    QString m_error;
    AmfIndexMap<const void *> m_objects;
    QVarLengthArray<AmfValue, 16> m_written; // keeps written instances, and so their addresses, alive
    int m_objectCount = 0;
    bool m_amf3 = false;
    bool m_keep = true; // whether m_written must keep instances alive (not for the static encoders)
};

// AMF0 decoder over a byte array, from a position; follows the avmplus switch into AMF3.
// Errors are sticky: after the first one every read gives undefined and errorString() says what
// was wrong and where.
class Amf0Reader : public AmfReaderBase<Amf0Reader>
{
public:
    static constexpr const char *kFormat = "AMF0";

    // Inline: a reader is made for every message, and the call would be a good part of it.
    explicit Amf0Reader(const QByteArray &data, qsizetype position = 0,
                        const AmfLimits &limits = AmfLimits())
        : AmfReaderBase(data, position, limits)
    {
    }

    bool readU8(quint8 *value);
    bool readU16(quint16 *value);
    bool readU32(quint32 *value);
    bool readDouble(double *value);
    bool readShortString(QString *value);
    bool readRaw(qsizetype size, QByteArray *value);

    void resetReferences();

private:
    friend class AmfReaderBase<Amf0Reader>;
    AmfValue readValue(int depth);
    AmfValue readNext(int depth); // readValue with the common scalars inline
    QList<AmfValue> readAllValues();
    template <typename Fill> bool readInPlace(int depth, Fill &&fill);
    size_t memberRoom() const;
    bool readMembers(AmfNode *node, int depth, AmfArena *arena);
    // Position and budget of a loop, in registers between the calls that need them in the reader.
    struct Cursor
    {
        qsizetype pos;
        qsizetype values;
        qsizetype spent;
    };
    Cursor cursor() const { return Cursor{m_pos, m_budget.values, m_budget.bytes}; }
    void setCursor(const Cursor &c)
    {
        m_pos = c.pos;
        m_budget.values = c.values;
        m_budget.bytes = c.spent;
    }
    enum class Step
    {
        End,
        General,
        Call,
        Nest,
        Grow
    };
    struct MemberRun;
    struct ValueRun;
    bool roomy(const Cursor &c, qsizetype size) const;
    static void setHead(AmfValue *to, AmfValue::Type type, quint8 flags, quint32 viewSize);
    template <bool Checked>
    bool takeScalar(const char *&p, const char *end, qsizetype &spent, AmfArena *arena, AmfValue *to);
    template <bool Checked, bool Stack> Step memberRun(MemberRun &r);
    Step nextRun(MemberRun &r, bool stacked, qsizetype start);
    bool readLaterRuns(AmfNode *node, int depth, AmfArena *arena, MemberRun &r, Step step);
    template <bool Checked> void valueRun(ValueRun &r);
    bool readMoreMembers(AmfNode *node, int depth, qsizetype start);
    bool readNested(AmfValue *to, int depth, bool mayEnd);
    AmfValue readSwitched(int depth);
    AmfValue readInstance(quint8 marker, int depth);
    AmfValue readAny(int depth);
    bool readUtf8(qsizetype size, QString *out);
    bool readView(qsizetype size, const char **at);

    // An instance takes its slot before its contents and fills it when complete: an undefined slot
    // is one still being decoded.
    struct Instance
    {
        AmfRawValue value;
        AmfWeight weight; // once complete
    };
    AmfPodStack<Instance, 16> m_objects;
    // Until read() or decode() reads a value on its own (whose instances a later value may refer
    // to), or readShortString() counts a text, instances are counted and not entered: only a
    // reference needs the table, and one sends readAll()'s message round again with it
    // (m_retable), from a budget still fresh, which then decodes the same values and errors.
    qsizetype m_untabled = 0;
    bool m_tabled = false;
    bool m_retable = false;
    void beginSingle() { m_tabled = true; }
    Q_NEVER_INLINE Q_DECL_COLD_FUNCTION void retable();
    // Whether the limits are out of reach for the rest of the message, as roomy() says: only a
    // reference makes it false, and the reader then looks again.
    bool m_roomy = false;
};

// The values of a command or data message body. Format 3 bodies (message types 15 and 17) start
// with one format byte, 0, then AMF0 values that may switch to AMF3.
struct AmfDecodeResult
{
    QList<AmfValue> values;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
AmfDecodeResult decodeAmfValues(const QByteArray &payload, qsizetype from = 0,
                                const AmfLimits &limits = AmfLimits());
AmfDecodeResult decodeCommandPayload(const QByteArray &payload, bool amf3Message,
                                     const AmfLimits &limits = AmfLimits());
QByteArray encodeCommandPayload(const QList<AmfValue> &values, bool amf3Message);

} // namespace rtmp
