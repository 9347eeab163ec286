// The classroom web application's small reports: the session log, the login status, the
// attendance of a branded-line lesson and the teaching notes. None of them reads its reply; a
// fault goes to the shared fault handler. Also the Wi-Fi check before a one-to-many class.
#include "core/KavantConstants.h"
#include "core/platform/Platform.h"
#include "features/classroom/ClassroomController.h"

#include <QJsonObject>

using K = KavantConstants;

QString ClassroomController::classWebBase() const
{
    const QString host =
        m_ctx.hosts.webAuthHostName.isEmpty() ? m_ctx.startup.webHostName : m_ctx.hosts.webAuthHostName;
    return QStringLiteral("http://") + host + QLatin1Char('/') + K::WEB_APP_NAME + QLatin1Char('/');
}

// Each request object hands its faults to the shared handler once, however often it is sent.
void ClassroomController::shareFaults(RequestObject *request)
{
    if (!request || m_faultsShared.contains(request))
        return;
    m_faultsShared.insert(request);
    connect(request, &RequestObject::fault, this,
            [this](const HttpFault &f, quint64) { m_shell.handleHttpServiceFault(f); });
}

void ClassroomController::addSessionLog(const QString &tag, const QString &content, bool force,
                                        const QString &logUserSn, const QString &logUserType)
{
    Q_EMIT sessionLogged(tag, content);
    if (!force && !integrationMode && !m_ctx.nav.isPlayback)
        return;
    const QString sn = logUserSn.isEmpty() ? userSn : logUserSn;
    if (sn.isEmpty())
        return;
    m_ctx.urls.logEventServiceURL = classWebBase() + QStringLiteral("log.do");
    HttpParams params{
        {QStringLiteral("action"), QStringLiteral("addSessionLog")},
        {QStringLiteral("userSn"), sn},
        {QStringLiteral("logType"), QStringLiteral("1")},
        {QStringLiteral("userType"), logUserType.isEmpty() ? QString::number(classType) : logUserType},
        {QStringLiteral("sessionSn"), sessionSn},
        {QStringLiteral("event"), tag}};
    if (!content.isEmpty())
        params.append({QStringLiteral("content"), content});
    params.append({QStringLiteral("compStatus"), compStatus});
    shareFaults(m_ctx.requests.logEventService);
    m_shell.sendHttpRequest(m_ctx.requests.logEventService, params);
}

void ClassroomController::sendLoginStatus()
{
    m_ctx.urls.loginStatusServiceURL = classWebBase() + QStringLiteral("user.do");
    HttpParams params{{QStringLiteral("action"), QStringLiteral("loginStatus")}};
    if (!userSn.isEmpty())
        params.append({QStringLiteral("userSn"), userSn});
    params.append({QStringLiteral("userType"),
                   loginRole == K::ROLE_COORDINATOR ? QStringLiteral("2") : QStringLiteral("1")});
    params.append({QStringLiteral("sessionSn"), sessionSn});
    params.append({QStringLiteral("status"), QStringLiteral("1")});
    if (loggedUser)
        params.append({QStringLiteral("ip"), loggedUser->ip});
    params.append({QStringLiteral("comp_status"), compStatus});
    shareFaults(m_ctx.requests.loginStatusService);
    m_shell.sendHttpRequest(m_ctx.requests.loginStatusService, params);
}

void ClassroomController::sendZestraAttendance()
{
    m_ctx.urls.zestraSessionUpdateAttendStatusServiceURL = QStringLiteral("http://") +
                                                           K::LUMORA_BOOKING_API_HOST +
                                                           QStringLiteral("/Unlimit/UpdateClassStatusId");
    shareFaults(m_ctx.requests.zestraSessionUpdateAttendStatusService);
    m_ctx.requests.zestraSessionUpdateAttendStatusService->send(
        {{QStringLiteral("clientSn"), userSn}, {QStringLiteral("sessionSn"), sessionSn}});
}

void ClassroomController::getTeachingNotes()
{
    if (!isTokenHolder())
        return;
    m_ctx.urls.teachingNoteServiceURL = classWebBase() + QStringLiteral("user.do");
    shareFaults(m_ctx.requests.teachingNoteService);
    m_shell.sendHttpRequest(m_ctx.requests.teachingNoteService,
                            {{QStringLiteral("action"), QStringLiteral("teachingNotes")},
                             {QStringLiteral("materialSn"), pptPath},
                             {QStringLiteral("compStatus"), compStatus}});
}

// Whether the class may be entered over the current network: always, unless the configuration
// asks for Wi-Fi only; then an active Wi-Fi (or the simulator's first active) interface.
bool ClassroomController::wifiNetworkConnectivity() const
{
    if (!m_ctx.device.wifiOnlyFlag)
        return true;
    const Platform &platform = Platform::instance();
    for (const Platform::NetworkInterface &ni : platform.networkInterfaces()) {
        if (!ni.active)
            continue;
        if (platform.isDesktopSimulator())
            return true;
        const QString name = ni.name.toLower();
        if (ni.wifi || name == QLatin1String("wifi") || name == QLatin1String("ms tcp loopback interface"))
            return true;
    }
    return false;
}
