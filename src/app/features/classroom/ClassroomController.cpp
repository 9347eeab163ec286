#include "features/classroom/ClassroomController.h"
#include "features/classroom/ClassTimers.h"
#include "rtmp/NetConnection.h"
#include "widgets/VideoDisplay.h"

#include <QMetaMethod>

using K = KavantConstants;

const MemberSignInState ClassroomController::s_noAccount;

ClassroomController::ClassroomController(AppContext &context, AppShell &shell)
    : QObject(&context.root), m_roles(*this, *this, *this), m_ctx(context), m_shell(shell)
{
    // First: every piece logs through it.
    m_reports = new ClassReports(m_ctx, m_shell, m_roles, *this, *this, *this, this);
    connect(m_reports, &ClassReports::sessionLogged, this, &ClassroomController::sessionLogged);
    m_connection = new ClassConnection(
        {[this](const QString &tag, const QString &content) { m_reports->addSessionLog(tag, content); },
         [this] { return m_classEntry->invalidSessionText(); }, [this] { return serverCallTable(); }},
        m_ctx, m_shell, *this, *this, *this, *this, *this, *this, *this, this);
    connect(m_connection, &ClassConnection::connected, this, [this] { m_setUp->loginSuccess(); });
    connect(m_connection, &ClassConnection::playbackConnected, this, [this] {
        m_sharedObjects->connectUserSharedObject();
        Q_EMIT playbackConnected();
    });
    connect(m_connection, &ClassConnection::connectionStatus, this, &ClassroomController::connectionStatus);
    connect(m_connection, &ClassConnection::webKavantOpened, this, &ClassroomController::webKavantOpened);
    connect(m_connection, &ClassConnection::exitDue, this, [this](int code) {
        m_logout->exitApp(code);
        Q_EMIT classExitRequested(code);
    });
    const ClassCall call = [this](const QString &name, const QList<rtmp::AmfValue> &args,
                                  const std::function<void(const rtmp::AmfValue &)> &onResult) {
        callServer(name, args, onResult);
    };
    m_timers = new ClassTimers(
        {[this] { return m_roles.isMeetingHost() || m_roles.isStudent(); }, [this] { return loggedInSuccessUserName; }, call},
        this);
    connect(m_timers, &ClassTimers::talkTimeDue, this, [this](double count) { m_logout->updateTalkTime(count); });
    connect(m_timers, &ClassTimers::playbackBandwidthBarDue, this,
            &ClassroomController::playbackBandwidthBarDue);
    connect(m_timers, &ClassTimers::timeCodeSyncDue, this, &ClassroomController::timeCodeSyncDue);
    connect(m_timers, &ClassTimers::timeCodeAdjustDue, this, &ClassroomController::timeCodeAdjustDue);
    m_bandwidthTest = new BandwidthTest(
        {[this] { return m_ctx.hosts.FMSHost; }, [this] { return loggedInSuccessUserName; },
         [this](const QString &tag, const QString &content) { m_reports->addSessionLog(tag, content); },
         [this] { m_classEntry->login(); },
         [this](double serverToClient, double clientToServer) {
             m_setUp->setBandwidthLimit(serverToClient, clientToServer);
         },
         call},
        *this, *this, *this, *this, this);
    connect(m_bandwidthTest, &BandwidthTest::bandwidthTested, this, &ClassroomController::bandwidthTested);
    m_reentry = new Reentry(
        {[this] { m_logout->logout(LOGOUT_REENTRY); },
         [this](bool liveDelay) {
             if (nc) {
                 m_connection->dropConnection(nc);
                 nc = nullptr;
             }
             nc = m_connection->createFMSNetConnection(currentClassRoom, loginUsername, loginPassword, loginRole, liveDelay);
         },
         [this] {
             m_setUp->reduceServerToClientBW();
             m_setUp->setBandwidthLimit(serverToClientBW, K::CLIENT_TO_SERVER_BANDWIDTH);
         },
         [this](const QString &tag, const QString &content) { m_reports->addSessionLog(tag, content); },
         [this](const QString &protocol) { return m_connection->findFMSProtocolIndex(protocol); },
         [this] { m_participants->reconnectPresenterNetStream(); }},
        m_shell, m_roles, *this, *this, *m_bandwidthTest, this);
    connect(m_reentry, &Reentry::reentered, this, &ClassroomController::reentered);
    m_moderation = new Moderation(
        {[this](const QString &name) { return m_participants->findVidConfUser(name); },
         [this](bool mute, const QString &source) { m_setUp->setMute(mute, source); },
         [this](const QString &tag, const QString &content) { m_reports->addSessionLog(tag, content); },
         [this](const QString &host, const QString &room) { m_connection->transferClassRoom(host, room); },
         [this] { m_participants->reloadChatUserList(); },
         [this](bool notOwnAction) {
             if (!isSignalConnected(QMetaMethod::fromSignal(&ClassroomController::mainVideoSwitchWanted)))
                 return false;
             Q_EMIT mainVideoSwitchWanted(notOwnAction);
             return true;
         },
         call},
        m_ctx, m_shell, m_roles, *this, *this, *this, *m_bandwidthTest, this);
    m_services = new SessionServices(
        {[this](const QString &code, const QString &payload) { sendCuePointEvent(code, payload); }}, m_ctx,
        m_shell, m_roles, *this, *this, *this, *this, *this, this);
    connect(m_services, &SessionServices::supportConnectionCloseWanted, this,
            &ClassroomController::supportConnectionCloseWanted);
    connect(m_services, &SessionServices::navTabChosen, this, &ClassroomController::navTabChosen);
    connect(m_services, &SessionServices::videoPreviewDue, this, &ClassroomController::videoPreviewDue);
    m_tools = new ClassTools({[this] { m_reports->getTeachingNotes(); }, [this] { m_logout->clapHands(); },
                              [this] { return pdfButtonEnabled; }},
                             m_ctx, m_shell, m_roles, *this, *this, *this, this);
    connect(m_tools, &ClassTools::classToolsChanged, this, &ClassroomController::classToolsChanged);
    m_participants = new Participants({[this]() -> QWidget * { return m_tools->classTools(); },
                                       [this] { return m_bandwidthTest->receiveVideoFPS; }},
                                      m_ctx, m_shell, m_roles, *this, *this, *this, *this, *this, *this, *this, this);
    connect(m_participants, &Participants::participantsSynced, this, &ClassroomController::participantsSynced);
    m_sharedObjects = new SharedObjects(m_ctx, m_roles, *this, *this, *this, *m_participants, this);
    m_setUp = new ClassSetUp({call, [this] { m_sharedObjects->connectUserSharedObject(); }, [this] { return account().demoForAndroidFlag; }},
                             {*m_participants, *m_moderation, *m_tools, *m_services, *m_bandwidthTest, *m_reports,
                              *m_timers},
                             m_ctx, m_shell, m_roles, *this, *this, *this, *this, *this, *this, *this, *this, *this,
                             *this, this);
    connect(m_participants, &Participants::userSyncEnded, m_setUp, &ClassSetUp::afterUserSyncHandler);
    connect(m_setUp, &ClassSetUp::classConnected, this, &ClassroomController::classConnected);
    connect(m_setUp, &ClassSetUp::microphoneChanged, this, &ClassroomController::microphoneChanged);
    connect(m_setUp, &ClassSetUp::muteChanged, this, &ClassroomController::muteChanged);
    connect(m_setUp, &ClassSetUp::videoWinSizeReplied, this, &ClassroomController::videoWinSizeReplied);
    connect(m_setUp, &ClassSetUp::chatHistoryLoaded, this, &ClassroomController::chatHistoryLoaded);
    connect(m_setUp, &ClassSetUp::materialPagesLoaded, this, &ClassroomController::materialPagesLoaded);
    connect(m_setUp, &ClassSetUp::materialLoadWanted, this, &ClassroomController::materialLoadWanted);
    connect(m_participants, &Participants::participantPanelBuilt, this,
            &ClassroomController::participantPanelBuilt);
    connect(m_participants, &Participants::chatRecipientsChanged, this,
            &ClassroomController::chatRecipientsChanged);
    connect(m_participants, &Participants::doorBellRang, this, &ClassroomController::doorBellRang);
    connect(m_participants, &Participants::tileCreated, this, &ClassroomController::tileCreated);
    // What the page model asks of the class entry.
    m_ctx.neighbours.processAfterLoadInitSetup = [this] { m_classEntry->processAfterLoadInitSetup(); };
    // What the page model asks of the class logout and the talk time.
    m_ctx.neighbours.logout = [this](int source) { m_logout->logout(source); };
    m_delayedLogout = new DelayedLogout({[this] { return nc; }, [this](int source) { m_logout->logout(source); }}, this);
    m_classEntry = new ClassEntry({[this]() -> const MemberSignInState & { return account(); },
                                   [this](const QString &tag, const QString &content) { m_reports->addSessionLog(tag, content); },
                                   [this] { m_logout->reset(); }},
                                  m_ctx, m_shell, *this, *this, *this, *this, *this, *m_timers, *m_delayedLogout,
                                  *m_connection, this);
    connect(m_classEntry, &ClassEntry::classPrepared, this, [this] {
        // The microphone bar: the default microphone, its slider at 10 until the record says more.
        micVolume = 10;
        Q_EMIT classPrepared();
    });
    m_sessionRecord = new SessionRecord({*m_participants, *m_moderation, *m_tools, *m_timers, *m_classEntry, *m_connection},
                                        m_ctx, m_shell, m_roles, *this, *this, *this, *this, *this, *this, *this, *this,
                                        *this, this);
    connect(m_classEntry, &ClassEntry::sessionRecordAccepted, m_sessionRecord, &SessionRecord::applySessionRecord);
    connect(m_sessionRecord, &SessionRecord::microphoneChanged, this, &ClassroomController::microphoneChanged);
    connect(m_sessionRecord, &SessionRecord::sessionRecordApplied, this, &ClassroomController::sessionRecordApplied);
    m_logout = new ClassLogout(
        {call, [this](const QString &code, const QString &payload) { sendCuePointEvent(code, payload); },
         [this] { resetClassroomGroups(); }},
        {*m_participants, *m_sharedObjects, *m_setUp, *m_connection, *m_delayedLogout, *m_timers, *m_services,
         *m_reports},
        {*this, *this, *this, *this, *this, *this, *this, *this, *this, *this, *this}, m_ctx, m_shell, m_roles, this);
    connect(m_logout, &ClassLogout::loggedOut, this, &ClassroomController::loggedOut);
    connect(m_logout, &ClassLogout::custSuptMsgWanted, this, &ClassroomController::custSuptMsgWanted);
    connect(m_logout, &ClassLogout::sessionMusicStopWanted, this, &ClassroomController::sessionMusicStopWanted);
    connect(m_logout, &ClassLogout::whiteboardDisconnectWanted, this,
            &ClassroomController::whiteboardDisconnectWanted);
    connect(m_logout, &ClassLogout::supportConnectionCloseWanted, this,
            &ClassroomController::supportConnectionCloseWanted);
    connect(m_logout, &ClassLogout::classReset, this, &ClassroomController::classReset);
    connect(m_logout, &ClassLogout::textMessageWanted, this, &ClassroomController::textMessageWanted);
    connect(m_logout, &ClassLogout::clapSounded, this, &ClassroomController::clapSounded);
    m_serverCalls = std::make_unique<ServerCalls>(
        ServerCalls::Pieces{*m_services, *m_moderation, *m_reentry, *m_bandwidthTest, *m_setUp, *m_logout}, *this,
        *this);
    m_ctx.neighbours.logoutKavantSessionWithDelay = [this](int source) { m_delayedLogout->request(source); };
    m_ctx.neighbours.updateTalkTime = [this](double count) { m_logout->updateTalkTime(count); };
    // The user update and the talk time are not read back; their faults end at the shared handler.
    for (RequestObject *r : {static_cast<RequestObject *>(m_ctx.requests.updateUserService),
                             static_cast<RequestObject *>(m_ctx.requests.updateUserTalkTimeService)}) {
        if (r)
            connect(r, &RequestObject::fault, this,
                    [this](const HttpFault &f, quint64) { m_shell.handleHttpServiceFault(f); });
    }
    // A one-to-many class asks before it connects.
    checkWifiNetworkConnectivity = [this] { return m_reports->wifiNetworkConnectivity(); };
}

ClassroomController::~ClassroomController() = default;

void ClassroomController::callServer(const QString &name, const QList<rtmp::AmfValue> &args,
                                     const std::function<void(const rtmp::AmfValue &)> &onResult)
{
    if (!nc)
        return;
    rtmp::ResultHandler handler;
    if (onResult) {
        handler = [onResult](const rtmp::CallResult &r) {
            if (r.ok)
                onResult(r.value);
        };
    }
    nc->call(name, handler, args);
}

// What survives the class-state reset: the hosts, the protocol list, the bandwidth settings in
// force and the re-login counts of the run.
void ClassroomController::resetClassroomGroups()
{
    resetClassLogin();
    resetClassConnection();
    resetClassSessionOptions();
    resetClassClockModeration();
    m_participants->resetClassroomObjects();
    startLoadingPpt = false;
    m_tools->resetClassTools();
    // Fields of the class entry and page groups that end with the class.
    sessionSn = QStringLiteral("");
    integrationMode = false;
    showName.clear();
    m_ctx.nav.isPlayback = false;
    isOneToOneSession = false;
    m_ctx.nav.showFeedbackForBackBtn = false;
    m_ctx.nav.feedbackFilled = false;
}
