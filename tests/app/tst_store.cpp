#include "KeyringSession.h"

#include "core/store/LocalStores.h"
#include "core/store/PlainStore.h"
#include "core/store/SecureStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

class TestStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void plainRoundTrip_data();
    void plainRoundTrip();
    void plainRefusesNamesOutsideFolder();
    void classPageMark();
    void micTestIsPerEdition();

    void firstRunHasNoSignIn();
    void signInRoundTrip_data();
    void signInRoundTrip();
    void signInIsPerEdition();
    void logoutClearsSignIn();
    void logoutHoldsWhenTheClearIsLost();
    void legacyValueMovesToSecureStore();
    void secureValueWinsOverLegacy();
    void storeGoneBeforeJobsFinish();

    // Last: stops the keyring.
    void keyringFailureIsReported();

private:
    StoredSignIn readSignIn(LocalStores &stores, bool mestrel);
    std::optional<bool> save(LocalStores &stores, bool mestrel, const QString &name, const QString &password,
                             bool clear = false);
    SecureReadResult readSecure(LocalStores &stores, const QString &store);
    QString plainFileText(const QString &store);

    KeyringSession m_keyring;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestStore::initTestCase()
{
    QString error;
    QVERIFY2(m_keyring.start(&error), qPrintable(error));
}

void TestStore::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    PlainStore::setFolder(m_folder->path());
    // A fresh device for every test: no secure entries left from the one before.
    LocalStores stores;
    for (bool mestrel : {true, false}) {
        bool done = false;
        stores.secureStore()->remove(LocalStores::userStoreName(mestrel), LocalStores::UserKey,
                                     [&](bool ok, const QString &) { done = ok; });
        QTRY_VERIFY(done);
    }
}

void TestStore::cleanupTestCase()
{
    m_keyring.stop();
}

StoredSignIn TestStore::readSignIn(LocalStores &stores, bool mestrel)
{
    std::optional<StoredSignIn> got;
    stores.readLocalUserFile(mestrel, [&](const StoredSignIn &r) { got = r; });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 15000); }();
    return got.value_or(StoredSignIn{});
}

std::optional<bool> TestStore::save(LocalStores &stores, bool mestrel, const QString &name,
                                    const QString &password, bool clear)
{
    std::optional<bool> got;
    stores.saveUserFile(mestrel, name, password, clear, [&](bool ok, const QString &) { got = ok; });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 15000); }();
    return got;
}

SecureReadResult TestStore::readSecure(LocalStores &stores, const QString &store)
{
    std::optional<SecureReadResult> got;
    stores.secureStore()->read(store, LocalStores::UserKey, [&](const SecureReadResult &r) { got = r; });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 15000); }();
    return got.value_or(SecureReadResult{});
}

QString TestStore::plainFileText(const QString &store)
{
    QFile f(PlainStore::filePath(store));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void TestStore::plainRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text") << QVariant(QStringLiteral("done"));
    QTest::newRow("empty text") << QVariant(QString(""));
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("text with separators") << QVariant(QStringLiteral("a|b=c;d\n"));
}

void TestStore::plainRoundTrip()
{
    QFETCH(QVariant, value);
    QVERIFY(!PlainStore::read(QStringLiteral("Test_store"), QStringLiteral("k")).isValid());
    QVERIFY(PlainStore::write(QStringLiteral("Test_store"), QStringLiteral("k"), value));
    // Flushed at once: the file on disk already holds the key.
    QVERIFY(plainFileText(QStringLiteral("Test_store")).contains(QStringLiteral("k=")));
    const QVariant back = PlainStore::read(QStringLiteral("Test_store"), QStringLiteral("k"));
    if (value.typeId() == QMetaType::Bool)
        QCOMPARE(back.toBool(), value.toBool());
    else
        QCOMPARE(back.toString(), value.toString());
    QVERIFY(PlainStore::remove(QStringLiteral("Test_store"), QStringLiteral("k")));
    QVERIFY(!PlainStore::read(QStringLiteral("Test_store"), QStringLiteral("k")).isValid());
}

void TestStore::plainRefusesNamesOutsideFolder()
{
    for (const QString &name : {QStringLiteral("../evil"), QStringLiteral("a/b"), QString()}) {
        QVERIFY(PlainStore::filePath(name).isEmpty());
        QVERIFY(!PlainStore::write(name, QStringLiteral("k"), 1));
        QVERIFY(!PlainStore::read(name, QStringLiteral("k")).isValid());
    }
}

void TestStore::classPageMark()
{
    LocalStores stores;
    QCOMPARE(stores.readKavantOpenFile(), false);
    QVERIFY(stores.saveKavantOpenFile(true));
    QCOMPARE(stores.readKavantOpenFile(), true);
    // One store for every edition, not prefixed.
    QVERIFY(QFile::exists(m_folder->path() + QStringLiteral("/Kavant.ini")));
    // A later run (a new stores object) still sees it.
    LocalStores nextRun;
    QCOMPARE(nextRun.readKavantOpenFile(), true);
    QVERIFY(stores.saveKavantOpenFile(true, true));
    QCOMPARE(stores.readKavantOpenFile(), false);
}

void TestStore::micTestIsPerEdition()
{
    LocalStores stores;
    QVERIFY(stores.saveMicTestFile(true, QStringLiteral("done")));
    QCOMPARE(stores.readMicTestFile(true), QStringLiteral("done"));
    QVERIFY(stores.readMicTestFile(false).isEmpty());
    QVERIFY(QFile::exists(m_folder->path() + QStringLiteral("/MestrelMobile_mic_test.ini")));
}

void TestStore::firstRunHasNoSignIn()
{
    LocalStores stores;
    const StoredSignIn r = readSignIn(stores, true);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.value.isNull());
}

void TestStore::signInRoundTrip_data()
{
    QTest::addColumn<bool>("mestrel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("edition two") << true << "amy"
                                 << "s3cret";
    QTest::newRow("edition one") << false << "bob"
                                 << "pa ss";
    QTest::newRow("bar in password is kept") << true << "cy"
                                             << "a|b";
    QTest::newRow("non-latin") << true << QStringLiteral("\u738B\u5C0F\u660E")
                               << QStringLiteral("\u5BC6\u78BC");
}

void TestStore::signInRoundTrip()
{
    QFETCH(bool, mestrel);
    QFETCH(QString, name);
    QFETCH(QString, password);
    {
        LocalStores stores;
        QCOMPARE(save(stores, mestrel, name, password), std::optional<bool>(true));
    }
    // The next start reads it through a new object.
    LocalStores nextRun;
    const StoredSignIn r = readSignIn(nextRun, mestrel);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.value, name + QLatin1Char('|') + password);
    // The plain store holds an empty key and no password.
    const QString plain = plainFileText(LocalStores::userStoreName(mestrel));
    QVERIFY(plain.contains(QStringLiteral("login=")));
    QVERIFY(!plain.contains(password));
    QCOMPARE(PlainStore::read(LocalStores::userStoreName(mestrel), LocalStores::UserKey).toString(),
             QString());
}

void TestStore::signInIsPerEdition()
{
    LocalStores stores;
    QCOMPARE(save(stores, false, QStringLiteral("quenda4"), QStringLiteral("pw")), std::optional<bool>(true));
    const StoredSignIn other = readSignIn(stores, true);
    QVERIFY(other.ok);
    QVERIFY(other.value.isEmpty());
    QCOMPARE(readSignIn(stores, false).value, QStringLiteral("quenda4|pw"));
}

void TestStore::logoutClearsSignIn()
{
    LocalStores stores;
    QCOMPARE(save(stores, true, QStringLiteral("amy"), QStringLiteral("pw")), std::optional<bool>(true));
    QCOMPARE(save(stores, true, QStringLiteral("amy"), QStringLiteral("pw"), true),
             std::optional<bool>(true));
    const StoredSignIn r = readSignIn(stores, true);
    QVERIFY(r.ok);
    QVERIFY(r.value.isNull()); // neither store holds a value
}

// The app may be closed before the keychain has taken the logout's clear: the next start still
// signs nobody in, and a later sign-in is stored and read again.
void TestStore::logoutHoldsWhenTheClearIsLost()
{
    const QString store = LocalStores::userStoreName(false);
    LocalStores stores;
    QCOMPARE(save(stores, false, QStringLiteral("amy"), QStringLiteral("pw")), std::optional<bool>(true));
    QCOMPARE(save(stores, false, QStringLiteral("amy"), QStringLiteral("pw"), true),
             std::optional<bool>(true));
    // The keychain still holds the old sign-in, as if the clear never reached it.
    std::optional<bool> rewritten;
    stores.secureStore()->write(store, LocalStores::UserKey, QStringLiteral("amy|pw"),
                                [&](bool ok, const QString &) { rewritten = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(rewritten.has_value(), 15000);
    QVERIFY(*rewritten);

    LocalStores nextRun;
    const StoredSignIn r = readSignIn(nextRun, false);
    QVERIFY(r.ok);
    QVERIFY(r.value.isEmpty());
    // The start finishes the clear.
    QTRY_COMPARE_WITH_TIMEOUT(nextRun.secureStore()->pendingJobs(), 0, 15000);
    QVERIFY(readSecure(nextRun, store).value.isEmpty());

    QCOMPARE(save(nextRun, false, QStringLiteral("zoe"), QStringLiteral("pw2")), std::optional<bool>(true));
    LocalStores third;
    QCOMPARE(readSignIn(third, false).value, QStringLiteral("zoe|pw2"));
}

void TestStore::legacyValueMovesToSecureStore()
{
    const QString store = LocalStores::userStoreName(true);
    QVERIFY(PlainStore::write(store, LocalStores::UserKey, QStringLiteral("old|clear")));
    LocalStores stores;
    const StoredSignIn r = readSignIn(stores, true);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.value, QStringLiteral("old|clear"));
    // Erased from the plain store, kept in the secure one.
    QVERIFY(!plainFileText(store).contains(QStringLiteral("clear")));
    const SecureReadResult secure = readSecure(stores, store);
    QVERIFY(secure.ok && secure.found);
    QCOMPARE(secure.value, QStringLiteral("old|clear"));
    // And still there on the next start.
    LocalStores nextRun;
    QCOMPARE(readSignIn(nextRun, true).value, QStringLiteral("old|clear"));
}

void TestStore::secureValueWinsOverLegacy()
{
    const QString store = LocalStores::userStoreName(false);
    LocalStores stores;
    QCOMPARE(save(stores, false, QStringLiteral("new"), QStringLiteral("pw")), std::optional<bool>(true));
    QVERIFY(PlainStore::write(store, LocalStores::UserKey, QStringLiteral("old|stale")));
    QCOMPARE(readSignIn(stores, false).value, QStringLiteral("new|pw"));
    QVERIFY(!plainFileText(store).contains(QStringLiteral("stale")));
}

// A caller that goes away while the keychain is still answering must not take the process down,
// and its callbacks must not run into freed state.
void TestStore::storeGoneBeforeJobsFinish()
{
    bool called = false;
    for (int i = 0; i < 5; ++i) {
        LocalStores stores;
        stores.saveUserFile(true, QStringLiteral("amy"), QStringLiteral("pw"), false,
                            [&](bool, const QString &) { called = true; });
        stores.readLocalUserFile(true, [&](const StoredSignIn &) { called = true; });
        stores.secureStore()->read(LocalStores::userStoreName(false), LocalStores::UserKey,
                                   [&](const SecureReadResult &) { called = true; });
    }
    QTest::qWait(1500); // let the keychain's late answers arrive
    QVERIFY(!called);
    LocalStores later;
    QVERIFY(readSignIn(later, true).ok);
}

void TestStore::keyringFailureIsReported()
{
    const QString store = LocalStores::userStoreName(true);
    QVERIFY(PlainStore::write(store, LocalStores::UserKey, QStringLiteral("legacy|pw")));
    m_keyring.stopKeyring();

    LocalStores stores;
    const StoredSignIn r = readSignIn(stores, true);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(r.value.isEmpty());
    QVERIFY(!r.error.contains(QStringLiteral("pw")));
    // The legacy value is not handed out from plain text, and stays for a later retry.
    QCOMPARE(PlainStore::read(store, LocalStores::UserKey).toString(), QStringLiteral("legacy|pw"));

    QCOMPARE(save(stores, true, QStringLiteral("amy"), QStringLiteral("secret")), std::optional<bool>(false));
    QVERIFY(!plainFileText(store).contains(QStringLiteral("secret")));
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
