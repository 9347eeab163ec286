#pragma once
// The benchmarks' local service: started on a free port with its test routes; they read its
// addresses from the ready line.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The service's ready line, or nothing when it did not start within 15 s.
inline QString startLocalServiceProcess(QProcess &service, const QString &exe)
{
    service.start(exe, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--test-routes"),
                        QStringLiteral("--watch-stdin")});
    QString ready;
    QElapsedTimer t;
    t.start();
    while (!ready.contains(QLatin1Char('\n')) && t.elapsed() < 15000) {
        service.waitForReadyRead(100);
        ready += QString::fromUtf8(service.readAllStandardOutput());
    }
    return ready.contains(QLatin1Char('\n')) ? ready : QString();
}

// The web host (host:port) the ready line names, or nothing.
inline QString localServiceWebHost(const QString &ready)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("http=http://([0-9.:]+)")).match(ready);
    return m.hasMatch() ? m.captured(1) : QString();
}
