#include "core/KavantConstants.h"
#include "core/config/KavantController.h"
#include "core/model/KavantModelLocator.h"
#include "core/platform/Platform.h"
#include "core/store/PlainStore.h"
#include "ui/Lumora.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using K = KavantConstants;

class TestConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void bundleNames_data();
    void bundleNames();
    void bundleReplies_data();
    void bundleReplies();
    void outstandingTogether();
    void webHostChoice_data();
    void webHostChoice();
    void bundleRequestState();

private:
    QString writeFile(const QByteArray &content);
    QTemporaryDir m_dir;
    int m_files = 0;
};

void TestConfig::init()
{
    K::resetSettings();
    KavantModelLocator::getInstance()->reset();
    PlainStore::setFolder(m_dir.filePath(QStringLiteral("stores")));
    Platform::instance().resetToHost();
}

QString TestConfig::writeFile(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("f%1.txt").arg(++m_files));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

void TestConfig::bundleNames_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("bundle");
    QTest::newRow("english") << 1 << "bundle_en_US";
    QTest::newRow("traditional") << 2 << "bundle_zh_TW";
    QTest::newRow("simplified") << 3 << "bundle_zh_CN";
    QTest::newRow("zero") << 0 << "bundle_zh_TW";
    QTest::newRow("four") << 4 << "bundle_zh_TW";
    QTest::newRow("negative") << -1 << "bundle_zh_TW";
}

void TestConfig::bundleNames()
{
    QFETCH(int, langId);
    QTEST(Lumora::bundleNameFor(langId), "bundle");
}

void TestConfig::bundleReplies_data()
{
    QTest::addColumn<QByteArray>("content"); // "MISSING": no such file
    QTest::addColumn<bool>("defaultLang");
    QTest::addColumn<bool>("callbackRuns");
    QTest::addColumn<QString>("btnOK"); // text of btnOK in the model afterwards
    QTest::addColumn<bool>("defaultFilled");

    QTest::newRow("plain") << QByteArray("{\"btnOK\":\"OK\"}") << true << true << "OK" << true;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"btnOK\":\"OK\"}") << true << true << "OK"
                                     << true;
    QTest::newRow("not the start-up language")
        << QByteArray("{\"btnOK\":\"OK\"}") << false << true << "OK" << false;
    // A blank file still completes; look-ups find nothing.
    QTest::newRow("blank") << QByteArray("  ") << true << true << "" << false;
    // Not JSON or unreadable: the model keeps the previous bundle and the callback never runs.
    QTest::newRow("not json") << QByteArray("{\"btnOK\":") << true << false << "before" << false;
    QTest::newRow("array") << QByteArray("[\"btnOK\"]") << true << false << "before" << false;
    QTest::newRow("missing") << QByteArray("MISSING") << true << false << "before" << false;
}

void TestConfig::bundleReplies()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, defaultLang);
    QFETCH(bool, callbackRuns);
    QFETCH(QString, btnOK);
    QFETCH(bool, defaultFilled);

    KavantModelLocator *model = KavantModelLocator::getInstance();
    model->bundle = QJsonObject{{QStringLiteral("btnOK"), QStringLiteral("before")}};
    Services services;
    KavantController controller(&services);
    services.bundleService->overridePath(QStringLiteral("bundles/bundle_test.txt"),
                                         content == "MISSING" ? m_dir.filePath(QStringLiteral("nothing"))
                                                              : writeFile(content));
    bool ran = false;
    QString seenInCallback;
    LoadBundleEvent event(QStringLiteral("bundle_test"), defaultLang);
    event.setCallBack(Callback([&] {
        ran = true;
        // The model field is filled before the callback runs.
        seenInCallback = model->text(QStringLiteral("btnOK"));
    }));
    QSignalSpy readFailed(&controller, &KavantController::readFailed);
    QSignalSpy parseFailed(&controller, &KavantController::parseFailed);
    controller.dispatch(event);
    QTRY_COMPARE(int(ran) + readFailed.size() + parseFailed.size(), 1);
    QCOMPARE(ran, callbackRuns);
    QCOMPARE(model->text(QStringLiteral("btnOK")), btnOK);
    if (ran)
        QCOMPARE(seenInCallback, btnOK);
    QCOMPARE(model->defaultBundle.isObject(), defaultFilled);
}

void TestConfig::outstandingTogether()
{
    // The bundle and the bootstrap are outstanding on the one request object at once.
    Services services;
    KavantController controller(&services);
    services.bundleService->overridePath(QStringLiteral("bundles/b.txt"), writeFile("{\"lblA\":\"a\"}"));
    services.bundleService->overridePath(QStringLiteral("config/c.txt"),
                                         writeFile("{\"CN_WEB_HOST\":\"h\"}"));
    int done = 0;
    LoadBundleEvent bundle(QStringLiteral("b"), true);
    bundle.setCallBack(Callback([&] { ++done; }));
    LoadConfigEvent config(QStringLiteral("c"));
    config.setCallBack(Callback([&] { ++done; }));
    controller.dispatch(bundle);
    controller.dispatch(config);
    QTRY_COMPARE(done, 2);
    KavantModelLocator *model = KavantModelLocator::getInstance();
    QCOMPARE(model->text(QStringLiteral("lblA")), QStringLiteral("a"));
    QCOMPARE(model->config.toObject().value(QStringLiteral("CN_WEB_HOST")).toString(), QStringLiteral("h"));
}

void TestConfig::webHostChoice_data()
{
    QTest::addColumn<QByteArray>("bootstrap");
    QTest::addColumn<QStringList>("invocation");
    QTest::addColumn<QString>("webHost");

    // Hosts that refuse at once: nothing leaves this machine.
    QTest::newRow("edition key wins")
        << QByteArray("{\"CN_WEB_HOST\":\"127.0.0.1:1\",\"WEB_HOST\":\"127.0.0.1:2\"}") << QStringList()
        << "127.0.0.1:1";
    QTest::newRow("only other key") << QByteArray("{\"WEB_HOST\":\"127.0.0.1:2\"}") << QStringList()
                                    << QString();
    QTest::newRow("host not text") << QByteArray("{\"CN_WEB_HOST\":12}") << QStringList() << QString();
    QTest::newRow("demo uses launch host") << QByteArray("{\"CN_WEB_HOST\":\"127.0.0.1:1\"}")
                                           << QStringList{"x?data=7&host=127.0.0.1:3"} << "127.0.0.1:3";
    QTest::newRow("demo without host")
        << QByteArray("{\"CN_WEB_HOST\":\"127.0.0.1:1\"}") << QStringList{"x?data=7"} << QString();
}

void TestConfig::webHostChoice()
{
    QFETCH(QByteArray, bootstrap);
    QFETCH(QStringList, invocation);
    QFETCH(QString, webHost);
    Lumora app;
    app.onPreInitInvoke(invocation);
    app.setBootstrapOverride(writeFile(bootstrap));
    QSignalSpy applied(&app, &Lumora::bootstrapApplied);
    app.loadBootstrap(K::BOOTSTRAP_FILE);
    QVERIFY(applied.wait());
    QCOMPARE(app.webHostName, webHost);
    QCOMPARE(app.airConfigService->sendCount(), 1);
    QCOMPARE(app.airConfigServiceURL,
             QStringLiteral("http://") + webHost + QStringLiteral("/kavant/config/kavant_init.txt"));
}

void TestConfig::bundleRequestState()
{
    Lumora app;
    app.loadResourceBundle(1, true);
    // Set in the same turn as the send, before any reply.
    QVERIFY(app.bundleLoaded);
    QCOMPARE(app.currentLangId, 1);
    QVERIFY(app.isLoadingDefaultLang);
    QCOMPARE(app.globalBundleName, QStringLiteral("bundle_en_US"));
    QSignalSpy labels(&app, &Lumora::labelsUpdated);
    QVERIFY(labels.wait());
    QVERIFY(!app.bundleLoaded);
    // The packed English bundle is in place, in both texts.
    QCOMPARE(app.model->text(QStringLiteral("btnClose")), QStringLiteral("Close"));
    QCOMPARE(app.model->defaultText(QStringLiteral("btnClose")), QStringLiteral("Close"));
    QCOMPARE(app.ui.lblSendTo->text(), QStringLiteral("Send to"));
}

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
