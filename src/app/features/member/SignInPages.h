#pragma once

#include "features/member/MemberAreaPage.h"
#include "features/member/SessionIntroPage.h"

#include <QObject>

#include <functional>

class AppShell;
struct AppContext;

// The member's two pages, the member area and the session intro card, built together on the
// first use of either.
class SignInPages : public QObject
{
    Q_OBJECT
public:
    SignInPages(AppContext &context, AppShell &shell, ClassroomController &classroom,
                const MemberSignInState &account, LumoraControls &controls, PageControls &pageControls,
                QObject *parent);

    // Builds both pages once (asking for the room's wiring first) and puts the bundle's texts on them.
    void ensureSignInPages();
    MemberAreaPage &memberArea() { return m_memberArea; }
    SessionIntroPage &intro() { return m_intro; }

    // Asked before every build check: the room's own wiring, once.
    std::function<void()> wiringHook;

private:
    AppContext &m_ctx;
    AppShell &m_shell;
    MemberAreaPage m_memberArea;
    SessionIntroPage m_intro;
    bool m_signInPagesBuilt = false;
};
