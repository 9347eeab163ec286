// Our AMF0/AMF3 bytes against two independent codecs (amf0-ts, amf3-ts, run with node) over one
// shared table of values: the same bytes, and each side reading the other's bytes back.
#include "rtmp/Amf0.h"
#include "rtmp/Amf3.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using rtmp::AmfValue;

namespace QTest {
template <> char *toString(const AmfValue &value)
{
    return qstrdup(value.toDebugString().toUtf8().constData());
}
} // namespace QTest

namespace {
const QString oracleDir = QStringLiteral(LUMORA_SOURCE_DIR "/tests/rtmp/oracle");

// Builds our value of a table descriptor; "id" and "ref" share one instance, as in the script.
// amf0-ts has no strict array: it writes a script array as an ECMA array of its elements.
AmfValue build(const QJsonObject &d, QHash<QString, AmfValue> &ids, const QString &format)
{
    const QString t = d.value("t").toString();
    auto list = [&](const char *key) {
        QList<AmfValue> out;
        for (const QJsonValue &item : d.value(QLatin1String(key)).toArray())
            out.append(build(item.toObject(), ids, format));
        return out;
    };
    auto members = [&]() {
        rtmp::AmfMembers out;
        for (const QJsonValue &m : d.value("m").toArray())
            out.append({m.toArray().at(0).toString(), build(m.toArray().at(1).toObject(), ids, format)});
        return out;
    };
    const bool fixed = d.value("fixed").toBool();
    AmfValue v;
    if (t == "undefined")
        return {};
    if (t == "null")
        return AmfValue::null();
    if (t == "bool")
        return AmfValue(d.value("v").toBool());
    if (t == "int")
        return AmfValue(d.value("v").toInt());
    if (t == "double")
        return AmfValue(d.value("v").toDouble());
    if (t == "string")
        return AmfValue(d.value("v").toString().repeated(qMax(1, d.value("repeat").toInt())));
    if (t == "date")
        return AmfValue::date(d.value("v").toDouble());
    if (t == "ref")
        return ids.value(d.value("id").toString());
    if (t == "object") {
        v = AmfValue::object(members());
    } else if (t == "typed") {
        v = AmfValue::typedObject(d.value("class").toString(), members());
    } else if (t == "array") {
        v = format == "amf0" ? AmfValue::ecmaArray({}, list("items")) : AmfValue::strictArray(list("items"));
    } else if (t == "ecma") {
        v = AmfValue::ecmaArray(members(), list("dense"));
    } else if (t == "bytes") {
        v = AmfValue::byteArray(QByteArray::fromHex(d.value("hex").toString().toLatin1()));
    } else if (t == "vint" || t == "vuint" || t == "vdouble") {
        QList<qint32> ints;
        QList<quint32> uints;
        QList<double> doubles;
        for (const QJsonValue &x : d.value("items").toArray()) {
            ints.append(qint32(qint64(x.toDouble())));
            uints.append(quint32(qint64(x.toDouble())));
            doubles.append(x.toDouble());
        }
        v = t == "vint"    ? AmfValue::vectorInt(ints, fixed)
            : t == "vuint" ? AmfValue::vectorUInt(uints, fixed)
                           : AmfValue::vectorDouble(doubles, fixed);
    } else if (t == "vobject") {
        v = AmfValue::vectorObject(list("items"), QString(), fixed);
    } else if (t == "dictionary") {
        QList<rtmp::AmfDictionaryEntry> entries;
        for (const QJsonValue &e : d.value("entries").toArray())
            entries.append({build(e.toArray().at(0).toObject(), ids, format),
                            build(e.toArray().at(1).toObject(), ids, format)});
        v = AmfValue::dictionary(entries);
    } else {
        qFatal("unknown descriptor %s", qPrintable(t));
    }
    if (d.contains("id"))
        ids.insert(d.value("id").toString(), v);
    return v;
}

// What AMF0 gives back: it has one number kind.
AmfValue asAmf0(const AmfValue &v)
{
    switch (v.type()) {
    case AmfValue::Type::Integer:
        return AmfValue(v.toDouble());
    case AmfValue::Type::Object: {
        AmfValue out = v.className().isEmpty() ? AmfValue::object() : AmfValue::typedObject(v.className());
        for (const rtmp::AmfMember &m : v.members())
            out.insert(m.first, asAmf0(m.second));
        if (!v.className().isEmpty())
            out.setSealedMemberCount(int(out.size()));
        return out;
    }
    case AmfValue::Type::EcmaArray: {
        AmfValue out = AmfValue::ecmaArray();
        for (qsizetype i = 0; i < v.items().size(); ++i)
            out.insert(QString::number(i), asAmf0(v.items().at(i)));
        for (const rtmp::AmfMember &m : v.members())
            out.insert(m.first, asAmf0(m.second));
        return out;
    }
    case AmfValue::Type::StrictArray: {
        QList<AmfValue> items;
        for (const AmfValue &x : v.items())
            items.append(asAmf0(x));
        return AmfValue::strictArray(items);
    }
    default:
        return v;
    }
}

struct Case
{
    QHash<QString, QList<AmfValue>> values; // per format: one value, or the values of a call
    QStringList formats;
    QJsonObject known;
};

QByteArray encodeOurs(const QString &format, const Case &c)
{
    QByteArray out;
    for (const AmfValue &v : c.values.value(format))
        out += format == "amf0" ? rtmp::Amf0Writer::encode(v) : rtmp::Amf3Writer::encode(v);
    return out;
}

QList<AmfValue> decodeOurs(const QString &format, const QByteArray &bytes, QString *error)
{
    if (format == "amf0") {
        rtmp::Amf0Reader r(bytes);
        QList<AmfValue> values;
        while (!r.atEnd() && !r.hasError()) {
            values.append(r.read());
            r.resetReferences(); // the oracle encodes each value on its own
        }
        *error = r.errorString();
        return values;
    }
    rtmp::Amf3Reader r(bytes);
    QList<AmfValue> values;
    while (!r.atEnd() && !r.hasError()) {
        values.append(r.read());
        r.resetReferences();
    }
    *error = r.errorString();
    return values;
}
} // namespace

class TestAmfOracle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sameBytes_data();
    void sameBytes();

private:
    QList<QPair<QString, Case>> m_cases;
    QJsonObject m_results;
};

void TestAmfOracle::initTestCase()
{
    const QString node = QStandardPaths::findExecutable("node");
    QVERIFY2(!node.isEmpty(), "node is not on PATH: run scripts/install-deps.sh (Debian package nodejs)");
    QVERIFY2(QDir(oracleDir + "/node_modules/amf0-ts").exists() &&
                 QDir(oracleDir + "/node_modules/amf3-ts").exists(),
             qPrintable("the npm oracles are not installed in " + oracleDir +
                        "/node_modules: run scripts/install-deps.sh (it runs npm install there)"));

    QFile tableFile(oracleDir + "/table.json");
    QVERIFY(tableFile.open(QIODevice::ReadOnly));
    const QJsonArray cases = QJsonDocument::fromJson(tableFile.readAll()).object().value("cases").toArray();
    QVERIFY(!cases.isEmpty());

    QJsonObject ours;
    for (const QJsonValue &cv : cases) {
        const QJsonObject c = cv.toObject();
        Case item;
        const QJsonObject value = c.value("value").toObject();
        for (const QJsonValue &f : c.value("formats").toArray())
            item.formats.append(f.toString());
        for (const QString &f : std::as_const(item.formats)) {
            const QJsonArray parts = value.value("t").toString() == "values" ? value.value("items").toArray()
                                                                             : QJsonArray({value});
            for (const QJsonValue &v : parts) {
                QHash<QString, AmfValue> ids;
                item.values[f].append(build(v.toObject(), ids, f));
            }
        }
        item.known = c.value("known").toObject();
        QJsonObject hex;
        for (const QString &f : item.formats)
            hex.insert(f, QString::fromLatin1(encodeOurs(f, item).toHex()));
        ours.insert(c.value("name").toString(), hex);
        m_cases.append({c.value("name").toString(), item});
    }

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QFile oursFile(tmp.filePath("ours.json"));
    QVERIFY(oursFile.open(QIODevice::WriteOnly));
    oursFile.write(QJsonDocument(ours).toJson(QJsonDocument::Compact));
    oursFile.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "UTC"); // amf0-ts writes the local time-zone offset into dates
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(oracleDir);
    p.start(node, {oracleDir + "/oracle.js", oracleDir + "/table.json", oursFile.fileName()});
    QVERIFY2(p.waitForFinished(120000), "the oracle script did not finish");
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             qPrintable(QString::fromUtf8(p.readAllStandardError())));
    QJsonParseError error;
    m_results = QJsonDocument::fromJson(p.readAllStandardOutput(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
}

void TestAmfOracle::sameBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    for (const auto &[name, c] : std::as_const(m_cases)) {
        for (const QString &f : c.formats)
            QTest::addRow("%s: %s", qPrintable(f), qPrintable(name)) << name << f;
    }
}

void TestAmfOracle::sameBytes()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    const Case *c = nullptr;
    for (const auto &entry : std::as_const(m_cases)) {
        if (entry.first == name)
            c = &entry.second;
    }
    QVERIFY(c);
    const QJsonObject r = m_results.value(name).toObject().value(format).toObject();
    QVERIFY2(!r.isEmpty(), "no oracle result");

    // A finding where the oracle disagrees with the format: kept visible as an expected failure.
    const QJsonObject known = c->known.value(format).toObject();
    const QString knownCheck = known.value("check").toString();
    const QByteArray why = known.value("why").toString().toUtf8();

    const QByteArray ours = encodeOurs(format, *c);
    const QByteArray theirs = QByteArray::fromHex(r.value("bytes").toString().toLatin1());
    if (knownCheck == "bytes")
        QEXPECT_FAIL("", why.constData(), Abort);
    QCOMPARE(ours.toHex(), theirs.toHex());

    if (knownCheck == "decode")
        QEXPECT_FAIL("", why.constData(), Abort);
    QVERIFY2(r.value("decodesOurs").toBool(), qPrintable(r.value("detail").toString()));

    QString error;
    const QList<AmfValue> back = decodeOurs(format, theirs, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<AmfValue> expected = c->values.value(format);
    QCOMPARE(back.size(), expected.size());
    for (qsizetype i = 0; i < back.size(); ++i)
        QCOMPARE(back.at(i), format == "amf0" ? asAmf0(expected.at(i)) : expected.at(i));
}

QTEST_GUILESS_MAIN(TestAmfOracle)
#include "tst_amforacle.moc"
