// Leaving the member state: the logout button and the member logout.
#include "features/member/MemberLogout.h"

#include "core/KavantConstants.h"
#include "core/state/MemberSignInState.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/classroom/ClassroomController.h"
#include "features/member/StoredAccount.h"
#include "widgets/LumoraControls.h"
#include "widgets/Picture.h"

#include <QLabel>
#include <QLineEdit>

using K = KavantConstants;

MemberLogout::MemberLogout(AppContext &context, AppShell &shell, ClassroomController &classroom,
                           MemberSignInState &account, LumoraControls &controls, StoredAccount &stored)
    : m_ctx(context), m_shell(shell), m_classroom(classroom), m_account(account), ui(controls), m_stored(stored)
{
}

void MemberLogout::logoutSession()
{
    m_ctx.nav.logoutBtnClicked = true;
    ui.lblLoginUsername->clear();
    logoutCallBackFunc();
}

void MemberLogout::logoutCallBackFunc()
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

void MemberLogout::logoutLoginSession()
{
    m_stored.saveUserFile(true);
    m_account.loginSuccessFlag = false;
    m_account.demoForAndroidFlag = false;
    m_ctx.nav.logoutBtnClicked = false;
    ui.imgMemberArea->setPicture(m_ctx.device.isMestrelDisplayMode ? QStringLiteral("iconMestrelGirl")
                                                                   : QStringLiteral("bannerGirl1"));
    ui.hboxBarReg->hide();
    // A class or the local demonstration gave the home page's banner place to the attendee panel.
    m_shell.showWebConf(false);
    m_account.memberUsername.clear();
    m_account.memberPassword.clear();
    ui.tiUsername->clear();
    ui.tiPassword->clear();
    m_ctx.nav.curMobilePage = K::MOBILE_PAGE_NONE;
}
