#include "rtmp/Amf0.h"
#include "rtmp/Amf3.h"
#include "rtmp/AmfValue.h"

#include <QSemaphore>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using rtmp::Amf0Reader;
using rtmp::Amf0Writer;
using rtmp::Amf3Reader;
using rtmp::Amf3Writer;
using rtmp::AmfLimits;
using rtmp::AmfValue;

namespace QTest {
template <> char *toString(const AmfValue &value)
{
    return qstrdup(value.toDebugString().toUtf8().constData());
}
} // namespace QTest

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

enum Format
{
    Amf0,
    Amf3
};

QByteArray encode(Format f, const AmfValue &v)
{
    return f == Amf0 ? Amf0Writer::encode(v) : Amf3Writer::encode(v);
}

AmfValue decode(Format f, const QByteArray &bytes, QString *error, const AmfLimits &limits = {})
{
    return f == Amf0 ? Amf0Reader::decode(bytes, error, limits) : Amf3Reader::decode(bytes, error, limits);
}

AmfValue nested(int depth)
{
    AmfValue v = AmfValue::object({{"leaf", true}});
    for (int i = 1; i < depth; ++i)
        v = AmfValue::strictArray({v});
    return v;
}

// A status object as a server sends it, with a nested "application" and mixed content.
AmfValue statusObject()
{
    return AmfValue::object({{"level", "status"},
                             {"code", "NetConnection.Connect.Success"},
                             {"description", "Connection succeeded."},
                             {"objectEncoding", 3.0},
                             {"application", AmfValue::object({{"room", "r-42"}, {"seats", 30.0}})},
                             {"data", AmfValue::ecmaArray({{"version", "5,0,15,5004"}})}});
}

// A list of records of one shape whose strings are new and of 63 bytes, the most one-byte length
// headers hold: each record as long as records of common forms get.
AmfValue longRecords(int count)
{
    QList<AmfValue> out;
    for (int i = 0; i < count; ++i) {
        const QString a = QStringLiteral("a%1").arg(i).leftJustified(63, QLatin1Char('.'));
        const QString b = QStringLiteral("b%1").arg(i).leftJustified(63, QLatin1Char('-'));
        out.append(AmfValue::object({{"n", i}, {"a", a}, {"b", b}}));
    }
    return AmfValue::strictArray(out);
}
} // namespace

Q_DECLARE_METATYPE(Format)

class TestAmf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valueModel();
    void copiesShareUntilWritten();
    void conversions_data();
    void conversions();
    void roundTrip_data();
    void roundTrip();
    void knownBytes_data();
    void knownBytes();
    void sharedInstancesBecomeReferences_data();
    void sharedInstancesBecomeReferences();
    void amf3StringAndTraitReferences();
    void amf3StringTableKeysOfEveryLength();
    void amf3TextNarrowedOnlyWhenAscii();
    void amf3RecordLists_data();
    void amf3RecordLists();
    void manyReferences();
    void decodedStringsAreExact();
    void decodedStringsOutliveTheirSource();
    void decodedStringViews_data();
    void decodedStringViews();
    void decodedInstancesOutliveTheirMessage_data();
    void decodedInstancesOutliveTheirMessage();
    void decodedMemberNames_data();
    void decodedMemberNames();
    void decodedMembersAroundInstances_data();
    void decodedMembersAroundInstances();
    void instancesAtABlockEnd_data();
    void instancesAtABlockEnd();
    void decodedReferencesShareOneInstance_data();
    void decodedReferencesShareOneInstance();
    void recordsOfOneShape_data();
    void recordsOfOneShape();
    void recordsOfOneShapeAtLimits_data();
    void recordsOfOneShapeAtLimits();
    void amf3ObjectMembers_data();
    void amf3ObjectMembers();
    void amf3ObjectMemberLimits_data();
    void amf3ObjectMemberLimits();
    void hostileInput_data();
    void hostileInput();
    void everyTruncationFails_data();
    void everyTruncationFails();
    void depthLimit_data();
    void depthLimit();
    void valueBudget_data();
    void valueBudget();
    void writerRejectsWhatTheFormatCannotHold();
    void commandPayloads();
    void decodedListsOutliveLaterMessages_data();
    void decodedListsOutliveLaterMessages();
    void messagesAfterATakenBackList_data();
    void messagesAfterATakenBackList();
    void readerKeepsTablesAcrossValues();
    void readAllAgreesWithValueByValue_data();
    void readAllAgreesWithValueByValue();
    void staticEncoderForgetsEachMessage();
    void staticEncoderKeepsLittleRoom_data();
    void staticEncoderKeepsLittleRoom();
};

void TestAmf::valueModel()
{
    AmfValue o = AmfValue::object({{"code", "NetConnection.Connect.Success"}, {"level", "status"}});
    QCOMPARE(o.keys(), QStringList({"code", "level"}));
    QCOMPARE(o["code"].toString(), QStringLiteral("NetConnection.Connect.Success"));
    QVERIFY(o["missing"].isUndefined());
    QVERIFY(o.member("missing").isUndefined());
    QCOMPARE(o.member("level").toString(), QStringLiteral("status"));
    QVERIFY(!o.contains("missing"));
    QVERIFY(o.contains(QStringLiteral("level")));
    QVERIFY(AmfValue(5)["code"].isUndefined());

    // Replacing keeps the position; new keys go last.
    o.insert("code", "X").insert("details", 1);
    QCOMPARE(o.keys(), QStringList({"code", "level", "details"}));
    QCOMPARE(o["code"].toString(), QStringLiteral("X"));

    // Past the index threshold look-ups and replacement still work, and order is kept.
    AmfValue big = AmfValue::object();
    for (int i = 0; i < 100; ++i)
        big.insert(QStringLiteral("k%1").arg(i), i);
    big.insert("k7", "seven");
    QCOMPARE(big.size(), 100);
    QCOMPARE(big["k7"].toString(), QStringLiteral("seven"));
    QCOMPARE(big["k99"].toInt(), 99);
    QCOMPARE(big.members().at(7).first, QStringLiteral("k7"));
    QVERIFY(big.remove(u"k50"));
    QVERIFY(big["k50"].isUndefined());
    QCOMPARE(big["k51"].toInt(), 51);
    QCOMPARE(big.members().at(50).first, QStringLiteral("k51"));

    // Kinds the wire keeps apart stay apart.
    QVERIFY(AmfValue(1) != AmfValue(1.0));
    QVERIFY(AmfValue::null() != AmfValue::undefined());
    QVERIFY(AmfValue::object({{"a", 1}, {"b", 2}}) != AmfValue::object({{"b", 2}, {"a", 1}}));
    QVERIFY(AmfValue::typedObject("C", {{"a", 1}}) != AmfValue::object({{"a", 1}}));
    QVERIFY(AmfValue::xml("<a/>") != AmfValue::xmlDocument("<a/>"));
    QVERIFY(AmfValue(qint64(1) << 40).isDouble());
    // Sizes and unsigned counts construct without casts, as numbers of the right kind.
    QCOMPARE(AmfValue(QList<int>(3).size()), AmfValue(3));
    QCOMPARE(AmfValue(7u), AmfValue(7));
    QCOMPARE(AmfValue(quint64(1) << 63), AmfValue(9223372036854775808.0));
    QVERIFY(AmfValue(qint64(-(1 << 28))).isInteger());
    QCOMPARE(AmfValue(std::nan("")), AmfValue(std::nan("")));
    QVERIFY(AmfValue(0.0) != AmfValue(-0.0));

    // Readable dump for failures.
    QCOMPARE(AmfValue::object({{"a", 1}, {"b", AmfValue::strictArray({1.5, "x", nullptr})}}).toDebugString(),
             QStringLiteral("{\"a\": 1, \"b\": [1.5d, \"x\", null]}"));
}

void TestAmf::copiesShareUntilWritten()
{
    const AmfValue a = AmfValue::object({{"x", 1}});
    AmfValue b = a;
    QCOMPARE(b.identity(), a.identity());
    b.insert("y", 2);
    QVERIFY(b.identity() != a.identity());
    QCOMPARE(a.keys(), QStringList({"x"}));
    QCOMPARE(b.keys(), QStringList({"x", "y"}));
    QVERIFY(AmfValue(1).identity() == nullptr);
}

void TestAmf::conversions_data()
{
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<QString>("asString");
    QTest::newRow("integer") << AmfValue(-7) << true << -7 << -7.0 << "-7";
    QTest::newRow("double truncates") << AmfValue(2.75) << true << 2 << 2.75 << "2.75";
    QTest::newRow("double out of int range") << AmfValue(1e12) << true << 0 << 1e12 << "1000000000000";
    QTest::newRow("nan") << AmfValue(std::nan("")) << false << 0 << std::nan("") << "nan";
    QTest::newRow("true") << AmfValue(true) << true << 0 << 0.0 << "true";
    QTest::newRow("string") << AmfValue("12") << false << 0 << 0.0 << "12";
    QTest::newRow("null") << AmfValue::null() << false << 0 << 0.0 << "";
    QTest::newRow("date") << AmfValue::date(1.5e12) << false << 0 << 1.5e12 << "";
    QTest::newRow("object") << AmfValue::object({{"a", 1}}) << false << 0 << 0.0 << "";
}

void TestAmf::conversions()
{
    QFETCH(AmfValue, value);
    QFETCH(bool, asBool);
    QFETCH(int, asInt);
    QFETCH(double, asDouble);
    QFETCH(QString, asString);
    QCOMPARE(value.toBool(), asBool);
    QCOMPARE(value.toInt(), asInt);
    if (std::isnan(asDouble))
        QVERIFY(std::isnan(value.toDouble()));
    else
        QCOMPARE(value.toDouble(), asDouble);
    QCOMPARE(value.toString(), asString);
}

void TestAmf::roundTrip_data()
{
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<AmfValue>("viaAmf0"); // what AMF0 gives back; AMF3 gives back value itself

    auto same = [](const char *name, const AmfValue &v) { QTest::newRow(name) << v << v; };
    same("undefined", AmfValue());
    same("null", AmfValue::null());
    same("false", AmfValue(false));
    same("true", AmfValue(true));
    QTest::newRow("integer 0") << AmfValue(0) << AmfValue(0.0);
    QTest::newRow("integer max") << AmfValue((1 << 28) - 1) << AmfValue(double((1 << 28) - 1));
    QTest::newRow("integer min") << AmfValue(-(1 << 28)) << AmfValue(double(-(1 << 28)));
    same("double", AmfValue(3.141592653589793));
    same("double -0", AmfValue(-0.0));
    same("double inf", AmfValue(std::numeric_limits<double>::infinity()));
    same("double whole", AmfValue(2.0));
    same("string empty", AmfValue(""));
    same("string ascii", AmfValue("NetStream.Play.Start"));
    same("string unicode", AmfValue(QStringLiteral("课堂 – ünïcødé 😀")));
    same("string long", AmfValue(QString(70000, u'x')));
    QTest::newRow("date") << AmfValue::date(1766743200123.0) << AmfValue::date(1766743200123.0);
    same("xml document", AmfValue::xmlDocument("<lesson id=\"1\"/>"));
    same("xml", AmfValue::xml("<e4x><b/></e4x>"));
    same("object empty", AmfValue::object());
    same("object status", statusObject());
    same("typed object sealed", AmfValue::typedObject("com.lumora.Seat", {{"row", 1.0}, {"col", 2.0}}));
    AmfValue mixedTraits = AmfValue::typedObject("com.lumora.Mixed", {{"fixed", "a"}, {"extra", "b"}}, true);
    mixedTraits.setSealedMemberCount(1);
    QTest::newRow("typed object sealed and dynamic")
        << mixedTraits << AmfValue::typedObject("com.lumora.Mixed", {{"fixed", "a"}, {"extra", "b"}});
    same("ecma array", AmfValue::ecmaArray({{"duration", 12.5}, {"width", 640.0}}));
    QTest::newRow("ecma array with dense part")
        << AmfValue::ecmaArray({{"name", "x"}}, {1.5, "two"})
        << AmfValue::ecmaArray({{"0", 1.5}, {"1", "two"}, {"name", "x"}});
    same("strict array",
         AmfValue::strictArray({1.5, "s", AmfValue::null(), AmfValue::object({{"k", false}})}));
    same("strict array empty", AmfValue::strictArray());
    same("byte array", AmfValue::byteArray(hex("00ff10200000")));
    same("vector int", AmfValue::vectorInt({0, -1, 2147483647, -2147483647 - 1}, true));
    same("vector uint", AmfValue::vectorUInt({0, 1, 4294967295u}));
    same("vector double", AmfValue::vectorDouble({0.5, -1e300, std::nan("")}, true));
    same("vector object",
         AmfValue::vectorObject({AmfValue::object({{"a", 1}}), AmfValue::null()}, "flash.geom.Point"));
    same("vector object untyped", AmfValue::vectorObject({"a", 2.5}));
    same("dictionary",
         AmfValue::dictionary({{AmfValue("k"), AmfValue(1)}, {AmfValue::object(), AmfValue("v")}}, true));
    same("deep", nested(40));
}

void TestAmf::roundTrip()
{
    QFETCH(AmfValue, value);
    QFETCH(AmfValue, viaAmf0);
    for (Format f : {Amf0, Amf3}) {
        const QByteArray bytes = encode(f, value);
        QString error;
        const AmfValue back = decode(f, bytes, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(back, f == Amf0 ? viaAmf0 : value);
        // A second encoding of the decoded value gives the same bytes.
        QCOMPARE(encode(f, back).toHex(), bytes.toHex());
    }
}

void TestAmf::knownBytes_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0 number") << Amf0 << AmfValue(1.0) << hex("003ff0000000000000");
    QTest::newRow("0 integer as number") << Amf0 << AmfValue(1) << hex("003ff0000000000000");
    QTest::newRow("0 boolean") << Amf0 << AmfValue(true) << hex("0101");
    QTest::newRow("0 string") << Amf0 << AmfValue("hello") << hex("02000568656c6c6f");
    QTest::newRow("0 null undefined unsupported")
        << Amf0 << AmfValue::strictArray({nullptr, AmfValue(), AmfValue::unsupported()})
        << hex("0a00000003"
               "05"
               "06"
               "0d");
    QTest::newRow("0 object") << Amf0 << AmfValue::object({{"a", 1.0}})
                              << hex("0300016100"
                                     "3ff0000000000000"
                                     "000009");
    QTest::newRow("0 typed object") << Amf0 << AmfValue::typedObject("T", {{"a", true}})
                                    << hex("10000154"
                                           "0001610101"
                                           "000009");
    QTest::newRow("0 ecma array") << Amf0 << AmfValue::ecmaArray({{"a", "b"}})
                                  << hex("0800000001"
                                         "00016102000162"
                                         "000009");
    QTest::newRow("0 date") << Amf0 << AmfValue::date(0.0, 0)
                            << hex("0b"
                                   "0000000000000000"
                                   "0000");
    QTest::newRow("0 xml document") << Amf0 << AmfValue::xmlDocument("<a/>") << hex("0f000000043c612f3e");
    QTest::newRow("0 long string") << Amf0 << AmfValue(QString(65536, u'a'))
                                   << (hex("0c00010000") + QByteArray(65536, 'a'));
    QTest::newRow("0 switch for AMF3 kinds") << Amf0 << AmfValue::byteArray("ab") << hex("110c056162");

    QTest::newRow("3 undefined") << Amf3 << AmfValue() << hex("00");
    QTest::newRow("3 null") << Amf3 << AmfValue::null() << hex("01");
    QTest::newRow("3 false") << Amf3 << AmfValue(false) << hex("02");
    QTest::newRow("3 true") << Amf3 << AmfValue(true) << hex("03");
    QTest::newRow("3 int 0") << Amf3 << AmfValue(0) << hex("0400");
    QTest::newRow("3 int 127") << Amf3 << AmfValue(127) << hex("047f");
    QTest::newRow("3 int 128") << Amf3 << AmfValue(128) << hex("048100");
    QTest::newRow("3 int 16383") << Amf3 << AmfValue(16383) << hex("04ff7f");
    QTest::newRow("3 int 16384") << Amf3 << AmfValue(16384) << hex("04818000");
    QTest::newRow("3 int 2097151") << Amf3 << AmfValue(2097151) << hex("04ffff7f");
    QTest::newRow("3 int 2097152") << Amf3 << AmfValue(2097152) << hex("0480c08000");
    QTest::newRow("3 int max") << Amf3 << AmfValue(0x0FFFFFFF) << hex("04bfffffff");
    QTest::newRow("3 int -1") << Amf3 << AmfValue(-1) << hex("04ffffffff");
    QTest::newRow("3 int min") << Amf3 << AmfValue(-(1 << 28)) << hex("04c0808000");
    QTest::newRow("3 int past 29 bits") << Amf3 << AmfValue(1 << 28) << hex("0541b0000000000000");
    QTest::newRow("3 double") << Amf3 << AmfValue(0.5) << hex("053fe0000000000000");
    QTest::newRow("3 string") << Amf3 << AmfValue("hello") << hex("060b68656c6c6f");
    QTest::newRow("3 empty string") << Amf3 << AmfValue("") << hex("0601");
    QTest::newRow("3 date") << Amf3 << AmfValue::date(1.0) << hex("08013ff0000000000000");
    QTest::newRow("3 xml") << Amf3 << AmfValue::xml("<a/>") << hex("0b093c612f3e");
    QTest::newRow("3 xml document") << Amf3 << AmfValue::xmlDocument("<a/>") << hex("07093c612f3e");
    QTest::newRow("3 anonymous object") << Amf3 << AmfValue::object({{"a", 1}})
                                        << hex("0a0b01"
                                               "0361"
                                               "0401"
                                               "01");
    QTest::newRow("3 sealed object") << Amf3 << AmfValue::typedObject("P", {{"x", 1}, {"y", 2}})
                                     << hex("0a23"
                                            "0350"
                                            "0378"
                                            "0379"
                                            "0401"
                                            "0402");
    QTest::newRow("3 dense array") << Amf3 << AmfValue::strictArray({1, 2})
                                   << hex("0905"
                                          "01"
                                          "0401"
                                          "0402");
    QTest::newRow("3 mixed array") << Amf3 << AmfValue::ecmaArray({{"k", "v"}}, {true})
                                   << hex("0903"
                                          "036b"
                                          "0603"
                                          "76"
                                          "01"
                                          "03");
    QTest::newRow("3 byte array") << Amf3 << AmfValue::byteArray(hex("0102")) << hex("0c050102");
    QTest::newRow("3 vector int") << Amf3 << AmfValue::vectorInt({1, -1})
                                  << hex("0d0500"
                                         "00000001"
                                         "ffffffff");
    QTest::newRow("3 vector uint fixed") << Amf3 << AmfValue::vectorUInt({7}, true)
                                         << hex("0e0301"
                                                "00000007");
    QTest::newRow("3 vector double") << Amf3 << AmfValue::vectorDouble({1.0})
                                     << hex("0f0300"
                                            "3ff0000000000000");
    QTest::newRow("3 vector object") << Amf3 << AmfValue::vectorObject({AmfValue::null()}, "T")
                                     << hex("100300"
                                            "0354"
                                            "01");
    QTest::newRow("3 dictionary") << Amf3 << AmfValue::dictionary({{AmfValue(1), AmfValue("a")}}, true)
                                  << hex("110301"
                                         "0401"
                                         "060361");
}

void TestAmf::knownBytes()
{
    QFETCH(Format, format);
    QFETCH(AmfValue, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encode(format, value).toHex(), bytes.toHex());
    QString error;
    const AmfValue back = decode(format, bytes, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(encode(format, back).toHex(), bytes.toHex());
}

void TestAmf::sharedInstancesBecomeReferences_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<QByteArray>("bytes");
    const AmfValue inner = AmfValue::object({{"a", true}});
    QTest::newRow("0 object twice") << Amf0 << AmfValue::strictArray({inner, inner})
                                    << hex("0a00000002"
                                           "03000161"
                                           "0101"
                                           "000009"
                                           "070001");
    // Equal but distinct instances are written in full.
    QTest::newRow("0 equal objects") << Amf0
                                     << AmfValue::strictArray({AmfValue::object({{"a", true}}), inner})
                                     << hex("0a00000002"
                                            "030001610101000009"
                                            "030001610101000009");
    QTest::newRow("3 object twice") << Amf3 << AmfValue::strictArray({inner, inner})
                                    << hex("0905"
                                           "01"
                                           "0a0b01"
                                           "0361"
                                           "03"
                                           "01"
                                           "0a02");
    // Held by one value only, but in a list that two instances share: still written once.
    const QList<AmfValue> sharedItems{AmfValue::object({{"a", true}})};
    QTest::newRow("3 object in an item list two arrays share")
        << Amf3 << AmfValue::strictArray({AmfValue::strictArray(sharedItems), AmfValue::strictArray(sharedItems)})
        << hex("0905"
               "01"
               "0903"
               "01"
               "0a0b01"
               "0361"
               "03"
               "01"
               "0903"
               "01"
               "0a04");
    // A copy made on write starts out sharing the member list of the instance it came from.
    const AmfValue original = AmfValue::object({{"o", AmfValue::object({{"a", true}})}});
    AmfValue changed = original;
    changed.setDynamic(true);
    QTest::newRow("3 object in a member list two objects share")
        << Amf3 << AmfValue::strictArray({original, changed})
        << hex("0905"
               "01"
               "0a0b01"
               "036f"
               "0a01"
               "0361"
               "03"
               "01"
               "01"
               "0a01"
               "00"
               "0a04"
               "01");
    const AmfValue bytes = AmfValue::byteArray("z");
    QTest::newRow("3 byte array twice, after a date")
        << Amf3 << AmfValue::strictArray({AmfValue::date(0.0), bytes, bytes})
        << hex("0907"
               "01"
               "08010000000000000000"
               "0c037a"
               "0c04");
}

void TestAmf::sharedInstancesBecomeReferences()
{
    QFETCH(Format, format);
    QFETCH(AmfValue, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encode(format, value).toHex(), bytes.toHex());
    QString error;
    const AmfValue back = decode(format, bytes, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(back, value);
}

void TestAmf::amf3StringAndTraitReferences()
{
    // Two anonymous objects with the same member name, and a repeated string value: the second
    // object's traits, its member name and the repeated value are references.
    const AmfValue value = AmfValue::strictArray(
        {AmfValue::object({{"id", "same"}}), AmfValue::object({{"id", "same"}}), AmfValue("same")});
    const QByteArray expected = hex("0907"
                                    "01"
                                    "0a0b01"
                                    "05"
                                    "6964"
                                    "06"
                                    "09"
                                    "73616d65"
                                    "01"
                                    "0a01"
                                    "00"
                                    "0602"
                                    "01"
                                    "0602");
    QCOMPARE(Amf3Writer::encode(value).toHex(), expected.toHex());
    QString error;
    QCOMPARE(Amf3Reader::decode(expected, &error), value);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // A value that changes at one position of records and comes back is the reference to its
    // own first copy; so it is in a later write of the same writer, after the first value is gone.
    auto records = [] {
        return AmfValue::strictArray({AmfValue::object({{"r", QStringLiteral("a")}}),
                                      AmfValue::object({{"r", QStringLiteral("b")}}),
                                      AmfValue::object({{"r", QStringLiteral("a")}})});
    };
    Amf3Writer persistent;
    persistent.write(records());
    QCOMPARE(persistent.data().toHex(), hex("0907" "01"
                                            "0a0b01" "0372" "060361" "01"
                                            "0a01" "00" "060362" "01"
                                            "0a01" "00" "0602" "01")
                                            .toHex());
    const qsizetype firstWrite = persistent.data().size();
    persistent.write(AmfValue::strictArray({AmfValue::object({{"r", QStringLiteral("b")}}),
                                            AmfValue::object({{"r", QStringLiteral("a")}})}));
    QCOMPARE(persistent.data().mid(firstWrite).toHex(), hex("0905" "01"
                                                            "0a01" "00" "0604" "01"
                                                            "0a01" "00" "0602" "01")
                                                            .toHex());

    // Sealed traits by reference: the second object of the class sends only its values.
    const AmfValue points = AmfValue::strictArray(
        {AmfValue::typedObject("P", {{"x", 1}}), AmfValue::typedObject("P", {{"x", 2}})});
    const QByteArray pointBytes = hex("0905"
                                      "01"
                                      "0a13"
                                      "0350"
                                      "0378"
                                      "0401"
                                      "0a01"
                                      "0402");
    QCOMPARE(Amf3Writer::encode(points).toHex(), pointBytes.toHex());
    QCOMPARE(Amf3Reader::decode(pointBytes, &error), points);

    // The same class with other sealed members has traits of its own.
    const AmfValue other = AmfValue::strictArray(
        {AmfValue::typedObject("P", {{"x", 1}}), AmfValue::typedObject("P", {{"y", 2}})});
    QCOMPARE(Amf3Writer::encode(other).toHex(), hex("0905"
                                                    "01"
                                                    "0a13"
                                                    "0350"
                                                    "0378"
                                                    "0401"
                                                    "0a13"
                                                    "00"
                                                    "0379"
                                                    "0402")
                                                    .toHex());
}

void TestAmf::amf3StringTableKeysOfEveryLength()
{
    // The writer's string table hashes keys in pieces by length: every length, and keys that
    // differ only in their last or first character, must find themselves and no other. Texts are
    // narrowed to bytes in pieces too: a character past ASCII at either end takes the UTF-8 path.
    QList<AmfValue> items;
    for (int n = 1; n <= 80; ++n) {
        items.append(QString(n, u'k'));
        items.append(QString(QString(n - 1, u'k') + u'z'));
        items.append(QString(u'z' + QString(n - 1, u'k')));
        items.append(QString(QString(n - 1, u'k') + u'\u00e9'));
        items.append(QString(u'\u20ac' + QString(n - 1, u'k')));
    }
    const qsizetype distinct = items.size();
    items += items; // the second half is all references
    Amf3Writer w;
    w.write(AmfValue::strictArray(items));
    QString error;
    const AmfValue back = Amf3Reader::decode(w.data(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(back, AmfValue::strictArray(items));
    // Each repeat is a two- or three-byte reference.
    Amf3Writer once;
    once.write(AmfValue::strictArray(items.mid(0, distinct)));
    QVERIFY(w.data().size() - once.data().size() <= 3 * distinct);

    // Records compare each name and string value with the one at the same position in the record
    // before: names and values that differ in one character only, at every place, of every length.
    QList<AmfValue> records;
    for (int n = 1; n <= 40; ++n) {
        for (int k = 0; k < n; ++k) {
            QString other(n, u'k');
            other[k] = u'z';
            records.append(AmfValue::object({{QString(n, u'k'), QString(n, u'v')}}));
            records.append(AmfValue::object({{other, QString(n, u'v')}}));
            records.append(AmfValue::object({{QString(n, u'k'), other}}));
        }
    }
    const AmfValue list = AmfValue::strictArray(records);
    const AmfValue decoded = Amf3Reader::decode(Amf3Writer::encode(list), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(decoded, list);
}

void TestAmf::amf3TextNarrowedOnlyWhenAscii()
{
    // ASCII texts are narrowed in overlapping pieces from both ends: a character past ASCII at any
    // place, in texts of every length around those pieces, must still go out as its UTF-8.
    for (int n = 1; n <= 72; ++n) {
        for (int k = 0; k < n; ++k) {
            QString text(n, u'a');
            text[k] = k % 2 ? u'\u00e9' : u'\u20ac';
            const QByteArray utf8 = text.toUtf8();
            const quint32 header = quint32(utf8.size()) << 1 | 1;
            QByteArray expected(1, '\x06');
            if (header >= 0x80)
                expected += char(0x80 | (header >> 7));
            expected += char(header & 0x7F);
            expected += utf8;
            QCOMPARE(Amf3Writer::encode(AmfValue(text)).toHex(), expected.toHex());
        }
        QString plain(n, u'a');
        plain[n - 1] = u'\x7f';
        QCOMPARE(Amf3Writer::encode(AmfValue(plain)).mid(n < 64 ? 2 : 3), plain.toLatin1());
    }
}

void TestAmf::amf3RecordLists_data()
{
    QTest::addColumn<QList<AmfValue>>("items");
    auto records = [](int n, const std::function<AmfValue(int)> &value) {
        QList<AmfValue> out;
        for (int i = 0; i < n; ++i)
            out.append(AmfValue::object({{"a", i}, {"v", value(i)}, {"b", true}}));
        return out;
    };
    auto strings = [](int n) {
        QList<AmfValue> out;
        for (int i = 0; i < n; ++i)
            out.append(QStringLiteral("s%1").arg(i));
        return out;
    };
    auto typed = [](int n) {
        QList<AmfValue> out;
        for (int i = 0; i < n; ++i)
            out.append(AmfValue::typedObject(QStringLiteral("C%1").arg(i)));
        return out;
    };
    // The names "a", "v" and "b" come right after the strings: after 63 of them, "a" is the last
    // with a one-byte reference.
    QTest::newRow("names at the one-byte reference") << strings(63) + records(4, [](int i) { return i; });
    QTest::newRow("names past the one-byte reference") << strings(64) + records(4, [](int i) { return i; });
    QTest::newRow("traits at the one-byte reference") << typed(31) + records(4, [](int i) { return i; });
    QTest::newRow("traits past the one-byte reference") << typed(32) + records(4, [](int i) { return i; });
    auto wide = [](int members) {
        QList<AmfValue> out;
        for (int r = 0; r < 3; ++r) {
            rtmp::AmfMembers m;
            for (int i = 0; i < members; ++i)
                m.append({QStringLiteral("m%1").arg(i), r * 100 + i});
            out.append(AmfValue::object(m));
        }
        return out;
    };
    QTest::newRow("64 and 65 members") << wide(64) + wide(65);
    QTest::newRow("strings around the short length") << records(12, [](int i) -> AmfValue {
        switch (i % 6) {
        case 0:
            return QString(63, QChar(u'a' + i));
        case 1:
            return QString(64, QChar(u'a' + i));
        case 2:
            return QString();
        case 3:
            return QStringLiteral("\u00e9t\u00e9 %1").arg(i);
        case 4:
            return QStringLiteral("a"); // a name's text
        default:
            return QString(200, QChar(u'a' + i));
        }
    });
    // The message takes room for the list by its second record: later ones far larger must
    // still grow it, and smaller ones leave it as it is.
    QTest::newRow("records larger than the second") << records(40, [](int i) -> AmfValue {
        return i < 2 ? QString() : QString(300 + i, QChar(u'a' + i % 26));
    });
    QTest::newRow("records smaller than the second") << records(40, [](int i) -> AmfValue {
        return i < 2 ? AmfValue(QString(5000, QChar(u'z'))) : AmfValue(i);
    });
    QTest::newRow("lists of records in records") << records(6, [&](int i) -> AmfValue {
        return AmfValue::strictArray(records(3 + 20 * i, [](int j) { return QStringLiteral("n%1").arg(j); }));
    });
    // The names first, then a value repeated from past the one-byte references.
    QTest::newRow("repeated values past the one-byte reference")
        << records(2, [](int) { return QStringLiteral("x"); }) + strings(70) +
               records(5, [](int) { return QStringLiteral("s65"); });
    QTest::newRow("values that change and come back")
        << records(9, [](int i) { return QString::fromLatin1("xyxxyyxyx").mid(i, 1); });
    // Every other kind at one position, a decoded string among them: {v: "abc"}.
    const AmfValue decoded = Amf3Reader::decode(hex("0a0b010376060761626301"));
    const QList<AmfValue> others{0x3fff,
                                 0x4000,
                                 -1,
                                 AmfValue::null(),
                                 false,
                                 2.5,
                                 AmfValue(),
                                 AmfValue::object({{"a", 1}}),
                                 AmfValue::strictArray({1, 2}),
                                 AmfValue::date(1.0),
                                 AmfValue::byteArray("z"),
                                 decoded.member("v"),
                                 0x7f,
                                 AmfValue::object({{"v", "inner"}})};
    QTest::newRow("other values") << records(int(others.size()), [&](int i) { return others.at(i); });
    // Records of one shape that change it midway, and one instance more than once.
    const AmfValue twice = AmfValue::object({{"a", 1}, {"b", 2}});
    QTest::newRow("shapes that change") << QList<AmfValue>{AmfValue::object({{"a", 1}, {"b", 2}}),
                                                           AmfValue::object({{"a", 1}, {"c", 2}}),
                                                           AmfValue::object({{"a", 1}}),
                                                           AmfValue::object({{"a", 1}, {"b", 2}, {"c", 3}}),
                                                           AmfValue::object({{"b", 1}, {"a", 2}}),
                                                           twice,
                                                           twice,
                                                           AmfValue::object({{"a", "b"}, {"b", "a"}})};
    // Names at one position that differ from the ones before in a single character, at each
    // length the record loop compares names in its own way.
    QList<AmfValue> alike;
    // Each word a name of 9 to 16 characters is compared in has a character only it holds, at
    // some length: a quarter in, or three quarters.
    for (const int n : {1, 2, 3, 4, 5, 8, 9, 10, 12, 13, 15, 16, 17}) {
        const QString name(n, u'n');
        for (const int at : {0, n / 4, n / 2, 3 * n / 4, n - 1}) {
            QString other = name;
            other[at] = u'm';
            alike.append(AmfValue::object({{"a", 1}, {name, 2}}));
            alike.append(AmfValue::object({{"a", 1}, {other, 3}}));
        }
    }
    QTest::newRow("names that differ in one character") << alike;
    // Texts of 4 to 16 characters entered outside the records, past the table's first entries,
    // and then as values of records: the record loop must find each one, ASCII or not.
    QList<AmfValue> earlier;
    for (int i = 0; i < 20; ++i)
        earlier.append(QString(4 + i % 13, QChar(u'a' + i)));
    earlier.append(QStringLiteral("t\u00eaxt 1"));
    QTest::newRow("short texts written before") << earlier + records(24, [](int i) -> AmfValue {
        if (i == 23)
            return QStringLiteral("t\u00eaxt 1");
        return QString(4 + i % 13, QChar(u'a' + i));
    });
    QTest::newRow("many long values") << records(
        600, [](int i) { return QStringLiteral("value number %1 of a long list of records").arg(i); });
    // Records whose every member is a new text of the longest kind the record loop writes with no
    // look at the room left, some after a text too long for it: each must still fit.
    auto fullWidth = [](int count, bool longAmong) {
        QList<AmfValue> out;
        for (int r = 0; r < count; ++r) {
            rtmp::AmfMembers m;
            for (int i = 0; i < 16; ++i) {
                const int width = longAmong && i % 5 == 2 ? 70 + r : 16;
                m.append({QStringLiteral("m%1").arg(i, 2, 10, QChar(u'0')),
                          QStringLiteral("%1.%2").arg(r, 4, 10, QChar(u'0')).arg(i).leftJustified(width, u'x')});
            }
            out.append(AmfValue::object(m));
        }
        return out;
    };
    QTest::newRow("members of the widest short texts") << fullWidth(40, false);
    QTest::newRow("widest short texts after long ones") << fullWidth(40, true);
    // Past the first two items a record of as many members as the slots takes the tight loop:
    // one whose names are those of the slots in another order, or with one name other, must
    // still name each member by its own text.
    auto three = [](const char *a, const char *b, const char *c, int v) {
        return AmfValue::object({{a, v}, {b, QStringLiteral("text %1").arg(v)}, {c, v % 2 == 0}});
    };
    QTest::newRow("same names in another order")
        << QList<AmfValue>{three("a", "bb", "cccc", 0), three("a", "bb", "cccc", 1), three("a", "bb", "cccc", 2),
                           three("cccc", "bb", "a", 3), three("bb", "a", "cccc", 4), three("a", "bb", "cccc", 5),
                           three("a", "bb", "cccc", 6)};
    QTest::newRow("one name other")
        << QList<AmfValue>{three("a", "bb", "cccc", 0), three("a", "bb", "cccc", 1), three("a", "bb", "cccc", 2),
                           three("a", "bx", "cccc", 3), three("a", "bb", "cccc", 4), three("a", "bb", "cccx", 5),
                           three("a", "bb", "cccc", 6), three("b", "bb", "cccc", 7)};
    // Items that are no plain record between records, and records before the traits are known.
    QTest::newRow("other items between records")
        << QList<AmfValue>{1, QStringLiteral("text"), AmfValue::object(), AmfValue::object(), AmfValue::object(),
                           three("a", "bb", "cccc", 0), three("a", "bb", "cccc", 1),
                           AmfValue::typedObject("T", {{"a", 1}, {"bb", 2}, {"cccc", 3}}),
                           three("a", "bb", "cccc", 2), AmfValue::strictArray({three("a", "bb", "cccc", 3)}),
                           three("a", "bb", "cccc", 4), AmfValue::object()};
    // A list of records of other names inside each record: it takes the slots over, and more of
    // them, while the outer list's loop goes on.
    QTest::newRow("inner lists of other names") << records(6, [&](int i) -> AmfValue {
        QList<AmfValue> inner;
        for (int j = 0; j < 3 + i; ++j)
            inner.append(AmfValue::object({{"x", j}, {"yy", QStringLiteral("inner %1").arg(j)}, {"z", j}, {"w", i}}));
        return AmfValue::strictArray(inner);
    });
}

void TestAmf::amf3RecordLists()
{
    // A list's records of one shape go through a loop of their own, a Vector<Object>'s through
    // the general one: past each limit of that loop the items must still be the same bytes.
    QFETCH(QList<AmfValue>, items);
    const qsizetype count = items.size();
    const qsizetype u29 = count < 64 ? 1 : count < 8192 ? 2 : 3;
    auto itemBytes = [&](const QByteArray &list, bool vector) {
        return list.mid(1 + u29 + (vector ? 2 : 1));
    };
    const AmfValue array = AmfValue::strictArray(items);
    const QByteArray bytes = Amf3Writer::encode(array);
    QCOMPARE(itemBytes(bytes, false).toHex(),
             itemBytes(Amf3Writer::encode(AmfValue::vectorObject(items)), true).toHex());
    QString error;
    QCOMPARE(Amf3Reader::decode(bytes, &error), array);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A writer that keeps its tables, twice: the second time every record is a reference.
    Amf3Writer list, vector;
    for (int round = 0; round < 2; ++round) {
        const qsizetype a = list.data().size(), v = vector.data().size();
        list.write(AmfValue::strictArray(items));
        vector.write(AmfValue::vectorObject(items));
        QCOMPARE(itemBytes(list.data().mid(a), false).toHex(), itemBytes(vector.data().mid(v), true).toHex());
    }
}

void TestAmf::manyReferences()
{
    // Past the encoders' inline table room: every repeat must still find its first copy.
    QList<AmfValue> firsts, items;
    for (int i = 0; i < 1000; ++i)
        firsts.append(AmfValue::object({{QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i)}}));
    items = firsts;
    for (int i = 999; i >= 0; --i)
        items.append(firsts.at(i));
    const AmfValue value = AmfValue::strictArray(items);
    for (Format f : {Amf0, Amf3}) {
        const QByteArray bytes = encode(f, value);
        const QByteArray half = encode(f, AmfValue::strictArray(firsts));
        // Each repeat is a 2- or 3-byte reference.
        QVERIFY2(bytes.size() - half.size() <= 3 * 1000,
                 qPrintable(QString::number(bytes.size() - half.size())));
        QString error;
        const AmfValue back = decode(f, bytes, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(back.size(), 2000);
        QCOMPARE(back.at(1999).identity(), back.at(0).identity());
        QCOMPARE(back.at(1000).identity(), back.at(999).identity());
        QCOMPARE(back.at(1500)["k499"].toString(), QStringLiteral("v499"));
    }
    // AMF3 string references: a thousand names, each used again as a value.
    AmfValue o = AmfValue::object();
    for (int i = 0; i < 1000; ++i)
        o.insert(QStringLiteral("name%1").arg(i), QStringLiteral("name%1").arg(999 - i));
    QString error;
    QCOMPARE(Amf3Reader::decode(Amf3Writer::encode(o), &error), o);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestAmf::decodedStringsAreExact()
{
    // Short strings come from a cache: strings that differ in a single byte at any position,
    // decoded over and over, must each come back as themselves.
    QList<QByteArray> texts;
    for (int size = 1; size <= 40; ++size) {
        const QByteArray base(size, 'a');
        texts.append(base);
        for (int at = 0; at < size; ++at) {
            QByteArray t = base;
            t[at] = 'b';
            texts.append(t);
        }
    }
    texts.append(QByteArray("\xc3\xbc"));     // two UTF-8 bytes, one character
    texts.append(QByteArray("\xff\xfe\x41")); // invalid UTF-8 is replaced, consistently
    for (int round = 0; round < 3; ++round) {
        for (const QByteArray &t : std::as_const(texts)) {
            QByteArray amf0 =
                hex("02") + QByteArray(1, char(t.size() >> 8)) + QByteArray(1, char(t.size())) + t;
            QByteArray amf3 = hex("06") + QByteArray(1, char((t.size() << 1) | 1)) + t;
            QString error;
            const QString want = QString::fromUtf8(t);
            QCOMPARE(Amf0Reader::decode(amf0, &error).toString(), want);
            QCOMPARE(Amf3Reader::decode(amf3, &error).toString(), want);
        }
    }
}

void TestAmf::decodedStringsOutliveTheirSource()
{
    // Decoded names and codes may share storage with the decoders' cache; they must stay intact
    // after the message is gone and the cache has moved on, and changing a copy changes only it.
    AmfValue kept;
    {
        QByteArray message = Amf0Writer::encode(
            AmfValue::object({{"level", "status"}, {"code", "NetStream.Play.Start"}}));
        kept = Amf0Reader::decode(message);
        message.fill('\0');
    }
    // Enough distinct short strings to wear out any bounded cache of them.
    QList<AmfValue> many;
    for (int i = 0; i < 150000; ++i)
        many.append(QStringLiteral("s%1").arg(i, 6, 10, QChar(u'0')));
    QString error;
    const AmfValue decoded = Amf0Reader::decode(Amf0Writer::encode(AmfValue::strictArray(many)), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(decoded.size(), many.size());
    QCOMPARE(decoded.at(0).toString(), QStringLiteral("s000000"));
    QCOMPARE(decoded.at(149999).toString(), QStringLiteral("s149999"));

    QCOMPARE(kept.keys(), QStringList({QStringLiteral("level"), QStringLiteral("code")}));
    QCOMPARE(kept.member("code").toString(), QStringLiteral("NetStream.Play.Start"));
    QString code = kept.member("code").toString();
    code[0] = u'X';
    code.append(u'!');
    QCOMPARE(code, QStringLiteral("XetStream.Play.Start!"));
    QCOMPARE(kept.member("code").toString(), QStringLiteral("NetStream.Play.Start"));
    const QString level = kept.member("level").toString();
    QCOMPARE(level.utf16()[level.size()], char16_t(0));
    // The same text decoded again, after all that, is still equal and still usable.
    const AmfValue again = Amf0Reader::decode(Amf0Writer::encode(AmfValue::object({{"level", "status"}})));
    QCOMPARE(again.member("level").toString(), level);
    QVERIFY(again.contains(u"level"));
}

void TestAmf::decodedStringViews_data()
{
    QTest::addColumn<bool>("amf3");
    QTest::addColumn<AmfValue>("value");
    // "id" is first a string value, then a member name, then a value again: one AMF3 table entry
    // serves all three.
    const AmfValue shared = AmfValue::strictArray(
        {AmfValue("id"), AmfValue::object({{"id", "id"}, {"code", "NetStream.Play.Start"}}), AmfValue("id")});
    const AmfValue mixed = AmfValue::object(
        {{"ascii", "plain"}, {"utf8", QStringLiteral("gr\u00fc\u00dfe")}, {"empty", ""}, {"n", 1.5}});
    const AmfValue longText = AmfValue::strictArray({AmfValue(QString(70000, u'x')), AmfValue("tail")});
    for (bool amf3 : {false, true}) {
        const char *format = amf3 ? "amf3" : "amf0";
        QTest::addRow("%s shared names and values", format) << amf3 << shared;
        QTest::addRow("%s ascii beside utf-8", format) << amf3 << mixed;
        QTest::addRow("%s long string", format) << amf3 << longText;
    }
}

void TestAmf::decodedStringViews()
{
    // Decoded ASCII strings may point into the message: they must read, compare and re-encode
    // exactly as text made by the caller does, and outlive the message and the reader, whether
    // the reader shares the bytes or only borrows them.
    QFETCH(bool, amf3);
    QFETCH(AmfValue, value);
    auto encode = [&](const AmfValue &v) { return amf3 ? Amf3Writer::encode(v) : Amf0Writer::encode(v); };
    auto decode = [&](const QByteArray &bytes, QString *error) {
        return amf3 ? Amf3Reader::decode(bytes, error) : Amf0Reader::decode(bytes, error);
    };
    const QByteArray bytes = encode(value);
    QString error;
    AmfValue decoded;
    {
        QByteArray message = bytes;
        message.detach();
        decoded = decode(message, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        message.fill('\0');
    }
    QCOMPARE(decoded, value);
    QCOMPARE(value, decoded);
    QCOMPARE(decoded.toDebugString(), value.toDebugString());
    // Every string and name read through its view reads as its text, with the message overwritten.
    std::function<void(const AmfValue &, const AmfValue &)> sameViews = [&](const AmfValue &d,
                                                                            const AmfValue &e) {
        QCOMPARE(d.stringView().toString(), e.isString() ? e.toString() : QString());
        QVERIFY(QAnyStringView::equal(d.stringView(), e.stringView()));
        if (d.isString()) {
            QVERIFY(d.isString(e.toString()));
            QVERIFY(d.isString(QUtf8StringView(e.toString().toUtf8())));
            QVERIFY(!d.isString(e.toString() + u'?'));
        }
        for (qsizetype i = 0; i < e.memberCount(); ++i) {
            QCOMPARE(d.memberNameView(i).toString(), e.memberName(i));
            sameViews(d.memberValue(i), e.memberValue(i));
        }
        for (qsizetype i = 0; i < e.itemCount(); ++i)
            sameViews(d.itemData()[i], e.itemData()[i]);
    };
    sameViews(decoded, value);
    QVERIFY(AmfValue(1.5).stringView().isEmpty());
    QVERIFY(!(AmfValue(1.5).memberViews().begin() != AmfValue(1.5).memberViews().end()));
    QVERIFY(!AmfValue::xml(QStringLiteral("x")).isString(u"x"));
    QCOMPARE(encode(decoded).toHex(), bytes.toHex());
    // Through the other format, too: the bytes a view writes are those its text would.
    QCOMPARE(Amf0Writer::encode(decoded).toHex(), Amf0Writer::encode(value).toHex());
    QCOMPARE(Amf3Writer::encode(decoded).toHex(), Amf3Writer::encode(value).toHex());

    // Raw bytes that the caller owns and then overwrites.
    std::vector<char> raw(bytes.begin(), bytes.end());
    const AmfValue borrowed = decode(QByteArray::fromRawData(raw.data(), qsizetype(raw.size())), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    std::fill(raw.begin(), raw.end(), '\x06');
    QCOMPARE(borrowed, value);

    // A member copied out lives on after every other holder of the message is gone.
    const AmfValue inner = decoded.isArray() ? decoded.at(decoded.size() - 1) : decoded.member("ascii");
    const AmfValue expectedInner = value.isArray() ? value.at(value.size() - 1) : value.member("ascii");
    decoded = AmfValue();
    QCOMPARE(inner, expectedInner);
    QCOMPARE(inner.toString(), expectedInner.toString());
}

void TestAmf::decodedInstancesOutliveTheirMessage_data()
{
    QTest::addColumn<bool>("amf3");
    QTest::addColumn<AmfValue>("value");
    QList<AmfValue> roster;
    for (int i = 0; i < 40; ++i)
        roster.append(AmfValue::object({{"id", i}, {"name", QStringLiteral("Student %1").arg(i)}, {"role", "student"}}));
    const AmfValue inner = AmfValue::object({{"code", "NetStream.Play.Start"}, {"level", "status"}});
    const AmfValue everyKind = AmfValue::object({
        {"object", AmfValue::object({{"inner", inner}, {"again", inner}})},
        {"typed", AmfValue::typedObject(QStringLiteral("flex.Sample"), {{"a", 1}, {"b", "two"}})},
        {"ecma", AmfValue::ecmaArray({{"k", "v"}, {"w\u00e4hrung", QStringLiteral("\u20ac")}}, {AmfValue("d0"), 1.5})},
        {"dense", AmfValue::strictArray({AmfValue("x"), AmfValue(2.5), AmfValue::null(), inner})},
        {"bytes", AmfValue::byteArray(QByteArray("\x00\x01payload\xff", 10))},
        {"ints", AmfValue::vectorInt({1, -2, 3}, true)},
        {"uints", AmfValue::vectorUInt({7u, 4000000000u})},
        {"doubles", AmfValue::vectorDouble({0.5, -0.0})},
        {"objects", AmfValue::vectorObject({inner, AmfValue("s")}, QStringLiteral("flex.Item"))},
        {"dictionary", AmfValue::dictionary({{AmfValue("key"), inner}, {AmfValue(3), AmfValue("three")}}, true)},
        {"xml", AmfValue::xml(QStringLiteral("<a>b</a>"))},
        {"empty xml", AmfValue::xml(QString())},
        {"date", AmfValue::date(1.7e12)},
    });
    for (bool amf3 : {false, true}) {
        const char *format = amf3 ? "amf3" : "amf0";
        QTest::addRow("%s roster", format) << amf3 << AmfValue::strictArray(roster);
        QTest::addRow("%s status", format) << amf3 << inner;
    }
    QTest::addRow("amf3 every kind") << true << everyKind;
    QTest::addRow("amf0 every kind (switching to amf3)") << false << everyKind;
}

void TestAmf::decodedInstancesOutliveTheirMessage()
{
    // Whatever is taken out of a decoded message (a member, an element, a list of them, a copy
    // changed afterwards) stays whole after the message, its root value and the reader are gone,
    // and after later messages have reused the decoders' memory.
    QFETCH(bool, amf3);
    QFETCH(AmfValue, value);
    auto encode = [&](const AmfValue &v) { return amf3 ? Amf3Writer::encode(v) : Amf0Writer::encode(v); };
    auto decode = [&](const QByteArray &bytes) {
        QString error;
        const AmfValue v = amf3 ? Amf3Reader::decode(bytes, &error) : Amf0Reader::decode(bytes, &error);
        [&] { QVERIFY2(error.isEmpty(), qPrintable(error)); }();
        return v;
    };
    // For AMF0 the expected value is what one round trip makes of it (integers become numbers).
    const QByteArray bytes = encode(value);
    const AmfValue expected = decode(bytes);
    const bool isObject = value.isObject();

    QList<AmfValue> parts;
    QList<AmfValue> expectedParts;
    AmfValue changed;
    QList<AmfValue> itemList;
    rtmp::AmfMembers memberList;
    {
        QByteArray message = bytes;
        message.detach();
        AmfValue decoded = decode(message);
        message.fill('\0');
        message = QByteArray();
        QCOMPARE(decoded, expected);
        const AmfValue &source = isObject ? decoded : decoded.at(decoded.size() - 1);
        const AmfValue &source2 = isObject ? expected : expected.at(expected.size() - 1);
        for (qsizetype i = 0; i < source.memberCount(); ++i) {
            parts.append(source.memberValue(i));
            expectedParts.append(source2.memberValue(i));
            const AmfValue &m = source.memberValue(i);
            // One level further down, through every accessor that hands out values.
            for (qsizetype k = 0; k < m.memberCount(); ++k)
                parts.append(m.member(m.memberName(k)));
            for (qsizetype k = 0; k < m.itemCount(); ++k)
                parts.append(m.at(k));
            for (const rtmp::AmfDictionaryEntry &e : m.entries())
                parts.append(e.second);
            const AmfValue &m2 = source2.memberValue(i);
            for (qsizetype k = 0; k < m2.memberCount(); ++k)
                expectedParts.append(m2.member(m2.memberName(k)));
            for (qsizetype k = 0; k < m2.itemCount(); ++k)
                expectedParts.append(m2.at(k));
            for (const rtmp::AmfDictionaryEntry &e : m2.entries())
                expectedParts.append(e.second);
        }
        itemList = decoded.items();
        memberList = source.members();
        changed = source;
        changed.insert(QStringLiteral("added"), decoded);
        QCOMPARE(source, source2); // changing the copy left the decoded instance as it was
    }
    // Later messages of the same shapes reuse the decoders' pooled memory.
    for (int i = 0; i < 20; ++i)
        decode(encode(AmfValue::strictArray({AmfValue::object({{"other", QStringLiteral("filler %1").arg(i)}}), value})));

    QCOMPARE(parts, expectedParts);
    QCOMPARE(itemList, expected.items());
    QCOMPARE(memberList, (isObject ? expected : expected.at(expected.size() - 1)).members());
    QCOMPARE(changed.member("added"), expected);
    QCOMPARE(changed.memberCount(), (isObject ? expected : expected.at(expected.size() - 1)).memberCount() + 1);
    QCOMPARE(encode(changed.member("added")).toHex(), bytes.toHex());
}

void TestAmf::decodedMemberNames_data()
{
    QTest::addColumn<QByteArray>("amf0");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<double>>("values");
    // An AMF0 object of the given names (raw bytes), each member the number of its position.
    auto object = [](const QList<QByteArray> &names) {
        QByteArray out("\x03", 1);
        for (qsizetype i = 0; i < names.size(); ++i) {
            out += char(names.at(i).size() >> 8);
            out += char(names.at(i).size() & 0xFF);
            out += names.at(i);
            out += Amf0Writer::encode(AmfValue(double(i)));
        }
        out += QByteArray("\x00\x00\x09", 3);
        return out;
    };
    QList<QByteArray> many;
    QStringList manyKeys;
    QList<double> manyValues;
    for (int i = 0; i < 60; ++i) {
        many.append("k" + QByteArray::number(i));
        manyKeys.append(QStringLiteral("k%1").arg(i));
        manyValues.append(i);
    }
    QList<QByteArray> repeated = many;
    repeated.append("k7");
    repeated.append("k59");
    QList<double> repeatedValues = manyValues;
    repeatedValues[7] = 60;
    repeatedValues[59] = 61;
    QTest::newRow("many names") << object(many) << manyKeys << manyValues;
    QTest::newRow("many names, two repeated") << object(repeated) << manyKeys << repeatedValues;
    QTest::newRow("utf-8 names") << object({"gr\xc3\xbc\xc3\x9f", "plain", "\xe2\x82\xac"})
                                 << QStringList({QStringLiteral("gr\u00fc\u00df"), QStringLiteral("plain"), QStringLiteral("\u20ac")})
                                 << QList<double>({0, 1, 2});
    // Two different invalid sequences read as the same replacement character: one member.
    QTest::newRow("names that read the same")
        << object({"\xff", "x", "\xfe"}) << QStringList({QStringLiteral("\ufffd"), QStringLiteral("x")})
        << QList<double>({2, 1});
}

void TestAmf::decodedMemberNames()
{
    // Names stay bytes of the message until asked for, yet look-ups, repeats and order behave as
    // for the text the names read as, in small objects and in large ones alike.
    QFETCH(QByteArray, amf0);
    QFETCH(QStringList, keys);
    QFETCH(QList<double>, values);
    QString error;
    const AmfValue v = Amf0Reader::decode(amf0, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(v.keys(), keys);
    QCOMPARE(v.memberCount(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QVERIFY2(v.contains(keys.at(i)), qPrintable(keys.at(i)));
        QCOMPARE(v.member(keys.at(i)).toDouble(), values.at(i));
        QCOMPARE(v.memberName(i), keys.at(i));
        QCOMPARE(v.memberValue(i).toDouble(), values.at(i));
    }
    QVERIFY(!v.contains(u"absent"));
    QVERIFY(v.member("absent").isUndefined());
    // The same through a copy of its own, and the decoded value equals it.
    AmfValue owned = v;
    owned.insert(QStringLiteral("absent"), AmfValue(1));
    QVERIFY(owned.remove(u"absent"));
    QCOMPARE(owned.keys(), keys);
    QCOMPARE(owned, v);
    QCOMPARE(Amf0Writer::encode(v).toHex(), Amf0Writer::encode(owned).toHex());

    // The views and keys in bytes that readers use find the same members as the text does, in
    // the decoded instance and in one of the caller's own.
    for (const AmfValue &o : {v, owned}) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QByteArray utf8 = keys.at(i).toUtf8();
            QVERIFY2(QAnyStringView::equal(o.memberNameView(i), keys.at(i)), qPrintable(keys.at(i)));
            QCOMPARE(o.memberNameView(i).toString(), keys.at(i));
            QCOMPARE(o.memberRef(QUtf8StringView(utf8)).toDouble(), values.at(i));
            QCOMPARE(o.memberRef(keys.at(i)).toDouble(), values.at(i));
            QVERIFY(o.contains(utf8.constData()));
            QCOMPARE(o.member(utf8.constData()).toDouble(), values.at(i));
        }
        qsizetype walked = 0;
        for (const rtmp::AmfMemberView m : o.memberViews()) {
            QCOMPARE(m.name.toString(), keys.at(walked));
            QCOMPARE(m.value.toDouble(), values.at(walked));
            ++walked;
        }
        QCOMPARE(walked, keys.size());
        QVERIFY(o.memberRef("absent").isUndefined());
        QVERIFY(o.memberRef(QLatin1StringView("k")).isUndefined());
        QVERIFY(o.memberNameView(keys.size()).isEmpty());
        QVERIFY(o.memberNameView(-1).isEmpty());
    }
}

void TestAmf::decodedMembersAroundInstances_data()
{
    QTest::addColumn<QByteArray>("amf0");
    QTest::addColumn<AmfValue>("expected");
    QTest::addColumn<qsizetype>("maxItems");
    QTest::addColumn<QString>("error");
    // Members as bytes, so names can repeat: an AMF0 name, then the value's own encoding.
    auto member = [](const QByteArray &name, const AmfValue &value) -> QByteArray {
        return QByteArray(1, char(name.size() >> 8)) + char(name.size() & 0xFF) + name +
               Amf0Writer::encode(value);
    };
    auto object = [](const QByteArray &members) -> QByteArray { return hex("03") + members + hex("000009"); };
    const AmfValue inner = AmfValue::object({{"x", 1.0}});
    const qsizetype noLimit = AmfLimits().maxItems;
    QTest::newRow("instance among scalars")
        << object(member("a", 1.0) + member("b", inner) + member("c", "s") + member("d", AmfValue::null()))
        << AmfValue::object({{"a", 1.0}, {"b", inner}, {"c", "s"}, {"d", AmfValue::null()}}) << noLimit
        << QString();
    QTest::newRow("name repeated after an instance")
        << object(member("a", 1.0) + member("b", inner) + member("a", 2.0))
        << AmfValue::object({{"a", 2.0}, {"b", inner}}) << noLimit << QString();
    QTest::newRow("repeated name takes an instance")
        << object(member("a", 1.0) + member("b", 2.0) + member("a", inner))
        << AmfValue::object({{"a", inner}, {"b", 2.0}}) << noLimit << QString();
    const AmfValue other = AmfValue::ecmaArray({{"v", "w"}});
    QTest::newRow("instance last") << object(member("a", 1.0) + member("b", inner))
                                   << AmfValue::object({{"a", 1.0}, {"b", inner}}) << noLimit << QString();
    QTest::newRow("instances last in instances last")
        << object(member("a", 1.0) + member("b", AmfValue::object({{"c", other}})))
        << AmfValue::object({{"a", 1.0}, {"b", AmfValue::object({{"c", other}})}}) << noLimit << QString();
    QTest::newRow("instance last at the member limit")
        << object(member("a", 1.0) + member("b", inner)) << AmfValue::object({{"a", 1.0}, {"b", inner}})
        << qsizetype(2) << QString();
    QTest::newRow("instance last, then the end cut short")
        << hex("03") + member("a", 1.0) + member("b", inner) + hex("0000") << AmfValue() << noLimit
        << QStringLiteral("truncated: byte expected");
    QTest::newRow("instance last, then an empty name without the end")
        << hex("03") + member("a", 1.0) + member("b", inner) + hex("000005") << AmfValue() << noLimit
        << QStringLiteral("empty member name without the object end");
    QTest::newRow("name from before an instance repeated with an instance")
        << object(member("a", 1.0) + member("b", inner) + member("a", other))
        << AmfValue::object({{"a", other}, {"b", inner}}) << noLimit << QString();
    QTest::newRow("names repeated around two instances")
        << object(member("a", 1.0) + member("b", inner) + member("c", 2.0) + member("d", other) +
                  member("a", 3.0) + member("c", 4.0) + member("e", "s"))
        << AmfValue::object({{"a", 3.0}, {"b", inner}, {"c", 4.0}, {"d", other}, {"e", "s"}}) << noLimit
        << QString();
    // Twenty members, then one holding twenty of its own, then more: both outgrow the room the
    // decoder starts with, and the outer ones move past the index threshold.
    QByteArray outerBytes, innerBytes;
    rtmp::AmfMembers outerMembers, innerMembers;
    for (int i = 0; i < 20; ++i) {
        outerBytes += member("k" + QByteArray::number(i), double(i));
        outerMembers.append({QStringLiteral("k%1").arg(i), double(i)});
        innerBytes += member("m" + QByteArray::number(i), QString::number(i));
        innerMembers.append({QStringLiteral("m%1").arg(i), QString::number(i)});
    }
    outerBytes += hex("00016e") + object(innerBytes);
    outerMembers.append({QStringLiteral("n"), AmfValue::object(innerMembers)});
    for (int i = 20; i < 30; ++i) {
        outerBytes += member("k" + QByteArray::number(i), double(i));
        outerMembers.append({QStringLiteral("k%1").arg(i), double(i)});
    }
    outerBytes += member("k3", inner);
    outerMembers[3].second = inner;
    QTest::newRow("many members around many members")
        << object(outerBytes) << AmfValue::object(outerMembers) << noLimit << QString();
    QTest::newRow("instances in instances")
        << Amf0Writer::encode(AmfValue::strictArray(
               {AmfValue::object({{"a", AmfValue::ecmaArray({{"b", inner}, {"c", 3.0}})}, {"d", 2.0}}),
                inner}))
        << AmfValue::strictArray(
               {AmfValue::object({{"a", AmfValue::ecmaArray({{"b", inner}, {"c", 3.0}})}, {"d", 2.0}}),
                inner})
        << noLimit << QString();
    QTest::newRow("member limit before an instance")
        << object(member("a", 1.0) + member("b", 2.0) + member("c", inner)) << AmfValue() << qsizetype(2)
        << QStringLiteral("more than 2 members");
    QTest::newRow("member limit after an instance")
        << object(member("a", inner) + member("b", 2.0) + member("c", 3.0)) << AmfValue() << qsizetype(2)
        << QStringLiteral("more than 2 members");
    // The limit counts the members read so far, a repeated name among them.
    QTest::newRow("repeat at the member limit")
        << object(member("a", 1.0) + member("b", inner) + member("a", 3.0)) << AmfValue() << qsizetype(2)
        << QStringLiteral("more than 2 members");
}

void TestAmf::decodedMembersAroundInstances()
{
    // Members stay in wire order with the last value of a repeated name, whatever sits between them.
    QFETCH(QByteArray, amf0);
    QFETCH(AmfValue, expected);
    QFETCH(qsizetype, maxItems);
    QFETCH(QString, error);
    AmfLimits limits;
    limits.maxItems = maxItems;
    QString got;
    const AmfValue v = Amf0Reader::decode(amf0, &got, limits);
    if (!error.isEmpty()) {
        QVERIFY2(got.contains(error), qPrintable(got));
        QVERIFY(v.isUndefined());
        return;
    }
    QVERIFY2(got.isEmpty(), qPrintable(got));
    QCOMPARE(v, expected);
    QCOMPARE(Amf0Writer::encode(v).toHex(), Amf0Writer::encode(expected).toHex());
    // The same as one of several values, and after a value of its own.
    Amf0Reader r(hex("05") + amf0 + hex("0101"), 0, limits);
    const QList<AmfValue> all = r.readAll();
    QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(1), expected);
}

void TestAmf::instancesAtABlockEnd_data()
{
    QTest::addColumn<AmfValue>("instance");
    // Members of four bytes each (a one-letter name and null), last in the message: as many
    // members as the bytes left can hold.
    rtmp::AmfMembers least;
    for (char c = 'a'; c < 'a' + 7; ++c)
        least.append({QString(QLatin1Char(c)), AmfValue::null()});
    QTest::newRow("object of the smallest members") << AmfValue::object(least);
    QTest::newRow("ECMA array of the smallest members") << AmfValue::ecmaArray(least);
    QTest::newRow("typed object of the smallest members") << AmfValue::typedObject("T", least);
    QTest::newRow("object ending in one of the smallest members")
        << AmfValue::object({{"a", 1.0}, {"bb", "s"}, {"c", AmfValue::object(least)}});
    QTest::newRow("instance between members")
        << AmfValue::object({{"a", AmfValue::ecmaArray({{"c", 2.0}})}, {"b", "e"}, {"f", AmfValue::null()}});
    QTest::newRow("empty object") << AmfValue::object({});
}

void TestAmf::instancesAtABlockEnd()
{
    // A message's decoded instances and their members lie in blocks of its arena. An object of
    // some members (40 bytes each) and an array of numbers (24 bytes each) before the instance put
    // it at each place, in steps of 8 bytes, around the end of the first block, which must hold
    // its node and its members whole or not at all.
    QFETCH(AmfValue, instance);
    for (int members = 0; members < 9; ++members) {
        for (int items = 130; items < 170; ++items) {
            rtmp::AmfMembers extra;
            for (int i = 0; i < members; ++i)
                extra.append({QStringLiteral("m%1").arg(i), double(i)});
            QList<AmfValue> numbers;
            for (int i = 0; i < items; ++i)
                numbers.append(double(i));
            const QList<AmfValue> message = {"cmd", AmfValue::object(extra), AmfValue::strictArray(numbers),
                                             instance};
            Amf0Reader r(Amf0Writer::encodeAll(message));
            const QList<AmfValue> got = r.readAll();
            QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
            QCOMPARE(got, message);
        }
    }
}

void TestAmf::decodedReferencesShareOneInstance_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("amf0") << Amf0
                          << hex("0a00000002"
                                 "0300016105000009"
                                 "070001");
    QTest::newRow("amf3 object") << Amf3
                                 << hex("0905"
                                        "01"
                                        "0a0b0103610101"
                                        "0a02");
    QTest::newRow("amf3 vector") << Amf3
                                 << hex("0905"
                                        "01"
                                        "0d030000000005"
                                        "0d02");
    QTest::newRow("amf3 dictionary") << Amf3
                                     << hex("0905"
                                            "01"
                                            "110300"
                                            "0401"
                                            "01"
                                            "1102");
    QTest::newRow("amf0 switch") << Amf0
                                 << hex("0a00000002"
                                        "110c0361"
                                        "110c0362");
}

void TestAmf::decodedReferencesShareOneInstance()
{
    QFETCH(Format, format);
    QFETCH(QByteArray, bytes);
    QString error;
    const AmfValue v = decode(format, bytes, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(v.size(), 2);
    const bool shared = v.at(0).identity() == v.at(1).identity();
    // Each switch into AMF3 starts fresh tables: its values are distinct instances.
    QCOMPARE(shared, QByteArray(QTest::currentDataTag()) != "amf0 switch");
    // Re-encoding keeps the sharing.
    QCOMPARE(encode(format, v).toHex(), bytes.toHex());
}

// Lists of records whose names come again as references: the decoder gives the same members,
// order and errors whether a record's names repeat the record before it or not.
void TestAmf::recordsOfOneShape_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("maxExpandedBytes");
    QTest::addColumn<AmfValue>("expected");
    QTest::addColumn<QString>("error");
    const qsizetype roomy = AmfLimits().maxExpandedBytes;
    auto ab = [](int a, int b) { return AmfValue::object({{"a", a}, {"b", b}}); };
    // The first record names "a" (string 0) and "b" (string 1) inline, the others refer to them.
    const QByteArray first = hex("0a0b01" "0361" "0401" "0362" "0402" "01");
    QTest::newRow("same names") << hex("0907" "01") + first + hex("0a01" "00" "0403" "02" "0404" "01" "0a01" "00" "0405" "02" "0406" "01")
                                << roomy << AmfValue::strictArray({ab(1, 2), ab(3, 4), ab(5, 6)}) << QString();
    QTest::newRow("a later record repeats a name")
        << hex("0905" "01") + first + hex("0a01" "00" "0403" "02" "0404" "00" "0405" "01") << roomy
        << AmfValue::strictArray({ab(1, 2), ab(5, 4)}) << QString();
    QTest::newRow("names in the other order")
        << hex("0905" "01") + first + hex("0a01" "02" "0403" "00" "0404" "01") << roomy
        << AmfValue::strictArray({ab(1, 2), AmfValue::object({{"b", 3}, {"a", 4}})}) << QString();
    QTest::newRow("fewer, then more names")
        << hex("0907" "01") + first + hex("0a01" "00" "0403" "01" "0a01" "00" "0405" "02" "0406" "0363" "0407" "01")
        << roomy
        << AmfValue::strictArray({ab(1, 2), AmfValue::object({{"a", 3}}),
                                  AmfValue::object({{"a", 5}, {"b", 6}, {"c", 7}})})
        << QString();
    // A value of another kind midway through the remembered names, and strings as values: the
    // record goes on in the general loop where the common forms end.
    QTest::newRow("a value of another kind midway")
        << hex("0907" "01") + first + hex("0a01" "00" "0403" "02" "090101" "01" "0a01" "00" "0600" "02" "0602" "01")
        << roomy
        << AmfValue::strictArray({ab(1, 2), AmfValue::object({{"a", 3}, {"b", AmfValue::strictArray()}}),
                                  AmfValue::object({{"a", "a"}, {"b", "b"}})})
        << QString();
    QTest::newRow("the budget ends in a string value")
        << hex("0907" "01") + first + hex("0a01" "00" "0403" "02" "0404" "01" "0a01" "00" "060778797a" "02" "0406" "01")
        << qsizetype(7) << AmfValue() << "AMF3 at byte 29: more than 7 bytes of text and data";
    // Records of another shape inside each record, all of the one anonymous class.
    QTest::newRow("records of another shape inside")
        << hex("0905" "01"
               "0a0b01" "0361" "0905" "01" "0a01" "0363" "0401" "0364" "0402" "01" "0a01" "02" "0403" "04" "0404" "01"
               "0362" "0405" "01"
               "0a01" "00" "0905" "01" "0a01" "02" "0406" "04" "0407" "01" "0a01" "02" "0408" "04" "0409" "01"
               "06" "040a" "01")
        << roomy
        << AmfValue::strictArray(
               {AmfValue::object({{"a", AmfValue::strictArray({AmfValue::object({{"c", 1}, {"d", 2}}),
                                                              AmfValue::object({{"c", 3}, {"d", 4}})})},
                                  {"b", 5}}),
                AmfValue::object({{"a", AmfValue::strictArray({AmfValue::object({{"c", 6}, {"d", 7}}),
                                                              AmfValue::object({{"c", 8}, {"d", 9}})})},
                                  {"b", 10}})})
        << QString();
    // Every name counts toward the budget: the third record's "b" is the sixth byte of names.
    QTest::newRow("the budget ends at a repeated name")
        << hex("0907" "01") + first + hex("0a01" "00" "0403" "02" "0404" "01" "0a01" "00" "0405" "02" "0406" "01")
        << qsizetype(5) << AmfValue() << "AMF3 at byte 30: more than 5 bytes of text and data";
    // The second record enters "x" (string 2) before a value of another kind: "y" is string 3,
    // as the third record's reference to it says, only if "x" went into the table once.
    QTest::newRow("a string entered before a value of another kind")
        << hex("0907" "01") + first + hex("0a01" "00" "060378" "02" "090101" "01" "0a01" "00" "060379" "02" "0606" "01")
        << roomy
        << AmfValue::strictArray({ab(1, 2), AmfValue::object({{"a", "x"}, {"b", AmfValue::strictArray()}}),
                                  AmfValue::object({{"a", "y"}, {"b", "y"}})})
        << QString();
    // Lists long enough that most records lie well before the message's end, read several at a
    // time: every common form, strings entered and referred to across records, wide text.
    auto roster = [](int count, int odd) {
        QList<AmfValue> out;
        for (int i = 0; i < count; ++i) {
            out.append(AmfValue::object(
                {{"id", i * 37},
                 {"name", QStringLiteral("n%1").arg(i % 23)},
                 {"role", i % 5 == 0 ? QStringLiteral("l\u00e9ctor") : QStringLiteral("student")},
                 {"hand", i % 3 == 0},
                 {"score", 0.25 * i},
                 {"seat", i % 4 == 0 ? AmfValue::null() : AmfValue()},
                 {"note", i == odd ? AmfValue::strictArray({i}) : AmfValue(QString())}}));
        }
        return AmfValue::strictArray(out);
    };
    QTest::newRow("many records, common forms") << Amf3Writer::encode(roster(60, -1)) << roomy << roster(60, -1)
                                                << QString();
    QTest::newRow("many records, another kind far in")
        << Amf3Writer::encode(roster(60, 41)) << roomy << roster(60, 41) << QString();
    // Records of members at their longest common form (63 bytes of new text) up to the message's
    // last byte: the records near the end must still be read whole, as the ones before them.
    QTest::newRow("many records, longest strings up to the end")
        << Amf3Writer::encode(longRecords(40)) << roomy << longRecords(40) << QString();
    // Forty records of "a" alone: the list's 3 bytes, the first record's 8, then 6 bytes each.
    QList<AmfValue> as;
    for (int i = 0; i < 40; ++i)
        as.append(AmfValue::object({{"a", i}}));
    QTest::newRow("the budget ends far into many records")
        << Amf3Writer::encode(AmfValue::strictArray(as)) << qsizetype(30) << AmfValue()
        << QStringLiteral("AMF3 at byte %1: more than 30 bytes of text and data").arg(3 + 8 + 29 * 6 + 3);
}

// Lists of records of one shape where the value count or a reference table ends partway: the
// records up to there decode as any others, and the one past it fails where it would alone.
void TestAmf::recordsOfOneShapeAtLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("maxValues");
    QTest::addColumn<qsizetype>("maxReferences");
    QTest::addColumn<AmfValue>("expected"); // undefined where it fails
    QTest::addColumn<QString>("error");
    const AmfLimits defaults;
    // Four records of "a" and "b", 13 values in all.
    const QByteArray ab = hex("0909" "01" "0a0b01" "0361" "0401" "0362" "0402" "01" "0a01" "00" "0403" "02" "0404" "01"
                              "0a01" "00" "0405" "02" "0406" "01" "0a01" "00" "0407" "02" "0408" "01");
    auto abRecord = [](int a, int b) { return AmfValue::object({{"a", a}, {"b", b}}); };
    const AmfValue abList =
        AmfValue::strictArray({abRecord(1, 2), abRecord(3, 4), abRecord(5, 6), abRecord(7, 8)});
    QTest::newRow("values: all of them") << ab << qsizetype(13) << defaults.maxReferences << abList << QString();
    QTest::newRow("values: all but the last")
        << ab << qsizetype(12) << defaults.maxReferences << AmfValue() << "AMF3 at byte 39: more than 12 values";
    QTest::newRow("values: to the last record")
        << ab << qsizetype(10) << defaults.maxReferences << AmfValue() << "AMF3 at byte 33: more than 10 values";
    // Four records of "a" alone: the list and each record take an instance slot.
    const QByteArray a = hex("0909" "01" "0a0b01" "0361" "0401" "01" "0a01" "00" "0402" "01" "0a01" "00" "0403" "01"
                             "0a01" "00" "0404" "01");
    const AmfValue aList = AmfValue::strictArray({AmfValue::object({{"a", 1}}), AmfValue::object({{"a", 2}}),
                                                  AmfValue::object({{"a", 3}}), AmfValue::object({{"a", 4}})});
    QTest::newRow("instances: all of them") << a << defaults.maxValues << qsizetype(5) << aList << QString();
    QTest::newRow("instances: all but the last")
        << a << defaults.maxValues << qsizetype(4) << AmfValue() << "AMF3 at byte 25: too many objects";
    // Each record enters a string of its own after "c", "v", "a" and "x": seven strings in all.
    const QByteArray strings = hex("0909" "0363" "060376" "01" "0a0b01" "0361" "060378" "01" "0a01" "04" "060379" "01"
                                   "0a01" "04" "06037a" "01" "0a01" "04" "060377" "01");
    const AmfValue stringList = AmfValue::ecmaArray(
        {{"c", "v"}},
        {AmfValue::object({{"a", "x"}}), AmfValue::object({{"a", "y"}}), AmfValue::object({{"a", "z"}}),
         AmfValue::object({{"a", "w"}})});
    QTest::newRow("strings: all of them") << strings << defaults.maxValues << qsizetype(7) << stringList
                                          << QString();
    QTest::newRow("strings: all but the last")
        << strings << defaults.maxValues << qsizetype(6) << AmfValue() << "AMF3 at byte 36: too many strings";
    // Forty records of "a" alone, read several at a time: the list's 3 bytes, the first record's
    // 8, then 6 bytes each; the limits end at the thirtieth record.
    QList<AmfValue> many;
    for (int i = 0; i < 40; ++i)
        many.append(AmfValue::object({{"a", i}}));
    const QByteArray manyBytes = Amf3Writer::encode(AmfValue::strictArray(many));
    const int thirtieth = 3 + 8 + 28 * 6;
    QTest::newRow("values: far into many records")
        << manyBytes << qsizetype(60) << defaults.maxReferences << AmfValue()
        << QStringLiteral("AMF3 at byte %1: more than 60 values").arg(thirtieth + 3);
    QTest::newRow("instances: far into many records")
        << manyBytes << defaults.maxValues << qsizetype(30) << AmfValue()
        << QStringLiteral("AMF3 at byte %1: too many objects").arg(thirtieth + 2);
}

void TestAmf::recordsOfOneShapeAtLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, maxValues);
    QFETCH(qsizetype, maxReferences);
    QFETCH(AmfValue, expected);
    QFETCH(QString, error);
    AmfLimits limits;
    limits.maxValues = maxValues;
    limits.maxReferences = maxReferences;
    QString got;
    const AmfValue value = decode(Amf3, bytes, &got, limits);
    QCOMPARE(got, error);
    QCOMPARE(value, expected);
}

void TestAmf::recordsOfOneShape()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, maxExpandedBytes);
    QFETCH(AmfValue, expected);
    QFETCH(QString, error);
    AmfLimits limits;
    limits.maxExpandedBytes = maxExpandedBytes;
    QString got;
    const AmfValue value = decode(Amf3, bytes, &got, limits);
    QCOMPARE(got, error);
    QCOMPARE(value, expected);
    if (error.isEmpty())
        QCOMPARE(value.at(value.size() - 1).keys(), expected.at(expected.size() - 1).keys());
}

void TestAmf::amf3ObjectMembers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("maxItems");
    QTest::addColumn<AmfValue>("expected");
    QTest::addColumn<QString>("error");
    const qsizetype noLimit = AmfLimits().maxItems;
    // Dynamic members of a lone object: names and values by reference and inline, repeats, and
    // forms the decoder takes member by member.
    QTest::newRow("repeated name") << hex("0a0b01" "0361" "0401" "0362" "0402" "00" "0403" "01") << noLimit
                                   << AmfValue::object({{"a", 3}, {"b", 2}}) << QString();
    // Names alike in their length and both ends: distinct members, until one comes again.
    QTest::newRow("names alike at both ends")
        << hex("0a0b01" "07616263" "0401" "07617863" "0402" "0361" "0403" "07616263" "0404" "01") << noLimit
        << AmfValue::object({{"abc", 4}, {"axc", 2}, {"a", 3}}) << QString();
    QTest::newRow("value is the name just sent") << hex("0a0b01" "0361" "0600" "01") << noLimit
                                                 << AmfValue::object({{"a", "a"}}) << QString();
    QTest::newRow("value refers to an earlier value")
        << hex("0a0b01" "0361" "060378" "0362" "0602" "01") << noLimit
        << AmfValue::object({{"a", "x"}, {"b", "x"}}) << QString();
    QTest::newRow("name past ASCII midway")
        << hex("0a0b01" "0361" "0401" "05c3a9" "0402" "0362" "0403" "01") << noLimit
        << AmfValue::object({{"a", 1}, {QStringLiteral("\u00e9"), 2}, {"b", 3}}) << QString();
    QTest::newRow("instance midway") << hex("0a0b01" "0361" "0a0101" "0362" "0402" "01") << noLimit
                                     << AmfValue::object({{"a", AmfValue::object()}, {"b", 2}}) << QString();
    QTest::newRow("member limit") << hex("0a0b01" "0361" "0401" "0362" "0402" "0363" "0403" "01") << qsizetype(2)
                                  << AmfValue() << "AMF3 at byte 13: more than 2 members";
    // Past the threshold where repeats are found by an index.
    QByteArray many = hex("0a0b01");
    rtmp::AmfMembers members;
    for (int i = 0; i < 30; ++i) {
        const QByteArray name = "k" + QByteArray::number(i);
        many += char((name.size() << 1) | 1) + name + hex("04") + char(i);
        members.append({QString::fromLatin1(name), i});
    }
    many += hex("06" "047f" "01"); // "k3" again
    members[3].second = 127;
    QTest::newRow("many members, one repeated") << many << noLimit << AmfValue::object(members) << QString();
}

void TestAmf::amf3ObjectMembers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, maxItems);
    QFETCH(AmfValue, expected);
    QFETCH(QString, error);
    AmfLimits limits;
    limits.maxItems = maxItems;
    QString got;
    const AmfValue value = Amf3Reader::decode(bytes, &got, limits);
    QCOMPARE(got, error);
    QCOMPARE(value, expected);
    QCOMPARE(value.keys(), expected.keys());
}

void TestAmf::amf3ObjectMemberLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("maxStringBytes");
    QTest::addColumn<qsizetype>("maxReferences");
    QTest::addColumn<QString>("error"); // empty: decodes
    const AmfLimits defaults;
    // A lone object's names and string values under the string length and table limits, which the
    // decoder skips only where they cannot be reached.
    const QByteArray abc = hex("0a0b01" "0361" "0401" "0362" "060378" "0363" "0402" "01");
    QTest::newRow("within the limits") << abc << qsizetype(1) << qsizetype(5) << QString();
    QTest::newRow("name over the length limit")
        << hex("0a0b01" "07616263" "0401" "01") << qsizetype(2) << defaults.maxReferences
        << "AMF3 at byte 4: string of 3 bytes over the limit";
    QTest::newRow("value over the length limit")
        << hex("0a0b01" "0361" "0607787978" "01") << qsizetype(2) << defaults.maxReferences
        << "AMF3 at byte 7: string of 3 bytes over the limit";
    QTest::newRow("names past the table") << abc << defaults.maxStringBytes << qsizetype(3)
                                          << "AMF3 at byte 13: too many strings";
    QTest::newRow("value past the table") << abc << defaults.maxStringBytes << qsizetype(2)
                                          << "AMF3 at byte 11: too many strings";
}

void TestAmf::amf3ObjectMemberLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, maxStringBytes);
    QFETCH(qsizetype, maxReferences);
    QFETCH(QString, error);
    AmfLimits limits;
    limits.maxStringBytes = maxStringBytes;
    limits.maxReferences = maxReferences;
    QString got;
    const AmfValue value = Amf3Reader::decode(bytes, &got, limits);
    QCOMPARE(got, error);
    QCOMPARE(value.isUndefined(), !error.isEmpty());
}

void TestAmf::hostileInput_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("0 empty") << Amf0 << QByteArray() << "truncated";
    QTest::newRow("0 movieclip") << Amf0 << hex("04") << "unsupported marker 0x04";
    QTest::newRow("0 recordset") << Amf0 << hex("0e") << "unsupported marker 0x0e";
    QTest::newRow("0 unknown marker") << Amf0 << hex("12") << "unsupported marker 0x12";
    QTest::newRow("0 stray object end") << Amf0 << hex("09") << "object end outside";
    QTest::newRow("0 long string claims 4 GB") << Amf0 << hex("0cffffffff41") << "string of 4294967295 bytes";
    QTest::newRow("0 strict array claims 4 G items") << Amf0 << hex("0affffffff05") << "4294967295 elements";
    QTest::newRow("0 reference ahead") << Amf0 << hex("070000") << "reference 0 out of range";
    QTest::newRow("0 reference to itself") << Amf0 << hex("03000161070000000009") << "cyclic";
    QTest::newRow("0 empty name, no end") << Amf0
                                          << hex("030000"
                                                 "05")
                                          << "without the object end";
    QTest::newRow("0 trailing bytes") << Amf0 << hex("0505") << "1 bytes after the value";
    QTest::newRow("0 bad switch") << Amf0 << hex("1112") << "unknown marker 0x12";
    QTest::newRow("3 empty") << Amf3 << QByteArray() << "truncated";
    QTest::newRow("3 unknown marker") << Amf3 << hex("12") << "unknown marker 0x12";
    QTest::newRow("3 string claims 256 MB") << Amf3 << hex("06ffffffff41") << "bytes with 1 left";
    QTest::newRow("3 string reference ahead") << Amf3 << hex("0604") << "string reference 2 out of range";
    QTest::newRow("3 object reference ahead") << Amf3 << hex("0a00") << "object reference 0 out of range";
    QTest::newRow("3 traits reference ahead") << Amf3 << hex("0a05") << "traits reference 1 out of range";
    QTest::newRow("3 externalizable") << Amf3
                                      << hex("0a07"
                                             "0d"
                                             "666c65782e58")
                                      << "externalizable class \"flex.X\"";
    QTest::newRow("3 object refers to itself") << Amf3
                                               << hex("0a0b01"
                                                      "0361"
                                                      "0a00"
                                                      "01")
                                               << "cyclic";
    QTest::newRow("3 reference of the wrong kind") << Amf3
                                                   << hex("0905"
                                                          "01"
                                                          "0c0361"
                                                          "0a02")
                                                   << "where an object";
    QTest::newRow("3 array claims 256 M items") << Amf3
                                                << hex("09ffffffff01"
                                                       "01")
                                                << "elements with 1 bytes left";
    QTest::newRow("3 sealed count past the data") << Amf3
                                                  << hex("0affffff73"
                                                         "01")
                                                  << "sealed members";
    QTest::newRow("3 vector claims too much") << Amf3
                                              << hex("0d7f00"
                                                     "00000001")
                                              << "vector of 63 elements";
    QTest::newRow("3 vector double short") << Amf3
                                           << hex("0f0500"
                                                  "3ff0000000000000")
                                           << "vector of 2 elements";
    QTest::newRow("3 dictionary claims too much") << Amf3
                                                  << hex("117f00"
                                                         "0101")
                                                  << "dictionary of 63 entries";
    QTest::newRow("3 byte array claims too much") << Amf3
                                                  << hex("0c0b"
                                                         "0102")
                                                  << "5 bytes claimed with 2 left";
    QTest::newRow("3 date reference to string slot") << Amf3
                                                     << hex("0905"
                                                            "01"
                                                            "0b0361"
                                                            "0802")
                                                     << "where a Date";
}

void TestAmf::hostileInput()
{
    QFETCH(Format, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QString got;
    const AmfValue v = decode(format, bytes, &got);
    QVERIFY2(got.contains(error), qPrintable(got));
    QVERIFY(v.isUndefined());
}

void TestAmf::everyTruncationFails_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<AmfValue>("value");
    QTest::newRow("amf3 records of the longest strings") << Amf3 << longRecords(24);
    const AmfValue shared = AmfValue::object({{"s", "shared"}});
    const AmfValue all = AmfValue::strictArray(
        {statusObject(), 7, 2.5, true, "text", AmfValue::date(12345.0), AmfValue::xmlDocument("<x/>"),
         AmfValue::typedObject("T", {{"a", 1}, {"b", "two"}}), shared, shared,
         AmfValue::ecmaArray({{"k", 1}}, {2}), AmfValue::byteArray("bytes"), AmfValue::vectorInt({1, 2}),
         AmfValue::vectorUInt({3}), AmfValue::vectorDouble({4.5}), AmfValue::vectorObject({shared}, "T"),
         AmfValue::dictionary({{AmfValue("k"), AmfValue(1)}}), AmfValue::xml("<y/>"), "text"});
    QTest::newRow("amf0") << Amf0 << all;
    QTest::newRow("amf3") << Amf3 << all;
}

void TestAmf::everyTruncationFails()
{
    QFETCH(Format, format);
    QFETCH(AmfValue, value);
    const QByteArray bytes = encode(format, value);
    QString error;
    QVERIFY(!decode(format, bytes, &error).isUndefined());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        const AmfValue v = decode(format, bytes.left(n), &error);
        if (error.isEmpty())
            QFAIL(
                qPrintable(QStringLiteral("prefix of %1 bytes decoded as %2").arg(n).arg(v.toDebugString())));
    }
}

void TestAmf::depthLimit_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("amf0") << Amf0;
    QTest::newRow("amf3") << Amf3;
}

void TestAmf::depthLimit()
{
    QFETCH(Format, format);
    AmfLimits limits;
    limits.maxDepth = 10;
    QString error;
    QVERIFY(!decode(format, encode(format, nested(10)), &error, limits).isUndefined());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(decode(format, encode(format, nested(11)), &error, limits).isUndefined());
    QVERIFY2(error.contains("nested deeper than 10"), qPrintable(error));

    // A hostile, very deep input ends in an error under the default limit, not in a stack overflow.
    QByteArray hostile;
    for (int i = 0; i < 50000; ++i)
        hostile += format == Amf0 ? hex("0a00000001") : hex("090301");
    QVERIFY(decode(format, hostile, &error).isUndefined());
    QVERIFY2(error.contains("nested deeper than 64"), qPrintable(error));

    // The AMF3 part behind a switch counts toward the same depth.
    if (format == Amf0) {
        QByteArray mixed;
        for (int i = 0; i < 8; ++i)
            mixed += hex("0a00000001");
        mixed += hex("11");
        for (int i = 0; i < 8; ++i)
            mixed += hex("090301");
        mixed += hex("01");
        QVERIFY(Amf0Reader::decode(mixed, &error, limits).isUndefined());
        QVERIFY2(error.contains("nested deeper than 10"), qPrintable(error));
    }
}

void TestAmf::valueBudget_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fits");
    QTest::newRow("within") << Amf0Writer::encode(AmfValue::strictArray(QList<AmfValue>(9))) << true;
    QTest::newRow("over") << Amf0Writer::encode(AmfValue::strictArray(QList<AmfValue>(10))) << false;
    // Values behind the switch count against the same budget.
    QTest::newRow("over behind the switch")
        << (hex("0a00000002"
                "05") +
            hex("11") + Amf3Writer::encode(AmfValue::strictArray(QList<AmfValue>(8))))
        << false;
}

void TestAmf::valueBudget()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fits);
    AmfLimits limits;
    limits.maxValues = 10;
    QString error;
    Amf0Reader::decode(bytes, &error, limits);
    QCOMPARE(error.isEmpty(), fits);
    if (!fits)
        QVERIFY2(error.contains("more than 10 values"), qPrintable(error));
}

void TestAmf::writerRejectsWhatTheFormatCannotHold()
{
    Amf0Writer w0;
    w0.write(AmfValue::object({{QString(70000, u'k'), 1}}));
    QVERIFY(w0.hasError());
    QVERIFY2(w0.errorString().contains("name of 70000 bytes"), qPrintable(w0.errorString()));

    // The empty name ends a member list on the wire, so it cannot be a member's name.
    Amf0Writer empty0;
    empty0.write(AmfValue::object({{"", 1}}));
    QVERIFY2(empty0.errorString().contains("empty name"), qPrintable(empty0.errorString()));
    Amf3Writer empty3;
    empty3.write(AmfValue::ecmaArray({{"", 1}}));
    QVERIFY2(empty3.errorString().contains("empty"), qPrintable(empty3.errorString()));
    // A sealed member may have it: its name travels in the traits.
    Amf3Writer sealed;
    sealed.write(AmfValue::typedObject("T", {{"", 1}}));
    QVERIFY(!sealed.hasError());

    Amf0Writer ok;
    ok.write(statusObject());
    QVERIFY(!ok.hasError());
}

void TestAmf::decodedListsOutliveLaterMessages_data()
{
    QTest::addColumn<int>("hold");
    QTest::addColumn<bool>("amf3"); // the object behind the switch to AMF3
    // Every other message with its object behind the switch: reused lists whose values the
    // decoder read in its own runs alternate with lists it read through the general decoder.
    QTest::addColumn<bool>("alternate");
    QTest::newRow("the list") << 0 << false << false;
    QTest::newRow("a copy of the list") << 1 << false << false;
    QTest::newRow("one value of it") << 2 << false << false;
    QTest::newRow("the list, released on another thread") << 3 << false << false;
    QTest::newRow("the list, an AMF3 object in it") << 0 << true << false;
    QTest::newRow("one value of it, an AMF3 object") << 2 << true << false;
    QTest::newRow("the list, AMF3 objects in every other") << 0 << false << true;
    QTest::newRow("one value of it, AMF3 objects in every other") << 2 << false << true;
    QTest::newRow("the list, released on another thread, AMF3 objects in every other") << 3 << false << true;
}

void TestAmf::decodedListsOutliveLaterMessages()
{
    // The decoder reuses the memory of a small message's list for later messages once no one
    // holds that list: whatever a caller still holds stays as decoded, however many follow, and
    // a list let go on another thread is reused only after that.
    QFETCH(int, hold);
    QFETCH(bool, amf3);
    QFETCH(bool, alternate);
    auto switched = [amf3, alternate](int i) { return amf3 || (alternate && i % 2 == 1); };
    auto message = [switched](int i) {
        return rtmp::encodeCommandPayload({QStringLiteral("onStatus%1").arg(i), double(i), AmfValue::null(),
                                           AmfValue::object({{"code", QStringLiteral("Code.%1").arg(i)}})},
                                          switched(i));
    };
    auto matches = [](const QList<AmfValue> &v, int i) {
        return v.size() == 4 && v.at(0).isString(QStringLiteral("onStatus%1").arg(i)) && v.at(1).toDouble() == i &&
               v.at(2).isNull() && v.at(3).memberRef("code").isString(QStringLiteral("Code.%1").arg(i));
    };
    QList<AmfValue> held;
    AmfValue heldValue;
    QSemaphore decodedMore, checked;
    bool matchedThere = false;
    std::thread other;
    {
        QList<AmfValue> first = rtmp::decodeCommandPayload(message(0), switched(0)).values;
        QVERIFY(matches(first, 0));
        if (hold == 0)
            held = std::move(first);
        else if (hold == 1)
            held = first;
        else if (hold == 2)
            heldValue = first.at(3);
        else
            other = std::thread([&, list = std::move(first)]() mutable {
                decodedMore.acquire();
                matchedThere = matches(list, 0);
                list = QList<AmfValue>(); // released here, not on the decoding thread
                checked.release();
            });
    }
    for (int i = 1; i <= 8; ++i) {
        const QList<AmfValue> later = rtmp::decodeCommandPayload(message(i), switched(i)).values;
        QVERIFY2(matches(later, i), qPrintable(QString::number(i)));
        if (hold <= 1)
            QVERIFY(matches(held, 0));
        else if (hold == 2)
            QVERIFY(heldValue.memberRef("code").isString(u"Code.0"));
        if (i == 4 && hold == 3) {
            decodedMore.release();
            checked.acquire();
        }
    }
    if (other.joinable())
        other.join();
    if (hold == 3)
        QVERIFY(matchedThere);
    held = QList<AmfValue>();
    heldValue = AmfValue();
    QVERIFY(matches(rtmp::decodeCommandPayload(message(9), switched(9)).values, 9));
}

void TestAmf::messagesAfterATakenBackList_data()
{
    // A message decoded once the list of the one before is gone, which takes back that list's
    // memory: one that fails part way, one that holds nothing but numbers, a whole one, one with
    // more values than that memory holds, and one too large for its list to be kept.
    QTest::addColumn<QByteArray>("between");
    QTest::addColumn<bool>("fails");
    const QByteArray status = rtmp::encodeCommandPayload(
        {QStringLiteral("onStatus"), 3.0, AmfValue::null(), AmfValue::object({{"code", QStringLiteral("Code.3")}})},
        false);
    QTest::newRow("truncated in an object") << status.left(status.size() - 4) << true;
    QTest::newRow("an unknown marker after a string") << hex("0200036162630e") << true;
    QTest::newRow("numbers and null only") << rtmp::encodeCommandPayload({1.0, 2.0, AmfValue::null()}, false) << false;
    QTest::newRow("a whole status") << status << false;
    // More values than the taken-back memory holds, so they move on into a larger list.
    QList<AmfValue> many(40, AmfValue::null());
    QTest::newRow("more values than the list held") << rtmp::encodeCommandPayload(many, false) << false;
    QTest::newRow("more values than the list held, then an unknown marker")
        << rtmp::encodeCommandPayload(many, false) + hex("0e") << true;
    // Too large for the thread to keep its list afterwards.
    QTest::newRow("a message too large to keep")
        << rtmp::encodeCommandPayload({QStringLiteral("onData"), QString(5000, QLatin1Char('x'))}, false)
        << false;
}

void TestAmf::messagesAfterATakenBackList()
{
    QFETCH(QByteArray, between);
    QFETCH(bool, fails);
    auto message = [](int i) {
        return rtmp::encodeCommandPayload({QStringLiteral("onStatus%1").arg(i), double(i), AmfValue::null(),
                                           AmfValue::object({{"code", QStringLiteral("Code.%1").arg(i)}})},
                                          false);
    };
    auto matches = [](const QList<AmfValue> &v, int i) {
        return v.size() == 4 && v.at(0).isString(QStringLiteral("onStatus%1").arg(i)) && v.at(1).toDouble() == i &&
               v.at(2).isNull() && v.at(3).memberRef("code").isString(QStringLiteral("Code.%1").arg(i));
    };
    const QByteArray first = message(0);
    QVERIFY(matches(rtmp::decodeCommandPayload(first, false).values, 0));
    AmfValue held; // a value of a later message that outlives it
    for (int i = 1; i <= 4; ++i) {
        const rtmp::AmfDecodeResult r = rtmp::decodeCommandPayload(between, false);
        QCOMPARE(r.ok(), !fails);
        QCOMPARE(r.values.isEmpty(), fails);
        const QList<AmfValue> later = rtmp::decodeCommandPayload(message(i), false).values;
        QVERIFY2(matches(later, i), qPrintable(QString::number(i)));
        if (i == 2)
            held = later.at(3);
    }
    QVERIFY(held.memberRef("code").isString(u"Code.2"));
    QVERIFY(matches(rtmp::decodeCommandPayload(message(5), false).values, 5));
    // Nothing holds the first message's values any more: the memory its list and arena went
    // back to has been taken again since, and the hold on its bytes let go of.
    QVERIFY(first.isDetached());
}

void TestAmf::commandPayloads()
{
    const QList<AmfValue> call = {"_result", 1.0, AmfValue::object({{"fmsVer", "FMS/3,5,7,7009"}}),
                                  statusObject()};

    const QByteArray amf0 = rtmp::encodeCommandPayload(call, false);
    QCOMPARE(amf0.left(10).toHex(), hex("0200075f726573756c74").toHex());
    rtmp::AmfDecodeResult r = rtmp::decodeCommandPayload(amf0, false);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.values.size(), 4);
    QCOMPARE(r.values.at(3), call.at(3));

    // The AMF3 form: a format byte, scalars in AMF0, objects through the switch.
    const QByteArray amf3 = rtmp::encodeCommandPayload(call, true);
    QCOMPARE(amf3.left(11).toHex(), hex("000200075f726573756c74").toHex());
    QCOMPARE(amf3.at(20), '\x11');
    r = rtmp::decodeCommandPayload(amf3, true);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.values.size(), 4);
    QCOMPARE(r.values.at(0).toString(), QStringLiteral("_result"));
    QCOMPARE(r.values.at(2)["fmsVer"].toString(), QStringLiteral("FMS/3,5,7,7009"));
    QCOMPARE(r.values.at(3)["application"]["seats"], AmfValue(30.0));

    // A damaged body gives an error and no half list.
    r = rtmp::decodeCommandPayload(amf0.left(amf0.size() - 1), false);
    QVERIFY(!r.ok());
    QVERIFY(r.values.isEmpty());
    QVERIFY(r.error.startsWith("AMF0 at byte"));

    // A long body (a data message with many arguments) in order, also damaged at its end.
    QList<AmfValue> many;
    for (int i = 0; i < 150; ++i)
        many.append(i % 3 == 0   ? AmfValue(double(i))
                    : i % 3 == 1 ? AmfValue(QString::number(i))
                                 : AmfValue::object({{"i", double(i)}}));
    const QByteArray manyBytes = rtmp::encodeCommandPayload(many, false);
    r = rtmp::decodeCommandPayload(manyBytes, false);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.values, many);
    r = rtmp::decodeCommandPayload(manyBytes.left(manyBytes.size() - 1), false);
    QVERIFY(!r.ok());
    QVERIFY(r.values.isEmpty());

    // As many values as bytes (nulls), and a long run of them after an instance.
    for (const int count : {1, 7, 8, 9, 33, 100}) {
        const QByteArray nulls(count, '\x05');
        r = rtmp::decodeCommandPayload(nulls, false);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.values, QList<AmfValue>(count, AmfValue::null()));
        const QList<AmfValue> mixed = QList<AmfValue>{AmfValue::object({{"a", "b"}}), "c"} +
                                      QList<AmfValue>(count, AmfValue::null()) + QList<AmfValue>{"d"};
        r = rtmp::decodeCommandPayload(rtmp::encodeCommandPayload(mixed, false), false);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.values, mixed);
    }
}

void TestAmf::readerKeepsTablesAcrossValues()
{
    // References in one body span its values; a new reader starts fresh.
    const AmfValue o = AmfValue::object({{"a", 1.0}});
    Amf0Writer w;
    w.write(o);
    w.write(o);
    QCOMPARE(w.data().right(3).toHex(), hex("070000").toHex());
    Amf0Reader r(w.data());
    const QList<AmfValue> values = r.readAll();
    QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.at(0).identity(), values.at(1).identity());

    Amf3Writer w3;
    w3.write("name");
    // A copy of a writer goes on with the same tables.
    Amf3Writer copy = w3;
    copy.write("name");
    QCOMPARE(copy.data().toHex(), hex("06096e616d65"
                                      "0600")
                                      .toHex());
    w3.write("name");
    QCOMPARE(w3.data().toHex(), hex("06096e616d65"
                                    "0600")
                                    .toHex());
    w3.resetReferences();
    w3.write("name");
    QCOMPARE(w3.data().right(6).toHex(), hex("06096e616d65").toHex());
    Amf3Reader r3(w3.data());
    QCOMPARE(r3.readAll(), QList<AmfValue>({"name", "name", "name"}));

    // A position to start from, and a reader that stays failed.
    Amf0Reader from(hex("ff"
                        "0101"
                        "04"),
                    1);
    QCOMPARE(from.read(), AmfValue(true));
    QVERIFY(from.read().isUndefined());
    QVERIFY(from.hasError());
    QVERIFY(from.read().isUndefined());
    QCOMPARE(from.position(), 3);
}

// A whole body read at once and value by value gives the same values, the same shared instances
// and the same error, with references anywhere in it.
void TestAmf::readAllAgreesWithValueByValue_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("maxValues");
    QTest::addColumn<qsizetype>("maxReferences");
    QTest::addColumn<bool>("ok");
    const qsizetype many = AmfLimits().maxValues;
    const qsizetype refs = AmfLimits().maxReferences;
    const AmfValue o = AmfValue::object({{"a", 1.0}});
    auto body = [](const QList<std::function<void(Amf0Writer &)>> &parts) {
        Amf0Writer w;
        for (const auto &part : parts)
            part(w);
        return w.data();
    };
    AmfValue wide = AmfValue::object();
    for (int i = 0; i < 30; ++i)
        wide.insert(QStringLiteral("k%1").arg(i), double(i));
    wide.insert("r", o);
    QTest::newRow("none") << body({[&](Amf0Writer &w) { w.write("x"); }, [&](Amf0Writer &w) { w.write(o); }})
                          << many << refs << true;
    QTest::newRow("an earlier value again")
        << body({[&](Amf0Writer &w) { w.write("x"); }, [&](Amf0Writer &w) { w.write(o); },
                 [&](Amf0Writer &w) { w.write(o); }})
        << many << refs << true;
    QTest::newRow("in a later instance")
        << body({[&](Amf0Writer &w) { w.write(o); },
                 [&](Amf0Writer &w) { w.write(AmfValue::ecmaArray({{"b", "t"}, {"c", o}})); }})
        << many << refs << true;
    QTest::newRow("past a member run") << body({[&](Amf0Writer &w) { w.write(o); }, [&](Amf0Writer &w) { w.write(wide); }})
                                       << many << refs << true;
    QTest::newRow("in a strict array") << hex("0a000000020300016105000009070001") << many << refs << true;
    QTest::newRow("after a switch")
        << body({[&](Amf0Writer &w) { w.write(o); }, [&](Amf0Writer &w) { w.writeAsAmf3(AmfValue::object({{"s", 2.0}})); },
                 [&](Amf0Writer &w) { w.write(o); }})
        << many << refs << true;
    QTest::newRow("to itself") << hex("0200017803000161070001000009") << many << refs << false;
    QTest::newRow("ahead") << hex("020001780300016105000009070001") << many << refs << false;
    QTest::newRow("truncated") << hex("03000161050000090700") << many << refs << false;
    QTest::newRow("over the values") << hex("0300016105000162050000090700000700000700") << qsizetype(9) << refs
                                     << false;
    QTest::newRow("within the values") << hex("030001610500016205000009070000070000") << qsizetype(9) << refs << true;
    QTest::newRow("too many objects")
        << body({[&](Amf0Writer &w) { w.write(o); }, [&](Amf0Writer &w) { w.write(AmfValue::object({{"b", o}})); },
                 [&](Amf0Writer &w) { w.write(AmfValue::object()); }})
        << many << qsizetype(2) << false;
    QTest::newRow("objects at the limit")
        << body({[&](Amf0Writer &w) { w.write(o); }, [&](Amf0Writer &w) { w.write(AmfValue::object({{"b", o}})); }})
        << many << qsizetype(2) << true;
}

void TestAmf::readAllAgreesWithValueByValue()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, maxValues);
    QFETCH(qsizetype, maxReferences);
    QFETCH(bool, ok);
    AmfLimits limits;
    limits.maxValues = maxValues;
    limits.maxReferences = maxReferences;
    Amf0Reader all(bytes, 0, limits);
    const QList<AmfValue> whole = all.readAll();
    Amf0Reader one(bytes, 0, limits);
    QList<AmfValue> single;
    while (!one.atEnd() && !one.hasError())
        single.append(one.read());
    QCOMPARE(all.errorString(), one.errorString());
    QCOMPARE(all.hasError(), !ok);
    if (!ok) {
        QVERIFY(whole.isEmpty());
        return;
    }
    QCOMPARE(whole, single);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        for (qsizetype j = 0; j < i; ++j) {
            if (whole.at(i).isComplex())
                QCOMPARE(whole.at(i).identity() == whole.at(j).identity(),
                         single.at(i).identity() == single.at(j).identity());
        }
    }
    // Written again, the shared instances are references in the same places.
    QCOMPARE(Amf0Writer::encodeAll(whole).toHex(), Amf0Writer::encodeAll(single).toHex());
    if (!bytes.contains('\x11')) // a switched value comes back as AMF0
        QCOMPARE(Amf0Writer::encodeAll(whole).toHex(), bytes.toHex());
}

void TestAmf::staticEncoderForgetsEachMessage()
{
    // The static encoder is kept per thread between messages: each message must still come out as
    // from an encoder of its own, whatever came before it (names, strings, traits and instances
    // of the last one, or a table grown far past the usual).
    QList<AmfValue> roster;
    for (int i = 0; i < 50; ++i)
        roster.append(AmfValue::object({{"id", i}, {"name", QStringLiteral("Student %1").arg(i)}, {"role", "student"}}));
    const AmfValue shared = AmfValue::object({{"role", "teacher"}});
    QList<AmfValue> many;
    for (int i = 0; i < 40000; ++i)
        many.append(QStringLiteral("text %1").arg(i));
    const QList<AmfValue> messages{
        AmfValue::strictArray(roster),
        AmfValue::object({{"id", 7}, {"name", "Student 3"}, {"teacher", shared}, {"again", shared}}),
        AmfValue::typedObject(QStringLiteral("Lesson"), {{"role", "student"}, {"page", 3}}),
        AmfValue::strictArray(many),
        AmfValue::object({{"name", "text 5"}, {"role", "student"}}),
        AmfValue::strictArray(roster),
    };
    auto alone = [](const AmfValue &v) {
        Amf3Writer w;
        w.write(v);
        return w.data();
    };
    auto check = [&] {
        QStringList wrong;
        for (int round = 0; round < 2; ++round) {
            for (qsizetype i = 0; i < messages.size(); ++i) {
                const QByteArray bytes = Amf3Writer::encode(messages.at(i));
                if (bytes != alone(messages.at(i)) || Amf3Reader::decode(bytes) != messages.at(i))
                    wrong.append(QStringLiteral("round %1, message %2").arg(round).arg(i));
            }
        }
        return wrong;
    };
    QCOMPARE(check(), QStringList());
    QStringList onThread;
    std::thread([&] { onThread = check(); }).join();
    QCOMPARE(onThread, QStringList());
}

void TestAmf::staticEncoderKeepsLittleRoom_data()
{
    QTest::addColumn<AmfValue>("before");
    QTest::addColumn<AmfValue>("message");
    auto records = [](int n, int textSize) {
        QList<AmfValue> out;
        for (int i = 0; i < n; ++i)
            out.append(AmfValue::object({{"id", i}, {"text", QString(QString(textSize, QChar(u'a' + i % 26)) + QString::number(i))}}));
        return AmfValue::strictArray(out);
    };
    auto numbers = [](int n) {
        QList<AmfValue> out;
        for (int i = 0; i < n; ++i)
            out.append(i % 100);
        return AmfValue::strictArray(out);
    };
    QTest::newRow("short list after large records") << records(100, 2000) << numbers(200);
    QTest::newRow("long list after large records") << records(100, 2000) << numbers(20000);
    QTest::newRow("large records after small ones") << records(200, 4) << records(3000, 300);
    QTest::newRow("a list after a plain value") << AmfValue("text") << records(500, 10);
}

void TestAmf::staticEncoderKeepsLittleRoom()
{
    // The kept encoder sizes a list's room from the list before: a wrong guess must neither
    // change the bytes nor leave the caller holding far more memory than the message.
    QFETCH(AmfValue, before);
    QFETCH(AmfValue, message);
    std::thread([&] {
        Amf3Writer::encode(before);
        const QByteArray bytes = Amf3Writer::encode(message);
        Amf3Writer alone;
        alone.write(message);
        QCOMPARE(bytes.toHex(), alone.data().toHex());
        QVERIFY2(bytes.capacity() <= 2 * bytes.size() + 8192,
                 qPrintable(QStringLiteral("%1 bytes in %2").arg(bytes.size()).arg(bytes.capacity())));
    }).join();
}

QTEST_GUILESS_MAIN(TestAmf)
#include "tst_amf.moc"
