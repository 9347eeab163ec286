// Moves between pages that are not a plain switch: the back button with its parent table, the top
// booking bar, the home exit of the classroom and the callbacks of the pages' questions.
#include "ui/Lumora.h"

#include "core/KavantConstants.h"
#include "ui/dialogs/MessagePanel.h"
#include "widgets/PopUpImage.h"

int Lumora::parentMobilePage(int page) const
{
    using K = KavantConstants;
    switch (page) {
    case K::MOBILE_PAGE_RECORDING:
        return ambrelFlag ? K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL : K::MOBILE_PAGE_DEMO;
    case K::MOBILE_PAGE_SESSION:
    case K::MOBILE_PAGE_SHORT_SESSION:
    case K::MOBILE_PAGE_ZS_ORDER_1TO1:
    case K::MOBILE_PAGE_ZS_ORDER_1TOM:
    case K::MOBILE_PAGE_ZS_ORDER_SPECIAL_NOW:
    case K::MOBILE_PAGE_ZS_STUDY_PLAN:
    case K::MOBILE_PAGE_APPRAISAL_LIST:
    case K::MOBILE_PAGE_REVIEW_LIST:
        return K::MOBILE_PAGE_MEMBER_AREA;
    case K::MOBILE_PAGE_CONSULTANT_INTRO:
    case K::MOBILE_PAGE_MATERIAL_VIEWER:
    case K::MOBILE_PAGE_VOCAB_VIEWER:
        return K::MOBILE_PAGE_SESSION;
    case K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL_INTRO:
        return K::MOBILE_PAGE_RECORDING_VIDEO_THUMBNAIL;
    case K::MOBILE_PAGE_APPRAISAL_DETAIL:
        return K::MOBILE_PAGE_APPRAISAL_LIST;
    case K::MOBILE_PAGE_REVIEW_VIDEO:
        return K::MOBILE_PAGE_REVIEW_LIST;
    default: // 1, 9, 10, 20, 0, 23, -1 and any other
        return K::MOBILE_PAGE_HOME;
    }
}

void Lumora::backToMobilePage()
{
    using K = KavantConstants;
    glowButton(ui.btnGoBack);

    if (curMobilePage == K::MOBILE_PAGE_KAVANT) {
        if (isFeedbackPending()) {
            if (neighbours.showFeedbackForm)
                neighbours.showFeedbackForm(Callback([this] {
                    if (neighbours.sendFeedbackCallBackFunc)
                        neighbours.sendFeedbackCallBackFunc();
                }));
            return;
        }
        const bool tipsDue = K::PRODUCT_MODE != K::PRODUCT_DEMO && neighbours.canShowTips &&
                             neighbours.canShowTips() && neighbours.checkIsNeedTipsWrite &&
                             neighbours.checkIsNeedTipsWrite();
        if (tipsDue) {
            if (neighbours.setHaveTips)
                neighbours.setHaveTips();
            showCusDialogFromTwoBtn(
                bundleText(QStringLiteral("lblTipsWriteRating")),
                [this] {
                    if (neighbours.confirmFeedback)
                        neighbours.confirmFeedback();
                },
                [this] {
                    if (neighbours.confirmNotFeedback)
                        neighbours.confirmNotFeedback();
                },
                bundleText(QStringLiteral("lblTipsBtnRightNowWrite")),
                bundleText(QStringLiteral("lblTipsBtnWaitWrite")));
            return;
        }
        showAlertMsg(bundleText(QStringLiteral("lblExitSession")),
                     Callback([this] { exitKavantFromBackBtnCallBackFunc(); }), {}, true);
        return;
    }

    if (curMobilePage == K::MOBILE_PAGE_APPRAISAL_DETAIL && neighbours.checkIsExit &&
        !neighbours.checkIsExit())
        return;

    resetAllPages();
    gotoMobilePage(parentMobilePage(curMobilePage));
}

void Lumora::topBarButtonClicked(int page)
{
    using K = KavantConstants;
    QWidget *pressed = nullptr;
    switch (page) {
    case K::MOBILE_PAGE_ORDER_1TO1:
        pressed = pageUi.btnReg1to1;
        break;
    case K::MOBILE_PAGE_ORDER_SPECIAL:
        pressed = pageUi.btnRegSpecial;
        break;
    case K::MOBILE_PAGE_STUDY_PLAN:
        pressed = pageUi.btnRegStudy;
        break;
    case K::MOBILE_PAGE_SHORT_SESSION:
        pressed = ui.hboxBarSSS;
        break;
    default:
        break;
    }
    if (pressed)
        glowButton(pressed);
    gotoMobilePage(page);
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

void Lumora::exitKavantFromBackBtnCallBackFunc()
{
    resetAllPages();
    gotoMobilePage(KavantConstants::MOBILE_PAGE_MEMBER_AREA);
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

void Lumora::gotoOrder1ToMNow()
{
    gotoMobilePage(KavantConstants::MOBILE_PAGE_ZS_ORDER_1TOM_NOW);
}

void Lumora::oneOnMNow()
{
    showAlertMsg(bundleText(QStringLiteral("lblOneOnMNow")), Callback([this] { gotoOrder1ToMNow(); }), {},
                 true);
}

void Lumora::closeFirstReserveGiftPopUpForOneOnMNow(QObject *)
{
    disconnect(oneOnMNowGiftClose);
    oneOnMNow();
}
