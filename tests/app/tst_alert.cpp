/*
 * Exercises a message panel laid over a phone-sized window, with real clicks and by reading back
 * the shown text, buttons and sizes. The tests build a local fixture, show one or more messages
 * through the panel, tap a button of its form and then check callbacks and visibility. Button
 * texts come from one shared model object, which is filled before a test function or data row and
 * reset after it, so a test that needs other texts must change it before building its fixture. The
 * last test renders the window to an image and checks its pixels.
 */
#include "core/model/KavantModelLocator.h"
#include "ui/dialogs/AlertForm.h"
#include "ui/dialogs/MessagePanel.h"
#include "widgets/TapLabel.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

// A phone-sized window holding the message panel, as the application lays it out.
struct PanelFixture
{
    // Builds the window in stacking order: page, page button, then panel. Siblings created later
    // lie on top, so a visible panel covers the button; creating it earlier would break the tap
    // test.
    explicit PanelFixture(double dpiRate = 1.6, QSize screen = QSize(1080, 1920))
    {
        // The window has no parent and is owned here, while the widgets created below are its
        // children and are deleted with it.
        root = std::make_unique<QWidget>();
        root->resize(screen);
        root->setStyleSheet(QStringLiteral("background: #F4F5F7;"));
        page = new QLabel(QStringLiteral("Home"), root.get());
        page->setGeometry(0, 0, screen.width(), screen.height());
        pageButton = new QPushButton(QStringLiteral("Book"), root.get());
        pageButton->setGeometry(20, 20, 200, 80);
        // The lambda keeps the address of this fixture, so a fixture must stay where it was built
        // and must not be moved.
        QObject::connect(pageButton, &QPushButton::clicked, [this] { ++pageClicks; });
        panel = new MessagePanel(root.get());
        panel->setDpiRate(dpiRate);
        panel->setGeometry(0, 0, screen.width(), screen.height());
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    }
    AlertForm *form() const { return panel->alertMsgForm(); }
    // Looks the button up by object name and yields null for an unknown one, which callers
    // dereference without a check.
    TapLabel *button(const char *name) const { return form()->findChild<TapLabel *>(QLatin1String(name)); }
    // Visibility is asked relative to the form, so the answer reflects the choice of buttons even
    // while the panel itself is hidden.
    bool shows(const char *name) const { return button(name)->isVisibleTo(form()); }
    QString message() const { return form()->findChild<QLabel *>(QStringLiteral("lblMsg"))->text(); }

    void tapPage()
    {
        // The click goes to the window and not to the button, so Qt picks the topmost widget at
        // that point, here (119, 59). Sent straight to the button it would arrive even under a
        // visible panel.
        QTest::mouseClick(root->windowHandle(), Qt::LeftButton, {}, pageButton->geometry().center());
    }

    // Sole owner of the widget tree; the raw pointers below are borrowed and valid only as long as
    // this lives.
    std::unique_ptr<QWidget> root;
    QLabel *page = nullptr;
    QPushButton *pageButton = nullptr;
    int pageClicks = 0;
    MessagePanel *panel = nullptr;
};

class TestAlert : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void emptyTextChangesNothing();
    void absentTextOpensEmptyLine();
    void buttons_data();
    void buttons();
    void callbackRunsBeforeHide();
    void panelKeepsTapsFromPage();
    void secondMessageReplacesFirst();
    void callbackMayShowNextMessage();
    void sizeVariants_data();
    void sizeVariants();
    void noBundleKeepsSizeAndTexts();
    void looksLikeThePhonePanel_data();
    void looksLikeThePhonePanel();

private:
    static void loadBundle();
};

// Fills the shared model with just three button texts. Other keys stay absent, which
// absentTextOpensEmptyLine() relies on.
void TestAlert::loadBundle()
{
    KavantModelLocator::getInstance()->bundle =
        QJsonObject{{QStringLiteral("btnOK"), QStringLiteral("\u786E\u5B9A")},
                    {QStringLiteral("btnCancel"), QStringLiteral("\u53D6\u6D88")},
                    {QStringLiteral("btnClose"), QStringLiteral("\u5173\u95ED")}};
}

// Qt Test calls this before each test function and each data row, so the texts are present before
// a fixture is built.
void TestAlert::init()
{
    loadBundle();
}

void TestAlert::cleanup()
{
    // The model outlives a single test, so its texts would otherwise carry over into the next one.
    KavantModelLocator::getInstance()->reset();
}

void TestAlert::emptyTextChangesNothing()
{
    PanelFixture f;
    int runs = 0;
    // This string is empty but not null; the panel must stay hidden for it, unlike for the text of
    // a missing key.
    f.panel->showAlertMsg(QString(""));
    QVERIFY(!f.panel->isVisible());

    f.panel->showAlertMsg(QStringLiteral("first"), Callback([&] { ++runs; }));
    // Asks for the confirm buttons and variant 7 as well. Had any part of the call been applied,
    // the checks below would see other buttons or a 250 x 110 layout.
    f.panel->showAlertMsg(QString(""), {}, {}, true, 7);
    QVERIFY(f.panel->isVisible());
    QCOMPARE(f.message(), QStringLiteral("first"));
    QVERIFY(f.shows("btnClose"));
    QCOMPARE(f.form()->layoutSize(), QSize(AlertForm::InitialWidth, AlertForm::InitialHeight));
    QTest::mouseClick(f.button("btnClose"), Qt::LeftButton);
    QCOMPARE(runs, 1); // the first message's callback survived
}

void TestAlert::absentTextOpensEmptyLine()
{
    PanelFixture f;
    // A key without a text still opens the panel, with an empty line and the close button, so the
    // user gets something to dismiss.
    f.panel->showAlertMsg(KavantModelLocator::getInstance()->text(QStringLiteral("noSuchKey")));
    QVERIFY(f.panel->isVisible());
    QCOMPARE(f.message(), QString());
    QVERIFY(f.shows("btnClose"));
}

// A row picks the button set, says whether a cancel callback is passed, names the button to tap
// and gives the expected run count of both callbacks.
void TestAlert::buttons_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<int>("okRuns");
    QTest::addColumn<int>("cancelRuns");
    // The single close button shares the first callback with the OK button, so a passed cancel
    // callback must stay at 0 runs here.
    QTest::newRow("close runs ok callback") << false << true << "btnClose" << 1 << 0;
    QTest::newRow("ok runs ok callback") << true << true << "btnSend" << 1 << 0;
    QTest::newRow("cancel runs cancel callback") << true << true << "btnCancel" << 0 << 1;
    QTest::newRow("cancel without callback only hides") << true << false << "btnCancel" << 0 << 0;
}

void TestAlert::buttons()
{
    QFETCH(bool, confirm);
    QFETCH(bool, withCancel);
    QFETCH(QString, tap);
    QFETCH(int, okRuns);
    QFETCH(int, cancelRuns);
    PanelFixture f;
    int ok = 0, cancel = 0;
    // Both lambdas count into locals by reference, which is sound because the tap happens before
    // this function returns.
    f.panel->showAlertMsg(QStringLiteral("Question?"), Callback([&] { ++ok; }),
                          withCancel ? Callback([&] { ++cancel; }) : Callback(), confirm);
    QCOMPARE(f.shows("btnClose"), !confirm);
    QCOMPARE(f.shows("btnSend"), confirm);
    QCOMPARE(f.shows("btnCancel"), confirm);
    // The button named btnSend wears the btnOK text. Texts are checked in all rows, including
    // those where the button is hidden.
    QCOMPARE(f.button("btnSend")->text(), QStringLiteral("\u786E\u5B9A"));
    QCOMPARE(f.button("btnClose")->text(), QStringLiteral("\u5173\u95ED"));
    QTest::mouseClick(f.button(qPrintable(tap)), Qt::LeftButton);
    QCOMPARE(ok, okRuns);
    QCOMPARE(cancel, cancelRuns);
    QVERIFY(!f.panel->isVisible());
}

// Pins the order of a tap: the callback runs while the panel is still visible, and the closed
// signal follows it.
void TestAlert::callbackRunsBeforeHide()
{
    PanelFixture f;
    bool visibleDuringCallback = false;
    QStringList order;
    QObject::connect(f.panel, &MessagePanel::closed, [&] { order << QStringLiteral("closed"); });
    f.panel->showAlertMsg(QStringLiteral("m"), Callback([&] {
                              visibleDuringCallback = f.panel->isVisible();
                              order << QStringLiteral("callback");
                          }));
    QTest::mouseClick(f.button("btnClose"), Qt::LeftButton);
    QVERIFY(visibleDuringCallback);
    QCOMPARE(order, (QStringList{QStringLiteral("callback"), QStringLiteral("closed")}));
}

void TestAlert::panelKeepsTapsFromPage()
{
    PanelFixture f;
    // A first tap with the panel hidden proves that the button can be reached; without it, the
    // unchanged count under the panel would prove nothing.
    f.tapPage();
    QCOMPARE(f.pageClicks, 1);
    f.panel->showAlertMsg(QStringLiteral("m"));
    f.tapPage();
    QCOMPARE(f.pageClicks, 1);
    QTest::mouseClick(f.button("btnClose"), Qt::LeftButton);
    f.tapPage();
    QCOMPARE(f.pageClicks, 2);
}

void TestAlert::secondMessageReplacesFirst()
{
    PanelFixture f;
    int first = 0, second = 0, firstCancel = 0;
    // The first message sets both callbacks and the confirm buttons, so anything left over from it
    // would show up after the second one.
    f.panel->showAlertMsg(QStringLiteral("one"), Callback([&] { ++first; }), Callback([&] { ++firstCancel; }),
                          true);
    f.panel->showAlertMsg(QStringLiteral("two"), Callback([&] { ++second; }));
    QCOMPARE(f.message(), QStringLiteral("two"));
    QVERIFY(f.shows("btnClose"));
    QVERIFY(!f.shows("btnCancel"));
    // The second call passes no cancel callback, and that absence must clear the stored one
    // instead of keeping it.
    QVERIFY(f.form()->cancelBtnCallback().isEmpty());
    QTest::mouseClick(f.button("btnClose"), Qt::LeftButton);
    QCOMPARE(first, 0);
    QCOMPARE(firstCancel, 0);
    QCOMPARE(second, 1);
}

void TestAlert::callbackMayShowNextMessage()
{
    PanelFixture f;
    int nextRuns = 0;
    // Since a callback runs before the panel hides, the hiding step must notice that a new message
    // was shown meanwhile.
    f.panel->showAlertMsg(QStringLiteral("Saved."), Callback([&] {
                              f.panel->showAlertMsg(QStringLiteral("Next step?"),
                                                    Callback([&] { ++nextRuns; }), {}, true);
                          }));
    QTest::mouseClick(f.button("btnClose"), Qt::LeftButton);
    // The message shown by the callback stays up instead of vanishing unseen.
    QVERIFY(f.panel->isVisible());
    QCOMPARE(f.message(), QStringLiteral("Next step?"));
    QTest::mouseClick(f.button("btnSend"), Qt::LeftButton);
    QCOMPARE(nextRuns, 1);
    QVERIFY(!f.panel->isVisible());
}

// Variants are shown one after another on one form. Sizes are in layout units before scaling, and
// what a variant does not set stays as the previous one left it.
void TestAlert::sizeVariants_data()
{
    QTest::addColumn<QList<int>>("variants");
    QTest::addColumn<QSize>("units");
    QTest::addColumn<int>("buttonUnits");
    const int w0 = AlertForm::InitialWidth, h0 = AlertForm::InitialHeight;
    QTest::newRow("0 keeps the initial size") << QList<int>{0} << QSize(w0, h0) << 90;
    QTest::newRow("unlisted is 0") << QList<int>{5} << QSize(w0, h0) << 90;
    QTest::newRow("1") << QList<int>{1} << QSize(w0, 130) << 160;
    QTest::newRow("2") << QList<int>{2} << QSize(w0, 160) << 90;
    QTest::newRow("3") << QList<int>{3} << QSize(w0, 195) << 160;
    QTest::newRow("7") << QList<int>{7} << QSize(250, 110) << 90;
    // Variant 0 sets no size of its own, so the 250 x 110 from variant 7 remains.
    QTest::newRow("7 then 0 keeps 250 x 110") << QList<int>{7, 0} << QSize(250, 110) << 90;
    QTest::newRow("7 then 3 keeps the width") << QList<int>{7, 3} << QSize(250, 195) << 160;
    // The height of 130 stays from variant 1, but the button width is set anew by each variant and
    // returns to 90.
    QTest::newRow("1 then 0 narrows the buttons") << QList<int>{1, 0} << QSize(w0, 130) << 90;
}

void TestAlert::sizeVariants()
{
    QFETCH(QList<int>, variants);
    QFETCH(QSize, units);
    QFETCH(int, buttonUnits);
    const double dpi = 1.6;
    PanelFixture f(dpi);
    for (int v : variants)
        f.panel->showAlertMsg(QStringLiteral("m"), {}, {}, true, v);
    QCOMPARE(f.form()->layoutSize(), units);
    // Pixels are layout units times the rate, rounded: 250 x 110 at 1.6 gives 400 x 176, and
    // 90-unit buttons become 144 wide.
    QCOMPARE(f.form()->size(), QSize(qRound(units.width() * dpi), qRound(units.height() * dpi)));
    QCOMPARE(f.button("btnSend")->width(), qRound(buttonUnits * dpi));
    QCOMPARE(f.button("btnCancel")->width(), qRound(buttonUnits * dpi));
}

void TestAlert::noBundleKeepsSizeAndTexts()
{
    // Undoes the texts init() loaded, and has to come before the fixture so that the form is built
    // without them.
    KavantModelLocator::getInstance()->reset();
    PanelFixture f(1.0);
    const QString closeBefore = f.button("btnClose")->text();
    QVERIFY(!closeBefore.isEmpty()); // never a blank button
    f.panel->showAlertMsg(QStringLiteral("Network error"), {}, {}, false, 7);
    QVERIFY(f.panel->isVisible());
    QCOMPARE(f.message(), QStringLiteral("Network error"));
    // Without a bundle, variant 7 must not resize the form either.
    QCOMPARE(f.form()->layoutSize(), QSize(AlertForm::InitialWidth, AlertForm::InitialHeight));
    QCOMPARE(f.button("btnClose")->text(), closeBefore);

    // Once the bundle arrives, start-up's setLabels(0) brings its texts.
    KavantModelLocator::getInstance()->bundle = QJsonValue(QString()); // a blank bundle reply
    // A blank reply is not a usable bundle, so the existing label has to survive it.
    f.form()->setLabels(0);
    QCOMPARE(f.button("btnClose")->text(), closeBefore);
    loadBundle();
    f.form()->setLabels(0);
    QCOMPARE(f.button("btnClose")->text(), QStringLiteral("\u5173\u95ED"));
}

void TestAlert::looksLikeThePhonePanel_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("variant");
    QTest::newRow("1080x1920 close") << QSize(1080, 1920) << false << 0;
    QTest::newRow("1080x1920 confirm 3") << QSize(1080, 1920) << true << 3;
    QTest::newRow("720x1280 booking 7") << QSize(720, 1280) << false << 7;
}

void TestAlert::looksLikeThePhonePanel()
{
    QFETCH(QSize, screen);
    QFETCH(bool, confirm);
    QFETCH(int, variant);
    // The rate follows the longer side: 1920 / 1200 is 1.6 and 1280 / 1200 is about 1.07.
    const double dpi = qMax(screen.width(), screen.height()) / 1200.0;
    PanelFixture f(dpi, screen);
    f.panel->showAlertMsg(QStringLiteral("The class has not started yet. Please come back at 19:30."), {}, {},
                          confirm, variant);
    const QImage shot = f.root->grab().toImage();
    // The grabbed image is measured in device pixels, so this equality needs a device pixel ratio
    // of 1.
    QCOMPARE(shot.size(), screen);
    const QRect form = f.form()->geometry();
    QVERIFY(f.root->rect().contains(form)); // centred inside the screen, nothing cut off
    // One pixel of slack absorbs the integer rounding of the centre.
    QCOMPARE(qAbs(form.center().x() - screen.width() / 2) <= 1, true);
    // Black panel with white text.
    const QPoint inside = form.topLeft() + QPoint(form.width() / 2, qRound(6 * dpi));
    // The sample lies 6 units below the top edge at mid-width, and the mask drops the alpha byte
    // before comparing.
    QCOMPARE(shot.pixelColor(inside).rgb() & 0xFFFFFF, 0x000000u);
    const QRect msg(
        f.form()->findChild<QLabel *>(QStringLiteral("lblMsg"))->mapTo(f.root.get(), QPoint(0, 0)),
        f.form()->findChild<QLabel *>(QStringLiteral("lblMsg"))->size());
    // Even under a page style sheet the message area is black, with white glyphs on it.
    int white = 0, black = 0, total = 0;
    // Steps of two pixels both ways sample about a quarter of the area.
    for (int y = msg.top(); y <= msg.bottom(); y += 2) {
        for (int x = msg.left(); x <= msg.right(); x += 2) {
            const int l = shot.pixelColor(x, y).lightness();
            // The comparisons add 0 or 1. Greys from 20 to 200, such as smoothed glyph edges,
            // count only towards the total.
            white += l > 200;
            black += l < 20;
            ++total;
        }
    }
    QVERIFY2(black > total * 3 / 4, "message area is not black");
    QVERIFY2(white > 20, "no message text drawn");
    const QByteArray dir = qgetenv("LUMORA_SHOTS_DIR");
    // Images are written only when this variable names a folder; the checks above run either way.
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        // The row's tag becomes the file name with spaces replaced, for example
        // alert-1080x1920_close.png.
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/alert-%1.png")
                                                    .arg(QString::fromLatin1(QTest::currentDataTag())
                                                             .replace(QLatin1Char(' '), QLatin1Char('_'))));
    }
}

QTEST_MAIN(TestAlert)
#include "tst_alert.moc"
