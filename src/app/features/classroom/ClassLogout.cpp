// Leaving a class: the logout with its report to the classroom web application, the class-state
// reset, the talk-time report, leaving for good, the server's clean-up and the clap.
#include "core/KavantConstants.h"
#include "core/model/KavantModelLocator.h"
#include "features/classroom/ClassLogout.h"
#include "core/state/ClassClockModerationState.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ClassroomObjectsState.h"
#include "core/state/ConnectionAttemptState.h"
#include "features/classroom/ClassConnection.h"
#include "features/classroom/ClassReports.h"
#include "features/classroom/ClassRoles.h"
#include "features/classroom/ClassSetUp.h"
#include "features/classroom/ClassTimers.h"
#include "features/classroom/DelayedLogout.h"
#include "features/classroom/Participants.h"
#include "features/classroom/SessionRecord.h"
#include "features/classroom/SessionServices.h"
#include "features/classroom/SharedObjects.h"
#include "core/data/RecordingEvent.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

#include <QDateTime>
#include <QJsonObject>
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
    // The comparison is case-sensitive and looks at the start only: "IT_1" counts as staff, "it_1"
    // does not.
    return name.startsWith(QLatin1String("PM_")) || name.startsWith(QLatin1String("IT_")) ||
           name.startsWith(QLatin1String("CS_"));
}

QString webAuthHostOf(const AppContext &ctx)
{
    // The web authentication host wins when one is set; otherwise the host the application was
    // started with is used.
    return ctx.hosts.webAuthHostName.isEmpty() ? ctx.startup.webHostName : ctx.hosts.webAuthHostName;
}
} // namespace

// The hooks are moved in, while Pieces and Groups are bundles of references. Whatever they refer
// to must therefore outlive this object, and changes made here are seen at once by the other
// classes sharing that state.
ClassLogout::ClassLogout(Hooks hooks, Pieces pieces, Groups groups, AppContext &context, AppShell &shell,
                         const ClassRoles &roles, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_pieces(pieces), m_g(groups), m_ctx(context), m_shell(shell),
      m_roles(roles)
{
}

int ClassLogout::loadedLangId() const
{
    const QString &name = m_ctx.startup.globalBundleName;
    if (name == QLatin1String("bundle_zh_TW"))
        return 2;
    if (name == QLatin1String("bundle_zh_CN"))
        return 3;
    // Any other bundle name, an empty one included, ends up here.
    return 1;
}

// Reads the entry data, the own user record and the talk counter as they stand now, so logout()
// has to call it before reset() drops the record.
HttpParams ClassLogout::userUpdateParams() const
{
    HttpParams p;
    p.append({QStringLiteral("action"), QStringLiteral("updateUserInfo")});
    // Without a serial the field is left out altogether, not sent empty.
    if (!m_g.entry.userSn.isEmpty())
        p.append({QStringLiteral("userSn"), m_g.entry.userSn});
    p.append({QStringLiteral("userType"), QString::number(m_g.entry.classType)});
    p.append({QStringLiteral("comp_status"), m_g.entry.compStatus});
    p.append({QStringLiteral("sessionSn"), m_g.entry.sessionSn});
    // Fixed values: the service keeps its own m_g.objects.microphone settings per member.
    p.append({QStringLiteral("micGainSetting"), QStringLiteral("0")});
    p.append({QStringLiteral("micSetting"), QStringLiteral("6")});
    p.append({QStringLiteral("volumeSetting"), QStringLiteral("0")});
    p.append({QStringLiteral("lang"), QString::number(loadedLangId())});
    // Without an own record the field is still sent, with an empty value.
    p.append({QStringLiteral("ip"), m_g.login.loggedUser ? m_g.login.loggedUser->ip : QString()});
    if (m_g.options.roomType == K::ROOM_TYPE_NORMAL) {
        // Four counts make one reported unit and the fraction is dropped: a count of 1202 becomes
        // 300.
        qint64 talk = qint64(m_pieces.timers.microphoneTalkCount / 4);
        if (talk > 3600)
            talk = 3500;
        p.append({QStringLiteral("talkTime"), QString::number(talk)});
    }
    p.append({QStringLiteral("totalTime"), QString()});
    return p;
}

// Runs in a fixed order: tell the server and the web application while the connection and the own
// record still exist, close the connection, take down the local class, reset the state, and signal
// last. Without a connection the reports are skipped, but the local part still runs, so calling it
// when already disconnected is allowed.
void ClassLogout::logout(int source)
{
    ++m_g.logout.logoutCount;
    // Raised before the connection is closed, and lowered again by ClassSetUp::loginSuccess() at
    // the next connect.
    m_g.connection.logoutFlag = true;
    // A logout ends whatever delayed one was waiting for this connection.
    m_pieces.delayedLogout.cancel();
    if (m_g.connection.nc) {
        const bool webcastStudent = m_roles.isWebcastSession() && m_roles.isStudent();
        // The recording gets a logout cue only when the session is recorded, the connection is
        // still up, the member is no webcast student, and onLogoutNetCallFail() has not already
        // marked this logout for later.
        if (m_g.options.recordStatus && !m_g.connection.addReconnectLogoutFlag && !webcastStudent && m_g.connection.nc->isConnected()) {
            const QString cue = RecordingEvent::logout(m_g.login.loggedInSuccessUserName, m_roles.getRoleNum()).cueText();
            m_g.connection.nc->call(QStringLiteral("sendCuePointLogoutEvent"),
                     [this](const rtmp::CallResult &r) {
                         // Our own close below ends the call unanswered; that is no failed event.
                         if (m_g.connection.logoutResponder && !m_closingForLogout)
                             m_g.connection.logoutResponder(r.ok);
                     },
                     {AmfValue(cue), AmfValue(0.0)});
        }
        m_pieces.participants.dropConnectionTiles();
        if (!m_ctx.nav.isPlayback)
            callServer(QStringLiteral("setLoadPptInProgressFromClient"), {AmfValue(false)});
        // The web report needs the own user record for its address field, hence the test for
        // loggedUser as well as for integration mode.
        if (m_g.entry.integrationMode && m_g.login.loggedUser) {
            m_pieces.reports.addSessionLog(K::LOG_LOGOUT, QStringLiteral("source ") + QString::number(source));
            m_ctx.urls.updateUserServiceURL = QStringLiteral("http://") + webAuthHostOf(m_ctx) +
                                              QLatin1Char('/') + K::WEB_APP_NAME + QStringLiteral("/user.do");
            m_shell.sendHttpRequest(m_ctx.requests.updateUserService, userUpdateParams());
            // Keeps the part before the first delimiter; a name without a delimiter is kept whole.
            const QString name = m_g.login.loggedInSuccessUserName.section(K::NAME_DELIMITER, 0, 0);
            // The support message is meant for a member who leaves early by choice: it is left out
            // for a class of normal length or longer, for staff, for a reconnect after a lost
            // network and for a class that was forced to expire.
            if (m_g.moderation.classTotalMinutes < K::NORMAL_SESSION_LENGTH && !isStaffName(name) && !m_g.connection.unplugLoginRetry &&
                !m_g.connection.classForceExpired)
                Q_EMIT custSuptMsgWanted(name + defaultText(QStringLiteral("lblLeftClass")),
                                         K::HELP_MSG_SYSTEM);
        }
        // The flag is up only while the connection is being dropped, so the cue's callback can
        // tell an answer lost to this close from a real failure.
        m_closingForLogout = true;
        m_pieces.connection.dropConnection(m_g.connection.nc);
        m_closingForLogout = false;
        // ClassRoles::isLoggedIn() tests this pointer, so from here on the member counts as logged
        // out.
        m_g.connection.nc = nullptr;
    }
    m_pieces.participants.participantPanel();
    if (m_g.options.allVideoEnabled && !m_ctx.nav.isPlayback)
        m_pieces.participants.removeAllVideoByName(m_g.login.loggedInSuccessUserName);
    else
        m_pieces.participants.removeMainVideo(false);
    m_pieces.sharedObjects.closeAll();
    Q_EMIT sessionMusicStopWanted();
    Q_EMIT whiteboardDisconnectWanted();
    if (m_g.connection.isCleanup)
        Q_EMIT supportConnectionCloseWanted();
    // During a reconnect the class goes on, so its timers keep running.
    if (!m_g.connection.unplugLoginRetry)
        m_pieces.timers.stopClassTimers();
    // Comes after every use of the user record above, because a full reset releases it.
    reset(source);
    m_shell.showSpinner(false);
    // The preview's question belongs to the class left (a new class login arms it again).
    if (m_pieces.services.videoPreviewTimer)
        m_pieces.services.videoPreviewTimer->stop();
    // Sent last, so that receivers find the class already taken down and the state reset.
    Q_EMIT loggedOut(source);
}

// Has two depths. A reconnect, a transfer or leaving the class page clears only the chat and keeps
// the member's class state; every other source clears the login, media and page state too and ends
// with classReset(). A negative source, the default, marks a call that does not come from
// logout(), which has already cancelled the delayed logout itself.
void ClassLogout::reset(int source)
{
    // A class entry finishes the logout of the class left before it first.
    if (source < 0)
        m_pieces.delayedLogout.runNow();
    m_g.setUp.startLoadingPpt = false;
    // LOGOUT_TRANSFER alone is not enough: source 4 keeps the state only while isTransfer is set,
    // and otherwise gets the full reset. Source 12 keeps it unconditionally.
    const bool keep =
        m_g.connection.unplugLoginRetry || (source == LOGOUT_TRANSFER && m_g.connection.isTransfer) || source == LOGOUT_CLASS_PAGE_LEFT;
    if (keep) {
        m_g.setUp.chatHistory.clear();
        m_g.connection.loginEventFlag = true;
        if (m_ctx.neighbours.emptyChatList)
            m_ctx.neighbours.emptyChatList();
        // The early return also means that classReset() is not emitted, so receivers keep their
        // per-class data.
        return;
    }
    // The groups are reset first; the assignments below then have the last word on the fields they
    // touch.
    m_hooks.resetClassroomGroupsHook();
    m_g.login.authFlag = QStringLiteral("1");
    m_g.connection.loginRetry = true;
    if (m_g.objects.microphone)
        m_g.setUp.micGain = K::MIC_DEFAULT_GAIN;
    m_g.attempt.isMicActiviated = false;
    // The own and the host's records went with the participant list.
    m_g.login.loggedUser.reset();
    m_g.login.loggedPresenter.reset();
    m_g.objects.presenterVideo = nullptr;
    m_pieces.participants.clearMainVideoTitle();
    // The shared tab goes back to the whiteboard, under the same rule as every tab change.
    m_pieces.services.changeNavTab(K::TAB_WHITE_BOARD);
    m_g.setUp.chatHistory.clear();
    m_g.setUp.chatInputEnabled = true;
    // Copies the flag to the input widgets, so the flag must be set first.
    m_pieces.setUp.applyChatInput();
    m_g.setUp.materialPages = AmfValue();
    m_g.participants.userMicActMap.clear();
    m_g.switches.micMuteButtonVisible = false;
    m_g.switches.materialReloadVisible = true;
    m_g.logout.ITLoginFromConsole = false;
    m_g.logout.invalidSessionFlag = false;
    m_g.logout.lowBWFlag = false;
    m_g.logout.audioBytesFlag = false;
    if (m_ctx.neighbours.emptyChatList)
        m_ctx.neighbours.emptyChatList();
    Q_EMIT classReset();
}

void ClassLogout::onLogoutNetCallSucceed()
{
    m_g.connection.logoutRecordFlag = true;
}

// Notes the moment of failure in milliseconds since the epoch and raises the flag that makes
// logout() skip the recording cue while it is set.
void ClassLogout::onLogoutNetCallFail()
{
    m_g.connection.reconnectTime = double(QDateTime::currentMSecsSinceEpoch());
    m_g.connection.addReconnectLogoutFlag = true;
}

// Reports the talk time alone, without the other fields of the logout report. A count of zero or
// less sends nothing, whereas a count of 1 to 3 is sent as a talk time of 0.
void ClassLogout::updateTalkTime(double count)
{
    if (count <= 0)
        return;
    // The same scale as in the logout report, four counts to one unit: 10 becomes 2.
    qint64 talk = qint64(count / 4);
    if (talk > 3600)
        talk = 3200;
    RequestObject *request = m_ctx.requests.updateUserTalkTimeService;
    request->setUrl(QStringLiteral("http://") + webAuthHostOf(m_ctx) + QLatin1Char('/') + K::WEB_APP_NAME +
                    QStringLiteral("/user.do"));
    HttpParams p;
    p.append({QStringLiteral("action"), QStringLiteral("updateTalkTime")});
    if (!m_g.entry.userSn.isEmpty())
        p.append({QStringLiteral("userSn"), m_g.entry.userSn});
    p.append({QStringLiteral("userType"), QString::number(m_g.entry.classType)});
    p.append({QStringLiteral("comp_status"), m_g.entry.compStatus});
    p.append({QStringLiteral("sessionSn"), m_g.entry.sessionSn});
    p.append({QStringLiteral("talkTime"), QString::number(talk)});
    request->send(p);
}

// The code only decides whether the duplicate-login text is shown. It is not one of the logout
// source codes: whatever its value, logout() is given LOGOUT_FOR_GOOD.
void ClassLogout::exitApp(int code)
{
    if (code == 6 || code == 7)
        m_shell.errorText(bundleText(QStringLiteral("lblDuplicateLogin")));
    logout(LOGOUT_FOR_GOOD);
}

void ClassLogout::cleanup()
{
    // Set before leaving, because logout() reads it to decide whether the support connection is
    // closed too.
    m_g.connection.isCleanup = true;
    exitApp(4);
}

// Sounds the clap locally without waiting for the server; clapHandsFromSrvr() then ignores the
// echo by comparing names, so the name sent must be the one compared there.
void ClassLogout::clapHands()
{
    if (!m_g.connection.nc || m_ctx.nav.isPlayback)
        return;
    Q_EMIT clapSounded(m_g.login.loggedInSuccessUserName);
    callServer(QStringLiteral("clapHandsFromClient"), {AmfValue(m_g.login.loggedInSuccessUserName)});
    // The chat line goes out only while the chat is addressed to everyone; a private chat partner
    // gets no clap text.
    if (m_g.participants.selectedChatUser == K::EVERYONE)
        Q_EMIT textMessageWanted(bundleText(QStringLiteral("lblClap")));
    if (m_g.options.recordStatus) {
        const RecordingEvent cue = RecordingEvent::clapHands();
        m_hooks.sendCuePointEventHook(cue.code, cue.payload);
    }
}

void ClassLogout::clapHandsFromSrvr(const QString &name)
{
    // The server echoes the member's own clap; that one has sounded already.
    if (name != m_g.login.loggedInSuccessUserName)
        Q_EMIT clapSounded(name);
}
