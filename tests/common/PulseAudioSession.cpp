#include "PulseAudioSession.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

PulseAudioSession::~PulseAudioSession()
{
    stop();
}

bool PulseAudioSession::available(QString *why)
{
    for (const char *tool : {"pulseaudio", "pactl"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            if (why)
                *why = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
            return false;
        }
    }
    return true;
}

bool PulseAudioSession::start(QString *error)
{
    if (!available(error))
        return false;
    m_dir = std::make_unique<QTemporaryDir>();
    const QString dir = m_dir->path();
    const QString socket = dir + QStringLiteral("/native");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(env);
    m_daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon->setStandardOutputFile(QProcess::nullDevice());
    m_daemon->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                     QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                     QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
                     QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=null"),
                     QStringLiteral("-L"), QStringLiteral("module-null-source source_name=nullsrc")});
    if (!m_daemon->waitForStarted(5000)) {
        if (error)
            *error = QStringLiteral("pulseaudio did not start");
        return false;
    }
    m_server = QStringLiteral("unix:") + socket;
    m_hadServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    m_oldServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", m_server.toUtf8());
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(socket) && !list(QStringLiteral("sinks")).isEmpty())
            return true;
        if (m_daemon->state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    if (error)
        *error = QStringLiteral("pulseaudio did not open its socket");
    stop();
    return false;
}

void PulseAudioSession::stop()
{
    if (m_daemon && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(3000)) {
            m_daemon->kill();
            m_daemon->waitForFinished(2000);
        }
    }
    m_daemon.reset();
    if (!m_server.isEmpty()) {
        if (m_hadServer)
            qputenv("PULSE_SERVER", m_oldServer);
        else
            qunsetenv("PULSE_SERVER");
        m_server.clear();
    }
}

QStringList PulseAudioSession::list(const QString &what) const
{
    QProcess pactl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), m_server);
    pactl.setProcessEnvironment(env);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), what});
    if (!pactl.waitForFinished(5000))
        return {};
    QStringList lines;
    for (const QByteArray &line : pactl.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line);
    return lines;
}
