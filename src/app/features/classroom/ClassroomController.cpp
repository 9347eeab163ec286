#include "features/classroom/ClassroomController.h"
#include "features/classroom/ParticipantList.h"

const MemberSignInState ClassroomController::s_noAccount;

ClassroomController::ClassroomController(AppContext &context, AppShell &shell)
    : QObject(&context.root), m_ctx(context), m_shell(shell)
{
    // What the page model asks of the class entry.
    m_ctx.neighbours.processAfterLoadInitSetup = [this] { processAfterLoadInitSetup(); };
    // What the page model asks of the class logout and the talk time.
    m_ctx.neighbours.logout = [this](int source) { logout(source); };
    m_ctx.neighbours.logoutKavantSessionWithDelay = [this](int source) { logoutKavantSessionWithDelay(source); };
    m_ctx.neighbours.updateTalkTime = [this](double count) { updateTalkTime(count); };
    // The user update and the talk time are not read back; their faults end at the shared handler.
    for (RequestObject *r : {static_cast<RequestObject *>(m_ctx.requests.updateUserService),
                             static_cast<RequestObject *>(m_ctx.requests.updateUserTalkTimeService)}) {
        if (r)
            connect(r, &RequestObject::fault, this,
                    [this](const HttpFault &f, quint64) { m_shell.handleHttpServiceFault(f); });
    }
    // A one-to-many class asks before it connects.
    checkWifiNetworkConnectivity = [this] { return wifiNetworkConnectivity(); };
}

ClassroomController::~ClassroomController() = default;

// What survives the class-state reset: the hosts, the protocol list, the bandwidth settings in
// force and the re-login counts of the run.
void ClassroomController::resetClassroomGroups()
{
    resetClassLogin();
    resetClassConnection();
    resetClassSessionOptions();
    resetClassClockModeration();
    if (m_participantModel)
        m_participantModel->resetting();
    resetClassroomObjects();
    if (m_participantModel)
        m_participantModel->reset();
    resetClassTools();
    // Fields of the class entry and page groups that end with the class.
    sessionSn = QStringLiteral("");
    integrationMode = false;
    showName.clear();
    m_ctx.nav.isPlayback = false;
    isOneToOneSession = false;
    m_ctx.nav.showFeedbackForBackBtn = false;
    m_ctx.nav.feedbackFilled = false;
}
