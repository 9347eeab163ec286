/*
 * Takes the user from a loaded class page to the connect, for a live class or a recording. A
 * recording has its room and serial read from the file name and is handed to the playback lookup.
 * A live entry settles integrationMode, and doLogin then either asks the web application for a
 * session record or goes straight to the demonstration room. Both live ways meet in login(), which
 * branches on the loginType set by doLogin and leaves the connecting to ClassConnection. The room,
 * serial and login fields are shared with that class by reference, so they must be filled in
 * before the connect.
 */
#include "features/classroom/ClassEntry.h"
#include "core/KavantConstants.h"
#include "core/data/ClassSessionRecord.h"
#include "core/data/ConnectRecord.h"
#include "core/state/ClassConnectionState.h"
#include "core/state/ClassEntryData.h"
#include "core/state/ClassLoginState.h"
#include "core/state/ClassSessionOptionsState.h"
#include "core/state/ConnectionAttemptState.h"
#include "core/state/MemberSignInState.h"
#include "features/classroom/ClassConnection.h"
#include "features/classroom/ClassTimers.h"
#include "features/classroom/DelayedLogout.h"

#include <QStringList>
#include <QUrl>

using K = KavantConstants;

// Everything but the hooks is held by reference and must outlive this object. The connection state
// is const here: this class looks at it, and ClassConnection is called to change it.
ClassEntry::ClassEntry(Hooks hooks, AppContext &context, AppShell &shell, ClassEntryData &entry,
                       ClassLoginState &login, const ClassConnectionState &connection,
                       const ClassSessionOptionsState &options, ConnectionAttemptState &attempt,
                       ClassTimers &timers, DelayedLogout &delayedLogout, ClassConnection &classConnection,
                       QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_ctx(context), m_shell(shell), m_entry(entry),
      m_login(login), m_conn(connection), m_options(options), m_attempt(attempt), m_timers(timers),
      m_delayedLogout(delayedLogout), m_connection(classConnection)
{
}

void ClassEntry::processAfterLoadInitSetup()
{
    // The class left within the last second is logged out before this one opens.
    m_delayedLogout.runNow();
    if (m_ctx.nav.isPlayback) {
        if (m_entry.recordingFileName.isEmpty()) {
            error(QStringLiteral("Recorded file name not found"));
            return;
        }
        const QStringList parts = m_entry.recordingFileName.split(QLatin1Char('_'));
        // Fields 2 and 4, counted from 0, are used, so at least five are needed. "a_b_12_d_900"
        // gives room "12" and serial "900"; further fields are ignored.
        if (parts.size() < 5) {
            error(QStringLiteral("Invalid recorded file name"));
            return;
        }
        m_entry.sessionRoomId = parts.at(2);
        m_entry.sessionSn = parts.at(4);
        m_timers.createClassPageTimers(true);
        // The recording lookup opens the playback connection with its reply; without the
        // playback feature nothing would take the spinner down.
        if (m_ctx.neighbours.getPlaybackInfo)
            m_ctx.neighbours.getPlaybackInfo(m_entry.recordingFileName);
        else
            m_shell.removeSpinner();
        return;
    }
    // A local demonstration account joins its own room, also after a class of the member area.
    if (account().demoForAndroidFlag && !K::MOBILE_STAND_ALONE_MODE)
        m_entry.integrationMode = false;
    else if (m_entry.launchFromAndroidFlag || K::MOBILE_STAND_ALONE_MODE)
        m_entry.integrationMode = true;
    // Emitted before the timers and the login, so directly connected slots finish preparing the
    // page before a connect can start.
    Q_EMIT classPrepared();
    m_timers.createClassPageTimers(false);
    doLogin();
}

void ClassEntry::doLogin()
{
    // loginType must be set before login() runs, since login() chooses its path by it. In
    // integration mode login() follows only once a session record has been accepted.
    if (m_entry.integrationMode) {
        m_login.loginType = K::LOGIN_INTEGRATION;
        loginFromIMS();
    } else {
        m_login.loginType = K::LOGIN_TESTING;
        // No enter reply reset the class state for this entry: nothing of an earlier class's
        // serial, record or protocol may reach the demonstration room.
        if (account().demoForAndroidFlag)
            m_hooks.resetHook();
        login();
    }
}

// Sends the login request and returns; the answer comes later to setLoginData or handleLoginFault.
// A host or file name that fails its check goes to the same fault handler, without a request being
// sent.
void ClassEntry::loginFromIMS()
{
    // The request object is used again for later logins, so its signals are connected once.
    // Connecting on every login would run setLoginData several times for one reply.
    if (!m_attempt.classLoginWired) {
        m_attempt.classLoginWired = true;
        connect(m_ctx.requests.loginHttpService, &RequestObject::result, this,
                [this](const QString &text, quint64) { setLoginData(text); });
        connect(m_ctx.requests.loginHttpService, &RequestObject::fault, this,
                [this](const HttpFault &f, quint64) { handleLoginFault(f); });
    }
    // A separate login host is optional, and the start-up web host stands in when it is empty.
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
        // The stand-alone mode fetches a ready record as a file, so no parameters go with it. The
        // reply still passes through setLoginData.
        m_ctx.requests.loginHttpService->send();
        return;
    }
    m_ctx.urls.loginServiceURL = QStringLiteral("http://") + authHost + QLatin1Char('/') + K::WEB_APP_NAME +
                                 QStringLiteral("/login.do");
    HttpParams params;
    params.append({QStringLiteral("action"), QStringLiteral("kavantLogin")});
    params.append({QStringLiteral("session_sn"), m_entry.sessionSn});
    // The user serial is left out when empty, while the other parameters are sent even if they
    // have no value.
    if (!m_entry.userSn.isEmpty())
        params.append({QStringLiteral("user_sn"), m_entry.userSn});
    params.append({QStringLiteral("session_room_id"), m_entry.sessionRoomId});
    params.append({QStringLiteral("session_room_rand_str"), m_entry.sessionRoomRandStr});
    params.append({QStringLiteral("class_type"), QString::number(m_entry.classType)});
    params.append({QStringLiteral("comp_status"), m_entry.compStatus});
    m_shell.sendHttpRequest(m_ctx.requests.loginHttpService, params);
}

void ClassEntry::login()
{
    // An existing connection ends the login here, so a repeated reply does not open a second one.
    if (m_conn.nc)
        return;
    if (m_login.loginType == K::LOGIN_INTEGRATION) {
        processIntegrationLogin();
        return;
    }
    // The testing login accepts only a demonstration account whose name starts with "quenda".
    // Others end here without a message.
    if (m_login.loginType != K::LOGIN_TESTING || !account().demoForAndroidFlag ||
        !account().memberUsername.startsWith(QLatin1String("quenda")))
        return;
    bool ok = false;
    // The six letters of the prefix are cut off and the rest must be a number of zero or more.
    // "quenda" alone or "quendax" fails the conversion and ends the login.
    const qint64 n = account().memberUsername.mid(6).toLongLong(&ok);
    if (!ok || n < 0)
        return;
    // Ten accounts share a room: quenda12 has tens 1 and joins "session9001", as do quenda10 to
    // quenda19.
    const qint64 tens = n / 10;
    // Both tests are needed. quenda4 has the prefix but tens 0, and quenda400 has tens 40, so both
    // use the ordinary demonstration host, while quenda43 passes. The else branch resets the
    // display mode, which an earlier login may have set.
    if (account().memberUsername.startsWith(QLatin1String("quenda4")) && tens == 4) {
        m_ctx.device.isMestrelDisplayMode = true;
        m_ctx.hosts.FMSHost = K::LUMORA_MESTREL_DEMO_HOST;
    } else {
        m_ctx.device.isMestrelDisplayMode = false;
        m_ctx.hosts.FMSHost = K::LUMORA_DEMO_HOST;
    }
    m_shell.setMainLogo();
    m_entry.sessionRoomId = QStringLiteral("session") + QString::number(9000 + tens);
    m_connection.createInitNetConnection(m_entry.sessionRoomId, account().memberUsername,
                                         account().memberPassword, QString(), false);
}

void ClassEntry::processIntegrationLogin()
{
    // Without a record, or without a text under "ename", the name is empty and the connect still
    // goes ahead. No password is passed on this path.
    const QString ename = m_options.userSessionData
                              ? m_options.userSessionData->value(QStringLiteral("ename")).toString()
                              : QString();
    m_connection.createInitNetConnection(m_entry.sessionRoomId, ename, QString(), m_login.loginRole, false);
}

void ClassEntry::handleLoginFault(const HttpFault &fault)
{
    m_shell.showSpinner(false);
    error(bundleText(QStringLiteral("lblFailConnect")), QStringLiteral("201"), K::LOG_LOGIN_FAIL);
    // error() uses only its text and ignores the code and the tag, so the log entry has to be
    // written separately. It keeps the fault's own message, which the user does not see.
    m_hooks.addSessionLogHook(K::LOG_LOGIN_FAIL, fault.message);
}

QString ClassEntry::invalidSessionText() const
{
    QString text = bundleText(QStringLiteral("lblInvalidSession"));
    // The first two placeholders both receive compName, and {2} the phone number. A translation
    // may order them freely or leave one out, since each is replaced by its mark and not by
    // position.
    text.replace(QStringLiteral("{0}"), m_ctx.device.compName);
    text.replace(QStringLiteral("{1}"), m_ctx.device.compName);
    text.replace(QStringLiteral("{2}"), m_ctx.device.custSuptPhoneNum);
    return text;
}

void ClassEntry::setLoginData(const QString &text)
{
    const ClassSessionRecord record = ClassSessionRecord::parse(text);
    if (!record.accepted()) {
        // Not JSON is refused like a blank record: nothing of it can be applied.
        m_shell.removeSpinner();
        m_shell.showAlertMsg(invalidSessionText(), {}, {}, false, 3);
        return;
    }
    // The record must be applied by a directly connected slot. login() follows at once and reads
    // the session data and role, so a queued slot would let it connect with the old values.
    Q_EMIT sessionRecordAccepted(record);
    login();
}

// Reports attendance for the serial in m_entry at the moment of the call, so it has to run before
// another class replaces that serial. A fault goes to the shell's general handler and does not
// touch the class login.
void ClassEntry::sendAttendanceReport()
{
    m_ctx.urls.sessionAttendServiceURL =
        QStringLiteral("http://") + K::LUMORA_API_HOST + QStringLiteral("/sondel/app/SetSessionInfo.ashx");
    m_ctx.requests.sessionAttendService->send(
        {{QStringLiteral("account"), account().memberUsername},
         {QStringLiteral("password"), account().memberPassword},
         {QStringLiteral("website"), m_ctx.device.siteName},
         {QStringLiteral("mode"), QStringLiteral("attendance")},
         {QStringLiteral("session_sn"), m_entry.sessionSn}},
        {}, [this](const HttpFault &f) { m_shell.handleHttpServiceFault(f); });
}
