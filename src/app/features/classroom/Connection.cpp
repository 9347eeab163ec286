#include "core/KavantConstants.h"
#include "core/data/ClassSessionRecord.h"
#include "core/data/ConnectRecord.h"
#include "core/model/KavantModelLocator.h"
#include "features/classroom/ClassroomController.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

using K = KavantConstants;

namespace {
QString statusCode(const rtmp::AmfValue &info)
{
    return info.memberRef(u"code").toString();
}

QString recordText(const std::optional<QJsonObject> &record, const QString &key)
{
    if (!record)
        return QString();
    const QJsonValue v = record->value(key);
    return v.isString() ? v.toString() : QString();
}
} // namespace

void ClassroomController::createInitNetConnection(const QString &room, const QString &userName,
                                                  const QString &password, const QString &role,
                                                  bool liveDelay)
{
    FMSProtocolIndex = 0;
    const QString code = recordText(userSessionData, QStringLiteral("userProtocol"));
    const QString wanted = ClassSessionRecord::protocolForCode(code, QString());
    if (!wanted.isEmpty()) {
        const int at = findFMSProtocolIndex(wanted);
        if (at >= 0)
            FMSProtocolIndex = at;
    }
    nc = createFMSNetConnection(room, userName, password, role, liveDelay);
}

ConnectRecord ClassroomController::connectRecordFor(const QString &userName, const QString &password,
                                                    const QString &role, bool liveDelay) const
{
    ConnectRecord c;
    c.sessionSn = sessionSn;
    c.userSn = userSn;
    c.userType = classType;
    c.auth = authFlag;
    c.userName = userName;
    c.password = password;
    c.role = role;
    c.camera = camera != nullptr;
    c.recordStatus = recordStatus;
    c.liveDelay = liveDelay;
    c.roomType = roomType;
    c.closeType = closeType;
    c.clockStartMin = clockStartMin;
    c.sessionRoomId = sessionRoomId;
    c.compStatus = compStatus;
    c.rating = consultantRating;
    c.commProcMode = commProcMode;
    c.cname = loginCName;
    c.lobbySession = isLobbySession;
    c.firstName = recordText(userSessionData, QStringLiteral("firstName"));
    c.streamFileFormatPrefix = K::PLAYBACK_FILE_FORMAT_PREFIX;
    c.streamFileFormat = K::PLAYBACK_FILE_FORMAT;
    c.protocol = FMSCurProtocol;
    c.stealth = recordText(userSessionData, QStringLiteral("stealth")) == QLatin1String("Y");
    return c;
}

rtmp::NetConnection *ClassroomController::createFMSNetConnection(const QString &room, const QString &userName,
                                                                 const QString &password, const QString &role,
                                                                 bool liveDelay)
{
    if (is1ToNSession && checkWifiNetworkConnectivity && !checkWifiNetworkConnectivity()) {
        m_shell.showSpinner(false);
        m_shell.info(bundleText(QStringLiteral("lblWifiOnly")));
        m_shell.gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
        return nullptr;
    }
    FMSCurProtocol = m_ctx.hosts.FMSProtocolList.value(FMSProtocolIndex);
    if (firstTimeLogin) {
        loginUsername = userName + K::NAME_DELIMITER + userSn;
        firstTimeLogin = false;
    } else {
        loginUsername = userName;
    }
    loginPassword = password;
    loginRole = role;

    if (!KavantModelLocator::getInstance()->config.isObject()) {
        addSessionLog(K::LOG_CONNECTION_INFO, QStringLiteral("N/A"));
        error(QStringLiteral("Failed to load Kavant init file"));
        return nullptr;
    }
    if (room.isEmpty() || room == QLatin1String("null")) {
        error(QStringLiteral("Invalid class room"));
        return nullptr;
    }
    const QString path = unplugLoginRetry ? currentClassRoom : ConnectRules::roomPath(room, sessionSn, false);
    currentClassRoom = path;

    const bool relay =
        !FMSProxyHost.isEmpty() && recordText(userSessionData, QStringLiteral("relay")) == QLatin1String("Y");
    QString address;
    if (relay) {
        address =
            ConnectRules::relayAddress(FMSProxyRelayProtocol, FMSProxyHost, FMSRelayProtocol,
                                       useVpnFlag ? FMSInternalHost : m_ctx.hosts.FMSHost, K::APP_NAME, path);
        addSessionLog(K::LOG_FMS_RELAY, address);
    } else {
        address = ConnectRules::directAddress(FMSCurProtocol, m_ctx.hosts.FMSHost, K::APP_NAME, path);
    }

    auto *connection = new rtmp::NetConnection(this);
    connection->setObjectEncoding(3);
    connection->setClient(serverCallTable());
    connect(connection, &rtmp::NetConnection::netStatus, this, &ClassroomController::netStatusHandler);

    if (!relay && FMSCurProtocol == QLatin1String("rtmfp") && loginRetry) {
        stopRtmfpTimer();
        rtmfpTimer = new QTimer(this);
        rtmfpTimer->setSingleShot(true);
        rtmfpTimer->setInterval(int(K::RTMFP_TIME_OUT));
        connect(rtmfpTimer, &QTimer::timeout, this, &ClassroomController::rtmfpTimeoutHandler);
        rtmfpTimer->start();
    }
    ++connectAttempts;
    connection->connect(address, {connectRecordFor(loginUsername, password, role, liveDelay).toAmf()});
    return connection;
}

void ClassroomController::stopRtmfpTimer()
{
    if (!rtmfpTimer)
        return;
    rtmfpTimer->stop();
    rtmfpTimer->deleteLater();
    rtmfpTimer = nullptr;
}

void ClassroomController::dropConnection(rtmp::NetConnection *connection)
{
    if (!connection)
        return;
    disconnect(connection, nullptr, this, nullptr);
    connection->close();
    connection->deleteLater();
}

void ClassroomController::netStatusHandler(const rtmp::AmfValue &infoObject)
{
    // Events of a connection we have let go of are not ours any more.
    if (sender() && sender() != nc)
        return;
    const QString code = statusCode(infoObject);
    const bool success = code == QLatin1String("NetConnection.Connect.Success");
    if (!success)
        m_shell.showSpinner(false);
    stopRtmfpTimer();

    if (success) {
        verifyFMSVersion(infoObject.member(u"data").member(u"version").toString());
        loginSuccess();
    } else if (code == QLatin1String("NetConnection.Connect.Closed")) {
        if (!logoutFlag)
            unplug(code);
    } else if (code == QLatin1String("NetConnection.Call.Failed")) {
    } else if (code == QLatin1String("NetConnection.Connect.Rejected")) {
        const rtmp::AmfValue &app = infoObject.memberRef(u"application");
        const bool hasApp = !app.isNullOrUndefined() && !app.isString(u"undefined");
        if (hasApp) {
            const QString msg = app.member(u"msg").toString();
            const QChar reason = msg.isEmpty() ? QChar() : msg.at(0);
            if (reason == QLatin1Char('1')) {
                error(bundleText(QStringLiteral("lblInvalidLogin")), QStringLiteral("101"),
                      K::LOG_LOGIN_FAIL);
            } else if (reason == QLatin1Char('2')) {
                error(bundleText(QStringLiteral("lblConsultantLoginInUse")), QStringLiteral("102"),
                      K::LOG_LOGIN_FAIL);
            } else if (reason == QLatin1Char('3')) {
                error(bundleText(QStringLiteral("lblExceedMaxConn")), QStringLiteral("103"),
                      K::LOG_LOGIN_FAIL);
                loginRetry = false;
            } else if (reason == QLatin1Char('4')) {
                error(bundleText(QStringLiteral("lblAccessDenied")), QStringLiteral("104"),
                      K::LOG_LOGIN_FAIL);
                loginRetry = false;
            } else if (reason == QLatin1Char('5')) {
                error(invalidSessionText(), QStringLiteral("105"), K::LOG_LOGIN_FAIL);
                loginRetry = false;
            } else {
                error(msg);
            }
        } else if (loginRetry) {
            retryFMSConnection();
        } else {
            error(infoObject.member(u"description").toString());
        }
    } else if (unplugLoginRetry) {
        unplug(code);
    } else if (loginRetry) {
        retryFMSConnection();
    } else {
        retryWebKavant();
        dropConnection(nc);
        nc = nullptr;
    }
    m_shell.showSpinner(false);
    Q_EMIT connectionStatus(code);
}

void ClassroomController::retryFMSConnection()
{
    ++FMSProtocolIndex;
    if (FMSProtocolIndex >= m_ctx.hosts.FMSProtocolList.size()) {
        loginRetry = false;
        // Left silent, the member would sit on a class page that never connects.
        dropConnection(nc);
        nc = nullptr;
        error(bundleText(QStringLiteral("lblFailConnect")));
        return;
    }
    dropConnection(nc);
    nc = nullptr;
    nc = createFMSNetConnection(sessionRoomId, loginUsername, loginPassword, loginRole, false);
}

void ClassroomController::rtmfpTimeoutHandler()
{
    dropConnection(nc);
    nc = nullptr;
    stopRtmfpTimer();
    retryFMSConnection();
}

void ClassroomController::retryWebKavant()
{
    retryWebKavantConfirm();
}

void ClassroomController::retryWebKavantConfirm()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_ctx.startup.webHostName.section(QLatin1Char(':'), 0, 0));
    const int port = m_ctx.startup.webHostName.section(QLatin1Char(':'), 1, 1).toInt();
    if (port > 0)
        url.setPort(port);
    url.setPath(QStringLiteral("/kavant/index.html"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("data"), QString::fromLatin1(QUrl::toPercentEncoding(loginRandomDataStr)));
    url.setQuery(q);
    QDesktopServices::openUrl(url);
    Q_EMIT webKavantOpened(url);
    if (!webExitTimer) {
        webExitTimer = new QTimer(this);
        webExitTimer->setSingleShot(true);
        connect(webExitTimer, &QTimer::timeout, this, [this] {
            exitApp(5);
            Q_EMIT classExitRequested(5);
        });
    }
    webExitTimer->start(5000);
}

void ClassroomController::verifyFMSVersion(const QString &text)
{
    fmsVersion = ClassSessionRecord::versionNumber(text);
}

void ClassroomController::setupFMSProtocolList(const QString &protocol)
{
    m_ctx.hosts.FMSProtocolList =
        ConnectRules::cutProtocolList(m_ctx.hosts.FMSProtocolList, protocol, m_ctx.hosts.FMSDefaultProtocol);
}

int ClassroomController::findFMSProtocolIndex(const QString &protocol) const
{
    return int(m_ctx.hosts.FMSProtocolList.indexOf(protocol));
}

void ClassroomController::joinSharedObject(rtmp::SharedObject *&slot, const QString &name, bool throttled)
{
    if (slot) {
        slot->close();
        slot->deleteLater();
    }
    slot = new rtmp::SharedObject(name, false, this);
    if (throttled)
        slot->setFps(K::SHARED_OBJECT_FPS);
    if (nc)
        slot->connectTo(nc);
}

void ClassroomController::connectUserSharedObject()
{
    if (isWebcastSession()) {
        joinSharedObject(webinar_users_so, QStringLiteral("webinar_users_so"), false);
        joinSharedObject(raise_hand_so, QStringLiteral("raise_hand_so"), false);
        watchParticipants();
        return;
    }
    joinSharedObject(users_so, QStringLiteral("users_so"), false);
    watchParticipants();
    if (m_ctx.nav.isPlayback ||
        recordText(userSessionData, QStringLiteral("showAllUserName")) == QLatin1String("N"))
        return;
    joinSharedObject(bw_so, QStringLiteral("bw_so"), true);
    joinSharedObject(mic_vol_so, QStringLiteral("mic_vol_so"), true);
    joinSharedObject(spkr_vol_so, QStringLiteral("spkr_vol_so"), true);
}

void ClassroomController::watchParticipants()
{
    using Changes = QList<rtmp::SharedObject::Change>;
    if (webinar_users_so && isWebcastSession()) {
        rtmp::SharedObject *so = webinar_users_so;
        connect(so, &rtmp::SharedObject::sync, this,
                [this, so](const Changes &c) { webcastUserSyncHandler(*so, c); });
    } else if (users_so) {
        rtmp::SharedObject *so = users_so;
        const bool playback = m_ctx.nav.isPlayback;
        connect(so, &rtmp::SharedObject::sync, this, [this, so, playback](const Changes &c) {
            if (playback)
                playbackUserSyncHandler(*so, c);
            else
                userSyncHandler(*so, c);
        });
    }
}

void ClassroomController::unplug(const QString &reason)
{
    if (m_ctx.nav.isPlayback) {
        if (m_ctx.neighbours.stopPlayer)
            m_ctx.neighbours.stopPlayer();
        error(bundleText(QStringLiteral("lblFailConnect")), QStringLiteral("106"));
        return;
    }
    if (classPendingFlag)
        return;
    unplugLoginRetry = true;
    reconnectTime = double(QDateTime::currentMSecsSinceEpoch());
    addReconnectLogoutFlag = true;
    ++connDropCount;
    m_shell.showSpinner(false);
    addSessionLog(K::LOG_CONNECTION_LOST, reason);
    m_shell.error1(bundleText(QStringLiteral("lblRetry")), Callback([this] { unplugCallbackFunc(); }));
}

void ClassroomController::unplugCallbackFunc()
{
    m_shell.gotoMobilePage(K::MOBILE_PAGE_HOME);
}

// A room transfer the moderation checked: the class is left and the named room joined on the
// cluster host, with the login kept.
void ClassroomController::transferClassRoom(const QString &host, const QString &room)
{
    isTransfer = true;
    const QString auth = authFlag;
    if (m_ctx.neighbours.logout)
        m_ctx.neighbours.logout(4);
    authFlag = auth;
    const QStringList parts = room.split(QLatin1Char('_'));
    QString roomId = room;
    if (parts.size() == 2) {
        roomId = parts[0];
        sessionSn = parts[1];
    } else {
        sessionSn.clear();
    }
    m_shell.info(m_shell.bundleText(QStringLiteral("lblExitClass")) + QLatin1Char(' ') + roomId);
    m_ctx.hosts.FMSHost = host;
    sessionRoomId = roomId;
    addSessionLog(
        K::LOG_INPUT_PARAMS_1,
        QStringList{host, roomId, loggedInSuccessUserName, QString(), loginRole}.join(QLatin1Char('|')));
    dropConnection(nc);
    nc = createFMSNetConnection(roomId, loggedInSuccessUserName, loginPassword, loginRole, false);
}
