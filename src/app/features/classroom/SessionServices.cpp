// The small services that keep a class running: the server's ping, the class clock, the
// expiry, the pending lock, the navigation tab and the administrator's message.
#include "features/classroom/SessionServices.h"
#include "core/KavantConstants.h"

#include "features/classroom/ClassRoles.h"
#include "core/data/RecordingEvent.h"
#include "rtmp/NetConnection.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimer>

using K = KavantConstants;
using rtmp::AmfValue;

SessionServices::SessionServices(Hooks hooks, AppContext &context, AppShell &shell, const ClassRoles &roles,
                                 const ClassEntryData &entry, const ClassLoginState &login,
                                 ClassSessionOptionsState &options, ClassConnectionState &connection,
                                 ClassClockModerationState &clock, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_ctx(context), m_shell(shell), m_roles(roles),
      m_entry(entry), m_login(login), m_options(options), m_connection(connection), m_clock(clock)
{
}

void SessionServices::pingFromSvr(const AmfValue &date, double timeCode, double minute)
{
    if (m_ctx.nav.isPlayback)
        return;
    if (m_options.recordStatus && m_roles.isMeetingHost() && m_connection.nc) {
        const RecordingEvent cue = RecordingEvent::clock(qint64(timeCode));
        m_hooks.sendCuePointEventHook(cue.code, cue.payload);
    }
    if (date.isDate())
        setClockDateTimeByTime(date.dateMs());
    m_clock.classTotalMinutes = minute;
    if (qint64(minute) % 2 == 0)
        Q_EMIT supportConnectionCloseWanted();
    decideVideoPreviewTimer();
    // A booked short session offers its feedback on the back button once the feedback minute of
    // the hour has passed.
    if (m_entry.isShortSession && !m_entry.isVideoPreview && m_clock.curServerDate &&
        m_options.sessionFeedBackTimeMin < m_clock.curServerDate->time().minute())
        m_ctx.nav.showFeedbackForBackBtn = true;
    ++pingCount;
}

// An unbooked viewer of a live broadcast is asked to book it once the preview count has run,
// unless the first ping comes after the warning minute (the broadcast is nearly over). The
// class session record arms the decision; the first ping of the class takes it.
void SessionServices::decideVideoPreviewTimer()
{
    if (!m_entry.isVideoPreview || m_options.shortSession10MinWarningTimerFlag || !m_clock.curServerDate)
        return;
    m_options.shortSession10MinWarningTimerFlag = true;
    const int now = m_clock.curServerDate->time().minute();
    if (!(now < m_options.sessionWarningTimeMin || now - m_options.sessionWarningTimeMin > 40))
        return;
    if (!videoPreviewTimer) {
        videoPreviewTimer = new QTimer(this);
        videoPreviewTimer->setObjectName(QStringLiteral("videoPreviewTimer"));
        QObject::connect(videoPreviewTimer, &QTimer::timeout, this, [this] {
            videoPreviewTimer->stop();
            // Booked meanwhile, or the class is gone: nothing to ask.
            if (m_entry.isVideoPreview && m_connection.nc && m_connection.nc->isConnected())
                Q_EMIT videoPreviewDue();
        });
    }
    videoPreviewTimer->start(previewCountMs);
}

void SessionServices::getClockStartTimeFromSrvr(double start)
{
    if (start > 0)
        m_clock.clockStartTime = start;
}

void SessionServices::startStopWatchFromSrvr(const QString &sender, double start)
{
    if (sender != m_login.loggedInSuccessUserName)
        m_clock.clockStartTime = start;
}

void SessionServices::classExpired(int minutes)
{
    if (minutes == 0) {
        m_connection.classForceExpired = true;
        m_shell.errorText(m_shell.bundleText(QStringLiteral("lblClassCountDownEnd")) +
                          m_shell.bundleText(QStringLiteral("lblClassEnd")));
        if (m_ctx.neighbours.logout)
            m_ctx.neighbours.logout(2);
        return;
    }
    m_shell.info(m_shell.bundleText(QStringLiteral("lblClassCountDown")) + QString::number(minutes) +
                 m_shell.bundleText(QStringLiteral("lblEnd")));
}

void SessionServices::tabChangedFromSrvr(const QString &sender, int tab)
{
    if (sender != m_login.loggedInSuccessUserName)
        changeNavTab(tab);
}

void SessionServices::changeNavTab(int tab)
{
    const bool studentOutside = m_roles.isStudent() && !m_entry.integrationMode;
    const bool noPanel =
        m_options.userSessionData &&
        m_options.userSessionData->value(QLatin1String("controlPanel")).toString() == QLatin1String("N");
    if (studentOutside || noPanel)
        Q_EMIT navTabChosen(tab);
}

// The message panel shows text as it stands (never as markup).
void SessionServices::onAdminMessage(const QString &text)
{
    m_shell.info(text);
}

// The class clock and the staff-name test that several rooms share.
namespace {
// The recordings' times are fifteen hours behind the clock they show.
constexpr qint64 shiftMs = 54000000;
} // namespace

void SessionServices::setClockDateTime(const QDateTime &date)
{
    m_clock.curServerDate = date;
}

void SessionServices::setClockDateTimeByTime(double ms, bool shifted)
{
    setClockDateTime(getMinFromTime(ms, shifted));
}

QDateTime SessionServices::getMinFromTime(double ms, bool shifted)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ms) + (shifted ? shiftMs : 0));
}

bool SessionServices::isITName(const QString &name)
{
    return name.startsWith(K::STAFF_PM_PREFIX) || name.startsWith(K::STAFF_IT_PREFIX) ||
           name.startsWith(K::STAFF_CS_PREFIX);
}
