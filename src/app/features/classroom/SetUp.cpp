// Bringing a freshly connected client into the running class: the set-up after every connect
// and the after-sync passes (first, reconnect, later).
#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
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

// Without a record, or when the key is missing or not a string, the result is empty. A test for
// "N" or "Y" then fails, so an absent setting takes the other branch: no "tuneVoiceMic" keeps its
// column visible, while no "useTools" turns the whiteboard off.
QString recordValue(const std::optional<QJsonObject> &record, const char *key)
{
    return record ? record->value(QLatin1String(key)).toString() : QString();
}

} // namespace

// Without a connection the call is dropped silently, and a failed result never reaches onResult.
// Callers therefore can't rely on the callback for work that must happen.
void ClassroomController::callServer(const QString &name, const QList<AmfValue> &args,
                                     const std::function<void(const AmfValue &)> &onResult)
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

void ClassroomController::setBandwidthLimit(double serverToClient, double clientToServer)
{
    callServer(QStringLiteral("setBandwidthLimit"), {AmfValue(serverToClient), AmfValue(clientToServer)});
}

// The microphone switch: flips the mute state and reports it. The media features read
// `isMute` and `micGain` to silence or open the device.
void ClassroomController::muteMicrophoneFromBtn(const QString &source)
{
    isMute = !isMute;
    // The server gets the flag the other way round: "1" while the microphone is open, "0" while it
    // is muted.
    callServer(
        QStringLiteral("updateSpeakFromClient"),
        {AmfValue(loggedInSuccessUserName), AmfValue(isMute ? QStringLiteral("0") : QStringLiteral("1"))});
    // During the first login the set-up itself switches the microphone, so nothing is logged until
    // afterUserSyncHandler clears loginFlag.
    if (!loginFlag)
        addSessionLog(isMute ? K::LOG_MIC_OFF : K::LOG_MIC_ON, source);
    Q_EMIT microphoneChanged();
    Q_EMIT muteChanged(isMute);
}

// Presets the opposite state so that the flip in muteMicrophoneFromBtn lands on the wanted one:
// setMute(true) stores false, then flips to true. The server call and both signals thus go out
// even when the state was already right.
void ClassroomController::setMute(bool mute, const QString &source)
{
    isMute = !mute;
    muteMicrophoneFromBtn(source);
}

void ClassroomController::enableWhiteboard(bool on)
{
    whiteboardEnabled = on;
    if (m_ctx.neighbours.enableWhiteboard)
        m_ctx.neighbours.enableWhiteboard(on);
}

// Expects "width|height": "320|240" emits 320 and 240, while "320", "320|0" or "a|240" change
// nothing. The cap of 1e6 comes before the cast, because converting a double beyond the range of
// int is undefined.
void ClassroomController::videoWinSizeCallResult(const QString &text)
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

void ClassroomController::getWebinarStartCallResult(bool started)
{
    webinarStarted = started;
    if (started && isStudent()) {
        // The switch flips the flag: from "off" it switches the presenter video on.
        enableMainVideoFlag = true;
        m_moderation->enableMainVideo(false);
        if (roomType == K::ROOM_TYPE_WEBCAST4)
            reloadChatUserList();
    }
}

void ClassroomController::getChatHistory()
{
    callServer(QStringLiteral("chatHistoryFromClient"), {}, [this](const AmfValue &v) {
        // Splitting an empty string would give a list with one empty entry, so an empty history is
        // turned into an empty list explicitly.
        chatHistory = v.toString().isEmpty() ? QStringList() : v.toString().split(QLatin1Char('|'));
        Q_EMIT chatHistoryLoaded();
    });
}

// Runs in two modes. A first login sets loginFlag and prepares the volumes; a reconnect
// (unplugLoginRetry) keeps the member's volumes and switches and reports them to the server again.
// Either flag stays set for afterUserSyncHandler, which chooses its pass by it and clears it.
void ClassroomController::loginSuccess()
{
    // Chat defaults: to everyone, the input editable.
    selectedChatUser = K::EVERYONE;
    chatInputEnabled = true;
    applyChatInput();
    if (!unplugLoginRetry)
        loginFlag = true;
    logoutFlag = false;
    // Set before the shared objects are joined and before the calls below, which identify the
    // member to the server by this name.
    loggedInSuccessUserName = loginUsername;
    connectUserSharedObject();
    if (m_ctx.neighbours.connectWhiteboardComponents)
        m_ctx.neighbours.connectWhiteboardComponents(sessionRoomId);
    if (isWebcastSession()) {
        serverToClientBW = K::WEBCAST_SERVER_TO_CLIENT_BANDWIDTH;
        if (isStudent())
            callServer(QStringLiteral("getWebinarStart"), {},
                       [this](const AmfValue &v) { getWebinarStartCallResult(v.toBool()); });
    }
    // The request for less bandwidth is used up here, so one request lowers the limit by one step.
    // It follows the webcast value, which would overwrite the reduction, and precedes
    // setBandwidthLimit, which sends the result.
    if (m_bandwidthTest->lowerServerToClientBW) {
        m_bandwidthTest->lowerServerToClientBW = false;
        reduceServerToClientBW();
    }
    if (account().demoForAndroidFlag) {
        // The demonstration account gets this fixed limit in both directions, whatever the webcast
        // value or the reduction gave.
        serverToClientBW = 120000;
        setBandwidthLimit(120000, 120000);
    } else {
        setBandwidthLimit(serverToClientBW, K::CLIENT_TO_SERVER_BANDWIDTH);
    }
    // Volumes are settled here because the block after it sends them. A reconnect reports the mute
    // state either way but the video only when it is on; a first login outside integration mode
    // starts from the default volumes, and one in integration mode keeps those already set.
    if (unplugLoginRetry) {
        callServer(QStringLiteral("updateSpeakFromClient"),
                   {AmfValue(loggedInSuccessUserName),
                    AmfValue(isMute ? QStringLiteral("0") : QStringLiteral("1"))});
        if (enableMainVideoFlag)
            callServer(QStringLiteral("updateVideoFromClient"),
                       {AmfValue(loggedInSuccessUserName), AmfValue(QStringLiteral("1"))});
    } else if (!integrationMode) {
        micVolume = K::MIC_DEFAULT_VOL;
        speakerVolume = K::SPEAKER_DEFAULT_VOL;
    } else {
        m_tools->showWelcomeMessage();
    }
    if (allowedToTalk) {
        const AmfValue speaker =
            AmfValue::object({{QStringLiteral("type"), AmfValue::integer(1)},
                              {QStringLiteral("vol"), AmfValue(double(speakerVolume))},
                              {QStringLiteral("mute"), AmfValue(curSpkrMute)}});
        callServer(QStringLiteral("spkrVolFromClient"), {AmfValue(loggedInSuccessUserName), speaker});
        const AmfValue mic = AmfValue::object(
            {{QStringLiteral("type"), AmfValue::integer(1)},
             {QStringLiteral("vol"), AmfValue(double(micVolume))},
             {QStringLiteral("mute"), AmfValue(curMicMute)},
             {QStringLiteral("boost"), AmfValue(curMicBoost)},
             {QStringLiteral("gain"), AmfValue(microphone ? micGain : double(K::DEFAULT_MIC_GAIN))}});
        callServer(QStringLiteral("micVolFromClient"), {AmfValue(loggedInSuccessUserName), mic});
    }
    // The local time stands in until the server's ping brings its own date to the class clock.
    m_services->setClockDateTime(QDateTime::currentDateTime());
    loginFailFlag = false;
    getChatHistory();
    callServer(QStringLiteral("getMaterialPagesFromClient"), {}, [this](const AmfValue &v) {
        materialPages = v;
        Q_EMIT materialPagesLoaded();
    });
    // The speed test runs on a first login to an ordinary class, not for an administrator, and
    // only when the record says "N" outright; a missing record or key means no test.
    if (!isWebcastSession() && !unplugLoginRetry && !isAdmin() &&
        recordValue(userSessionData, "deviceWizardShow") == QLatin1String("N"))
        m_bandwidthTest->testBandwidthSpeed();
    // A branded-line lesson's attendance; a local demonstration account's room (entered outside
    // integration mode, without a session) is no such lesson, whatever the last sign-in was.
    if (K::PRODUCT_MODE == K::PRODUCT_ZESTRA_SESSION && integrationMode && !sessionSn.isEmpty())
        m_reports->sendZestraAttendance();
    Q_EMIT classConnected();
}

// Builds the login's log text: the proxy and an arrow if the class is relayed, the protocol and
// the member's address if the member's record is there, then the host, system, locale and
// bandwidth. The proxy needs both a host name and "Y" in the record.
QString ClassroomController::getUserSystemInfo() const
{
    QString text;
    const bool relayed =
        !FMSProxyHost.isEmpty() && recordValue(userSessionData, "relay") == QLatin1String("Y");
    if (relayed)
        text += FMSProxyHost + QStringLiteral("->");
    // Only the member's own record: no other participant's address enters the log.
    if (loggedUser)
        text += FMSCurProtocol + QLatin1Char(' ') + loggedUser->ip;
    text += QStringLiteral("->") + m_ctx.hosts.FMSHost + QStringLiteral(" Mobile:") +
            QSysInfo::productType() + QStringLiteral("  ") + QLocale::system().name() + QLatin1Char(' ') +
            QString::number(serverToClientBW) + QLatin1Char(' ');
    return text;
}

// Chooses between three passes. A reconnect only restores the tab, logs the login and returns; the
// first pass after a login applies the whole set-up; later passes just follow the member's drawing
// right. The reconnect is tested first, so if loginFlag is still set then, the full set-up waits
// for the next sync.
void ClassroomController::afterUserSyncHandler()
{
    ++afterSyncCount;
    auto navTab = [this] {
        callServer(QStringLiteral("getNavTabFromClient"), {},
                   [this](const AmfValue &v) { navTabResult(v.toInt()); });
    };
    if (unplugLoginRetry) {
        navTab();
        unplugLoginRetry = false;
        addSessionLog(K::LOG_LOGIN, getUserSystemInfo());
        return;
    }
    // Values other than "1" and "0" leave the whiteboard as it is.
    const auto followDrawingRight = [this] {
        if (!loggedUser)
            return;
        if (loggedUser->whiteboard == QLatin1String("1"))
            enableWhiteboard(true);
        else if (loggedUser->whiteboard == QLatin1String("0"))
            enableWhiteboard(false);
    };
    if (loginFlag) {
        if (isMeetingHost() && clockStartTime == 0)
            callServer(QStringLiteral("getClockStartTimeFromClient"), {AmfValue(loggedInSuccessUserName)});
        navTab();
        const auto askVideoSize = [this] {
            callServer(QStringLiteral("getVideoWinSizeFromClient"), {},
                       [this](const AmfValue &v) { videoWinSizeCallResult(v.toString()); });
        };
        m_tools->layoutClassTools(isTokenHolder());
        if (isTokenHolder()) {
            BWColVisible = true;
            ITColVisible = true;
        } else {
            if (!integrationMode)
                askVideoSize();
            BWColVisible = true;
            ITColVisible = false;
            // Both calls return at once for anyone but a student. Unpending opens the microphone,
            // so this must come before the steps below that mute it for lack of permission or
            // because the record asks for it.
            if (classPendingFlag)
                classPending();
            else
                classUnPending();
        }
        m_timers->startTalkingTimers(allowedToTalk && microphone,
                                     integrationMode && userSessionData && isMeetingHost());
        m_tools->micControlsEnabled = allowedToTalk;
        if (!allowedToTalk)
            setMute(true, QStringLiteral("3"));
        if (integrationMode && userSessionData) {
            if (recordValue(userSessionData, "openVoiceMic") == QLatin1String("N"))
                setMute(true, QStringLiteral("4"));
            if (recordValue(userSessionData, "openVideo") == QLatin1String("N") &&
                !K::MOBILE_STAND_ALONE_MODE) {
                // The switch flips the flag: from "on" it switches the main video off and says so.
                enableMainVideoFlag = false;
                m_moderation->enableMainVideo(false);
            }
            const bool tools = recordValue(userSessionData, "useTools") == QLatin1String("Y");
            enableWhiteboard(tools);
            m_moderation->allowDraw(loggedInSuccessUserName, tools);
            if (recordValue(userSessionData, "itHelp") == QLatin1String("N"))
                ITColVisible = false;
            MicSpeakerColVisible = recordValue(userSessionData, "tuneVoiceMic") != QLatin1String("N");
            m_tools->pptDownloadEnabled =
                recordValue(userSessionData, "downloadMaterialShow") != QLatin1String("N");
            // Only ever shows the button; a record that forbids the download disables it here but
            // does not hide it.
            if (m_tools->pptDownloadEnabled)
                m_tools->pptDownloadVisible = true;
            m_tools->refreshClassTools();
            // The flag is cleared before the load is requested, so a later login pass does not
            // start the same load again.
            if (isMeetingHost() && startLoadingPpt) {
                startLoadingPpt = false;
                callServer(QStringLiteral("setPptPathFromClient"), {AmfValue(pptPath)});
                Q_EMIT materialLoadWanted(1);
            }
            if (recordValue(userSessionData, "updateLoginStatus") == QLatin1String("Y") &&
                (loginRole == K::ROLE_STUDENT || loginRole == K::ROLE_COORDINATOR))
                m_reports->sendLoginStatus();
            if (isMeetingHost()) {
                // The first user loading the material learns of its end from the load itself.
                if (!m_tools->isFirstUserLoadingPpt)
                    callServer(QStringLiteral("getLoadPptDoneFromClient"));
            } else if (recordValue(userSessionData, "resizeVideoWinow") == QLatin1String("Y"))
                askVideoSize();
            addSessionLog(K::LOG_LOGIN, getUserSystemInfo());
        } else {
            followDrawingRight();
        }
        unplugLoginRetry = false;
        setSystemInfo();
        // Cleared at the end of the pass, so the mute switches made above stay out of the session
        // log and the next sync takes the short branch.
        loginFlag = false;
    } else {
        followDrawingRight();
    }
    if (K::PRODUCT_MODE == K::PRODUCT_DEMO) {
        m_tools->contactButtonsVisible = false;
        m_tools->refreshClassTools();
    }
    m_shell.removeSpinner();
}

// Sends four fields joined by "|": 13 on iOS or 12 elsewhere, the browser text, a fixed 0 and the
// application's version.
void ClassroomController::setSystemInfo()
{
    const QString os = QString::number(QSysInfo::productType() == QLatin1String("ios") ? 13 : 12);
    const QString fields =
        os + QLatin1Char('|') + browser + QStringLiteral("|0|") + QCoreApplication::applicationVersion();
    callServer(QStringLiteral("setSysInfoFromClient"), {AmfValue(loggedInSuccessUserName), AmfValue(fields)});
}

// Pending locks a student: chat off, microphone silenced and muted, whiteboard off. Unpending
// opens the microphone again and gives back the gain that pending took.
void ClassroomController::classPending()
{
    if (!isStudent())
        return;
    classPendingFlag = true;
    chatInputEnabled = false;
    applyChatInput();
    if (microphone) {
        // A second pending finds the gain already at 0 and must not overwrite the saved one: with
        // a gain of 60, the first call saves 60 and sets 0, and the second leaves the 60 alone.
        if (micGain > 0)
            pendingMicGain = micGain;
        micGain = 0;
        micSilenceLevel = 100;
    }
    // Comes after the gain and silence level, since listeners to the microphone signal read them.
    setMute(true, QStringLiteral("1"));
    enableWhiteboard(false);
    m_tools->refreshClassTools();
}

void ClassroomController::classUnPending()
{
    if (!isStudent())
        return;
    classPendingFlag = false;
    chatInputEnabled = true;
    applyChatInput();
    // Level and gain first: opening the microphone applies them to the device.
    if (microphone) {
        micSilenceLevel = 0;
        // The saved gain is handed over in unmuteMicGain, and micGain is not touched here. With 60
        // saved, unmuteMicGain is 60 while setMute emits its signals and 0 afterwards, so a later
        // unmute does not bring back an old gain.
        if (pendingMicGain > 0)
            unmuteMicGain = pendingMicGain;
        pendingMicGain = 0;
    }
    setMute(false, QStringLiteral("2"));
    unmuteMicGain = 0;
    m_tools->refreshClassTools();
}

// The class page's chat input follows the flag (the chat room fills it; it may not exist yet).
void ClassroomController::applyChatInput()
{
    for (QWidget *input : m_ctx.root.findChildren<QWidget *>(QStringLiteral("txtMessage")))
        input->setEnabled(chatInputEnabled);
}

// Takes one step off but stops at the lowest limit. Only the stored value changes;
// setBandwidthLimit has to follow for the server to learn of it.
void ClassroomController::reduceServerToClientBW()
{
    serverToClientBW =
        qMax(K::LOWEST_SERVER_TO_CLIENT_BANDWIDTH, serverToClientBW - K::DECREASE_SERVER_TO_CLIENT_BANDWIDTH);
}
