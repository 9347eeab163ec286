/*
 * Builds the field lists of the reports to the classroom web application from the entry, login and
 * session state it holds by reference, and sends them through the request objects kept in the
 * context. A report first writes its address into the context's URLs and then sends, so the
 * address follows the host in force at that moment. The session log also goes out as a local
 * signal, ahead of the rules that may hold back the request. The network check stands apart from
 * the reports and only reads the device configuration and the platform's interfaces.
 */
#include "features/classroom/ClassReports.h"
#include "core/KavantConstants.h"
#include "core/platform/Platform.h"
#include "features/classroom/ClassRoles.h"

#include <QJsonObject>

using K = KavantConstants;

ClassReports::ClassReports(AppContext &context, AppShell &shell, const ClassRoles &roles,
                           const ClassEntryData &entry, const ClassLoginState &login,
                           const ClassSessionOptionsState &options, QObject *parent)
    : QObject(parent), m_ctx(context), m_shell(shell), m_roles(roles), m_entry(entry), m_login(login),
      m_options(options)
{
}

// Works out the host anew on each call, so a changed authentication host takes effect with the
// next report. The result ends in a slash; callers append the page name directly.
QString ClassReports::classWebBase() const
{
    const QString host =
        m_ctx.hosts.webAuthHostName.isEmpty() ? m_ctx.startup.webHostName : m_ctx.hosts.webAuthHostName;
    return QStringLiteral("http://") + host + QLatin1Char('/') + K::WEB_APP_NAME + QLatin1Char('/');
}

// Each request object hands its faults to the shared handler once, however often it is sent.
void ClassReports::shareFaults(RequestObject *request)
{
    // A second connection to the same request would hand each of its faults to the handler twice,
    // so connected requests are remembered by pointer. A null request is passed over.
    if (!request || m_faultsShared.contains(request))
        return;
    m_faultsShared.insert(request);
    connect(request, &RequestObject::fault, this,
            [this](const HttpFault &f, quint64) { m_shell.handleHttpServiceFault(f); });
}

void ClassReports::addSessionLog(const QString &tag, const QString &content, bool force,
                                 const QString &logUserSn, const QString &logUserType)
{
    // Emitted before the tests below, so local listeners also see events that are not sent.
    Q_EMIT sessionLogged(tag, content);
    if (!force && !m_entry.integrationMode && !m_ctx.nav.isPlayback)
        return;
    // A serial passed in takes precedence over the member's own, which lets an event be logged for
    // someone else.
    const QString sn = logUserSn.isEmpty() ? m_entry.userSn : logUserSn;
    if (sn.isEmpty())
        return;
    m_ctx.urls.logEventServiceURL = classWebBase() + QStringLiteral("log.do");
    HttpParams params{{QStringLiteral("action"), QStringLiteral("addSessionLog")},
                      {QStringLiteral("userSn"), sn},
                      {QStringLiteral("logType"), QStringLiteral("1")},
                      {QStringLiteral("userType"),
                       logUserType.isEmpty() ? QString::number(m_entry.classType) : logUserType},
                      {QStringLiteral("sessionSn"), m_entry.sessionSn},
                      {QStringLiteral("event"), tag}};
    // Unlike the other fields, the content is left out when it is empty.
    if (!content.isEmpty())
        params.append({QStringLiteral("content"), content});
    params.append({QStringLiteral("compStatus"), m_entry.compStatus});
    shareFaults(m_ctx.requests.logEventService);
    m_shell.sendHttpRequest(m_ctx.requests.logEventService, params);
}

// Sent from the first pass after login when the session record asks for it, and there only for
// students and coordinators.
void ClassReports::sendLoginStatus()
{
    m_ctx.urls.loginStatusServiceURL = classWebBase() + QStringLiteral("user.do");
    HttpParams params{{QStringLiteral("action"), QStringLiteral("loginStatus")}};
    if (!m_entry.userSn.isEmpty())
        params.append({QStringLiteral("userSn"), m_entry.userSn});
    // Derived from the login role, not from the class type the session log sends: a coordinator
    // gives 2, every other role 1.
    params.append({QStringLiteral("userType"),
                   m_login.loginRole == K::ROLE_COORDINATOR ? QStringLiteral("2") : QStringLiteral("1")});
    params.append({QStringLiteral("sessionSn"), m_entry.sessionSn});
    params.append({QStringLiteral("status"), QStringLiteral("1")});
    // With no own record yet, the address field is omitted.
    if (m_login.loggedUser)
        params.append({QStringLiteral("ip"), m_login.loggedUser->ip});
    params.append({QStringLiteral("comp_status"), m_entry.compStatus});
    shareFaults(m_ctx.requests.loginStatusService);
    m_shell.sendHttpRequest(m_ctx.requests.loginStatusService, params);
}

// The sender is this member, taken from the entry data; the receiver's serial and type are passed
// through unchanged.
void ClassReports::addChatLog(const QString &receiverSn, const QString &receiverType, const QString &msg)
{
    m_ctx.urls.chatLogEventServiceURL = classWebBase() + QStringLiteral("log.do");
    m_shell.sendHttpRequest(m_ctx.requests.chatLogEventService,
                            {{QStringLiteral("action"), QStringLiteral("addChatLog")},
                             {QStringLiteral("sessionSn"), m_entry.sessionSn},
                             {QStringLiteral("senderUserSn"), m_entry.userSn},
                             {QStringLiteral("senderUserType"), QString::number(m_entry.classType)},
                             {QStringLiteral("receiverUserSn"), receiverSn},
                             {QStringLiteral("receiverUserType"), receiverType},
                             {QStringLiteral("msg"), msg},
                             {QStringLiteral("compStatus"), m_entry.compStatus}});
}

// Goes to the booking host instead of the classroom web host, so it does not use classWebBase(),
// and it carries no action field. The caller checks that the lesson qualifies.
void ClassReports::sendZestraAttendance()
{
    m_ctx.urls.zestraSessionUpdateAttendStatusServiceURL = QStringLiteral("http://") +
                                                           K::LUMORA_BOOKING_API_HOST +
                                                           QStringLiteral("/Unlimit/UpdateClassStatusId");
    shareFaults(m_ctx.requests.zestraSessionUpdateAttendStatusService);
    m_ctx.requests.zestraSessionUpdateAttendStatusService->send(
        {{QStringLiteral("clientSn"), m_entry.userSn}, {QStringLiteral("sessionSn"), m_entry.sessionSn}});
}

void ClassReports::getTeachingNotes()
{
    // The test is on the member's own record; before that record has arrived it fails and nothing
    // is requested.
    if (!m_roles.isTokenHolder())
        return;
    m_ctx.urls.teachingNoteServiceURL = classWebBase() + QStringLiteral("user.do");
    shareFaults(m_ctx.requests.teachingNoteService);
    m_shell.sendHttpRequest(m_ctx.requests.teachingNoteService,
                            {{QStringLiteral("action"), QStringLiteral("teachingNotes")},
                             {QStringLiteral("materialSn"), m_options.pptPath},
                             {QStringLiteral("compStatus"), m_entry.compStatus}});
}

// Whether the class may be entered over the current network: always, unless the configuration
// asks for Wi-Fi only; then an active Wi-Fi (or the simulator's first active) interface.
bool ClassReports::wifiNetworkConnectivity() const
{
    if (!m_ctx.device.wifiOnlyFlag)
        return true;
    const Platform &platform = Platform::instance();
    for (const Platform::NetworkInterface &ni : platform.networkInterfaces()) {
        if (!ni.active)
            continue;
        // In the simulator the kind of interface does not matter: the first active one is enough.
        if (platform.isDesktopSimulator())
            return true;
        // Lower-casing lets "WiFi" match "wifi", but the whole name must match: "Wi-Fi" passes
        // only through the platform's own wifi mark.
        const QString name = ni.name.toLower();
        if (ni.wifi || name == QLatin1String("wifi") || name == QLatin1String("ms tcp loopback interface"))
            return true;
    }
    // Reached when no interface is active, or none of the active ones counts as Wi-Fi.
    return false;
}
