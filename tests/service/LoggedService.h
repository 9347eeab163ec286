#pragma once

// The local service run bare (no test routes, no overlay) so that a test can read what it wrote
// to its request log when it ends.

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QUrl>

class LoggedService
{
public:
    // The service's HTTP port, 0 when it did not start.
    quint16 start()
    {
#ifdef LUMORA_SERVICE_EXE
        m_process.start(QStringLiteral(LUMORA_SERVICE_EXE),
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--watch-stdin")});
        if (!m_process.waitForStarted(10000))
            return 0;
        QDeadlineTimer deadline(10000);
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        m_ready = QString::fromUtf8(m_process.readLine()).trimmed();
        if (!m_ready.startsWith(QLatin1String("READY http=")))
            return 0;
        return quint16(QUrl(m_ready.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('='), 1)).port());
#else
        return 0;
#endif
    }
    QString readyLine() const
    {
        return m_ready;
    }

    // Ends the service (it quits when its input closes) and returns its standard error.
    QString stopAndReadLog()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        return QString::fromUtf8(m_process.readAllStandardError());
    }

private:
    QProcess m_process;
    QString m_ready;
};
