/*
 * Opens, watches and replaces the RTMP connection held in m_conn.nc, for a live class or a
 * playback. A create method builds the connection and starts the connect, and its caller stores
 * the returned pointer in m_conn.nc, since the status handlers ignore events from other senders.
 * The status code that comes back then leads to success, an error text, another attempt, the
 * lost-connection path or the web page. Flags shared through m_conn steer this: loginRetry permits
 * another attempt, unplugLoginRetry marks a class that was lost, and FMSProtocolIndex is the place
 * in the protocol list.
 */
#include "features/classroom/ClassConnection.h"
#include "core/KavantConstants.h"
#include "core/data/ClassSessionRecord.h"
#include "core/model/KavantModelLocator.h"
#include "core/state/ClassClockModerationState.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ClassroomObjectsState.h"
#include "core/state/ConnectionAttemptState.h"
#include "rtmp/NetConnection.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

using K = KavantConstants;

namespace {
QString statusCode(const rtmp::AmfValue &info)
{
    return info.memberRef(u"code").toString();
}

// Gives an empty string when the record is absent, the key is missing or the value is not a JSON
// string. A flag stored as the boolean true therefore reads as empty and does not match the "Y"
// that the callers compare with.
QString recordText(const std::optional<QJsonObject> &record, const QString &key)
{
    if (!record)
        return QString();
    const QJsonValue v = record->value(key);
    return v.isString() ? v.toString() : QString();
}
} // namespace

// The state groups, the context and the shell are kept as references, so the objects passed in
// must outlive this one. The hooks are moved in and owned here.
ClassConnection::ClassConnection(Hooks hooks, AppContext &context, AppShell &shell, ClassEntryData &entry,
                                 ClassLoginState &login, ClassConnectionState &connection,
                                 const ClassSessionOptionsState &options, const ClassClockModerationState &clock,
                                 ClassroomObjectsState &objects, ConnectionAttemptState &attempt, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_ctx(context), m_shell(shell), m_entry(entry), m_login(login),
      m_conn(connection), m_options(options), m_clock(clock), m_objects(objects), m_attempt(attempt)
{
}

// Starts the protocol walk from the front of the list, or from the protocol the session record
// asks for. The index is set before the connect because createFMSNetConnection reads it to choose
// the protocol.
void ClassConnection::createInitNetConnection(const QString &room, const QString &userName,
                                                  const QString &password, const QString &role,
                                                  bool liveDelay)
{
    m_conn.FMSProtocolIndex = 0;
    const QString code = recordText(m_options.userSessionData, QStringLiteral("userProtocol"));
    const QString wanted = ClassSessionRecord::protocolForCode(code, QString());
    if (!wanted.isEmpty()) {
        // A wanted protocol that is not in the list gives -1, and the index then stays at 0. With
        // a list of three and the wanted one last, the walk starts at 2 and has no further
        // protocol to fall back to.
        const int at = findFMSProtocolIndex(wanted);
        if (at >= 0)
            m_conn.FMSProtocolIndex = at;
    }
    m_conn.nc = createFMSNetConnection(room, userName, password, role, liveDelay);
}

// Collects the record from the current state at the moment of the call. createFMSNetConnection
// sets FMSCurProtocol first, so the record names the protocol of the attempt being made and not
// that of the one before.
ConnectRecord ClassConnection::connectRecordFor(const QString &userName, const QString &password,
                                                    const QString &role, bool liveDelay) const
{
    ConnectRecord c;
    c.sessionSn = m_entry.sessionSn;
    c.userSn = m_entry.userSn;
    c.userType = m_entry.classType;
    c.auth = m_login.authFlag;
    c.userName = userName;
    c.password = password;
    c.role = role;
    c.camera = m_objects.camera != nullptr;
    c.recordStatus = m_options.recordStatus;
    c.liveDelay = liveDelay;
    c.roomType = m_options.roomType;
    c.closeType = m_options.closeType;
    c.clockStartMin = m_options.clockStartMin;
    c.sessionRoomId = m_entry.sessionRoomId;
    c.compStatus = m_entry.compStatus;
    c.rating = m_options.consultantRating;
    c.commProcMode = m_conn.commProcMode;
    c.cname = m_login.loginCName;
    c.lobbySession = m_options.isLobbySession;
    c.firstName = recordText(m_options.userSessionData, QStringLiteral("firstName"));
    c.streamFileFormatPrefix = K::PLAYBACK_FILE_FORMAT_PREFIX;
    c.streamFileFormat = K::PLAYBACK_FILE_FORMAT;
    c.protocol = m_conn.FMSCurProtocol;
    c.stealth = recordText(m_options.userSessionData, QStringLiteral("stealth")) == QLatin1String("Y");
    return c;
}

// Returns null, with a message already shown, when the Wi-Fi check, the configuration or the room
// name stops the attempt. Otherwise the connection is returned while its connect is still under
// way, and the outcome arrives in netStatusHandler.
rtmp::NetConnection *ClassConnection::createFMSNetConnection(const QString &room, const QString &userName,
                                                                 const QString &password, const QString &role,
                                                                 bool liveDelay)
{
    // Only a one-to-many session is held to Wi-Fi, and an unset check function lets the attempt
    // through.
    if (m_entry.is1ToNSession && m_attempt.checkWifiNetworkConnectivity && !m_attempt.checkWifiNetworkConnectivity()) {
        m_shell.showSpinner(false);
        m_shell.info(bundleText(QStringLiteral("lblWifiOnly")));
        m_shell.gotoMobilePage(K::MOBILE_PAGE_MEMBER_AREA);
        return nullptr;
    }
    // value() yields an empty string for an index outside the list, where operator[] would be an
    // invalid access.
    m_conn.FMSCurProtocol = m_ctx.hosts.FMSProtocolList.value(m_conn.FMSProtocolIndex);
    // The user serial is appended once only. A retry passes the stored loginUsername back in,
    // which already ends with the delimiter and serial, so clearing firstTimeLogin keeps the
    // suffix from being added again.
    if (m_conn.firstTimeLogin) {
        m_login.loginUsername = userName + K::NAME_DELIMITER + m_entry.userSn;
        m_conn.firstTimeLogin = false;
    } else {
        m_login.loginUsername = userName;
    }
    m_login.loginPassword = password;
    m_login.loginRole = role;

    if (!KavantModelLocator::getInstance()->config.isObject()) {
        m_hooks.addSessionLogHook(K::LOG_CONNECTION_INFO, QStringLiteral("N/A"));
        error(QStringLiteral("Failed to load Kavant init file"));
        return nullptr;
    }
    // The word "null" is refused as well as an empty name, so a missing value that was turned into
    // text does not become a room path.
    if (room.isEmpty() || room == QLatin1String("null")) {
        error(QStringLiteral("Invalid class room"));
        return nullptr;
    }
    // After a lost connection the stored path is used again as it stands, and the room argument is
    // then only checked, not used to build the path.
    const QString path = m_conn.unplugLoginRetry ? m_conn.currentClassRoom : ConnectRules::roomPath(room, m_entry.sessionSn, false);
    m_conn.currentClassRoom = path;

    // The relay needs both a proxy host and a "Y" in the session record. Either one alone leaves
    // the connection direct.
    const bool relay =
        !m_conn.FMSProxyHost.isEmpty() && recordText(m_options.userSessionData, QStringLiteral("relay")) == QLatin1String("Y");
    QString address;
    if (relay) {
        // Behind the relay the target is the internal host when useVpnFlag is set and FMSHost
        // otherwise. FMSCurProtocol plays no part in this address.
        address =
            ConnectRules::relayAddress(m_conn.FMSProxyRelayProtocol, m_conn.FMSProxyHost, m_conn.FMSRelayProtocol,
                                       m_conn.useVpnFlag ? m_conn.FMSInternalHost : m_ctx.hosts.FMSHost, K::APP_NAME, path);
        m_hooks.addSessionLogHook(K::LOG_FMS_RELAY, address);
    } else {
        address = ConnectRules::directAddress(m_conn.FMSCurProtocol, m_ctx.hosts.FMSHost, K::APP_NAME, path);
    }

    auto *connection = new rtmp::NetConnection(this);
    // Encoding 3 selects AMF3. It, the client table and the status slot are all set before
    // connect(), so they are in place for the first reply.
    connection->setObjectEncoding(3);
    connection->setClient(m_hooks.serverCallTableHook());
    connect(connection, &rtmp::NetConnection::netStatus, this, &ClassConnection::netStatusHandler);

    // The time-out guards a direct rtmfp attempt while retries are allowed, because an attempt
    // that never answers would give no status to move on from. Other attempts rely on their status
    // events alone. A timer left from an earlier attempt is removed first, so two cannot run
    // together.
    if (!relay && m_conn.FMSCurProtocol == QLatin1String("rtmfp") && m_conn.loginRetry) {
        stopRtmfpTimer();
        m_rtmfpTimer = new QTimer(this);
        m_rtmfpTimer->setSingleShot(true);
        m_rtmfpTimer->setInterval(int(K::RTMFP_TIME_OUT));
        connect(m_rtmfpTimer, &QTimer::timeout, this, &ClassConnection::rtmfpTimeoutHandler);
        m_rtmfpTimer->start();
    }
    ++m_attempt.connectAttempts;
    // The stored loginUsername is sent rather than the userName argument, so that the serial added
    // on the first login reaches the server.
    connection->connect(address, {connectRecordFor(m_login.loginUsername, password, role, liveDelay).toAmf()});
    return connection;
}

void ClassConnection::stopRtmfpTimer()
{
    if (!m_rtmfpTimer)
        return;
    // Deletion is deferred because this can run inside the timer's own timeout signal, through
    // rtmfpTimeoutHandler. The pointer is cleared at once, so a second call returns early.
    m_rtmfpTimer->stop();
    m_rtmfpTimer->deleteLater();
    m_rtmfpTimer = nullptr;
}

void ClassConnection::dropConnection(rtmp::NetConnection *connection)
{
    if (!connection)
        return;
    // The signals are cut before close(), otherwise a closing status could come back to a handler
    // and be taken for a lost class. Deletion is deferred since the call is often made from a slot
    // of this same connection. The caller has to clear or replace m_conn.nc itself.
    disconnect(connection, nullptr, this, nullptr);
    connection->close();
    connection->deleteLater();
}

// Sorts a status of the live connection. A failed call has an empty branch of its own, which keeps
// it out of the final branches, where it would start a retry or open the web page. A direct call
// has no sender and is let through.
void ClassConnection::netStatusHandler(const rtmp::AmfValue &infoObject)
{
    // Events of a connection we have let go of are not ours any more.
    if (sender() && sender() != m_conn.nc)
        return;
    const QString code = statusCode(infoObject);
    const bool success = code == QLatin1String("NetConnection.Connect.Success");
    if (!success)
        m_shell.showSpinner(false);
    // Whatever the status says, the server side has answered, so the rtmfp time-out must not fire
    // later and drop this connection.
    stopRtmfpTimer();

    if (success) {
        // The version is stored before connected() goes out, so directly connected slots can
        // already read it.
        verifyFMSVersion(infoObject.member(u"data").member(u"version").toString());
        Q_EMIT connected();
    } else if (code == QLatin1String("NetConnection.Connect.Closed")) {
        // A close during a logout is expected. Without the flag it counts as a lost class.
        if (!m_conn.logoutFlag)
            unplug(code);
    } else if (code == QLatin1String("NetConnection.Call.Failed")) {
    } else if (code == QLatin1String("NetConnection.Connect.Rejected")) {
        const rtmp::AmfValue &app = infoObject.memberRef(u"application");
        // The text "undefined" is treated like a missing application object, which sends the
        // rejection to the retry branch below.
        const bool hasApp = !app.isNullOrUndefined() && !app.isString(u"undefined");
        if (hasApp) {
            const QString msg = app.member(u"msg").toString();
            // The first character of the message is the reason: "3 rooms full" would give '3'. An
            // empty message gives a null character that matches none of the digits.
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
                // Reasons 3, 4 and 5 also end the retries, so a later failure does not start
                // another protocol. Reasons 1 and 2 leave loginRetry as it was.
                m_conn.loginRetry = false;
            } else if (reason == QLatin1Char('4')) {
                error(bundleText(QStringLiteral("lblAccessDenied")), QStringLiteral("104"),
                      K::LOG_LOGIN_FAIL);
                m_conn.loginRetry = false;
            } else if (reason == QLatin1Char('5')) {
                error(m_hooks.invalidSessionTextHook(), QStringLiteral("105"), K::LOG_LOGIN_FAIL);
                m_conn.loginRetry = false;
            } else {
                error(msg);
            }
        } else if (m_conn.loginRetry) {
            // A rejection that carries no reason is handled like a failed protocol, and the next
            // one is tried.
            retryFMSConnection();
        } else {
            error(infoObject.member(u"description").toString());
        }
    } else if (m_conn.unplugLoginRetry) {
        // While a lost class is being rejoined, a failure goes back to the lost-connection message
        // instead of through the protocol list.
        unplug(code);
    } else if (m_conn.loginRetry) {
        retryFMSConnection();
    } else {
        // Reached when neither kind of retry is allowed any more: the web page takes over and the
        // failed connection is let go.
        retryWebKavant();
        dropConnection(m_conn.nc);
        m_conn.nc = nullptr;
    }
    m_shell.showSpinner(false);
    // By now m_conn.nc may already be a new connection or null, so a slot should rely on the code
    // and not on the connection it finds there.
    Q_EMIT connectionStatus(code);
}

void ClassConnection::retryFMSConnection()
{
    // With three protocols and a start at 0, two failures lead to indexes 1 and 2. The third makes
    // it 3, which is no longer below the size, and the walk ends with an error.
    ++m_conn.FMSProtocolIndex;
    if (m_conn.FMSProtocolIndex >= m_ctx.hosts.FMSProtocolList.size()) {
        m_conn.loginRetry = false;
        // Left silent, the member would sit on a class page that never connects.
        dropConnection(m_conn.nc);
        m_conn.nc = nullptr;
        error(bundleText(QStringLiteral("lblFailConnect")));
        return;
    }
    dropConnection(m_conn.nc);
    m_conn.nc = nullptr;
    // The login is taken from the stored fields, and liveDelay is false for a retry whatever the
    // first attempt used.
    m_conn.nc = createFMSNetConnection(m_entry.sessionRoomId, m_login.loginUsername, m_login.loginPassword, m_login.loginRole, false);
}

void ClassConnection::rtmfpTimeoutHandler()
{
    // The silent connection is dropped before the next attempt, so a late answer from it is not
    // handled. retryFMSConnection then finds a null pointer, which dropConnection accepts.
    dropConnection(m_conn.nc);
    m_conn.nc = nullptr;
    stopRtmfpTimer();
    retryFMSConnection();
}

void ClassConnection::retryWebKavant()
{
    retryWebKavantConfirm();
}

void ClassConnection::retryWebKavantConfirm()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // The host setting may carry a port: "example:8080" gives host "example" and port 8080.
    // Without a colon the second section is empty, toInt() gives 0 and no port is set.
    url.setHost(m_ctx.startup.webHostName.section(QLatin1Char(':'), 0, 0));
    const int port = m_ctx.startup.webHostName.section(QLatin1Char(':'), 1, 1).toInt();
    if (port > 0)
        url.setPort(port);
    url.setPath(QStringLiteral("/kavant/index.html"));
    QUrlQuery q;
    // QUrlQuery leaves a plus sign as it is, and form decoding reads that as a space, so the data
    // is percent-encoded first.
    q.addQueryItem(QStringLiteral("data"), QString::fromLatin1(QUrl::toPercentEncoding(m_attempt.loginRandomDataStr)));
    url.setQuery(q);
    QDesktopServices::openUrl(url);
    Q_EMIT webKavantOpened(url);
    // The timer is created and connected once, so exitDue is not emitted twice for one time-out.
    // Opening the page again restarts the five seconds. The 5 passed on is the exit code, not the
    // delay.
    if (!m_webExitTimer) {
        m_webExitTimer = new QTimer(this);
        m_webExitTimer->setSingleShot(true);
        connect(m_webExitTimer, &QTimer::timeout, this, [this] { Q_EMIT exitDue(5); });
    }
    m_webExitTimer->start(5000);
}

void ClassConnection::verifyFMSVersion(const QString &text)
{
    // The number is only stored; no version is refused here.
    m_conn.fmsVersion = ClassSessionRecord::versionNumber(text);
}

void ClassConnection::setupFMSProtocolList(const QString &protocol)
{
    // The result replaces the shared list, so a second call cuts what the first one left.
    // FMSProtocolIndex counts positions in this list and is not adjusted here.
    m_ctx.hosts.FMSProtocolList =
        ConnectRules::cutProtocolList(m_ctx.hosts.FMSProtocolList, protocol, m_ctx.hosts.FMSDefaultProtocol);
}

int ClassConnection::findFMSProtocolIndex(const QString &protocol) const
{
    return int(m_ctx.hosts.FMSProtocolList.indexOf(protocol));
}

// For a live class this records the loss and asks the user to retry. A playback only stops its
// player and shows an error, and a pending class ignores the event, leaving the flags and the drop
// count as they were.
void ClassConnection::unplug(const QString &reason)
{
    if (m_ctx.nav.isPlayback) {
        if (m_ctx.neighbours.stopPlayer)
            m_ctx.neighbours.stopPlayer();
        error(bundleText(QStringLiteral("lblFailConnect")), QStringLiteral("106"));
        return;
    }
    if (m_clock.classPendingFlag)
        return;
    // From here on createFMSNetConnection reuses currentClassRoom, and a further failure comes
    // back to this method.
    m_conn.unplugLoginRetry = true;
    m_conn.reconnectTime = double(QDateTime::currentMSecsSinceEpoch());
    m_conn.addReconnectLogoutFlag = true;
    ++m_objects.connDropCount;
    m_shell.showSpinner(false);
    m_hooks.addSessionLogHook(K::LOG_CONNECTION_LOST, reason);
    m_shell.error1(bundleText(QStringLiteral("lblRetry")), Callback([this] { unplugCallbackFunc(); }));
}

void ClassConnection::unplugCallbackFunc()
{
    // Only the page changes here; no connect is started.
    m_shell.gotoMobilePage(K::MOBILE_PAGE_HOME);
}

// A room transfer the moderation checked: the class is left and the named room joined on the
// cluster host, with the login kept.
void ClassConnection::transferClassRoom(const QString &host, const QString &room)
{
    m_conn.isTransfer = true;
    // The flag is saved around the logout call and put back, because connectRecordFor sends it
    // with the new connect.
    const QString auth = m_login.authFlag;
    if (m_ctx.neighbours.logout)
        m_ctx.neighbours.logout(4);
    m_login.authFlag = auth;
    const QStringList parts = room.split(QLatin1Char('_'));
    QString roomId = room;
    // "room1_77" gives room "room1" and serial "77". A name with no underscore, or with more than
    // one, is kept whole and the serial is cleared, so the old class's serial is not carried over.
    // Both fields must be set before the connect, which reads the serial.
    if (parts.size() == 2) {
        roomId = parts[0];
        m_entry.sessionSn = parts[1];
    } else {
        m_entry.sessionSn.clear();
    }
    m_shell.info(m_shell.bundleText(QStringLiteral("lblExitClass")) + QLatin1Char(' ') + roomId);
    m_ctx.hosts.FMSHost = host;
    m_entry.sessionRoomId = roomId;
    // The log line holds an empty field between the user name and the role; the password is not
    // written.
    m_hooks.addSessionLogHook(
        K::LOG_INPUT_PARAMS_1,
        QStringList{host, roomId, m_login.loggedInSuccessUserName, QString(), m_login.loginRole}.join(QLatin1Char('|')));
    dropConnection(m_conn.nc);
    m_conn.nc = createFMSNetConnection(roomId, m_login.loggedInSuccessUserName, m_login.loginPassword, m_login.loginRole, false);
}

// Opens a recording over plain rtmp, without the protocol list, the relay or the time-out. Its
// events go to netPlaybackStatusHandler, so the live reactions do not apply.
rtmp::NetConnection *ClassConnection::createFMSPlaybackConnection(const QString &room,
                                                                      const QString &userName,
                                                                      const QString &password,
                                                                      const QString &role)
{
    m_login.loginUsername = userName;
    m_login.loginPassword = password;
    m_login.loginRole = role;
    const QString playbackUser = ConnectRules::playbackUserName(m_login.loginUsername);
    if (!KavantModelLocator::getInstance()->config.isObject()) {
        error(QStringLiteral("Failed to load Kavant init file"));
        return nullptr;
    }
    m_conn.currentClassRoom = room + QLatin1Char('_') + m_entry.sessionSn;
    // Rounding makes both ends possible, 0 to 10000. The number ends the address, so repeated
    // connects for one user and session usually differ; it does not guarantee that they do.
    const int r = int(std::lround(QRandomGenerator::global()->generateDouble() * 10000));
    const QString address = QStringLiteral("rtmp://") + m_ctx.hosts.FMSHost + QLatin1Char('/') +
                            K::PLAYBACK_APP_NAME + QLatin1Char('/') + m_entry.sessionSn + QLatin1Char('_') +
                            playbackUser + QLatin1Char('_') + QString::number(r);
    auto *connection = new rtmp::NetConnection(this);
    connection->setObjectEncoding(3);
    connection->setClient(m_hooks.serverCallTableHook());
    connect(connection, &rtmp::NetConnection::netStatus, this,
            &ClassConnection::netPlaybackStatusHandler);
    ++m_attempt.connectAttempts;
    // The playback application gets four separate values, the last being the text "false" and not
    // a boolean, where a live class sends one record.
    connection->connect(address, {rtmp::AmfValue(userName), rtmp::AmfValue(password), rtmp::AmfValue(role),
                                  rtmp::AmfValue(QStringLiteral("false"))});
    return connection;
}

// Logs each accepted status before acting on it. A close only takes the spinner down, and a
// rejection drops the connection without a retry.
void ClassConnection::netPlaybackStatusHandler(const rtmp::AmfValue &infoObject)
{
    if (sender() && sender() != m_conn.nc)
        return;
    const QString code = infoObject.member(u"code").toString();
    m_hooks.addSessionLogHook(
        K::LOG_PLAYBACK_CONNECT_STATUS,
        code + (m_conn.tunnelling ? QStringLiteral(" playback rtmpt port 80") : QStringLiteral(" playback rtmp")));
    if (code == QLatin1String("NetConnection.Connect.Success")) {
        verifyFMSVersion(infoObject.member(u"data").member(u"version").toString());
        playBackLoginSuccess();
    } else if (code == QLatin1String("NetConnection.Connect.Closed")) {
        m_shell.showSpinner(false);
    } else if (code == QLatin1String("NetConnection.Call.Failed")) {
    } else if (code == QLatin1String("NetConnection.Connect.Rejected")) {
        m_shell.showSpinner(false);
        dropConnection(m_conn.nc);
        m_conn.nc = nullptr;
    } else {
        // loginRetry is cleared before the new attempt, so there is one retry at most. A second
        // failure goes to the lost-connection path or ends with the network error.
        if (m_conn.loginRetry) {
            m_conn.loginRetry = false;
            m_conn.tunnelling = true;
            dropConnection(m_conn.nc);
            m_conn.nc = nullptr;
            m_conn.nc = createFMSPlaybackConnection(m_entry.sessionRoomId, m_login.loginUsername, QString());
        } else if (m_conn.unplugLoginRetry) {
            unplug(code);
        } else {
            error(bundleText(QStringLiteral("lblTipsNoNetwork")), QStringLiteral("109"));
            dropConnection(m_conn.nc);
            m_conn.nc = nullptr;
        }
        m_shell.showSpinner(false);
    }
    Q_EMIT connectionStatus(code);
}

void ClassConnection::playBackLoginSuccess()
{
    // Cleared before the signal, so directly connected slots no longer see a logout in progress.
    m_conn.logoutFlag = false;
    Q_EMIT playbackConnected();
}
