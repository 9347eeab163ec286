// The small services that keep a class running: the server's ping, the class clock, the
// expiry, the pending lock, the navigation tab and the administrator's message.
#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"

#include <QDateTime>
#include <QJsonObject>

using K = KavantConstants;
using rtmp::AmfValue;

void ClassroomController::pingFromSvr(const AmfValue &date, double timeCode, double minute)
{
    if (m_ctx.nav.isPlayback)
        return;
    if (recordStatus && isMeetingHost() && nc)
        sendCuePointEvent(QStringLiteral("t-"), QString::number(qint64(timeCode)));
    if (date.isDate())
        setClockDateTimeByTime(date.dateMs());
    classTotalMinutes = minute;
    if (qint64(minute) % 2 == 0)
        Q_EMIT supportConnectionCloseWanted();
    // A booked short session offers its feedback on the back button once the feedback minute of
    // the hour has passed.
    if (isShortSession && !isVideoPreview && curServerDate &&
        sessionFeedBackTimeMin < curServerDate->time().minute())
        m_ctx.nav.showFeedbackForBackBtn = true;
    ++pingCount;
}

void ClassroomController::getClockStartTimeFromSrvr(double start)
{
    if (start > 0)
        clockStartTime = start;
}

void ClassroomController::startStopWatchFromSrvr(const QString &sender, double start)
{
    if (sender != loggedInSuccessUserName)
        clockStartTime = start;
}

void ClassroomController::classExpired(int minutes)
{
    if (minutes == 0) {
        classForceExpired = true;
        error(bundleText(QStringLiteral("lblClassCountDownEnd")) + bundleText(QStringLiteral("lblClassEnd")));
        if (m_ctx.neighbours.logout)
            m_ctx.neighbours.logout(2);
        return;
    }
    m_shell.info(bundleText(QStringLiteral("lblClassCountDown")) + QString::number(minutes) +
                 bundleText(QStringLiteral("lblEnd")));
}

void ClassroomController::tabChangedFromSrvr(const QString &sender, int tab)
{
    if (sender != loggedInSuccessUserName)
        changeNavTab(tab);
}

void ClassroomController::changeNavTab(int tab)
{
    const bool studentOutside = isStudent() && !integrationMode;
    const bool noPanel =
        userSessionData &&
        userSessionData->value(QLatin1String("controlPanel")).toString() == QLatin1String("N");
    if (studentOutside || noPanel)
        Q_EMIT navTabChosen(tab);
}

// The message panel shows text as it stands (never as markup).
void ClassroomController::onAdminMessage(const QString &text)
{
    m_shell.info(text);
}
