#include "NginxRtmp.h"

#include "IsolatedEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

NginxRtmp::NginxRtmp(const QString &extraApplications) : m_extra(extraApplications) {}

NginxRtmp::~NginxRtmp()
{
    stop();
}

static QString nginxBinary()
{
    // As root /usr/sbin is usually on PATH, but not always (CI, cron-like shells).
    QString path = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    return path;
}

bool NginxRtmp::available(QString *why)
{
    if (nginxBinary().isEmpty()) {
        if (why)
            *why = QStringLiteral("nginx is not installed");
        return false;
    }
    if (!QFile::exists(QString::fromLatin1(ModulePath))) {
        if (why)
            *why = QStringLiteral("libnginx-mod-rtmp is not installed");
        return false;
    }
    return true;
}

quint16 NginxRtmp::freePort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

bool NginxRtmp::waitForPort(quint16 port, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(200)) {
            s.disconnectFromHost();
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

QString NginxRtmp::url(const QString &path) const
{
    return QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(m_port).arg(path);
}

QString NginxRtmp::errorLog() const
{
    QFile f(dir() + QStringLiteral("/error.log"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool NginxRtmp::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool NginxRtmp::start(QString *error)
{
    QString why;
    if (!available(&why)) {
        *error = why;
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        *error = QStringLiteral("no temporary directory");
        return false;
    }
    const QString d = m_dir->path();
    // Another test may grab the port between our probe and nginx's bind: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        const QString conf = QStringLiteral("load_module %1;\n"
                                            "daemon off;\n"
                                            "master_process off;\n"
                                            "worker_processes 1;\n"
                                            "error_log %2/error.log info;\n"
                                            "pid %2/nginx.pid;\n"
                                            "events { worker_connections 256; }\n"
                                            "rtmp {\n"
                                            "  server {\n"
                                            "    listen 127.0.0.1:%3;\n"
                                            "    chunk_size 4096;\n"
                                            "    application live { live on; }\n"
                                            "%4\n"
                                            "  }\n"
                                            "}\n")
                                 .arg(QString::fromLatin1(ModulePath), d)
                                 .arg(m_port)
                                 .arg(m_extra);
        QFile f(d + QStringLiteral("/nginx.conf"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = QStringLiteral("cannot write the nginx configuration");
            return false;
        }
        f.write(conf.toUtf8());
        f.close();

        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setProcessEnvironment(isolatedEnvironment(d + QStringLiteral("/env")));
        m_process->start(nginxBinary(), {QStringLiteral("-p"), d + u'/', QStringLiteral("-c"),
                                         d + QStringLiteral("/nginx.conf"), QStringLiteral("-e"),
                                         d + QStringLiteral("/error.log")});
        if (!m_process->waitForStarted(5000)) {
            *error = QStringLiteral("nginx did not start: ") + m_process->errorString();
            return false;
        }
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
            if (waitForPort(m_port, 100))
                return true;
        }
        const QString out = QString::fromUtf8(m_process->readAll()) + errorLog();
        stop();
        if (!out.contains(QStringLiteral("Address already in use"))) {
            *error = QStringLiteral("nginx failed: ") + out;
            return false;
        }
    }
    *error = QStringLiteral("no free port for nginx");
    return false;
}

void NginxRtmp::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
}
