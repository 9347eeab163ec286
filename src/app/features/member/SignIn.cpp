// The sign-in form and the member room's wiring.
#include "features/member/MemberController.h"

#include "core/KavantConstants.h"
#include "core/config/EditionSettings.h"
#include "core/platform/Platform.h"
#include "core/store/LocalStores.h"
#include "features/classroom/ClassroomController.h"
#include "widgets/GradeBar.h"
#include "widgets/LayoutScale.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"
#include "widgets/SignInUtil.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

MemberController::MemberController(AppContext &context, AppShell &shell, ClassroomController &classroom,
                                   LumoraControls &controls, PageControls &pageControls, LocalStores &stores)
    : QObject(&context.root), m_ctx(context), m_shell(shell), m_classroom(classroom), ui(controls),
      pageUi(pageControls), m_pages(context, shell, classroom, *this, controls, pageControls, this),
      m_classPage(context, controls, m_pages),
      m_stored(context, *this, stores, this),
      m_logout(context, shell, classroom, *this, controls, m_stored),
      m_request(context, shell, classroom, *this, controls, m_pages, m_classPage, m_stored, this),
      m_form(context, shell, *this, controls, m_pages, m_request, this),
      m_firstReserve(context, shell, *this, controls, m_pages, this)
{
    m_classroom.useMemberAccount(*this);
    m_pages.wiringHook = [this] { wireSignIn(); };
    // The enter tiles: the demonstration tile asks in the demonstration mode, the enter tile in
    // the mode granted at sign-in, the branded tile in the mode in force.
    MemberAreaPage &area = m_pages.memberArea();
    connect(&area, &MemberAreaPage::demoEnterTapped, this, [this] { wrapRefreshMemberArea(true); });
    connect(&area, &MemberAreaPage::enterTapped, this, [this] { wrapRefreshMemberArea(false); });
    connect(&area, &MemberAreaPage::brandedEnterTapped, this, [this] { refreshMemberArea(); });
    connect(&area, &MemberAreaPage::freeLobbyTapped, this, [this] { getFreeSession(); });
    connect(&m_pages.intro(), &SessionIntroPage::enterSessionTapped, this, [this] { refreshEnterSessionBtn(true); });
    connect(&m_stored, &StoredAccount::storedSignInRead, this,
            [this](const QString &username, const QString &password) {
                m_request.sendAuthLoginRequest(username, password);
            });
    m_ctx.neighbours.oneOnMNowFirstReserve = [this] { m_firstReserve.oneOnMNowFirstReserve(); };
    connect(m_ctx.requests.authLoginService, &RequestObject::result, this,
            [this](const QString &text, quint64) { m_request.setAuthLoginData(text); });
    connect(m_ctx.requests.authLoginService, &RequestObject::fault, this,
            [this](const HttpFault &f, quint64) { m_request.authLoginFault(f); });
    // The wiring comes on the first turn of the event loop, once the layout exists; the pages'
    // controls when first needed.
    QTimer::singleShot(0, this, [this] { wireSignIn(); });
}

MemberController::~MemberController() = default;

void MemberController::signInFromStore()
{
    m_stored.signInFromStore();
}

// The wiring and the class page's parts come on the first turn of the event loop; the pages'
// own controls wait for their first use (a page other than home, a reply that fills them).
void MemberController::wireSignIn()
{
    if (m_signInWired)
        return;
    m_signInWired = true;

    // The class page's parts and the sign-in form's wiring come with their pages.
    ui.pages.whenBuilt([this] {
        for (const char *part : {"vboxLeftSide", "vboxRightSide", "cvsMainVideoBtn", "pnChatMessage",
                                 "txtMessage", "ChatBottomSpacing"})
            m_classPage.classPagePart(QString::fromLatin1(part));
        m_form.wireSignInForm();
    });
    connect(pageUi.btnLogout, &QPushButton::clicked, this, [this] { m_logout.logoutSession(); });

    auto shared = [this](const HttpFault &f, quint64) { m_shell.handleHttpServiceFault(f); };
    connect(m_ctx.requests.enterSessionService, &RequestObject::result, this,
            [this](const QString &t, quint64) { setEnterSessionData(t); });
    connect(m_ctx.requests.enterSessionService, &RequestObject::fault, this, shared);
    connect(m_ctx.requests.getEnterSessionBtnService, &RequestObject::result, this,
            [this](const QString &t, quint64) { setEnterSessionBtnData(t); });
    connect(m_ctx.requests.getEnterSessionBtnService, &RequestObject::fault, this, shared);
    connect(m_ctx.requests.enterFreeSessionService, &RequestObject::result, this,
            [this](const QString &t, quint64) { setEnterFreeSessionData(t); });
    connect(m_ctx.requests.enterFreeSessionService, &RequestObject::fault, this, shared);
    connect(m_ctx.requests.checkFirstReserveService, &RequestObject::result, this,
            [this](const QString &t, quint64) { m_firstReserve.showFirstReserveGiftNotice(t); });
    connect(m_ctx.requests.checkFirstReserveService, &RequestObject::fault, this, shared);
    // The demonstration log and the feedback replies carry nothing the client reads.
    connect(m_ctx.requests.demoLogService, &RequestObject::fault, this, shared);
    connect(m_ctx.requests.feedbackService, &RequestObject::fault, this, shared);

    // What the page model asks of sign-in and class entry.
    m_ctx.neighbours.changeLayout = [this](bool demo) { m_classPage.changeLayout(demo); };
    m_ctx.neighbours.fillSessionIntroData = [this] {
        const QJsonObject record = m_classroom.enterSessionObj;
        m_pages.ensureSignInPages();
        m_pages.intro().fillSessionIntroData(record);
    };
    m_ctx.neighbours.addGradeChildren = [this](int grade) {
        m_pages.ensureSignInPages();
        m_pages.intro().addGradeToAllBars(grade);
    };
    m_ctx.neighbours.demoLogService = [this] { sendDemoLog(); };
    m_ctx.neighbours.checkFirstReserve = [this] { m_firstReserve.checkFirstReserve(); };

    // Every page but home may hold or lead to the member area's and the intro card's controls.
    m_ctx.neighbours.preparePage = [this](int page) {
        if (page != KavantConstants::MOBILE_PAGE_HOME)
            m_pages.ensureSignInPages();
    };

    if (m_ctx.device.model->hasBundle())
        m_shell.applyTexts();
}

void MemberController::setSessionIntroData(const QString &text)
{
    m_pages.ensureSignInPages();
    m_pages.intro().setSessionIntroData(text);
}

