/*
 * Brings up a private dbus-daemon and then a gnome-keyring-daemon on it, and takes both down
 * again. start() prepares the folder, the environment and the bus, publishes the bus address in
 * this process and hands over to startKeyring(), which succeeds once a probe sees the Secret
 * Service name owned. Once the bus process has been launched, failures go through stop(), which
 * therefore has to cope with a half-built session. A non-empty m_address doubles as the mark that
 * this process's own variable was replaced.
 */
#include "KeyringSession.h"

#include "IsolatedEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

// The reason is dropped when the caller passed no string, which is the default of start().
void fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
}

// Children die with the test, even when it is killed by a time-out.
std::unique_ptr<QProcess> makeChild()
{
    auto p = std::make_unique<QProcess>();
    // The setting is made in the child before exec and survives it. The kernel ties it to the
    // thread that started the child, so a session must be started from a thread that outlives it.
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    return p;
}

// SIGTERM first, a kill after three seconds without effect. The pointer ends up null either way,
// so calling this again does nothing.
void finish(std::unique_ptr<QProcess> &p)
{
    if (!p)
        return;
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    p.reset();
}

} // namespace

KeyringSession::~KeyringSession()
{
    stop();
}

bool KeyringSession::start(QString *error)
{
    // Clearing an earlier session first also restores the outer bus address, so the value saved
    // further down is not that of a previous private bus.
    stop();
    for (const char *tool : {"dbus-daemon", "gnome-keyring-daemon", "dbus-send"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            fail(error,
                 QStringLiteral("%1 not found (packages dbus, gnome-keyring)").arg(QLatin1String(tool)));
            return false;
        }
    }
    // Short base path: the bus socket path must fit a Unix socket address.
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/lumora-kr-XXXXXX"));
    if (!m_dir->isValid()) {
        fail(error, QStringLiteral("no temporary folder"));
        return false;
    }
    const QString base = m_dir->path();
    m_env = isolatedEnvironment(base);

    // Our own bus configuration: no service activation, so nothing starts behind our back.
    QFile conf(base + QStringLiteral("/bus.conf"));
    if (!conf.open(QIODevice::WriteOnly)) {
        fail(error, QStringLiteral("cannot write the bus configuration"));
        return false;
    }
    conf.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1/run</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n")
            .arg(base)
            .toUtf8());
    // Closing flushes the buffered text, which must be on disk before the daemon reads it.
    conf.close();

    m_bus = makeChild();
    m_bus->setProcessEnvironment(m_env);
    m_bus->setProcessChannelMode(QProcess::SeparateChannels);
    // With --nofork the QProcess holds the real daemon, so finish() can end it. The address is
    // printed on descriptor 1, the pipe read below.
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + conf.fileName(), QStringLiteral("--print-address=1"),
                  QStringLiteral("--nofork")});
    if (!m_bus->waitForStarted(5000)) {
        fail(error, QStringLiteral("dbus-daemon did not start: ") + m_bus->errorString());
        stop();
        return false;
    }
    QByteArray line;
    const QDeadlineTimer deadline(10000);
    // The line may arrive in pieces, so output is gathered until a newline, the deadline or the
    // end of the daemon.
    while (!line.contains('\n') && !deadline.hasExpired()) {
        m_bus->waitForReadyRead(200);
        line += m_bus->readAllStandardOutput();
        if (m_bus->state() == QProcess::NotRunning)
            break;
    }
    m_address = QString::fromUtf8(line).trimmed();
    if (m_address.isEmpty()) {
        fail(error, QStringLiteral("dbus-daemon gave no address: ") +
                        QString::fromUtf8(m_bus->readAllStandardError()));
        stop();
        return false;
    }
    // Kept apart from the value so that stop() can tell a variable that was unset from one that
    // was empty.
    m_hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    m_oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return startKeyring(error);
}

bool KeyringSession::startKeyring(QString *error)
{
    QProcessEnvironment env = m_env;
    // m_env was copied before the private bus had an address and may still carry the outer one;
    // left in place, it would send the keyring to the outer session bus.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.remove(QStringLiteral("DISPLAY"));
    m_keyring = makeChild();
    m_keyring->setProcessEnvironment(env);
    m_keyring->start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring->waitForStarted(5000)) {
        fail(error, QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring->errorString());
        stop();
        return false;
    }
    // The password of the fresh login keyring comes on standard input.
    m_keyring->write("lumora-test-keyring");
    m_keyring->waitForBytesWritten(5000);
    // The daemon reads the password up to the end of input, so the channel has to be closed before
    // the unlock can go on.
    m_keyring->closeWriteChannel();
    if (!waitForSecretService(15000)) {
        fail(error, QStringLiteral("the Secret Service did not appear on the bus: ") +
                        QString::fromUtf8(m_keyring->readAllStandardError()));
        stop();
        return false;
    }
    return true;
}

// A running keyring process does not yet mean a registered service, so the bus itself is asked,
// with a pause of 50 ms between probes. A keyring that has ended stops the wait early. The time
// limit is checked only between probes, and one probe may take 3 s, so the call can run somewhat
// past timeoutMs.
bool KeyringSession::waitForSecretService(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!m_keyring || m_keyring->state() == QProcess::NotRunning)
            return false;
        QProcess probe;
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                     QStringLiteral("string:org.freedesktop.secrets")});
        probe.waitForFinished(3000);
        if (probe.readAllStandardOutput().contains("boolean true"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Null before start() and after stop(), when there is no folder.
QString KeyringSession::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

bool KeyringSession::keyringRunning() const
{
    return m_keyring && m_keyring->state() != QProcess::NotRunning;
}

void KeyringSession::stopKeyring()
{
    finish(m_keyring);
}

// The keyring goes before the bus it is connected to, and the folder last, when neither daemon
// uses it any more. Clearing m_address makes a repeated call leave the environment variable alone.
void KeyringSession::stop()
{
    finish(m_keyring);
    finish(m_bus);
    if (!m_address.isEmpty()) {
        if (m_hadAddress)
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        m_address.clear();
    }
    m_dir.reset();
}
