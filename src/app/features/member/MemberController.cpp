// The member room's wiring: its pieces to each other, to the shell's requests and to the page hooks.
#include "features/member/MemberController.h"

#include "core/KavantConstants.h"
#include "core/net/RequestObject.h"
#include "features/classroom/ClassroomController.h"
#include "widgets/LumoraControls.h"
#include "widgets/PageControls.h"

#include <QPushButton>
#include <QTimer>

MemberController::MemberController(AppContext &context, AppShell &shell, ClassroomController &classroom,
                                   LumoraControls &controls, PageControls &pageControls, LocalStores &stores)
    : QObject(&context.root), m_ctx(context), m_shell(shell), m_classroom(classroom), ui(controls),
      pageUi(pageControls), m_pages(context, shell, classroom, *this, controls, pageControls, this),
      m_classPage(context, controls, m_pages), m_stored(context, *this, stores, this),
      m_logout(context, shell, classroom, *this, controls, m_stored),
      m_request(context, shell, classroom, *this, controls, m_pages, m_classPage, m_stored, this),
      m_form(context, shell, *this, controls, m_pages, m_request, this),
      m_entry(context, shell, classroom, *this, m_pages, m_logout),
      m_firstReserve(context, shell, *this, controls, m_pages, this)
{
    m_classroom.useMemberAccount(*this);
    m_pages.wiringHook = [this] { wireSignIn(); };
    connect(&m_stored, &StoredAccount::storedSignInRead, this,
            [this](const QString &username, const QString &password) {
                m_request.sendAuthLoginRequest(username, password);
            });
    // The enter tiles: the demonstration tile asks in the demonstration mode, the enter tile in
    // the mode granted at sign-in, the branded tile in the mode in force.
    MemberAreaPage &area = m_pages.memberArea();
    connect(&area, &MemberAreaPage::demoEnterTapped, this, [this] { m_entry.wrapRefreshMemberArea(true); });
    connect(&area, &MemberAreaPage::enterTapped, this, [this] { m_entry.wrapRefreshMemberArea(false); });
    connect(&area, &MemberAreaPage::brandedEnterTapped, this, [this] { m_entry.refreshMemberArea(); });
    connect(&area, &MemberAreaPage::freeLobbyTapped, this, [this] { m_entry.getFreeSession(); });
    connect(&m_pages.intro(), &SessionIntroPage::enterSessionTapped, this,
            [this] { m_entry.refreshEnterSessionBtn(true); });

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

void MemberController::setEnterSessionData(const QString &text)
{
    m_entry.setEnterSessionData(text);
}

void MemberController::setSessionIntroData(const QString &text)
{
    m_pages.ensureSignInPages();
    m_pages.intro().setSessionIntroData(text);
}

bool MemberController::setWatchEntryData(const QString &text)
{
    return m_entry.setWatchEntryData(text);
}

void MemberController::sendFeedbackCallBackFunc(int consultantRating, int materialRating, int overallRating,
                                                const QString &suggestion, const QString &compliment)
{
    m_entry.sendFeedbackCallBackFunc(consultantRating, materialRating, overallRating, suggestion, compliment);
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
            [this](const QString &t, quint64) { m_entry.setEnterSessionData(t); });
    connect(m_ctx.requests.enterSessionService, &RequestObject::fault, this, shared);
    connect(m_ctx.requests.getEnterSessionBtnService, &RequestObject::result, this,
            [this](const QString &t, quint64) { m_entry.setEnterSessionBtnData(t); });
    connect(m_ctx.requests.getEnterSessionBtnService, &RequestObject::fault, this, shared);
    connect(m_ctx.requests.enterFreeSessionService, &RequestObject::result, this,
            [this](const QString &t, quint64) { m_entry.setEnterFreeSessionData(t); });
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
    m_ctx.neighbours.demoLogService = [this] { m_entry.sendDemoLog(); };
    m_ctx.neighbours.checkFirstReserve = [this] { m_firstReserve.checkFirstReserve(); };

    // Every page but home may hold or lead to the member area's and the intro card's controls.
    m_ctx.neighbours.preparePage = [this](int page) {
        if (page != KavantConstants::MOBILE_PAGE_HOME)
            m_pages.ensureSignInPages();
    };

    if (m_ctx.device.model->hasBundle())
        m_shell.applyTexts();
}
