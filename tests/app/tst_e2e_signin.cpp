/*
 * Walks one member through the app from the home page to the class page and checks each stop on
 * the way. The same walk runs once for each screen size in the data table, against the peers that
 * SignInWorld starts once for the whole run. Each page is opened by a tap on the page before, so a
 * failed step ends the row. The helper checkPage looks at the layout of the login, member area and
 * session pages, and the last part compares the class state that the earlier replies have filled
 * in.
 */
#include "SignInWorld.h"

#include "widgets/GradeBar.h"

#include <QDir>
#include <QImage>

using K = KavantConstants;
using namespace SignInSteps;

// From start-up through the sign-in form, the member area and the session page to the class
// page, at two phone sizes; the pages on the way keep every visible control on the screen. With
// LUMORA_SCREENSHOT_DIR set, each page is saved there as a PNG, in Chinese and in English.
class TestE2eSignIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void startToClassPage_data();
    void startToClassPage();

private:
    void checkPage(Lumora &app, QWidget *page, const QString &name);

    SignInWorld m_world;
    // Screen size as text, such as 1080x1920. It is set at the start of each row, before the first
    // checkPage, and keeps the pictures of the two sizes under different names.
    QString m_tag;
};

void TestE2eSignIn::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestE2eSignIn::init()
{
    // Qt Test calls init before each data row, so both screen sizes begin from a reset world.
    m_world.resetWorld();
}

void TestE2eSignIn::cleanupTestCase()
{
    m_world.stopPeers();
}

// Compares each visible widget below the page with the app's rectangle, then saves the pictures if
// a folder is set. The layout check comes first because the pictures need a change of language.
void TestE2eSignIn::checkPage(Lumora &app, QWidget *page, const QString &name)
{
    QVERIFY2(page->isVisible(), qPrintable(name));
    QCoreApplication::processEvents();
    const QRect screen = app.rect();
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->size().isEmpty())
            continue;
        // Controls inside a scrolled area may sit below the fold; their viewport must not.
        if (w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("qt_scrollarea_viewport"))
            continue;
        // Looks for a scroll viewport at any depth between the widget and the page. The walk stops
        // at the page itself, so a viewport further out does not exempt anything.
        bool scrolled = false;
        for (QWidget *p = w->parentWidget(); p && p != page; p = p->parentWidget())
            scrolled = scrolled || p->objectName() == QLatin1String("qt_scrollarea_viewport");
        if (scrolled)
            continue;
        // The position is mapped to the app's coordinates, since a widget's own position is
        // relative to its parent. At 1080 pixels wide, a control 100 wide at x 1000 would end at
        // 1100 and fail, while one that fills the screen exactly passes.
        const QRect r(w->mapTo(&app, QPoint(0, 0)), w->size());
        QVERIFY2(screen.contains(r), qPrintable(QStringLiteral("%1: %2 at %3,%4 %5x%6 leaves the screen")
                                                    .arg(name, w->objectName())
                                                    .arg(r.x())
                                                    .arg(r.y())
                                                    .arg(r.width())
                                                    .arg(r.height())));
    }
    const QString dir = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // Language 3 gives the zh picture and 1 the en picture. The loop ends on 1, so the app is
        // left in that language for the steps that follow.
        for (int lang : {3, 1}) {
            app.loadResourceBundle(lang);
            QTRY_VERIFY_WITH_TIMEOUT(!app.bundleLoaded, 5000);
            QCoreApplication::processEvents();
            app.grab().save(dir +
                            QStringLiteral("/signin-%1-%2-%3.png")
                                .arg(m_tag, name, lang == 1 ? QStringLiteral("en") : QStringLiteral("zh")));
        }
    }
}

void TestE2eSignIn::startToClassPage_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1080x1920") << QSize(1080, 1920);
    QTest::newRow("720x1280") << QSize(720, 1280);
}

void TestE2eSignIn::startToClassPage()
{
    QFETCH(QSize, screen);
    m_tag = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    auto app = m_world.startApp(screen);
    QVERIFY(app);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);

    auto *homeSignIn = app->ui.hboxMainMenu->findChild<QPushButton *>(QStringLiteral("btnMainLogin"));
    QVERIFY(homeSignIn);
    tap(homeSignIn);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_LOGIN);
    QTest::keyClicks(app->ui.tiUsername, QStringLiteral("amy.normal@lumora.test"));
    QTest::keyClicks(app->ui.tiPassword, QStringLiteral("Lumora-1on1"));
    checkPage(*app, app->ui.hboxMemberLoginForm, QStringLiteral("login"));
    tap(app->ui.btnLogin);
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlSpinner->isVisible(), 5000);
    // The member area may open with the self-test reminder; the member closes it first.
    if (auto *form = app->findChild<QWidget *>(QStringLiteral("alertMsgForm")); form && form->isVisible()) {
        QTest::qWait(400);
        tap(form->findChild<QWidget *>(QStringLiteral("btnClose")));
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000);
    }
    checkPage(*app, app->ui.vboxMemberArea, QStringLiteral("memberarea"));

    // The spy is made before the tap, because the photo may arrive while the test still waits for
    // the page, and a later spy would miss it.
    QSignalSpy photo(&app->member().intro(), &SessionIntroPage::consultantPhotoLoaded);
    tap(app->ui.imgEnterSessionRoom);
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, K::MOBILE_PAGE_SESSION, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!photo.isEmpty(), 10000);
    // The first index picks the first emission, the second its first argument, which tells whether
    // the photo loaded.
    QVERIFY(photo.at(0).at(0).toBool());
    QCOMPARE(app->member().intro().txtStartSession1->text(), QStringLiteral("Ordering at a Restaurant"));
    QCOMPARE(app->member().intro().imgVocabulary->level(), 9);
    checkPage(*app, app->ui.vboxSession, QStringLiteral("session"));

    tap(app->ui.imgEnterKavant);
    // Needs no wait: the kind of class is already known from the session page, before the class is
    // entered.
    QVERIFY(app->classroom().isOneToOneSession);
    QVERIFY(confirmHeadset(*app));
    QVERIFY(app->ui.vboxKavant->isVisible());
    QVERIFY(!app->ui.vboxSession->isVisible());
    // The class entry parameters the class login reads.
    QCOMPARE(app->classroom().sessionSn, QStringLiteral("2026122619300001"));
    QCOMPARE(app->classroom().userSn, QStringLiteral("30001"));
    QCOMPARE(app->classroom().sessionRoomId, QStringLiteral("session_9001"));
    QCOMPARE(app->classroom().sessionRoomRandStr, QStringLiteral("k7Q2xP9a"));
    QCOMPARE(app->classroom().classType, 1);
    QCOMPARE(app->classroom().compStatus, QStringLiteral("mestrel"));
    QCOMPARE(app->classroom().browser, QStringLiteral("5"));
    QCOMPARE(app->classroom().materialPreviewNum, QStringLiteral("M10234"));
    QVERIFY(app->classroom().launchFromAndroidFlag);
    // Entered from the member area: the class page takes the integration login.
    QVERIFY(app->classroom().integrationMode);
    QCOMPARE(app->ratings().detail.startTime, QStringLiteral("2026/12/26  19:30~20:15"));
    // Every request of the way was accepted by the service as sent.
    for (const QJsonValue &r : m_world.requests())
        QVERIFY2(r.toObject().value(QStringLiteral("reason")).toString().isEmpty(),
                 qPrintable(r.toObject().value(QStringLiteral("path")).toString()));
}

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included here at the
// end.
QTEST_MAIN(TestE2eSignIn)
#include "tst_e2e_signin.moc"
