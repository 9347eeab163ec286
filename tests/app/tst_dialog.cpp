#include "ui/dialogs/CustomerDialog.h"
#include "ui/dialogs/TapGlow.h"
#include "widgets/PopUpImage.h"
#include "widgets/TapLabel.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "widgets/PopupDialogSkin.h"

#include <memory>

// The application window at phone size with one ordinary button on its page.
struct AppFixture
{
    explicit AppFixture(QSize screen = QSize(1080, 1920))
    {
        app = std::make_unique<QWidget>();
        app->resize(screen);
        app->setStyleSheet(QStringLiteral("background: #F4F5F7;"));
        pageButton = new QPushButton(QStringLiteral("Book"), app.get());
        pageButton->setGeometry(40, 40, 300, 120);
        QObject::connect(pageButton, &QPushButton::clicked, [this] { ++pageClicks; });
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    }
    // A tap through the window system, where modality applies (not sent straight to the widget).
    void tapPage()
    {
        QTest::mouseClick(app->windowHandle(), Qt::LeftButton, {}, pageButton->geometry().center());
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> app;
    QPushButton *pageButton = nullptr;
    int pageClicks = 0;
};

static TapLabel *tap(QWidget *dialog, const char *name)
{
    return dialog->findChild<TapLabel *>(QLatin1String(name));
}

class TestDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void singleDialogsAreIndependent();
    void twoButtonFunctions_data();
    void twoButtonFunctions();
    void doubleTapRunsOnce();
    void statesShowOneArea();
    void dialogBlocksTheApplication();
    void dialogColoursAndLayout_data();
    void dialogColoursAndLayout();

    void imagePopUpClosesOnPictureTap();
    void imagePopUpDrawsSvgSharp();

    void glowWithoutControlDoesNothing();
    void glowMovesToNewControlAndLeavesEffects();

private:
    static void closeAllDialogs();
    static void saveShot(const QImage &img, const QString &name);
};

void TestDialog::initTestCase()
{
    CustomerDialog::fadeMs = 30;
}

void TestDialog::cleanup()
{
    closeAllDialogs();
}

void TestDialog::closeAllDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<CustomerDialog *>(w))
            w->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestDialog::saveShot(const QImage &img, const QString &name)
{
    const QByteArray dir = qgetenv("LUMORA_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    img.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void TestDialog::singleDialogsAreIndependent()
{
    AppFixture f;
    int firstRuns = 0, secondRuns = 0;
    QPointer<CustomerDialog> first = CustomerDialog::openSingleBtn(
        f.app.get(), 1.6, QStringLiteral("First"), Callback([&] { ++firstRuns; }), QStringLiteral("Close"));
    QPointer<CustomerDialog> second = CustomerDialog::openSingleBtn(
        f.app.get(), 1.6, QStringLiteral("Second"), Callback([&] { ++secondRuns; }), QStringLiteral("Close"));
    QVERIFY(first && second && first != second);
    QVERIFY(first->isVisible() && second->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), second.data()); // newest on top

    QTest::mouseClick(tap(second, "btnCloseCusDialog"), Qt::LeftButton);
    QCOMPARE(secondRuns, 1);
    QTRY_VERIFY(!second); // closed and gone
    QVERIFY(first && first->isVisible());
    QCOMPARE(firstRuns, 0);

    QTest::mouseClick(tap(first, "btnCloseCusDialog"), Qt::LeftButton);
    QCOMPARE(firstRuns, 1);
    QTRY_VERIFY(!first);
    QCOMPARE(secondRuns, 1);
}

void TestDialog::twoButtonFunctions_data()
{
    QTest::addColumn<bool>("withNo");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("yesRuns");
    QTest::addColumn<int>("noRuns");
    QTest::newRow("yes") << true << "btnYesCusDialog" << 1 << 0;
    QTest::newRow("no") << true << "btnNoCusDialog" << 0 << 1;
    QTest::newRow("no without function only closes") << false << "btnNoCusDialog" << 0 << 0;
}

void TestDialog::twoButtonFunctions()
{
    QFETCH(bool, withNo);
    QFETCH(QString, button);
    QFETCH(int, yesRuns);
    QFETCH(int, noRuns);
    AppFixture f;
    int yes = 0, no = 0;
    QPointer<CustomerDialog> d = CustomerDialog::openTwoBtn(
        f.app.get(), 1.6, QStringLiteral("Book this class?"), Callback([&] { ++yes; }),
        withNo ? Callback([&] { ++no; }) : Callback(), QStringLiteral("OK"), QStringLiteral("Cancel"));
    QCOMPARE(d->currentState(), QStringLiteral("twoBtn"));
    QCOMPARE(tap(d, "btnYesCusDialog")->text(), QStringLiteral("OK"));
    QCOMPARE(tap(d, "btnNoCusDialog")->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(tap(d, qPrintable(button)), Qt::LeftButton);
    QCOMPARE(yes, yesRuns);
    QCOMPARE(no, noRuns);
    QTRY_VERIFY(!d);
}

void TestDialog::doubleTapRunsOnce()
{
    AppFixture f;
    int runs = 0;
    CustomerDialog::fadeMs = 400; // the second tap lands while the dialog fades out
    QPointer<CustomerDialog> d =
        CustomerDialog::openTwoBtn(f.app.get(), 1, QStringLiteral("?"), Callback([&] { ++runs; }),
                                   Callback([&] { ++runs; }), QStringLiteral("Y"), QStringLiteral("N"));
    TapLabel *yes = tap(d, "btnYesCusDialog");
    TapLabel *no = tap(d, "btnNoCusDialog");
    QTest::mouseClick(yes, Qt::LeftButton);
    if (d) {
        QTest::mouseClick(yes, Qt::LeftButton);
        QTest::mouseClick(no, Qt::LeftButton);
    }
    CustomerDialog::fadeMs = 30;
    QCOMPARE(runs, 1);
    QTRY_VERIFY(!d);
}

void TestDialog::statesShowOneArea()
{
    CustomerDialog d(nullptr, 1);
    QWidget *single = d.findChild<QWidget *>(QStringLiteral("cusDialogSingleBtnArea"));
    QWidget *two = d.findChild<QWidget *>(QStringLiteral("cusDialogTwoBtnArea"));
    QCOMPARE(d.currentState(), QStringLiteral("singleBtn"));
    d.showCusDialogFromTwoBtn(QStringLiteral("t"), {}, {}, QStringLiteral("a"), QStringLiteral("b"));
    d.show();
    QVERIFY(!single->isVisible());
    QVERIFY(two->isVisible());
    const int twoHeight = d.sizeHint().height();
    d.showCusDialogFromSingleBtn(QStringLiteral("t"), {}, QStringLiteral("c"));
    QCOMPARE(d.currentState(), QStringLiteral("singleBtn"));
    QVERIFY(single->isVisible());
    QVERIFY(!two->isVisible());
    // The hidden area takes no room: one button row either way.
    QCOMPARE(d.sizeHint().height(), twoHeight);
    QVERIFY(d.findChild<QLabel *>(QStringLiteral("labelCustomerDialog"))->parentWidget()->objectName() ==
            QStringLiteral("cusDialogVGroup"));
}

void TestDialog::dialogBlocksTheApplication()
{
    AppFixture f;
    QPointer<CustomerDialog> d =
        CustomerDialog::openSingleBtn(f.app.get(), 1.6, QStringLiteral("Wait"), {}, QStringLiteral("Close"));
    QVERIFY(d->isModal());
    QVERIFY(d->isVisible());
    f.tapPage();
    QCOMPARE(f.pageClicks, 0);
    QTest::mouseClick(tap(d, "btnCloseCusDialog"), Qt::LeftButton);
    QTRY_VERIFY(!d);
    f.tapPage();
    QCOMPARE(f.pageClicks, 1);
}

void TestDialog::dialogColoursAndLayout_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("two");
    QTest::newRow("1080x1920 two buttons") << QSize(1080, 1920) << true;
    QTest::newRow("720x1280 one button") << QSize(720, 1280) << false;
}

void TestDialog::dialogColoursAndLayout()
{
    QFETCH(QSize, screen);
    QFETCH(bool, two);
    AppFixture f(screen);
    const double dpi = qMax(screen.width(), screen.height()) / 1200.0;
    const QString text =
        QStringLiteral("\u60A8\u7684\u8BFE\u7A0B\u5C06\u572830\u5206\u949F\u540E\u5F00\u59CB\u3002"
                       " Your class starts in 30 minutes.");
    QPointer<CustomerDialog> d =
        two ? CustomerDialog::openTwoBtn(f.app.get(), dpi, text, {}, {}, QStringLiteral("OK"),
                                         QStringLiteral("Cancel"))
            : CustomerDialog::openSingleBtn(f.app.get(), dpi, text, {}, QStringLiteral("Close"));
    QVERIFY(QTest::qWaitForWindowExposed(d.data()));
    // Centred on the application and inside it.
    const QRect appRect(f.app->mapToGlobal(QPoint(0, 0)), f.app->size());
    QVERIFY(appRect.contains(d->frameGeometry()));
    QVERIFY(qAbs(d->frameGeometry().center().x() - appRect.center().x()) <= 1);
    QVERIFY(qAbs(d->frameGeometry().center().y() - appRect.center().y()) <= 1);

    // Opening runs the skin's fade in.
    QTRY_COMPARE(d->skin()->opacity(), 1.0);
    const QImage shot = d->grab().toImage();
    TapLabel *button = tap(d, two ? "btnYesCusDialog" : "btnCloseCusDialog");
    const QPoint inButton = button->mapTo(d.data(), QPoint(button->width() / 2, 3));
    QCOMPARE(shot.pixelColor(inButton).rgb() & 0xFFFFFF, CustomerDialog::COLOR_BTN_BG);
    const QPoint onBoard(d->width() / 2, qRound(8 * dpi));
    QCOMPARE(shot.pixelColor(onBoard).rgb() & 0xFFFFFF, CustomerDialog::COLOR_BOARD_BG);
    QVERIFY(button->height() >= qRound(44 * dpi)); // a real touch target
    saveShot(
        shot,
        QStringLiteral("customer-%1")
            .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
}

void TestDialog::imagePopUpClosesOnPictureTap()
{
    AppFixture f;
    PopUpImage popUp(f.app.get());
    QPixmap gift(670, 442);
    gift.fill(QColor(0xC2, 0x00, 0x41));
    popUp.setPicture(gift, gift.size());
    QSignalSpy closed(&popUp, &PopUpImage::closed);

    for (int round = 0; round < 2; ++round) { // one instance, reused
        popUp.openCentred(f.app.get(), 670, 442, 1.6);
        QVERIFY(popUp.isVisible());
        QCOMPARE(popUp.popUpImage()->size(), QSize(1072, 707));
        const QRect appRect(f.app->mapToGlobal(QPoint(0, 0)), f.app->size());
        QVERIFY(qAbs(popUp.frameGeometry().center().x() - appRect.center().x()) <= 1);
        // A tap beside the picture reaches nothing.
        f.tapPage();
        QCOMPARE(f.pageClicks, 0);
        QVERIFY(popUp.isVisible());
        QTest::mouseClick(popUp.popUpImage(), Qt::LeftButton);
        QVERIFY(!popUp.isVisible());
        QCOMPARE(closed.count(), round + 1);
    }
}

void TestDialog::imagePopUpDrawsSvgSharp()
{
    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("gift.svg"));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
        "<rect width='5' height='10' fill='#000'/><rect x='5' width='5' height='10' fill='#fff'/></svg>");
    file.close();
    PopUpImage popUp;
    QVERIFY(!popUp.setSvgPicture(dir.filePath(QStringLiteral("missing.svg")), QSize(10, 10)));
    QVERIFY(popUp.setSvgPicture(svg, QSize(67, 44)));
    popUp.openCentred(nullptr, 670, 442, 1.6);
    // Drawn at the final size: the edge between the halves stays one pixel sharp.
    const QImage img = popUp.popUpImage()->pixmap().toImage();
    QCOMPARE(img.size(), QSize(1072, 707));
    QCOMPARE(img.pixelColor(535, 300).rgb() & 0xFFFFFF, 0x000000u);
    QCOMPARE(img.pixelColor(537, 300).rgb() & 0xFFFFFF, 0xFFFFFFu);
    popUp.hide();
}

void TestDialog::glowWithoutControlDoesNothing()
{
    AppFixture f;
    TapGlow glow;
    glow.glowButton(nullptr);
    QVERIFY(glow.glowArray().isEmpty());
    QVERIFY(f.app->findChildren<QWidget *>(QStringLiteral("tapGlowOverlay")).isEmpty());
    glow.glowButton(f.pageButton);
    glow.glowButton(nullptr);
    QCOMPARE(glow.glowArray().size(), 1);
    QCOMPARE(glow.glowArray().first().data(), f.pageButton);
}

void TestDialog::glowMovesToNewControlAndLeavesEffects()
{
    AppFixture f;
    auto *other = new QPushButton(QStringLiteral("Login"), f.app.get());
    other->setGeometry(40, 400, 300, 120);
    other->show();
    // The sign-in button is drawn dimmed through its own effect; the glow must not replace it.
    auto *dim = new QGraphicsOpacityEffect(other);
    dim->setOpacity(0.3);
    other->setGraphicsEffect(dim);

    TapGlow glow;
    glow.durationMs = 150;
    glow.glowButton(f.pageButton);
    glow.glowButton(other);
    QCOMPARE(glow.glowArray().size(), 1);
    QCOMPARE(glow.glowArray().first().data(), other);
    // The first glow runs on beside the second.
    QCOMPARE(f.app->findChildren<QWidget *>(QStringLiteral("tapGlowOverlay")).size(), 2);
    QCOMPARE(other->graphicsEffect(), dim);
    saveShot(f.app->grab(QRect(0, 0, 400, 560)).toImage(), QStringLiteral("glow"));
    // Taps pass through a glow to the control below.
    f.tapPage();
    QCOMPARE(f.pageClicks, 1);
    QTRY_VERIFY(f.app->findChildren<QWidget *>(QStringLiteral("tapGlowOverlay")).isEmpty());
    QCOMPARE(other->graphicsEffect(), dim);
}

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
