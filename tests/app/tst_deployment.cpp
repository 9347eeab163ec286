/*
 * Writes small JSON files into a temporary directory, passes them through Deployment::read and
 * Deployment::apply, and compares the process-wide host, password and timeout values that result.
 * Those values are static and outlive a test function, so init() puts the host settings back to a
 * known state first, while requestTimes() restores the two HTTP times itself. Two further tests
 * skip the file: one merges settings into a packed bootstrap record, the other runs
 * InitKeys::apply against a console host set beforehand.
 */
#include "core/KavantConstants.h"
#include "core/config/Deployment.h"
#include "core/config/EditionSettings.h"
#include "core/config/InitKeys.h"
#include "core/net/HttpService.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using K = KavantConstants;
using H = EditionSettings::Hosts;

// The deployment file: what it may hold, what it changes, and what stops the start-up.
class TestDeployment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot of this name before each test function, and again before each row of a
    // data-driven one, so no test sees hosts left by another.
    void init();
    void everySettingApplied();
    void absentKeysKeepDefaults();
    // Qt Test pairs this with rejected() by the _data suffix; renaming one without the other
    // breaks the link.
    void rejected_data();
    void rejected();
    void requestTimes();
    void bootstrapKeepsPackedKeys();
    void consoleHostFallsBackToDeployment_data();
    void consoleHostFallsBackToDeployment();

private:
    QString write(const QByteArray &content);

    QTemporaryDir m_dir;
    // Counts up over the whole run, because one object serves all the tests, so no two calls to
    // write() share a file name.
    int m_files = 0;
};

void TestDeployment::init()
{
    // The reset comes first so that the hosts assigned below are what a test starts from, whatever
    // the reset does.
    K::resetSettings();
    H::MESTREL_API_HOST = QStringLiteral("api.mestrel.invalid");
    H::MESTREL_MAIN_WEB_HOST = QStringLiteral("www.mestrel.invalid");
    H::MOBILE_API_HOST = QStringLiteral("mobileapi.lumora.invalid");
    H::MESTREL_VIDEO_REVIEW_HOST = QStringLiteral("videoreview.mestrel.invalid");
    // Must start empty: absentKeysKeepDefaults() expects it still empty after apply().
    H::PIREL_CONSOLE_APP_HOST.clear();
}

QString TestDeployment::write(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("deployment%1.json").arg(++m_files));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    // The QFile closes as it goes out of scope, which flushes the content before the caller opens
    // the path.
    return path;
}

void TestDeployment::everySettingApplied()
{
    // The ports differ from host to host, so a key applied to the wrong setting fails a
    // comparison. WEB_HOST shows that the port may be left out. The password holds a space and an
    // @, which would not pass as a host.
    const QString path = write(R"({
        "LUMORA_API_HOST": "127.0.0.1:8001", "MESTREL_MAIN_WEB_HOST": "127.0.0.1:8002",
        "MOBILE_API_HOST": "127.0.0.1:8003", "VIDEO_REVIEW_HOST": "127.0.0.1:8004",
        "LUMORA_DEMO_HOST": "127.0.0.1:8005", "LUMORA_MESTREL_DEMO_HOST": "127.0.0.1:8006",
        "LUMORA_TEST_API_HOST": "127.0.0.1:8007", "PIREL_CONSOLE_APP_HOST": "127.0.0.1:8008",
        "CN_WEB_HOST": "127.0.0.1:8009", "WEB_HOST": "localhost", "LOCAL_DEMO_PASSWORD": "p@ss word"})");
    QJsonObject settings;
    QString error;
    QVERIFY2(Deployment::read(path, &settings, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    Deployment::apply(settings);

    // This build starts in edition two: its hosts are the ones start-up builds on.
    const EditionSettings::ApiHosts api = EditionSettings::apiHosts(true);
    // One key feeds three results: port 8001 appears in api, booking and appraisal, the last two
    // with paths added.
    QCOMPARE(api.api, QStringLiteral("127.0.0.1:8001"));
    QCOMPARE(api.booking, QStringLiteral("127.0.0.1:8001/ReservationAPI"));
    QCOMPARE(api.appraisal, QStringLiteral("127.0.0.1:8001/ReservationAPI/ClassRating"));
    QCOMPARE(api.vocab, QStringLiteral("127.0.0.1:8003/smarttv/webapi/vocabulary/1/preview"));
    QCOMPARE(api.videoReview, QStringLiteral("http://127.0.0.1:8004/SelectedVideoAPI"));
    // The API host passed in is on port 8001, yet the page lands on 8002, because the address is
    // built from MESTREL_MAIN_WEB_HOST.
    QCOMPARE(EditionSettings::signUpPage(true, api.api),
             QStringLiteral("http://127.0.0.1:8002/aspx/portal/Login/UserRegister"));
    QCOMPARE(K::LUMORA_DEMO_HOST, QStringLiteral("127.0.0.1:8005"));
    QCOMPARE(K::LUMORA_MESTREL_DEMO_HOST, QStringLiteral("127.0.0.1:8006"));
    // The file gives only host and port; "/api" is added on the way in. That is why a value that
    // already has a path is refused in rejected_data().
    QCOMPARE(K::LUMORA_TEST_API_HOST, QStringLiteral("127.0.0.1:8007/api"));
    QCOMPARE(H::PIREL_CONSOLE_APP_HOST, QStringLiteral("127.0.0.1:8008"));
    QCOMPARE(K::LOCAL_DEMO_PASSWORD, QStringLiteral("p@ss word"));
    QVERIFY(Deployment::hasBootstrapHosts(settings));
}

void TestDeployment::absentKeysKeepDefaults()
{
    // An empty password is accepted, unlike an empty host. init() does not run between the two
    // passes, so the second also relies on the first having changed nothing.
    for (const QByteArray &content : {QByteArray("{}"), QByteArray(R"({"LOCAL_DEMO_PASSWORD": ""})")}) {
        QJsonObject settings;
        QString error;
        QVERIFY2(Deployment::read(write(content), &settings, &error), qPrintable(error));
        Deployment::apply(settings);
        QCOMPARE(EditionSettings::apiHosts(true).api, QStringLiteral("api.mestrel.invalid"));
        QCOMPARE(K::LUMORA_TEST_API_HOST, QStringLiteral("devicetest.lumora.invalid/api"));
        QCOMPARE(K::LUMORA_DEMO_HOST, QStringLiteral("demo.lumora.invalid"));
        // An empty password keeps the local demonstration accounts off.
        QVERIFY(K::LOCAL_DEMO_PASSWORD.isEmpty());
        QVERIFY(H::PIREL_CONSOLE_APP_HOST.isEmpty());
        QVERIFY(!Deployment::hasBootstrapHosts(settings));
    }
}

void TestDeployment::rejected_data()
{
    QTest::addColumn<QByteArray>("content"); // "MISSING": no file at all
    QTest::addColumn<QString>("named");      // what the message must name besides the file
    QTest::newRow("no file") << QByteArray("MISSING") << "cannot be read";
    QTest::newRow("not json") << QByteArray("LUMORA_API_HOST=127.0.0.1") << "not JSON";
    QTest::newRow("array") << QByteArray(R"(["LUMORA_API_HOST"])") << "not a JSON object";
    // Only "not" is required, which fits both "not JSON" and "not a JSON object", so the row does
    // not depend on which check refuses a bare string.
    QTest::newRow("text") << QByteArray(R"("127.0.0.1")") << "not";
    // One valid key does not save the file: rejected() also expects the settings to come back
    // empty here.
    QTest::newRow("unknown key") << QByteArray(R"({"LUMORA_API_HOST": "127.0.0.1", "API_HOST": "x"})")
                                 << "unknown key \"API_HOST\"";
    QTest::newRow("key in other case")
        << QByteArray(R"({"lumora_api_host": "127.0.0.1"})") << "unknown key \"lumora_api_host\"";
    QTest::newRow("number") << QByteArray(R"({"LUMORA_API_HOST": 8080})")
                            << "\"LUMORA_API_HOST\": not a text";
    QTest::newRow("password not text")
        << QByteArray(R"({"LOCAL_DEMO_PASSWORD": null})") << "\"LOCAL_DEMO_PASSWORD\": not a text";
    QTest::newRow("scheme") << QByteArray(R"({"CN_WEB_HOST": "http://127.0.0.1:80"})")
                            << "\"CN_WEB_HOST\": \"http://127.0.0.1:80\" is not host[:port]";
    QTest::newRow("path") << QByteArray(R"({"LUMORA_TEST_API_HOST": "127.0.0.1/api"})")
                          << "\"LUMORA_TEST_API_HOST\"";
    QTest::newRow("empty host") << QByteArray(R"({"LUMORA_DEMO_HOST": ""})") << "\"LUMORA_DEMO_HOST\"";
    // 70000 is above 65535, the highest port number.
    QTest::newRow("port out of range")
        << QByteArray(R"({"MOBILE_API_HOST": "127.0.0.1:70000"})") << "\"MOBILE_API_HOST\"";
    QTest::newRow("user part") << QByteArray(R"({"VIDEO_REVIEW_HOST": "me@127.0.0.1"})")
                               << "\"VIDEO_REVIEW_HOST\"";
    QTest::newRow("time not a number")
        << QByteArray(R"({"HTTP_DEADLINE_MS": "soon"})") << "\"HTTP_DEADLINE_MS\": \"soon\" is not a number";
    // "10" parses as a number but is below the accepted minimum; requestTimes() shows "1500"
    // passing for the same key.
    QTest::newRow("time too short") << QByteArray(R"({"HTTP_IDLE_TIMEOUT_MS": "10"})")
                                    << "\"HTTP_IDLE_TIMEOUT_MS\"";
    // Times are digits inside a JSON string: "4000" is accepted, a bare 4000 is not.
    QTest::newRow("time as a number")
        << QByteArray(R"({"HTTP_DEADLINE_MS": 4000})") << "\"HTTP_DEADLINE_MS\": not a text";
}

void TestDeployment::rejected()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, named);
    // absent.json can't clash with a name from write(), which always starts with "deployment".
    const QString path =
        content == "MISSING" ? m_dir.filePath(QStringLiteral("absent.json")) : write(content);
    QJsonObject settings;
    QString error;
    QVERIFY(!Deployment::read(path, &settings, &error));
    QVERIFY2(error.startsWith(QStringLiteral("deployment file ") + path + QStringLiteral(": ")),
             qPrintable(error));
    QVERIFY2(error.contains(named), qPrintable(error));
    QVERIFY(settings.isEmpty());
}

void TestDeployment::requestTimes()
{
    // Set up before the first check, because a failing QVERIFY2 returns from the function at once.
    // Without it the short times would stay in force for later tests.
    const auto restore = qScopeGuard([] {
        HttpService::idleTimeoutMs = HttpService::TransferTimeoutMs;
        HttpService::deadlineMs = HttpService::DeadlineMs;
    });
    QJsonObject settings;
    QString error;
    QVERIFY2(Deployment::read(write(R"({"HTTP_IDLE_TIMEOUT_MS": "1500", "HTTP_DEADLINE_MS": "4000"})"),
                              &settings, &error),
             qPrintable(error));
    Deployment::apply(settings);
    QCOMPARE(HttpService::idleTimeoutMs, 1500);
    QCOMPARE(HttpService::deadlineMs, 4000);
    // Absent keys leave the times as they are.
    QVERIFY(Deployment::read(write("{}"), &settings, &error));
    Deployment::apply(settings);
    QCOMPARE(HttpService::deadlineMs, 4000);
}

void TestDeployment::bootstrapKeepsPackedKeys()
{
    const QByteArray packed = R"({"CN_WEB_HOST": "web.mestrel.invalid", "WEB_HOST": "web.quenda.invalid",
                                  "TEST_MODE": "0"})";
    const QJsonObject settings{{"CN_WEB_HOST", "127.0.0.1:9000"}, {"LOCAL_DEMO_PASSWORD", "secret"}};
    // Parsed back into an object so that key order and spacing don't matter. CN_WEB_HOST is in
    // both inputs and the deployed value wins; WEB_HOST and TEST_MODE are only in the packed text
    // and pass through.
    const QJsonObject out = QJsonDocument::fromJson(Deployment::bootstrapText(settings, packed)).object();
    QCOMPARE(out.value("CN_WEB_HOST").toString(), QStringLiteral("127.0.0.1:9000"));
    QCOMPARE(out.value("WEB_HOST").toString(), QStringLiteral("web.quenda.invalid"));
    QCOMPARE(out.value("TEST_MODE").toString(), QStringLiteral("0"));
    // The password stays out of the configuration record.
    QVERIFY(!out.contains("LOCAL_DEMO_PASSWORD"));
}

void TestDeployment::consoleHostFallsBackToDeployment_data()
{
    QTest::addColumn<QString>("deployed");
    QTest::addColumn<QJsonObject>("init");
    QTest::addColumn<QString>("expected");
    const QJsonObject named{{"PIREL_CONSOLE_APP_HOST", "console.init:1935"}};
    QTest::newRow("init names it") << "127.0.0.1:7000" << named << "console.init:1935";
    QTest::newRow("init lacks it") << "127.0.0.1:7000" << QJsonObject() << "127.0.0.1:7000";
    // An empty text counts as not given, so the deployed host is used just as when the key is
    // absent.
    QTest::newRow("init empty") << "127.0.0.1:7000" << QJsonObject{{"PIREL_CONSOLE_APP_HOST", ""}}
                                << "127.0.0.1:7000";
    QTest::newRow("neither") << "" << QJsonObject() << "";
}

void TestDeployment::consoleHostFallsBackToDeployment()
{
    QFETCH(QString, deployed);
    QFETCH(QJsonObject, init);
    QFETCH(QString, expected);
    // Assigned directly instead of through Deployment::apply(); everySettingApplied() covers the
    // step from file to this variable.
    H::PIREL_CONSOLE_APP_HOST = deployed;
    ConfigDeviceState device;
    ConnectionHostsState hosts;
    BandwidthState bandwidth;
    // The device and bandwidth states are needed for the call, but only the console host is
    // checked.
    InitKeys::apply(init, InitKeys::Context{QStringLiteral("127.0.0.1:80"), false, false}, device, hosts,
                    bandwidth);
    QCOMPARE(hosts.PirelConsoleHost, expected);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include has to follow the
// class, since Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestDeployment)
#include "tst_deployment.moc"
