#include "core/store/LocalStores.h"
#include "core/store/PlainStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

// A device without any session bus: the secure store cannot answer, and the stored sign-in is
// reported as a failure rather than read from, or written to, plain text.
class TestStoreNoBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signInFailsClearly_data();
    void signInFailsClearly();

private:
    QTemporaryDir m_folder;
};

void TestStoreNoBus::initTestCase()
{
    QVERIFY(m_folder.isValid());
    PlainStore::setFolder(m_folder.path());
    // Before anything touches D-Bus: a bus address that leads nowhere, and no display to
    // autolaunch a bus on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + m_folder.path().toUtf8() + "/no-bus");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
}

void TestStoreNoBus::signInFailsClearly_data()
{
    QTest::addColumn<QString>("legacy");
    QTest::newRow("nothing stored") << QString();
    QTest::newRow("legacy plain value") << QStringLiteral("old|pw");
}

void TestStoreNoBus::signInFailsClearly()
{
    QFETCH(QString, legacy);
    const QString store = LocalStores::userStoreName(true);
    QVERIFY(PlainStore::write(store, LocalStores::UserKey, legacy));
    LocalStores stores;

    std::optional<StoredSignIn> read;
    stores.readLocalUserFile(true, [&](const StoredSignIn &r) { read = r; });
    QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 30000);
    QVERIFY(!read->ok);
    QVERIFY2(read->error.startsWith(QStringLiteral("secure credential store")), qPrintable(read->error));
    QVERIFY(read->value.isEmpty());
    QCOMPARE(PlainStore::read(store, LocalStores::UserKey).toString(), legacy);

    std::optional<bool> saved;
    stores.saveUserFile(true, QStringLiteral("amy"), QStringLiteral("secret"), false,
                        [&](bool ok, const QString &) { saved = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), 30000);
    QCOMPARE(*saved, false);
    QCOMPARE(PlainStore::read(store, LocalStores::UserKey).toString(), QString());
}

QTEST_GUILESS_MAIN(TestStoreNoBus)
#include "tst_store_nobus.moc"
