#include "LocalService.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The executable as a deployment starts it: options, the launch invocation and the report line.
class TestStartupCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void launches_data();
    void launches();

private:
    LocalService m_service;
};

void TestStartupCli::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

void TestStartupCli::launches_data()
{
    QTest::addColumn<QString>("bootstrap"); // "SERVICE" names the local service; "" no option
    QTest::addColumn<QStringList>("invocation");
    QTest::addColumn<QString>("expected"); // the report line; HOST stands for the service

    QTest::newRow("override names the service")
        << "SERVICE" << QStringList() << "STARTUP settled page=0 web=HOST fms=MEDIA";
    QTest::newRow("override unreadable")
        << "/nonexistent/bootstrap.txt" << QStringList() << "STARTUP settled page=0 web= fms=";
    QTest::newRow("demonstration invocation") << "SERVICE" << QStringList{"lumora://start?data=7&host=HOST"}
                                              << "STARTUP settled page=11 web=HOST fms=MEDIA";
    QTest::newRow("plain invocation")
        << "SERVICE" << QStringList{"lumora://start"} << "STARTUP settled page=0 web=HOST fms=MEDIA";
}

void TestStartupCli::launches()
{
    QFETCH(QString, bootstrap);
    QFETCH(QStringList, invocation);
    QFETCH(QString, expected);
    const QString host = m_service.host();
    QTemporaryDir dir;
    QStringList args{QStringLiteral("--report-startup"), QStringLiteral("--screen"),
                     QStringLiteral("720x1280")};
    if (bootstrap == QLatin1String("SERVICE")) {
        const QString file = dir.filePath(QStringLiteral("bootstrap.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"CN_WEB_HOST\": \"" + host.toUtf8() + "\"}");
        f.close();
        args << QStringLiteral("--bootstrap") << file;
    } else if (!bootstrap.isEmpty()) {
        args << QStringLiteral("--bootstrap") << bootstrap;
    }
    for (const QString &a : invocation)
        args << QString(a).replace(QLatin1String("HOST"), host);

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    // No credential store: the stored sign-in read fails and start-up does not wait for it.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("none")));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(LUMORA_APP_EXE), args);
    QVERIFY(app.waitForStarted());
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += app.readAllStandardOutput()).contains('\n'), 15000);
    app.kill();
    app.waitForFinished();
    // The init configuration names the service's media port as the media host.
    QCOMPARE(QString::fromUtf8(out).trimmed(), QString(expected)
                                                   .replace(QLatin1String("HOST"), host)
                                                   .replace(QLatin1String("MEDIA"), m_service.mediaHost()));
}

QTEST_GUILESS_MAIN(TestStartupCli)
#include "tst_startupcli.moc"
