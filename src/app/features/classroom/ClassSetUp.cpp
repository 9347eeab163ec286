// Bringing a freshly connected client into the running class: the set-up after every connect
// and the after-sync passes (first, reconnect, later).
#include "core/KavantConstants.h"
#include "features/classroom/ClassSetUp.h"
#include "core/state/BandwidthState.h"
#include "core/state/ClassClockModerationState.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ClassroomObjectsState.h"
#include "core/state/ConnectionAttemptState.h"
#include "features/classroom/BandwidthTest.h"
#include "features/classroom/ClassReports.h"
#include "features/classroom/ClassRoles.h"
#include "features/classroom/ClassTimers.h"
#include "features/classroom/ClassTools.h"
#include "features/classroom/Moderation.h"
#include "features/classroom/Participants.h"
#include "features/classroom/SessionServices.h"
#include "rtmp/NetConnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QSysInfo>
#include <QWidget>

using K = KavantConstants;
using rtmp::AmfValue;

namespace {

// Gives an empty string when there is no record, no such key or a value that is not a string. For
// the callers this means that a test for "Y" or "N" fails on a missing value, while a test for
// "not N" succeeds.
QString recordValue(const std::optional<QJsonObject> &record, const char *key)
{
    return record ? record->value(QLatin1String(key)).toString() : QString();
}

} // namespace

// All state groups are held by reference and shared with the other classroom classes, so they must
// outlive this object.
ClassSetUp::ClassSetUp(Hooks hooks, Pieces pieces, AppContext &context, AppShell &shell, const ClassRoles &roles,
                       ClassSetUpState &state, const ClassEntryData &entry, ClassLoginState &login,
                       ClassConnectionState &connection, const ClassSessionOptionsState &options,
                       ClassClockModerationState &moderation, BandwidthState &bandwidth,
                       const ClassroomObjectsState &objects, ClassParticipantsState &participants,
                       const ConnectionAttemptState &attempt, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_pieces(pieces), m_ctx(context), m_shell(shell), m_roles(roles),
      m_state(state), m_entry(entry), m_login(login), m_conn(connection), m_options(options),
      m_moderation(moderation), m_bandwidth(bandwidth), m_objects(objects), m_participants(participants),
      m_attempt(attempt)
{
}

void ClassSetUp::setBandwidthLimit(double serverToClient, double clientToServer)
{
    callServer(QStringLiteral("setBandwidthLimit"), {AmfValue(serverToClient), AmfValue(clientToServer)});
}

// The m_objects.microphone switch: flips the mute state and reports it. The media features read
// `m_moderation.isMute` and `m_state.micGain` to silence or open the device.
void ClassSetUp::muteMicrophoneFromBtn(const QString &source)
{
    // Flips first and reports the new state, where "0" means muted: starting from an open
    // microphone, isMute becomes true and "0" is sent.
    m_moderation.isMute = !m_moderation.isMute;
    callServer(
        QStringLiteral("updateSpeakFromClient"),
        {AmfValue(m_login.loggedInSuccessUserName), AmfValue(m_moderation.isMute ? QStringLiteral("0") : QStringLiteral("1"))});
    // While the first pass after login is still running, mute changes come from the session's
    // settings and not from the member, so they are kept out of the session log.
    if (!m_conn.loginFlag)
        m_pieces.reports.addSessionLog(m_moderation.isMute ? K::LOG_MIC_OFF : K::LOG_MIC_ON, source);
    Q_EMIT microphoneChanged();
    Q_EMIT muteChanged(m_moderation.isMute);
}

// Sets the flag to the opposite of what is wanted and lets the switch flip it back. Server and
// listeners are therefore told even when the state does not change: setMute(true) on a muted
// microphone sends "0" again.
void ClassSetUp::setMute(bool mute, const QString &source)
{
    m_moderation.isMute = !mute;
    muteMicrophoneFromBtn(source);
}

void ClassSetUp::enableWhiteboard(bool on)
{
    m_state.whiteboardEnabled = on;
    if (m_ctx.neighbours.enableWhiteboard)
        m_ctx.neighbours.enableWhiteboard(on);
}

// Expects a width and a height joined by a bar: "640|480" gives 640 by 480, while "640" or
// "640|480|1" is ignored. Both numbers must parse and be above zero, and they are capped at one
// million so that the conversion to int stays in range.
void ClassSetUp::videoWinSizeCallResult(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    if (text.isEmpty() || parts.size() != 2)
        return;
    bool w = false, h = false;
    const double width = parts[0].toDouble(&w), height = parts[1].toDouble(&h);
    // The media handles it as the server's window-size message for the member: the camera is
    // retuned to it.
    if (w && h && width > 0 && height > 0)
        Q_EMIT videoWinSizeReplied(int(qMin(width, 1e6)), int(qMin(height, 1e6)));
}

// The flag is stored for everyone, but only students react to a start by changing the presenter
// video.
void ClassSetUp::getWebinarStartCallResult(bool started)
{
    m_state.webinarStarted = started;
    if (started && m_roles.isStudent()) {
        // The switch flips the flag: from "off" it switches the presenter video on.
        m_moderation.enableMainVideoFlag = true;
        m_pieces.moderation.enableMainVideo(false);
        if (m_options.roomType == K::ROOM_TYPE_WEBCAST4)
            m_pieces.participants.reloadChatUserList();
    }
}

void ClassSetUp::getChatHistory()
{
    callServer(QStringLiteral("chatHistoryFromClient"), {}, [this](const AmfValue &v) {
        // An empty reply is handled separately because splitting an empty string gives a list with
        // one empty entry, not an empty list.
        m_state.chatHistory = v.toString().isEmpty() ? QStringList() : v.toString().split(QLatin1Char('|'));
        Q_EMIT chatHistoryLoaded();
    });
}

// Runs after a first connect and after a reconnect alike; unplugLoginRetry tells them apart. It
// joins the shared objects, settles the bandwidth, sends the audio settings and asks for the chat
// and material. What depends on the participant list waits for afterUserSyncHandler().
void ClassSetUp::loginSuccess()
{
    // Chat defaults: to everyone, the input editable.
    m_participants.selectedChatUser = K::EVERYONE;
    m_state.chatInputEnabled = true;
    applyChatInput();
    // This flag makes the next sync run the full first pass. A reconnect does not raise it, as the
    // member's settings are already in place.
    if (!m_conn.unplugLoginRetry)
        m_conn.loginFlag = true;
    m_conn.logoutFlag = false;
    // Must come before the calls below, which identify the member to the server by this name.
    m_login.loggedInSuccessUserName = m_login.loginUsername;
    m_hooks.joinSharedObjectsHook();
    if (m_ctx.neighbours.connectWhiteboardComponents)
        m_ctx.neighbours.connectWhiteboardComponents(m_entry.sessionRoomId);
    if (m_roles.isWebcastSession()) {
        // The bandwidth is settled in steps and sent once: the webcast value first, then a pending
        // reduction taken from it, then the demo value, which overrides both. Moving the reduction
        // up would lose it in a webcast.
        m_bandwidth.serverToClientBW = K::WEBCAST_SERVER_TO_CLIENT_BANDWIDTH;
        if (m_roles.isStudent())
            callServer(QStringLiteral("getWebinarStart"), {},
                       [this](const AmfValue &v) { getWebinarStartCallResult(v.toBool()); });
    }
    if (m_pieces.bandwidthTest.lowerServerToClientBW) {
        // Cleared when used, so that one request for less bandwidth lowers the value once and not
        // at every later connect.
        m_pieces.bandwidthTest.lowerServerToClientBW = false;
        reduceServerToClientBW();
    }
    if (m_hooks.demoForAndroidHook()) {
        m_bandwidth.serverToClientBW = 120000;
        setBandwidthLimit(120000, 120000);
    } else {
        setBandwidthLimit(m_bandwidth.serverToClientBW, K::CLIENT_TO_SERVER_BANDWIDTH);
    }
    if (m_conn.unplugLoginRetry) {
        // On a reconnect the server is told the microphone and video state held here, instead of
        // that state being set back to defaults.
        callServer(QStringLiteral("updateSpeakFromClient"),
                   {AmfValue(m_login.loggedInSuccessUserName),
                    AmfValue(m_moderation.isMute ? QStringLiteral("0") : QStringLiteral("1"))});
        if (m_moderation.enableMainVideoFlag)
            callServer(QStringLiteral("updateVideoFromClient"),
                       {AmfValue(m_login.loggedInSuccessUserName), AmfValue(QStringLiteral("1"))});
    } else if (!m_entry.integrationMode) {
        // These defaults have to be in place before the volume messages below, which send them on.
        m_state.micVolume = K::MIC_DEFAULT_VOL;
        m_state.speakerVolume = K::SPEAKER_DEFAULT_VOL;
    } else {
        m_pieces.tools.showWelcomeMessage();
    }
    if (m_options.allowedToTalk) {
        const AmfValue speaker =
            AmfValue::object({{QStringLiteral("type"), AmfValue::integer(1)},
                              {QStringLiteral("vol"), AmfValue(double(m_state.speakerVolume))},
                              {QStringLiteral("mute"), AmfValue(m_state.curSpkrMute)}});
        callServer(QStringLiteral("spkrVolFromClient"), {AmfValue(m_login.loggedInSuccessUserName), speaker});
        // The gain is the member's own only when there is a microphone; otherwise the default gain
        // is sent, so the field is present either way.
        const AmfValue mic = AmfValue::object(
            {{QStringLiteral("type"), AmfValue::integer(1)},
             {QStringLiteral("vol"), AmfValue(double(m_state.micVolume))},
             {QStringLiteral("mute"), AmfValue(m_state.curMicMute)},
             {QStringLiteral("boost"), AmfValue(m_state.curMicBoost)},
             {QStringLiteral("gain"), AmfValue(m_objects.microphone ? m_state.micGain : double(K::DEFAULT_MIC_GAIN))}});
        callServer(QStringLiteral("micVolFromClient"), {AmfValue(m_login.loggedInSuccessUserName), mic});
    }
    m_pieces.services.setClockDateTime(QDateTime::currentDateTime());
    m_state.loginFailFlag = false;
    getChatHistory();
    callServer(QStringLiteral("getMaterialPagesFromClient"), {}, [this](const AmfValue &v) {
        m_state.materialPages = v;
        Q_EMIT materialPagesLoaded();
    });
    // The speed test is for a first entry to an ordinary class by someone other than an admin, and
    // only if the session record turns the device wizard off with "N". A missing value does not
    // start it.
    if (!m_roles.isWebcastSession() && !m_conn.unplugLoginRetry && !m_roles.isAdmin() &&
        recordValue(m_options.userSessionData, "deviceWizardShow") == QLatin1String("N"))
        m_pieces.bandwidthTest.testBandwidthSpeed();
    // A branded-line lesson's attendance; a local demonstration account's room (entered outside
    // integration mode, without a session) is no such lesson, whatever the last sign-in was.
    if (K::PRODUCT_MODE == K::PRODUCT_ZESTRA_SESSION && m_entry.integrationMode && !m_entry.sessionSn.isEmpty())
        m_pieces.reports.sendZestraAttendance();
    // The replies requested above may still be outstanding here; chat history and material pages
    // announce themselves with their own signals.
    Q_EMIT classConnected();
}

// Describes the route to the server for the login entry of the session log: the proxy if relayed,
// the protocol and own address, the host, then system, locale and bandwidth. Without a relay and
// an own record the text starts with the arrow before the host.
QString ClassSetUp::getUserSystemInfo() const
{
    QString text;
    // A proxy host alone is not enough; the session record must also say "Y" for the relay.
    const bool relayed =
        !m_conn.FMSProxyHost.isEmpty() && recordValue(m_options.userSessionData, "relay") == QLatin1String("Y");
    if (relayed)
        text += m_conn.FMSProxyHost + QStringLiteral("->");
    // Only the member's own record: no other participant's address enters the log.
    if (m_login.loggedUser)
        text += m_conn.FMSCurProtocol + QLatin1Char(' ') + m_login.loggedUser->ip;
    text += QStringLiteral("->") + m_ctx.hosts.FMSHost + QStringLiteral(" Mobile:") +
            QSysInfo::productType() + QStringLiteral("  ") + QLocale::system().name() + QLatin1Char(' ') +
            QString::number(m_bandwidth.serverToClientBW) + QLatin1Char(' ');
    return text;
}

// Chooses one of three passes. After a reconnect it restores the tab and writes the login entry,
// leaving the member's settings alone. The first pass after a login, marked by loginFlag, applies
// the whole class set-up. Any later pass only follows the member's drawing right.
void ClassSetUp::afterUserSyncHandler()
{
    ++m_state.afterSyncCount;
    auto navTab = [this] {
        callServer(QStringLiteral("getNavTabFromClient"), {},
                   [this](const AmfValue &v) { navTabResult(v.toInt()); });
    };
    if (m_conn.unplugLoginRetry) {
        navTab();
        // Cleared here so that the next sync counts as an ordinary later pass.
        m_conn.unplugLoginRetry = false;
        m_pieces.reports.addSessionLog(K::LOG_LOGIN, getUserSystemInfo());
        return;
    }
    // Only "1" and "0" change the whiteboard; any other value in the record, or no record at all,
    // leaves it as it is.
    const auto followDrawingRight = [this] {
        if (!m_login.loggedUser)
            return;
        if (m_login.loggedUser->whiteboard == QLatin1String("1"))
            enableWhiteboard(true);
        else if (m_login.loggedUser->whiteboard == QLatin1String("0"))
            enableWhiteboard(false);
    };
    if (m_conn.loginFlag) {
        // A start time of 0 stands for not yet known, so a host who already has it does not ask
        // again.
        if (m_roles.isMeetingHost() && m_moderation.clockStartTime == 0)
            callServer(QStringLiteral("getClockStartTimeFromClient"), {AmfValue(m_login.loggedInSuccessUserName)});
        navTab();
        const auto askVideoSize = [this] {
            callServer(QStringLiteral("getVideoWinSizeFromClient"), {},
                       [this](const AmfValue &v) { videoWinSizeCallResult(v.toString()); });
        };
        m_pieces.tools.layoutClassTools(m_roles.isTokenHolder());
        if (m_roles.isTokenHolder()) {
            m_state.BWColVisible = true;
            m_state.ITColVisible = true;
        } else {
            if (!m_entry.integrationMode)
                askVideoSize();
            m_state.BWColVisible = true;
            m_state.ITColVisible = false;
            // Both branches return at once for anyone but a student. For a student, unpending
            // opens the microphone, which is why the mute rules further down must come after it.
            if (m_moderation.classPendingFlag)
                classPending();
            else
                classUnPending();
        }
        m_pieces.timers.startTalkingTimers(m_options.allowedToTalk && m_objects.microphone,
                                     m_entry.integrationMode && m_options.userSessionData && m_roles.isMeetingHost());
        m_pieces.tools.micControlsEnabled = m_options.allowedToTalk;
        // Overrides the microphone that unpending may just have opened.
        if (!m_options.allowedToTalk)
            setMute(true, QStringLiteral("3"));
        if (m_entry.integrationMode && m_options.userSessionData) {
            if (recordValue(m_options.userSessionData, "openVoiceMic") == QLatin1String("N"))
                setMute(true, QStringLiteral("4"));
            if (recordValue(m_options.userSessionData, "openVideo") == QLatin1String("N") &&
                !K::MOBILE_STAND_ALONE_MODE) {
                // The switch flips the flag: from "on" it switches the main video off and says so.
                m_moderation.enableMainVideoFlag = false;
                m_pieces.moderation.enableMainVideo(false);
            }
            // Drawing has to be granted: a missing value counts as no. The same answer goes to the
            // whiteboard and to the moderation, so that the two agree.
            const bool tools = recordValue(m_options.userSessionData, "useTools") == QLatin1String("Y");
            enableWhiteboard(tools);
            m_pieces.moderation.allowDraw(m_login.loggedInSuccessUserName, tools);
            // Can take back the column that was shown to a token holder above, so it has to follow
            // that assignment.
            if (recordValue(m_options.userSessionData, "itHelp") == QLatin1String("N"))
                m_state.ITColVisible = false;
            // Here the default is the other way round: the volume controls, like the download
            // below, stay available unless the record says "N".
            m_state.MicSpeakerColVisible = recordValue(m_options.userSessionData, "tuneVoiceMic") != QLatin1String("N");
            m_pieces.tools.pptDownloadEnabled =
                recordValue(m_options.userSessionData, "downloadMaterialShow") != QLatin1String("N");
            if (m_pieces.tools.pptDownloadEnabled)
                m_pieces.tools.pptDownloadVisible = true;
            m_pieces.tools.refreshClassTools();
            if (m_roles.isMeetingHost() && m_state.startLoadingPpt) {
                // Cleared before the load is asked for, so that a later first pass does not start
                // it again. The server gets the material's path first, then the load is requested.
                m_state.startLoadingPpt = false;
                callServer(QStringLiteral("setPptPathFromClient"), {AmfValue(m_options.pptPath)});
                Q_EMIT materialLoadWanted(1);
            }
            // The status is reported only if the session record asks for it, and only for the two
            // roles named here.
            if (recordValue(m_options.userSessionData, "updateLoginStatus") == QLatin1String("Y") &&
                (m_login.loginRole == K::ROLE_STUDENT || m_login.loginRole == K::ROLE_COORDINATOR))
                m_pieces.reports.sendLoginStatus();
            if (m_roles.isMeetingHost()) {
                // The first user loading the material learns of its end from the load itself.
                if (!m_pieces.tools.isFirstUserLoadingPpt)
                    callServer(QStringLiteral("getLoadPptDoneFromClient"));
            } else if (recordValue(m_options.userSessionData, "resizeVideoWinow") == QLatin1String("Y"))
                askVideoSize();
            m_pieces.reports.addSessionLog(K::LOG_LOGIN, getUserSystemInfo());
        } else {
            // Outside integration mode, or without a session record, the drawing right comes from
            // the participant's own record instead.
            followDrawingRight();
        }
        m_conn.unplugLoginRetry = false;
        setSystemInfo();
        // Lowered only at the end: while it is up, the mute changes made by this pass are not
        // logged as the member's own.
        m_conn.loginFlag = false;
    } else {
        followDrawingRight();
    }
    // Comes after the set-up above, so that the demo product hides the contact buttons whichever
    // pass has run.
    if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
        m_pieces.tools.contactButtonsVisible = false;
        m_pieces.tools.refreshClassTools();
    }
    m_shell.removeSpinner();
}

void ClassSetUp::setSystemInfo()
{
    // The system is sent as a number, 13 for iOS and 12 for everything else. On iOS the fields
    // read "13", the browser, "0" and the application version, joined by bars.
    const QString os = QString::number(QSysInfo::productType() == QLatin1String("ios") ? 13 : 12);
    const QString fields =
        os + QLatin1Char('|') + m_entry.browser + QStringLiteral("|0|") + QCoreApplication::applicationVersion();
    callServer(QStringLiteral("setSysInfoFromClient"), {AmfValue(m_login.loggedInSuccessUserName), AmfValue(fields)});
}

// Pending locks a student: chat off, m_objects.microphone silenced and muted, whiteboard off. Unpending
// opens the m_objects.microphone again and gives back the gain that pending took.
void ClassSetUp::classPending()
{
    // Host, token holder and the other roles stay as they are; this test also allows the first
    // pass to call the method without checking the role.
    if (!m_roles.isStudent())
        return;
    m_moderation.classPendingFlag = true;
    m_state.chatInputEnabled = false;
    applyChatInput();
    if (m_objects.microphone) {
        // The gain is saved only while it is above 0. A second pending would otherwise store the 0
        // set by the first: with a gain of 60, both calls leave 60 saved.
        if (m_state.micGain > 0)
            m_state.pendingMicGain = m_state.micGain;
        m_state.micGain = 0;
        m_state.micSilenceLevel = 100;
    }
    // Follows the gain and silence level, so that whoever is told of the mute finds the silenced
    // values in place.
    setMute(true, QStringLiteral("1"));
    enableWhiteboard(false);
    m_pieces.tools.refreshClassTools();
}

// Undoes the chat lock and the mute but leaves the whiteboard off; on the first pass the session
// record or the member's own record decides about that afterwards.
void ClassSetUp::classUnPending()
{
    if (!m_roles.isStudent())
        return;
    m_moderation.classPendingFlag = false;
    m_state.chatInputEnabled = true;
    applyChatInput();
    // Level and gain first: opening the m_objects.microphone applies them to the device.
    if (m_objects.microphone) {
        m_state.micSilenceLevel = 0;
        // The saved gain is handed over through unmuteMicGain: 60 saved by pending is offered as
        // 60 during the unmute, and the saved value is cleared so that it cannot be applied twice.
        if (m_state.pendingMicGain > 0)
            m_state.unmuteMicGain = m_state.pendingMicGain;
        m_state.pendingMicGain = 0;
    }
    setMute(false, QStringLiteral("2"));
    // The handed-over gain holds only for the setMute() call above; a later unmute by the member
    // must not pick it up.
    m_state.unmuteMicGain = 0;
    m_pieces.tools.refreshClassTools();
}

// The class page's chat input follows the flag (the chat room fills it; it may not exist yet).
void ClassSetUp::applyChatInput()
{
    for (QWidget *input : m_ctx.root.findChildren<QWidget *>(QStringLiteral("txtMessage")))
        input->setEnabled(m_state.chatInputEnabled);
}

// Changes only the value held here; loginSuccess() sends it to the server afterwards. The lower
// bound stops repeated reductions at the configured minimum.
void ClassSetUp::reduceServerToClientBW()
{
    m_bandwidth.serverToClientBW =
        qMax(K::LOWEST_SERVER_TO_CLIENT_BANDWIDTH, m_bandwidth.serverToClientBW - K::DECREASE_SERVER_TO_CLIENT_BANDWIDTH);
}

void ClassSetUp::navTabResult(int tab)
{
    // The browser tab is not followed until the microphone has been activated, a mark that a full
    // class reset clears. Every other tab goes on to the session services.
    if (tab == K::TAB_BROWSER && !m_attempt.isMicActiviated)
        return;
    m_pieces.services.changeNavTab(tab);
}
