// Leaving the member state: the logout button, the member logout and the sign-up page.
#include "features/member/MemberController.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/platform/Platform.h"
#include "features/classroom/ClassroomController.h"
#include "widgets/LumoraControls.h"
#include "widgets/Picture.h"

#include <QLabel>
#include <QLineEdit>

using K = KavantConstants;

void MemberController::logoutSession()
{
    m_ctx.nav.logoutBtnClicked = true;
    ui.lblLoginUsername->clear();
    logoutCallBackFunc();
}

void MemberController::logoutCallBackFunc()
{
    // A short session's feedback comes first: the switch home shows the form, whose OK finishes
    // the logout.
    // Without the feedback form there is none to wait for.
    const bool feedbackPending = m_ctx.neighbours.showFeedbackForm && m_classroom.isShortSession &&
                                 m_ctx.nav.showFeedbackForBackBtn && !m_ctx.nav.feedbackFilled;
    if (m_ctx.nav.curMobilePage == K::MOBILE_PAGE_KAVANT && feedbackPending) {
        m_shell.gotoMobilePage(K::MOBILE_PAGE_HOME);
        return;
    }
    logoutLoginSession();
    m_shell.gotoMobilePage(K::MOBILE_PAGE_HOME);
}

void MemberController::logoutLoginSession()
{
    m_stored.saveUserFile(true);
    loginSuccessFlag = false;
    demoForAndroidFlag = false;
    m_ctx.nav.logoutBtnClicked = false;
    ui.imgMemberArea->setPicture(m_ctx.device.isMestrelDisplayMode ? QStringLiteral("iconMestrelGirl")
                                                                   : QStringLiteral("bannerGirl1"));
    ui.hboxBarReg->hide();
    // A class or the local demonstration gave the home page's banner place to the attendee panel.
    m_shell.showWebConf(false);
    memberUsername.clear();
    memberPassword.clear();
    ui.tiUsername->clear();
    ui.tiPassword->clear();
    m_ctx.nav.curMobilePage = K::MOBILE_PAGE_NONE;
}

void MemberController::signup()
{
    // The system browser opens its own window.
    if (Platform::instance().openBrowser)
        Platform::instance().openBrowser(
            QUrl(EditionSettings::signUpPage(m_ctx.device.isMestrelDisplayMode, K::LUMORA_API_HOST)));
}
