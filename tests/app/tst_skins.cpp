#include "core/KavantConstants.h"
#include "core/platform/Platform.h"
#include "core/store/PlainStore.h"
#include "ui/Lumora.h"
#include "ui/dialogs/CustomerDialog.h"
#include "ui/dialogs/MessagePanel.h"
#include "widgets/ApplicationSkin.h"
#include "widgets/ButtonSkins.h"
#include "widgets/PopupDialogSkin.h"
#include "widgets/SliderSkins.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

// The skins: the application's loading cover, the button skins, the slider skins with their
// value tips and the pop-up skin's states and fades.
class TestSkins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void loadingCoversEveryPage();
    void buttonsLookTheSameInEveryState_data();
    void buttonsLookTheSameInEveryState();
    void sliderStates_data();
    void sliderStates();
    void sliderTipWhileHeld();
    void popupStatesAndFades();
    void customerDialogOpensAndClosesThroughItsSkin();

private:
    QTemporaryDir m_dir;
};

void TestSkins::init()
{
    PlainStore::setFolder(m_dir.filePath(QStringLiteral("stores")));
    KavantConstants::resetSettings();
    Platform::instance().resetToHost();
    Platform::instance().setScreen(QSize(720, 1280), 320);
}

void TestSkins::loadingCoversEveryPage()
{
    Lumora app;
    app.resize(480, 560);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    ApplicationSkin *skin = app.applicationSkin();
    QCOMPARE(skin->currentState(), ApplicationSkin::NORMAL);
    QVERIFY(!skin->loadingGroup()); // made the first time it is needed
    QCOMPARE(app.palette().color(QPalette::Window), QColor(Qt::black));

    app.ui.hboxMainMenu->show();
    app.ui.hboxMainMenu->raise();
    app.turnOnLoadingIndicator();
    app.turnOnLoadingIndicator();
    QCOMPARE(app.getCurrentSkinState(), Lumora::VIEW_MODE_LOADING);
    QCOMPARE(skin->currentState(), ApplicationSkin::LOADING);
    QWidget *cover = skin->loadingGroup();
    QVERIFY(cover && cover->isVisible());
    QCOMPARE(cover->geometry(), app.rect());
    QVERIFY(skin->modal() && skin->loader());
    // Above every page: what lies at any point of a page is the cover (or a pop-up).
    const QPoint mid = app.ui.hboxMainMenu->geometry().center();
    QWidget *top = app.childAt(mid);
    QVERIFY2(top == cover || cover->isAncestorOf(top) || top == app.ui.pnlSpinner ||
                 app.ui.pnlSpinner->isAncestorOf(top),
             qPrintable(top ? top->objectName() : QStringLiteral("none")));
    // Pop-ups stay above the cover.
    app.showAlertMsg(QStringLiteral("message"));
    QWidget *alertTop = app.childAt(app.ui.pnlAlertMsg->geometry().center());
    QVERIFY(alertTop == app.ui.pnlAlertMsg || app.ui.pnlAlertMsg->isAncestorOf(alertTop));
    app.closeAlertForm();
    // A page raised later does not come above the cover once the layout runs.
    app.resize(480, 561);
    QApplication::processEvents();
    QVERIFY(cover->isVisible());

    // The view mode is a plain value: on twice, off once is off.
    app.turnOffLoadingIndicator();
    QCOMPARE(app.getCurrentSkinState(), Lumora::VIEW_MODE_NORMAL);
    QCOMPARE(skin->currentState(), ApplicationSkin::NORMAL);
    QVERIFY(!cover->isVisible());
    // "disabled" changes nothing.
    skin->setCurrentState(ApplicationSkin::DISABLED);
    QVERIFY(!cover->isVisible());
}

void TestSkins::buttonsLookTheSameInEveryState_data()
{
    QTest::addColumn<bool>("image");
    QTest::newRow("image button") << true;
    QTest::newRow("transparent text button") << false;
}

void TestSkins::buttonsLookTheSameInEveryState()
{
    QFETCH(bool, image);
    QWidget parent;
    parent.setStyleSheet(QStringLiteral("QWidget { background: #FF0000; }"));
    parent.resize(200, 100);
    auto *b = new QPushButton(QStringLiteral("Help"), &parent);
    b->setGeometry(10, 10, 120, 60);
    QPixmap pm(32, 32);
    pm.fill(Qt::blue);
    b->setIcon(QIcon(pm));
    b->setIconSize(QSize(32, 32));
    ButtonSkin *skin = image ? static_cast<ButtonSkin *>(new ImageButtonSkin(b))
                             : new TransparentBackgroundLinkButtonSkin(b);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    const QImage up = parent.grab(b->geometry()).toImage();
    QCOMPARE(skin->currentState(), QStringLiteral("up"));
    b->setDown(true);
    const QImage down = parent.grab(b->geometry()).toImage();
    QCOMPARE(skin->currentState(), QStringLiteral("down"));
    b->setDown(false);
    b->setEnabled(false);
    const QImage disabled = parent.grab(b->geometry()).toImage();
    QCOMPARE(skin->currentState(), QStringLiteral("disabled"));
    QCOMPARE(down, up);
    QCOMPARE(disabled, up);
    // The corner shows what lies behind: no background of its own.
    QCOMPARE(up.pixelColor(2, 2), QColor(Qt::red));
    if (image)
        QCOMPARE(up.pixelColor(up.width() / 2, up.height() / 2), QColor(Qt::blue));
    // Taps still reach the button.
    b->setEnabled(true);
    QSignalSpy clicked(b, &QPushButton::clicked);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void TestSkins::sliderStates_data()
{
    QTest::addColumn<bool>("mic");
    QTest::newRow("slider") << false;
    QTest::newRow("microphone volume") << true;
}

void TestSkins::sliderStates()
{
    QFETCH(bool, mic);
    QWidget window;
    window.resize(400, 200);
    auto *s = new QSlider(Qt::Horizontal, &window);
    s->setRange(0, 100);
    s->setGeometry(20, 100, 300, 30);
    HSliderSkinBase *skin = mic ? static_cast<HSliderSkinBase *>(new HSliderMicVolumeSkin(s)) : new HSliderSkin(s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(skin->skinName(), QStringLiteral("CustomHSliderSkin"));
    QVERIFY(s->minimumHeight() >= HSliderSkinBase::MIN_HEIGHT);
    QCOMPARE(skin->currentState(), QStringLiteral("normal"));
    QCOMPARE(skin->trackRect().top(), 4);
    QCOMPARE(skin->trackRect().left(), 0);
    QCOMPARE(skin->trackRect().right(), s->width() - 1);
    if (mic) {
        QCOMPARE(skin->trackRect().height(), 12);
        QCOMPARE(skin->thumbRect().size(), QSize(25, 25));
    }
    QCOMPARE(skin->thumbIcon(), QStringLiteral("assets/thumb4.png"));
    // The measured size does not depend on where the thumb stands.
    s->setValue(0);
    const QSize atStart = skin->measure();
    s->setValue(90);
    QCOMPARE(skin->measure(), atStart);
    QVERIFY(skin->thumbRect().left() > s->width() / 2);

    // Disabled: half opacity, the track the full height and 100 wide at the right.
    s->setEnabled(false);
    QCOMPARE(skin->currentState(), QStringLiteral("disabled"));
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(s->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->opacity(), 0.5);
    QCOMPARE(skin->trackRect(), QRect(s->width() - 100, 0, 100, s->height()));
    s->setEnabled(true);
    QCOMPARE(skin->currentState(), QStringLiteral("normal"));
    QVERIFY(!s->graphicsEffect());
}

void TestSkins::sliderTipWhileHeld()
{
    QWidget window;
    window.resize(400, 200);
    auto *s = new QSlider(Qt::Horizontal, &window);
    s->setRange(0, 100);
    s->setGeometry(20, 100, 300, 30);
    auto *skin = new HSliderMicVolumeSkin(s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(s->width() / 2, 10));
    QVERIFY(s->isSliderDown());
    QVERIFY(qAbs(s->value() - 50) <= 1);
    auto *tip = qobject_cast<HSliderMicVolumeSkinInnerClass0 *>(skin->dataTip());
    QVERIFY(tip && tip->isVisible());
    QCOMPARE(tip->labelDisplay()->text(), QString::number(s->value()));
    QVERIFY(tip->width() >= SliderValueTip::MIN_WIDTH && tip->height() >= SliderValueTip::MIN_HEIGHT);
    QCOMPARE(tip->y(), s->y() + SliderValueTip::Y); // above the track
    QVERIFY(!skin->fillRect().isEmpty());
    QTest::mouseMove(s, QPoint(s->width() - 5, 10));
    QCOMPARE(s->value(), 100);
    QCOMPARE(tip->labelDisplay()->text(), QStringLiteral("100"));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() - 5, 10));
    QVERIFY(!s->isSliderDown());
    QVERIFY(!tip->isVisible());
}

void TestSkins::popupStatesAndFades()
{
    QWidget host;
    host.resize(300, 200);
    auto *skin = new PopupDialogSkin(&host);
    skin->setFadeMs(40);
    host.show();
    QCOMPARE(skin->currentState(), PopupDialogSkin::CLOSED);
    QVERIFY(skin->chrome()->isHidden());
    QVERIFY(skin->contentGroup()->parentWidget() == skin->chrome());

    QSignalSpy opened(skin, &PopupDialogSkin::openFinished);
    skin->setCurrentState(PopupDialogSkin::NORMAL);
    QVERIFY(!skin->chrome()->isHidden());
    QVERIFY(skin->isFading());
    QVERIFY(opened.wait());
    QCOMPARE(skin->opacity(), 1.0);

    skin->setCurrentState(PopupDialogSkin::DISABLED);
    QTRY_COMPARE(skin->opacity(), 0.5);

    QSignalSpy closed(skin, &PopupDialogSkin::closeFinished);
    skin->setCurrentState(PopupDialogSkin::DISABLED_AND_CLOSED);
    QVERIFY(!skin->chrome()->isHidden()); // the fade runs first
    QVERIFY(closed.wait());
    QVERIFY(skin->chrome()->isHidden());
    QCOMPARE(skin->opacity(), 0.0);

    skin->setCurrentState(QStringLiteral("no such state"));
    QCOMPARE(skin->currentState(), PopupDialogSkin::DISABLED_AND_CLOSED);
}

void TestSkins::customerDialogOpensAndClosesThroughItsSkin()
{
    CustomerDialog::fadeMs = 30;
    QWidget app;
    app.resize(480, 560);
    app.show();
    int runs = 0;
    QPointer<CustomerDialog> d = CustomerDialog::openSingleBtn(&app, 1, QStringLiteral("Hello"),
                                                              Callback([&] { ++runs; }), QStringLiteral("Close"));
    QCOMPARE(d->skin()->currentState(), PopupDialogSkin::NORMAL);
    QTRY_COMPARE(d->skin()->opacity(), 1.0);
    auto *close = d->findChild<QWidget *>(QStringLiteral("btnCloseCusDialog"));
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QCOMPARE(d->skin()->currentState(), PopupDialogSkin::CLOSED);
    QTRY_VERIFY(!d);
}

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
