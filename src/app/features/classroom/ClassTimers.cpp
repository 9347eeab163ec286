#include "features/classroom/ClassTimers.h"

#include "core/KavantConstants.h"

#include <QTimer>

using K = KavantConstants;
using rtmp::AmfValue;

ClassTimers::ClassTimers(Hooks hooks, QObject *parent) : QObject(parent), m_hooks(std::move(hooks)) {}

QTimer *ClassTimers::classTimer(QTimer *&slot, int interval, void (ClassTimers::*handler)())
{
    if (slot)
        return slot;
    slot = new QTimer(this);
    slot->setInterval(interval);
    connect(slot, &QTimer::timeout, this, handler);
    return slot;
}

void ClassTimers::createClassPageTimers(bool playback)
{
    if (playback) {
        // The playback feature draws the bars and keeps the time codes; these tick for it.
        classTimer(bwDispTimer, 15000, &ClassTimers::playbackBandwidthBarDue);
        classTimer(allStudentTimeCodeSyncTimer, 5000, &ClassTimers::timeCodeSyncDue);
        classTimer(timeCodeAdjustTimer, int(K::TIME_CODE_ADJUST_FREQ), &ClassTimers::timeCodeAdjustDue);
        return;
    }
    classTimer(recMouseTimer, 1000, &ClassTimers::addRecMouse);
}

void ClassTimers::createTalkTimeTimers()
{
    // A new pair for every login to a normal room: the old pair goes with its class.
    for (QTimer **slot : {&talkTimeTimer, &syncTalkTimeTimer}) {
        if (*slot) {
            (*slot)->stop();
            (*slot)->deleteLater();
            *slot = nullptr;
        }
    }
    classTimer(talkTimeTimer, 720000, &ClassTimers::talkTimeHandler);
    classTimer(syncTalkTimeTimer, 30000, &ClassTimers::syncTalkTimeHandler)->start();
}

// The first pass of a class that the member may talk in: the talk-time report (the media room
// samples the microphone); the host also records the pointer.
void ClassTimers::startTalkingTimers(bool talks, bool recordsPointer)
{
    if (talks && talkTimeTimer)
        talkTimeTimer->start();
    if (recordsPointer && recMouseTimer)
        recMouseTimer->start();
}

void ClassTimers::stopClassTimers()
{
    for (QTimer *t : {raiseHandTimer, talkTimeTimer, syncTalkTimeTimer, bwDispTimer, recMouseTimer}) {
        if (t)
            t->stop();
    }
}

void ClassTimers::talkTimeHandler()
{
    if (!m_hooks.reportsTalkTimeHook())
        return;
    Q_EMIT talkTimeDue(microphoneTalkCount);
    microphoneTalkCount = 0;
}

void ClassTimers::syncTalkTimeHandler()
{
    // The call is sent only while a class connection is open.
    if (microphoneTalkCount > 0)
        m_hooks.callServerHook(QStringLiteral("talkTimeFromClient"),
                           {AmfValue(m_hooks.userNameHook()), AmfValue(microphoneTalkCount)}, {});
}

void ClassTimers::addRecMouse()
{
    recMouseArmed = true;
}
