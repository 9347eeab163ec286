#pragma once

#include "core/data/CertifyAccountData.h"
#include "core/net/RequestObject.h"
#include "core/state/MemberSignInState.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/member/ClassPageLayout.h"
#include "features/member/FirstReserve.h"
#include "features/member/MemberLogout.h"
#include "features/member/SignInForm.h"
#include "features/member/SignInPages.h"
#include "features/member/SignInRequest.h"
#include "features/member/StoredAccount.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class ClassroomController;
class LocalStores;
class QWidget;
struct LumoraControls;
struct PageControls;

// The member: sign-in (the form, the certify-account reply, the local demonstration accounts),
// the stored sign-in, the member area, entering a lesson (the session-to-enter, enter-session
// and free-lobby requests, the intro card), the first-reservation notice and the rating
// context of the class about to start. It owns the sign-in state; it fills the classroom's
// class entry through the classroom it is given.
class MemberController : public QObject, public MemberSignInState
{
    Q_OBJECT
public:
    static constexpr double IS_FIRST_RESERVE = FirstReserve::IS_FIRST_RESERVE;
    static inline bool &toCheckFirstReserve = FirstReserve::toCheckFirstReserve;

    MemberController(AppContext &context, AppShell &shell, ClassroomController &classroom,
                     LumoraControls &controls, PageControls &pageControls, LocalStores &stores);
    ~MemberController() override;

    // --- sign-in (SignIn.cpp, AuthLogin.cpp)
    SignInForm &signInForm() { return m_form; }
    CertifyAccountData loginUser() const { return CertifyAccountData(loginUserObj); }
    SignInRequest &signInRequest() { return m_request; }

    // The automatic sign-in of start-up with the stored name and password, when there are both.
    void signInFromStore();
    StoredAccount &storedAccount() { return m_stored; }

    // --- entering a lesson (EnterSession.cpp); the tiles' own actions call these.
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
    void setSessionIntroData(const QString &text);
    // The short-session feedback: the three ratings and the two texts of the feedback form.
    void sendFeedbackCallBackFunc(int consultantRating, int materialRating, int overallRating,
                                  const QString &suggestion, const QString &compliment);
    void sendDemoLog();

    // --- leaving the member state
    MemberLogout &logout() { return m_logout; }

    FirstReserve &firstReserve() { return m_firstReserve; }

    SignInPages &pages() { return m_pages; }
    MemberAreaPage &memberArea() { return m_pages.memberArea(); }
    SessionIntroPage &intro() { return m_pages.intro(); }
    // The sign-in wiring, the page hooks and the class page's parts, once.
    void wireSignIn();
    ClassPageLayout &classPage() { return m_classPage; }

Q_SIGNALS:

private:
    void resetEntryState();

    QString bundleText(const QString &key) const { return m_shell.bundleText(key); }

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    LumoraControls &ui;
    PageControls &pageUi;
    SignInPages m_pages;
    ClassPageLayout m_classPage;
    StoredAccount m_stored;
    MemberLogout m_logout;
    SignInRequest m_request;
    SignInForm m_form;
    bool m_signInWired = false;
    FirstReserve m_firstReserve;
};
