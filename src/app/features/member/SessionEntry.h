#pragma once

#include <QString>

class AppShell;
class ClassroomController;
class MemberLogout;
class SignInPages;
struct AppContext;
struct MemberSignInState;

// Entering a lesson: the session-to-enter, enter-session and free-lobby requests, the class entry
// filled from their replies, the demonstration log and the short session's feedback.
class SessionEntry
{
public:
    SessionEntry(AppContext &context, AppShell &shell, ClassroomController &classroom,
                 const MemberSignInState &account, SignInPages &pages, MemberLogout &logout);

    void wrapRefreshMemberArea(bool demo);
    void refreshMemberArea(bool = false);
    void refreshEnterSessionBtn(bool = false);
    void getFreeSession();
    void setEnterSessionData(const QString &text);
    void setEnterSessionBtnData(const QString &text);
    void setEnterFreeSessionData(const QString &text);
    // ===== a live broadcast's watch reply: its class entry, named the way an enter-session
    // reply names a lesson's; false (nothing changed) when the reply names no room to join
    bool setWatchEntryData(const QString &text);
    // ===== end
    // The short-session feedback: the three ratings and the two texts of the feedback form.
    void sendFeedbackCallBackFunc(int consultantRating, int materialRating, int overallRating,
                                  const QString &suggestion, const QString &compliment);
    void sendDemoLog();

private:
    void resetEntryState();

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    const MemberSignInState &m_account;
    SignInPages &m_pages;
    MemberLogout &m_logout;
};
