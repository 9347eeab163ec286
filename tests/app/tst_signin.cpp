#include "SignInWorld.h"

#include "ui/dialogs/MessagePanel.h"
#include "widgets/SignInUtil.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

using K = KavantConstants;

namespace {

const QString certifyPath = QStringLiteral("/sondel/app/CertifyAccount.aspx");

QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    capturedMessages << text;
}

} // namespace

class TestSignIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void formSignIn_data();
    void formSignIn();
    void refused_data();
    void refused();
    void emptyFieldsSendNothing_data();
    void emptyFieldsSendNothing();
    void faultKeepsThePage();
    void unreachableHostFailsVisibly_data();
    void unreachableHostFailsVisibly();
    void failedAutomaticSignInLeavesNoMark_data();
    void failedAutomaticSignInLeavesNoMark();
    void automaticSignInStaysOnItsPage();
    void demonstrationAccountAfterNormalOne();
    void localDemonstrationAccounts_data();
    void localDemonstrationAccounts();
    void storedLocalDemonstrationLandsHome();
    void demonstrationPasswordFromDeployment();
    void passwordNeverLoggedOrShown();
    void shownName_data();
    void shownName();

private:
    // Types into the form and presses the sign-in button.
    void signInByForm(Lumora &app, const QString &name, const QString &password);
    // The form's sign-in has answered: the button is usable again and the spinner is gone.
    static bool answered(Lumora &app)
    {
        return app.ui.btnLogin->isEnabled() && !app.ui.pnlSpinner->isVisible();
    }

    SignInWorld m_world;
};

void TestSignIn::initTestCase()
{
    QString error;
    QVERIFY2(m_world.startPeers(&error), qPrintable(error));
}

void TestSignIn::init()
{
    m_world.resetWorld();
}

void TestSignIn::cleanupTestCase()
{
    m_world.stopPeers();
}

void TestSignIn::signInByForm(Lumora &app, const QString &name, const QString &password)
{
    app.gotoMobilePage(K::MOBILE_PAGE_MEMBER_LOGIN);
    app.ui.tiUsername->setText(name);
    app.ui.tiPassword->setText(password);
    QTest::mouseClick(app.ui.btnLogin, Qt::LeftButton);
}

void TestSignIn::formSignIn_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("productMode");
    QTest::addColumn<int>("grantedMode");
    QTest::addColumn<int>("clientSn");
    QTest::addColumn<int>("sessionType");
    // Enabled tiles in the order 1on1, 1on61, ss, sss, schedule, feedback, review; then the
    // visible enter tile, demonstration tile and branded grid.
    QTest::addColumn<QString>("tiles");

    QTest::newRow("1-to-1") << "amy.normal@lumora.test"
                            << "Lumora-1on1" << K::PRODUCT_NORMAL << K::PRODUCT_NORMAL << 30001 << 7
                            << "1000111 E--";
    QTest::newRow("1-to-1 and 1-to-6 without type")
        << "ben.small@lumora.test"
        << "Lumora-1on6" << K::PRODUCT_NORMAL << K::PRODUCT_NORMAL << 30002 << 4 << "1100111 E--";
    QTest::newRow("1-to-6 with type as text, serial as text")
        << "cara.six@lumora.test"
        << "Lumora-six5" << K::PRODUCT_NORMAL << K::PRODUCT_NORMAL << 30003 << 5 << "0100111 E--";
    QTest::newRow("special and live sessions")
        << "dan.lobby@lumora.test"
        << "Lumora-lobby" << K::PRODUCT_NORMAL << K::PRODUCT_NORMAL << 30004 << -1 << "0011111 E--";
    QTest::newRow("no product") << "eve.nocontract@lumora.test"
                                << "Lumora-none" << K::PRODUCT_NORMAL << K::PRODUCT_NORMAL << 30005 << -1
                                << "0000001 ---";
    QTest::newRow("branded line") << "zoe.zestra@lumora.test"
                                  << "Zestra-1on1" << K::PRODUCT_ZESTRA_SESSION << K::PRODUCT_ZESTRA_SESSION
                                  << 30006 << -1 << "0000110 --Z";
    QTest::newRow("branded and demonstration is branded")
        << "zed.zestrademo@lumora.test"
        << "Zestra-demo" << K::PRODUCT_ZESTRA_SESSION << K::PRODUCT_ZESTRA_SESSION << 30007 << -1
        << "0000110 --Z";
    QTest::newRow("demonstration account")
        << "dora.demo@lumora.test"
        << "Demo-meet" << K::PRODUCT_DEMO << K::PRODUCT_NORMAL << 30008 << -1 << "0000000 -D-";
    QTest::newRow("blanks, reserved characters and Chinese")
        << "li wei+tag@lumora.test" << QString::fromUtf8("p&ss= w%rd/中?#") << K::PRODUCT_NORMAL
        << K::PRODUCT_NORMAL << -2 << 7 << "1000111 E--";
}

void TestSignIn::formSignIn()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, productMode);
    QFETCH(int, grantedMode);
    QFETCH(int, clientSn);
    QFETCH(int, sessionType);
    QFETCH(QString, tiles);

    auto app = m_world.startApp();
    QVERIFY(app);
    signInByForm(*app, account, password);
    QVERIFY(app->ui.pnlSpinner->isVisible());
    QVERIFY(!app->ui.btnLogin->isEnabled());
    QCOMPARE(SignInUtil::alphaOf(app->ui.btnLogin), 0.3);
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 10000);

    QVERIFY(app->member().loginSuccessFlag);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
    QVERIFY(app->ui.vboxMemberArea->isVisible());
    QCOMPARE(K::PRODUCT_MODE, productMode);
    QCOMPARE(K::ORG_PRODUCTION_MODE, grantedMode);
    if (clientSn > 0)
        QCOMPARE(app->member().clientSn, clientSn);
    QCOMPARE(app->member().smallClassSessionType, sessionType);
    QCOMPARE(app->ui.lblLoginUsername->text(), account.section(QLatin1Char('@'), 0, 0));
    QVERIFY(!app->ui.lblLoginFail->isVisible());
    QVERIFY(!app->member().autoLoginFlag);
    QVERIFY(MemberController::toCheckFirstReserve);

    const QList<Picture *> enabledTiles = {app->ui.img1on1,  app->ui.img1on61,    app->ui.imgss,
                                           app->ui.imgsss,   app->ui.imgschedule, app->ui.imgFeedback,
                                           app->ui.imgReview};
    QString seen;
    for (Picture *tile : enabledTiles)
        seen += tile->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    seen += QLatin1Char(' ');
    seen += app->ui.imgEnterSessionRoom->isVisible() ? QLatin1Char('E') : QLatin1Char('-');
    seen += app->member().memberArea().imgEnterDemoSessionRoom->isVisible() ? QLatin1Char('D') : QLatin1Char('-');
    seen += app->member().memberArea().gridZestraSessionMemberArea->isVisible() ? QLatin1Char('Z') : QLatin1Char('-');
    if (productMode == K::PRODUCT_ZESTRA_SESSION) {
        // The branded grid replaces the normal one; its own tiles carry the state.
        QVERIFY(!app->ui.gridMemberArea->isVisible());
        QCOMPARE(app->ui.imgZS1on1->isEnabled(), account.startsWith(QLatin1String("zoe")));
        QCOMPARE(app->curSelectedProduct, -1);
        seen = QStringLiteral("0000") + seen.mid(4, 2) + QLatin1Char('0') + seen.mid(7);
    }
    QCOMPARE(seen, tiles);

    // Class settings of a member sign-in.
    QVERIFY(!app->member().demoForAndroidFlag);
    QVERIFY(!app->classroom().allVideoEnabled);
    QCOMPARE(app->classroom().videoBandwidth, K::VIDEO_BANDWIDTH);
    QCOMPARE(app->classroom().serverToClientBW, K::SERVER_TO_CLIENT_BANDWIDTH);

    // The request as the service read it: names in order, each value encoded and decoded back.
    const QJsonArray sent = m_world.requestsTo(certifyPath);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).toObject().value(QStringLiteral("reason")).toString(), QString());
    QCOMPARE(SignInWorld::fields(sent.at(0)),
             QStringList({QStringLiteral("Account=") + account, QStringLiteral("Password=") + password,
                          QStringLiteral("WebSite=mestrel")}));

    // The sign-in is stored for the next start.
    QTRY_COMPARE_WITH_TIMEOUT(m_world.storedSignIn().value_or(QString()),
                              account + QLatin1Char('|') + password, 10000);
}

void TestSignIn::refused_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("signUp");

    QTest::newRow("not approved") << "refused@lumora.test"
                                  << "Lumora-refused" << false;
    QTest::newRow("wrong password") << "amy.normal@lumora.test"
                                    << "Lumora-1on2" << false;
    QTest::newRow("unknown name") << "nobody@lumora.test"
                                  << "whatever" << false;
    QTest::newRow("blank reply") << "blank@lumora.test"
                                 << "Lumora-blank" << false;
    QTest::newRow("not JSON") << "garbled@lumora.test"
                              << "Lumora-garbled" << false;
    QTest::newRow("sign-up offered") << "refused@lumora.test"
                                     << "Lumora-refused" << true;
}

void TestSignIn::refused()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, signUp);

    auto app = m_world.startApp();
    QVERIFY(app);
    app->mobileSignUpFlag = signUp;
    signInByForm(*app, account, password);
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 10000);
    QVERIFY(app->ui.lblLoginFail->isVisible());
    QCOMPARE(app->ui.lblSignup->isVisible(), signUp);
    QVERIFY(app->ui.lblLoginUsername->text().isEmpty());
    QVERIFY(!app->member().loginSuccessFlag);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_LOGIN);
    QCOMPARE(K::PRODUCT_MODE, K::PRODUCT_NORMAL);
    for (Picture *tile :
         {app->ui.img1on1, app->ui.img1on61, app->ui.imgss, app->ui.imgsss, app->ui.imgReview})
        QVERIFY(!tile->isEnabled());
    QCOMPARE(SignInUtil::alphaOf(app->ui.btnLogin), 1.0);
    QVERIFY(!app->ui.pnlAlertMsg->isVisible());
    QCOMPARE(m_world.storedSignIn().value_or(QString()), QString());
}

void TestSignIn::emptyFieldsSendNothing_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("no name") << ""
                             << "Lumora-1on1";
    QTest::newRow("no password") << "amy.normal@lumora.test"
                                 << "";
    QTest::newRow("neither") << ""
                             << "";
}

void TestSignIn::emptyFieldsSendNothing()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    auto app = m_world.startApp();
    QVERIFY(app);
    app->ui.lblLoginUsername->setText(QStringLiteral("left over"));
    signInByForm(*app, account, password);
    QVERIFY(app->ui.lblLoginFail->isVisible());
    QVERIFY(app->ui.lblLoginUsername->text().isEmpty());
    QVERIFY(!app->ui.pnlSpinner->isVisible());
    QCOMPARE(app->authLoginService->sendCount(), 0);
    QTest::qWait(100);
    QCOMPARE(m_world.requestsTo(certifyPath).size(), 0);
}

void TestSignIn::faultKeepsThePage()
{
    auto app = m_world.startApp();
    QVERIFY(app);
    signInByForm(*app, QStringLiteral("fault@lumora.test"), QStringLiteral("Lumora-fault"));
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 10000);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_LOGIN);
    QVERIFY(!app->member().loginSuccessFlag);
    QVERIFY(!app->ui.lblLoginFail->isVisible());
    QVERIFY(!app->ui.pnlAlertMsg->isVisible());
    QCOMPARE(SignInUtil::alphaOf(app->ui.btnLogin), 1.0);
}

// A member web host that cannot be reached fails the sign-in as a refusal does, instead of a tap
// that seems to do nothing; the next sign-in works.
void TestSignIn::unreachableHostFailsVisibly_data()
{
    QTest::addColumn<bool>("listening"); // false: the port refuses; true: accepted, closed at once
    QTest::newRow("connection refused") << false;
    QTest::newRow("closed without a reply") << true;
}

void TestSignIn::unreachableHostFailsVisibly()
{
    QFETCH(bool, listening);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    if (listening)
        connect(&server, &QTcpServer::newConnection, &server, [&server] {
            while (QTcpSocket *s = server.nextPendingConnection())
                s->abort();
        });
    else
        server.close();
    auto app = m_world.startApp();
    QVERIFY(app);
    const QString apiHost = K::LUMORA_API_HOST;
    K::LUMORA_API_HOST = host;
    app->ui.lblLoginUsername->setText(QStringLiteral("left over"));
    signInByForm(*app, QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1"));
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 10000);
    QVERIFY(app->ui.lblLoginFail->isVisible());
    QVERIFY(app->ui.lblLoginUsername->text().isEmpty());
    QVERIFY(!app->member().loginSuccessFlag);
    QVERIFY(!app->ui.pnlAlertMsg->isVisible());
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_LOGIN);
    QCOMPARE(SignInUtil::alphaOf(app->ui.btnLogin), 1.0);

    K::LUMORA_API_HOST = apiHost;
    signInByForm(*app, QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1"));
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app) && app->member().loginSuccessFlag, 10000);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
    QVERIFY(!app->ui.lblLoginFail->isVisible());
}

// A stored sign-in that fails, is refused or is no name|password pair must not leave the
// automatic mark behind: the next sign-in from the form opens the member area and is saved.
void TestSignIn::failedAutomaticSignInLeavesNoMark_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("certifyRequests");
    QTest::newRow("fault") << "fault@lumora.test|Lumora-fault" << 1;
    QTest::newRow("refused") << "refused@lumora.test|Lumora-refused" << 1;
    QTest::newRow("blank reply") << "blank@lumora.test|Lumora-blank" << 1;
    QTest::newRow("three pieces") << "amy.normal@lumora.test|Lumora|1on1" << 0;
    QTest::newRow("no bar") << "amy.normal@lumora.test" << 0;
}

void TestSignIn::failedAutomaticSignInLeavesNoMark()
{
    QFETCH(QString, stored);
    QFETCH(int, certifyRequests);
    m_world.storeSignIn(stored);
    auto app = m_world.startApp();
    QVERIFY(app);
    if (certifyRequests > 0)
        QTRY_VERIFY_WITH_TIMEOUT(app->authLoginService->sendCount() == 1 && answered(*app), 10000);
    else
        QTest::qWait(300);
    QCOMPARE(m_world.requestsTo(certifyPath).size(), certifyRequests);
    QVERIFY(!app->member().autoLoginFlag);
    QVERIFY(!app->member().loginSuccessFlag);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);

    signInByForm(*app, QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1"));
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app) && app->member().loginSuccessFlag, 10000);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
    QTRY_COMPARE_WITH_TIMEOUT(m_world.storedSignIn().value_or(QString()),
                              QStringLiteral("amy.normal@lumora.test|Lumora-1on1"), 10000);
}

void TestSignIn::automaticSignInStaysOnItsPage()
{
    // Home page: the session bar shows the member, the page stays.
    m_world.storeSignIn(QStringLiteral("amy.normal@lumora.test|Lumora-1on1"));
    {
        auto app = m_world.startApp();
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->member().loginSuccessFlag && !app->ui.pnlSpinner->isVisible(), 10000);
        QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
        QVERIFY(!app->member().autoLoginFlag);
        QCOMPARE(app->ui.lblLoginUsername->text(), QStringLiteral("amy.normal"));
        QVERIFY(app->ui.lblLoginUsername->isVisible());
        QVERIFY(app->ui.hboxBarSession->isVisible());
        QCOMPARE(app->member().loginUser().ClientSn(), QStringLiteral("30001"));
    }
    // A slow reply that arrives while another page is shown changes no page.
    m_world.resetRequests();
    m_world.storeSignIn(QStringLiteral("slow@lumora.test|Lumora-slow"));
    auto app = m_world.startApp();
    QVERIFY(app);
    app->gotoMobilePage(K::MOBILE_PAGE_SESSION);
    QTRY_VERIFY_WITH_TIMEOUT(app->member().loginSuccessFlag, 15000);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_SESSION);
    QVERIFY(!app->member().autoLoginFlag);
    // A stored sign-in is not stored again, and a refused one would stay for the next start.
    QCOMPARE(m_world.storedSignIn().value_or(QString()), QStringLiteral("slow@lumora.test|Lumora-slow"));
}

void TestSignIn::demonstrationAccountAfterNormalOne()
{
    auto app = m_world.startApp();
    QVERIFY(app);
    signInByForm(*app, QStringLiteral("dora.demo@lumora.test"), QStringLiteral("Demo-meet"));
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app) && app->member().loginSuccessFlag, 10000);
    QVERIFY(!app->ui.imgEnterSessionRoom->isVisible());
    signInByForm(*app, QStringLiteral("amy.normal@lumora.test"), QStringLiteral("Lumora-1on1"));
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app) && app->member().clientSn == 30001, 10000);
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    QVERIFY(app->ui.imgEnterSessionRoom->isVisible());
    QVERIFY(!app->member().memberArea().imgEnterDemoSessionRoom->isVisible());
    QCOMPARE(K::PRODUCT_MODE, K::PRODUCT_NORMAL);
}

void TestSignIn::localDemonstrationAccounts_data()
{
    QTest::addColumn<QString>("demoPassword"); // the deployment setting
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("outcome"); // local, fail or request
    QTest::addColumn<bool>("editionTwo");

    const QString pw = QStringLiteral("local-demo-test-pass");
    QTest::newRow("45: edition two") << pw << "quenda45" << pw << "local" << true;
    QTest::newRow("4: edition one") << pw << "quenda4" << pw << "local" << false;
    QTest::newRow("400: edition one") << pw << "quenda400" << pw << "local" << false;
    QTest::newRow("mail part is no number") << pw << "quenda49@lumora.test" << pw << "fail" << false;
    QTest::newRow("49: edition two") << pw << "quenda49" << pw << "local" << true;
    QTest::newRow("0 fails") << pw << "quenda0" << pw << "fail" << false;
    QTest::newRow("letters fail") << pw << "quendaabc" << pw << "fail" << false;
    QTest::newRow("other password asks") << pw << "quenda45"
                                         << "other"
                                         << "request" << false;
    QTest::newRow("setting empty asks") << ""
                                        << "quenda45"
                                        << "anything"
                                        << "request" << false;
}

void TestSignIn::localDemonstrationAccounts()
{
    QFETCH(QString, demoPassword);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, outcome);
    QFETCH(bool, editionTwo);

    auto app = m_world.startApp();
    QVERIFY(app);
    K::LOCAL_DEMO_PASSWORD = demoPassword;
    const QJsonObject before = app->member().loginUserObj;
    signInByForm(*app, account, password);
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 10000);
    QTest::qWait(100);
    const int requests = m_world.requestsTo(certifyPath).size();
    if (outcome == QLatin1String("local")) {
        QCOMPARE(requests, 0);
        QVERIFY(app->member().loginSuccessFlag);
        QVERIFY(app->member().demoForAndroidFlag);
        QVERIFY(app->classroom().allVideoEnabled);
        QCOMPARE(app->isMestrelDisplayMode, editionTwo);
        QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
        QCOMPARE(app->ui.lblLoginUsername->text(), account.section(QLatin1Char('@'), 0, 0));
        QCOMPARE(app->ui.imgMemberArea->property("bannerName").toString(), QStringLiteral("bannerGirl2"));
        QCOMPARE(app->classroom().videoQuality, 90.0);
        QCOMPARE(app->classroom().videoWinWidth, 450.0);
        QCOMPARE(app->member().loginUserObj, before);
        // The demonstration layout: participant videos in the left column, no chat.
        QCOMPARE(app->ui.pnlWebConf->parentWidget(),
                 app->member().classPage().classPagePart(QStringLiteral("vboxLeftSide")));
        QVERIFY(app->ui.pnlChat->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(m_world.storedSignIn(editionTwo).value_or(QString()),
                                  account + QLatin1Char('|') + password, 10000);
    } else if (outcome == QLatin1String("fail")) {
        QCOMPARE(requests, 0);
        QVERIFY(!app->member().loginSuccessFlag);
        QVERIFY(app->ui.lblLoginFail->isVisible());
    } else {
        QCOMPARE(requests, 1);
        QVERIFY(!app->member().demoForAndroidFlag);
    }
}

void TestSignIn::storedLocalDemonstrationLandsHome()
{
    K::LOCAL_DEMO_PASSWORD = QStringLiteral("local-demo-test-pass");
    m_world.storeSignIn(QStringLiteral("quenda45|local-demo-test-pass"));
    auto app = std::unique_ptr<Lumora>();
    // resetSettings in start-up keeps deployment settings; set again after the reset to be sure.
    app = m_world.startApp();
    QVERIFY(app);
    QTRY_VERIFY_WITH_TIMEOUT(app->member().loginSuccessFlag, 10000);
    QVERIFY(app->member().demoForAndroidFlag);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_HOME);
    QVERIFY(!app->member().autoLoginFlag);
    QCOMPARE(m_world.requestsTo(certifyPath).size(), 0);
}

void TestSignIn::demonstrationPasswordFromDeployment()
{
    // Off by default: the packed bootstrap names no password.
    QVERIFY(K::LOCAL_DEMO_PASSWORD.isEmpty());
    auto app = m_world.startApp(QSize(720, 1280),
                                QByteArrayLiteral(", \"LOCAL_DEMO_PASSWORD\": \"from-deployment\""));
    QVERIFY(app);
    QCOMPARE(K::LOCAL_DEMO_PASSWORD, QStringLiteral("from-deployment"));
    signInByForm(*app, QStringLiteral("quenda45"), QStringLiteral("from-deployment"));
    QTRY_VERIFY_WITH_TIMEOUT(app->member().loginSuccessFlag, 5000);
    QVERIFY(app->member().demoForAndroidFlag);
    QCOMPARE(m_world.requestsTo(certifyPath).size(), 0);
}

void TestSignIn::passwordNeverLoggedOrShown()
{
    const QString password = QStringLiteral("Lumora-1on1");
    auto app = m_world.startApp();
    QVERIFY(app);
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    signInByForm(*app, QStringLiteral("amy.normal@lumora.test"), password);
    const bool done =
        QTest::qWaitFor([&] { return answered(*app) && app->member().loginSuccessFlag; }, 10000);
    // A refused and a failed sign-in go through the same code that might log.
    signInByForm(*app, QStringLiteral("fault@lumora.test"), QStringLiteral("Lumora-fault"));
    (void)QTest::qWaitFor([&] { return answered(*app); }, 10000);
    qInstallMessageHandler(previous);
    QVERIFY(done);
    for (const QString &line : std::as_const(capturedMessages)) {
        QVERIFY2(!line.contains(password) && !line.contains(QLatin1String("Lumora-fault")),
                 qPrintable(line.left(200)));
    }
    // No visible text on any page shows it: the field echoes dots.
    QCOMPARE(app->ui.tiPassword->echoMode(), QLineEdit::Password);
    for (QLabel *label : app->findChildren<QLabel *>())
        QVERIFY(!label->text().contains(password));
}

void TestSignIn::shownName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("demoNumber");
    QTest::newRow("mail address") << "amy@lumora.test"
                                  << "amy" << 0;
    QTest::newRow("two at signs") << "a@b@c"
                                  << "a" << 0;
    QTest::newRow("no at sign") << "plain name"
                                << "plain name" << 0;
    QTest::newRow("demonstration number") << "quenda45@x"
                                          << "quenda45" << 0;
    QTest::newRow("number up to the next word") << "quenda42quenda7"
                                                << "quenda42quenda7" << 42;
    QTest::newRow("fraction cut") << "quenda4.9"
                                  << "quenda4.9" << 4;
    QTest::newRow("negative") << "quenda-3"
                              << "quenda-3" << -3;
    QTest::newRow("huge") << "quenda99999999999"
                          << "quenda99999999999" << 0;
}

void TestSignIn::shownName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(int, demoNumber);
    QCOMPARE(SignInRequest::shownMemberName(name), shown);
    if (!name.contains(QLatin1Char('@')))
        QCOMPARE(SignInRequest::localDemoNumber(name), demoNumber);
}

QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
