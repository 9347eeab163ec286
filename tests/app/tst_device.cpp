#include "core/KavantConstants.h"
#include "core/platform/Platform.h"
#include "core/store/PlainStore.h"
#include "ui/Lumora.h"
#include "ui/ScreenMetrics.h"
#include "ui/dialogs/CustomerDialog.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using K = KavantConstants;

class TestDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void dpiRate_data();
    void dpiRate();
    void getDevice_data();
    void getDevice();
    void phoneLayout_data();
    void phoneLayout();
    void backKeyQuitsOnArm_data();
    void backKeyQuitsOnArm();
    void classroomPanels();

private:
    QTemporaryDir m_dir;
};

void TestDevice::init()
{
    K::resetSettings();
    KavantModelLocator::getInstance()->reset();
    Lumora::dpiRate = 1;
    PlainStore::setFolder(m_dir.filePath(QStringLiteral("stores")));
    Platform::instance().resetToHost();
    // No packed bootstrap request leaves for its deployment host: the file is absent here.
    Platform::instance().setScreen(QSize(720, 1280), 320);
}

void TestDevice::dpiRate_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("rate");

    QTest::newRow("1920x1080 dense") << QSize(1920, 1080) << 480.0 << 1.6;
    QTest::newRow("1080x1920 portrait") << QSize(1080, 1920) << 160.0 << 1.6;
    QTest::newRow("1280x720") << QSize(1280, 720) << 320.0 << 1280 / 1200.0;
    QTest::newRow("1280x720 ratio 1.2") << QSize(1280, 720) << 192.0 << 1280 / 1200.0;
    QTest::newRow("960x640 low density") << QSize(960, 640) << 120.0 << 0.8;
    QTest::newRow("2560x1600 unclamped") << QSize(1600, 2560) << 640.0 << 2560 / 1200.0;
}

void TestDevice::dpiRate()
{
    QFETCH(QSize, screen);
    QFETCH(double, dpi);
    QFETCH(double, rate);
    Platform::instance().setScreen(screen, dpi);
    Lumora app;
    app.preInit();
    QVERIFY(Lumora::isPhone);
    QVERIFY(qAbs(Lumora::dpiRate - rate) < 1e-9);
}

void TestDevice::getDevice_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("osText");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("isIOS");
    QTest::addColumn<bool>("isSimulator");

    QTest::newRow("desktop build") << true << "Debian GNU/Linux 12"
                                   << "simulator" << false << true;
    QTest::newRow("windows") << false << "Windows 10"
                             << "simulator" << false << true;
    QTest::newRow("android") << false << "Linux 3.4.0-perf"
                             << "Android" << false << false;
    QTest::newRow("mac desktop") << false << "Mac OS 10.8.2"
                                 << "unknown" << true << false;
    QTest::newRow("ipad3") << false << "iPhone OS 6.1 iPad3,4"
                           << "iPad3" << true << false;
    QTest::newRow("ipad2") << false << "iPhone OS 6.1 iPad2,5"
                           << "iPad2" << true << false;
    QTest::newRow("generic iphone") << false << "iPhone OS 6.1 iPhone5,2"
                                    << "iPhone" << true << false;
    QTest::newRow("iphone 3gs") << false << "iPhone OS 5.0 iPhone2,1"
                                << "iPhone2" << true << false;
    QTest::newRow("two-digit generation") << false << "iPhone OS 14.0 iPhone12,1"
                                          << "iPhone1" << true << false;
    QTest::newRow("ipod touch 4") << false << "iPhone OS 6.0 iPod4,1"
                                  << "iPod4,1" << true << false;
    QTest::newRow("three words") << false << "iPhone OS 6.1"
                                 << "unknown" << true << false;
    QTest::newRow("unknown model") << false << "iPhone OS 6.1 AppleTV3,1"
                                   << "unknown" << true << false;
    QTest::newRow("double blank") << false << "iPhone  OS 6.1 iPhone5,2"
                                  << "unknown" << true << false;
    QTest::newRow("empty") << false << ""
                           << "unknown" << true << false;
}

void TestDevice::getDevice()
{
    QFETCH(bool, desktop);
    QFETCH(QString, osText);
    QFETCH(QString, kind);
    Platform::instance().setDesktopSimulator(desktop);
    Platform::instance().setOsText(osText);
    QCOMPARE(ScreenMetrics::getDevice(), kind);

    // Start-up's flags follow the kind.
    Lumora app;
    app.setBootstrapOverride(m_dir.filePath(QStringLiteral("none.txt")));
    QSignalSpy initialised(&app, &Lumora::initialised);
    app.start();
    QVERIFY(initialised.wait());
    QTEST(app.isIOS, "isIOS");
    QTEST(app.isSimulator, "isSimulator");
    QVERIFY(app.isTablet);
}

void TestDevice::phoneLayout_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("phone"); // dpiRate x boardRatePhone

    QTest::newRow("1080x1920") << QSize(1080, 1920) << 1.6 * 1.4;
    QTest::newRow("720x1280") << QSize(720, 1280) << (1280 / 1200.0) * 1.4;
}

void TestDevice::phoneLayout()
{
    QFETCH(QSize, screen);
    QFETCH(double, phone);
    Platform::instance().setScreen(screen, 320);
    Lumora app;
    app.setBootstrapOverride(m_dir.filePath(QStringLiteral("none.txt")));
    app.resize(screen);
    QSignalSpy initialised(&app, &Lumora::initialised);
    app.start();
    QVERIFY(initialised.wait());
    const double dpi = Lumora::dpiRate;

    // Bars and square buttons: base size x dpiRate x 1.4.
    QCOMPARE(app.ui.hboxMenuBar->height(), qRound(42 * phone));
    QCOMPARE(app.ui.hboxBarSession->maximumHeight(), qRound(42 * phone));
    QCOMPARE(app.ui.btnGoBack->maximumSize(), QSize(qRound(40 * phone), qRound(40 * phone)));
    QCOMPARE(app.ui.btnHelp->property("scale").toDouble(), 0.5 * phone);
    QCOMPARE(app.ui.lblPageNumDisplay->font().pixelSize(), qRound(20 * phone));
    // Page offsets.
    QCOMPARE(app.pageTopOffset(app.ui.hboxMainMenu), 50 * phone);
    QCOMPARE(app.pageTopOffset(app.ui.vboxAppraisalUse), 45 * phone);
    QCOMPARE(app.pageTopOffset(app.ui.vboxVocabViewer), 40 * phone);
    QCOMPARE(app.pageTopOffset(app.ui.vboxKavant), 35 * phone);
    QCOMPARE(app.ui.hboxMainMenu->y(), qRound(50 * phone));
    QCOMPARE(app.ui.imgBg->y(), qRound(42 * phone));
    // Sizes without the phone factor.
    QCOMPARE(app.ui.vocabSpeaker->scale(), 1.2 * dpi);
    QCOMPARE(app.ui.vocabulary->font().pixelSize(), 40);
    QCOMPARE(app.ui.imgSessionConsultant->maximumSize(), QSize(qRound(220 * dpi), qRound(220 * dpi)));
    QCOMPARE(app.ui.richTxt->maximumWidth(), qRound(680 * dpi));
    QCOMPARE(app.ui.tileMainRecording->property("horizontalGap").toInt(), int(2 * dpi));
    // Not shown on phones.
    QCOMPARE(app.ui.btnTalkToConsultant->maximumSize(), QSize(0, 0));
    QCOMPARE(app.ui.imgLogoSession->maximumHeight(), 0);
    QCOMPARE(app.ui.hboxBarReg->maximumWidth(), 0);
}

void TestDevice::backKeyQuitsOnArm_data()
{
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("keepsAwake");
    QTest::addColumn<QString>("focus"); // where the key lands: the app, a dialog, a text field

    QTest::newRow("arm back") << "arm64" << int(Qt::Key_Back) << true << true << "app";
    QTest::newRow("arm other key") << "armv7" << int(Qt::Key_A) << false << true << "app";
    QTest::newRow("x86 back") << "x86_64" << int(Qt::Key_Back) << false << false << "app";
    QTest::newRow("arm back in a dialog") << "arm64" << int(Qt::Key_Back) << true << true << "dialog";
    QTest::newRow("arm other key in a dialog") << "arm64" << int(Qt::Key_A) << false << true << "dialog";
    QTest::newRow("arm back in a text field") << "arm64" << int(Qt::Key_Back) << true << true << "field";
    QTest::newRow("x86 back in a dialog") << "x86_64" << int(Qt::Key_Back) << false << false << "dialog";
}

void TestDevice::backKeyQuitsOnArm()
{
    QFETCH(QString, cpu);
    QFETCH(int, key);
    QFETCH(QString, focus);
    Platform &p = Platform::instance();
    p.setCpuArchitecture(cpu);
    int quits = 0;
    p.quit = [&] { ++quits; };
    bool awake = false;
    p.keepAwake = [&](bool on) { awake = on; };
    Lumora app;
    app.setBootstrapOverride(m_dir.filePath(QStringLiteral("none.txt")));
    QSignalSpy initialised(&app, &Lumora::initialised);
    app.start();
    QVERIFY(initialised.wait());
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&app, &activate);
    QWidget *target = &app;
    if (focus == QLatin1String("dialog")) {
        app.show();
        app.showCusDialogFromSingleBtn(QStringLiteral("open"), nullptr, QStringLiteral("OK"));
        CustomerDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = app.findChild<CustomerDialog *>()) && dialog->isVisible());
        target = dialog;
    } else if (focus == QLatin1String("field")) {
        target = app.ui.tiUsername;
    }
    QTest::keyClick(target, Qt::Key(key));
    QTEST(quits > 0, "quits");
    QTEST(awake, "keepsAwake");
}

void TestDevice::classroomPanels()
{
    Platform::instance().setScreen(QSize(320, 480), 160);
    Lumora app;
    app.showWebConf(true);
    QCOMPARE(app.ui.pnlWebConf->maximumHeight(), 90);
    QCOMPARE(app.ui.imgBanner->maximumHeight(), 0);
    QCOMPARE(app.ui.tileWebconf->property("percentHeight").toInt(), 100);
    Platform::instance().setScreen(QSize(720, 1280), 320);
    app.showWebConf(true);
    QCOMPARE(app.ui.pnlWebConf->maximumHeight(), 140);
    app.showWebConf(false);
    QCOMPARE(app.ui.pnlWebConf->maximumHeight(), 0);
    Lumora::dpiRate = 1.6;
    app.showNavChatMember(true);
    QCOMPARE(app.ui.cvsOuterVideo->maximumHeight(), 640);
    app.showNavChatMember(false);
    QCOMPARE(app.ui.cvsOuterVideo->property("percentHeight").toInt(), 100);
}

QTEST_MAIN(TestDevice)
#include "tst_device.moc"
