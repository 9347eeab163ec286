#pragma once

#include <QObject>

class AppShell;
class SignInPages;
class SignInRequest;
struct AppContext;
struct LumoraControls;
struct MemberSignInState;

// The sign-in form: the login button and the password's return send the name and password, the
// sign-up link opens the sign-up page in the browser.
class SignInForm : public QObject
{
    Q_OBJECT
public:
    SignInForm(AppContext &context, AppShell &shell, MemberSignInState &account, LumoraControls &controls,
               SignInPages &pages, SignInRequest &request, QObject *parent);

    // Wires the form's controls, once they are built.
    void wireSignInForm();
    void verifyLogin();
    void signup();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppContext &m_ctx;
    AppShell &m_shell;
    MemberSignInState &m_account;
    LumoraControls &ui;
    SignInPages &m_pages;
    SignInRequest &m_request;
};
