// The test fixtures leave the machine as they found it: the helper processes they start write
// into folders of their own, never into the caller's HOME or XDG folders.

#include "KeyringSession.h"
#include "LocalService.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// initTestCase points these names at folders under m_caller, and the service test checks the
// child's values for the same names, so a name added here is covered by both.
const char *const userFolders[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                   "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR"};

// Hidden and System are set so that dotfiles and sockets count as leftovers too. Directories are
// not listed, which is why the empty folders made by initTestCase still give an empty list.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next());
    return out;
}

// Reads the environment the process was started with, from Linux's /proc. A process that is gone
// or unreadable gives an empty map, so callers check for that before looking at single names.
QMap<QByteArray, QByteArray> environmentOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    QMap<QByteArray, QByteArray> env;
    if (!f.open(QIODevice::ReadOnly))
        return env;
    for (const QByteArray &entry : f.readAll().split('\0')) {
        const qsizetype eq = entry.indexOf('=');
        // "HOME=/tmp/a" is split at its first '=', so a value may hold more of them. The empty
        // piece after the last NUL has no '=' and is skipped.
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    return env;
}

} // namespace

class TestTestFixtures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keyringStaysInItsOwnFolder();
    void serviceRunsWithFoldersOfItsOwn();
    void cleanupTestCase();

private:
    // Stands for the developer's own folders.
    QTemporaryDir m_caller;
    QMap<QByteArray, QByteArray> m_saved;
};

void TestTestFixtures::initTestCase()
{
    QVERIFY(m_caller.isValid());
    for (const char *name : userFolders) {
        // The old value has to be read before qputenv replaces it; cleanupTestCase puts it back.
        m_saved.insert(name, qgetenv(name));
        const QString path = m_caller.filePath(QString::fromLatin1(name));
        QVERIFY(QDir().mkpath(path));
        // A runtime folder has to be accessible to its owner alone, so the folders get mode 0700.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, path.toUtf8());
    }
}

void TestTestFixtures::cleanupTestCase()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        // qgetenv gives an empty value for an unset variable as well as for an empty one, so both
        // end up unset.
        if (it.value().isEmpty())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
}

void TestTestFixtures::keyringStaysInItsOwnFolder()
{
    KeyringSession keyring;
    QString error;
    QVERIFY2(keyring.start(&error), qPrintable(error));
    // The fresh login keyring is written when the keyring starts unlocked.
    QTRY_VERIFY_WITH_TIMEOUT(!filesUnder(keyring.folder() + QStringLiteral("/data")).isEmpty(), 5000);
    QCOMPARE(filesUnder(m_caller.path()), QStringList());
    keyring.stop();
    // Looked at again after the stop, to catch files written during shutdown.
    QCOMPARE(filesUnder(m_caller.path()), QStringList());
}

void TestTestFixtures::serviceRunsWithFoldersOfItsOwn()
{
    LocalService service;
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    const QMap<QByteArray, QByteArray> env = environmentOf(service.processId());
    QVERIFY(!env.isEmpty());
    for (const char *name : userFolders) {
        const QByteArray value = env.value(name);
        QVERIFY2(!value.isEmpty() && !value.startsWith(m_caller.path().toUtf8()) &&
                     QDir(QString::fromUtf8(value)).exists(),
                 name);
    }
    // Every folder is in one place, apart from the caller's.
    QVERIFY(env.value("XDG_DATA_HOME")
                .startsWith(QFileInfo(QString::fromUtf8(env.value("HOME"))).path().toUtf8()));
}

QTEST_GUILESS_MAIN(TestTestFixtures)
#include "tst_testfixtures.moc"
