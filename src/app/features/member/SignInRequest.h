#pragma once

#include <QObject>
#include <QString>

class AppShell;
class ClassPageLayout;
class ClassroomController;
class SignInPages;
class StoredAccount;
struct AppContext;
struct HttpFault;
struct LumoraControls;
struct MemberSignInState;

// The certify-account request and its reply (product mode, member-area tiles and the class
// settings of a member sign-in), the local demonstration accounts and the failure line. It fills
// the member's sign-in state.
class SignInRequest : public QObject
{
    Q_OBJECT
public:
    SignInRequest(AppContext &context, AppShell &shell, ClassroomController &classroom, MemberSignInState &account,
                  LumoraControls &controls, SignInPages &pages, ClassPageLayout &classPage, StoredAccount &stored,
                  QObject *parent);

    void sendAuthLoginRequest(const QString &username, const QString &password);
    void setAuthLoginData(const QString &text);
    // The request's failure: a host that cannot be reached fails the sign-in like a refusal.
    void authLoginFault(const HttpFault &fault);
    void showLoginFailure();
    // The number of a local demonstration name ("quenda45" gives 45): the text after the first
    // "quenda" up to the next one, cut to an integer; 0 when it is no number.
    static int localDemoNumber(const QString &username);
    // The name shown in the session bar: up to the first "@".
    static QString shownMemberName(const QString &username);

Q_SIGNALS:
    void signInStarted(const QString &username);

private:
    void localDemoSignIn(int number);
    void showPackedBanner();

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    MemberSignInState &m_account;
    LumoraControls &ui;
    SignInPages &m_pages;
    ClassPageLayout &m_classPage;
    StoredAccount &m_stored;
};
