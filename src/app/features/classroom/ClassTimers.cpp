// The class page's timers: made once per run as the page first needs them, the talk-time pair
// at every login to a normal room, started as the class sets up and stopped by the logout.
#include "core/KavantConstants.h"
#include "features/classroom/ClassroomController.h"
#include "rtmp/NetConnection.h"

#include <QTimer>
#include <QVariant>

using K = KavantConstants;
using rtmp::AmfValue;

QTimer *ClassroomController::classTimer(QTimer *&slot, int interval, void (ClassroomController::*handler)())
{
    if (slot)
        return slot;
    slot = new QTimer(this);
    slot->setInterval(interval);
    connect(slot, &QTimer::timeout, this, handler);
    return slot;
}

void ClassroomController::createClassPageTimers(bool playback)
{
    if (playback) {
        // The playback feature draws the bars and keeps the time codes; these tick for it.
        classTimer(bwDispTimer, 15000, &ClassroomController::playbackBandwidthBarDue);
        classTimer(allStudentTimeCodeSyncTimer, 5000, &ClassroomController::timeCodeSyncDue);
        classTimer(timeCodeAdjustTimer, int(K::TIME_CODE_ADJUST_FREQ),
                   &ClassroomController::timeCodeAdjustDue);
        return;
    }
    classTimer(recMouseTimer, 1000, &ClassroomController::addRecMouse);
}

void ClassroomController::createTalkTimeTimers()
{
    // A new pair for every login to a normal room: the old pair goes with its class.
    for (QTimer **slot : {&talkTimeTimer, &syncTalkTimeTimer}) {
        if (*slot) {
            (*slot)->stop();
            (*slot)->deleteLater();
            *slot = nullptr;
        }
    }
    classTimer(talkTimeTimer, 720000, &ClassroomController::talkTimeHandler);
    classTimer(syncTalkTimeTimer, 30000, &ClassroomController::syncTalkTimeHandler)->start();
}

// The first pass of a class that the member may talk in: the talk-time report (the media room
// samples the microphone); the host also records the pointer.
void ClassroomController::startTalkingTimers()
{
    if (allowedToTalk && microphone && talkTimeTimer)
        talkTimeTimer->start();
    if (integrationMode && userSessionData && isMeetingHost() && recMouseTimer)
        recMouseTimer->start();
}

void ClassroomController::stopClassTimers()
{
    for (QTimer *t : {raiseHandTimer, talkTimeTimer, syncTalkTimeTimer, bwDispTimer, recMouseTimer}) {
        if (t)
            t->stop();
    }
}

void ClassroomController::talkTimeHandler()
{
    if (!isMeetingHost() && !isStudent())
        return;
    updateTalkTime(microphoneTalkCount);
    microphoneTalkCount = 0;
}

void ClassroomController::syncTalkTimeHandler()
{
    if (microphoneTalkCount > 0 && nc)
        callServer(QStringLiteral("talkTimeFromClient"),
                   {AmfValue(loggedInSuccessUserName), AmfValue(microphoneTalkCount)});
}

void ClassroomController::addRecMouse()
{
    recMouseArmed = true;
}
