#pragma once

#include "core/data/CertifyAccountData.h"
#include "core/state/MemberSignInState.h"
#include "features/AppContext.h"
#include "features/AppShell.h"
#include "features/member/ClassPageLayout.h"
#include "features/member/FirstReserve.h"
#include "features/member/MemberLogout.h"
#include "features/member/SessionEntry.h"
#include "features/member/SignInForm.h"
#include "features/member/SignInPages.h"
#include "features/member/SignInRequest.h"
#include "features/member/StoredAccount.h"

#include <QObject>
#include <QString>

class ClassroomController;
class LocalStores;
struct LumoraControls;
struct PageControls;

// The member room: sign-in (the form, the certify-account request, the local demonstration
// accounts), the stored sign-in, the member area and the session intro card, entering a lesson,
// the first-reservation notice and logout, each a piece of its own. The controller holds the
// sign-in state the pieces fill, builds the pieces, wires them to each other, to the shell's
// requests and page hooks, and keeps the few commands the shell and the lessons room call.
class MemberController : public QObject, public MemberSignInState
{
    Q_OBJECT
public:
    static constexpr double IS_FIRST_RESERVE = FirstReserve::IS_FIRST_RESERVE;
    static inline bool &toCheckFirstReserve = FirstReserve::toCheckFirstReserve;

    MemberController(AppContext &context, AppShell &shell, ClassroomController &classroom,
                     LumoraControls &controls, PageControls &pageControls, LocalStores &stores);
    ~MemberController() override;

    CertifyAccountData loginUser() const { return CertifyAccountData(loginUserObj); }
    // The automatic sign-in of start-up with the stored name and password, when there are both.
    void signInFromStore();
    // The replies the lessons room gets for the member: a booked short session's record and its
    // class entry, and a live broadcast's watch reply.
    void setEnterSessionData(const QString &text);
    void setSessionIntroData(const QString &text);
    bool setWatchEntryData(const QString &text);
    // The short-session feedback form's OK.
    void sendFeedbackCallBackFunc(int consultantRating, int materialRating, int overallRating,
                                  const QString &suggestion, const QString &compliment);

    SignInPages &pages() { return m_pages; }
    MemberAreaPage &memberArea() { return m_pages.memberArea(); }
    SessionIntroPage &intro() { return m_pages.intro(); }
    ClassPageLayout &classPage() { return m_classPage; }
    StoredAccount &storedAccount() { return m_stored; }
    MemberLogout &logout() { return m_logout; }
    SignInRequest &signInRequest() { return m_request; }
    SignInForm &signInForm() { return m_form; }
    SessionEntry &entry() { return m_entry; }
    FirstReserve &firstReserve() { return m_firstReserve; }

private:
    // The sign-in wiring, the page hooks and the class page's parts, once.
    void wireSignIn();

    AppContext &m_ctx;
    AppShell &m_shell;
    ClassroomController &m_classroom;
    LumoraControls &ui;
    PageControls &pageUi;
    bool m_signInWired = false;

    SignInPages m_pages;
    ClassPageLayout m_classPage;
    StoredAccount m_stored;
    MemberLogout m_logout;
    SignInRequest m_request;
    SignInForm m_form;
    SessionEntry m_entry;
    FirstReserve m_firstReserve;
};
