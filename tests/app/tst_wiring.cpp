#include "core/KavantConstants.h"
#include "core/platform/Platform.h"
#include "core/store/LocalStores.h"
#include "core/store/PlainStore.h"
#include "ui/Lumora.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Which handler takes each request object's reply and fault, and the shell's small services
// beside the wiring: the toast and the self-test check.
class TestWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void requestObjects_data();
    void requestObjects();
    void atMostOneHandlerEach();
    void toast();
    void finishedTest_data();
    void finishedTest();

private:
    std::unique_ptr<Lumora> started();
    QTemporaryDir m_dir;
};

void TestWiring::init()
{
    PlainStore::setFolder(m_dir.filePath(QStringLiteral("stores")));
    KavantConstants::resetSettings();
    Platform::instance().resetToHost();
    Platform::instance().setScreen(QSize(720, 1280), 320);
}

static QList<RequestObject *> requestList(const Lumora &app)
{
    QList<RequestObject *> out;
    for (auto *r : app.allRequestObjects())
        out << r;
    return out;
}

std::unique_ptr<Lumora> TestWiring::started()
{
    auto app = std::make_unique<Lumora>();
    app->setBootstrapOverride(m_dir.filePath(QStringLiteral("none.txt")));
    QSignalSpy initialised(app.get(), &Lumora::initialised);
    app->start();
    if (!initialised.wait())
        return nullptr;
    // The feature pages and their wiring are built on the first turns of the event loop.
    QTest::qWait(50);
    return app;
}

void TestWiring::requestObjects_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("resultHandler"); // false: the reply is dropped
    QTest::addColumn<bool>("faultHandler");  // own or shared
    for (const char *withResult :
         {"airConfigService", "authLoginService", "enterSessionService", "getEnterSessionBtnService",
          "enterFreeSessionService", "checkFirstReserveService"})
        QTest::newRow(withResult) << QString::fromLatin1(withResult) << true << true;
    for (const char *faultOnly : {"demoLogService", "feedbackService"})
        QTest::newRow(faultOnly) << QString::fromLatin1(faultOnly) << false << true;
}

void TestWiring::requestObjects()
{
    QFETCH(QString, name);
    auto app = started();
    QVERIFY(app);
    RequestObject *request = nullptr;
    for (RequestObject *r : requestList(*app))
        if (r->name() == name)
            request = r;
    QVERIFY2(request, qPrintable(name));
    QTEST(request->resultHandlerCount() == 1, "resultHandler");
    QTEST(request->faultHandlerCount() == 1, "faultHandler");
}

void TestWiring::atMostOneHandlerEach()
{
    auto app = started();
    QVERIFY(app);
    for (RequestObject *r : requestList(*app)) {
        QVERIFY2(r->resultHandlerCount() <= 1, qPrintable(r->name()));
        QVERIFY2(r->faultHandlerCount() <= 1, qPrintable(r->name()));
    }
}

// A toast shows for 1500 ms; a second one within that time hides with the first one's timer.
void TestWiring::toast()
{
    auto app = started();
    QVERIFY(app);
    app->show();
    app->showToast(QStringLiteral("camera off"));
    QVERIFY(app->ui.pnlToast->isVisible());
    QCOMPARE(app->ui.toastMsg->text(), QStringLiteral("camera off"));
    QElapsedTimer shown;
    shown.start();
    QTest::qWait(700);
    app->showToast(QStringLiteral("camera on"));
    QCOMPARE(app->ui.toastMsg->text(), QStringLiteral("camera on"));
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlToast->isVisible(), 5000);
    QVERIFY(shown.elapsed() >= 1500);
    app->showToast(QStringLiteral("again"));
    QVERIFY(app->ui.pnlToast->isVisible());
    app->closeToast();
    QVERIFY(!app->ui.pnlToast->isVisible());
}

void TestWiring::finishedTest_data()
{
    QTest::addColumn<QString>("stored"); // "-": nothing stored
    QTest::addColumn<bool>("finished");
    QTest::newRow("nothing") << "-" << false;
    QTest::newRow("not finished") << "notfinish" << false;
    QTest::newRow("done") << "done" << true;
    QTest::newRow("any other value") << "2026-12-29" << true;
}

void TestWiring::finishedTest()
{
    QFETCH(QString, stored);
    auto app = started();
    QVERIFY(app);
    if (stored != QLatin1String("-"))
        QVERIFY(app->localStores()->saveMicTestFile(app->isMestrelDisplayMode, stored));
    QTEST(app->ifFinishTest(), "finished");
}

QTEST_MAIN(TestWiring)
#include "tst_wiring.moc"
