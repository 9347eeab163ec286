// The sign-in form and its sign-up link.
#include "features/member/SignInForm.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/platform/Platform.h"
#include "core/state/MemberSignInState.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/member/SignInPages.h"
#include "features/member/SignInRequest.h"
#include "widgets/LumoraControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

SignInForm::SignInForm(AppContext &context, AppShell &shell, MemberSignInState &account, LumoraControls &controls,
                       SignInPages &pages, SignInRequest &request, QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_account(account), ui(controls), m_pages(pages),
      m_request(request)
{
}

void SignInForm::wireSignInForm()
{
    connect(ui.btnLogin, &QPushButton::clicked, this, [this] { verifyLogin(); });
    ui.lblSignup->installEventFilter(this);
    connect(ui.tiPassword, &QLineEdit::returnPressed, this, [this] {
        if (ui.btnLogin->isEnabled())
            verifyLogin();
    });
}

void SignInForm::verifyLogin()
{
    m_pages.ensureSignInPages();
    // A sign-in from the form is never the automatic one, whatever an earlier stored sign-in
    // left behind: otherwise its reply would open no page and save nothing.
    m_account.autoLoginFlag = false;
    if (ui.tiUsername->text().isEmpty() || ui.tiPassword->text().isEmpty()) {
        m_request.showLoginFailure();
        return;
    }
    ui.lblLoginFail->hide();
    m_shell.showSpinner();
    m_account.memberUsername = ui.tiUsername->text();
    m_account.memberPassword = ui.tiPassword->text();
    m_request.sendAuthLoginRequest(m_account.memberUsername, m_account.memberPassword);
}

void SignInForm::signup()
{
    // The system browser opens its own window.
    if (Platform::instance().openBrowser)
        Platform::instance().openBrowser(QUrl(
            EditionSettings::signUpPage(m_ctx.device.isMestrelDisplayMode, KavantConstants::LUMORA_API_HOST)));
}

bool SignInForm::eventFilter(QObject *watched, QEvent *event)
{
    // The sign-up link is a label: a tap released on it opens the page.
    if (watched == ui.lblSignup.peek() && event->type() == QEvent::MouseButtonRelease) {
        const auto *release = static_cast<QMouseEvent *>(event);
        if (release->button() == Qt::LeftButton &&
            ui.lblSignup->rect().contains(release->position().toPoint()))
            signup();
        return false;
    }
    return QObject::eventFilter(watched, event);
}
