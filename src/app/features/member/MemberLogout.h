#pragma once

class AppShell;
class ClassroomController;
class StoredAccount;
struct AppContext;
struct LumoraControls;
struct MemberSignInState;

// Leaving the member state: the logout button (after a short session's feedback, when one is
// due) and the member logout, which forgets the stored sign-in.
class MemberLogout
{
public:
    MemberLogout(AppContext &context, AppShell &shell, ClassroomController &classroom, MemberSignInState &account,
                 LumoraControls &controls, StoredAccount &stored);

    void logoutSession();
    void logoutCallBackFunc();
    void logoutLoginSession();

private:
    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    MemberSignInState &m_account;
    LumoraControls &ui;
    StoredAccount &m_stored;
};
