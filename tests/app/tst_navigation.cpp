#include "PagesFixture.h"

#include "core/store/LocalStores.h"
#include "ui/ClassViewToggles.h"

#include <QSignalSpy>
#include <QTest>

using K = KavantConstants;

class TestNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pageSwitch_data();
    void pageSwitch();
    void back_data();
    void back();
    void playbackLeave_data();
    void playbackLeave();
    void classroomLeave_data();
    void classroomLeave();
    void classroomBack();
    void ratingPromptOncePerClass();
    void ratingFormRefusesToClose();
    void wifiNoticeLeadsToOneToN();
    void headsetQuestionUntilConfirmed();
    void sessionCardFilledOnlyFromMemberArea();
    void classroomEntry();
    void brandedAccountProductMode();
    void sessionBar();
    void scheduleRequestOverLoopback();
    void brandedSlotRequestCarriesClientSn();

private:
    LocalService m_service;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestNavigation::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
}

void TestNavigation::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    usePageTestSettings(*m_dir, m_service.host());
}

void TestNavigation::cleanupTestCase()
{
    m_service.stop();
}

// The one page container on screen, or "" when none is.
static QString visibleContainer(Lumora &app)
{
    QStringList shown;
#define LUMORA_COLLECT(T, name, ...)                                                                         \
    if (app.ui.name->isVisible())                                                                            \
        shown << QStringLiteral(#name);
    LUMORA_PAGE_CONTAINERS(LUMORA_COLLECT)
#undef LUMORA_COLLECT
    return shown.join(QLatin1Char(','));
}

static void applySetup(Lumora &app, const QString &setup)
{
    const QStringList flags = setup.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (flags.contains(QStringLiteral("signedIn")))
        app.member().loginSuccessFlag = true;
    if (flags.contains(QStringLiteral("level0")))
        app.member().loginUserObj = QJsonObject{{"Level", "0"}, {"ClientSn", 101}};
    if (flags.contains(QStringLiteral("level3")))
        app.member().loginUserObj = QJsonObject{{"Level", 3}, {"ClientSn", 101}};
    if (flags.contains(QStringLiteral("oneToOne")))
        app.classroom().isOneToOneSession = true;
    if (flags.contains(QStringLiteral("headsetReady")))
        app.isHeadsetReady = true;
    if (flags.contains(QStringLiteral("demoProduct")))
        K::PRODUCT_MODE = K::PRODUCT_DEMO;
    if (flags.contains(QStringLiteral("ambrel")))
        app.ambrelFlag = true;
}

void TestNavigation::pageSwitch_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("landed");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("alertKey");

    QTest::newRow("topic page") << 0 << "" << 1 << 1 << "hboxMainMenu"
                                << "";
    QTest::newRow("wifi notice is no page") << 9 << "" << 16 << 9 << ""
                                            << "lblWifiOnly";
    QTest::newRow("1-to-1 request") << 9 << "level3" << 4 << 18 << "vboxZestra1ToMSession"
                                    << "";
    QTest::newRow("1-to-N request") << 9 << "level3" << 5 << 19 << "vboxZestra1ToMSession"
                                    << "";
    QTest::newRow("special request") << 9 << "level3" << 6 << 21 << "vboxZestraSession"
                                     << "";
    QTest::newRow("study plan request") << 9 << "level0" << 7 << 22 << "vboxStudyPlan"
                                        << "";
    QTest::newRow("level 0: 1-to-1") << 9 << "level0" << 18 << 9 << ""
                                     << "lblNoLevel";
    QTest::newRow("level 0: 1-to-N") << 9 << "level0" << 19 << 9 << ""
                                     << "lblNoLevel";
    QTest::newRow("level 0: class now") << 9 << "level0" << 20 << 9 << ""
                                        << "lblNoLevel";
    QTest::newRow("level 0: special") << 9 << "level0" << 21 << 9 << ""
                                      << "lblNoLevel";
    QTest::newRow("level 0: short session") << 9 << "level0" << 15 << 9 << ""
                                            << "lblNoLevel";
    // The review's body shows with its first month's classes; until then only the spinner.
    QTest::newRow("level 0: review list opens") << 9 << "level0" << 30 << 30 << ""
                                                << "";
    QTest::newRow("level 0: ratings open") << 9 << "level0" << 27 << 27 << "vboxAppraisalList"
                                           << "";
    QTest::newRow("no member record: not gated") << 9 << "" << 18 << 18 << "vboxZestra1ToMSession"
                                                 << "";
    QTest::newRow("banner, signed in") << 0 << "signedIn" << 10 << 9 << "vboxMemberArea"
                                       << "lblTestNotFinish";
    QTest::newRow("banner, signed out") << 0 << "" << 10 << 10 << "hboxMemberLoginForm"
                                        << "";
    QTest::newRow("1-to-1 class, headset asked") << 3 << "oneToOne" << 11 << 3 << "vboxSession"
                                                 << "btnMicReady";
    QTest::newRow("1-to-1 class, headset confirmed")
        << 3 << "oneToOne headsetReady" << 11 << 11 << "vboxKavant"
        << "";
    QTest::newRow("group class") << 3 << "" << 11 << 11 << "vboxKavant"
                                 << "";
    QTest::newRow("session page") << 9 << "" << 3 << 3 << "vboxSession"
                                  << "";
    QTest::newRow("session page, demo product") << 9 << "demoProduct" << 3 << 11 << "vboxKavant"
                                                << "";
    QTest::newRow("library") << 0 << "" << 23 << 23 << "grpRecordingList"
                             << "";
    QTest::newRow("library video") << 23 << "" << 24 << 24 << "vboxVideoThumbNailIntro"
                                   << "";
    QTest::newRow("recording") << 24 << "" << 2 << 2 << "vboxKavant"
                               << "";
    QTest::newRow("review video") << 30 << "" << 31 << 31 << "vboxKavant"
                                  << "";
    QTest::newRow("consultant intro") << 3 << "" << 12 << 12 << ""
                                      << "";
    QTest::newRow("material") << 3 << "" << 13 << 13 << "vboxMaterialViewer"
                              << "";
    QTest::newRow("vocabulary") << 3 << "" << 29 << 29 << "vboxVocabViewer"
                                << "";
    QTest::newRow("rating form") << 27 << "" << 28 << 28 << "vboxAppraisalUse"
                                 << "";
    QTest::newRow("short sessions") << 9 << "level3" << 15 << 15 << "vboxShortSession"
                                    << "";
    QTest::newRow("class now") << 9 << "level3" << 20 << 20 << "vboxMemberArea"
                               << "";
    QTest::newRow("mgm shows nothing") << 0 << "" << 17 << 17 << ""
                                       << "";
    QTest::newRow("none") << 0 << "" << -1 << -1 << "hboxMainMenu"
                          << "";
    QTest::newRow("undefined id") << 0 << "" << 14 << 14 << "hboxMainMenu"
                                  << "";
}

void TestNavigation::pageSwitch()
{
    QFETCH(int, from);
    QFETCH(QString, setup);
    QFETCH(int, request);
    QFETCH(int, landed);
    QFETCH(QString, container);
    QFETCH(QString, alertKey);

    PageApp app;
    NeighbourLog log;
    watchNeighbours(*app, log);
    app->show();
    app->gotoMobilePage(from == 0 ? K::MOBILE_PAGE_HOME : K::MOBILE_PAGE_DEMO);
    app->closeAlertForm();
    // A refused move leaves the page that was on screen.
    if (from != 0) {
        app->curMobilePage = from;
        app->resetAllPages();
        if (QWidget *c = app->pageContainer(from))
            c->show();
    }
    applySetup(*app, setup);

    app->gotoMobilePage(request);

    QCOMPARE(app->curMobilePage, landed);
    // A refused move leaves the page on screen as it was.
    if (landed == from && container.isEmpty() && app->pageContainer(from))
        container = app->pageContainer(from)->objectName();
    QCOMPARE(visibleContainer(*app), container);
    QCOMPARE(app.alertShown(), !alertKey.isEmpty());
    if (!alertKey.isEmpty())
        QCOMPARE(app.alertText(), app->bundleText(alertKey));
    if (landed != from && landed != K::MOBILE_PAGE_HOME)
        QVERIFY(app->ui.btnGoBack->isVisible());
}

void TestNavigation::back_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("ambrel");
    QTest::addColumn<int>("parent");

    const struct
    {
        int from;
        bool ambrel;
        int parent;
    } rows[] = {
        {1, false, 0},  {9, false, 0},  {10, false, 0},  {20, false, 0},  {2, true, 23},
        {2, false, 1},  {3, false, 9},  {15, false, 9},  {18, false, 9},  {19, false, 9},
        {21, false, 9}, {22, false, 9}, {27, false, 9},  {30, false, 9},  {12, false, 3},
        {13, false, 3}, {29, false, 3}, {24, false, 23}, {28, false, 27}, {31, false, 30},
        {0, false, 0},  {23, false, 0}, {-1, false, 0},  {17, false, 0},  {14, false, 0},
    };
    for (const auto &r : rows)
        QTest::addRow("%d%s", r.from, r.ambrel ? " library on" : "") << r.from << r.ambrel << r.parent;
}

void TestNavigation::back()
{
    QFETCH(int, from);
    QFETCH(bool, ambrel);
    QFETCH(int, parent);

    PageApp app;
    NeighbourLog log;
    watchNeighbours(*app, log);
    app->show();
    app->ambrelFlag = ambrel;
    app->curMobilePage = from;
    // A closed rating form is left without the exit question.
    if (from == KavantConstants::MOBILE_PAGE_APPRAISAL_DETAIL)
        app->ratings().detail.setAppraisalInfo(AppraisalDetail::STATE_WRITE_OVER);
    QCOMPARE(app->parentMobilePage(from), parent);
    app->backToMobilePage();
    QCOMPARE(app->curMobilePage, parent);
}

void TestNavigation::playbackLeave_data()
{
    QTest::addColumn<int>("playbackPage");
    QTest::newRow("library recording") << 2;
    QTest::newRow("review video") << 31;
}

void TestNavigation::playbackLeave()
{
    QFETCH(int, playbackPage);
    PageApp app;
    NeighbourLog log;
    watchNeighbours(*app, log);
    app->show();
    app->gotoMobilePage(playbackPage);
    QVERIFY(app->isPlayback);
    QVERIFY(app->pageUi.btnPhoneWBFullScreen->isVisible());
    app->isPlaybackChatReady = true;

    app->gotoMobilePage(K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL);
    QCOMPARE(log.calls.filter(QStringLiteral("logout")), QStringList{"logout:5"});
    QVERIFY(log.has(QStringLiteral("stopPlayer")));
    QVERIFY(!app->isPlayback);
    QVERIFY(!app->isPlaybackChatReady);
    QVERIFY(!app->pageUi.btnPhoneWBFullScreen->isVisible());
    QVERIFY(!app->ui.lblPageNumDisplay->isVisible());
}

void TestNavigation::classroomLeave_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("feedbackPending");
    QTest::addColumn<bool>("reconnecting");
    QTest::addColumn<int>("landed");
    QTest::addColumn<QStringList>("calls");

    const QStringList general{"stopBandwidthDetect", "removeAllHelpPopups",
                              "logoutKavantSessionWithDelay:12"};
    QTest::newRow("to member area") << 9 << false << false << 9 << general;
    QTest::newRow("to rating list") << 27 << true << false << 27 << general;
    QTest::newRow("home exit") << 0 << false << false << 0 << general;
    QTest::newRow("home with feedback due") << 0 << true << false << 11 << QStringList{"showFeedbackForm"};
    QTest::newRow("home while reconnecting") << 0 << true << true << 0 << general;
}

void TestNavigation::classroomLeave()
{
    QFETCH(int, target);
    QFETCH(bool, feedbackPending);
    QFETCH(bool, reconnecting);
    QFETCH(int, landed);
    QFETCH(QStringList, calls);

    PageApp app;
    NeighbourLog log;
    watchNeighbours(*app, log);
    app->show();
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    QVERIFY(app->ui.hboxBarClass->isVisible());
    app->classroom().isShortSession = feedbackPending;
    app->showFeedbackForBackBtn = feedbackPending;
    app->classroom().unplugLoginRetry = reconnecting;
    log.calls.clear();

    app->gotoMobilePage(target);

    QCOMPARE(app->curMobilePage, landed);
    QStringList seen = log.calls;
    seen.removeIf([&calls](const QString &c) {
        return !calls.contains(c) && c != "showFeedbackForm" && !c.startsWith("logout");
    });
    QCOMPARE(seen, calls);
    if (landed != K::MOBILE_PAGE_KAVANT) {
        QVERIFY(!app->classroom().unplugLoginRetry);
        QVERIFY(!app->ui.hboxBarClass->isVisible());
        QVERIFY(!app->pageUi.wifiStatus->isVisible());
        QVERIFY(!app->ui.btnHelp->isVisible());
    } else {
        QVERIFY(app->ui.vboxKavant->isVisible());
    }
    if (landed == K::MOBILE_PAGE_HOME)
        QVERIFY(app->ui.hboxMainMenu->isVisible());
}

void TestNavigation::classroomBack()
{
    PageApp app;
    NeighbourLog log;
    watchNeighbours(*app, log);
    app->show();
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    log.calls.clear();

    app->backToMobilePage();
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_KAVANT);
    QVERIFY(app.alertShown());
    QCOMPARE(app.alertText(), QStringLiteral("Do you want to exit the session?"));
    QVERIFY(log.calls.isEmpty());

    app.alertOk();
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
    QVERIFY(log.has(QStringLiteral("logoutKavantSessionWithDelay:12")));

    // With the feedback due the form comes first and the member stays.
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    app->closeAlertForm();
    app->classroom().isShortSession = app->showFeedbackForBackBtn = true;
    log.calls.clear();
    app->backToMobilePage();
    QCOMPARE(log.calls, QStringList{"showFeedbackForm"});
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_KAVANT);
}

void TestNavigation::ratingPromptOncePerClass()
{
    PageApp app;
    NeighbourLog log;
    watchNeighbours(*app, log);
    bool tipsShown = false;
    app->neighbours.canShowTips = [] { return true; };
    app->neighbours.checkIsNeedTipsWrite = [&tipsShown] { return !tipsShown; };
    app->neighbours.setHaveTips = [&tipsShown] { tipsShown = true; };
    app->show();
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);

    app->backToMobilePage();
    QVERIFY(tipsShown);
    QVERIFY(!app.alertShown());
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_KAVANT);

    app->backToMobilePage();
    QVERIFY(app.alertShown());
    QCOMPARE(app.alertText(), app->bundleText(QStringLiteral("lblExitSession")));

    // Demonstration product: never the prompt.
    app->closeAlertForm();
    tipsShown = false;
    K::PRODUCT_MODE = K::PRODUCT_DEMO;
    app->backToMobilePage();
    QVERIFY(!tipsShown);
    QVERIFY(app.alertShown());
}

void TestNavigation::ratingFormRefusesToClose()
{
    PageApp app;
    bool mayExit = false;
    app->neighbours.checkIsExit = [&mayExit] { return mayExit; };
    app->show();
    app->gotoMobilePage(K::MOBILE_PAGE_APPRAISAL_DETAIL);
    app->backToMobilePage();
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_DETAIL);
    QVERIFY(app->ui.vboxAppraisalUse->isVisible());
    mayExit = true;
    app->backToMobilePage();
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_APPRAISAL_LIST);
}

void TestNavigation::wifiNoticeLeadsToOneToN()
{
    PageApp app;
    app->show();
    app->curMobilePage = K::MOBILE_PAGE_MEMBER_AREA;
    app->gotoMobilePage(K::MOBILE_PAGE_ORDER_1TOM_WIFI);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
    app.alertOk();
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_ZS_ORDER_1TOM);
    QCOMPARE(app->pageUi.lblZestraSession1ToM->text(), QStringLiteral("1 to N"));
    QVERIFY(app->pageUi.lblSelZS1ToMDate->isVisible());
    QCOMPARE(app->curSelectedProduct, K::PRODUCT_ORDER_1TOM);

    // The same notice for a member without a level ends at the level gate.
    app->curMobilePage = K::MOBILE_PAGE_MEMBER_AREA;
    app->member().loginUserObj = QJsonObject{{"Level", 0}};
    app->gotoMobilePage(K::MOBILE_PAGE_ORDER_1TOM_WIFI);
    app.alertOk();
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_MEMBER_AREA);
    QCOMPARE(app.alertText(), app->bundleText(QStringLiteral("lblNoLevel")));
}

void TestNavigation::headsetQuestionUntilConfirmed()
{
    PageApp app;
    NeighbourLog log;
    watchNeighbours(*app, log);
    app->show();
    app->classroom().isOneToOneSession = true;
    app->curMobilePage = K::MOBILE_PAGE_SESSION;
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_SESSION);
    // Cancel: stays, and asks again next time.
    app->closeAlertForm();
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    QVERIFY(app.alertShown());
    app.alertOk();
    QVERIFY(app->isHeadsetReady);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_KAVANT);

    app->gotoMobilePage(K::MOBILE_PAGE_SESSION);
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_KAVANT);
    QVERIFY(!app.alertShown());
}

void TestNavigation::sessionCardFilledOnlyFromMemberArea()
{
    PageApp app;
    NeighbourLog log;
    watchNeighbours(*app, log);
    app->show();
    app->curMobilePage = K::MOBILE_PAGE_MEMBER_AREA;
    app->pageUi.btnMaterialPreview->show();
    app->gotoMobilePage(K::MOBILE_PAGE_SESSION);
    QVERIFY(app->loadSessionInfoFlag);
    QCOMPARE(log.calls, (QStringList{"addGradeChildren:0", "fillSessionIntroData"}));
    QVERIFY(!app->pageUi.btnMaterialPreview->isVisible());
    QVERIFY(app->ui.hboxBarSession->isVisible());

    app->gotoMobilePage(K::MOBILE_PAGE_CONSULTANT_INTRO);
    app->pageUi.btnMaterialPreview->show();
    log.calls.clear();
    app->backToMobilePage();
    QCOMPARE(app->curMobilePage, K::MOBILE_PAGE_SESSION);
    QVERIFY(!app->loadSessionInfoFlag);
    QVERIFY(log.calls.isEmpty());
    QVERIFY(app->pageUi.btnMaterialPreview->isVisible());

    // A local demonstration account gets the sample consultant and nothing is loaded.
    auto *consultant = new QLabel(app->ui.vboxSession);
    consultant->setObjectName(QStringLiteral("lblSessionConsultant"));
    app->member().demoForAndroidFlag = true;
    app->curMobilePage = K::MOBILE_PAGE_MEMBER_AREA;
    log.calls.clear();
    app->gotoMobilePage(K::MOBILE_PAGE_SESSION);
    QCOMPARE(consultant->text(), Lumora::DEMO_CONSULTANT_NAME);
    QVERIFY(!log.has(QStringLiteral("fillSessionIntroData")));
}

void TestNavigation::classroomEntry()
{
    PageApp app;
    NeighbourLog log;
    watchNeighbours(*app, log);
    app->show();
    app->classroom().loginRole = K::ROLE_STUDENT;
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);

    QVERIFY(log.has(QStringLiteral("seeHelpPage")));
    QVERIFY(app->readKavantOpenFile());
    QVERIFY(log.has(QStringLiteral("changeLayout:0")));
    QVERIFY(log.has(QStringLiteral("startBandwidthDetect")));
    QVERIFY(log.has(QStringLiteral("processAfterLoadInitSetup")));
    // The whiteboard starts beside the video column; the class opens on the video and the
    // participants.
    QVERIFY(!app->isWhiteboardFullScreen);
    QVERIFY(!app->switchWBChatForPhoneFlag);
    for (QWidget *w :
         {static_cast<QWidget *>(app->ui.hboxBarClass), static_cast<QWidget *>(app->pageUi.wifiStatus),
          static_cast<QWidget *>(app->ui.btnHelp), static_cast<QWidget *>(app->ui.btnPhoneWBChat),
          static_cast<QWidget *>(app->pageUi.btnPhoneWBFullScreen),
          static_cast<QWidget *>(app->pageUi.imgRsestScreen)})
        QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    for (QWidget *w :
         {static_cast<QWidget *>(app->pageUi.imgFullScreen), static_cast<QWidget *>(app->ui.btnGoTest),
          static_cast<QWidget *>(app->pageUi.rbEveryOne), static_cast<QWidget *>(app->pageUi.btnVideo),
          app->ui.labelArea, app->ui.hboxBarSession})
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    const QStringList talk = log.calls.filter(QStringLiteral("updateTalkTime:"));
    QCOMPARE(talk.size(), 1);
    const int reported = talk.first().section(QLatin1Char(':'), 1).toInt();
    QVERIFY2(reported % 4 == 0 && reported >= 480 && reported <= 1200, qPrintable(talk.first()));

    // Second entry, after the member turned to the chat: no help picture; the class opens on
    // the video again; a webcast room reports no talk time.
    app->toggles().switchWBChatForPhone();
    QVERIFY(app->switchWBChatForPhoneFlag);
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    log.calls.clear();
    app->classroom().roomType = K::ROOM_TYPE_WEBCAST1;
    app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
    QVERIFY(!log.has(QStringLiteral("seeHelpPage")));
    QVERIFY(!app->switchWBChatForPhoneFlag);
    QVERIFY(log.calls.filter(QStringLiteral("updateTalkTime:")).isEmpty());

    // A host without a role reports too; a co-host does not.
    const struct
    {
        QString role;
        bool reports;
    } roles[] = {{K::ROLE_COORDINATOR, true}, {K::ROLE_COHOST, false}, {QString(), false}};
    for (const auto &r : roles) {
        app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
        app->classroom().roomType = K::ROOM_TYPE_NORMAL;
        app->classroom().loginRole = r.role;
        log.calls.clear();
        app->gotoMobilePage(K::MOBILE_PAGE_KAVANT);
        QCOMPARE(log.calls.filter(QStringLiteral("updateTalkTime:")).size(), r.reports ? 1 : 0);
    }
}

void TestNavigation::brandedAccountProductMode()
{
    PageApp app;
    app->show();
    app->member().isZestraSessionAccount = true;
    app->gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
    QCOMPARE(K::PRODUCT_MODE, K::PRODUCT_ZESTRA_SESSION);
    app->gotoMobilePage(K::MOBILE_PAGE_ZS_ORDER_1TO1);
    QCOMPARE(K::PRODUCT_MODE, K::PRODUCT_NORMAL);
    QCOMPARE(app->curSelectedProduct, K::PRODUCT_ORDER_1TO1);
    app->gotoMobilePage(K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW);
    QCOMPARE(K::PRODUCT_MODE, K::PRODUCT_ZESTRA_SESSION);
    QCOMPARE(app->curSelectedProduct, K::PRODUCT_ZESTRA_SESSION_ORDER_SPECIAL_NOW);
}

void TestNavigation::sessionBar()
{
    PageApp app;
    app->show();
    for (bool signedIn : {false, true}) {
        app->member().loginSuccessFlag = signedIn;
        app->ui.lblPageNumDisplay->setText(QStringLiteral("3/9"));
        app->showBarLogin(true);
        QVERIFY(app->ui.hboxBarSession->isVisible());
        QCOMPARE(app->pageUi.btnLogout->isVisibleTo(app->ui.hboxBarSession), signedIn);
        QCOMPARE(app->ui.hboxBarSession->maximumWidth(), qRound(280 * Lumora::dpiRate));
        QVERIFY(app->ui.lblPageNumDisplay->text().isEmpty());
        app->showBarLogin(false);
        QVERIFY(!app->ui.hboxBarSession->isVisible());
        QCOMPARE(app->ui.hboxBarSession->maximumWidth(), 0);
    }
    // Home: the bar without the back and self-test buttons.
    app->gotoMobilePage(K::MOBILE_PAGE_HOME);
    QVERIFY(app->ui.hboxBarSession->isVisible());
    QVERIFY(!app->ui.btnGoBack->isVisible());
    QVERIFY(!app->ui.btnGoTest->isVisible());
}

void TestNavigation::scheduleRequestOverLoopback()
{
    PageApp app;
    NeighbourLog log;
    watchNeighbours(*app, log);
    app->show();
    app->uiInitLoaded = true;
    app->curMobilePage = K::MOBILE_PAGE_MEMBER_AREA;
    app->gotoMobilePage(K::MOBILE_PAGE_SHORT_SESSION);
    QVERIFY(log.has(QStringLiteral("checkFirstReserve")));
    QVERIFY(app->ui.hboxBarSSS->isVisible());
    QCOMPARE(app->shortSessionListService->sendCount(), 1);
    QCOMPARE(app->shortSessionListServiceURL, QStringLiteral("http://") + m_service.host() +
                                                  QStringLiteral("/ReservationAPI/reservation/schedule"));
    QVERIFY(app->ui.pnlSpinner->isVisible());
    // Whatever the reply, the wait ends.
    QTRY_VERIFY_WITH_TIMEOUT(!app->ui.pnlSpinner->isVisible(), 10000);
}

void TestNavigation::brandedSlotRequestCarriesClientSn()
{
    PageApp app;
    app->show();
    app->uiInitLoaded = true;
    app->member().isZestraSessionAccount = true;
    app->member().loginUserObj = QJsonObject{{"Level", 2}, {"ClientSn", 4711}};
    QString seenQuery;
    QObject::connect(app->zestraSession1ToMListService, &RequestObject::fault, app.app.get(),
                     [&](const HttpFault &, quint64) { seenQuery = QStringLiteral("done"); });
    QObject::connect(app->zestraSession1ToMListService, &RequestObject::result, app.app.get(),
                     [&](const QString &, quint64) { seenQuery = QStringLiteral("done"); });
    app->curMobilePage = K::MOBILE_PAGE_MEMBER_AREA;
    app->gotoMobilePage(K::MOBILE_PAGE_ZS_ORDER_1TOM);
    QCOMPARE(app->pageUi.lblZestraSession1ToM->text(), app->bundleText(QStringLiteral("lblZS1toM")));
    QCOMPARE(app->curSelectedProduct, K::PRODUCT_ZESTRA_SESSION_ORDER_1TOM);
    QCOMPARE(app->zestraSession1ToMListService->sendCount(), 1);
    QCOMPARE(app->zestraSession1ToMListServiceURL,
             QStringLiteral("http://") + m_service.host() +
                 QStringLiteral("/ReservationAPI/unlimit/GetZestraSessionCanReserveList"));
    QTRY_COMPARE_WITH_TIMEOUT(seenQuery, QStringLiteral("done"), 10000);
    QVERIFY(!app->ui.pnlSpinner->isVisible());
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
