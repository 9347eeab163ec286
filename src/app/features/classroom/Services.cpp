// The small services that keep a class running: the server's ping, the class clock, the
// expiry, the pending lock, the navigation tab and the administrator's message.
#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "rtmp/NetConnection.h"

#include <QDateTime>
#include <QTimer>
#include <QJsonObject>

using K = KavantConstants;
using rtmp::AmfValue;

void ClassroomController::pingFromSvr(const AmfValue &date, double timeCode, double minute)
{
    if (m_ctx.nav.isPlayback)
        return;
    if (recordStatus && isMeetingHost() && nc)
        sendCuePointEvent(K::PLAYBACK_TIME_EVENT, QString::number(qint64(timeCode)));
    if (date.isDate())
        setClockDateTimeByTime(date.dateMs());
    classTotalMinutes = minute;
    if (qint64(minute) % 2 == 0)
        Q_EMIT supportConnectionCloseWanted();
    decideVideoPreviewTimer();
    // A booked short session offers its feedback on the back button once the feedback minute of
    // the hour has passed.
    if (isShortSession && !isVideoPreview && curServerDate &&
        sessionFeedBackTimeMin < curServerDate->time().minute())
        m_ctx.nav.showFeedbackForBackBtn = true;
    ++pingCount;
}

// An unbooked viewer of a live broadcast is asked to book it once the preview count has run,
// unless the first ping comes after the warning minute (the broadcast is nearly over). The
// class session record arms the decision; the first ping of the class takes it.
void ClassroomController::decideVideoPreviewTimer()
{
    if (!isVideoPreview || shortSession10MinWarningTimerFlag || !curServerDate)
        return;
    shortSession10MinWarningTimerFlag = true;
    const int now = curServerDate->time().minute();
    if (!(now < sessionWarningTimeMin || now - sessionWarningTimeMin > 40))
        return;
    if (!videoPreviewTimer) {
        videoPreviewTimer = new QTimer(this);
        videoPreviewTimer->setObjectName(QStringLiteral("videoPreviewTimer"));
        QObject::connect(videoPreviewTimer, &QTimer::timeout, this, [this] {
            videoPreviewTimer->stop();
            // Booked meanwhile, or the class is gone: nothing to ask.
            if (isVideoPreview && nc && nc->isConnected())
                Q_EMIT videoPreviewDue();
        });
    }
    videoPreviewTimer->start(previewCountMs);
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
