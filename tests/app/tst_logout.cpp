#include "SignInWorld.h"

#include "ui/dialogs/AlertForm.h"
#include "widgets/Picture.h"

#include <QMouseEvent>
#include <QTimer>

using K = KavantConstants;

// The member logout, the sign-up link and the enter tiles, through the application's controls.
class TestLogout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void logoutClearsTheMember_data();
    void logoutClearsTheMember();
    void signUpOpensTheBrowser_data();
    void signUpOpensTheBrowser();
    void enterTilesAsk();
    void playbackEntries_data();
    void playbackEntries();

private:
    std::unique_ptr<Lumora> signedIn(const QString &account, const QString &password);

    SignInWorld m_world;
};

void TestLogout::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestLogout::init()
{
    m_world.resetWorld();
}

void TestLogout::cleanupTestCase()
{
    m_world.stopPeers();
}

std::unique_ptr<Lumora> TestLogout::signedIn(const QString &account, const QString &password)
{
    auto app = m_world.startApp();
    if (!app)
        return nullptr;
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_LOGIN);
    app->ui.tiUsername->setText(account);
    app->ui.tiPassword->setText(password);
    QTest::mouseClick(app->ui.btnLogin, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return app->curMobilePage == K::MOBILE_PAGE_MEMBER_AREA; }, 10000))
        return nullptr;
    return app;
}

void TestLogout::logoutClearsTheMember_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("1-to-1 member") << "amy.normal@lumora.test"
                                   << "Lumora-1on1";
    QTest::newRow("branded member") << "zoe.zestra@lumora.test"
                                    << "Zestra-1on1";
}

// The logout button ends on the home page with nobody signed in, and a restart signs nobody in.
void TestLogout::logoutClearsTheMember()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    auto app = signedIn(account, password);
    QVERIFY(app);
    QTRY_VERIFY_WITH_TIMEOUT(!m_world.storedSignIn().value_or(QString()).isEmpty(), 10000);
    QVERIFY(app->pageUi.btnLogout->isVisible());
    // As after a class or the local demonstration's sign-in: the attendee panel in the banner's place.
    app->showWebConf(true);

    QTest::mouseClick(app->pageUi.btnLogout, Qt::LeftButton);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
    QVERIFY(!app->member().loginSuccessFlag);
    QVERIFY(!app->member().demoForAndroidFlag);
    QVERIFY(!app->logoutBtnClicked);
    QVERIFY(app->member().memberUsername.isEmpty());
    QVERIFY(app->member().memberPassword.isEmpty());
    QVERIFY(app->ui.tiUsername->text().isEmpty());
    QVERIFY(app->ui.tiPassword->text().isEmpty());
    QVERIFY(app->ui.lblLoginUsername->text().isEmpty());
    QVERIFY(!app->ui.hboxBarReg->isVisible());
    QVERIFY(!app->pageUi.btnLogout->isVisible());
    // The home page is whole again: its picture is back.
    QTRY_VERIFY_WITH_TIMEOUT(app->ui.imgBanner->isVisible() && app->ui.imgBanner->height() > 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_world.storedSignIn().value_or(QStringLiteral("unread")), QString(), 10000);

    // A restart: the start-up finds no stored sign-in and asks nobody to sign in.
    app.reset();
    m_world.resetRequests();
    app = m_world.startApp();
    QVERIFY(app);
    QTest::qWait(300);
    QVERIFY(!app->member().loginSuccessFlag);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
    QVERIFY(m_world.requestsTo(QStringLiteral("/sondel/app/CertifyAccount.aspx")).isEmpty());
}

void TestLogout::signUpOpensTheBrowser_data()
{
    QTest::addColumn<bool>("editionTwo");
    QTest::addColumn<QString>("page"); // HOST: the API host of edition one
    QTest::newRow("edition two") << true << "http://MAIN/aspx/portal/Login/UserRegister";
    QTest::newRow("edition one") << false << "http://API/aspx/Mvc/User/Register";
}

// The sign-up link opens the registration page in the system browser, never inside the app.
void TestLogout::signUpOpensTheBrowser()
{
    QFETCH(bool, editionTwo);
    QFETCH(QString, page);
    auto app = m_world.startApp();
    QVERIFY(app);
    QList<QUrl> opened;
    Platform::instance().openBrowser = [&](const QUrl &url) { opened << url; };
    app->isMestrelDisplayMode = editionTwo;
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_LOGIN);
    app->ui.lblSignup->show();
    QTRY_VERIFY(app->ui.lblSignup->isVisible());
    QTest::mouseClick(app->ui.lblSignup, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().toString(),
             QString(page)
                 .replace(QLatin1String("MAIN"), EditionSettings::Hosts::MESTREL_MAIN_WEB_HOST)
                 .replace(QLatin1String("API"), K::LUMORA_API_HOST));
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_LOGIN);
    Platform::instance().openBrowser = [](const QUrl &) {};
}

// The enter tile asks in the mode granted at sign-in, the free-lobby tile asks the lobby.
void TestLogout::enterTilesAsk()
{
    auto app = signedIn(QStringLiteral("dan.lobby@lumora.test"), QStringLiteral("Lumora-lobby"));
    QVERIFY(app);
    m_world.resetRequests();
    K::PRODUCT_MODE = K::PRODUCT_DEMO;
    QVERIFY(app->ui.imgEnterSessionRoom->isVisible());
    QTest::mouseClick(app->ui.imgEnterSessionRoom, Qt::LeftButton);
    QCOMPARE(K::PRODUCT_MODE, K::ORG_PRODUCTION_MODE);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_world.requestsTo(QStringLiteral("/ReservationAPI/ReservationService/ViewMaterial")).size(), 1,
        10000);
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlSpinner->isVisible(), 10000);
    if (auto *d = SignInSteps::openDialog(*app))
        d->close();
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);

    Picture *lobby = app->member().memberArea().imgEnterFreeSessionRoom;
    QVERIFY(lobby->isVisible());
    QTest::mouseClick(lobby, Qt::LeftButton);
    QVERIFY(app->classroom().integrationMode);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_world.requestsTo(QStringLiteral("/program/free_lobby/mobilegetClassAPI.asp")).size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(app->curMobilePage, K::MOBILE_PAGE_KAVANT, 10000);
}

void TestLogout::playbackEntries_data()
{
    QTest::addColumn<bool>("library");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("userSn");  // "member": the member's own serial
    QTest::addColumn<QString>("message"); // the refusal, or empty
    QTest::newRow("library video") << true << "_recording_room5001_7_5001" << int(K::MOBILE_PAGE_RECORDING)
                                   << "4486"
                                   << "";
    QTest::newRow("attended class") << false << "_recording_room5002_3_5002"
                                    << int(K::MOBILE_PAGE_REVIEW_VIDEO) << "member"
                                    << "";
    QTest::newRow("four parts") << true << "_recording_room5001_7" << int(K::MOBILE_PAGE_RECORDING) << "4486"
                                << "Invalid recorded file name";
    QTest::newRow("no name") << false << "" << int(K::MOBILE_PAGE_REVIEW_VIDEO) << "member"
                             << "Recorded file name not found";
}

// The library's play button and a row of the attended classes open the recording page and start
// the class entry in playback under the serial each names.
void TestLogout::playbackEntries()
{
    QFETCH(bool, library);
    QFETCH(QString, file);
    QFETCH(int, page);
    QFETCH(QString, userSn);
    QFETCH(QString, message);
    auto app = signedIn(QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1"));
    QVERIFY(app);
    if (library) {
        app->videoThumbNailgClicked(QJsonObject{{"title", "Lesson"}, {"filename", file}});
        QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO);
        QTRY_VERIFY(app->ui.imgVideoThumbNailBtnPlay->isVisible());
        // The play button reaches this entry once playback can look the recording up; until then
        // it says the recording cannot be played (tst_layout).
        app->onHandleRecordingClick();
    } else {
        app->toReviewClass(file);
    }
    QCOMPARE(app->curMobilePage, page);
    QVERIFY(app->isPlayback);
    ClassroomController &c = app->classroom();
    QCOMPARE(c.recordingFileName, file);
    QCOMPARE(c.userSn, userSn == QLatin1String("member") ? app->member().loginUser().ClientSn() : userSn);
    if (message.isEmpty()) {
        const QStringList parts = file.split(QLatin1Char('_'));
        QCOMPARE(c.sessionRoomId, parts.at(2));
        QCOMPARE(c.sessionSn, parts.at(4));
        // The playback page's timers, made once for the run.
        QVERIFY(c.timers().bwDispTimer && c.timers().allStudentTimeCodeSyncTimer &&
                c.timers().timeCodeAdjustTimer);
        QCOMPARE(c.timers().bwDispTimer->interval(), 15000);
    } else {
        QTRY_VERIFY(app->alertMsgForm && app->alertMsgForm->isVisible());
        QCOMPARE(app->alertMsgForm->message(), message);
    }
    // The spinner does not stay up over the recording view: the lookup of a recording the
    // service does not keep ends with its message.
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlSpinner->isVisible(), 15000);
}

QTEST_MAIN(TestLogout)
#include "tst_logout.moc"
