// Hostile shapes that are valid on the wire: many instances released at once, references that
// build depth or size the wire does not show. They run in every build, the one that ships included.
#include "rtmp/Amf0.h"
#include "rtmp/Amf3.h"
#include "rtmp/AmfValue.h"

#include <QTest>

using rtmp::Amf0Reader;
using rtmp::Amf0Writer;
using rtmp::Amf3Reader;
using rtmp::Amf3Writer;
using rtmp::AmfLimits;
using rtmp::AmfValue;

namespace {
enum Format
{
    Amf0,
    Amf3
};

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

QByteArray u29(quint32 value)
{
    Amf3Writer w;
    w.writeU29(value);
    return w.data();
}

QByteArray u16(quint32 value)
{
    Amf0Writer w;
    w.writeU16(quint16(value));
    return w.data();
}

QByteArray u32(quint32 value)
{
    Amf0Writer w;
    w.writeU32(value);
    return w.data();
}

// An AMF3 array of `outer` arrays of `inner` empty arrays, nothing shared.
QByteArray amf3Nest(int outer, int inner)
{
    QByteArray b = hex("09") + u29(quint32(outer) << 1 | 1) + hex("01");
    for (int i = 0; i < outer; ++i) {
        b += hex("09") + u29(quint32(inner) << 1 | 1) + hex("01");
        for (int j = 0; j < inner; ++j)
            b += hex("090101");
    }
    return b;
}

QByteArray amf0Nest(int outer, int inner)
{
    QByteArray b = hex("0a") + u32(quint32(outer));
    for (int i = 0; i < outer; ++i) {
        b += hex("0a") + u32(quint32(inner));
        for (int j = 0; j < inner; ++j)
            b += hex("0a00000000");
    }
    return b;
}

// An array of n objects, each with one member "p" that refers to the object before it: n levels
// deep, each a few bytes on the wire.
QByteArray amf3Chain(int n)
{
    QByteArray b = hex("09") + u29(quint32(n) << 1 | 1) + hex("01") + hex("0a0b0101");
    for (int k = 2; k <= n; ++k)
        b += hex("0a01") + (k == 2 ? hex("0370") : hex("00")) + hex("0a") + u29(quint32(k - 1) << 1) +
             hex("01");
    return b;
}

QByteArray amf0Chain(int n)
{
    QByteArray b = hex("0a") + u32(quint32(n)) + hex("03000009");
    for (int k = 2; k <= n; ++k)
        b += hex("03000170") + hex("07") + u16(quint32(k - 1)) + hex("000009");
    return b;
}

// An array of n arrays, each holding the one before it twice: 2^n values as a tree.
QByteArray amf3Doubling(int n)
{
    QByteArray b = hex("09") + u29(quint32(n + 1) << 1 | 1) + hex("01") + hex("090101");
    for (int k = 1; k <= n; ++k)
        b += hex("090501") + hex("09") + u29(quint32(k) << 1) + hex("09") + u29(quint32(k) << 1);
    return b;
}

QByteArray amf0Doubling(int n)
{
    QByteArray b = hex("0a") + u32(quint32(n + 1)) + hex("0a00000000");
    for (int k = 1; k <= n; ++k)
        b += hex("0a00000002") + hex("07") + u16(quint32(k)) + hex("07") + u16(quint32(k));
    return b;
}

AmfLimits limits(int maxDepth, qsizetype maxValues, qsizetype maxExpandedBytes = AmfLimits().maxExpandedBytes)
{
    AmfLimits l;
    l.maxDepth = maxDepth;
    l.maxValues = maxValues;
    l.maxExpandedBytes = maxExpandedBytes;
    return l;
}

QList<AmfValue> readAll(Format f, const QByteArray &bytes, const AmfLimits &l, QString *error)
{
    if (f == Amf0) {
        Amf0Reader r(bytes, 0, l);
        const QList<AmfValue> v = r.readAll();
        *error = r.errorString();
        return v;
    }
    Amf3Reader r(bytes, 0, l);
    const QList<AmfValue> v = r.readAll();
    *error = r.errorString();
    return v;
}

QByteArray writeAll(Format f, const QList<AmfValue> &values)
{
    if (f == Amf0)
        return Amf0Writer::encodeAll(values);
    Amf3Writer w;
    for (const AmfValue &v : values)
        w.write(v);
    return w.takeData();
}
} // namespace

Q_DECLARE_METATYPE(Format)
Q_DECLARE_METATYPE(AmfLimits)

class TestAmfHostile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodeAndRelease_data();
    void decodeAndRelease();
    void releasingAVeryDeepValueTakesNoStack();
    void referencesCountTowardTheDepth_data();
    void referencesCountTowardTheDepth();
    void amf0WriterFailsWhereNoReferenceReaches();
    void debugStringStaysShort();
};

void TestAmfHostile::decodeAndRelease_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<AmfLimits>("limits");
    QTest::addColumn<QString>("error"); // empty: decodes
    const AmfLimits defaults;
    const AmfLimits roomy = limits(100000, 100000000);
    // More instances released at once than the pool holds.
    QTest::newRow("3 16 arrays of 16 arrays") << Amf3 << amf3Nest(16, 16) << defaults << QString();
    QTest::newRow("3 300 arrays") << Amf3 << amf3Nest(300, 0) << defaults << QString();
    QTest::newRow("3 300 arrays of 300 arrays") << Amf3 << amf3Nest(300, 300) << defaults << QString();
    QTest::newRow("0 16 arrays of 16 arrays") << Amf0 << amf0Nest(16, 16) << defaults << QString();
    QTest::newRow("0 300 arrays") << Amf0 << amf0Nest(300, 0) << defaults << QString();
    // References add depth the wire does not show.
    QTest::newRow("3 chain 64 deep") << Amf3 << amf3Chain(63) << defaults << QString();
    QTest::newRow("3 chain 65 deep") << Amf3 << amf3Chain(64) << defaults
                                     << "nested deeper than 64 through a reference";
    QTest::newRow("3 chain 60000 deep") << Amf3 << amf3Chain(60000) << defaults << "nested deeper than 64";
    QTest::newRow("0 command of 466 KB, a chain behind the switch")
        << Amf0
        << hex("020007") + QByteArray("connect") + hex("003ff0000000000000") + hex("11") + amf3Chain(58000)
        << defaults << "nested deeper than 64 through a reference";
    QTest::newRow("3 chain of 300, limits raised") << Amf3 << amf3Chain(300) << roomy << QString();
    QTest::newRow("0 chain 65 deep") << Amf0 << amf0Chain(64) << defaults
                                     << "nested deeper than 64 through a reference";
    QTest::newRow("0 chain of 300, limits raised") << Amf0 << amf0Chain(300) << roomy << QString();
    // ...and values: 2^n of them as a tree.
    QTest::newRow("3 doubling 10") << Amf3 << amf3Doubling(10) << defaults << QString();
    QTest::newRow("3 doubling 59") << Amf3 << amf3Doubling(59) << defaults
                                   << "more than 262144 values through references";
    QTest::newRow("0 doubling 10") << Amf0 << amf0Doubling(10) << defaults << QString();
    QTest::newRow("0 doubling 40") << Amf0 << amf0Doubling(40) << defaults
                                   << "more than 262144 values through references";
    QTest::newRow("0 doubling 12, 4000 values")
        << Amf0 << amf0Doubling(12) << limits(64, 4000) << "more than 4000 values";
    // ...and bytes: a string and a byte array repeated by reference.
    QByteArray strings =
        hex("09") + u29(201 << 1 | 1) + hex("01") + hex("06") + u29(1000 << 1 | 1) + QByteArray(1000, 's');
    QByteArray bytes =
        hex("09") + u29(201 << 1 | 1) + hex("01") + hex("0c") + u29(1000 << 1 | 1) + QByteArray(1000, 'b');
    QByteArray ints = hex("09") + u29(61 << 1 | 1) + hex("01") + hex("0d") + u29(1000 << 1 | 1) + hex("00") +
                      QByteArray(4000, '\1');
    for (int i = 0; i < 200; ++i) {
        strings += hex("0600");
        bytes += hex("0c02");
    }
    for (int i = 0; i < 60; ++i)
        ints += hex("0d02");
    QTest::newRow("3 string 201 times, room for 300 KB")
        << Amf3 << strings << limits(64, 100000, 300000) << QString();
    QTest::newRow("3 string 201 times, room for 200 KB")
        << Amf3 << strings << limits(64, 100000, 200000) << "more than 200000 bytes of text and data";
    QTest::newRow("3 byte array 201 times, room for 200 KB")
        << Amf3 << bytes << limits(64, 100000, 200000) << "more than 200000 bytes of text and data";
    QTest::newRow("3 Vector<int> 61 times, room for 200 KB")
        << Amf3 << ints << limits(64, 100000, 200000) << "more than 200000 bytes of text and data";
    QTest::newRow("3 Vector<int> 61 times, room for 300 KB")
        << Amf3 << ints << limits(64, 100000, 300000) << QString();
}

void TestAmfHostile::decodeAndRelease()
{
    QFETCH(Format, format);
    QFETCH(QByteArray, bytes);
    QFETCH(AmfLimits, limits);
    QFETCH(QString, error);
    // Several rounds: a damaged pool shows on the next round's allocations.
    for (int round = 0; round < 3; ++round) {
        QString got;
        QList<AmfValue> values = readAll(format, bytes, limits, &got);
        if (!error.isEmpty()) {
            QVERIFY2(got.contains(error), qPrintable(got));
            QVERIFY(values.isEmpty());
            continue;
        }
        QVERIFY2(got.isEmpty(), qPrintable(got));
        QCOMPARE(values.size(), 1);
        // Re-encoded it keeps its sharing, decodes to an equal value and encodes the same again.
        const QByteArray again = writeAll(format, values);
        QCOMPARE(again.size(), bytes.size());
        QList<AmfValue> back = readAll(format, again, limits, &got);
        QVERIFY2(got.isEmpty(), qPrintable(got));
        QVERIFY(back == values);
        QVERIFY(!values.first().toDebugString().isEmpty());
        // Released in both orders: the copy last, then the original last.
        QList<AmfValue> copy = values;
        if (round % 2)
            std::swap(copy, values);
        values.clear();
        back.clear();
        copy.clear();
    }
}

void TestAmfHostile::releasingAVeryDeepValueTakesNoStack()
{
    // Far deeper than the stack could recurse; built in code, where no decoder limit applies.
    AmfValue v = AmfValue::object();
    for (int i = 0; i < 100000; ++i)
        v = AmfValue::object({{"p", v}});
    QCOMPARE(v.size(), 1);
    v = AmfValue();
    // The pool works on afterwards.
    QString error;
    QVERIFY(!Amf3Reader::decode(amf3Nest(16, 16), &error).isUndefined());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestAmfHostile::referencesCountTowardTheDepth_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("arrays");
    QTest::addColumn<bool>("fits");
    // Under a depth of 10: the shared value is 5 deep, and its second place is `arrays` + 1 deeper.
    for (Format f : {Amf0, Amf3}) {
        const char *name = f == Amf0 ? "amf0" : "amf3";
        QTest::addRow("%s, 10 deep", name) << f << 4 << true;
        QTest::addRow("%s, 11 deep", name) << f << 5 << false;
    }
}

void TestAmfHostile::referencesCountTowardTheDepth()
{
    QFETCH(Format, format);
    QFETCH(int, arrays);
    QFETCH(bool, fits);
    AmfValue shared = AmfValue::object({{"leaf", true}});
    for (int i = 1; i < 5; ++i)
        shared = AmfValue::strictArray({shared});
    AmfValue deep = shared;
    for (int i = 0; i < arrays; ++i)
        deep = AmfValue::strictArray({deep});
    const AmfValue value = AmfValue::strictArray({shared, deep});
    const QByteArray bytes = writeAll(format, {value});
    QString error;
    const QList<AmfValue> back = readAll(format, bytes, limits(10, 1000), &error);
    QCOMPARE(error.isEmpty(), fits);
    if (fits)
        QCOMPARE(back, QList<AmfValue>{value});
    else
        QVERIFY2(error.contains("nested deeper than 10 through a reference"), qPrintable(error));
}

void TestAmfHostile::amf0WriterFailsWhereNoReferenceReaches()
{
    QList<AmfValue> objects;
    for (int i = 0; i < 70000; ++i)
        objects.append(AmfValue::object());
    // The first instance repeats by reference; one past the reference range cannot.
    Amf0Writer early;
    early.write(AmfValue::strictArray(objects + QList<AmfValue>{objects.first()}));
    QVERIFY2(!early.hasError(), qPrintable(early.errorString()));
    QCOMPARE(early.data().right(3).toHex(), hex("070001").toHex());

    Amf0Writer late;
    late.write(AmfValue::strictArray(objects + QList<AmfValue>{objects.last()}));
    QVERIFY(late.hasError());
    QVERIFY2(late.errorString().contains("repeats past the 65536"), qPrintable(late.errorString()));

    // A chain past the range fails instead of writing every repeat in full.
    QList<AmfValue> chain{AmfValue::object()};
    for (int i = 1; i < 100000; ++i)
        chain.append(AmfValue::object({{"p", chain.last()}}));
    Amf0Writer w;
    w.write(AmfValue::strictArray(chain));
    QVERIFY(w.hasError());
    QVERIFY2(w.data().size() < 2000000, qPrintable(QString::number(w.data().size())));
    // AMF3 references reach every instance.
    Amf3Writer w3;
    w3.write(AmfValue::strictArray(chain));
    QVERIFY2(!w3.hasError(), qPrintable(w3.errorString()));
    QVERIFY2(w3.data().size() < 1000000, qPrintable(QString::number(w3.data().size())));
}

void TestAmfHostile::debugStringStaysShort()
{
    // 2^40 values as a tree, built in code: the dump stops early.
    AmfValue v = AmfValue::strictArray();
    for (int i = 0; i < 40; ++i)
        v = AmfValue::strictArray({v, v});
    const QString text = v.toDebugString();
    QVERIFY2(text.size() < 300000, qPrintable(QString::number(text.size())));
    QVERIFY(text.contains(QStringLiteral("...")));
}

QTEST_GUILESS_MAIN(TestAmfHostile)
#include "tst_amfhostile.moc"
