#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Starts nginx with the RTMP module on a free loopback port, in a temporary prefix with its
// own configuration, pid and logs; stops it when destroyed. Applications are given as nginx
// configuration text inside the rtmp server block; "live" (live on) is always there.
class NginxRtmp
{
public:
    static constexpr const char *ModulePath = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

    explicit NginxRtmp(const QString &extraApplications = QString());
    ~NginxRtmp();

    // Both the nginx binary and the module are installed.
    static bool available(QString *why = nullptr);

    bool start(QString *error);
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QString url(const QString &path) const;
    QString dir() const { return m_dir ? m_dir->path() : QString(); }
    QString errorLog() const;

    // A free loopback TCP port, picked by the system.
    static quint16 freePort();
    // Blocks until something accepts on 127.0.0.1:port (tests only).
    static bool waitForPort(quint16 port, int timeoutMs);

private:
    QString m_extra;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};
