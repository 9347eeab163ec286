// The member area and the session intro card, built together.
#include "features/member/SignInPages.h"

#include "features/AppContext.h"
#include "features/AppShell.h"

SignInPages::SignInPages(AppContext &context, AppShell &shell, ClassroomController &classroom,
                         const MemberSignInState &account, LumoraControls &controls, PageControls &pageControls,
                         QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_memberArea(shell, controls, this),
      m_intro(context, shell, classroom, account, controls, pageControls, this)
{
}

void SignInPages::ensureSignInPages()
{
    if (wiringHook)
        wiringHook();
    if (m_signInPagesBuilt)
        return;
    m_signInPagesBuilt = true;

    m_memberArea.buildMemberAreaPage();
    m_intro.buildSessionIntroPage();

    if (m_ctx.device.model->hasBundle())
        m_shell.applyTexts();
}
