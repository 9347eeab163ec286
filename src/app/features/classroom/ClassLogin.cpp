#include "core/KavantConstants.h"
#include "core/data/ConnectRecord.h"
#include "features/classroom/ClassroomController.h"

#include <QStringList>
#include <QUrl>

using K = KavantConstants;

void ClassroomController::useSignInVideo(bool demoAccount)
{
    allVideoEnabled = demoAccount;
    if (demoAccount) {
        videoBandwidth = 0;
        videoQuality = 90;
        videoWinWidth = 450;
        videoWinHeight = 450;
        Q_EMIT signInVideoChosen();
        return;
    }
    videoBandwidth = K::VIDEO_BANDWIDTH;
    videoQuality = K::VIDEO_QUALITY;
    videoWinWidth = K::VIDEO_WIDTH;
    videoWinHeight = K::VIDEO_HEIGHT;
    serverToClientBW = K::SERVER_TO_CLIENT_BANDWIDTH;
    Q_EMIT signInVideoChosen();
}

void ClassroomController::processAfterLoadInitSetup()
{
    // The class left within the last second is logged out before this one opens.
    m_delayedLogout->runNow();
    if (m_ctx.nav.isPlayback) {
        if (recordingFileName.isEmpty()) {
            error(QStringLiteral("Recorded file name not found"));
            return;
        }
        const QStringList parts = recordingFileName.split(QLatin1Char('_'));
        if (parts.size() < 5) {
            error(QStringLiteral("Invalid recorded file name"));
            return;
        }
        sessionRoomId = parts.at(2);
        sessionSn = parts.at(4);
        m_timers->createClassPageTimers(true);
        // The recording lookup opens the playback connection with its reply; without the
        // playback feature nothing would take the spinner down.
        if (m_ctx.neighbours.getPlaybackInfo)
            m_ctx.neighbours.getPlaybackInfo(recordingFileName);
        else
            m_shell.removeSpinner();
        return;
    }
    // A local demonstration account joins its own room, also after a class of the member area.
    if (account().demoForAndroidFlag && !K::MOBILE_STAND_ALONE_MODE)
        integrationMode = false;
    else if (launchFromAndroidFlag || K::MOBILE_STAND_ALONE_MODE)
        integrationMode = true;
    // The microphone bar: the default microphone, its slider at 10 until the record says more.
    micVolume = 10;
    Q_EMIT classPrepared();
    m_timers->createClassPageTimers(false);
    doLogin();
}

void ClassroomController::doLogin()
{
    if (integrationMode) {
        loginType = K::LOGIN_INTEGRATION;
        loginFromIMS();
    } else {
        loginType = K::LOGIN_TESTING;
        // No enter reply reset the class state for this entry: nothing of an earlier class's
        // serial, record or protocol may reach the demonstration room.
        if (account().demoForAndroidFlag)
            reset();
        login();
    }
}

void ClassroomController::loginFromIMS()
{
    if (!classLoginWired) {
        classLoginWired = true;
        connect(m_ctx.requests.loginHttpService, &RequestObject::result, this,
                [this](const QString &text, quint64) { setLoginData(text); });
        connect(m_ctx.requests.loginHttpService, &RequestObject::fault, this,
                [this](const HttpFault &f, quint64) { handleLoginFault(f); });
    }
    const QString authHost =
        m_ctx.hosts.webAuthHostName.isEmpty() ? m_ctx.startup.webHostName : m_ctx.hosts.webAuthHostName;
    if (!ConnectRules::isHostAndPort(authHost)) {
        handleLoginFault(HttpFault{0, 0, QStringLiteral("web host is not a host name")});
        return;
    }
    if (K::MOBILE_STAND_ALONE_MODE) {
        // The launch data names a file on the web host: a plain name only, so it cannot
        // reach outside the host's root or add a query.
        if (!ConnectRules::isPlainName(m_ctx.startup.standAloneDemoJsonIndex)) {
            handleLoginFault(HttpFault{0, 0, QStringLiteral("launch data is not a plain name")});
            return;
        }
        m_ctx.urls.loginServiceURL =
            QStringLiteral("http://") + authHost + QLatin1Char('/') +
            QString::fromLatin1(QUrl::toPercentEncoding(m_ctx.startup.standAloneDemoJsonIndex)) +
            QStringLiteral(".json");
        m_ctx.requests.loginHttpService->send();
        return;
    }
    m_ctx.urls.loginServiceURL = QStringLiteral("http://") + authHost + QLatin1Char('/') + K::WEB_APP_NAME +
                                 QStringLiteral("/login.do");
    HttpParams params;
    params.append({QStringLiteral("action"), QStringLiteral("kavantLogin")});
    params.append({QStringLiteral("session_sn"), sessionSn});
    if (!userSn.isEmpty())
        params.append({QStringLiteral("user_sn"), userSn});
    params.append({QStringLiteral("session_room_id"), sessionRoomId});
    params.append({QStringLiteral("session_room_rand_str"), sessionRoomRandStr});
    params.append({QStringLiteral("class_type"), QString::number(classType)});
    params.append({QStringLiteral("comp_status"), compStatus});
    m_shell.sendHttpRequest(m_ctx.requests.loginHttpService, params);
}

void ClassroomController::login()
{
    if (nc)
        return;
    if (loginType == K::LOGIN_INTEGRATION) {
        processIntegrationLogin();
        return;
    }
    if (loginType != K::LOGIN_TESTING || !account().demoForAndroidFlag ||
        !account().memberUsername.startsWith(QLatin1String("quenda")))
        return;
    bool ok = false;
    const qint64 n = account().memberUsername.mid(6).toLongLong(&ok);
    if (!ok || n < 0)
        return;
    const qint64 tens = n / 10;
    if (account().memberUsername.startsWith(QLatin1String("quenda4")) && tens == 4) {
        m_ctx.device.isMestrelDisplayMode = true;
        m_ctx.hosts.FMSHost = K::LUMORA_MESTREL_DEMO_HOST;
    } else {
        m_ctx.device.isMestrelDisplayMode = false;
        m_ctx.hosts.FMSHost = K::LUMORA_DEMO_HOST;
    }
    m_shell.setMainLogo();
    sessionRoomId = QStringLiteral("session") + QString::number(9000 + tens);
    m_connection->createInitNetConnection(sessionRoomId, account().memberUsername, account().memberPassword, QString(),
                            false);
}

void ClassroomController::processIntegrationLogin()
{
    const QString ename =
        userSessionData ? userSessionData->value(QStringLiteral("ename")).toString() : QString();
    m_connection->createInitNetConnection(sessionRoomId, ename, QString(), loginRole, false);
}

void ClassroomController::handleLoginFault(const HttpFault &fault)
{
    m_shell.showSpinner(false);
    error(bundleText(QStringLiteral("lblFailConnect")), QStringLiteral("201"), K::LOG_LOGIN_FAIL);
    addSessionLog(K::LOG_LOGIN_FAIL, fault.message);
}

void ClassroomController::navTabResult(int tab)
{
    if (tab == K::TAB_BROWSER && !isMicActiviated)
        return;
    m_services->changeNavTab(tab);
}
