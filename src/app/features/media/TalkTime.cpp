// The bandwidth figures of "bw_so" with their bars, and the talk count sent every 30 s and
// reported every 12 minutes.
#include "core/KavantConstants.h"
#include "core/util/NumberUtil.h"
#include "features/classroom/ClassroomController.h"
#include "features/media/MediaController.h"
#include "rtmp/AmfValue.h"
#include "rtmp/NetConnection.h"
#include "rtmp/SharedObject.h"

#include <QTimer>

using K = KavantConstants;

void MediaController::makeTalkTimers()
{
    bwDispTimer = new QTimer(this);
    bwDispTimer->setInterval(30000); // made, never started in a live class
    QObject::connect(bwDispTimer, &QTimer::timeout, this, &MediaController::addBWBar);
    talkTimeTimer = new QTimer(this);
    talkTimeTimer->setInterval(720000);
    QObject::connect(talkTimeTimer, &QTimer::timeout, this, &MediaController::talkTimeHandler);
    syncTalkTimeTimer = new QTimer(this);
    syncTalkTimeTimer->setInterval(30000);
    QObject::connect(syncTalkTimeTimer, &QTimer::timeout, this, &MediaController::syncTalkTimeHandler);
}

void MediaController::watchBandwidthObject()
{
    if (!m_classroom.bw_so)
        return;
    QObject::connect(m_classroom.bw_so, &rtmp::SharedObject::sync, this, &MediaController::bwSyncHandler,
                     Qt::UniqueConnection);
}

// The first figure of a name stays for the whole run; figures that are no number are skipped.
void MediaController::bwSyncHandler()
{
    const rtmp::SharedObject *so = m_classroom.bw_so;
    if (!so)
        return;
    for (const QString &name : so->propertyNames()) {
        const rtmp::AmfValue v = so->property(name);
        if (!userBWMap.contains(name) && v.isNumber())
            userBWMap.insert(name, v.toDouble());
    }
}

void MediaController::addBWBar()
{
    for (auto it = userBWMap.cbegin(); it != userBWMap.cend(); ++it) {
        QList<double> &bars = userBWBarMap[it.key()];
        if (bars.size() >= 7)
            bars.removeFirst();
        bars.append(double(qRound(it.value() - 50 + NumberUtil::randomNumber(0, 100))));
        for (const UserPtr &user : m_classroom.vidConfUsers)
            if (user && user->name == it.key())
                user->bw = bars;
    }
    if (!userBWMap.isEmpty())
        Q_EMIT m_classroom.participantsSynced();
}

void MediaController::syncTalkTimeHandler()
{
    rtmp::NetConnection *nc = m_classroom.nc;
    if (microphoneTalkCount <= 0 || !nc || !nc->isConnected())
        return;
    nc->call(
        QStringLiteral("talkTimeFromClient"), nullptr,
        {rtmp::AmfValue(m_classroom.loggedInSuccessUserName), rtmp::AmfValue(double(microphoneTalkCount))});
}

void MediaController::talkTimeHandler()
{
    if (!m_classroom.isMeetingHost() && !m_classroom.isStudent())
        return;
    if (microphoneTalkCount > 0 && m_ctx.neighbours.updateTalkTime)
        m_ctx.neighbours.updateTalkTime(double(microphoneTalkCount));
    microphoneTalkCount = 0;
}
