#include "LocalService.h"

#include <QProcess>
#include <QTcpServer>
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
    void deploymentFile_data();
    void deploymentFile();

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

void TestStartupCli::deploymentFile_data()
{
    QTest::addColumn<QString>("content");  // @SERVICE@: the service; @TRAP@: a listener that must stay idle
    QTest::addColumn<QString>("expected"); // the report line, or the start of the error line
    QTest::newRow("every host at the service")
        << R"({"CN_WEB_HOST": "@SERVICE@", "LUMORA_API_HOST": "@SERVICE@", "MESTREL_MAIN_WEB_HOST": "@SERVICE@",
               "LUMORA_DEMO_HOST": "@SERVICE@", "LOCAL_DEMO_PASSWORD": "made-up"})"
        << "STARTUP settled page=0 web=@SERVICE@ fms=@MEDIA@";
    QTest::newRow("unknown key")
        << R"({"CN_WEB_HOST": "@TRAP@", "LUMORA_API_HOST": "@TRAP@", "API_HOST": "@TRAP@"})"
        << "lumora: deployment file @FILE@: unknown key \"API_HOST\"";
    QTest::newRow("not host and port") << R"({"CN_WEB_HOST": "@TRAP@", "LUMORA_API_HOST": "http://@TRAP@"})"
                                       << "lumora: deployment file @FILE@: key \"LUMORA_API_HOST\"";
    QTest::newRow("not an object") << R"(["CN_WEB_HOST", "@TRAP@"])"
                                   << "lumora: deployment file @FILE@: not a JSON object";
}

// A deployment file names every host; a faulty one stops the start-up before any request.
void TestStartupCli::deploymentFile()
{
    QFETCH(QString, content);
    QFETCH(QString, expected);
    QTcpServer trap;
    QVERIFY(trap.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("deployment.json"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString(content)
                    .replace(QLatin1String("@SERVICE@"), m_service.host())
                    .replace(QLatin1String("@TRAP@"), QStringLiteral("127.0.0.1:%1").arg(trap.serverPort()))
                    .toUtf8());
    }
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("none")));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(LUMORA_APP_EXE),
              {QStringLiteral("--report-startup"), QStringLiteral("--deployment"), file});
    QVERIFY(app.waitForStarted());
    expected.replace(QLatin1String("@SERVICE@"), m_service.host())
        .replace(QLatin1String("@MEDIA@"), m_service.mediaHost())
        .replace(QLatin1String("@FILE@"), file);
    if (expected.startsWith(QLatin1String("STARTUP"))) {
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += app.readAllStandardOutput()).contains('\n'), 15000);
        app.kill();
        app.waitForFinished();
        QCOMPARE(QString::fromUtf8(out).trimmed(), expected);
        return;
    }
    QVERIFY(app.waitForFinished(15000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 2);
    const QString err = QString::fromUtf8(app.readAllStandardError());
    QVERIFY2(err.startsWith(expected) || err.contains(QLatin1Char('\n') + expected), qPrintable(err));
    QVERIFY(app.readAllStandardOutput().isEmpty());
    QTest::qWait(50);
    QVERIFY(!trap.hasPendingConnections());
}

QTEST_GUILESS_MAIN(TestStartupCli)
#include "tst_startupcli.moc"
