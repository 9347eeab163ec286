// Leaving a class: the logout with its report to the classroom web application, the class-state
// reset, the talk-time report, leaving for good, the server's clean-up and the clap.
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/classroom/ClassroomController.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"
#include "widgets/TileGroup.h"
#include "widgets/VideoDisplay.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>

using K = KavantConstants;
using rtmp::AmfValue;

namespace {

// A text of the default-language bundle: the reports are read by the service's staff in that
// language, whatever the member chose.
QString defaultText(const QString &key)
{
    return KavantModelLocator::getInstance()->defaultText(key);
}

// Staff of the service sign in under these prefixes; their leaving is no early leave.
bool isStaffName(const QString &name)
{
    return name.startsWith(QLatin1String("PM_")) || name.startsWith(QLatin1String("IT_")) ||
           name.startsWith(QLatin1String("CS_"));
}

QString webAuthHostOf(const AppContext &ctx)
{
    return ctx.hosts.webAuthHostName.isEmpty() ? ctx.startup.webHostName : ctx.hosts.webAuthHostName;
}
} // namespace

int ClassroomController::loadedLangId() const
{
    const QString &name = m_ctx.startup.globalBundleName;
    if (name == QLatin1String("bundle_zh_TW"))
        return 2;
    if (name == QLatin1String("bundle_zh_CN"))
        return 3;
    return 1;
}

HttpParams ClassroomController::userUpdateParams() const
{
    HttpParams p;
    p.append({QStringLiteral("action"), QStringLiteral("updateUserInfo")});
    if (!userSn.isEmpty())
        p.append({QStringLiteral("userSn"), userSn});
    p.append({QStringLiteral("userType"), QString::number(classType)});
    p.append({QStringLiteral("comp_status"), compStatus});
    p.append({QStringLiteral("sessionSn"), sessionSn});
    // Fixed values: the service keeps its own microphone settings per member.
    p.append({QStringLiteral("micGainSetting"), QStringLiteral("0")});
    p.append({QStringLiteral("micSetting"), QStringLiteral("6")});
    p.append({QStringLiteral("volumeSetting"), QStringLiteral("0")});
    p.append({QStringLiteral("lang"), QString::number(loadedLangId())});
    p.append({QStringLiteral("ip"), loggedUser ? loggedUser->ip : QString()});
    if (roomType == K::ROOM_TYPE_NORMAL) {
        qint64 talk = qint64(m_timers->microphoneTalkCount / 4);
        if (talk > 3600)
            talk = 3500;
        p.append({QStringLiteral("talkTime"), QString::number(talk)});
    }
    p.append({QStringLiteral("totalTime"), QString()});
    return p;
}

void ClassroomController::logout(int source)
{
    ++logoutCount;
    logoutFlag = true;
    // A logout ends whatever delayed one was waiting for this connection.
    m_delayedLogout->cancel();
    if (nc) {
        const bool webcastStudent = isWebcastSession() && isStudent();
        if (recordStatus && !addReconnectLogoutFlag && !webcastStudent && nc->isConnected()) {
            const QString cue = recordingCueText(K::PLAYBACK_LOGOUT_EVENT,
                                                 loggedInSuccessUserName + QLatin1Char('|') + getRoleNum());
            nc->call(QStringLiteral("sendCuePointLogoutEvent"),
                     [this](const rtmp::CallResult &r) {
                         // Our own close below ends the call unanswered; that is no failed event.
                         if (logoutResponder && !m_closingForLogout)
                             logoutResponder(r.ok);
                     },
                     {AmfValue(cue), AmfValue(0.0)});
        }
        m_participants->dropConnectionTiles();
        if (!m_ctx.nav.isPlayback)
            callServer(QStringLiteral("setLoadPptInProgressFromClient"), {AmfValue(false)});
        if (integrationMode && loggedUser) {
            addSessionLog(K::LOG_LOGOUT, QStringLiteral("source ") + QString::number(source));
            m_ctx.urls.updateUserServiceURL = QStringLiteral("http://") + webAuthHostOf(m_ctx) +
                                              QLatin1Char('/') + K::WEB_APP_NAME + QStringLiteral("/user.do");
            m_shell.sendHttpRequest(m_ctx.requests.updateUserService, userUpdateParams());
            const QString name = loggedInSuccessUserName.section(K::NAME_DELIMITER, 0, 0);
            if (classTotalMinutes < K::NORMAL_SESSION_LENGTH && !isStaffName(name) && !unplugLoginRetry &&
                !classForceExpired)
                Q_EMIT custSuptMsgWanted(name + defaultText(QStringLiteral("lblLeftClass")),
                                         K::HELP_MSG_SYSTEM);
        }
        m_closingForLogout = true;
        m_connection->dropConnection(nc);
        m_closingForLogout = false;
        nc = nullptr;
    }
    participantPanel();
    if (allVideoEnabled && !m_ctx.nav.isPlayback)
        m_participants->removeAllVideoByName(loggedInSuccessUserName);
    else
        removeMainVideo(false);
    m_sharedObjects->closeAll();
    Q_EMIT sessionMusicStopWanted();
    Q_EMIT whiteboardDisconnectWanted();
    if (isCleanup)
        Q_EMIT supportConnectionCloseWanted();
    if (!unplugLoginRetry)
        m_timers->stopClassTimers();
    reset(source);
    m_shell.showSpinner(false);
    // The preview's question belongs to the class left (a new class login arms it again).
    if (m_services->videoPreviewTimer)
        m_services->videoPreviewTimer->stop();
    Q_EMIT loggedOut(source);
}

void ClassroomController::reset(int source)
{
    // A class entry finishes the logout of the class left before it first.
    if (source < 0)
        m_delayedLogout->runNow();
    startLoadingPpt = false;
    const bool keep =
        unplugLoginRetry || (source == LOGOUT_TRANSFER && isTransfer) || source == LOGOUT_CLASS_PAGE_LEFT;
    if (keep) {
        chatHistory.clear();
        loginEventFlag = true;
        if (m_ctx.neighbours.emptyChatList)
            m_ctx.neighbours.emptyChatList();
        return;
    }
    resetClassroomGroups();
    authFlag = QStringLiteral("1");
    loginRetry = true;
    if (microphone)
        micGain = K::MIC_DEFAULT_GAIN;
    isMicActiviated = false;
    // The own and the host's records went with the participant list.
    loggedUser.reset();
    loggedPresenter.reset();
    presenterVideo = nullptr;
    m_participants->clearMainVideoTitle();
    // The shared tab goes back to the whiteboard, under the same rule as every tab change.
    m_services->changeNavTab(K::TAB_WHITE_BOARD);
    chatHistory.clear();
    chatInputEnabled = true;
    m_setUp->applyChatInput();
    materialPages = AmfValue();
    userMicActMap.clear();
    micMuteButtonVisible = false;
    materialReloadVisible = true;
    ITLoginFromConsole = false;
    invalidSessionFlag = false;
    lowBWFlag = false;
    audioBytesFlag = false;
    if (m_ctx.neighbours.emptyChatList)
        m_ctx.neighbours.emptyChatList();
    Q_EMIT classReset();
}

void ClassroomController::onLogoutNetCallSucceed()
{
    logoutRecordFlag = true;
}

void ClassroomController::onLogoutNetCallFail()
{
    reconnectTime = double(QDateTime::currentMSecsSinceEpoch());
    addReconnectLogoutFlag = true;
}

void ClassroomController::updateTalkTime(double count)
{
    if (count <= 0)
        return;
    qint64 talk = qint64(count / 4);
    if (talk > 3600)
        talk = 3200;
    RequestObject *request = m_ctx.requests.updateUserTalkTimeService;
    request->setUrl(QStringLiteral("http://") + webAuthHostOf(m_ctx) + QLatin1Char('/') + K::WEB_APP_NAME +
                    QStringLiteral("/user.do"));
    HttpParams p;
    p.append({QStringLiteral("action"), QStringLiteral("updateTalkTime")});
    if (!userSn.isEmpty())
        p.append({QStringLiteral("userSn"), userSn});
    p.append({QStringLiteral("userType"), QString::number(classType)});
    p.append({QStringLiteral("comp_status"), compStatus});
    p.append({QStringLiteral("sessionSn"), sessionSn});
    p.append({QStringLiteral("talkTime"), QString::number(talk)});
    request->send(p);
}

void ClassroomController::exitApp(int code)
{
    if (code == 6 || code == 7)
        m_shell.errorText(bundleText(QStringLiteral("lblDuplicateLogin")));
    logout(LOGOUT_FOR_GOOD);
}

void ClassroomController::cleanup()
{
    isCleanup = true;
    exitApp(4);
}

void ClassroomController::clapHands()
{
    if (!nc || m_ctx.nav.isPlayback)
        return;
    Q_EMIT clapSounded(loggedInSuccessUserName);
    callServer(QStringLiteral("clapHandsFromClient"), {AmfValue(loggedInSuccessUserName)});
    if (selectedChatUser == K::EVERYONE)
        Q_EMIT textMessageWanted(bundleText(QStringLiteral("lblClap")));
    if (recordStatus)
        sendCuePointEvent(K::PLAYBACK_CLAP_HANDS_EVENT, QStringLiteral("1"));
}

void ClassroomController::clapHandsFromSrvr(const QString &name)
{
    // The server echoes the member's own clap; that one has sounded already.
    if (name != loggedInSuccessUserName)
        Q_EMIT clapSounded(name);
}
