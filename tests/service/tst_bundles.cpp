#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

const QStringList bundleNames{QStringLiteral("bundle_en_US"), QStringLiteral("bundle_zh_TW"),
                              QStringLiteral("bundle_zh_CN")};

// Keys whose text is empty on purpose in one language.
const QSet<QString> deliberatelyEmpty{QStringLiteral("bundle_en_US/lbl1toM2"),
                                      QStringLiteral("bundle_en_US/lblBookSession1")};

// Keys whose text is the same in every language.
const QSet<QString> sameInEveryLanguage{QStringLiteral("MestrelPhone"), QStringLiteral("QuendaPhone")};

QString bundlePath(const QString &name)
{
    return QStringLiteral(LUMORA_SOURCE_DIR "/src/app/resources/bundles/") + name + QStringLiteral(".txt");
}

QJsonObject readBundle(const QString &name, QString *error)
{
    QFile f(bundlePath(name));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return {};
    }
    const QByteArray raw = f.readAll();
    if (raw.startsWith("\xEF\xBB\xBF")) {
        *error = QStringLiteral("starts with a byte-order mark");
        return {};
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &err);
    if (err.error != QJsonParseError::NoError) {
        *error = err.errorString() + QStringLiteral(" at ") + QString::number(err.offset);
        return {};
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("not an object");
        return {};
    }
    return doc.object();
}

// Bundle keys ("lbl...", "btn...", the telephone keys) looked up with a literal in C++ source:
// model->text("k"), defaultText(QStringLiteral("k")), bundle.toObject().value(u"k"), bundle["k"],
// and the keys controls carry for their texts: setProperty("bundleKey", "k"), bundleKey("k").
QSet<QString> lookedUpKeys(const QString &source)
{
    static const QRegularExpression call(QStringLiteral(
        R"re((?:\b(?:text|defaultText|bundleText|defaultBundleText|bundleKey)\s*\(|"bundleKey"\s*,|\bbundle\b[^;\n]*?(?:\bvalue\s*\(|\[))\s*(?:QStringLiteral\s*\(|QLatin1String\s*\(|QString::fromLatin1\s*\(|QString\s*\(|u8?)?\s*"((?:lbl|btn)[A-Za-z0-9_]*|[A-Za-z]+Phone)")re"));
    QSet<QString> keys;
    auto it = call.globalMatch(source);
    while (it.hasNext())
        keys.insert(it.next().captured(1));
    return keys;
}

QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"(\{\d+\})"));
    QSet<QString> found;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured(0));
    return found;
}

bool hasCjk(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

} // namespace

class TestBundles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bundleIsAnObjectOfTexts_data();
    void bundleIsAnObjectOfTexts();
    void bundlesHoldTheSameKeys_data();
    void bundlesHoldTheSameKeys();
    void chineseBundlesAreTranslated_data();
    void chineseBundlesAreTranslated();
    void scriptsAreNotMixed_data();
    void scriptsAreNotMixed();
    void phoneKeysHoldNumbers();
    void lookUpScanner_data();
    void lookUpScanner();
    void everyKeyLookedUpInTheSourceExists();
};

void TestBundles::bundleIsAnObjectOfTexts_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &n : bundleNames)
        QTest::newRow(qPrintable(n)) << n;
}

void TestBundles::bundleIsAnObjectOfTexts()
{
    QFETCH(QString, name);
    QString error;
    const QJsonObject bundle = readBundle(name, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!bundle.isEmpty());
    for (auto it = bundle.begin(); it != bundle.end(); ++it) {
        QVERIFY2(it.value().isString(), qPrintable(it.key()));
        const QString text = it.value().toString();
        if (!deliberatelyEmpty.contains(name + QLatin1Char('/') + it.key()))
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(name + QLatin1Char(' ') + it.key()));
        QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(it.key()));
    }
}

void TestBundles::bundlesHoldTheSameKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("zh_TW") << QStringLiteral("bundle_zh_TW");
    QTest::newRow("zh_CN") << QStringLiteral("bundle_zh_CN");
}

void TestBundles::bundlesHoldTheSameKeys()
{
    QFETCH(QString, name);
    QString error;
    const QJsonObject english = readBundle(QStringLiteral("bundle_en_US"), &error);
    const QJsonObject other = readBundle(name, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList englishKeys = english.keys();
    const QStringList otherKeys = other.keys();
    const QSet<QString> a(englishKeys.begin(), englishKeys.end());
    const QSet<QString> b(otherKeys.begin(), otherKeys.end());
    QStringList missing = (a - b).values();
    QStringList extra = (b - a).values();
    missing.sort();
    extra.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing.join(u' ')));
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("not in English: ") + extra.join(u' ')));
    for (const QString &key : englishKeys) {
        QCOMPARE(placeholders(other.value(key).toString()), placeholders(english.value(key).toString()));
    }
}

void TestBundles::chineseBundlesAreTranslated_data()
{
    bundlesHoldTheSameKeys_data();
}

void TestBundles::chineseBundlesAreTranslated()
{
    QFETCH(QString, name);
    QString error;
    const QJsonObject bundle = readBundle(name, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (auto it = bundle.begin(); it != bundle.end(); ++it) {
        if (sameInEveryLanguage.contains(it.key()))
            continue;
        QVERIFY2(hasCjk(it.value().toString()), qPrintable(it.key() + QStringLiteral(" untranslated")));
    }
}

void TestBundles::scriptsAreNotMixed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("foreignCharacters");
    // Pairs that differ between the scripts, from the words the bundles use.
    QTest::newRow("no simplified in zh_TW")
        << QStringLiteral("bundle_zh_TW")
        << QStringLiteral("们请课网点时说开关顾问预约连线视频账号码录务设载后试围经");
    QTest::newRow("no traditional in zh_CN")
        << QStringLiteral("bundle_zh_CN")
        << QStringLiteral("們請課網點時說開關顧問預約連線視頻帳號碼錄務設載後試圍經");
}

void TestBundles::scriptsAreNotMixed()
{
    QFETCH(QString, name);
    QFETCH(QString, foreignCharacters);
    QString error;
    const QJsonObject bundle = readBundle(name, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (auto it = bundle.begin(); it != bundle.end(); ++it) {
        const QString text = it.value().toString();
        for (const QChar c : foreignCharacters)
            QVERIFY2(!text.contains(c), qPrintable(it.key() + QStringLiteral(": ") + c));
    }
}

void TestBundles::phoneKeysHoldNumbers()
{
    static const QRegularExpression phone(QStringLiteral(R"(^\+?[0-9][0-9 -]{5,}[0-9]$)"));
    for (const QString &name : bundleNames) {
        QString error;
        const QJsonObject bundle = readBundle(name, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const QString &key : sameInEveryLanguage) {
            const QString number = bundle.value(key).toString();
            QVERIFY2(phone.match(number).hasMatch(), qPrintable(name + u' ' + key + u' ' + number));
        }
    }
}

void TestBundles::lookUpScanner_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("model text") << QStringLiteral(
                                       R"(label->setText(model->text(QStringLiteral("lblSendTo")));)")
                                << QStringList{"lblSendTo"};
    QTest::newRow("default text") << QStringLiteral(R"(log(m->defaultText(u"lblReduceBW") + u' ');)")
                                  << QStringList{"lblReduceBW"};
    QTest::newRow("plain literal") << QStringLiteral(R"(KavantModelLocator::getInstance()->text("btnOK"))")
                                   << QStringList{"btnOK"};
    QTest::newRow("bundle value") << QStringLiteral(
                                         R"(bundle.toObject().value(QLatin1String("MestrelPhone")))")
                                  << QStringList{"MestrelPhone"};
    QTest::newRow("bundle index") << QStringLiteral(R"(const auto v = model->bundle["lblClap"];)")
                                  << QStringList{"lblClap"};
    QTest::newRow("two on a line") << QStringLiteral(R"(text("lblClassCountDown") + n + text("lblEnd"))")
                                   << QStringList{"lblClassCountDown", "lblEnd"};
    QTest::newRow("control's bundle key") << QStringLiteral(
                                                 R"(w->setProperty("bundleKey", QStringLiteral("btnLogin"));)")
                                          << QStringList{"btnLogin"};
    QTest::newRow("key kept in a table") << QStringLiteral(R"({"tileTopicBook", bundleKey("lblMenuBook")},)")
                                         << QStringList{"lblMenuBook"};
    QTest::newRow("object name is no look-up")
        << QStringLiteral(R"(btn->setObjectName(QStringLiteral("btnLogin")); w->setText("x");)")
        << QStringList{};
    QTest::newRow("config text reader is no look-up")
        << QStringLiteral(R"(const auto host = text(cfg, QStringLiteral("WEB_HOST")); text("WEB_HOST");)")
        << QStringList{};
    QTest::newRow("config value is no look-up")
        << QStringLiteral(R"(config.toObject().value(QStringLiteral("WEB_HOST"));)") << QStringList{};
}

void TestBundles::lookUpScanner()
{
    QFETCH(QString, source);
    QFETCH(QStringList, keys);
    const QSet<QString> want(keys.begin(), keys.end());
    QCOMPARE(lookedUpKeys(source), want);
}

void TestBundles::everyKeyLookedUpInTheSourceExists()
{
    QString error;
    const QJsonObject english = readBundle(QStringLiteral("bundle_en_US"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList missing;
    QDirIterator it(QStringLiteral(LUMORA_SOURCE_DIR "/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(f.readAll());
        for (const QString &key : lookedUpKeys(source)) {
            if (!english.contains(key))
                missing.append(key + QStringLiteral(" (") + QFileInfo(path).fileName() + u')');
        }
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the bundles: ") + missing.join(u' ')));
}

QTEST_GUILESS_MAIN(TestBundles)
#include "tst_bundles.moc"
