#include "LocalService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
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
    void laterStartHandsOff();
    void laterStartDuringStartUp();
    void runtimeFoldersApart();
    void settledHomeLoadsNoCodec();

private:
    LocalService m_service;
};

namespace {

// The program's environment over a fresh folder: its own home, runtime folder (where the
// single-instance socket lives) and no credential store, so the stored sign-in read fails at once.
QProcessEnvironment appEnvironment(const QString &base)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), base);
    env.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/data"));
    const QString run = base + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + base + QStringLiteral("/none"));
    return env;
}

// Reads the program's output until a whole line has come; that line, or empty.
QString nextLine(QProcess &app, int timeoutMs = 15000)
{
    if (!QTest::qWaitFor([&] { return app.canReadLine(); }, timeoutMs))
        return QString();
    return QString::fromUtf8(app.readLine()).trimmed();
}

} // namespace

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
    app.setProcessEnvironment(appEnvironment(dir.path()));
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
    app.setProcessEnvironment(appEnvironment(dir.path()));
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

// One program per user: a later start passes its invocation to the running one and ends without
// starting a second; the lock and socket a killed program left do not stop the next start.
void TestStartupCli::laterStartHandsOff()
{
    QTemporaryDir dir;
    const QProcessEnvironment env = appEnvironment(dir.path());
    const QStringList common{QStringLiteral("--report-startup"), QStringLiteral("--screen"),
                             QStringLiteral("720x1280")};

    // A crash: killed without a chance to clean up.
    QProcess crashed;
    crashed.setProcessEnvironment(env);
    crashed.start(QStringLiteral(LUMORA_APP_EXE), common);
    QVERIFY(nextLine(crashed).startsWith(QLatin1String("STARTUP settled page=0")));
    crashed.kill();
    QVERIFY(crashed.waitForFinished());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("run/lumora-instance.lock"))));

    QProcess running;
    running.setProcessEnvironment(env);
    running.start(QStringLiteral(LUMORA_APP_EXE), common);
    QVERIFY(nextLine(running).startsWith(QLatin1String("STARTUP settled page=0")));

    const struct
    {
        QStringList invocation;
        const char *received;
    } later[] = {
        {{QStringLiteral("lumora://start?data=7&host=127.0.0.1:9"), QStringLiteral("lumora://other")},
         "INVOCATION demo=1 data=7 host=127.0.0.1:9"},
        // A bad host is dropped; a plain start changes nothing but still reaches the program.
        {{QStringLiteral("lumora://start?data=8&host=evil/path")}, "INVOCATION demo=1 data=8 host="},
        {{}, "INVOCATION demo=1 data=8 host="},
    };
    for (const auto &l : later) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(LUMORA_APP_EXE), common + l.invocation);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.readAllStandardOutput().isEmpty(), "the later start ran a program of its own");
        QCOMPARE(nextLine(running), QLatin1String(l.received));
    }
    QCOMPARE(running.state(), QProcess::Running);
    running.terminate();
    QVERIFY(running.waitForFinished());
}

// The running program takes later starts' invocations once its settled page is out: a later
// start that comes while it is still starting finds the lock taken, waits for it and hands off.
void TestStartupCli::laterStartDuringStartUp()
{
    QTemporaryDir dir;
    const QProcessEnvironment env = appEnvironment(dir.path());
    const QStringList common{QStringLiteral("--report-startup"), QStringLiteral("--screen"),
                             QStringLiteral("720x1280")};
    QProcess running;
    running.setProcessEnvironment(env);
    running.start(QStringLiteral(LUMORA_APP_EXE), common);
    QVERIFY(running.waitForStarted());
    // The later start goes once the running one holds the lock, before its page has settled.
    const QByteArray holder = " " + QByteArray::number(running.processId()) + " ";
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QFile locks(QStringLiteral("/proc/locks"));
        if (locks.open(QIODevice::ReadOnly) && locks.readAll().contains(holder))
            break;
        QVERIFY2(waited.elapsed() < 15000, "the running program took no lock");
        QThread::usleep(200);
    }
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(LUMORA_APP_EXE), common + QStringList{QStringLiteral("lumora://start?data=5")});
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(second.readAllStandardOutput().isEmpty(), "the later start ran a program of its own");
    QVERIFY(nextLine(running).startsWith(QLatin1String("STARTUP settled page=0")));
    QCOMPARE(nextLine(running), QLatin1String("INVOCATION demo=1 data=5 host="));
    running.terminate();
    QVERIFY(running.waitForFinished());
}

// Programs with their own runtime folders (users, parallel test runs) run side by side.
void TestStartupCli::runtimeFoldersApart()
{
    QTemporaryDir one, two;
    QProcess a, b;
    a.setProcessEnvironment(appEnvironment(one.path()));
    b.setProcessEnvironment(appEnvironment(two.path()));
    a.start(QStringLiteral(LUMORA_APP_EXE), {QStringLiteral("--report-startup")});
    b.start(QStringLiteral(LUMORA_APP_EXE), {QStringLiteral("--report-startup")});
    QVERIFY(nextLine(a).startsWith(QLatin1String("STARTUP settled")));
    QVERIFY(nextLine(b).startsWith(QLatin1String("STARTUP settled")));
    a.kill();
    b.kill();
    a.waitForFinished();
    b.waitForFinished();
}

// The media codecs are opened on their first call in a class: the settled home page maps none of
// FFmpeg's libraries (nor what they pull in).
void TestStartupCli::settledHomeLoadsNoCodec()
{
#if !defined(__linux__) || !defined(__x86_64__)
    QSKIP("the codecs are linked at start on this platform");
#endif
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bootstrap.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\"CN_WEB_HOST\": \"" + m_service.host().toUtf8() + "\"}");
    f.close();
    QProcess app;
    app.setProcessEnvironment(appEnvironment(dir.path()));
    app.start(QStringLiteral(LUMORA_APP_EXE),
              {QStringLiteral("--report-startup"), QStringLiteral("--bootstrap"), file});
    QVERIFY(nextLine(app).startsWith(QLatin1String("STARTUP settled page=0")));
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    app.kill();
    app.waitForFinished();
    QVERIFY(mapped.contains("libQt6Widgets"));
    // Nor the multimedia back end, which the first look at the cameras or sound devices loads, nor
    // the crypto library of the RTMFP link.
    for (const char *lib : {"libavcodec", "libavutil", "libswscale", "libswresample", "mediaplugin", "libcrypto"})
        QVERIFY2(!mapped.contains(lib), lib);
}

QTEST_GUILESS_MAIN(TestStartupCli)
#include "tst_startupcli.moc"
