#include "core/util/JsonFactory.h"
#include "core/util/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

Q_DECLARE_METATYPE(QJsonValue)

class TestJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildObject_data();
    void buildObject();
    void buildObjectFromBytes();
    void oversizedReply();
    void buildArray_data();
    void buildArray();
    void flag_data();
    void flag();
    void textAndNumbers_data();
    void textAndNumbers();
    void presentAndSwitch_data();
    void presentAndSwitch();
};

void TestJson::buildObject_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QJsonValue>("expected");
    const QJsonValue blank(QString{});
    QTest::newRow("empty") << "" << true << blank;
    QTest::newRow("three spaces") << "   " << true << blank;
    QTest::newRow("bom and spaces") << QStringLiteral("\uFEFF  ") << true << blank;
    QTest::newRow("null literal") << "null" << true << QJsonValue(QJsonValue::Null);
    QTest::newRow("object in white space") << " \t\r\n{\"a\":1}\n"
                                           << true << QJsonValue(QJsonObject{{"a", 1}});
    QTest::newRow("bom before object")
        << QStringLiteral("\uFEFF{\"k\":\"v\"}") << true << QJsonValue(QJsonObject{{"k", "v"}});
    QTest::newRow("array") << "[1,\"2\"]" << true << QJsonValue(QJsonArray{1, "2"});
    QTest::newRow("number") << " 12.5 " << true << QJsonValue(12.5);
    QTest::newRow("text") << "\"hi\"" << true << QJsonValue("hi");
    QTest::newRow("boolean") << "false" << true << QJsonValue(false);
    QTest::newRow("line break only is not blank") << "\r\n" << false << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("truncated object") << "{\"a\":" << false << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("two values") << "1 2" << false << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("two arrays spliced") << "1],[2" << false << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("html error page") << "<html>500</html>" << false << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("trailing garbage") << "{} x" << false << QJsonValue(QJsonValue::Undefined);
}

void TestJson::buildObject()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QJsonValue, expected);
    bool parsed = !ok;
    QString error = QStringLiteral("stale");
    const QJsonValue v = JsonFactory::buildObjectFromJson(text, &parsed, &error);
    QCOMPARE(parsed, ok);
    QCOMPARE(v, expected);
    QCOMPARE(error.isEmpty(), ok);
    if (expected.isString() && expected.toString().isEmpty()) {
        // The blank reply: member look-ups find nothing and it is not set.
        QVERIFY(!JsonReader::flag(v));
        QVERIFY(JsonReader::member(v, QStringLiteral("a")).isUndefined());
    }
}

void TestJson::buildObjectFromBytes()
{
    bool ok = false;
    const QJsonValue v =
        JsonFactory::buildObjectFromJson(QByteArray("\xEF\xBB\xBF{\"t\":\"\xE4\xB8\xAD\"}"), &ok);
    QVERIFY(ok);
    QCOMPARE(v.toObject().value(QStringLiteral("t")).toString(), QStringLiteral("\u4E2D"));
    QCOMPARE(JsonFactory::buildArrayFromJSON("\xEF\xBB\xBF [2]", &ok), QJsonValue(QJsonArray{2}));
    QVERIFY(ok);
    QCOMPARE(JsonFactory::buildObjectFromJson("  "), QJsonValue(QString()));
}

void TestJson::oversizedReply()
{
    QByteArray huge(JsonFactory::MaxTextLength + 1, ' ');
    bool ok = true;
    QString error;
    const QJsonValue v = JsonFactory::buildObjectFromJson(huge, &ok, &error);
    QVERIFY(!ok);
    QVERIFY(v.isUndefined());
    QVERIFY(error.contains(QStringLiteral("too large")));

    // Deep nesting is refused by the reader, not followed until the stack runs out.
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    JsonFactory::buildObjectFromJson(deep, &ok);
    QVERIFY(!ok);
}

void TestJson::buildArray_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QJsonValue>("expected");
    QTest::newRow("two spaces") << "  " << true << QJsonValue(QJsonArray());
    QTest::newRow("array") << "[{\"a\":1}]" << true << QJsonValue(QJsonArray{QJsonObject{{"a", 1}}});
    QTest::newRow("object is no array") << "{\"a\":1}" << true << QJsonValue(QJsonValue::Null);
    QTest::newRow("number is no array") << "3" << true << QJsonValue(QJsonValue::Null);
    QTest::newRow("null is no array") << "null" << true << QJsonValue(QJsonValue::Null);
    QTest::newRow("broken") << "[1," << false << QJsonValue(QJsonValue::Undefined);
}

void TestJson::buildArray()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QJsonValue, expected);
    bool parsed = !ok;
    QCOMPARE(JsonFactory::buildArrayFromJSON(text, &parsed), expected);
    QCOMPARE(parsed, ok);
}

void TestJson::flag_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("set");
    QTest::newRow("true") << "{\"f\":true}" << true;
    QTest::newRow("false") << "{\"f\":false}" << false;
    QTest::newRow("one") << "{\"f\":1}" << true;
    QTest::newRow("negative") << "{\"f\":-2}" << true;
    QTest::newRow("fraction") << "{\"f\":0.5}" << true;
    QTest::newRow("zero") << "{\"f\":0}" << false;
    QTest::newRow("text zero counts") << "{\"f\":\"0\"}" << true;
    QTest::newRow("text false counts") << "{\"f\":\"false\"}" << true;
    QTest::newRow("empty text") << "{\"f\":\"\"}" << false;
    QTest::newRow("null") << "{\"f\":null}" << false;
    QTest::newRow("absent") << "{\"g\":1}" << false;
    QTest::newRow("object is no flag") << "{\"f\":{\"on\":true}}" << false;
    QTest::newRow("list is no flag") << "{\"f\":[true]}" << false;
    QTest::newRow("not an object") << "[1]" << false;
}

void TestJson::flag()
{
    QFETCH(QString, json);
    QFETCH(bool, set);
    const QJsonValue v = JsonFactory::buildObjectFromJson(json);
    QCOMPARE(JsonReader::flag(v, QStringLiteral("f")), set);
}

void TestJson::textAndNumbers_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numberOk");
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("whole");
    QTest::newRow("whole number") << "5"
                                  << "5" << true << 5.0 << 5;
    QTest::newRow("large id stays whole") << "1234567890123"
                                          << "1234567890123" << true << 1234567890123.0 << 2147483647;
    QTest::newRow("16-digit serial in full")
        << "9007199254740991"
        << "9007199254740991" << true << 9007199254740991.0 << 2147483647;
    QTest::newRow("negative large stays whole")
        << "-3000000000"
        << "-3000000000" << true << -3000000000.0 << int(-2147483647 - 1);
    QTest::newRow("fraction") << "2.5"
                              << "2.5" << true << 2.5 << 2;
    QTest::newRow("negative fraction cut toward zero") << "-2.7"
                                                       << "-2.7" << true << -2.7 << -2;
    QTest::newRow("text number") << "\"14000\""
                                 << "14000" << true << 14000.0 << 14000;
    QTest::newRow("text fraction") << "\"2.5\""
                                   << "2.5" << true << 2.5 << 2;
    QTest::newRow("text with blanks") << "\" 7 \""
                                      << " 7 " << true << 7.0 << 7;
    QTest::newRow("text zero") << "\"0\""
                               << "0" << true << 0.0 << 0;
    QTest::newRow("word") << "\"abc\""
                          << "abc" << false << 0.0 << 0;
    QTest::newRow("number then letters") << "\"12px\""
                                         << "12px" << false << 0.0 << 0;
    QTest::newRow("empty text") << "\"\""
                                << "" << false << 0.0 << 0;
    QTest::newRow("infinity text") << "\"inf\""
                                   << "inf" << false << 0.0 << 0;
    QTest::newRow("boolean") << "true"
                             << "true" << false << 0.0 << 0;
    QTest::newRow("null") << "null"
                          << "" << false << 0.0 << 0;
    QTest::newRow("object") << "{}"
                            << "" << false << 0.0 << 0;
}

void TestJson::textAndNumbers()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    QFETCH(bool, numberOk);
    QFETCH(double, number);
    QFETCH(int, whole);
    const QJsonValue obj =
        JsonFactory::buildObjectFromJson(QStringLiteral("{\"k\":") + json + QLatin1Char('}'));
    QVERIFY(obj.isObject());
    QCOMPARE(JsonReader::text(obj, QStringLiteral("k")), text);
    bool ok = !numberOk;
    QCOMPARE(JsonReader::number(obj, QStringLiteral("k"), &ok), number);
    QCOMPARE(ok, numberOk);
    QCOMPARE(JsonReader::wholeNumber(obj, QStringLiteral("k")), whole);
}

void TestJson::presentAndSwitch_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("on");
    QTest::newRow("text one") << "{\"k\":\"1\"}" << true << true;
    QTest::newRow("number one") << "{\"k\":1}" << true << true;
    QTest::newRow("text zero is present") << "{\"k\":\"0\"}" << true << false;
    QTest::newRow("yes letter") << "{\"k\":\"y\"}" << true << false;
    QTest::newRow("true word") << "{\"k\":\"true\"}" << true << false;
    QTest::newRow("one with blank") << "{\"k\":\"1 \"}" << true << false;
    QTest::newRow("empty") << "{\"k\":\"\"}" << false << false;
    QTest::newRow("null") << "{\"k\":null}" << false << false;
    QTest::newRow("absent") << "{}" << false << false;
}

void TestJson::presentAndSwitch()
{
    QFETCH(QString, json);
    QFETCH(bool, present);
    QFETCH(bool, on);
    const QJsonValue obj = JsonFactory::buildObjectFromJson(json);
    QCOMPARE(JsonReader::isPresent(obj, QStringLiteral("k")), present);
    QCOMPARE(JsonReader::isSwitchOn(obj, QStringLiteral("k")), on);
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
