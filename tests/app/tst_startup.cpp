/*
 * Drives the Lumora window through start-up against a local service and a keyring session, and
 * judges each stage by signals, request counts and widget state. The two services start once,
 * while init() puts process-wide state (settings, model locator, platform, stored sign-in) back
 * before a row runs. A typical test writes a bootstrap file through makeApp(), attaches signal
 * spies, calls start() and then waits for a signal or for settled(). Answers of the service are
 * swapped before start() to bring about delays and failures. Because much of the state is static,
 * a test that changes more of it must see that init() or cleanup() undoes the change.
 */
#include "KeyringSession.h"
#include "LocalService.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/platform/Platform.h"
#include "core/store/LocalStores.h"
#include "core/store/PlainStore.h"
#include "ui/FirstFrame.h"
#include "ui/Lumora.h"
#include "ui/Spinner.h"
#include "ui/dialogs/AlertForm.h"
#include "ui/dialogs/CustomerDialog.h"
#include "ui/dialogs/MessagePanel.h"
#include "ui/dialogs/TapGlow.h"
#include "widgets/Picture.h"

#include <QApplication>
#include <QBackingStore>
#include <QGraphicsEffect>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using K = KavantConstants;

// Qt Test runs the private slots in the order they are declared and calls init() and cleanup()
// around each data row, not just around each test. A slot whose name ends in _data supplies the
// rows for the slot of the same name without the ending.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void normalLaunchPhases();
    void initRequestWaitsForBootstrap();
    void failures_data();
    void failures();
    void repeatedCompletionsChangeNothing();
    void launchInvocation_data();
    void launchInvocation();
    void laterInvocationRepeatsNothing();
    void standAloneDemonstration();
    void storedSignIn_data();
    void storedSignIn();
    void spinnerAndFaultHandler();
    void firstFrame_data();
    void firstFrame();
    void picturesDrawnAhead_data();
    void picturesDrawnAhead();
    void messageForwarders();
    void otherPagesOnFirstUse_data();
    void otherPagesOnFirstUse();
    void screenshots_data();
    void screenshots();

private:
    // A fresh application pointed at the local service through a bootstrap file.
    std::unique_ptr<Lumora> makeApp(const QByteArray &bootstrap, bool useOverride = true);
    QByteArray serviceBootstrap() const;
    void storeSignIn(const QString &value);
    // Start-up has settled: spinner off and the bundle applied.
    bool settled(Lumora &app) const;

    // Shared by all tests, so a reply put into it outlives the row that put it until cleanup()
    // takes it out.
    LocalService m_service;
    KeyringSession m_keyring;
    // Holds the stores folder and bootstrap.txt of the current row. Assigning a new one in init()
    // deletes the previous folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStartup::initTestCase()
{
    QString error;
    // A failure here makes Qt Test skip all the test functions, so none of them has to check that
    // the two services are running.
    QVERIFY2(m_keyring.start(&error), qPrintable(error));
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

// Lumora, KavantConstants, the model locator and Platform keep static state in this one process.
// Without these resets a row would start from what the row before it left behind, for example the
// stand-alone mode that launchInvocation() switches on.
void TestStartup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    PlainStore::setFolder(m_dir->filePath(QStringLiteral("stores")));
    // The stores are reached through a static accessor and do not belong to one window. Saving an
    // empty value here keeps a name and password stored by an earlier row from starting a sign-in
    // in this one. It follows setFolder(), so it works with the new folder.
    storeSignIn(QString());
    KavantConstants::resetSettings();
    KavantModelLocator::getInstance()->reset();
    // Both values are set by start(). Giving them other values first lets normalLaunchPhases() see
    // that start-up really changed them.
    Lumora::dpiRate = 1;
    Lumora::isPhone = false;
    Platform &p = Platform::instance();
    p.resetToHost();
    // The height of 1280 is what normalLaunchPhases() expects the scale to be derived from, so
    // changing this screen changes the expected dpiRate there.
    p.setScreen(QSize(720, 1280), 320);
    // The member web host is the local service: nothing leaves loopback.
    EditionSettings::Hosts::MESTREL_API_HOST = m_service.host();
}

void TestStartup::cleanup()
{
    // Runs after a failed row too. Rows marked "BUILTIN" depend on it, since they expect the
    // service's own file at this path and not the reply of an earlier row.
    m_service.removeReply(QStringLiteral("/kavant/config/kavant_init.txt"));
}

void TestStartup::cleanupTestCase()
{
    m_service.stop();
    m_keyring.stop();
}

// Only CN_WEB_HOST names the real service. WEB_HOST holds a host that cannot resolve, so start-up
// taking the wrong key for this edition would fail the webHostName check and the requests.
QByteArray TestStartup::serviceBootstrap() const
{
    return QByteArrayLiteral("{\"CN_WEB_HOST\": \"") + m_service.host().toUtf8() +
           QByteArrayLiteral("\", \"WEB_HOST\": \"wrong.invalid\", \"TEST_MODE\": \"0\"}");
}

// Returns a window that is sized but neither shown nor started, so the caller can attach spies and
// change widgets before anything happens.
std::unique_ptr<Lumora> TestStartup::makeApp(const QByteArray &bootstrap, bool useOverride)
{
    auto app = std::make_unique<Lumora>();
    const QString file = m_dir->filePath(QStringLiteral("bootstrap.txt"));
    if (useOverride) {
        // The QFile closes at the end of this block, which flushes the text to disk before the
        // window is told the path.
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(bootstrap);
    }
    // The path is set even when no file was written. That is how the "bootstrap unreadable" row
    // gets its failure: the folder is new for the row, so nothing exists at that path.
    app->setBootstrapOverride(file);
    app->resize(720, 1280);
    return app;
}

// Saves a sign-in and waits until it is stored. The text is split at the first bar: "a|b|c" gives
// the name "a" and the password "b|c". An empty value is passed on with the fourth argument true,
// which is how init() clears the sign-in.
void TestStartup::storeSignIn(const QString &value)
{
    LocalStores &stores = *Lumora::sharedStores();
    std::optional<bool> done;
    stores.saveUserFile(true, value.section(QLatin1Char('|'), 0, 0), value.section(QLatin1Char('|'), 1),
                        value.isEmpty(), [&](bool ok, const QString &) { done = ok; });
    // The value stored is exactly the given text, "|" pieces and all.
    if (!value.isEmpty() && value.count(QLatin1Char('|')) != 1) {
        // The first save has to finish before the raw write starts, or it could land later and
        // replace the raw text. Only its end is awaited here, not its success; then done is
        // emptied so that the last wait sees the result of the second write.
        QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), 15000);
        done.reset();
        stores.secureStore()->write(LocalStores::userStoreName(true), LocalStores::UserKey, value,
                                    [&](bool ok, const QString &) { done = ok; });
    }
    // Waits for whichever write came last, and this one must also report success. With exactly one
    // bar, or with an empty value, that is the saveUserFile() call.
    QTRY_VERIFY_WITH_TIMEOUT(done.has_value() && *done, 15000);
}

// All three conditions are needed, as the model can hold the bundle while the bundle step still
// has work left. A widget in a window that was never shown counts as not visible, so in tests that
// skip show() the spinner condition holds from the start and only the bundle conditions do the
// waiting.
bool TestStartup::settled(Lumora &app) const
{
    return !app.ui.pnlSpinner->isVisible() && app.model->hasBundle() && !app.bundleLoaded;
}

void TestStartup::normalLaunchPhases()
{
    auto app = makeApp(serviceBootstrap());
    // The spies are attached before start(), so no signal can be missed, and their counts also
    // show that a phase ran once.
    QSignalSpy initialised(app.get(), &Lumora::initialised);
    QSignalSpy bootstrapped(app.get(), &Lumora::bootstrapApplied);
    QSignalSpy configured(app.get(), &Lumora::configured);
    app->show();
    app->start();

    // Pre-initialised: phone rules and scale fixed; nothing requested yet.
    QVERIFY(Lumora::isPhone);
    // The screen height from init() over 1200: 1280 / 1200 is about 1.067.
    QCOMPARE(Lumora::dpiRate, 1280 / 1200.0);
    // start() returns before the interface is complete; the rest needs the event loop, which first
    // runs in the wait below.
    QCOMPARE(initialised.size(), 0);
    QCOMPARE(app->airConfigService->sendCount(), 0);

    // Interface complete: edition, device, home page under the spinner, requests outstanding.
    QVERIFY(initialised.wait());
    QVERIFY(app->uiInitLoaded);
    QVERIFY(app->isMestrelDisplayMode);
    QCOMPARE(app->siteName, QStringLiteral("mestrel"));
    QCOMPARE(app->compName, QStringLiteral("Mestrel"));
    QVERIFY(app->isSimulator);
    QVERIFY(!app->isIOS);
    QCOMPARE(app->currentOS, K::OS_ANDROID);
    QCOMPARE(app->defaultLangId, 3);
    QCOMPARE(app->globalBundleName, QStringLiteral("bundle_zh_CN"));
    QCOMPARE(K::LUMORA_API_HOST, m_service.host());
    QCOMPARE(K::LUMORA_BOOKING_API_HOST, m_service.host() + QStringLiteral("/ReservationAPI"));
    QCOMPARE(K::PHONE_FONT_SIZE, 17);
    QCOMPARE(app->ui.imgLogoMain->pictureName(), QStringLiteral("iconLogoMestrel"));
    QCOMPARE(app->ui.imgMemberArea->pictureName(), QStringLiteral("iconMestrelGirl"));
    QCOMPARE(app->ui.lblVersionLogin->text(), QStringLiteral("Mestrel On The Go for Phone 1.0.0"));
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
    QVERIFY(app->ui.hboxMainMenu->isVisible());
    QVERIFY(app->ui.pnlSpinner->isVisible());
    QCOMPARE(app->getCurrentSkinState(), Lumora::VIEW_MODE_LOADING);

    // Bootstrap applied, then configured: keys in force, spinner off.
    QVERIFY(configured.wait(10000));
    // When configured arrives, the bootstrap signal must already have come exactly once, which
    // fixes the order of the two phases.
    QCOMPARE(bootstrapped.size(), 1);
    QCOMPARE(app->webHostName, m_service.host());
    // The address of the init file is built from the host that the bootstrap gave, so this also
    // shows that the bootstrap was applied before the request was sent.
    QCOMPARE(app->airConfigServiceURL,
             QStringLiteral("http://") + m_service.host() + QStringLiteral("/kavant/config/kavant_init.txt"));
    QCOMPARE(app->FMSHost, m_service.mediaHost());
    QCOMPARE(app->FMSProtocolList, (QStringList{"rtmfp", "rtmp", "rtmpt"}));
    QCOMPARE(K::WEB_SERVER_URL, QStringLiteral("http://") + m_service.host());
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    QCOMPARE(app->getCurrentSkinState(), Lumora::VIEW_MODE_NORMAL);
    // The init object replaced the bootstrap object whole.
    QVERIFY(!app->model->config.toObject().contains(QStringLiteral("CN_WEB_HOST")));

    // The bundle fills both texts, as separate objects, and the labels.
    QTRY_VERIFY(settled(*app));
    QVERIFY(app->model->hasBundle());
    QCOMPARE(app->model->bundle, app->model->defaultBundle);
    QCOMPARE(app->custSuptPhoneNum, app->model->text(QStringLiteral("MestrelPhone")));
    QVERIFY(!app->custSuptPhoneNum.isEmpty());
    QCOMPARE(app->ui.btnUndo->toolTip(), app->model->text(QStringLiteral("lblUndo")));
    QVERIFY(!app->ui.pnlAlertMsg->isVisible());
}

// Checks the two orderings inside start-up: the init request leaves only after the bootstrap is
// applied, while the bundle waits for neither of the init keys nor the spinner.
void TestStartup::initRequestWaitsForBootstrap()
{
    // A slow init reply: the bundle finishes first and the spinner waits for the init keys.
    m_service.putReply(QStringLiteral("/kavant/config/kavant_init.txt"),
                       QByteArrayLiteral("{\"FMS_CLUSTER_HOST\":\"media-a,media-b\"}"), 200, 1500);
    auto app = makeApp(serviceBootstrap());
    QSignalSpy bootstrapped(app.get(), &Lumora::bootstrapApplied);
    QSignalSpy labels(app.get(), &Lumora::labelsUpdated);
    QSignalSpy configured(app.get(), &Lumora::configured);
    // Starts at -1 so that a handler that never ran cannot be taken for a count of 0.
    int initSentAtBootstrap = -1;
    // The count is read inside the signal because the request has already left by the time wait()
    // returns: 0 during the signal, 1 just after it.
    connect(app.get(), &Lumora::bootstrapApplied, this,
            [&] { initSentAtBootstrap = app->airConfigService->sendCount(); });
    app->show();
    app->start();
    QVERIFY(bootstrapped.wait());
    QCOMPARE(initSentAtBootstrap, 0);
    QCOMPARE(app->airConfigService->sendCount(), 1);
    // This works only while the bundle loads faster than the 1500 ms delay of the init reply. A
    // shorter delay could let configured arrive first and break the next check.
    QTRY_COMPARE(labels.size(), 1);
    QCOMPARE(configured.size(), 0);
    QVERIFY(app->ui.pnlSpinner->isVisible());
    QVERIFY(configured.wait(10000));
    // The host text is split at the comma, so "media-a,media-b" becomes two entries in the same
    // order.
    QCOMPARE(app->clusterServerList, (QStringList{"media-a", "media-b"}));
    QVERIFY(!app->ui.pnlSpinner->isVisible());
}

// The rows fall into three groups. A bad bootstrap shows a message and sends no init request; a
// request that fails in transport or by status shows no message; a reply with status 200 that is
// not a JSON object shows the init message.
void TestStartup::failures_data()
{
    QTest::addColumn<bool>("bootstrapReadable");
    QTest::addColumn<QByteArray>("bootstrap"); // "SERVICE" points at the local service
    QTest::addColumn<QByteArray>("initBody");  // "BUILTIN" keeps the service's own file
    QTest::addColumn<int>("initStatus");
    QTest::addColumn<QString>("messageKey"); // empty: no message
    QTest::addColumn<bool>("initSent");
    QTest::addColumn<bool>("keysApplied");

    QTest::newRow("bootstrap unreadable")
        << false << QByteArray() << QByteArray("BUILTIN") << 200 << "lblBootstrapFail" << false << false;
    QTest::newRow("bootstrap not json") << true << QByteArray("{\"CN_WEB_HOST\": ") << QByteArray("BUILTIN")
                                        << 200 << "lblBootstrapFail" << false << false;
    // This is valid JSON but not an object, so a parser that checked only the syntax would let it
    // through.
    QTest::newRow("bootstrap json array") << true << QByteArray("[\"CN_WEB_HOST\"]") << QByteArray("BUILTIN")
                                          << 200 << "lblBootstrapFail" << false << false;
    // No web host: the init request cannot succeed and ends in the shared fault handler.
    QTest::newRow("bootstrap blank") << true << QByteArray("   ") << QByteArray("BUILTIN") << 200 << ""
                                     << true << false;
    // WEB_HOST is present but is not the key this edition reads, so the outcome is the same as for
    // a blank file.
    QTest::newRow("bootstrap without edition key")
        << true << QByteArray("{\"WEB_HOST\": \"x\"}") << QByteArray("BUILTIN") << 200 << "" << true << false;
    QTest::newRow("init not found") << true << QByteArray("SERVICE") << QByteArray("") << 404 << "" << true
                                    << false;
    // The body is not JSON either, yet no message is expected: the status decides first and the
    // body is not judged.
    QTest::newRow("init server error")
        << true << QByteArray("SERVICE") << QByteArray("x") << 500 << "" << true << false;
    QTest::newRow("init not json") << true << QByteArray("SERVICE") << QByteArray("<html>") << 200
                                   << "lblInitConfigFail" << true << false;
    QTest::newRow("init truncated") << true << QByteArray("SERVICE")
                                    << QByteArray("{\"FMS_CLUSTER_HOST\": \"a") << 200 << "lblInitConfigFail"
                                    << true << false;
    // A bare number parses as JSON, so this row covers the check for an object, apart from the two
    // rows above it that fail in parsing.
    QTest::newRow("init json number")
        << true << QByteArray("SERVICE") << QByteArray("42") << 200 << "lblInitConfigFail" << true << false;
    // A blank init file is applied and finds no key.
    QTest::newRow("init blank") << true << QByteArray("SERVICE") << QByteArray(" ") << 200 << "" << true
                                << true;
}

// settled() is awaited in all rows, so the bundle must load and the spinner must go off even when
// the bootstrap cannot be read. The later checks then compare what the row expects about the
// request, the message and the keys.
void TestStartup::failures()
{
    QFETCH(bool, bootstrapReadable);
    QFETCH(QByteArray, bootstrap);
    QFETCH(QByteArray, initBody);
    QFETCH(int, initStatus);
    QFETCH(QString, messageKey);
    QFETCH(bool, initSent);
    QFETCH(bool, keysApplied);

    if (initBody != "BUILTIN")
        m_service.putReply(QStringLiteral("/kavant/config/kavant_init.txt"), initBody, initStatus);
    auto app = makeApp(bootstrap == "SERVICE" ? serviceBootstrap() : bootstrap, bootstrapReadable);
    // Disabled by hand to serve as a marker: the shared fault handler enables this button again,
    // which is the visible trace of a failed request that shows no message.
    app->ui.btnLogin->setEnabled(false);
    QSignalSpy configured(app.get(), &Lumora::configured);
    app->show();
    app->start();

    // Whatever failed, the spinner goes off and the home page stays usable.
    QTRY_VERIFY_WITH_TIMEOUT(settled(*app), 10000);
    // Only rows with neither a message nor applied keys really wait here, for the fault handler to
    // enable the button. For the other rows the condition is true at once.
    if (initSent)
        QTRY_VERIFY_WITH_TIMEOUT(app->ui.btnLogin->isEnabled() || keysApplied || !messageKey.isEmpty(),
                                 10000);
    QCOMPARE(app->airConfigService->sendCount() > 0, initSent);
    // configured stands for keys in force and not for the end of start-up, so it must stay silent
    // in the failing rows.
    QCOMPARE(configured.size(), keysApplied ? 1 : 0);
    QVERIFY(app->ui.hboxMainMenu->isVisible());
    QCOMPARE(app->getCurrentSkinState(), Lumora::VIEW_MODE_NORMAL);
    if (messageKey.isEmpty()) {
        QVERIFY(!app->ui.pnlAlertMsg->isVisible());
    } else {
        QVERIFY(app->ui.pnlAlertMsg->isVisible());
        // Compared with the bundle text and then checked for being non-empty, since a missing key
        // could otherwise make two empty texts match.
        QCOMPARE(app->alertMsgForm->message(), app->model->text(messageKey));
        QVERIFY(!app->alertMsgForm->message().isEmpty());
    }
    if (keysApplied) {
        // A blank init file still counts as applied, so the protocol list falls back to its single
        // default entry. In the failing rows below, the same list stays empty.
        QCOMPARE(app->FMSProtocolList, QStringList{K::FMS_DEFAULT_PROTOCOL});
    } else {
        // The catalogue defaults stay in force and the media-server host list stays empty.
        QVERIFY(app->FMSProtocolList.isEmpty());
        QVERIFY(app->clusterServerList.isEmpty());
        QCOMPARE(K::WEB_SERVER_URL, QString());
        QCOMPARE(K::MOBILE_WIFI_CHECK, 30000.0);
    }
}

// Calls the completion steps a second time by hand, after start-up has finished, and expects them
// to have no effect. A late or doubled completion must not send requests again or overwrite
// settings that are in use.
void TestStartup::repeatedCompletionsChangeNothing()
{
    auto app = makeApp(serviceBootstrap());
    QSignalSpy configured(app.get(), &Lumora::configured);
    app->start();
    QVERIFY(configured.wait(10000));
    QTRY_VERIFY(settled(*app));
    const QString host = app->FMSHost;
    const int sent = app->airConfigService->sendCount();

    app->afterLoadBootstrap();
    // The host differs from the one already applied, so taking this text a second time would show
    // in FMSHost.
    app->setAirConfigData(QStringLiteral("{\"FMS_CLUSTER_HOST\":\"other\"}"));
    app->afterLoadInitSetup();
    // The tooltip is changed before updateAllLabels(), so a second labelling pass would put the
    // bundle text back and fail the last check.
    app->ui.btnUndo->setToolTip(QStringLiteral("kept"));
    app->updateAllLabels();

    // Lets the event loop run, so that a request or signal queued by the calls above would be
    // counted.
    QTest::qWait(50);
    QCOMPARE(app->airConfigService->sendCount(), sent);
    QCOMPARE(app->FMSHost, host);
    QCOMPARE(app->clusterServerList.size(), 1);
    QCOMPARE(configured.size(), 1);
    QCOMPARE(app->ui.btnUndo->toolTip(), QStringLiteral("kept"));
}

// Stand-alone mode depends on a non-empty data value alone. "data=7" turns it on, while "data="
// and "host=h" without data leave it off.
void TestStartup::launchInvocation_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("dataIndex");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("standAlone");

    QTest::newRow("no arguments") << QStringList() << QString() << QString() << false;
    QTest::newRow("data and host") << QStringList{"lumora://start?data=7&host=h"} << "7"
                                   << "h" << true;
    QTest::newRow("only host") << QStringList{"lumora://start?host=h"} << QString() << "h" << false;
    QTest::newRow("empty data") << QStringList{"lumora://start?data="} << "" << QString() << false;
    QTest::newRow("no query") << QStringList{"lumora://start"} << QString() << QString() << false;
    // The value is taken as it stands between "data=" and the next separator: "a%20b" keeps its
    // escape and is not turned into a space.
    QTest::newRow("not decoded") << QStringList{"x?data=a%20b"} << "a%20b" << QString() << true;
    // A colon with a port belongs to the host and is kept, unlike the slash and the user part in
    // the next two rows. There the host is dropped but data still counts, so the mode stays on.
    QTest::newRow("host with port") << QStringList{"x?data=7&host=127.0.0.1:8080"} << "7"
                                    << "127.0.0.1:8080" << true;
    QTest::newRow("host with a path is dropped")
        << QStringList{"x?data=7&host=h/evil?q"} << "7" << QString() << true;
    QTest::newRow("host with a user is dropped")
        << QStringList{"x?data=7&host=u@h"} << "7" << QString() << true;
    // The second argument carries data=9, and the expected mode is off because that argument is
    // not read.
    QTest::newRow("first argument only") << QStringList{"x?host=h", "y?data=9"} << QString() << "h" << false;
}

void TestStartup::launchInvocation()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, dataIndex);
    QFETCH(QString, host);
    QFETCH(bool, standAlone);
    // No start() and no event loop are needed: the invocation is parsed within the call and its
    // results can be read straight after it.
    Lumora app;
    app.onPreInitInvoke(arguments);
    QCOMPARE(app.standAloneDemoJsonIndex, dataIndex);
    QCOMPARE(K::BOOTSTRAP_STANDALONE_DEMO_CONFIG_LOCALE, host);
    QCOMPARE(K::MOBILE_STAND_ALONE_MODE, standAlone);
}

// An invocation that arrives while the program runs updates the stored launch values but must not
// run start-up again or move the window to another host.
void TestStartup::laterInvocationRepeatsNothing()
{
    auto app = makeApp(serviceBootstrap());
    QSignalSpy initialised(app.get(), &Lumora::initialised);
    QSignalSpy configured(app.get(), &Lumora::configured);
    app->start();
    QVERIFY(configured.wait(10000));
    app->onPreInitInvoke({QStringLiteral("lumora://x?data=3&host=later")});
    QCOMPARE(app->standAloneDemoJsonIndex, QStringLiteral("3"));
    QCOMPARE(K::BOOTSTRAP_STANDALONE_DEMO_CONFIG_LOCALE, QStringLiteral("later"));
    QVERIFY(K::MOBILE_STAND_ALONE_MODE);
    QTest::qWait(50);
    QCOMPARE(initialised.size(), 1);
    QCOMPARE(app->airConfigService->sendCount(), 1);
    QCOMPARE(app->webHostName, m_service.host());
}

void TestStartup::standAloneDemonstration()
{
    // Set before the window is made and started, so the launch values are in place whenever
    // start-up reads them.
    Platform::instance().setLaunchArguments(
        {QStringLiteral("lumora://start?data=7&host=") + m_service.host()});
    // The bootstrap names a host that cannot resolve. Since webHostName must equal the service
    // host below, the host from the launch address has to win.
    auto app = makeApp(QByteArrayLiteral("{\"CN_WEB_HOST\": \"ignored.invalid\"}"));
    QSignalSpy initialised(app.get(), &Lumora::initialised);
    QSignalSpy configured(app.get(), &Lumora::configured);
    app->show();
    app->start();
    QVERIFY(initialised.wait());
    // The home page is not shown by start-up in this mode.
    QVERIFY(!app->ui.hboxMainMenu->isVisible());
    QVERIFY(configured.wait(10000));
    QCOMPARE(app->webHostName, m_service.host());
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_KAVANT);
    QVERIFY(app->ui.vboxKavant->isVisible());
    QVERIFY(!app->testMode);
    // An ordinary start leaves 30000 here when no init keys apply, as failures() checks;
    // stand-alone mode sets it to zero.
    QCOMPARE(K::MOBILE_WIFI_CHECK, 0.0);
    // The guarded send sends nothing here.
    app->logEventServiceURL = m_service.url(QStringLiteral("/kavantweb/log.do")).toString();
    // The address was set just before, so the refusal comes from the mode and not from a missing
    // address. The return value and the count both show that nothing went out.
    QVERIFY(!app->sendHttpRequest(app->logEventService));
    QCOMPARE(app->logEventService->sendCount(), 0);
}

void TestStartup::storedSignIn_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<QString>("signInName"); // empty: no sign-in starts

    QTest::newRow("none") << QString() << false << QString();
    // A value that is no name|password pair starts nothing and leaves no automatic mark.
    QTest::newRow("bar inside the password") << "member@example.com|pa&ss=w|rd" << false << QString();
    QTest::newRow("two pieces") << "member@example.com|p&ss w=rd" << true << "member@example.com";
    // Two bars make storeSignIn() write this text raw. It must then be rejected as a whole and not
    // be read as the name "a" with the password "b|c".
    QTest::newRow("three pieces") << "a|b|c" << false << QString();
}

void TestStartup::storedSignIn()
{
    QFETCH(QString, stored);
    QFETCH(bool, autoLogin);
    QFETCH(QString, signInName);
    // Replaces the empty sign-in that init() stored, and returns only once the store has confirmed
    // it, so start-up cannot read the older value.
    storeSignIn(stored);
    auto app = makeApp(serviceBootstrap());
    QSignalSpy signIn(&app->member().signInRequest(), &SignInRequest::signInStarted);
    QSignalSpy initialised(app.get(), &Lumora::initialised);
    app->start();
    // Creation complete does not wait for the secure store.
    QVERIFY(initialised.wait());
    QTRY_VERIFY_WITH_TIMEOUT(settled(*app), 10000);
    if (signInName.isEmpty()) {
        // Nothing signals that a sign-in was decided against, so the test allows 200 ms in which a
        // wrong one would show up.
        QTest::qWait(200);
        QCOMPARE(signIn.size(), 0);
        QCOMPARE(app->member().autoLoginFlag, autoLogin);
        QCOMPARE(app->authLoginService->sendCount(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(signIn.size(), 1, 15000);
        QCOMPARE(signIn.at(0).at(0).toString(), signInName);
        // The password must come back unchanged with its "&", space and "=": for the second row
        // that is "p&ss w=rd".
        QCOMPARE(app->member().memberPassword, stored.section(QLatin1Char('|'), 1));
        QCOMPARE(app->authLoginService->sendCount(), 1);
        // The service has no sign-in yet: the request fails and the wait ends.
        QTRY_VERIFY_WITH_TIMEOUT(!app->member().autoLoginFlag, 10000);
        QVERIFY(!app->ui.pnlSpinner->isVisible());
    }
}

void TestStartup::firstFrame_data()
{
    QTest::addColumn<int>("initDelayMs");
    // Handed to FirstFrame as the longest wait before the window is shown, settled or not.
    QTest::addColumn<int>("latestMs");
    QTest::addColumn<bool>("settledAtFirstFrame");
    // Laid out, and its pictures drawn (the top bar's logo too), while the configuration answer
    // is awaited (as the program does): the frame is the one drawn without that.
    QTest::addColumn<bool>("laidOutAhead");
    // The configuration comes quickly: the window's first frame is the settled page.
    QTest::newRow("settled first") << 0 << 5000 << true << false;
    QTest::newRow("settled first, laid out ahead") << 0 << 5000 << true << true;
    // It comes late: the window shows the loading page at the latest, the settled one later.
    QTest::newRow("loading at the latest") << 1500 << 300 << false << false;
    // The reply takes 1500 ms and the limit is 300 ms, so the limit runs out first and the first
    // frame still has the spinner. The settled frame follows after the reply.
    QTest::newRow("loading at the latest, laid out ahead") << 1500 << 300 << false << true;
}

// Hands the showing of the window to FirstFrame and records what is on screen at two moments: the
// first painted frame and the settled one. The records are taken inside the signals, because the
// state may have moved on by the time a wait returns.
void TestStartup::firstFrame()
{
    QFETCH(int, initDelayMs);
    QFETCH(int, latestMs);
    QFETCH(bool, settledAtFirstFrame);
    QFETCH(bool, laidOutAhead);
    if (initDelayMs > 0)
        m_service.putReply(QStringLiteral("/kavant/config/kavant_init.txt"), QByteArrayLiteral("{}"), 200,
                           initDelayMs);
    storeSignIn(QStringLiteral("stored.member|secret"));
    auto app = makeApp(serviceBootstrap());
    QSignalSpy signIn(&app->member().signInRequest(), &SignInRequest::signInStarted);
    // The window is shown only through this callback. The test never calls show() itself and
    // checks after start() that the window is still hidden.
    FirstFrame frame(
        *app, [&app] { app->show(); }, latestMs);
    // Must come before start(), which would otherwise be free to read the stored sign-in early.
    // startStoredSignIn() in the first-frame handler lets it go again.
    app->holdStoredSignIn();
    // What the window holds when a frame of it has been painted.
    struct Frame
    {
        bool spinner = false;
        QStringList wrongTexts; // labels whose text is not their bundle text
        int signIns = 0;
        bool painted = false;
        QImage pixels;
    };
    // Takes a snapshot at the moment of the call: spinner, visible labels that differ from their
    // bundle text, sign-ins so far and the pixels.
    const auto look = [&] {
        Frame f;
        f.spinner = app->ui.pnlSpinner->isVisible();
        for (QLabel *l : app->findChildren<QLabel *>()) {
            const QString key = l->property("bundleKey").toString();
            if (l->isVisible() && !key.isEmpty() && l->text() != app->model->text(key))
                f.wrongTexts << key;
        }
        f.signIns = int(signIn.size());
        // The window's own pixels: the paint reached its backing store.
        QBackingStore *store = app->backingStore();
        QPaintDevice *device = store ? store->paintDevice() : nullptr;
        // Only an image-backed store can be read this way. With another kind, painted stays false
        // and pixels stays null, and the checks below fail instead of passing on nothing.
        if (device && device->devType() == QInternal::Image) {
            const QImage &image = *static_cast<QImage *>(device);
            f.painted = !image.isNull() && image.pixel(image.width() / 2, image.height() / 2) != 0;
            // A separate copy is needed because the repaint below draws into the same store, and
            // the earlier snapshot must keep its own pixels.
            f.pixels = image.copy();
        }
        return f;
    };
    // Empty until the matching signal has come, so having a value is what the waits below look
    // for.
    std::optional<Frame> first, settledFrame;
    connect(&frame, &FirstFrame::firstFramePainted, this, [&] {
        first = look();
        // Called after look(), so the snapshot still counts no sign-in; one started earlier than
        // this would show as 1.
        app->startStoredSignIn();
    });
    // The settled frame, and the same window drawn again from scratch at once: every picture
    // read and drawn anew, at its paint.
    QImage redrawn;
    connect(&frame, &FirstFrame::settledFramePainted, this, [&] {
        settledFrame = look();
        for (Picture *p : app->findChildren<Picture *>()) {
            const QString name = p->pictureName();
            p->setPicture(QString());
            p->setPicture(name);
        }
        // repaint() draws before it returns, so the next line reads the new pixels. update() would
        // only queue the paint and leave the old ones to be read.
        app->repaint();
        redrawn = look().pixels;
    });
    if (laidOutAhead) {
        connect(app.get(), &Lumora::bootstrapApplied, &frame, [&] {
            // Put off to the next turn of the event loop. The init request is sent only after
            // bootstrapApplied has been emitted, so laying out the page inside the handler would
            // hold the request back.
            QTimer::singleShot(0, &frame, [&] {
                frame.prepare(app->ui.hboxMainMenu);
                frame.prerenderFixed(app->ui.hboxMenuBar);
            });
        });
    }
    // Start-up ends when both the view mode and the labels are done, and either may be last. The
    // same check therefore hangs on both signals and settles the frame once the two are complete.
    const auto check = [&] {
        if (app->isStartupSettled())
            frame.settle();
    };
    connect(app.get(), &Lumora::viewModeChanged, this, check);
    connect(app.get(), &Lumora::labelsUpdated, this, check);
    app->start();
    QVERIFY(!app->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(first.has_value(), 10000);
    QVERIFY(first->painted);
    // The stored sign-in's secure-store read waits for the first frame.
    QCOMPARE(first->signIns, 0);
    QCOMPARE(first->spinner, !settledAtFirstFrame);
    // A loading frame may come before the bundle, so its texts are not judged. The settled frame
    // further down is checked in all rows.
    if (settledAtFirstFrame)
        QCOMPARE(first->wrongTexts, QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(settledFrame.has_value(), 10000);
    QVERIFY(settledFrame->painted);
    QVERIFY(!settledFrame->pixels.isNull());
    // Exact equality of all pixels: pictures drawn ahead of time must look the same as those drawn
    // at the paint.
    QVERIFY(settledFrame->pixels == redrawn);
    QVERIFY(!settledFrame->spinner);
    QCOMPARE(settledFrame->wrongTexts, QStringList());
    QVERIFY(app->isStartupSettled());
    // Shows that the held sign-in was delayed and not lost: it starts once, after the first frame.
    QTRY_COMPARE_WITH_TIMEOUT(signIn.size(), 1, 15000);
    QCOMPARE(signIn.at(0).at(0).toString(), QStringLiteral("stored.member"));
}

void TestStartup::picturesDrawnAhead_data()
{
    // How much taller the page's top part is made once the page has been laid out ahead, before
    // the window is shown: its pictures then have other places than the ones they were drawn at.
    QTest::addColumn<int>("grownBy");
    QTest::newRow("places kept") << 0;
    // The top part grows from 80 to 240, which pushes the pictures below it down and leaves them
    // less height.
    QTest::newRow("places moved before the paint") << 160;
}

// A page laid out ahead has each picture drawn on the helper as soon as its place is known, one
// in a tile before the rest of the page is laid out: the frame still shows every picture as drawn
// at its paint, where it is then.
void TestStartup::picturesDrawnAhead()
{
    QFETCH(int, grownBy);
    QWidget window;
    window.resize(360, 640);
    auto *outer = new QVBoxLayout(&window);
    // Without margins the page fills the whole 360 by 640 window.
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget(&window);
    outer->addWidget(page);
    auto *column = new QVBoxLayout(page);
    auto *top = new QWidget(page);
    top->setFixedHeight(80);
    column->addWidget(top);
    auto *banner = new Picture(page);
    banner->setPicture(QStringLiteral("homeBanner"));
    // The banner and the tile both have stretch 1, so they share the height left under the fixed
    // top part, and both change when that part grows.
    column->addWidget(banner, 1);
    auto *tile = new QWidget(page);
    auto *inTile = new QVBoxLayout(tile);
    auto *topic = new Picture(tile);
    topic->setPicture(QStringLiteral("topicBook"));
    // A scale other than 1 brings in a picture that is drawn at a reduced size, next to the
    // banner, which has none set.
    topic->setScale(0.6);
    inTile->addWidget(topic);
    column->addWidget(tile, 1);

    // FirstFrame works on a plain widget here, so this test needs no Lumora window, service or
    // bootstrap.
    FirstFrame frame(
        window, [&window] { window.show(); }, 5000);
    QSignalSpy painted(&frame, &FirstFrame::settledFramePainted);
    frame.prepare(page);
    // Done after prepare() and before settle(): the pictures have been handed over for their old
    // places, and the window is painted with the new ones.
    if (grownBy > 0)
        top->setFixedHeight(80 + grownBy);
    frame.settle();
    QVERIFY(painted.wait());
    const auto pixels = [&window] {
        QBackingStore *store = window.backingStore();
        QPaintDevice *device = store ? store->paintDevice() : nullptr;
        return device && device->devType() == QInternal::Image ? static_cast<QImage *>(device)->copy()
                                                               : QImage();
    };
    const QImage shown = pixels();
    // Two null images compare equal, so without this check the comparison at the end could pass
    // with nothing painted.
    QVERIFY(!shown.isNull());
    for (Picture *p : {banner, topic}) {
        const QString name = p->pictureName();
        p->setPicture(QString());
        p->setPicture(name);
    }
    window.repaint();
    QVERIFY(shown == pixels());
}

void TestStartup::spinnerAndFaultHandler()
{
    Lumora app;
    app.resize(720, 1280);
    app.show();
    app.showSpinner();
    // Shown twice and removed once below: the spinner keeps no count, so a single removal hides
    // it.
    app.showSpinner();
    QVERIFY(app.ui.pnlSpinner->isVisible());
    QVERIFY(app.ui.biSpinner->isTurning());
    app.removeSpinner();
    QVERIFY(!app.ui.pnlSpinner->isVisible());
    QVERIFY(!app.ui.biSpinner->isVisible());
    QCOMPARE(app.getCurrentSkinState(), Lumora::VIEW_MODE_NORMAL);

    app.showSpinner();
    app.ui.btnLogin->setEnabled(false);
    auto *dim = new QGraphicsOpacityEffect(app.ui.btnLogin);
    dim->setOpacity(K::DISABLED_ALPHA);
    // The button takes ownership of the effect and deletes it when it is removed, so dim must not
    // be used after the fault handler has run.
    app.ui.btnLogin->setGraphicsEffect(dim);
    app.ui.btnSubmitContactInfo->setEnabled(false);
    app.ui.btnGoRefresh->setEnabled(false);
    app.handleHttpServiceFault(HttpFault{404, 0, QStringLiteral("the server answered with status 404")});
    QVERIFY(!app.ui.pnlSpinner->isVisible());
    QVERIFY(app.ui.btnLogin->isEnabled());
    QVERIFY(!app.ui.btnLogin->graphicsEffect());
    QVERIFY(app.ui.btnSubmitContactInfo->isEnabled());
    QVERIFY(app.ui.btnGoRefresh->isEnabled());
    // The shared handler clears the waiting state without a message, which is why failures()
    // expects none for its 404 and 500 rows.
    QVERIFY(!app.ui.pnlAlertMsg->isVisible());
}

void TestStartup::messageForwarders()
{
    Lumora app;
    app.resize(720, 1280);
    app.show();
    // start() is not called in this test, so the bundle has to be loaded by hand.
    app.loadResourceBundle(1, true);
    QTRY_VERIFY(app.model->hasBundle());

    // error: the spinner goes, only the text shows, whatever follows it.
    app.showSpinner();
    app.error(QStringLiteral("Class login failed"), QStringLiteral("101"), QStringLiteral("LoginFail"));
    QVERIFY(!app.ui.pnlSpinner->isVisible());
    QVERIFY(app.ui.pnlAlertMsg->isVisible());
    QCOMPARE(app.alertMsgForm->message(), QStringLiteral("Class login failed"));
    app.closeAlertForm();
    QVERIFY(!app.ui.pnlAlertMsg->isVisible());

    // error with the empty text still hides the spinner and shows nothing.
    app.showSpinner();
    app.error(QString(QLatin1String("")));
    QVERIFY(!app.ui.pnlSpinner->isVisible());
    QVERIFY(!app.ui.pnlAlertMsg->isVisible());

    // info leaves the spinner alone; its OK callback runs from the panel.
    app.showSpinner();
    int ok = 0;
    app.info(QStringLiteral("Saved"), false, Callback([&] { ++ok; }), 7);
    QVERIFY(app.ui.pnlSpinner->isVisible());
    QCOMPARE(app.alertMsgForm->layoutSize(), QSize(250, 110));
    // The first pair of brackets fetches the stored callback and the second runs it, so no click
    // on the panel is needed.
    app.alertMsgForm->callback()();
    QCOMPARE(ok, 1);

    // error1 hides the spinner and keeps its callback.
    app.error1(QStringLiteral("Retry"), Callback([&] { ok += 10; }), 3);
    QVERIFY(!app.ui.pnlSpinner->isVisible());
    QCOMPARE(app.alertMsgForm->layoutSize().height(), 195);
    app.alertMsgForm->callback()();
    // 1 from the info callback plus 10 from this one. A result of 12 would mean that the earlier
    // callback was still attached and ran again.
    QCOMPARE(ok, 11);

    // Each customer dialog call opens a dialog of its own.
    app.showCusDialogFromSingleBtn(QStringLiteral("one"), {}, QStringLiteral("Close"));
    app.showCusDialogFromTwoBtn(QStringLiteral("two"), {}, {}, QStringLiteral("OK"),
                                QStringLiteral("Cancel"));
    QTRY_COMPARE(app.findChildren<CustomerDialog *>().size(), 2);

    // The glow takes the control it is given; no control, no glow.
    app.glowButton(nullptr);
    QVERIFY(app.unglowMain->glowArray().isEmpty());
    app.glowButton(app.ui.btnLogin);
    // value(0) gives an empty entry when the list is empty, so a missing glow fails the comparison
    // and does not read past the end.
    QCOMPARE(app.unglowMain->glowArray().value(0).data(), static_cast<QWidget *>(app.ui.btnLogin));
}

void TestStartup::otherPagesOnFirstUse_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("container");
    QTest::newRow("sign-in page") << int(K::MOBILE_PAGE_MEMBER_LOGIN) << "hboxMemberLoginForm";
    QTest::newRow("member area") << int(K::MOBILE_PAGE_MEMBER_AREA) << "vboxMemberArea";
    QTest::newRow("class page") << int(K::MOBILE_PAGE_KAVANT) << "vboxKavant";
}

// Start-up builds the home page only; the first page opened afterwards is built then, with
// what start-up has given every page: texts, edition pictures, phone layout, stacking.
void TestStartup::otherPagesOnFirstUse()
{
    QFETCH(int, page);
    QFETCH(QString, container);
    auto app = makeApp(serviceBootstrap());
    app->show();
    app->start();
    QTRY_VERIFY_WITH_TIMEOUT(settled(*app), 10000);
    // The widgets are looked up by object name, which creates nothing, so a null result shows that
    // start-up has not built them.
    for (const char *name : {"hboxMemberLoginForm", "vboxMemberArea", "vboxSession", "vboxKavant", "btnLogin",
                             "whiteboard", "rbEveryOne"})
        QVERIFY2(!app->findChild<QWidget *>(QString::fromLatin1(name)), name);

    app->gotoMobilePage(page);
    auto *shown = app->findChild<QWidget *>(container);
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->parentWidget(), app.get());
    const int top = qRound(app->pageTopOffset(shown));
    QVERIFY(top > 0);
    // The page fills the window below its top offset: with a top of 100 in a window of 720 by 1280
    // it would be 720 wide and 1180 high.
    QCOMPARE(shown->geometry(), QRect(0, top, app->width(), app->height() - top));
    // Among sibling widgets a later child lies above an earlier one. The order must be page, menu
    // bar, spinner, message panel, or a page built late would cover the other three.
    const QObjectList &stack = app->children();
    QVERIFY(stack.indexOf(shown) < stack.indexOf(app->ui.hboxMenuBar));
    QVERIFY(stack.indexOf(app->ui.hboxMenuBar) < stack.indexOf(app->ui.pnlSpinner));
    QVERIFY(stack.indexOf(app->ui.pnlSpinner) < stack.indexOf(app->ui.pnlAlertMsg));

    // The lookups from here on are the same in all three rows, so opening any one of the three
    // pages has to build all of these widgets.
    auto *login = app->findChild<QPushButton *>(QStringLiteral("btnLogin"));
    QVERIFY(login);
    QCOMPARE(login->text(), app->model->text(QStringLiteral("btnLogin")));
    QCOMPARE(login->property("iconPicture").toString(), QStringLiteral("iconMestrelLoginSend"));
    QCOMPARE(app->findChild<Picture *>(QStringLiteral("imgLogoLogin"))->pictureName(),
             QStringLiteral("iconLogoMestrel"));
    QCOMPARE(app->findChild<QLabel *>(QStringLiteral("lblVersionMember"))->text(),
             QStringLiteral("Mestrel On The Go for Phone 1.0.0"));
    QCOMPARE(app->findChild<QPushButton *>(QStringLiteral("btnUndo"))->toolTip(),
             app->model->text(QStringLiteral("lblUndo")));
    QCOMPARE(app->findChild<QTextEdit *>(QStringLiteral("richTxt"))->font().pixelSize(), 40);
    // A maximum height of 0 makes this picture take no room in the phone layout.
    QCOMPARE(app->findChild<Picture *>(QStringLiteral("imgLogoSession"))->maximumHeight(), 0);
}

void TestStartup::screenshots_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1080x1920") << QSize(1080, 1920);
    QTest::newRow("720x1280") << QSize(720, 1280);
}

// Not a check: pictures of the settled home page and of the message panel for a person to look
// at, written only when LUMORA_SCREENSHOT_DIR names a folder.
void TestStartup::screenshots()
{
    if (!qEnvironmentVariableIsSet("LUMORA_SCREENSHOT_DIR"))
        QSKIP("LUMORA_SCREENSHOT_DIR not set");
    QFETCH(QSize, screen);
    // Must come before start(), which fixes the scale from the screen. It replaces the 720 by 1280
    // screen that init() set.
    Platform::instance().setScreen(screen, 320);
    auto app = makeApp(serviceBootstrap());
    // makeApp() sized the window at 720 by 1280, so the larger row needs its own size here.
    app->resize(screen);
    app->show();
    app->start();
    QTRY_VERIFY_WITH_TIMEOUT(settled(*app), 10000);
    const QString dir = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR") + u'/';
    // The row name goes into the file names, so the pictures of the two screen sizes do not
    // overwrite each other.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    app->grab().save(dir + QStringLiteral("home-") + tag + QStringLiteral(".png"));
    app->error(app->model->text(QStringLiteral("lblInitConfigFail")));
    app->grab().save(dir + QStringLiteral("message-") + tag + QStringLiteral(".png"));
    // The message panel lies above the spinner, so it is closed before the spinner picture is
    // taken.
    app->closeAlertForm();
    app->showSpinner();
    app->grab().save(dir + QStringLiteral("spinner-") + tag + QStringLiteral(".png"));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated
// meta-object code has to be included after the class.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
