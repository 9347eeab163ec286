// The page model: the page switch with the content of every page, the hide-all step, the home
// page, the session bar and the recording view.
#include "ui/Lumora.h"

#include "ui/ClassViewToggles.h"

#include "core/KavantConstants.h"
#include "core/platform/Platform.h"
#include "core/util/NumberUtil.h"
#include "ui/dialogs/MessagePanel.h"
#include "ui/pages/PageIcons.h"

#include <QJsonValue>
#include <QLabel>

namespace {

template <typename F, typename... A> void run(const F &hook, A &&...args)
{
    if (hook)
        hook(std::forward<A>(args)...);
}

// A member record's level as a number: blank text reads as 0, other non-numbers as no number.
bool levelIsZero(const QJsonObject &member)
{
    const QJsonValue v = member.value(QStringLiteral("Level"));
    if (v.isDouble())
        return v.toDouble() == 0;
    if (v.isString()) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d == 0;
    }
    if (v.isBool())
        return !v.toBool();
    return false;
}

} // namespace

QWidget *Lumora::pageContainer(int page) const
{
    using K = KavantConstants;
    switch (page) {
    case K::MOBILE_PAGE_HOME:
    case K::MOBILE_PAGE_DEMO:
        return ui.hboxMainMenu;
    case K::MOBILE_PAGE_MEMBER_LOGIN:
        return ui.hboxMemberLoginForm;
    case K::MOBILE_PAGE_MEMBER_AREA:
    case K::MOBILE_PAGE_ZS_ORDER_1TOM_NOW:
        return ui.vboxMemberArea;
    case K::MOBILE_PAGE_SESSION:
        return ui.vboxSession;
    case K::MOBILE_PAGE_KAVANT:
    case K::MOBILE_PAGE_RECORDING:
    case K::MOBILE_PAGE_REVIEW_VIDEO:
        return ui.vboxKavant;
    case K::MOBILE_PAGE_SHORT_SESSION:
        return ui.vboxShortSession;
    case K::MOBILE_PAGE_ZS_ORDER_1TO1:
    case K::MOBILE_PAGE_ZS_ORDER_1TOM:
        return ui.vboxZestra1ToMSession;
    case K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW:
        return ui.vboxZestraSession;
    case K::MOBILE_PAGE_ZS_STUDY_PLAN:
        return ui.vboxStudyPlan;
    case K::MOBILE_PAGE_REVIEW_LIST:
        return ui.vboxClassReview;
    case K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL:
        return ui.grpRecordingList;
    case K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO:
        return ui.vboxVideoThumbNailIntro;
    case K::MOBILE_PAGE_MATERIAL_VIEWER:
        return ui.vboxMaterialViewer;
    case K::MOBILE_PAGE_VOCAB_VIEWER:
        return ui.vboxVocabViewer;
    case K::MOBILE_PAGE_APPRAISAL_LIST:
        return ui.vboxAppraisalList;
    case K::MOBILE_PAGE_APPRAISAL_DETAIL:
        return ui.vboxAppraisalUse;
    default:
        return nullptr;
    }
}

bool Lumora::isFeedbackPending() const
{
    // Until the feedback form is built there is nothing to fill in: the member leaves as if no
    // feedback were due.
    if (!neighbours.showFeedbackForm)
        return false;
    return classroom().isShortSession && showFeedbackForBackBtn && !feedbackFilled;
}

void Lumora::gotoMobilePage(int page)
{
    gotoMobilePage(page, -1);
}

// The topic index of the home tiles is passed along and not used.
void Lumora::gotoMobilePage(int page, int)
{
    using K = KavantConstants;
    // Home needs only the top bar; the other pages' controls are placed on the way to one.
    if (page == K::MOBILE_PAGE_HOME)
        placeTopBarControls();
    else
        placePageControls();

    // The Wi-Fi notice is not a page: whatever the network, it asks first.
    if (page == K::MOBILE_PAGE_ORDER_1TOM_WIFI) {
        showAlertMsg(bundleText(QStringLiteral("lblWifiOnly")), Callback([this] { wifi1ToNCallBackFunc(); }),
                     {}, false, 1);
        return;
    }

    switch (page) {
    case K::MOBILE_PAGE_ORDER_1TO1:
        page = K::MOBILE_PAGE_ZS_ORDER_1TO1;
        break;
    case K::MOBILE_PAGE_ORDER_1TOM:
        page = K::MOBILE_PAGE_ZS_ORDER_1TOM;
        break;
    case K::MOBILE_PAGE_ORDER_SPECIAL:
        page = K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW;
        break;
    case K::MOBILE_PAGE_STUDY_PLAN:
        page = K::MOBILE_PAGE_ZS_STUDY_PLAN;
        break;
    case K::MOBILE_PAGE_REVIEW_LIST:
        pageUi.piWhiteboard->hide();
        break;
    default:
        break;
    }

    // Booking needs a level; the study plan, reviews and ratings do not.
    const bool gated = page == K::MOBILE_PAGE_ZS_ORDER_1TO1 || page == K::MOBILE_PAGE_ZS_ORDER_1TOM ||
                       page == K::MOBILE_PAGE_ZS_ORDER_1TOM_NOW ||
                       page == K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW || page == K::MOBILE_PAGE_SHORT_SESSION;
    if (gated && !member().loginUserObj.isEmpty() && levelIsZero(member().loginUserObj)) {
        showAlertMsg(bundleText(QStringLiteral("lblNoLevel")));
        return;
    }

    // Leave actions of the current page.
    switch (curMobilePage) {
    case K::MOBILE_PAGE_RECORDING:
    case K::MOBILE_PAGE_REVIEW_VIDEO:
        for (QWidget *w :
             {static_cast<QWidget *>(ui.lblPageNumDisplay), static_cast<QWidget *>(ui.btnPhoneWBChat),
              static_cast<QWidget *>(ui.btnHelp), static_cast<QWidget *>(pageUi.btnPhoneWBFullScreen)})
            w->hide();
        run(neighbours.stopPlayer);
        run(neighbours.logout, 5);
        isPlayback = false;
        isPlaybackChatReady = false;
        break;
    case K::MOBILE_PAGE_SESSION:
        if (classroom().isOneToOneSession && !isHeadsetReady && page == K::MOBILE_PAGE_KAVANT) {
            showAlertMsg(bundleText(QStringLiteral("btnMicReady")),
                         Callback([this] { micReadyCallBackFunc(); }), {}, true, 2);
            return;
        }
        break;
    case K::MOBILE_PAGE_KAVANT:
        if (page == K::MOBILE_PAGE_HOME && !classroom().unplugLoginRetry) {
            if (isFeedbackPending())
                run(neighbours.showFeedbackForm,
                    Callback([this] { run(neighbours.sendFeedbackCallBackFunc); }));
            else
                exitKavantFromHommeBtnCallBackFunc();
            return;
        }
        classroom().unplugLoginRetry = false;
        for (QWidget *w : std::initializer_list<QWidget *>{
                 static_cast<QWidget *>(ui.lblPageNumDisplay),
                 static_cast<QWidget *>(pageUi.btnPhoneWBFullScreen),
                 static_cast<QWidget *>(ui.btnPhoneWBChat), static_cast<QWidget *>(ui.btnHelp),
                 ui.hboxBarClass, static_cast<QWidget *>(pageUi.wifiStatus)})
            w->hide();
        run(neighbours.stopBandwidthDetect);
        run(neighbours.removeAllHelpPopups);
        run(neighbours.logoutKavantSessionWithDelay, 12);
        break;
    default:
        break;
    }

    if (page == K::MOBILE_PAGE_SESSION)
        loadSessionInfoFlag = curMobilePage == K::MOBILE_PAGE_MEMBER_AREA;

    // Pages other than home get the controls their features build on first use.
    run(neighbours.preparePage, page);
    curMobilePage = page;
    resetAllPages();

    if (member().isZestraSessionAccount)
        K::PRODUCT_MODE =
            page == K::MOBILE_PAGE_ZS_ORDER_1TO1 ? K::PRODUCT_NORMAL : K::PRODUCT_ZESTRA_SESSION;

    // Pages whose lists arrive with their features open with their containers only; the
    // spinner goes up only where something will take it down.
    auto loadList = [this](const std::function<void()> &hook) {
        if (hook) {
            showSpinner();
            hook();
        }
    };
    const bool branded = K::PRODUCT_MODE == K::PRODUCT_ZESTRA_SESSION;

    switch (page) {
    case K::MOBILE_PAGE_HOME:
        showHomePage();
        break;
    case K::MOBILE_PAGE_DEMO:
        ui.hboxMainMenu->show();
        break;
    case K::MOBILE_PAGE_RECORDING:
    case K::MOBILE_PAGE_REVIEW_VIDEO:
        setRecordingView();
        break;
    case K::MOBILE_PAGE_SESSION:
        if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
            run(neighbours.demoLogService);
            gotoMobilePage(K::MOBILE_PAGE_KAVANT);
            return;
        }
        showBarLogin();
        if (loadSessionInfoFlag) {
            run(neighbours.addGradeChildren, 0);
            pageUi.btnMaterialPreview->hide();
        }
        if (member().demoForAndroidFlag) {
            if (auto *consultant = findChild<QLabel *>(QStringLiteral("lblSessionConsultant")))
                consultant->setText(DEMO_CONSULTANT_NAME);
        } else if (loadSessionInfoFlag && neighbours.fillSessionIntroData) {
            showSpinner();
            neighbours.fillSessionIntroData();
        }
        ui.vboxSession->show();
        break;
    case K::MOBILE_PAGE_MEMBER_AREA:
        if (!member().demoForAndroidFlag)
            classroom().enterSessionObj = QJsonObject();
        ui.vboxMemberArea->show();
        // The banner names the signed-in member; the small-class tile's foot shows while the
        // bundle has a reminder for it.
        if (auto *name = ui.imgMemberArea->findChild<QLabel *>(QStringLiteral("lblMemberAreaName"))) {
            const bool signedIn = member().loginSuccessFlag && !ui.lblLoginUsername->text().isEmpty();
            name->setText(signedIn ? ui.lblLoginUsername->text() : QString());
            name->setVisible(signedIn);
        }
        if (auto *reminder = ui.img1on61->findChild<QLabel *>(QStringLiteral("lblZestraSession1ToMReminder")))
            reminder->setVisible(!reminder->text().isEmpty());
        // A device without a finished self-test is reminded on every entry; the test button
        // answers (Lumora::placeTopBarControls).
        if (neighbours.ifFinishTest && neighbours.ifFinishTest()) {
            ui.btnGoTest->setIcon(PageIcons::icon(QStringLiteral("headphone")));
        } else {
            ui.btnGoTest->setIcon(PageIcons::icon(QStringLiteral("headphoneAlert")));
            if (neighbours.ifFinishTest)
                info(bundleText(QStringLiteral("lblTestNotFinish")));
        }
        showBarLogin();
        break;
    case K::MOBILE_PAGE_MEMBER_LOGIN:
        if (member().loginSuccessFlag) {
            gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
            return;
        }
        showBarLogin();
        ui.hboxMemberLoginForm->show();
        ui.btnGoTest->hide();
        break;
    case K::MOBILE_PAGE_KAVANT:
        enterClassroomPage();
        break;
    case K::MOBILE_PAGE_CONSULTANT_INTRO:
    case K::MOBILE_PAGE_MGM:
        break;
    case K::MOBILE_PAGE_MATERIAL_VIEWER:
        run(neighbours.loadMaterialViewer);
        ui.vboxMaterialViewer->show();
        break;
    case K::MOBILE_PAGE_SHORT_SESSION: {
        showSpinner();
        run(neighbours.checkFirstReserve);
        ui.hboxBarSSS->show();
        ui.vboxShortSession->show();
        shortSessionListServiceURL =
            QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST + QStringLiteral("/reservation/schedule");
        const int rnd = qRound(NumberUtil::randomNumber(0, 1000));
        if (!sendHttpRequest(shortSessionListService, {{QStringLiteral("rnd"), QString::number(rnd)}}))
            removeSpinner();
        break;
    }
    case K::MOBILE_PAGE_ZS_ORDER_1TO1:
    case K::MOBILE_PAGE_ZS_ORDER_1TOM: {
        const bool oneToOne = page == K::MOBILE_PAGE_ZS_ORDER_1TO1;
        run(neighbours.checkFirstReserve);
        curSelected1ToMDate.clear();
        ui.vboxZestra1ToMSession->show();
        if (oneToOne) {
            pageUi.lblZestraSession1ToM->setText(bundleText(QStringLiteral("lbl1to1")));
            pageUi.lblSelZS1ToMDate->hide();
        } else {
            pageUi.lblZestraSession1ToM->setText(
                bundleText(branded ? QStringLiteral("lblZS1toM") : QStringLiteral("lbl1toM")));
            pageUi.lblSelZS1ToMDate->show();
        }
        if (branded) {
            curSelectedProduct =
                oneToOne ? K::PRODUCT_ZESTRA_SESSION_ORDER_1TO1 : K::PRODUCT_ZESTRA_SESSION_ORDER_1TOM;
            // A demonstration account holds no member record: there is nothing to ask for.
            const QJsonValue sn = member().loginUserObj.value(QStringLiteral("ClientSn"));
            if (!sn.isUndefined() && !sn.isNull()) {
                showSpinner();
                zestraSession1ToMListServiceURL = QStringLiteral("http://") + K::LUMORA_BOOKING_API_HOST +
                                                  QStringLiteral("/unlimit/GetZestraSessionCanReserveList");
                const QString clientSnText = sn.isDouble() ? QString::number(sn.toInteger()) : sn.toString();
                if (!sendHttpRequest(zestraSession1ToMListService,
                                     {{QStringLiteral("ClientSn"), clientSnText}}))
                    removeSpinner();
            }
        } else {
            curSelectedProduct = oneToOne ? K::PRODUCT_ORDER_1TO1 : K::PRODUCT_ORDER_1TOM;
            loadList(neighbours.setSession1ToMListData);
        }
        break;
    }
    case K::MOBILE_PAGE_ZS_ORDER_1TOM_NOW:
        showBarLogin();
        ui.vboxMemberArea->show();
        curSelectedProduct = K::PRODUCT_ZESTRA_SESSION_ORDER_1TOM_NOW;
        run(neighbours.sendZestraSessionReseveDataForImage);
        break;
    case K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW:
        run(neighbours.checkFirstReserve);
        ui.vboxZestraSession->show();
        curSelectedProduct =
            branded ? K::PRODUCT_ZESTRA_SESSION_ORDER_SPECIAL_NOW : K::PRODUCT_ORDER_SPECIAL_SESSION;
        loadList(neighbours.setSessionSpecialDateListData);
        break;
    case K::MOBILE_PAGE_ZS_STUDY_PLAN:
        ui.vboxStudyPlan->show();
        loadList(neighbours.setStudyPlanDateList);
        break;
    case K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL:
        ui.grpRecordingList->show();
        ui.btnGoTest->hide();
        pageUi.piWhiteboard->show();
        break;
    case K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO: {
        showBarLogin();
        ui.vboxVideoThumbNailIntro->show();
        ui.btnGoTest->hide();
        const QJsonObject &v = videoThumbNailInfoObj;
        pageUi.imgVideoThumbNailTitle->setProperty("source", v.value(QStringLiteral("thumbnail")).toString());
        pageUi.txtSessionTitle->setText(v.value(QStringLiteral("title")).toString());
        pageUi.txtSessionInfo->setText(v.value(QStringLiteral("intro")).toString());
        pageUi.txtSessionInfo->setGraphicsEffect(nullptr);
        pageUi.lblSessionConsultantName->setText(bundleText(QStringLiteral("lblConsult")) + QLatin1Char(' ') +
                                                 v.value(QStringLiteral("consultName")).toString());
        break;
    }
    case K::MOBILE_PAGE_APPRAISAL_LIST:
        if (neighbours.enterAppraisalList)
            neighbours.enterAppraisalList();
        else
            ui.vboxAppraisalList->show();
        break;
    case K::MOBILE_PAGE_APPRAISAL_DETAIL:
        if (neighbours.enterAssignAppraisal)
            neighbours.enterAssignAppraisal();
        else
            ui.vboxAppraisalUse->show();
        break;
    case K::MOBILE_PAGE_VOCAB_VIEWER:
        run(neighbours.loadVocabData);
        ui.vboxVocabViewer->show();
        break;
    case K::MOBILE_PAGE_REVIEW_LIST:
        if (neighbours.getClassReviewDateList)
            loadList(neighbours.getClassReviewDateList);
        else
            ui.vboxClassReview->show();
        break;
    default:
        ui.hboxMainMenu->show();
        break;
    }
    raiseOverlays();
}

void Lumora::enterClassroomPage()
{
    using K = KavantConstants;
    // The class login takes the spinner down; without it nothing would.
    if (neighbours.processAfterLoadInitSetup)
        showSpinner();
    if (!readKavantOpenFile()) {
        run(neighbours.seeHelpPage);
        saveKavantOpenFile(true);
    }
    if (member().demoForAndroidFlag) {
        run(neighbours.changeLayout, true);
        showWebConf(true);
    } else {
        run(neighbours.changeLayout, false);
        isWhiteboardFullScreen = true;
        fullScreenWhiteboardSwitch();
    }

    ui.hboxBarReg->hide();
    ui.btnGoTest->hide();
    ui.hboxMain->setGraphicsEffect(nullptr);
    // The left column holds the participants: the main video, the tiles and the list.
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui.vboxKavant, static_cast<QWidget *>(ui.lblPageNumDisplay), ui.hboxBarClass,
             static_cast<QWidget *>(pageUi.wifiStatus), pageUi.vboxLeftSide})
        w->show();
    run(neighbours.startBandwidthDetect);
    isPlayback = false;
    run(neighbours.emptyChatList);
    pageUi.imgFullScreen->show();
    pageUi.imgRsestScreen->show();

    for (QRadioButton *rb : {pageUi.rbEveryOne, pageUi.rbEveryIT}) {
        rb->setFixedWidth(0);
        rb->hide();
    }
    ui.btnPhoneWBChat->show();
    ui.btnHelp->show();
    pageUi.btnVideo->hide();
    ui.labelArea->hide();
    pageUi.btnPhoneWBFullScreen->show();
    pageUi.imgFullScreen->hide();
    // The class opens on the video and the participants, whatever the last class or playback
    // left the pane on: the chat alone is an empty pane until someone writes.
    switchWBChatForPhoneFlag = true;
    switchWBChatForPhoneToggle();

    qDeleteAll(pageUi.piWhiteboard->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));

    run(neighbours.processAfterLoadInitSetup);

    if (classroom().roomType == K::ROOM_TYPE_NORMAL && (isMeetingHost() || isStudent()))
        run(neighbours.updateTalkTime, 4 * NumberUtil::randomNumber(120, 300));
}

void Lumora::fullScreenWhiteboardSwitch()
{
    if (neighbours.fullScreenWhiteboard) {
        neighbours.fullScreenWhiteboard();
        return;
    }
    // Until the whiteboard brings its own switch: full screen gives it the whole width; leaving
    // shows the left column again with the main video at its height.
    isWhiteboardFullScreen = !isWhiteboardFullScreen;
    if (!pageControlsPlaced)
        return;
    if (isWhiteboardFullScreen) {
        m_toggles->applyClassColumns(0, 100);
    } else {
        m_toggles->applyClassColumns(35, 100);
        pageUi.vboxLeftSide->setFixedWidth(qRound(280 * dpiRate));
        ui.pnlMainVideo->setFixedHeight(qRound(280 * dpiRate));
    }
}

void Lumora::switchWBChatForPhoneToggle()
{
    if (neighbours.switchWBChatForPhone)
        neighbours.switchWBChatForPhone();
    else
        m_toggles->switchWBChatForPhone();
}

void Lumora::resetAllPages()
{
    placeTopBarControls();
    if (uiInitLoaded)
        removeSpinner();
    // Pages not built yet have nothing shown.
    const QWidget *hidden[] = {
        builtControl(pageUi.imgFullScreen),   builtControl(pageUi.imgRsestScreen),
        builtControl(pageUi.ipRecordingList), builtControl(ui.hboxMainMenu),
        builtControl(ui.vboxRecordingIntro),  builtControl(ui.vboxVideoThumbNailIntro),
        builtControl(ui.vboxKavant),          builtControl(ui.cvsRegSession),
        builtControl(ui.cvsMeeting),          builtControl(ui.vboxWeeklySpecial),
        builtControl(ui.vboxMemberArea),      builtControl(ui.hboxMemberLoginForm),
        builtControl(ui.vboxSession),         builtControl(ui.vboxMaterialViewer),
        builtControl(ui.vboxVocabViewer),     builtControl(ui.hboxContactForm),
        builtControl(ui.vboxShortSession),    builtControl(pageUi.vboxShortSessionPhone),
        builtControl(ui.vboxZestraSession),   builtControl(ui.vboxZestra1ToMSession),
        builtControl(ui.vboxStudyPlan),       builtControl(ui.vboxClassReview),
        builtControl(ui.grpRecordingList),    builtControl(ui.pnlCustSupHelp),
        builtControl(ui.vboxAppraisalList),   builtControl(ui.vboxAppraisalUse),
        builtControl(ui.btnGoRefresh),        builtControl(ui.hboxBarSSS),
        builtControl(ui.btnPhoneWBChat),      builtControl(ui.btnHelp),
        builtControl(ui.btnMuteMic),          builtControl(ui.labelArea),
    };
    for (const QWidget *w : hidden) {
        if (w)
            const_cast<QWidget *>(w)->hide();
    }

    ui.btnGoBack->show();
    ui.btnGoTest->show();
    showBarLogin(false);
    if (isWhiteboardFullScreen)
        fullScreenWhiteboardSwitch();
}

void Lumora::showHomePage()
{
    placeTopBarControls();
    for (QWidget *w : {builtControl(pageUi.wbCntrForm), builtControl(ui.hboxContactForm)}) {
        if (w && w->isVisible())
            w->hide();
    }
    ui.hboxMainMenu->show();
    for (QWidget *w : {static_cast<QWidget *>(ui.btnGoBack), static_cast<QWidget *>(ui.btnGoTest),
                       static_cast<QWidget *>(ui.btnPhoneWBChat), static_cast<QWidget *>(ui.btnHelp)})
        w->hide();
    showBarLogin(true);
}

void Lumora::showBarLogin(bool show)
{
    placeTopBarControls();
    ui.hboxBarSession->setVisible(show);
    ui.lblPageNumDisplay->clear();
    if (show) {
        pageUi.btnLogout->setVisible(member().loginSuccessFlag);
        ui.hboxBarSession->setFixedWidth(qRound(280 * dpiRate));
    } else {
        ui.hboxBarSession->setFixedWidth(0);
    }
}

void Lumora::setRecordingView()
{
    placePageControls();
    pageUi.pnChatMessage->hide();
    ui.hboxMain->setGraphicsEffect(nullptr);
    ui.vboxKavant->show();
    ui.btnGoTest->hide();
    ui.lblPageNumDisplay->show();
    pageUi.imgFullScreen->hide();
    pageUi.imgRsestScreen->show();
    ui.btnPhoneWBChat->setIcon(PageIcons::icon(QStringLiteral("chat")));
    ui.btnPhoneWBChat->show();
    pageUi.btnVideo->hide();
    pageUi.btnPhoneWBFullScreen->show();
    // The layout stays as the hide-all step left it: whiteboard beside the video column.
    isWhiteboardFullScreen = true;
    switchWBChatForPhoneFlag = true;
    for (QRadioButton *rb : {pageUi.rbEveryOne, pageUi.rbEveryIT}) {
        rb->setFixedWidth(0);
        rb->hide();
    }
    pageUi.vboxLeftSide->setFixedWidth(qRound(280 * dpiRate));
    pageUi.vboxLeftSide->show();
    ui.pnlMainVideo->setFixedHeight(qRound(280 * dpiRate));
    switchWBChatForPhoneToggle();
    ui.labelArea->hide();
    isPlayback = true;
}

void Lumora::wifi1ToNCallBackFunc()
{
    gotoMobilePage(KavantConstants::MOBILE_PAGE_ORDER_1TOM);
}

void Lumora::micReadyCallBackFunc()
{
    isHeadsetReady = true;
    gotoMobilePage(KavantConstants::MOBILE_PAGE_KAVANT);
}

void Lumora::exitKavantFromHommeBtnCallBackFunc()
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             static_cast<QWidget *>(ui.lblPageNumDisplay),
             static_cast<QWidget *>(pageUi.btnPhoneWBFullScreen),
             static_cast<QWidget *>(pageUi.imgFullScreen), static_cast<QWidget *>(pageUi.imgRsestScreen),
             static_cast<QWidget *>(ui.btnPhoneWBChat), static_cast<QWidget *>(ui.btnHelp), ui.hboxBarClass,
             static_cast<QWidget *>(pageUi.wifiStatus)})
        w->hide();
    if (neighbours.stopBandwidthDetect)
        neighbours.stopBandwidthDetect();
    if (neighbours.removeAllHelpPopups)
        neighbours.removeAllHelpPopups();
    if (neighbours.logoutKavantSessionWithDelay)
        neighbours.logoutKavantSessionWithDelay(12);
    // No leave actions: the classroom's were just run here.
    curMobilePage = KavantConstants::MOBILE_PAGE_NONE;
    resetAllPages();
    gotoMobilePage(KavantConstants::MOBILE_PAGE_HOME);
}

void Lumora::showWebConf(bool show)
{
    if (show) {
        const int h = Platform::instance().screenResolution().height() <= 480 ? 90 : 140;
        ui.pnlWebConf->setFixedHeight(h);
        ui.pnlWebConf->show();
        ui.imgBanner->setFixedHeight(0);
        ui.imgBanner->hide();
        if (!member().demoForAndroidFlag)
            ui.tileWebconf->setProperty("percentHeight", 100);
    } else {
        ui.pnlWebConf->setFixedHeight(0);
        ui.pnlWebConf->hide();
        // The home banner whose place the attendee panel took comes back.
        const int screenWidth = Platform::instance().screenResolution().width();
        ui.imgBanner->setMinimumHeight(0);
        ui.imgBanner->setMaximumHeight(screenWidth > 0 ? qRound(screenWidth * 400.0 / 720.0)
                                                       : QWIDGETSIZE_MAX);
        ui.imgBanner->show();
    }
}

void Lumora::showNavChatMember(bool show)
{
    if (show) {
        ui.cvsOuterVideo->setFixedHeight(qRound(400 * dpiRate));
        ui.cvsOuterVideo->setProperty("percentHeight", QVariant());
    } else {
        ui.cvsOuterVideo->setMinimumHeight(0);
        ui.cvsOuterVideo->setMaximumHeight(QWIDGETSIZE_MAX);
        ui.cvsOuterVideo->setProperty("percentHeight", 100);
    }
}
